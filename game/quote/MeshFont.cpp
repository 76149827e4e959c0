/*
 * Reads and writes mesh fonts as JSON and answers which mesh draws a character. Load fills
 * characterMeshes and, when the file has one, characterMap; without a map, OnMapCharactersClicked
 * builds it from the mesh names through CharacterForName. Find works on characterMap alone, so a
 * font that was never mapped finds nothing. The loader is registered with the asset database
 * during static initialisation.
 */
#include "game/quote/MeshFont.h"

#include <cwctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/render/Mesh.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneFileLog.h"

using namespace engine;
using nlohmann::json;

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char keeps std::tolower defined for the bytes of multi-byte UTF-8
  // characters, which are negative where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Text(char16_t c) { return Utf8::Encode(static_cast<char32_t>(c)); }

const bool kRegistered = [] {
  MeshFont::RegisterLoaderInternal();
  return true;
}();

}  // namespace

char16_t MeshFont::CharacterForName(const std::string& name) {
  const std::u32string code = Utf8::ToUtf32(name);
  if (code.empty()) return 0;
  // Map keys are 16 bits wide, so a first character beyond that range becomes U+FFFD instead of
  // being cut down to an unrelated character.
  char16_t c = code[0] <= 0xFFFF ? static_cast<char16_t>(code[0]) : u'\uFFFD';
  const std::string lower = Lower(name);
  // Order matters: the first word found wins, and "semicolon" contains "colon", so it has to stand
  // before it.
  static const std::pair<const char*, char16_t> kTable[] = {
      {"apostroph", u'\''}, {"comma", u','}, {"dot", u'.'},         {"dash", u'-'},     {"hyphen", u'-'},
      {"semicolon", u';'},  {"colon", u':'}, {"exclamation", u'!'}, {"question", u'?'},
  };
  // The word may stand anywhere in the name and beats the first character: "questionMark" gives
  // `?`, not `q`, while "A_upper" holds none of the words and gives `A`.
  for (const auto& [word, character] : kTable)
    if (lower.find(word) != std::string::npos) return character;
  return c;
}

void MeshFont::OnMapCharactersClicked() {
  std::vector<CharMesh> map(characterMeshes.size());
  size_t i = 0;
  for (const std::shared_ptr<Mesh>& f : characterMeshes) {
    const std::string name = f ? f->name() : std::string();
    if (name.empty()) {
      Log::Error("[MeshFont] A mesh without a name cannot be mapped to a character.");
      continue;
    }
    const char16_t c = CharacterForName(name);
    // The index moves on only for a named mesh, so mapped entries stay together at the front: with
    // the second of three meshes unnamed, entries 0 and 1 are filled and entry 2 stays blank.
    map[i++] = CharMesh{c, f};
    const wint_t up = std::towupper(c), low = std::towlower(c);
    const char* kind = up == low ? "symbol" : (static_cast<wint_t>(c) == up ? "uppercase" : "lowercase");
    Log::Info("[MeshFont] Mapped mesh " + name + " to character `" + Text(c) + "` (" + kind + ").");
  }
  characterMap = std::move(map);
}

const CharMesh* MeshFont::Find(char16_t c) const {
  if (!characterMap) return nullptr;
  // The mesh test passes over blank entries, so an entry that is returned has a mesh. The pointer
  // leads into characterMap and goes stale once the map is rebuilt.
  for (const CharMesh& m : *characterMap)
    if (m.character == c && m.mesh) return &m;
  return nullptr;
}

