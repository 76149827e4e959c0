/*
 * Checks mesh data from three sources: built-in primitives, arrays set by hand, and OBJ text or
 * files. Some tests load through the asset database, where a failure is a null mesh plus log
 * lines; others call ObjMeshReader::ReadText directly, which returns null and puts the reason in a
 * string. One rule recurs throughout: the cross product of a triangle's edges, in stored index
 * order, points the same way as its normals. Many message texts are compared word for word, so
 * rewording one in the engine means changing it here.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/ObjMeshReader.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"

using namespace engine;

namespace {

struct PrimitiveCase {
  const char* name;
  int vertexCount;  // -1: not pinned
  // Extent of the bounding box, so a flat primitive has 0 along its thin axis.
  Vector3 size;
  Vector3 facing;  // every normal of a flat primitive; zero for solids
};

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

// The process id keeps test processes running side by side out of each other's files. The same
// leaf gives the same directory again within one process, and the caller removes it.
std::filesystem::path TempDir(const std::string& leaf) {
  auto dir = std::filesystem::temp_directory_path() / ("quindle_render_" + leaf + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

TEST_P(PrimitiveTest, SizeCountNormalsAndWinding) {
  const PrimitiveCase& c = GetParam();
  auto mesh = AssetDatabase::Current().Load<Mesh>(std::string("builtin:") + c.name);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name(), c.name);
  EXPECT_TRUE(mesh->IsValid());
  if (c.vertexCount >= 0) {
    EXPECT_EQ(mesh->vertexCount(), c.vertexCount);
  }
  EXPECT_EQ(mesh->normals().size(), mesh->vertices().size());
  EXPECT_EQ(mesh->uv().size(), mesh->vertices().size());
  EXPECT_TRUE(mesh->colors32().empty());
  const Vector3 size = mesh->bounds().size();
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(size[k], c.size[k], 1e-5f) << c.name << " axis " << k;
  // The inward-normal check below relies on this: only around the origin does a vertex position
  // double as an outward direction.
  EXPECT_NEAR(glm::length(mesh->bounds().center), 0.0f, 1e-5f);

  const auto& v = mesh->vertices();
  const auto& n = mesh->normals();
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_NEAR(glm::length(n[i]), 1.0f, 1e-4f);
    // A zero facing marks a solid. A flat primitive cannot use the position test, since its
    // vertices lie at right angles to its normal.
    if (c.facing != Vector3(0)) {
      EXPECT_GT(glm::dot(n[i], c.facing), 0.999f);
    } else {
      // For a cube corner (0.5, 0.5, 0.5) with normal (1, 0, 0) the product is 0.5. The small
      // negative bound only allows for rounding around 0.
      EXPECT_GE(glm::dot(n[i], v[i]), -1e-5f) << c.name << " vertex " << i << " normal points inwards";
    }
  }
  // Front faces (clockwise, see Mesh.h) agree with the stored normals.
  const auto& t = mesh->triangles();
  // Without this stop an empty triangle list would skip the loop and pass the winding check.
  ASSERT_GT(t.size(), 0u);
  for (size_t i = 0; i < t.size(); i += 3) {
    Vector3 face = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    // Summing the three corner normals gives the average direction on curved surfaces, where the
    // corners differ. The strict comparison also fails a triangle of zero area, whose cross
    // product is zero.
    EXPECT_GT(glm::dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]), 0.0f) << c.name << " triangle " << i / 3;
  }
}

// The last argument names each test after its primitive instead of its index, so the names must
// stay unique and free of characters gtest does not accept.
INSTANTIATE_TEST_SUITE_P(Builtin, PrimitiveTest,
                         ::testing::Values(PrimitiveCase{"Cube", 24, {1, 1, 1}, {0, 0, 0}},
                                           PrimitiveCase{"Plane", 121, {10, 0, 10}, {0, 1, 0}},
                                           PrimitiveCase{"Quad", 4, {1, 1, 0}, {0, 0, -1}},
                                           PrimitiveCase{"Sphere", -1, {1, 1, 1}, {0, 0, 0}},
                                           PrimitiveCase{"Cylinder", -1, {1, 2, 1}, {0, 0, 0}},
                                           PrimitiveCase{"Capsule", -1, {1, 2, 1}, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshTest, CubeHasSixFlatFacesOfFourVertices) {
  auto cube = MeshPrimitives::Cube();
  std::map<std::tuple<float, float, float>, int> perNormal;
  // The key compares floats exactly, so the four normals of a face must be identical; a rounding
  // difference would show up as a seventh entry.
  for (const Vector3& n : cube->normals()) ++perNormal[{n.x, n.y, n.z}];
  EXPECT_EQ(perNormal.size(), 6u);
  for (auto& [normal, count] : perNormal) EXPECT_EQ(count, 4);
  EXPECT_EQ(cube->triangleCount(), 12);
}

TEST(MeshTest, BuiltinsAreSharedThroughTheDatabaseAndUnknownOnesFail) {
  Runtime rt;
  auto a = AssetDatabase::Current().Load<Mesh>("builtin:Plane");
  auto b = AssetDatabase::Current().Load<Mesh>("builtin:Plane");
  // Compares the pointers, not the contents: the second load must give the very same mesh.
  EXPECT_EQ(a, b);
  LogCapture log;
  EXPECT_EQ(AssetDatabase::Current().Load<Mesh>("builtin:Teapot"), nullptr);
  EXPECT_TRUE(log.Contains("Mesh: builtin:Teapot: no built-in mesh of that name"));
}

TEST(MeshTest, EditsMoveTheVersionAndRefuseBadTriangles) {
  Mesh m("Tri");
  const uint64_t v0 = m.version();
  m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
  EXPECT_GT(m.version(), v0);
  // No call to recalculate comes in between, so setting the vertices has to refresh the bounds by
  // itself.
  EXPECT_EQ(m.bounds().size(), Vector3(1, 1, 0));
  LogCapture log;
  // With three vertices the valid indices are 0 to 2, so 3 is out of range. The next list fails
  // for its length, which is no multiple of three. Each refusal logs one warning and leaves the
  // triangles empty.
  EXPECT_FALSE(m.SetTriangles({0, 1, 3}));
  EXPECT_FALSE(m.SetTriangles({0, 1}));
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 2u);
  EXPECT_TRUE(m.triangles().empty());
  // Taken after the refusals, so the increase checked below comes from the accepted edits.
  const uint64_t v1 = m.version();
  ASSERT_TRUE(m.SetTriangles({0, 1, 2}));
  // The edges (0, 1, 0) and (1, 0, 0) have the cross product (0, 0, -1), which becomes the normal
  // of all three vertices.
  m.RecalculateNormals();
  EXPECT_GT(m.version(), v1);
  // Clockwise seen from -Z: the face looks towards -Z.
  for (const Vector3& n : m.normals()) EXPECT_NEAR(glm::dot(n, Vector3(0, 0, -1)), 1.0f, 1e-6f);
  // A copy has its own arrays.
  Mesh copy(m);
  copy.SetVertices({});
  EXPECT_EQ(m.vertexCount(), 3);
  EXPECT_EQ(copy.name(), "Tri");
}

TEST(ObjMeshReaderTest, ReadsPositionsUvsNormalsAndColoursFromAFile) {
  Runtime rt;
  auto dir = TempDir("obj");
  rt.SetAssetsRoot(dir.string());
  std::filesystem::create_directories(dir / "meshes");
  {
    // The enclosing block closes the stream, so the text is on disk before the mesh is loaded.
    std::ofstream f(dir / "meshes" / "Ramp.obj");
    f << "# two triangles sharing an edge, colours on every vertex\n"
         "o Ramp\n"
         "v 0 0 0 1 0 0\n"
         "v 1 0 0 0 1 0\n"
         "v 1 1 2 0 0 1\n"
         "v 0 1 2 1 1 1\n"
         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
         "vn 0 -0.894427 0.447214\n"
         "f 1/1/1 2/2/1 3/3/1\n"
         "f 1/1/1 3/3/1 4/4/1\n";
  }
  auto mesh = AssetDatabase::Current().Load<Mesh>("meshes/Ramp.obj");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name(), "Ramp");
  // Six face corners use only four different position/uv/normal triples, as 1/1/1 and 3/3/1 appear
  // in both faces.
  EXPECT_EQ(mesh->vertexCount(), 4);  // shared corners stay shared
  EXPECT_EQ(mesh->triangleCount(), 2);
  ASSERT_EQ(mesh->colors32().size(), 4u);
  ASSERT_EQ(mesh->uv().size(), 4u);
  // x is mirrored into the left-handed world.
  EXPECT_EQ(mesh->vertices()[1], Vector3(-1, 0, 0));
  EXPECT_EQ(mesh->colors32()[1], Color32(0, 255, 0, 255));
  EXPECT_EQ(mesh->uv()[2], Vector2(1, 1));
  EXPECT_NEAR(mesh->bounds().size().z, 2.0f, 1e-6f);
  // Mirrored normals, and the winding follows them.
  const auto& v = mesh->vertices();
  const auto& t = mesh->triangles();
  for (size_t i = 0; i < t.size(); i += 3) {
    // Mirroring x alone would turn the first face's product into (0, 2, -1), against the normal
    // (0, -0.89, 0.45). The reader therefore has to reverse the corner order as well.
    Vector3 face = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    EXPECT_GT(glm::dot(face, mesh->normals()[t[i]]), 0.0f);
  }
  std::filesystem::remove_all(dir);
}

TEST(ObjMeshReaderTest, WithoutNormalsOrColoursTheMeshGetsSmoothNormalsAndNoColours) {
  std::string error;
  // The corners run 1, 3, 2, so the edges (0, 0, 1) and (1, 0, 0) give (0, 1, 0), straight up.
  auto mesh = ObjMeshReader::ReadText("v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 3 2\n", "Floor", error);
  ASSERT_NE(mesh, nullptr) << error;
  EXPECT_TRUE(mesh->colors32().empty());
  EXPECT_TRUE(mesh->uv().empty());
  ASSERT_EQ(mesh->normals().size(), 3u);
  // Counter-clockwise from above in the file's right-handed world: faces up.
  for (const Vector3& n : mesh->normals()) EXPECT_NEAR(n.y, 1.0f, 1e-6f);
}

TEST(ObjMeshReaderTest, MissingFileLogsTheFileAndGivesNull) {
  Runtime rt;
  LogCapture log;
  EXPECT_EQ(AssetDatabase::Current().Load<Mesh>("meshes/Nowhere.obj"), nullptr);
  // Counted before the second load, which logs a message of its own.
  ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u);
  EXPECT_TRUE(log.ContainsSubstring("Mesh: meshes/Nowhere.obj: no such file"));
  // The test creates no such file either, yet the message is about the type: the extension is
  // judged before the file is looked for.
  EXPECT_EQ(AssetDatabase::Current().Load<Mesh>("meshes/Arch.fbx"), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("Mesh: meshes/Arch.fbx: unknown mesh file type"));
}

// Text that is no mesh gives no mesh, with the reason; so does one past the
// limits.
TEST(ObjMeshReaderTest, FilesWithoutFacesOrPastTheLimitsAreRefused) {
  std::string many;
  // The <= writes one line more than the limit, 1000001 vertices, the smallest count that must be
  // refused.
  for (size_t i = 0; i <= ObjMeshReader::kMaxVertices; ++i) many += "v 0 0 0\n";
  many += "f 1 2 3\n";
  // The cut-off "v 0 0" still counts as a vertex, hence 3 in its message. The binary case passes
  // its length of 16 because the string would otherwise end at its first zero byte.
  const std::pair<std::string, std::string> cases[] = {
      {"", "no faces (0 vertices): the file is empty, cut short or not OBJ text"},
      {"v 0 0 0\nv 1 0 0\nv 0 0", "no faces (3 vertices): the file is empty, cut short or not OBJ text"},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "no faces (0 vertices): the file is empty, cut short or not OBJ text"},
      {many, "1000001 vertices and 3 face corners, more than the 1000000 and 3000000 a mesh may have"},
  };
  for (const auto& [text, why] : cases) {
    std::string error;
    EXPECT_EQ(ObjMeshReader::ReadText(text, "Bad", error), nullptr);
    EXPECT_EQ(error, why);
  }
}

// A polygon of a hundred thousand corners took 14 s to cut into triangles:
// faces past the corner limit are refused at once, naming the line.
TEST(ObjMeshReaderTest, AFaceWithTooManyCornersIsRefusedAtOnce) {
  std::string text, face = "f";
  for (int i = 0; i < 100'000; ++i) {
    const double a = i * 6.283185307179586 / 100'000;
    text += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
    face += " " + std::to_string(i + 1);
  }
  text += "f 1 2 3\n" + face + "\n";
  // Started once the text is built, so only the reading is timed.
  const auto started = std::chrono::steady_clock::now();
  std::string error;
  EXPECT_EQ(ObjMeshReader::ReadText(text, "Disc", error), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(error, "cannot read the text: line 100002: a face with 100000 corners, more than the 256 a face may have");
}

// A face the reader cannot use is named by its line, or counted when the rest
// of the mesh is good; a bad file is read and named once however many
// objects name it.
TEST(ObjMeshReaderTest, BadFacesAreNamedAndABadFileOnce) {
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\n";
  struct Case {
    std::string text;
    bool mesh;
    std::string said;  // the error, or the warning of a mesh that loads
  };
  // Two outcomes are kept apart. A corner or number that cannot be read, or a reference to uvs or
  // normals the file lacks, refuses the whole text; a face that is too short or names a missing
  // vertex is only left out and counted in the warning.
  const Case cases[] = {
      {tri + "f 1 x 3\n", false, "cannot read the text: line 6: a face corner that is 0 or not a number (corners count from 1)"},
      {tri + "f 0 1 2\n", false, "cannot read the text: line 6: a face corner that is 0 or not a number (corners count from 1)"},
      {tri + "f 1 2\nf 2 3\n", true, "2 faces with fewer than three corners left out"},
      // Read as something else without a word before: a wrapped index, a
      // coordinate read as 0, corners naming uvs and normals there are none of.
      {tri + "f 100000000000000000000 1 2\n", false,
       "cannot read the text: line 6: the face corner 100000000000000000000 names an index no file can hold"},
      {"v x 0 0\n" + tri, false, "cannot read the text: line 1: \"x\" is not a number (a \"v\" line holds numbers)"},
      {tri + "vn 0 0 nan\n", false, "cannot read the text: line 6: \"nan\" is not a number (a \"vn\" line holds numbers)"},
      {tri + "f 1/2/3 2/2/3 3/2/3\n", false,
       "cannot read the text: line 6: the face corner 1/2/3 names a texture coordinate, but the file has no \"vt\" "
       "lines"},
      {tri + "vt 0 0\nf 1/1/1 2/1/1 3/1/1\n", false,
       "cannot read the text: line 7: the face corner 1/1/1 names a normal, but the file has no \"vn\" lines"},
      {tri + "vt 0 0\nf 1/1 2/1 3/1 4/1\n", true, ""},
      {tri + "f 1 2 3 9\nf 4\n", true, "1 face with fewer than three corners left out; 1 face naming a missing vertex left out"},
      {tri, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error, warning;
    auto mesh = ObjMeshReader::ReadText(c.text, "Bad", error, &warning);
    EXPECT_EQ(mesh != nullptr, c.mesh);
    // An empty text for a mesh that loads means that no warning may be given.
    EXPECT_EQ(c.mesh ? warning : error, c.said);
  }

  const std::string root = ::testing::TempDir() + "quindle_bad_obj_" + std::to_string(::getpid());
  std::filesystem::create_directories(root + "/meshes");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // scene loads.
  std::ofstream(root + "/meshes/Bad.obj") << tri << "f 1 x 3\n";
  {
    Runtime rt;
    rt.SetAssetsRoot(root);
    LogCapture log;
    auto doc = nlohmann::json::parse(R"({"objects": [
      {"name": "A", "components": [{"type": "MeshFilter", "fields": {"mesh": {"asset": "meshes/Bad.obj"}}}]},
      {"name": "B", "components": [{"type": "MeshFilter", "fields": {"mesh": {"asset": "meshes/Bad.obj"}}}]}]})");
    auto scene = SceneLoader::LoadFromJson(doc, "Faces", "scene Faces");
    // Compares the whole list, so a second report of the file would fail. The file's error comes
    // first, then one line per object that uses it, in document order.
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{
                  "Mesh: meshes/Bad.obj: cannot read the file: line 6: a face corner that is 0 or not a number "
                  "(corners count from 1)",
                  "scene Faces: /objects/0/components/0/fields/mesh: unusable asset meshes/Bad.obj",
                  "scene Faces: /objects/1/components/0/fields/mesh: unusable asset meshes/Bad.obj"}));
  }
  // Runs after the block above has ended the runtime that used this directory.
  std::filesystem::remove_all(root);
}
