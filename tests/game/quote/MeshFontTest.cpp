// The mesh font and the quote generator: names to characters, the letters
// the font tool made (closed, outward, their advance along y), and the
// generator's layout.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/physics/PhysicsLayers.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/quote/MeshFont.h"
#include "game/quote/MeshTextGenerator.h"
#include "game/quote/Quote.h"
#include "game/RoomFixture.h"

using namespace engine;

namespace {

// Twice the signed volume sum over the triangles, in the mesh's winding: its
// sign tells outward from inward for a closed mesh.
double SignedVolume(const Mesh& m) {
  // Summed in double because large terms of opposite sign cancel. For a closed mesh the result
  // doesn't depend on where the origin lies, so letters needn't be centred.
  double v = 0;
  const auto& p = m.vertices();
  const auto& t = m.triangles();
  // Written as i + 2 < size so that an empty list runs no pass; size() - 2 would wrap round, being
  // unsigned.
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const Vector3 a = p[size_t(t[i])], b = p[size_t(t[i + 1])], c = p[size_t(t[i + 2])];
    v += glm::dot(glm::dvec3(a), glm::cross(glm::dvec3(b), glm::dvec3(c)));
  }
  return v;
}

// Directed edges of a closed, consistently wound mesh: each once, its
// reverse once.
int OpenOrDoubledEdges(const Mesh& m) {
  // Edges are keyed by corner positions, not by vertex indices, so vertices split for normals or
  // texture coordinates still count as one corner. The match is exact: the slightest gap between
  // two corners shows as an open edge.
  std::map<std::pair<Vector3, Vector3>, int,
           bool (*)(const std::pair<Vector3, Vector3>&, const std::pair<Vector3, Vector3>&)>
      edges([](const auto& a, const auto& b) {
        // Vector3 has no ordering of its own, so the map compares the six coordinates in turn.
        auto key = [](const std::pair<Vector3, Vector3>& e) {
          return std::make_tuple(e.first.x, e.first.y, e.first.z, e.second.x, e.second.y, e.second.z);
        };
        return key(a) < key(b);
      });
  const auto& p = m.vertices();
  const auto& t = m.triangles();
  // The remainder wraps the third corner back to the first, so a triangle a, b, c adds the edges
  // a-b, b-c and c-a.
  for (size_t i = 0; i + 2 < t.size(); i += 3)
    for (int k = 0; k < 3; ++k) edges[{p[size_t(t[i + k])], p[size_t(t[i + (k + 1) % 3])]}]++;
  int bad = 0;
  for (const auto& [e, n] : edges) {
    auto back = edges.find({e.second, e.first});
    // An edge is bad when it occurs more than once (two faces wound alike or a doubled face) or
    // when its reverse is missing (a hole). A lone triangle gives 3.
    if (n != 1 || back == edges.end() || back->second != 1) ++bad;
  }
  return bad;
}

class MeshFontTest : public RoomFixture {};

}  // namespace

TEST(MeshFontMapping, NamesToCharacters) {
  const struct {
    const char* name;
    char16_t c;
  } cases[] = {{"A", u'A'},
               {"a", u'a'},
               {"Comma", u','},
               {"Semicolon", u';'},
               {"questionMark", u'?'},
               {"Colon2", u':'},
               {"Dot-Hyphen", u'.'},
               {"apostrophe", u'\''},
               {"ExclamationMark", u'!'},
               {"dash", u'-'},
               {"7_digit", u'7'},
               {"", 0}};
  // The last row pins the result for an empty name: the zero character, which stands for no match.
  // The streamed name tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(MeshFont::CharacterForName(c.name), c.c) << c.name;
}

