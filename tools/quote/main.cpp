// quindle-quote: lays out a level's opening quote from text and writes it
// into the level's scene file (what the generator's editor button does).
//
//   build/quindle-quote --scene NAME --text "..." [options]
//
// The letters are made by MeshTextGenerator in an empty world standing at the
// scene's orbit target (the point the camera turns around), then written into
// assets/scenes/NAME.json in place of any quote the scene had; nothing else of
// the file changes. The same seed gives the same file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Material.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneWriter.h"
#include "engine/scene/Transform.h"
#include "game/quote/MeshFont.h"
#include "game/quote/MeshTextGenerator.h"
#include "game/quote/Quote.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;
using nlohmann::ordered_json;

namespace {

constexpr const char* kUsage =
    "usage: quindle-quote --scene NAME --text TEXT [options]\n"
    "Writes a quote of 3D letters into assets/scenes/NAME.json, replacing the\n"
    "scene's quote if it has one. \\n in TEXT starts a new line.\n"
    "  --letter-rotation X,Y,Z  Euler degrees given to every letter (default 0,0,-90)\n"
    "  --z-range A,B            range of each letter's random depth (default -5,5)\n"
    "  --bloom I,T              bloom intensity and threshold while the quote shows (default 1,0.8)\n"
    "  --scale S                size of the letters (default 2: a line of about 20 letters fills a phone's width)\n"
    "  --seed N                 the random layout (default 1); the same seed gives the same file\n"
    "  --font PATH              mesh font under assets/ (default fonts/Quote.meshfont.json)\n"
    "  --material PATH          letter material under assets/ (default materials/QuoteLetters.json)\n"
    "  --dry-run                print the quote's object record instead of writing the scene\n"
    "Exit status: 0 written, 1 the scene, font or material cannot be used, 2 bad arguments.\n";

// Splits the text at commas and accepts it only if it holds exactly n numbers: "0,0,-90" with n =
// 3 gives {0, 0, -90}, while "1,,2" and "5x" are refused. On failure `out` has already been
// cleared and may hold the parts read so far, so a caller must not go on with it; main exits.
bool Floats(const std::string& text, std::vector<float>& out, size_t n) {
  out.clear();
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    char* end = nullptr;
    const float v = std::strtof(part.c_str(), &end);
    // strtof stops at the first character it can't use, so a part counts as a number only if `end`
    // reached its terminator. It also reads "inf" and "nan", which is why the finite test is
    // needed.
    if (part.empty() || *end != 0 || !std::isfinite(v) || std::abs(v) > 1e6f) return false;
    out.push_back(v);
  }
  return out.size() == n;
}

// The orbit camera's target point in the scene file, or the origin.
Vector3 OrbitTarget(const ordered_json& scene) {
  // Stays at the origin unless a well-formed target turns up. The walk visits an object before its
  // children and each match overwrites the one before, so the last one in file order wins. The
  // value is used as written, with no parent's position added.
  Vector3 target(0);
  std::function<void(const ordered_json&)> walk = [&](const ordered_json& o) {
    if (!o.is_object()) return;
    for (const auto& c : o.value("components", ordered_json::array()))
      if (c.value("type", "") == "CameraMouseOrbit" && c.contains("fields") && c["fields"].contains("targetPosition")) {
        // A targetPosition that is not an array of exactly three numbers is passed over, which
        // leaves the earlier value standing instead of making get<float> throw.
        const auto& p = c["fields"]["targetPosition"];
        if (p.is_array() && p.size() == 3 && p[0].is_number() && p[1].is_number() && p[2].is_number())
          target = Vector3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
      }
    for (const auto& child : o.value("children", ordered_json::array())) walk(child);
  };
  for (const auto& o : scene.value("objects", ordered_json::array())) walk(o);
  return target;
}

// Looks at the object's own components and not at its children; main uses it to decide which
// top-level records to drop.
bool HasQuote(const ordered_json& o) {
  for (const auto& c : o.value("components", ordered_json::array()))
    if (c.value("type", "") == "Quote") return true;
  return false;
}

}  // namespace

