#include "fuzz/FuzzTargets.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/input/Screen.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Material.h"
#include "engine/render/ObjMeshReader.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/ShaderSource.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/UIDrawList.h"
#include "game/core/GameStatics.h"
#include "game/quote/MeshFont.h"
#include "game/solutions/LevelSolution.h"
#include "engine/scene/internal/SceneManagerInternal.h"

namespace fs = std::filesystem;
using namespace engine;

namespace fuzz {
namespace {

// A copy of the shipped assets (scenes included: the input script plays
// Level1, and mutants may place the shipped templates) under a folder of
// this process, made once and removed when the process ends, so that
// content may name real assets and mutants can be written beside them.
struct RootFolder {
  fs::path path;
  RootFolder() {
    path = fs::temp_directory_path() / ("quindle-fuzz-" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
    const fs::path source = fs::path(QUINDLE_SOURCE_DIR) / "assets";
    for (const char* sub :
         {"materials", "shaders", "resources", "fonts", "meshes", "textures", "sounds", "scenes", "postprocessing"})
      if (fs::exists(source / sub)) fs::copy(source / sub, path / sub, fs::copy_options::recursive);
    fs::create_directories(path / "scenes");
  }
  ~RootFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& Root() {
  static const RootFolder root;
  return root.path;
}

// The stream is a temporary, so it is flushed and closed when the statement ends, before a loader
// opens the file. It does not create missing folders: the parent must exist.
void Write(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A quiet runtime on the copied assets.
struct World {
  // Declared before rt, so it is built first and destroyed last, and also covers the runtime's own
  // start and end.
  LogCapture log;
  Runtime rt;
  World() {
    // One process runs many inputs; the reset keeps game-wide state left by one from affecting the
    // next.
    GameStatics::ResetAll();
    rt.SetAssetsRoot(Root().string());
    EngineServices::Install(rt);
  }
  void Play(int frames) {
    for (int f = 0; f < frames; ++f) rt.Step(1 / 60.f);
  }
};

void Scene(const uint8_t* data, size_t size) {
  World w;
  Write(Root() / "scenes" / "Fuzz.json", data, size);
  SceneManagerInternal::SetActiveScene(w.rt.scenes(), SceneLoader::LoadByName("Fuzz"));
  w.Play(6);
}

void TemplateFile(const uint8_t* data, size_t size) {
  World w;
  Write(Root() / "resources" / "Fuzz.json", data, size);
  Resources::Instantiate("Fuzz");
  w.Play(3);
}

void MaterialFile(const uint8_t* data, size_t size) {
  World w;
  Write(Root() / "materials" / "Fuzz.json", data, size);
  (void)AssetDatabase::Current().Load<Material>("materials/Fuzz.json");
}

void Solution(const uint8_t* data, size_t size) {
  World w;
  (void)LevelSolution::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
}

// Goes through a real file, then reads and changes a value, so the store also has to work on top
// of whatever it made of the bytes.
void Prefs(const uint8_t* data, size_t size) {
  LogCapture log;
  const fs::path path = Root() / "prefs.json";
  Write(path, data, size);
  Preferences prefs(path);
  (void)prefs.GetInt("Quindle::1::LastLevelStarted", 0);
  prefs.SetInt("Fuzz", 1);
  fs::remove_all(Root() / "prefs.json");
  // rfind from position 0 can match only at the start, making this a prefix test: "prefs.json.x"
  // is removed, "old-prefs.json" is kept.
  for (const auto& e : fs::directory_iterator(Root()))
    if (e.path().filename().string().rfind("prefs.json", 0) == 0) fs::remove_all(e.path());
}

void Input(const uint8_t* data, size_t size) {
  World w;
  InputScript script = InputScript::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  SceneManagerInternal::SetActiveScene(w.rt.scenes(), SceneLoader::LoadByName("Level1"));
  InputSystem::Current()->AddSource(std::make_shared<ScriptedInputSource>(std::move(script)));
  w.Play(120);
}

void Obj(const uint8_t* data, size_t size) {
  LogCapture log;
  std::string error;
  (void)ObjMeshReader::ReadText(std::string(reinterpret_cast<const char*>(data), size), "fuzz", error);
}

void Wav(const uint8_t* data, size_t size) {
  LogCapture log;
  (void)AudioClip::LoadFromMemory("fuzz", std::vector<uint8_t>(data, data + size));
}

void Png(const uint8_t* data, size_t size) {
  LogCapture log;
  const fs::path path = Root() / "fuzz.png";
  Write(path, data, size);
  LoadError error;
  (void)Texture::LoadPng(path.string(), error);
}

void MeshFontFile(const uint8_t* data, size_t size) {
  World w;
  Write(Root() / "fonts" / "Fuzz.meshfont.json", data, size);
  (void)MeshFont::Load("fonts/Fuzz.meshfont.json");
}

// A TrueType or OpenType file, loaded as a scene's font asset is, then asked
// for the metrics, glyphs (Latin, an accent, a dash, an icon) and kerning
// the UI asks for.
void FontFile(const uint8_t* data, size_t size) {
  LogCapture log;
  const fs::path path = Root() / "fonts" / "Fuzz.ttf";
  Write(path, data, size);
  std::shared_ptr<Font> font = Font::Load(path.string());
  if (!font) return;
  for (int px : {11, 48}) {
    (void)font->Metrics(px);
    for (char32_t c : std::u32string(U"Qg\u00e9\u2014\ue5cd")) (void)font->Glyph(c, px);
    (void)font->Kerning(U'A', U'V', px);
  }
}

// A UI layout: a template of canvas objects (a HUD, a menu item) placed in a
// scene, played for a few frames with the draw list built as the renderer
// builds it, so that layout, text and images meet the mutant.
void UiLayout(const uint8_t* data, size_t size) {
  World w;
  Screen::SetResolution(540, 960);
  Write(Root() / "resources" / "FuzzUi.json", data, size);
  w.rt.scenes().StartScene(std::make_unique<engine::Scene>("FuzzUi"));
  Resources::Instantiate("FuzzUi");
  for (int f = 0; f < 3; ++f) {
    w.rt.Step(1 / 60.f);
    UIDrawList list;
    Canvas::BuildDrawLists(list);
  }
}

// A shader's source and one include it may name: the bytes up to the first
// NUL are shaders/Fuzz.glsl, the rest shaders/include/Fuzz.glsl; both
// dialects are parsed as the library parses them.
void ShaderFile(const uint8_t* data, size_t size) {
  LogCapture log;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t cut = all.find('\0');
  const std::string_view source = all.substr(0, cut);
  const std::string_view include = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
  Write(Root() / "shaders" / "Fuzz.glsl", reinterpret_cast<const uint8_t*>(source.data()), source.size());
  Write(Root() / "shaders" / "include" / "Fuzz.glsl", reinterpret_cast<const uint8_t*>(include.data()), include.size());
  for (gl::ShaderDialect dialect : {gl::ShaderDialect::Desktop, gl::ShaderDialect::Es}) {
    gl::ShaderSource out;
    std::string error;
    (void)gl::LoadShaderSource((Root() / "shaders" / "Fuzz.glsl").string(), out, error, dialect);
  }
}

}  // namespace

const std::vector<NamedTarget>& Targets() {
  static const std::vector<NamedTarget> targets = {
      {"scene", Scene},
      {"template", TemplateFile},
      {"material", MaterialFile},
      {"solution", Solution},
      {"prefs", Prefs},
      {"input", Input},
      {"obj", Obj},
      {"wav", Wav},
      {"png", Png},
      {"meshfont", MeshFontFile},
      {"font", FontFile},
      {"ui", UiLayout},
      {"shader", ShaderFile},
  };
  return targets;
}

// Exact match, or nullptr for an unknown name; callers must check before calling the result.
Target Find(const std::string& name) {
  for (const NamedTarget& t : Targets())
    if (name == t.name) return t.run;
  return nullptr;
}

}  // namespace fuzz
