// Level objects: identity by hash text, MD5 hash codes, the removed-object
// search, and the two hash builders on live scene objects.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "game/core/Utils.h"
#include "game/solutions/LevelObjectSet.h"
#include "game/solutions/SolutionFixtures.h"

using namespace engine;
using solutions_test::Obj;

namespace {

LevelObjectSet SetOf(std::initializer_list<const char*> names) {
  LevelObjectSet s;
  for (const char* n : names) s.Add(Obj(n));
  return s;
}

}  // namespace

TEST(LevelObjectTest, HashCodeIsTheFirstFourMd5BytesLittleEndianSigned) {
  // Known digests: MD5("") = d41d8cd9..., MD5("abc") = 90015098...
  struct Case {
    const char* hash;
    int32_t code;
  } cases[] = {
      {"", static_cast<int32_t>(0xd98c1dd4u)},
      {"abc", static_cast<int32_t>(0x98500190u)},
  };
  for (const auto& c : cases) {
    LevelObject o("n", c.hash);
    EXPECT_EQ(o.GetHashCode(), c.code) << c.hash;
  }
  // A code with the top bit set is negative; one without is positive.
  EXPECT_LT(LevelObject("n", "").GetHashCode(), 0);
  // A non-ASCII hash text is digested as its UTF-8 bytes.
  auto d = Md5::Raw("Wand\xC3\xA9");
  int32_t want = static_cast<int32_t>(static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 |
                                      static_cast<uint32_t>(d[2]) << 16 | static_cast<uint32_t>(d[3]) << 24);
  EXPECT_EQ(LevelObject("n", "Wand\xC3\xA9").GetHashCode(), want);
}

TEST(LevelObjectTest, IdentityIsTheHashTextAlone) {
  LevelObject a("Wall", "WallQuindle/Flat", "Cube");
  LevelObject b("Other name", "WallQuindle/Flat", "Sphere");
  EXPECT_TRUE(a.Equals(b));
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_EQ(a.CompareTo(&b), 0);
  // Case matters: ordinal, no folding.
  LevelObject upper("Wall", "WALLQuindle/Flat");
  EXPECT_FALSE(a.Equals(upper));
  EXPECT_NE(a.GetHashCode(), upper.GetHashCode());
}

TEST(LevelObjectTest, CompareToIsOrdinal) {
  LevelObject a("a", "B"), b("b", "a"), c("c", "Ba");
  EXPECT_EQ(a.CompareTo(&a), 0);
  EXPECT_GT(a.CompareTo(nullptr), 0);
  EXPECT_LT(a.CompareTo(&b), 0);  // 'B' (66) before 'a' (97): no culture order
  EXPECT_GT(b.CompareTo(&a), 0);
  EXPECT_LT(a.CompareTo(&c), 0);  // a prefix comes first
  // The same instance is 0 even when its hash is absent.
  LevelObject none;
  EXPECT_EQ(none.CompareTo(&none), 0);
}

TEST(LevelObjectTest, OverlapsNeedsOneCommonHash) {
  std::vector<LevelObject> ab{Obj("A"), Obj("B")}, bc{Obj("C"), Obj("B")}, c{Obj("C")}, empty;
  EXPECT_TRUE(LevelObject::Overlaps(ab, bc));
  EXPECT_FALSE(LevelObject::Overlaps(ab, c));
  EXPECT_FALSE(LevelObject::Overlaps(ab, empty));
  EXPECT_FALSE(LevelObject::Overlaps(empty, empty));
}

TEST(LevelObjectTest, SetsKeepInsertionOrderThroughRemovalAndCopy) {
  LevelObjectSet s = SetOf({"C", "A", "D", "B"});
  EXPECT_FALSE(s.Add(LevelObject("another name", "AQuindle/Flat")));  // same hash: no second member
  EXPECT_TRUE(s.Remove(Obj("A")));
  EXPECT_FALSE(s.Remove(Obj("A")));
  LevelObjectSet copy = s;
  copy.Add(Obj("A"));
  std::vector<std::string> names;
  for (const auto& o : copy) names.push_back(o.nameText());
  EXPECT_EQ(names, (std::vector<std::string>{"C", "D", "B", "A"}));
  EXPECT_TRUE(copy.ContainsHash("DQuindle/Flat"));
  EXPECT_FALSE(s.Contains(Obj("A")));
}