TEST(MeshFontMapping, LogsEachMappingAndSkipsNamelessMeshes) {
  LogCapture log;
  MeshFont font;
  // The nameless mesh comes second, so the entries after it show whether the map closes the gap.
  for (const char* name : {"A", "", "a", "Comma"}) {
    auto m = std::make_shared<Mesh>();
    m->set_name(name);
    font.characterMeshes.push_back(m);
  }
  font.OnMapCharactersClicked();
  ASSERT_TRUE(font.characterMap);
  ASSERT_EQ(font.characterMap->size(), 4u);
  // Comma was fourth in the list but lands at index 2. The map keeps one entry for each mesh,
  // filled from the front, so skipping one moves the later ones up.
  EXPECT_EQ((*font.characterMap)[2].character, u',');
  EXPECT_EQ((*font.characterMap)[3].mesh, nullptr) << "the skipped mesh leaves a blank entry at the end";
  EXPECT_TRUE(log.Contains("[MeshFont] Mapped mesh A to character `A` (uppercase)."));
  EXPECT_TRUE(log.Contains("[MeshFont] Mapped mesh a to character `a` (lowercase)."));
  EXPECT_TRUE(log.Contains("[MeshFont] Mapped mesh Comma to character `,` (symbol)."));
  // Only the nameless mesh may log an error.
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

// Every letter of the shipped quote font is a closed solid, wound like the
// engine's own cube (outward), with its advance along +y.
TEST_F(MeshFontTest, ShippedLettersAreClosedOutwardSolids) {
  auto font = AssetDatabase::Current().Load<MeshFont>("fonts/Quote.meshfont.json");
  ASSERT_TRUE(font);
  ASSERT_TRUE(font->characterMap);
  EXPECT_EQ(font->characterMap->size(), 70u);
  // The engine's cube serves as the reference for winding. Both volumes have the same sign exactly
  // when their product is positive, so the test needs no fixed convention, and a flat letter with
  // zero volume fails too.
  const double cube = SignedVolume(*AssetDatabase::Current().Load<Mesh>("builtin:Cube"));
  for (const CharMesh& e : *font->characterMap) {
    // An assertion and not an expectation, as the mesh is dereferenced right below.
    ASSERT_TRUE(e.mesh);
    SCOPED_TRACE(e.mesh->name());
    EXPECT_EQ(OpenOrDoubledEdges(*e.mesh), 0);
    EXPECT_GT(SignedVolume(*e.mesh) * cube, 0) << "inward";
    EXPECT_GT(e.mesh->bounds().size().y, 0.01f) << "no advance";
  }
  // Advances are proportional: a narrow i must take less room than an m.
  EXPECT_LT(font->Find(u'i')->mesh->bounds().size().y, font->Find(u'm')->mesh->bounds().size().y);
}

TEST_F(MeshFontTest, HiYouLaysOutLikeText) {
  // Letters one unit wide (cubes): H at 0, i after the 0.1 gap, a space of
  // 0.15, then y, o, u.
  auto font = std::make_shared<MeshFont>();
  std::vector<CharMesh> map;
  // The map has no entry for the space or the line feed. The generator has to lay those out
  // without a mesh.
  for (char16_t c : std::u16string(u"Hiyou")) map.push_back({c, AssetDatabase::Current().Load<Mesh>("builtin:Cube")});
  font->characterMap = map;
  GameObject* room = GameObject::Create("Room");
  GameObject* go = GameObject::Create("Generator");
  auto* gen = go->AddComponent<MeshTextGenerator>();
  gen->meshFont = font;
  gen->text = "Hi you\nu";
  gen->zOffsetRange = Vector2(0, 0);
  orbit->targetTransform = Handle<Transform>();  // anchored at the generator
  gen->GenerateQuoteInstance();
  GameObject* q = GameObject::Find("QuoteInstance");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->layer(), kPostProcessingLayer);
  auto* quote = q->GetComponent<Quote>();
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->room.Get(), room);
  std::vector<std::string> names;
  std::map<std::string, Vector3> at;
  for (Transform* t : q->transform()->children()) {
    names.push_back(t->gameObject()->name());
    at[t->gameObject()->name()] = t->position();
    EXPECT_FALSE(t->gameObject()->GetComponent<MeshRenderer>()->enabled()) << "letters start hidden";
  }
  // The number in a name is the character's index in the text, counting those that make no object:
  // the space is 2 and the line feed 6, so the names jump from i1 to y3 and from u5 to u7.
  EXPECT_EQ(names, (std::vector<std::string>{"H0", "i1", "y3", "o4", "u5", "u7"}));
  // One unit of letter and the 0.1 gap make 1.1; with the space's 0.15 between i and y it is 1.25.
  EXPECT_NEAR(at["i1"].x - at["H0"].x, 1.1f, 1e-4f);
  EXPECT_NEAR(at["y3"].x - at["i1"].x, 1.25f, 1e-4f);
  EXPECT_NEAR(at["u7"].x, at["H0"].x, 1e-4f) << "a line feed starts at the left";
  // The second line lies 0.5 lower.
  EXPECT_NEAR(at["H0"].y - at["u7"].y, 0.5f, 1e-4f);
}

TEST_F(MeshFontTest, GeneratorErrors) {
  GameObject* go = GameObject::Create("Generator");
  auto* gen = go->AddComponent<MeshTextGenerator>();
  gen->GenerateQuoteInstance();
  EXPECT_TRUE(log.Contains("MeshFont is not initialized."));
  // Without a font the generator stops before it creates anything.
  EXPECT_EQ(GameObject::Find("QuoteInstance"), nullptr);
  gen->meshFont = std::make_shared<MeshFont>();
  // A map that is present but empty takes a different path from a missing font: each character is
  // reported, and the instance is still made, with no children and bounds of zero size.
  gen->meshFont->characterMap = std::vector<CharMesh>{};
  gen->text = "ab";
  gen->GenerateQuoteInstance();
  EXPECT_TRUE(log.Contains("Mesh font does not have a character for `a`."));
  EXPECT_TRUE(log.Contains("Mesh font does not have a character for `b`."));
  GameObject* q = GameObject::Find("QuoteInstance");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->transform()->childCount(), 0);
  EXPECT_EQ(gen->_Bounds.size(), Vector3(0));
}
