// Level files and asset folders that come from other players: what such a
// file may ask of the game, run against the shipped game's own components.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/E2eSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/ShaderSource.h"
#include "engine/scene/TextAsset.h"
#include "engine/scene/Template.h"
#include "engine/ui/Font.h"
#include "engine/platform/EngineServices.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/core/GameStatics.h"
#include "game/core/PlayerPrefsConstants.h"
#include "game/quote/MeshFont.h"
#include "engine/scene/internal/TemplateInternal.h"
#include "engine/scene/internal/TextAssetInternal.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

using namespace engine;

namespace {

struct ShippedWorld {
  LogCapture log;
  Runtime rt;
  ShippedWorld() {
    GameStatics::ResetAll();
    rt.SetAssetsRoot(SourcePath("assets"));
    EngineServices::Install(rt);
  }
};

// A room with one button whose click calls `component.method` on an object
// of the room holding that component.
std::string RoomCalling(const std::string& component, const std::string& method, const std::string& argument) {
  return R"({"objects": [
    {"name": "Holder", "id": "holder", "components": [{"type": ")" +
         component + R"("}]},
    {"name": "Trap", "components": [{"type": "Button", "fields": {"onClick": [
      {"target": {"ref": "#holder"}, "component": ")" +
         component + R"(", "method": ")" + method + "\"" + (argument.empty() ? "" : ", \"argument\": " + argument) +
         "}]}}]}]}";
}

// The operations on the player's progress, settings, links and purchases
// bind only in the game's menu: a level file asking for one is told so, the
// button goes without it, and the store keeps every key.
TEST(StrangeFiles, ALevelFileCannotBindTheMenusOperations) {
  struct Case {
    const char* component;
    const char* method;
    const char* argument;
  } cases[] = {
      {"MenuSettingsController", "ResetProgress", ""},
      {"MenuSettingsController", "ToggleSound", ""},
      {"MenuSettingsController", "Donate2", ""},
      {"GameController", "StartNewGame", ""},
      {"OpenHyperlink", "OpenURL", R"("https://example.org/")"},
      {"HyperlinkButton", "OnClick", ""},
      {"DonationController", "DonateAd", ""},
  };
  testsupport::ScratchFolder dir("quindle-strange");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.component) + "." + c.method);
    ShippedWorld w;
    Preferences::Current().SetInt(PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY, 7);
    Preferences::Current().SetInt(PlayerPrefsConstants::AUDIO_ENABLED_KEY, 1);
    const std::string file = dir / "Trap.json";
    std::ofstream(file) << RoomCalling(c.component, c.method, c.argument);
    int errors = -1;
    std::unique_ptr<Scene> scene = SceneLoader::LoadFile(file, &errors);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(errors, 1);
    const std::string expected = "/objects/1/components/0/fields/onClick/0/method: " + std::string(c.component) + "." +
                                 c.method + " belongs to the game's own menu";
    EXPECT_TRUE(w.log.ContainsSubstring(expected)) << "no line with: " << expected;
    w.rt.scenes().StartScene(std::move(scene));
    Button* trap = w.rt.scenes().activeScene()->rootObjects()[1]->GetComponent<Button>();
    ASSERT_NE(trap, nullptr);
    trap->Click();
    w.rt.Step(1 / 60.f);
    EXPECT_EQ(Preferences::Current().GetInt(PlayerPrefsConstants::LAST_LEVEL_COMPLETED_KEY, -1), 7);
    EXPECT_EQ(Preferences::Current().GetInt(PlayerPrefsConstants::AUDIO_ENABLED_KEY, -1), 1);
  }
}

// The shipped menu, loaded by its name, binds all of them without a word;
// the same file opened by path (as --scene-file does) is refused each one.
TEST(StrangeFiles, TheShippedMenuKeepsItsOperations) {
  ShippedWorld w;
  int errors = -1;
  std::unique_ptr<Scene> menu = SceneLoader::LoadByName("Menu", &errors);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(errors, 0) << (w.log.Texts(LogLevel::Error).empty() ? "" : w.log.Texts(LogLevel::Error).front());
  menu.reset();
  w.log.Clear();
  std::unique_ptr<Scene> byPath = SceneLoader::LoadFile(SourcePath("assets/scenes/Menu.json"), &errors);
  ASSERT_NE(byPath, nullptr);
  EXPECT_GT(errors, 0);
  EXPECT_TRUE(w.log.ContainsSubstring("MenuSettingsController.ResetProgress belongs to the game's own menu"));
}

// Keeps every named pipe in `paths` from holding a reader for long: it opens
// each one for writing whenever a reader waits there and closes it again,
// so a loader that does open a pipe gets an empty file instead of blocking
// the test for good.
class PipeUnblocker {
 public:
  // `flags`: O_WRONLY to let a waiting reader go, O_RDONLY a waiting writer.
  explicit PipeUnblocker(std::vector<std::string> paths, int flags = O_WRONLY)
      : paths_(std::move(paths)), flags_(flags), thread_([this] { Run(); }) {}
  ~PipeUnblocker() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    while (!stop_) {
      for (const std::string& p : paths_)
        if (int fd = ::open(p.c_str(), flags_ | O_NONBLOCK); fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::vector<std::string> paths_;
  int flags_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A named pipe put in the assets folder where any kind of asset is expected
// is refused at once with a line naming it; nothing waits for a writer.
TEST(StrangeFiles, APipeInTheAssetsFolderIsRefusedByEveryReader) {
  testsupport::ScratchFolder dir("quindle-pipes");
  const std::filesystem::path root = dir.path() / "assets";
  const char* names[] = {"scenes/Pipe.json",         "resources/Pipe.json", "materials/Pipe.json", "data/Pipe.json",
                         "sounds/Pipe.wav",          "textures/Pipe.png",   "meshes/Pipe.obj",     "fonts/Pipe.ttf",
                         "fonts/Pipe.meshfont.json", "shaders/Pipe.glsl"};
  std::vector<std::string> pipes;
  for (const char* n : names) {
    std::filesystem::create_directories((root / n).parent_path());
    ASSERT_EQ(::mkfifo((root / n).c_str(), 0600), 0) << n;
    pipes.push_back((root / n).string());
  }
  PipeUnblocker unblocker(pipes);
  LogCapture log;
  Runtime rt;
  rt.SetAssetsRoot(root.string());
  EngineServices::Install(rt);
  TemplateInternal::RegisterLoader();
  TextAssetInternal::RegisterLoader();
  MeshFont::RegisterLoaderInternal();
  AssetDatabase& db = AssetDatabase::Current();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(SceneLoader::LoadByName("Pipe"), nullptr);
  EXPECT_EQ(db.Load<Template>("resources/Pipe.json"), nullptr);
  EXPECT_EQ(db.Load<Material>("materials/Pipe.json"), nullptr);
  EXPECT_EQ(db.Load<TextAsset>("data/Pipe.json"), nullptr);
  auto clip = db.Load<AudioClip>("sounds/Pipe.wav");
  EXPECT_TRUE(!clip || !clip->IsValid());
  EXPECT_EQ(db.Load<Texture>("textures/Pipe.png"), nullptr);
  EXPECT_EQ(db.Load<Mesh>("meshes/Pipe.obj"), nullptr);
  EXPECT_EQ(db.Load<Font>("fonts/Pipe.ttf"), nullptr);
  EXPECT_EQ(db.Load<MeshFont>("fonts/Pipe.meshfont.json"), nullptr);
  gl::ShaderSource source;
  std::string error;
  EXPECT_FALSE(gl::LoadShaderSource((root / "shaders/Pipe.glsl").string(), source, error));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  // Each kind said so, naming its file.
  size_t said = 0;
  for (const LogLine& line : log.Lines())
    if (line.text.find("not a regular file but a named pipe") != std::string::npos) ++said;
  EXPECT_EQ(said, std::size(names) - 1) << "one line per file read through the asset loaders";
  EXPECT_NE(error.find("Pipe.glsl: not a regular file but a named pipe"), std::string::npos) << error;
  for (const char* n : {"scenes/Pipe.json", "resources/Pipe.json", "materials/Pipe.json", "textures/Pipe.png",
                        "meshes/Pipe.obj", "fonts/Pipe.ttf"})
    EXPECT_TRUE(log.ContainsSubstring(std::filesystem::path(n).filename().string())) << n;
}

// A shader's includes come from its own folder: an absolute path, a step up
// and a link that leads out are each refused with a line; one inside works.
TEST(StrangeFiles, AShaderIncludesOnlyFilesOfItsFolder) {
  testsupport::ScratchFolder dir("quindle-includes");
  const std::filesystem::path shaders = dir.path() / "assets" / "shaders";
  std::filesystem::create_directories(shaders / "include");
  std::ofstream(dir.path() / "secret.glsl") << "// @property _Secret float 1\n";
  std::ofstream(shaders / "include" / "Body.glsl") << "void main() {}\n";
  std::filesystem::create_symlink(dir.path() / "secret.glsl", shaders / "include" / "Out.glsl");
  struct Case {
    const char* include;
    const char* error;  // empty: it loads
  } cases[] = {
      {"include/Body.glsl", ""},
      {"../../secret.glsl", "an include names a file inside the shaders folder (no absolute path, no \"..\")"},
      {"include/../../../secret.glsl", "an include names a file inside the shaders folder"},
      {"/etc/hostname", "an include names a file inside the shaders folder"},
      {"include/Out.glsl", "#include \"include/Out.glsl\": cannot read the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.include);
    std::ofstream(shaders / "Peek.glsl") << "// Quindle/Peek\n@vertex\n#include \"" << c.include
                                         << "\"\n@fragment\nvoid main() {}\n";
    gl::ShaderSource source;
    std::string error;
    const bool loaded = gl::LoadShaderSource((shaders / "Peek.glsl").string(), source, error);
    EXPECT_EQ(loaded, std::string(c.error).empty()) << error;
    if (!loaded) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_EQ(source.vertex.find("_Secret"), std::string::npos);
  }
}

std::string Text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The files the game writes at a given path, the crash report and the audio
// record, are never written through a link placed at their name, and a pipe
// there neither blocks the game nor gets the text.
TEST(StrangeFiles, TheCrashReportAndTheAudioRecordTakeNoLinkAndNoPipe) {
  testsupport::ScratchFolder dir("quindle-links");
  const fs::path victim = dir.path() / "victim.txt";
  std::ofstream(victim) << "keep me";
  const std::string prefs = (dir.path() / "prefs.json").string();
  fs::create_symlink(victim, dir.path() / "quindle-crash.txt");
  ProcessResult crashed = RunProcess(
      QuindleExe(), {"--headless", "--scene", "Level1", "--seconds", "3", "--prefs", prefs, "--debug-crash-at", "0.5"});
  EXPECT_EQ(crashed.status, -1) << crashed.output;
  EXPECT_EQ(Text(victim), "keep me");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "quindle-crash.txt"));
  fs::remove(dir.path() / "quindle-crash.txt");

  fs::create_symlink(victim, dir.path() / "record.json");
  ::mkfifo((dir.path() / "pipe.json").c_str(), 0600);
  PipeUnblocker unblocker({(dir.path() / "pipe.json").string()}, O_RDONLY);
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {{"record.json", "(a link; it is not followed)"}, {"pipe.json", "(not a regular file)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--scene", "Level1", "--seconds", "0.5", "--prefs", prefs,
                                                "--audio-record", (dir.path() / c.name).string()});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(
        r.output.find("--audio-record: cannot write the audio record " + (dir.path() / c.name).string() + " " + c.why),
        std::string::npos)
        << r.output;
  }
  EXPECT_EQ(Text(victim), "keep me");
}

// A bad --solution file is refused at start, before a quote is read through
// and a level played for nothing.
TEST(StrangeFiles, ABadSolutionFileIsRefusedAtStart) {
  testsupport::ScratchFolder dir("quindle-solution");
  const std::string bad = dir / "bad.json", prefs = dir / "prefs.json";
  std::ofstream(bad) << R"({"runs": [{"moves": [{"target": {"hash": "h"}, "inputY": 1e39}]}]})";
  const auto started = std::chrono::steady_clock::now();
  ProcessResult r = RunProcess(QuindleExe(), {"--headless", "--autoplay", "--scene", "Level4", "--solution", bad,
                                              "--prefs", prefs, "--seconds", "60"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("solution " + bad + ": /runs/0/moves/0/inputY: 1e+39 is beyond the range of a float"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("quindle: the solution file " + bad + " cannot be used"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("autoplay: scene"), std::string::npos) << "nothing was played: " << r.output;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
