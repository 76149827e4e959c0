/*
 * Turns JSON members into field values as a field table calls in. The Visit overloads fetch their
 * member through Take, check its shape and only then assign. Take also notes the name as used, and
 * ReportUnknownFields later compares the record with those names. Arrays, records and calls are
 * read by nested readers that write to the same log under longer pointers. The values pass has to
 * run before the references pass, which relies on the array sizes and the component and method
 * names stored by then; BindCall finally turns those names into a callable.
 */
#include "engine/scene/JsonFieldReader.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/scene/AssetDatabase.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Operations.h"
#include "engine/scene/PersistentCall.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ObjectRefScope.h"
#include "engine/scene/SceneFileLog.h"
#include "engine/scene/internal/GameObjectInternal.h"

namespace engine {

using nlohmann::json;

namespace {

std::string EnumChoices(const EnumInfo& info) {
  std::string out;
  for (size_t i = 0; i < info.count; ++i) {
    if (i) out += ", ";
    out += info.values[i].second;
  }
  return out;
}

// Gives 0 to 15, or -1 for any other character, so a caller can test the sign before using the
// digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#RRGGBB" or "#RRGGBBAA" into 8-bit channels.
bool ReadHex(const json& j, uint8_t out[4]) {
  // The length test admits one '#' plus six or eight digits, which lets the loop below index pairs
  // without running off the end.
  if (!j.is_string()) return false;
  const std::string& s = j.get_ref<const std::string&>();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  // Alpha is preset to opaque and overwritten only by a fourth pair: "#FF8000" gives 255, 128, 0,
  // 255.
  out[3] = 255;
  // i steps over digit pairs, so the digits sit at i + 1 and i + 2 and the channel is i / 2; for i
  // = 2 that is s[3], s[4] and channel 1.
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    int hi = HexDigit(s[i + 1]), lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    out[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return true;
}

}  // namespace

// The record and the context are held by pointer and reference, not copied, so both must outlive
// the reader. This constructor leaves element_ null, and the element one below leaves record_
// null.
JsonFieldReader::JsonFieldReader(const json& record, std::string pointer, Pass pass, const Context& ctx)
    : record_(&record), pointer_(std::move(pointer)), pass_(pass), ctx_(ctx) {}

JsonFieldReader::JsonFieldReader(ElementTag, const json& element, std::string pointer, Pass pass, const Context& ctx)
    : element_(&element), pointer_(std::move(pointer)), pass_(pass), ctx_(ctx) {}

// Every visit calls this before testing the pass, so a name counts as known even when the current
// pass has no use for its value. A null name is how an array element asks for itself, and then the
// pointer is the reader's own.
const json* JsonFieldReader::Take(const char* name, std::string& pointer) {
  if (!name) {
    pointer = pointer_;
    return element_;
  }
  if (!record_ || !record_->is_object()) return nullptr;
  auto it = record_->find(name);
  if (it == record_->end()) return nullptr;
  seen_.insert(name);
  pointer = SceneFileLog::Child(pointer_, name);
  return &*it;
}

// Call it after the table has visited its fields, since a member not yet taken would be reported
// as unknown. It is silent in the references pass, so each stray member gets one line, not two.
void JsonFieldReader::ReportUnknownFields() {
  if (!Values() || !record_ || !record_->is_object()) return;
  for (auto it = record_->begin(); it != record_->end(); ++it)
    if (!seen_.count(it.key()))
      ctx_.log->Error(SceneFileLog::Child(pointer_, it.key()), "unknown field of " + ctx_.ownerType);
}

void JsonFieldReader::Wrong(const std::string& pointer, const std::string& expected, const json& found) {
  ctx_.log->Error(pointer, "expected " + expected + ", found " + found.type_name());
}

namespace {

// Integers pass untested: the largest 64-bit one is about 1.8e19, far below the float limit of
// about 3.4e38. A float literal such as 1e39 fails.
bool FitsAFloat(const json& v) {
  return !v.is_number_float() || std::fabs(v.get<double>()) <= std::numeric_limits<float>::max();
}

}  // namespace

std::string JsonFieldReader::BeyondFloat(const json& j) {
  const json* bad = j.is_number() && !FitsAFloat(j) ? &j : nullptr;
  if (j.is_array())
    for (const json& e : j)
      if (e.is_number() && !FitsAFloat(e)) {
        bad = &e;
        break;
      }
  return bad ? bad->dump() + " is beyond the range of a float" : std::string();
}

// An oversized number takes precedence over a wrong shape, so [1e39, 0] given for a Vector3 is
// reported for its range and not for its length.
void JsonFieldReader::WrongFloats(const std::string& pointer, const std::string& expected, const json& found) {
  const std::string beyond = BeyondFloat(found);
  if (beyond.empty()) return Wrong(pointer, expected, found);
  ctx_.log->Error(pointer, beyond + "; the field keeps its value");
}

bool JsonFieldReader::ReadFloats(const json& j, float* out, size_t n) {
  if (!j.is_array() || j.size() != n) return false;
  // All elements are checked before the first is written, so a refusal leaves `out` untouched.
  // ReadRotation and ReadColor count on this when they try one length after another.
  for (size_t i = 0; i < n; ++i)
    if (!j[i].is_number() || !FitsAFloat(j[i])) return false;
  for (size_t i = 0; i < n; ++i) out[i] = j[i].get<float>();
  return true;
}

bool JsonFieldReader::ReadRotation(const json& j, Quaternion& out) {
  float f[4];
  if (ReadFloats(j, f, 3)) {
    out = Rotation::Euler(f[0], f[1], f[2]);
    return true;
  }
  if (ReadFloats(j, f, 4)) {
    // The file puts w last while the constructor takes it first, hence f[3] in front. Normalizing
    // lets a hand-written quaternion be slightly off unit length.
    out = Rotation::Normalize(Quaternion(f[3], f[0], f[1], f[2]));
    return true;
  }
  return false;
}

bool JsonFieldReader::ReadColor(const json& j, Color& out) {
  uint8_t h[4];
  if (ReadHex(j, h)) {
    out = Color32(h[0], h[1], h[2], h[3]).ToColor();
    return true;
  }
  // The preset alpha of 1 survives a three-number colour, because ReadFloats writes just the three
  // it was asked for: [1, 0.5, 0] becomes (1, 0.5, 0, 1).
  float f[4] = {0, 0, 0, 1};
  if (!ReadFloats(j, f, 3) && !ReadFloats(j, f, 4)) return false;
  out = Color(f[0], f[1], f[2], f[3]);
  return true;
}

bool JsonFieldReader::ReadColor32(const json& j, Color32& out) {
  uint8_t h[4];
  if (ReadHex(j, h)) {
    out = Color32(h[0], h[1], h[2], h[3]);
    return true;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  int c[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < j.size(); ++i) {
    // Channels here are whole numbers, so 1.0 is refused even though ReadColor would take it.
    if (!j[i].is_number_integer()) return false;
    int64_t v = j[i].get<int64_t>();
    // An unsigned value too large for int64_t arrives negative, so the lower bound refuses it as
    // well.
    if (v < 0 || v > 255) return false;
    c[i] = static_cast<int>(v);
  }
  out = Color32(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]));
  return true;
}

void JsonFieldReader::Visit(const char* name, bool& v) {
  std::string p;
  const json* j = Take(name, p);
  if (!j || !Values()) return;
  if (!j->is_boolean()) return Wrong(p, "true or false", *j);
  v = j->get<bool>();
}

void JsonFieldReader::Visit(const char* name, int32_t& v) {
  std::string p;
  const json* j = Take(name, p);
  if (!j || !Values()) return;
  if (!j->is_number_integer()) return Wrong(p, "an integer", *j);
  // The parser keeps non-negative integers as unsigned, so these are compared as uint64_t. Through
  // int64_t, 18446744073709551615 would turn into -1 and pass for a valid value.
  if (j->is_number_unsigned() ? j->get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())
                              : (j->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                                 j->get<int64_t>() > std::numeric_limits<int32_t>::max())) {
    ctx_.log->Error(p, "expected a 32-bit integer, found " + j->dump());
    return;
  }
  v = j->get<int32_t>();
}

