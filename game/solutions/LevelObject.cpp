/*
 * Orders, hashes and matches level objects by their hash text alone, so name and meshName never
 * affect identity. VisitFields passes the three optional texts through one helper that keeps
 * absence apart from text.
 */
#include "game/solutions/LevelObject.h"

#include "engine/core/Md5.h"

int LevelObject::CompareTo(const LevelObject* other) const {
  if (other == this) return 0;
  if (!other) return 1;
  int c = hashText().compare(other->hashText());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int32_t LevelObject::GetHashCode() const {
  auto d = engine::Md5::Raw(hashText());
  // The bytes are widened to unsigned before shifting, so the top byte cannot overflow a signed
  // int; bytes 1, 2, 0, 0 give 1 + 512 = 513.
  uint32_t u = static_cast<uint32_t>(d[0]) | (static_cast<uint32_t>(d[1]) << 8) | (static_cast<uint32_t>(d[2]) << 16) |
               (static_cast<uint32_t>(d[3]) << 24);
  return static_cast<int32_t>(u);
}

bool LevelObject::Overlaps(const std::vector<LevelObject>& a, const std::vector<LevelObject>& b) {
  for (const auto& x : a)
    for (const auto& y : b)
      if (x.hashText() == y.hashText()) return true;
  return false;
}

namespace {
void OptionalText(engine::FieldVisitor& v, const char* name, std::optional<std::string>& field) {
  // Absent fields are stored as empty text and read back as absent.
  std::string s = field.value_or("");
  v.Field(name, s);
  // An absent field stays absent when the text is empty, while a present one takes even empty
  // text.
  if (!s.empty() || field) field = s;
}
}  // namespace

void LevelObject::VisitFields(engine::FieldVisitor& v) {
  OptionalText(v, "name", name);
  OptionalText(v, "hash", hash);
  OptionalText(v, "meshName", meshName);
}