std::shared_ptr<MeshFont> MeshFont::Load(const std::string& relPath) {
  AssetDatabase& assets = AssetDatabase::Current();
  SceneFileLog log("mesh font assets/" + relPath);
  json doc;
  if (!log.ReadDocument(assets.FullPath(relPath), doc)) return nullptr;
  if (!doc.is_object()) {
    log.Error("", "expected a record");
    return nullptr;
  }
  auto font = std::make_shared<MeshFont>();
  // Two stems strip the double extension: "Round.meshfont.json" becomes "Round.meshfont", then
  // "Round".
  font->set_name(std::filesystem::path(relPath).stem().stem().string());
  // A bad value clears this flag instead of returning, so one load can report several bad entries
  // before the font is given up at the end.
  bool ok = true;
  auto number = [&](const json& j, const std::string& ptr, float& out) {
    if (!j.is_number() || !std::isfinite(j.get<double>())) {
      log.Error(ptr, "expected a finite number");
      ok = false;
      return;
    }
    out = j.get<float>();
  };
  auto mesh = [&](const json& j, const std::string& ptr) -> std::shared_ptr<Mesh> {
    if (!j.is_string()) {
      log.Error(ptr, "expected a mesh path");
      ok = false;
      return nullptr;
    }
    auto m = assets.Load<Mesh>(j.get<std::string>());
    if (!m) {
      log.Error(ptr, "missing mesh " + j.get<std::string>());
      ok = false;
    }
    return m;
  };
  // One glyph for each 16-bit character at most.
  auto tooLong = [&](const json& list, const std::string& ptr) {
    if (list.size() <= kMaxGlyphs) return false;
    log.Error(ptr, std::to_string(list.size()) + " entries, more than the " + std::to_string(kMaxGlyphs) +
                       " a mesh font may have");
    ok = false;
    return true;
  };
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string ptr = "/" + it.key();
    if (it.key() == "spacing") {
      if (!it->is_array() || it->size() != 2) {
        log.Error(ptr, "expected [x, y]");
        ok = false;
        continue;
      }
      number((*it)[0], ptr + "/0", font->spacing.x);
      number((*it)[1], ptr + "/1", font->spacing.y);
    } else if (it.key() == "spaceWidth") {
      number(*it, ptr, font->spaceWidth);
    } else if (it.key() == "characterMeshes") {
      if (!it->is_array()) {
        log.Error(ptr, "expected an array of mesh paths");
        ok = false;
        continue;
      }
      if (tooLong(*it, ptr)) continue;
      for (size_t i = 0; i < it->size(); ++i)
        font->characterMeshes.push_back(mesh((*it)[i], ptr + "/" + std::to_string(i)));
    } else if (it.key() == "characterMap") {
      if (!it->is_array()) {
        log.Error(ptr, "expected an array of {character, mesh} records");
        ok = false;
        continue;
      }
      if (tooLong(*it, ptr)) continue;
      std::vector<CharMesh> map;
      for (size_t i = 0; i < it->size(); ++i) {
        const json& e = (*it)[i];
        const std::string eptr = ptr + "/" + std::to_string(i);
        const std::u32string c = e.is_object() && e.contains("character") && e["character"].is_string()
                                     ? Utf8::ToUtf32(e["character"].get<std::string>())
                                     : std::u32string();
        // The length counts code points after decoding, so a two-byte letter passes and "AB" does
        // not. An entry that is no record leaves `c` empty, and the test stops before asking it
        // for its mesh.
        if (c.size() != 1 || c[0] > 0xFFFF || !e.contains("mesh")) {
          log.Error(eptr, "expected {\"character\": one character, \"mesh\": a mesh path}");
          ok = false;
          continue;
        }
        map.push_back(CharMesh{static_cast<char16_t>(c[0]), mesh(e["mesh"], eptr + "/mesh")});
      }
      // An empty list still sets the map, which then counts as mapped, unlike in a file without
      // this field.
      font->characterMap = std::move(map);
    } else {
      log.Error(ptr, "unknown field `" + it.key() + "`");
    }
  }
  return ok ? font : nullptr;
}

std::string MeshFont::ToJson() const {
  json doc;
  doc["spacing"] = {spacing.x, spacing.y};
  doc["spaceWidth"] = spaceWidth;
  json meshes = json::array();
  for (const auto& m : characterMeshes) meshes.push_back(m ? m->path() : std::string());
  doc["characterMeshes"] = meshes;
  if (characterMap) {
    json map = json::array();
    for (const CharMesh& e : *characterMap)
      map.push_back({{"character", Text(e.character)}, {"mesh", e.mesh ? e.mesh->path() : ""}});
    doc["characterMap"] = map;
  }
  return doc.dump(1) + "\n";
}

void MeshFont::RegisterLoaderInternal() {
  // The initialiser of a function-local static runs once, so repeated calls still register a
  // single loader.
  static const bool registered = [] {
    AssetDatabase::RegisterLoader<MeshFont>(
        [](const std::string& rel, const std::string&) -> std::shared_ptr<Asset> { return MeshFont::Load(rel); });
    return true;
  }();
  (void)registered;
}