void JsonFieldReader::Visit(const char* name, float& v) {
  std::string p;
  const json* j = Take(name, p);
  if (!j || !Values()) return;
  if (!j->is_number() || !FitsAFloat(*j)) return WrongFloats(p, "a number", *j);
  v = j->get<float>();
}

void JsonFieldReader::Visit(const char* name, std::string& v) {
  std::string p;
  const json* j = Take(name, p);
  if (!j || !Values()) return;
  if (!j->is_string()) return Wrong(p, "text", *j);
  v = j->get<std::string>();
}

void JsonFieldReader::Visit(const char* name, Vector2& v) {
  std::string p;
  const json* j = Take(name, p);
  if (!j || !Values()) return;
  float f[2];
  if (!ReadFloats(*j, f, 2)) return WrongFloats(p, "[x, y]", *j);
  v = Vector2(f[0], f[1]);
}

void JsonFieldReader::Visit(const char* name, Vector3& v) {
  std::string p;
  const json* j = Take(name, p);
  if (!j || !Values()) return;
  float f[3];
  if (!ReadFloats(*j, f, 3)) return WrongFloats(p, "[x, y, z]", *j);
  v = Vector3(f[0], f[1], f[2]);
}

void JsonFieldReader::Visit(const char* name, Vector4& v) {
  std::string p;
  const json* j = Take(name, p);
  if (!j || !Values()) return;
  float f[4];
  if (!ReadFloats(*j, f, 4)) return WrongFloats(p, "[x, y, z, w]", *j);
  v = Vector4(f[0], f[1], f[2], f[3]);
}