TEST(LevelObjectTest, FindRemovedObjectTakesTheFirstUnmatchedInParentOrder) {
  LogCapture log;
  LevelObjectSet parent = SetOf({"A", "B", "C", "D"});
  const LevelObject* r = LevelObjectSet::FindRemovedObject(parent, SetOf({"D", "A"}));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->nameText(), "B");
  EXPECT_FALSE(log.Contains("Could not find removed object"));

  EXPECT_EQ(LevelObjectSet::FindRemovedObject(parent, SetOf({"D", "C", "B", "A", "E"})), nullptr);
  EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{"Could not find removed object"});
  // An empty parent has nothing removed either.
  EXPECT_EQ(LevelObjectSet::FindRemovedObject(LevelObjectSet(), SetOf({"A"})), nullptr);
  EXPECT_EQ(log.Count("Could not find removed object"), 2u);
}

TEST(LevelObjectTest, RobustHashIsNamePlusShaderAndSurvivesMoves) {
  Runtime rt;
  GameObject* parent = GameObject::Create("Room");
  GameObject* go = GameObject::Create("Wall");
  auto* r = go->AddComponent<MeshRenderer>();
  auto mat = std::make_shared<Material>(std::make_shared<Shader>("Quindle/Flat", std::vector<Shader::Property>{}));
  r->SetSharedMaterial(mat);
  GameObject* bare = GameObject::Create("Marker");

  EXPECT_EQ(Utils::MakeHashRobust(go->transform()), "WallQuindle/Flat");
  EXPECT_EQ(Utils::MakeHashRobust(bare->transform()), "Marker");
  // Reading the hash does not give the renderer a private material.
  EXPECT_EQ(r->sharedMaterial(), mat);

  std::string robust = Utils::MakeHashRobust(go->transform());
  std::string full = Utils::MakeHashFull(go->transform());
  go->transform()->SetParent(parent->transform());
  go->transform()->SetPosition(Vector3(1.25f, -2, 3));
  go->transform()->SetLocalScale(Vector3(2, 2, 2));
  EXPECT_EQ(Utils::MakeHashRobust(go->transform()), robust);
  EXPECT_NE(Utils::MakeHashFull(go->transform()), full);
}

TEST(LevelObjectTest, FullHashSpellsNameIndexChildrenAncestorsAndVectors) {
  Runtime rt;
  GameObject* room = GameObject::Create("Room");
  GameObject* first = GameObject::Create("First");
  GameObject* wall = GameObject::Create("Wall");
  GameObject* child = GameObject::Create("Trim");
  first->transform()->SetParent(room->transform());
  wall->transform()->SetParent(room->transform());
  child->transform()->SetParent(wall->transform());
  room->transform()->SetPosition(Vector3(0, 1, 0));
  wall->transform()->SetLocalPosition(Vector3(0.34f, 0.5f, -2));
  wall->transform()->SetLocalRotation(Rotation::Euler(0, 30, 0));
  wall->transform()->SetLocalScale(Vector3(1, 2.5f, 0.2f));
  // Room is the first top-level object, Wall the second child of Room, with one child.
  std::string want =
      std::string("Wall") + "1" + "1" + "Room" + "0" + "(0.3, 1.5, -2.0)" + "(0.0, 30.0, 0.0)" + "(1.0, 2.5, 0.2)";
  std::string got = Utils::MakeHashFull(wall->transform());
  // Whether an angle that rounds to zero keeps its minus sign is open.
  for (size_t p; (p = got.find("-0.0")) != std::string::npos;) got.erase(p, 1);
  EXPECT_EQ(got, want);
}
