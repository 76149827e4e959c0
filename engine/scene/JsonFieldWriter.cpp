/*
 * Walks a field table and builds the matching JSON, with the visits ending in Put, which stores a
 * named member or replaces the whole output. Arrays and records are built by nested writers into a
 * local value that is then moved into place. Those writers share the reference namer and extend
 * the place text, so a warning can name the exact field.
 */
#include "engine/scene/JsonFieldWriter.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/scene/Asset.h"

namespace engine {

using nlohmann::ordered_json;

// `out` and `namer` are kept by reference and must outlive the writer.
JsonFieldWriter::JsonFieldWriter(ordered_json& out, const RefNamer& namer, std::string place)
    : out_(out), namer_(namer), place_(std::move(place)) {}

// Goes through text because widening 0.1f directly gives 0.10000000149011612, whereas its shortest
// text "0.1" parses to the double that prints as 0.1 again.
double JsonFieldWriter::Tidy(float f) {
  char buf[32];
#if defined(__EMSCRIPTEN__)
  // The web build's standard library has no to_chars for floats: the
  // fewest significant digits that read back as the same float.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
#else
  // to_chars adds no terminator, so one byte of the buffer is held back for it.
  auto r = std::to_chars(buf, buf + sizeof(buf) - 1, f);
  *r.ptr = '\0';
#endif
  return std::strtod(buf, nullptr);
}

ordered_json JsonFieldWriter::Floats(const float* f, size_t n) {
  ordered_json a = ordered_json::array();
  for (size_t i = 0; i < n; ++i) a.push_back(Tidy(f[i]));
  return a;
}

void JsonFieldWriter::Put(const char* name, ordered_json value) {
  if (name) out_[name] = std::move(value);
  else out_ = std::move(value);
}

std::string JsonFieldWriter::Place(const char* name) const { return name ? place_ + "." + name : place_; }

void JsonFieldWriter::Visit(const char* name, bool& v) { Put(name, v); }
void JsonFieldWriter::Visit(const char* name, int32_t& v) { Put(name, v); }
void JsonFieldWriter::Visit(const char* name, float& v) { Put(name, Tidy(v)); }
void JsonFieldWriter::Visit(const char* name, std::string& v) { Put(name, v); }
// Passing the address of x relies on the vector's components lying next to each other as floats,
// in file order.
void JsonFieldWriter::Visit(const char* name, Vector2& v) { Put(name, Floats(&v.x, 2)); }
void JsonFieldWriter::Visit(const char* name, Vector3& v) { Put(name, Floats(&v.x, 3)); }
void JsonFieldWriter::Visit(const char* name, Vector4& v) { Put(name, Floats(&v.x, 4)); }

void JsonFieldWriter::Visit(const char* name, Quaternion& v) {
  // [x, y, z, w]: exact, unlike Euler angles.
  float f[4] = {v.x, v.y, v.z, v.w};
  Put(name, Floats(f, 4));
}

void JsonFieldWriter::Visit(const char* name, Color& v) {
  float f[4] = {v.r, v.g, v.b, v.a};
  Put(name, Floats(f, 4));
}

void JsonFieldWriter::Visit(const char* name, Color32& v) { Put(name, ordered_json::array({v.r, v.g, v.b, v.a})); }

void JsonFieldWriter::VisitEnum(const char* name, int32_t& v, const EnumInfo& info) {
  // If two names share a number, the first listed is written.
  for (size_t i = 0; i < info.count; ++i)
    if (info.values[i].first == v) return Put(name, info.values[i].second);
  if (info.count > 0)
    Log::Warning("SceneWriter: " + Place(name) + ": " + std::to_string(v) + " has no name; written as the first value");
  // An enum without names goes out as its integer, the form JsonFieldReader expects for it.
  Put(name, info.count > 0 ? ordered_json(info.values[0].second) : ordered_json(v));
}

void JsonFieldWriter::VisitObjectRef(const char* name, ObjectRefSlot& slot) {
  GameObject* go = slot.GetObject();
  Put(name, go ? namer_(go, Place(name)) : ordered_json(nullptr));
}

void JsonFieldWriter::VisitAssetRef(const char* name, AssetRefSlot& slot) {
  std::shared_ptr<Asset> a = slot.Get();
  if (!a) return Put(name, nullptr);
  // An asset is stored by path alone, so one without a path cannot be found again on loading.
  if (a->path().empty()) {
    Log::Warning("SceneWriter: " + Place(name) + ": the asset \"" + a->name() +
                 "\" was made at run time and has no file; written as none");
    return Put(name, nullptr);
  }
  Put(name, ordered_json{{"asset", a->path()}});
}

void JsonFieldWriter::VisitArray(const char* name, ArraySlot& slot) {
  ordered_json arr = ordered_json::array();
  for (size_t i = 0; i < slot.Size(); ++i) {
    // Starts as null and is filled by the unnamed visit, which makes Put replace it whole.
    ordered_json element;
    JsonFieldWriter w(element, namer_, Place(name) + "[" + std::to_string(i) + "]");
    slot.VisitElement(w, i);
    arr.push_back(std::move(element));
  }
  Put(name, std::move(arr));
}

void JsonFieldWriter::VisitRecord(const char* name, RecordSlot& slot) {
  // Created as an object up front, so a record without fields is written as {} and not as null,
  // which the reader would refuse.
  ordered_json rec = ordered_json::object();
  JsonFieldWriter w(rec, namer_, Place(name));
  slot.VisitFields(w);
  Put(name, std::move(rec));
}

}  // namespace engine