void JsonFieldReader::Visit(const char* name, Quaternion& v) {
  std::string p;
  const json* j = Take(name, p);
  if (!j || !Values()) return;
  if (!ReadRotation(*j, v)) WrongFloats(p, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]", *j);
}

void JsonFieldReader::Visit(const char* name, Color& v) {
  std::string p;
  const json* j = Take(name, p);
  if (!j || !Values()) return;
  if (!ReadColor(*j, v)) WrongFloats(p, "a colour [r, g, b, a] or \"#RRGGBBAA\"", *j);
}

void JsonFieldReader::Visit(const char* name, Color32& v) {
  std::string p;
  const json* j = Take(name, p);
  if (!j || !Values()) return;
  if (!ReadColor32(*j, v)) Wrong(p, "a colour [r, g, b, a] of 0 to 255 or \"#RRGGBBAA\"", *j);
}

void JsonFieldReader::VisitEnum(const char* name, int32_t& v, const EnumInfo& info) {
  std::string p;
  const json* j = Take(name, p);
  if (!j || !Values()) return;
  if (info.count == 0) {
    // An enum without names is stored as its integer.
    if (!j->is_number_integer()) return Wrong(p, "an integer", *j);
    v = j->get<int32_t>();
    return;
  }
  if (!j->is_string()) return Wrong(p, "one of " + EnumChoices(info), *j);
  const std::string& s = j->get_ref<const std::string&>();
  // Names must match exactly, case included; the number stored is the one paired with the name,
  // not its position in the list.
  for (size_t i = 0; i < info.count; ++i)
    if (s == info.values[i].second) {
      v = info.values[i].first;
      return;
    }
  ctx_.log->Error(p, "unknown value \"" + s + "\" (one of " + EnumChoices(info) + ")");
}

void JsonFieldReader::VisitObjectRef(const char* name, ObjectRefSlot& slot) {
  std::string p;
  const json* j = Take(name, p);
  // The test is the reverse of the other visits: the values pass stops here, having only marked
  // the name as used, because the target may not have been built yet.
  if (!j || Values()) return;
  if (j->is_null()) {
    slot.Clear();
    return;
  }
  auto it = j->is_object() ? j->find("ref") : j->end();
  // A reference is an object with "ref" as its sole member, so an extra member beside it is an
  // error and not ignored.
  if (!j->is_object() || it == j->end() || !it->is_string() || j->size() != 1) {
    ctx_.log->Error(
        p, "expected a reference {\"ref\": \"#id\"} or {\"ref\": \"Path/To/Object\"} or null, found " + j->dump());
    return;
  }
  const std::string& ref = it->get_ref<const std::string&>();
  GameObject* go = ctx_.scope ? ctx_.scope->Resolve(ref) : nullptr;
  if (!go) {
    if (!ref.empty() && ref[0] == '#') ctx_.log->Error(p, "no object with id \"" + ref.substr(1) + "\"");
    else ctx_.log->Error(p, "no object at path \"" + ref + "\"");
    return;
  }
  // The slot decides whether the object suits it, for instance by having the component the field
  // points at.
  if (!slot.SetFromObject(go)) ctx_.log->Error(p, "the object \"" + ref + "\" has no " + slot.TargetKind());
}

