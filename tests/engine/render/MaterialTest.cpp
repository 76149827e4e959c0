/*
 * Checks how materials, shaders and textures load from the assets folder and how a material
 * answers for its properties. Some tests read the shipped assets through a plain Runtime; those on
 * TempAssets write small files into a temporary folder, load them through the AssetDatabase and
 * compare both the resulting values and the logged errors. The rule running through them is that
 * the shader decides which properties exist and what their defaults are, while the material keeps
 * whatever values it was given. Each test needs a live Runtime before it touches the database or
 * looks up a shader.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/Png.h"
#include "engine/render/gl/ShaderSource.h"
#include "engine/scene/AssetDatabase.h"

using namespace engine;

namespace {

// A runtime whose assets folder is a fresh temporary directory.
class TempAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run in parallel out of each other's
    // folders.
    dir = std::filesystem::temp_directory_path() / ("quindle_materials_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "shaders");
    std::filesystem::create_directories(dir / "materials");
    rt.SetAssetsRoot(dir.string());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next line loads it. The folder must exist already: a stream that cannot open writes nothing
  // and reports nothing.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  Runtime rt;
  std::filesystem::path dir;
};

// Maps the GL side's property type to the material side's, so the two enums can be compared.
// Without a default label a compiler can warn when a new enumerator has no case; the last return
// only serves values outside the enum.
Shader::PropertyType Same(gl::ShaderPropertyType t) {
  switch (t) {
    case gl::ShaderPropertyType::Float: return Shader::PropertyType::Float;
    case gl::ShaderPropertyType::Color: return Shader::PropertyType::Color;
    case gl::ShaderPropertyType::Vector: return Shader::PropertyType::Vector;
    case gl::ShaderPropertyType::Texture: return Shader::PropertyType::Texture;
  }
  return Shader::PropertyType::Float;
}

}  // namespace

TEST(MaterialTest, ShippedMaterialsLoadWithTheirShaders) {
  Runtime rt;
  auto& db = AssetDatabase::Current();
  auto used = db.Load<Material>("materials/Used.json");
  // The ASSERT form leaves the test here, before a null pointer would be dereferenced below.
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used->name(), "Used");
  EXPECT_EQ(used->shaderName(), "Quindle/Flat");
  EXPECT_TRUE(used->HasProperty("_ColorShadow"));
  EXPECT_FLOAT_EQ(used->GetColor("_Color").r, 0.82f);
  // Unset values read as the shader's defaults.
  EXPECT_FLOAT_EQ(used->GetFloat("_GeometryVisibility"), 1.0f);
  EXPECT_FLOAT_EQ(used->GetFloat("_TransitionRadius"), 0.0f);

  auto sky = db.Load<Material>("materials/Sky.json");
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->shaderName(), "Quindle/Sky");
  for (const char* p : {"_Color1", "_Color2", "_Intensity", "_Exponent", "_DirectionYaw", "_DirectionPitch"})
    EXPECT_TRUE(sky->HasProperty(p)) << p;
  // The sky shader has _Color1 and _Color2 but no plain _Color, so the lookup has to match whole
  // names, not prefixes.
  EXPECT_FALSE(sky->HasProperty("_Color"));
  EXPECT_EQ(db.Load<Material>("materials/Sky.json"), sky);  // cached: one shared asset
}

// Every property the GL shader files declare is declared alike in the
// .shader.json the materials use, so defaults cannot drift apart.
TEST(MaterialTest, ShaderDeclarationsMatchTheGlslFiles) {
  Runtime rt;
  const std::string& root = rt.assetsRoot();
  int compared = 0;
  for (auto& entry : std::filesystem::directory_iterator(root + "/shaders")) {
    const std::string file = entry.path().filename().string();
    // The folder also holds other files, such as the GLSL sources; only the JSON declarations
    // drive the comparison.
    if (file.find(".shader.json") == std::string::npos) continue;
    auto shader = AssetDatabase::Current().Load<Shader>("shaders/" + file);
    ASSERT_NE(shader, nullptr) << file;
    // A shader that names no source file has nothing to be compared with.
    if (shader->sourceFile.empty()) continue;
    gl::ShaderSource src;
    std::string error;
    ASSERT_TRUE(gl::LoadShaderSource(root + "/shaders/" + shader->sourceFile, src, error)) << error;
    EXPECT_EQ(src.name, shader->name()) << file;
    // The check runs one way, from GLSL to JSON: a property declared only in the JSON goes
    // unnoticed here.
    for (const gl::ShaderProperty& gp : src.properties) {
      const Shader::Property* p = shader->FindProperty(gp.name);
      ASSERT_NE(p, nullptr) << file << " lacks " << gp.name;
      EXPECT_EQ(p->type, Same(gp.type)) << file << " " << gp.name;
      // For textures only the presence and the type are compared, not the default.
      if (gp.type != gl::ShaderPropertyType::Texture) {
        EXPECT_EQ(p->defaultValue, gp.defaultValue) << file << " " << gp.name;
      }
      ++compared;
    }
  }
  // Guards against passing on nothing: if no file matched or no property was parsed, the loops
  // would end without a single check.
  EXPECT_GE(compared, 20);
}

TEST(MaterialTest, HasPropertyFollowsTheShaderNotTheStoredValues) {
  auto unlit = Shader::Find("Quindle/Unlit");
  ASSERT_NE(unlit, nullptr);
  Material m(unlit);
  EXPECT_TRUE(m.HasProperty("_Color"));
  EXPECT_FALSE(m.HasProperty("_ColorShadow"));
  // Setting a name the shader doesn't declare is allowed: the value is kept and can be read back,
  // yet HasProperty still says false.
  m.SetColor("_ColorShadow", Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_FALSE(m.HasProperty("_ColorShadow"));
  EXPECT_EQ(m.GetColor("_ColorShadow"), Color(0.1f, 0.2f, 0.3f, 1));  // stored all the same
  // Undeclared and unset: zero; a material without a shader declares nothing.
  EXPECT_EQ(m.GetColor("_TopColor"), Color(0, 0, 0, 0));
  EXPECT_EQ(m.GetTexture("_MainTex"), nullptr);
  Material bare;
  EXPECT_FALSE(bare.HasProperty("_Color"));
  EXPECT_EQ(bare.shaderName(), "");
}

TEST(MaterialTest, DefaultsUntilSetAndCopiesAreIndependent) {
  auto flat = Shader::Find("Quindle/Flat");
  ASSERT_NE(flat, nullptr);
  auto m = std::make_shared<Material>(flat);
  m->set_name("Wall");
  // Nothing has been set yet, so this grey comes from the shader's declaration.
  EXPECT_EQ(m->GetColor("_ColorShadow"), Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(m->GetVector("_TransitionWorldPos"), Vector4(0));
  // Only growth is tested, not the step, so a setter may raise the version by any amount.
  const uint64_t v0 = m->version();
  m->SetColor("_Color", Color::Red());
  m->SetFloat("_Emission", 0.5f);
  m->SetVector("_TransitionWorldPos", Vector4(1, 2, 3, 0));
  EXPECT_GT(m->version(), v0);
  // Colours and vectors share their store.
  EXPECT_EQ(m->GetVector("_Color"), Vector4(1, 0, 0, 1));

  // Clone() marks the name as an instance, while the copy constructor on the line after next keeps
  // it unchanged.
  auto clone = m->Clone();
  EXPECT_EQ(clone->name(), "Wall (Instance)");
  EXPECT_EQ(std::make_shared<Material>(*m)->name(), "Wall");
  clone->SetColor("_Color", Color::Blue());
  EXPECT_EQ(m->color(), Color::Red());
  EXPECT_EQ(clone->color(), Color::Blue());
  // Set on the original before cloning, so the clone carries it along.
  EXPECT_FLOAT_EQ(clone->GetFloat("_Emission"), 0.5f);

  auto tex = std::make_shared<Texture>(2, 2);
  // Set after cloning, so the original gets the texture under _MainTex and the clone must still
  // have none.
  m->SetMainTexture(tex);
  EXPECT_EQ(m->GetTexture("_MainTex"), tex);
  EXPECT_EQ(clone->GetTexture("_MainTex"), nullptr);
}

TEST_F(TempAssets, MaterialFileValuesByDeclaredTypeAndHexColours) {
  // The declarations vary on purpose in form: a colour default with three components, a type name
  // in lower case, and a vector and a texture without defaults.
  Write("shaders/Test.shader.json", R"({"name": "Test/Lit", "properties": [
      {"name": "_Color", "type": "Color", "default": [1, 1, 1]},
      {"name": "_Gloss", "type": "float", "default": 0.25},
      {"name": "_Offset", "type": "Vector"},
      {"name": "_MainTex", "type": "Texture"}]})");
  // _Gloss is left out so that its default shows, _Offset has two of four components, and _Extra
  // isn't declared by the shader.
  Write("materials/Wall.json", R"({"shader": "Test/Lit", "properties": {
      "_Color": "#FF8000", "_Offset": [1, 2], "_Extra": 3}})");
  LogCapture log;
  auto m = AssetDatabase::Current().Load<Material>("materials/Wall.json");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(m->name(), "Wall");  // from the file name
  // The middle pair of #FF8000 is hex 80, which is 128 of 255, about 0.502. Six digits carry no
  // alpha, so it reads as 1.
  EXPECT_FLOAT_EQ(m->color().g, 128 / 255.0f);
  EXPECT_FLOAT_EQ(m->color().a, 1.0f);
  EXPECT_FLOAT_EQ(m->GetFloat("_Gloss"), 0.25f);
  // Missing components are filled with zero.
  EXPECT_EQ(m->GetVector("_Offset"), Vector4(1, 2, 0, 0));
  // With no declared type to go by, a plain number is stored as a float.
  EXPECT_FLOAT_EQ(m->GetFloat("_Extra"), 3.0f);
  EXPECT_FALSE(m->HasProperty("_Extra"));

  // A number a float cannot hold would reach the shader as an infinity.
  Write("materials/Huge.json", R"({"shader": "Test/Lit", "properties": {"_Gloss": 1e39, "_Offset": [1, -1e300]}})");
  // The largest float is about 3.4e38, so 1e39 doesn't fit. The material still loads; only the
  // offending properties are left unset, each with its own error.
  auto huge = AssetDatabase::Current().Load<Material>("materials/Huge.json");
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(log.Texts(LogLevel::Error),
            (std::vector<std::string>{
                "Material: materials/Huge.json: properties/_Gloss: 1e+39 is beyond the range of a float; not set",
                "Material: materials/Huge.json: properties/_Offset: -1e+300 is beyond the range of a float; not set"}));
  EXPECT_FLOAT_EQ(huge->GetFloat("_Gloss"), 0.25f);
  // One bad component drops the whole vector: the valid 1 in front of -1e300 isn't kept either.
  EXPECT_EQ(huge->GetVector("_Offset"), Vector4(0));
  // Texts() is compared as a whole list below, so the two errors above have to go first.
  log.Clear();
  Write("shaders/Huge.shader.json",
        R"({"name": "Huge", "properties": [{"name": "_A", "type": "Float", "default": 1e39}]})");
  // A shader is treated more strictly than a material: one default out of range rejects the whole
  // file.
  EXPECT_EQ(AssetDatabase::Current().Load<Shader>("shaders/Huge.shader.json"), nullptr);
  EXPECT_EQ(log.Texts(LogLevel::Error),
            std::vector<std::string>{"Shader: shaders/Huge.shader.json: properties[0]: the default 1e+39 is beyond the "
                                     "range of a float"});
}

TEST_F(TempAssets, MissingAndBrokenFilesNameTheFile) {
  LogCapture log;
  auto& db = AssetDatabase::Current();
  EXPECT_EQ(db.Load<Material>("materials/Missing.json"), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("Material: materials/Missing.json: no such file"));
  EXPECT_EQ(db.Load<Shader>("shaders/Missing.shader.json"), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("Shader: shaders/Missing.shader.json: no such file"));
  EXPECT_EQ(db.Load<Texture>("textures/Missing.png"), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("Texture: textures/Missing.png:"));

  // The text stops after the key, so parsing fails before any property is looked at.
  Write("materials/Broken.json", "{ \"shader\": ");
  EXPECT_EQ(db.Load<Material>("materials/Broken.json"), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("Material: materials/Broken.json: not valid JSON"));
  Write("shaders/Bad.shader.json", R"({"name": "Bad", "properties": [{"name": "_A", "type": "Colour"}]})");
  EXPECT_EQ(db.Load<Shader>("shaders/Bad.shader.json"), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("shaders/Bad.shader.json: properties[0]: unknown type `Colour`"));
  // Five failed loads, three missing files and two broken ones, must leave exactly five errors:
  // none silent and none reported twice.
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 5u);
}

TEST_F(TempAssets, UnknownShaderKeepsTheMaterialAndItsValues) {
  Write("materials/Orphan.json", R"({"shader": "Quindle/Gone", "properties": {"_Color": [0, 1, 0, 1]}})");
  LogCapture log;
  auto m = AssetDatabase::Current().Load<Material>("materials/Orphan.json");
  // An unknown shader is logged but isn't fatal, unlike the broken JSON in the test above.
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(log.ContainsSubstring("materials/Orphan.json: unknown shader `Quindle/Gone`"));
  EXPECT_EQ(m->shader(), nullptr);
  EXPECT_FALSE(m->HasProperty("_Color"));
  // The array was stored without a declaration to give its type, and still reads back as a colour.
  EXPECT_EQ(m->color(), Color::Green());
}

TEST_F(TempAssets, PngTexturesLoadTopRowFirst) {
  // SetUp makes only the shaders and materials folders.
  std::filesystem::create_directories(dir / "textures");
  // Row 0 is red, green; row 1 is blue, then white at alpha 128. All four differ, so a flipped or
  // mirrored image would show.
  std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  ASSERT_TRUE(gl::WritePng((dir / "textures" / "Four.png").string(), 2, 2, rgba));
  auto t = AssetDatabase::Current().Load<Texture>("textures/Four.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->name(), "Four");
  EXPECT_EQ(t->width(), 2);
  // Pixel (1, 0) is the second one written. With the rows upside down it would read the white one
  // instead.
  EXPECT_EQ(t->GetPixel(1, 0), Color32(0, 255, 0, 255));
  EXPECT_EQ(t->GetPixel(1, 1), Color32(255, 255, 255, 128));
  const uint64_t v = t->version();
  t->SetPixel(0, 0, Color32(1, 2, 3, 4));
  // Writing a pixel must raise the version, so a holder of the old number can tell that the
  // content changed.
  EXPECT_GT(t->version(), v);
}
