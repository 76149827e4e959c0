#pragma once
// LevelObject: the identity of one scene object inside recorded solutions —
// its name (for log lines), its hash text (the identity) and, for receivers,
// the name of its mesh. Two records are the same object exactly when their
// hash texts match exactly, character by character.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Field.h"

class LevelObject {
 public:
  std::optional<std::string> name;
  std::optional<std::string> hash;
  std::optional<std::string> meshName;

  LevelObject() = default;
  LevelObject(std::string n, std::string h) : name(std::move(n)), hash(std::move(h)) {}
  LevelObject(std::string n, std::string h, std::string mesh)
      : name(std::move(n)), hash(std::move(h)), meshName(std::move(mesh)) {}

  const std::string& hashText() const { return hash ? *hash : Empty(); }
  const std::string& nameText() const { return name ? *name : Empty(); }

  // 0 for this very instance; positive when `other` is absent; otherwise the
  // ordinal comparison of the hash texts.
  int CompareTo(const LevelObject* other) const;
  // Typed equality: the hash texts are equal.
  bool Equals(const LevelObject& other) const { return hashText() == other.hashText(); }
  // MD5 of the hash text's UTF-8 bytes; its leading four bytes taken as an
  // int32_t, least significant first. Not cached.
  int32_t GetHashCode() const;

  bool operator==(const LevelObject& o) const { return Equals(o); }

  // True when some member of a has the hash of some member of b.
  static bool Overlaps(const std::vector<LevelObject>& a, const std::vector<LevelObject>& b);

  void VisitFields(engine::FieldVisitor& v);

 private:
  static const std::string& Empty() {
    static const std::string e;
    return e;
  }
};

struct LevelObjectHash {
  size_t operator()(const LevelObject& o) const { return static_cast<size_t>(static_cast<uint32_t>(o.GetHashCode())); }
};