void JsonFieldReader::VisitAssetRef(const char* name, AssetRefSlot& slot) {
  std::string p;
  const json* j = Take(name, p);
  if (!j || !Values()) return;
  if (j->is_null()) {
    slot.Set(nullptr);
    return;
  }
  const json* path = nullptr;
  // Both a bare string and {"asset": "..."} are accepted; JsonFieldWriter produces the second
  // form.
  if (j->is_string()) path = j;
  else if (j->is_object() && j->size() == 1 && j->contains("asset") && (*j)["asset"].is_string()) path = &(*j)["asset"];
  if (!path) {
    ctx_.log->Error(p, "expected an asset {\"asset\": \"folder/File.json\"} or null, found " + j->dump());
    return;
  }
  const std::string& rel = path->get_ref<const std::string&>();
  AssetDatabase& db = ctx_.assets ? *ctx_.assets : AssetDatabase::Current();
  std::shared_ptr<Asset> a = db.Load(rel, slot.AssetType());
  if (!a) {
    // The asset's own line says what is wrong with a file that is there.
    std::error_code ec;
    const std::string full = db.FullPath(rel);
    // Builtin names are not files on disk, so they count as missing. The error_code overload keeps
    // a file system failure from throwing.
    const bool there = !full.empty() && rel.rfind("builtin:", 0) != 0 && std::filesystem::is_regular_file(full, ec);
    ctx_.log->Error(p, (there ? "unusable asset " : "missing asset ") + rel);
    return;
  }
  if (!slot.Set(std::move(a))) ctx_.log->Error(p, "the asset " + rel + " is not of the kind this field holds");
}

void JsonFieldReader::VisitArray(const char* name, ArraySlot& slot) {
  std::string p;
  const json* j = Take(name, p);
  if (!j) return;
  if (!j->is_array()) {
    if (Values()) Wrong(p, "an array", *j);
    return;
  }
  // Checked before Resize, so an overlong array never gets as far as allocating its elements.
  if (j->size() > kMaxArrayLength) {
    if (Values())
      ctx_.log->Error(p, std::to_string(j->size()) + " elements, more than the " + std::to_string(kMaxArrayLength) +
                             " an array field may have; the field keeps its value");
    return;
  }
  // Sizing happens only in the values pass. In the references pass a differing size means the
  // elements do not correspond to the file, and visiting them by index could run past the end.
  if (Values()) slot.Resize(j->size());
  else if (slot.Size() != j->size()) return;  // the values pass refused it
  for (size_t i = 0; i < j->size(); ++i) {
    JsonFieldReader element(ElementTag{}, (*j)[i], SceneFileLog::Child(p, i), pass_, ctx_);
    slot.VisitElement(element, i);
  }
}

void JsonFieldReader::VisitRecord(const char* name, RecordSlot& slot) {
  std::string p;
  const json* j = Take(name, p);
  if (!j) return;
  if (!j->is_object()) {
    if (Values()) Wrong(p, "a record", *j);
    return;
  }
  // The nested reader has its own set of used names, so its unknown members are judged against the
  // record's table and not the outer one.
  JsonFieldReader inner(*j, p, pass_, ctx_);
  slot.VisitFields(inner);
  inner.ReportUnknownFields();
}