// An exception that gets this far is our own fault: the process ends with its
// text, as std::terminate prints it.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  // These defaults are the ones kUsage states, so change both together. The code below indexes the
  // vectors without checking their length: it relies on 3, 2, 2 and 1 elements, which the defaults
  // have and Floats enforces for anything typed.
  std::string scene, text, fontPath = "fonts/Quote.meshfont.json", materialPath = "materials/QuoteLetters.json";
  std::vector<float> rotation{0, 0, -90}, zRange{-5, 5}, bloom{1, 0.8f}, scale{2};
  long seed = 1;
  bool dryRun = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Worked out before any branch moves `i`. Each option with a value then takes the next
    // argument whatever it looks like, so a text may begin with dashes.
    const bool hasValue = i + 1 < argc;
    auto bad = [&](const std::string& why) {
      std::fprintf(stderr, "quindle-quote: %s\n%s", why.c_str(), kUsage);
      return 2;
    };
    if (a == "--help" || a == "-h") {
      std::printf("%s", kUsage);
      return 0;
    } else if (a == "--dry-run") {
      // The options without a value are tested before the hasValue check, since either may be the
      // last argument.
      dryRun = true;
    } else if (!hasValue) {
      return bad(a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument " + a);
    } else if (a == "--scene") {
      scene = argv[++i];
    } else if (a == "--text") {
      text = argv[++i];
    } else if (a == "--font") {
      fontPath = argv[++i];
    } else if (a == "--material") {
      materialPath = argv[++i];
    } else if (a == "--letter-rotation") {
      if (!Floats(argv[++i], rotation, 3)) return bad("--letter-rotation takes X,Y,Z (finite degrees)");
    } else if (a == "--z-range") {
      if (!Floats(argv[++i], zRange, 2)) return bad("--z-range takes A,B (finite numbers)");
    } else if (a == "--bloom") {
      if (!Floats(argv[++i], bloom, 2)) return bad("--bloom takes INTENSITY,THRESHOLD (finite numbers)");
    } else if (a == "--scale") {
      if (!Floats(argv[++i], scale, 1) || !(scale[0] > 0.01f && scale[0] < 100))
        return bad("--scale takes a number from 0.01 to 100");
    } else if (a == "--seed") {
      char* end = nullptr;
      seed = std::strtol(argv[++i], &end, 10);
      // The upper limit keeps the later cast to uint32_t from changing the number. Where long has
      // 64 bits, a number too large for it comes back as the largest long and is refused here too.
      if (*end != 0 || seed < 0 || seed > 0x7fffffff) return bad("--seed takes a whole number from 0 to 2147483647");
    } else {
      return bad("unknown argument " + a);
    }
  }
  if (scene.empty() || text.empty()) {
    std::fprintf(stderr, "quindle-quote: --scene and --text are both needed\n%s", kUsage);
    return 2;
  }
  // The shell passes \n as two characters, a backslash and an n; each pass turns one such pair
  // into a real line break. Every pass removes a backslash, so the loop ends.
  for (size_t p; (p = text.find("\\n")) != std::string::npos;) text.replace(p, 2, "\n");

  Runtime rt;
  EngineServices::Install(rt);
  Log::SetMinimumLevel(LogLevel::Warning);
  const std::string scenePath = SceneLoader::PathForName(scene);
  ordered_json doc;
  {
    // The block closes the input stream before the same path is opened for writing further down.
    std::ifstream in(scenePath);
    if (!in) {
      std::fprintf(stderr, "quindle-quote: there is no scene %s (looked for %s)\n", scene.c_str(), scenePath.c_str());
      return 1;
    }
    // With exceptions turned off, a syntax error gives a discarded value, which the next test
    // reports along with a missing or mistyped "objects". The ordered type keeps the keys in the
    // order the file had them.
    doc = ordered_json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
      std::fprintf(stderr, "quindle-quote: %s is not a scene file\n", scenePath.c_str());
      return 1;
    }
  }
  // Both assets are loaded before either is tested, so one run tries both even when the font
  // fails.
  auto font = AssetDatabase::Current().Load<MeshFont>(fontPath);
  auto material = AssetDatabase::Current().Load<Material>(materialPath);
  if (!font || !material) {
    std::fprintf(stderr, "quindle-quote: cannot use the font %s or the material %s (see above)\n", fontPath.c_str(),
                 materialPath.c_str());
    return 1;
  }

  // An empty world: the generator at the orbit target, and a stand-in room
  // (the quote finds the level's room by name when it starts).
  SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<Scene>(scene));
  // Seeded just before the generator is built and run. Random numbers drawn between here and
  // GenerateQuoteInstance would shift the layout that a given seed yields.
  Random::InitState(static_cast<uint32_t>(seed));
  GameObject* generatorObject = GameObject::Create("QuoteGenerator");
  // Position and scale are set before the quote is generated. The single scale number fills all
  // three axes, so letters keep their proportions.
  generatorObject->transform()->SetPosition(OrbitTarget(doc));
  generatorObject->transform()->SetLocalScale(Vector3(scale[0]));
  auto* generator = generatorObject->AddComponent<MeshTextGenerator>();
  generator->meshFont = font;
  generator->material = material;
  generator->text = text;
  generator->letterRotation = Vector3(rotation[0], rotation[1], rotation[2]);
  generator->zOffsetRange = Vector2(zRange[0], zRange[1]);
  generator->bloomIntensity = bloom[0];
  generator->bloomThreshold = bloom[1];
  generator->GenerateQuoteInstance();
  // The generator's result is picked up by object name, so this string has to match the name the
  // generator gives its quote.
  GameObject* quote = GameObject::Find("QuoteInstance");
  if (!quote) {
    std::fprintf(stderr, "quindle-quote: the generator made no quote (see above)\n");
    return 1;
  }
  // The count in the closing message is the number of the quote's direct children.
  const int letters = quote->transform()->childCount();
  // Only the quote's own object is turned into a record; the generator object that made it is not
  // part of what gets saved.
  ordered_json record = SceneWriter::ObjectToJson(*quote);
  // The quote looks for the room by name when it starts: no reference here.
  for (auto& c : record["components"])
    if (c.value("type", "") == "Quote" && c.contains("fields")) c["fields"].erase("room");
  // Leaves before the scene document is changed or its file opened for writing, so a dry run still
  // needs a valid scene, font and material but alters nothing.
  if (dryRun) {
    std::printf("%s\n", SceneWriter::Format(record).c_str());
    return 0;
  }
  // Rebuilds the list without the old quotes and puts the new one last: [A, quote, B] becomes [A,
  // B, new quote]. The other objects keep their order, and several old quotes shrink to one.
  ordered_json objects = ordered_json::array();
  int replaced = 0;
  for (auto& o : doc["objects"]) {
    if (HasQuote(o)) ++replaced;
    else objects.push_back(o);
  }
  objects.push_back(record);
  doc["objects"] = objects;
  // Opening the stream empties the scene file at once, so the checks that can end the run early,
  // and the building of the new document, come before this line.
  std::ofstream out(scenePath);
  out << SceneWriter::Format(doc);
  if (!out) {
    std::fprintf(stderr, "quindle-quote: cannot write %s\n", scenePath.c_str());
    return 1;
  }
  std::printf("quindle-quote: %d letters of \"%s\" written to %s%s\n", letters, scene.c_str(), scenePath.c_str(),
              replaced ? " (the old quote replaced)" : "");
  return 0;
}
