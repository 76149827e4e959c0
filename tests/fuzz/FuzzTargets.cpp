/*
 * Feeds raw bytes to the loaders, one function per kind of content, and lists those functions in a
 * table that Find searches by name. Where a loader takes a path or an asset name, the bytes are
 * first written to a fixed file under Root(), which the next call overwrites; the other functions
 * hand the bytes straight to a parser. Content that needs an engine gets a World that lives for
 * one call, while the rest only capture the log. Load and parse results are not checked, so
 * rejected input counts as a normal outcome.
 */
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
#include "engine/platform/EngineServices.h"
#include "engine/render/Material.h"
#include "engine/render/ObjMeshReader.h"
#include "engine/render/Texture.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameStatics.h"
#include "game/quote/MeshFont.h"
#include "game/solutions/LevelSolution.h"

namespace fs = std::filesystem;
using namespace engine;

namespace fuzz {
namespace {

// A copy of the shipped assets' small folders (materials, shaders,
// resources, fonts, meshes) under a folder of this process, made once, so
// that content may name real assets and mutants can be written beside them.
const fs::path& Root() {
  // The lambda runs on the first call only; later calls return the same path, so files written
  // there stay until something overwrites or removes them.
  static const fs::path root = [] {
    fs::path r = fs::temp_directory_path() / ("quindle-fuzz-" + std::to_string(getpid()));
    // Process ids are reused, so a folder with this name may remain from an earlier process.
    fs::remove_all(r);
    fs::create_directories(r);
    const fs::path source = fs::path(QUINDLE_SOURCE_DIR) / "assets";
    for (const char* sub : {"materials", "shaders", "resources", "fonts", "meshes", "textures", "sounds"})
      if (fs::exists(source / sub)) fs::copy(source / sub, r / sub, fs::copy_options::recursive);
    fs::create_directories(r / "scenes");
    return r;
  }();
  return root;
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
  w.rt.scenes().SetActiveSceneInternal(SceneLoader::LoadByName("Fuzz"));
  // Six steps of 1/60 s, or 0.1 s of game time.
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
  w.rt.scenes().SetActiveSceneInternal(SceneLoader::LoadByName("Level1"));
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
  std::string error;
  (void)Texture::LoadPng(path.string(), error);
}

void MeshFontFile(const uint8_t* data, size_t size) {
  World w;
  Write(Root() / "fonts" / "Fuzz.meshfont.json", data, size);
  (void)MeshFont::Load("fonts/Fuzz.meshfont.json");
}

}  // namespace

// Built on first use and kept until the process ends, so the returned reference stays valid.
const std::vector<NamedTarget>& Targets() {
  static const std::vector<NamedTarget> targets = {
      {"scene", Scene},   {"template", TemplateFile}, {"material", MaterialFile}, {"solution", Solution},
      {"prefs", Prefs},   {"input", Input},           {"obj", Obj},                {"wav", Wav},
      {"png", Png},       {"meshfont", MeshFontFile},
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