void JsonFieldReader::VisitCall(const char* name, PersistentCall& call) {
  std::string p;
  const json* j = Take(name, p);
  if (!j) return;
  if (!j->is_object()) {
    if (Values()) Wrong(p, "a call {\"target\": {\"ref\": ...}, \"component\": ..., \"method\": ...}", *j);
    return;
  }
  // A copy, so that unknown members are reported as belonging to a call; it must stay alive as
  // long as `members`, which refers to it.
  Context inner = ctx_;
  inner.ownerType = "a call";
  JsonFieldReader members(*j, p, pass_, inner);
  members.Field("target", call.target);
  members.Field("component", call.component);
  members.Field("method", call.method);
  std::string argPointer;
  // Taken only to mark it as used. Its type depends on the operation, which is not known until
  // BindCall has found it.
  members.Take("argument", argPointer);
  if (Values()) {
    members.ReportUnknownFields();
    return;
  }
  BindCall(call, *j, p);
}

// Runs in the references pass, after the target was resolved. It narrows down from object to
// component to operation, and each failure returns with the call unbound.
void JsonFieldReader::BindCall(PersistentCall& call, const json& record, const std::string& p) {
  // Cleared first, so no early return can leave an older binding in place.
  call.bound = nullptr;
  for (const char* member : {"target", "component", "method"})
    if (!record.contains(member) || record[member].is_null() ||
        (record[member].is_string() && record[member].get_ref<const std::string&>().empty())) {
      ctx_.log->Error(p, std::string("a call needs its \"") + member + "\"");
      return;
    }
  GameObject* go = call.target.Get();
  if (!go) return;                                                                // the references pass has said why
  if (!record["component"].is_string() || !record["method"].is_string()) return;  // the values pass has said why

  const std::string cptr = SceneFileLog::Child(p, "component"), mptr = SceneFileLog::Child(p, "method");
  Component* target = nullptr;
  for (const auto& c : GameObjectInternal::Components(*go))
    if (c->TypeName() == call.component) {
      target = c.get();
      break;
    }
  if (!target) {
    // Separates a misspelt type from a real one the object lacks. Transform is named explicitly so
    // that it is treated as a known type whatever the registry says.
    if (!ComponentRegistry::Has(call.component) && call.component != "Transform")
      ctx_.log->Error(cptr, "unknown component type " + call.component);
    else
      ctx_.log->Error(cptr,
                      "the object \"" + record["target"].value("ref", std::string()) + "\" has no " + call.component);
    return;
  }
  std::vector<OperationEntry> entries = FindOperations(*target, call.method);
  if (entries.empty()) {
    std::string known;
    for (const std::string& n : OperationNames(*target)) known += (known.empty() ? "" : ", ") + n;
    ctx_.log->Error(mptr, call.component + " has no operation " + call.method +
                              (known.empty() ? " (it has none)" : " (it has " + known + ")"));
    return;
  }
  // Presence alone counts, so "argument": null still selects the overload that takes an argument.
  const bool given = record.contains("argument");
  const OperationEntry* pick = nullptr;
  // With both BeginFadeOut() and BeginFadeOut(float) in the table, a call with "argument": 0.5
  // picks the second and one without picks the first.
  for (const OperationEntry& e : entries)
    if (e.takesArgument == given) {
      pick = &e;
      break;
    }
  const std::string what = call.component + "." + call.method;
  if (!pick) {
    if (given) ctx_.log->Error(SceneFileLog::Child(p, "argument"), what + " takes no argument");
    else ctx_.log->Error(p, what + " takes one argument (" + entries.front().argumentKind + ")");
    return;
  }
  if (pick->menuOnly && !ctx_.menuScene) {
    ctx_.log->Error(mptr, what +
                              " belongs to the game's own menu (progress, settings, links, purchases); "
                              "a level may not bind it, so this call is refused");
    return;
  }
  // The argument is a value: read it as the values pass reads fields.
  JsonFieldReader argument(record, p, Pass::Values, ctx_);
  // bind returns a callable even when the argument could not be read, holding a default value. A
  // risen error count is the sign of that, and the callable is then dropped.
  const int before = ctx_.log->errorCount();
  std::function<void()> bound = pick->bind(*target, argument, call);
  if (ctx_.log->errorCount() != before) return;
  call.bound = std::move(bound);
}

}  // namespace engine
