// Loaders say what went wrong as a value: a kind to test, a place, a line to
// log.
#include "engine/core/LoadError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/scene/AssetDatabase.h"
#include "support/ScratchFolder.h"

using namespace engine;
using Kind = LoadError::Kind;
namespace fs = std::filesystem;

namespace loaderror_test {

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// Each way a file can fail to be read has its own kind; the error names the
// file as it was asked for.
TEST(LoadErrorTest, ReadingAJsonFileGivesTheKindOfFailure) {
  testsupport::ScratchFolder dir("loaderror");
  Write(dir / "ok.json", "{}");
  fs::create_directories(dir / "folder.json");
  // Sparse: larger than the limit without taking the disk space.
  { std::ofstream(dir / "huge.json"); }
  fs::resize_file(dir / "huge.json", JsonText::kMaxFileBytes + 1);
  struct Case {
    const char* name;
    Kind kind;
  };
  for (const Case& c : {Case{"ok.json", Kind::None}, Case{"none.json", Kind::Missing},
                        Case{"folder.json", Kind::NotAFile}, Case{"huge.json", Kind::TooLarge}}) {
    std::string text;
    const LoadError e = JsonText::ReadFile(dir / c.name, text);
    EXPECT_EQ(e.kind, c.kind) << c.name;
    EXPECT_EQ(e.ok(), c.kind == Kind::None) << c.name;
    if (c.kind == Kind::None) {
      EXPECT_EQ(text, "{}");
      continue;
    }
    EXPECT_EQ(e.file, dir / c.name);
    EXPECT_EQ(e.Text(), e.file + ": " + e.reason) << c.name;
  }
}

// Parse errors of the JSON kinds: broken text at its line and column,
// content that is not the kind at the part of the file it is in.
TEST(LoadErrorTest, ParseErrorsCarryTheirPlace) {
  LogCapture log;
  struct Case {
    bool shader;
    const char* text;
    Kind kind;
    const char* place;
    const char* line;
  };
  const Case cases[] = {
      {false, "{\"shader\": ", Kind::NotJson, "line 1, column 12", "m.json: not valid JSON at line 1, column 12: "},
      {false, "[1, 2]", Kind::BadContent, "", "m.json: expected an object with a \"shader\""},
      {true, "{\"name\": \"T/A\", \"properties\": 3}", Kind::BadContent, "", "s.json: \"properties\" must be an array"},
      {true, "{\"name\": \"T/A\", \"properties\": [{\"name\": \"_C\", \"type\": \"Colour\"}]}", Kind::BadContent,
       "properties[0]", "s.json: properties[0]: unknown type `Colour`"},
  };
  for (const Case& c : cases) {
    LoadError e;
    const bool made = c.shader ? Shader::Parse(c.text, "s.json", e) != nullptr : Material::Parse(c.text, "m.json", e) != nullptr;
    EXPECT_FALSE(made) << c.text;
    EXPECT_EQ(e.kind, c.kind) << c.text;
    EXPECT_EQ(e.place, c.place) << c.text;
    EXPECT_EQ(e.Text().rfind(c.line, 0), 0u) << e.Text();
  }
}

// Materials and shaders go through one loader: the same failure gives the
// same line, prefixed by the kind, and nothing is made.
TEST(LoadErrorTest, JsonAssetsReportFailuresAlike) {
  testsupport::ScratchFolder dir("loaderror-assets");
  Runtime rt;
  rt.SetAssetsRoot(dir.path().string());
  Write(dir / "materials/Broken.json", "{");
  Write(dir / "shaders/Broken.shader.json", "{");
  LogCapture log;
  EXPECT_EQ(AssetDatabase::Current().Load<Material>("materials/None.json"), nullptr);
  EXPECT_EQ(AssetDatabase::Current().Load<Shader>("shaders/None.shader.json"), nullptr);
  EXPECT_EQ(AssetDatabase::Current().Load<Material>("materials/Broken.json"), nullptr);
  EXPECT_EQ(AssetDatabase::Current().Load<Shader>("shaders/Broken.shader.json"), nullptr);
  EXPECT_TRUE(log.Contains("Material: materials/None.json: no such file (" + (dir / "materials/None.json") + ")"));
  EXPECT_TRUE(log.Contains("Shader: shaders/None.shader.json: no such file (" + (dir / "shaders/None.shader.json") + ")"));
  EXPECT_TRUE(log.ContainsSubstring("Material: materials/Broken.json: not valid JSON at line 1, column 2: "));
  EXPECT_TRUE(log.ContainsSubstring("Shader: shaders/Broken.shader.json: not valid JSON at line 1, column 2: "));
}

}  // namespace loaderror_test
