/*
 * Checks how ParseShaderSource turns one annotated GLSL text into a vertex and a fragment source,
 * and what ShaderLibrary holds after scanning the game's shaders. The parser tests feed in literal
 * texts and search the generated stages for expected pieces; failures are judged by the start of
 * the error text. Includes are served from an in-memory map through a reader callback. The library
 * test compares each listed shader's declared properties with a fixed table, so adding or renaming
 * a property there means editing the table too.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/core/Log.h"
#include "engine/render/gl/ShaderLibrary.h"
#include "engine/render/gl/ShaderSource.h"

using namespace engine::gl;

namespace {

// The line positions matter: name on 1, properties on 2 to 4, the shared uniform on 5, @vertex on
// 6 with its body on 7, @fragment on 8 with its body from 9. Adding or removing a line shifts the
// #line numbers expected below.
const char* kGood =
    "// Test/Good\n"
    "// @property _Color color 0.25 0.5 0.75 1\n"
    "// @property _Emission float 0.5\n"
    "// @property _MainTex texture\n"
    "uniform vec4 _Color;\n"
    "@vertex\n"
    "void main() { gl_Position = vec4(0.0); }\n"
    "@fragment\n"
    "out vec4 o;\n"
    "void main() { o = _Color; }\n";

}  // namespace

TEST(ShaderSource, ParsesNamePropertiesAndStagesKeepingFileLines) {
  ShaderSource source;
  std::string error;
  ASSERT_TRUE(ParseShaderSource(kGood, "good.glsl", source, error)) << error;
  EXPECT_EQ(source.name, "Test/Good");
  ASSERT_EQ(source.properties.size(), 3u);
  EXPECT_EQ(source.properties[0].type, ShaderPropertyType::Color);
  // Exact comparison works because quarters and halves have exact binary float values; a default
  // such as 0.1 would need more care.
  EXPECT_EQ(source.properties[0].defaultValue, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_EQ(source.properties[1].defaultValue.x, 0.5f);
  EXPECT_EQ(source.FindProperty("_MainTex")->type, ShaderPropertyType::Texture);
  EXPECT_FALSE(source.HasProperty("_Alpha"));
  // Each stage: the version first, the shared part, then its own body, with
  // #line marks giving the file's numbering (shared from line 5, vertex body
  // from 7, fragment body from 9).
  EXPECT_EQ(source.vertex.rfind("#version 330 core\n", 0), 0u);
  EXPECT_NE(source.vertex.find("#line 5\nuniform vec4 _Color;"), std::string::npos);
  EXPECT_NE(source.vertex.find("#line 7\nvoid main() { gl_Position"), std::string::npos);
  // Neither stage may carry the other's body: a second main() in one stage would not compile.
  EXPECT_EQ(source.vertex.find("o = _Color"), std::string::npos);
  EXPECT_NE(source.fragment.find("#line 9\nout vec4 o;"), std::string::npos);
  EXPECT_EQ(source.fragment.find("gl_Position"), std::string::npos);
  EXPECT_TRUE(source.switches.empty());
}

// A switch's macro is 1 in every stage unless a define before it says 0 (as
// ShaderLibrary's variants put one after the #version line).
TEST(ShaderSource, SwitchesAreOnInEveryStageUnlessDefinedOff) {
  ShaderSource source;
  std::string error;
  ASSERT_TRUE(
      ParseShaderSource("// X\n// @switch CUE _Strength 0.5\n@vertex\nvoid main() {}\n@fragment\n"
                        "void main() {}\n",
                        "s.glsl", source, error))
      << error;
  // ASSERT rather than EXPECT, since the next lines index element 0.
  ASSERT_EQ(source.switches.size(), 1u);
  EXPECT_EQ(source.switches[0].macro, "CUE");
  EXPECT_EQ(source.switches[0].uniform, "_Strength");
  EXPECT_EQ(source.switches[0].offValue, 0.5f);
  // The #ifndef guard is what lets an earlier `#define CUE 0` win; a plain #define here would
  // override or clash with it.
  for (const std::string* stage : {&source.vertex, &source.fragment})
    EXPECT_NE(stage->find("#ifndef CUE\n#define CUE 1\n#endif\n"), std::string::npos) << *stage;
  std::string nine = "// X\n";
  for (int i = 0; i < 9; ++i) nine += "// @switch S" + std::to_string(i) + " _A 0\n";
  EXPECT_FALSE(ParseShaderSource(nine + "@vertex\n@fragment\n", "nine.glsl", source, error));
  EXPECT_EQ(error, "nine.glsl:10: more than 8 @switch lines");
}

// Each text has one mistake and is otherwise complete, so that no other check can answer first.
// The missing @fragment case has no line number in its error, because no single line is at fault.
TEST(ShaderSource, MalformedFilesNameTheLineAndLeaveTheOutputAlone) {
  struct Case {
    const char* text;
    const char* expected;  // start of the error text
  };
  const Case cases[] = {
      {"void main() {}\n@vertex\n@fragment\n", "bad.glsl:1: the first line must be a comment"},
      {"// X\n// @property _A colour 1 1 1 1\n@vertex\n@fragment\n", "bad.glsl:2: @property _A: unknown type `colour`"},
      {"// X\n// @property _A color 1 1\n@vertex\n@fragment\n", "bad.glsl:2: @property _A: color needs 4 default"},
      {"// X\n// @property _A float 1 2\n@vertex\n@fragment\n", "bad.glsl:2: @property _A: unexpected `2`"},
      {"// X\n// @property _A float 1\n// @property _A float 2\n@vertex\n@fragment\n",
       "bad.glsl:3: @property _A is declared twice"},
      {"// X\n// @switch CUE _A\n@vertex\n@fragment\n", "bad.glsl:2: @switch needs a macro, a float uniform"},
      {"// X\n// @switch cue _A 0\n@vertex\n@fragment\n", "bad.glsl:2: @switch cue: a macro is upper case"},
      {"// X\n// @switch CUE _A 0 1\n@vertex\n@fragment\n", "bad.glsl:2: @switch CUE: unexpected `1`"},
      {"// X\n// @switch CUE _A 0\n// @switch CUE _B 0\n@vertex\n@fragment\n",
       "bad.glsl:3: @switch CUE is declared twice"},
      {"// X\n#version 330 core\n@vertex\n@fragment\n", "bad.glsl:2: leave out #version"},
      {"// X\n@vertex\nvoid main() {}\n", "bad.glsl: needs both an @vertex and an @fragment section"},
      {"// X\n@vertex\n@fragment\n@vertex\n", "bad.glsl:4: @vertex appears twice"},
  };
  for (const Case& c : cases) {
    ShaderSource source;
    // A marker value: if a failed parse wrote its partial result to the output, the name would
    // become "X" or empty.
    source.name = "untouched";
    std::string error;
    EXPECT_FALSE(ParseShaderSource(c.text, "bad.glsl", source, error)) << c.text;
    // rfind with position 0 can match only at the very start, so this is a prefix test; the rest
    // of the message may be reworded freely.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error;
    EXPECT_EQ(source.name, "untouched");
  }
}

// #include lines take files through the reader, nested, numbered from 1 in
// source string 1, the including file resuming after them; bad includes
// name the place.
TEST(ShaderSource, IncludesAreResolvedThroughTheReaderAndKeepLineNumbers) {
  // Vert.glsl includes Main.glsl to give two levels, Self.glsl never ends by itself, and
  // Marker.glsl holds a section marker where only plain GLSL is accepted.
  const std::map<std::string, std::string> files = {
      {"Vert.glsl", "in vec3 a_Position;\n#include \"Main.glsl\"\n"},
      {"Main.glsl", "void main() { gl_Position = vec4(a_Position, 1.0); }\n"},
      {"Self.glsl", "#include \"Self.glsl\"\n"},
      {"Marker.glsl", "@fragment\n"},
  };
  // Returning false means the name could not be read, which the parser reports at the #include
  // line. The lambda holds `files` by reference, so the map has to outlive the reader.
  ShaderIncludeReader reader = [&](const std::string& name, std::string& text) {
    auto it = files.find(name);
    if (it == files.end()) return false;
    text = it->second;
    return true;
  };
  ShaderSource source;
  std::string error;
  ASSERT_TRUE(ParseShaderSource("// X\n@vertex\n#include \"Vert.glsl\"\n@fragment\nvoid main() {}\n", "inc.glsl",
                                source, error, reader))
      << error;
  EXPECT_NE(source.vertex.find("#line 3\n#line 1 1\nin vec3 a_Position;\n#line 1 1\nvoid main() { gl_Position"),
            std::string::npos)
      << source.vertex;
  EXPECT_NE(source.vertex.find("#line 3 1\n#line 4 0\n"), std::string::npos) << source.vertex;

  struct Case {
    const char* include;
    bool withReader;
    const char* expected;
  };
  // The Self.glsl case opens eight nested copies, and the include inside the eighth is refused,
  // which is what ends the recursion. The error lists the whole chain and gives the line within
  // the innermost file.
  const Case cases[] = {
      {"#include \"Missing.glsl\"", true, "bad.glsl:3: #include \"Missing.glsl\": cannot read the file"},
      {"#include Vert.glsl", true, "bad.glsl:3: #include needs a quoted file name"},
      {"#include \"Vert.glsl\"", false, "bad.glsl:3: #include \"Vert.glsl\": this text has no folder"},
      {"#include \"Self.glsl\"", true,
       "bad.glsl > Self.glsl > Self.glsl > Self.glsl > Self.glsl > Self.glsl > Self.glsl > Self.glsl > Self.glsl:1: "
       "#include \"Self.glsl\": includes nest deeper than 8"},
      {"#include \"Marker.glsl\"", true, "bad.glsl > Marker.glsl:1: an include holds plain GLSL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.include);
    ShaderSource untouched;
    untouched.name = "untouched";
    const std::string text = std::string("// X\n@vertex\n") + c.include + "\n@fragment\n";
    // A default-constructed reader stands for text that did not come from a folder, where even a
    // well-formed include has to fail.
    EXPECT_FALSE(ParseShaderSource(text, "bad.glsl", untouched, error, c.withReader ? reader : ShaderIncludeReader()));
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error;
    EXPECT_EQ(untouched.name, "untouched");
  }
}

TEST(ShaderLibrary, GameShadersDeclareTheMaterialProperties) {
  ShaderLibrary library;
  // Has to exist before Scan(), so that errors logged while the shaders are loaded are captured.
  engine::LogCapture capture;
  library.Scan();
  EXPECT_TRUE(capture.Texts(engine::LogLevel::Error).empty());
  const std::map<std::string, std::set<std::string>> expected = {
      {"Quindle/Flat",
       {"_Color", "_ColorShadow", "_Emission", "_GeometryVisibility", "_ColorTransition", "_TransitionWorldPos",
        "_TransitionRadius", "_BlendCue", "_BlendCueStrength", "_BlendCueBoxMin", "_BlendCueBoxMax"}},
      {"Quindle/Gradient", {"_TopColor", "_BottomColor", "_GradientYStartPos", "_GradientHeight", "_Emission"}},
      {"Quindle/Sky", {"_Color1", "_Color2", "_Intensity", "_Exponent", "_DirectionYaw", "_DirectionPitch"}},
      {"Custom/Screen Space Texture", {"_MainTex", "_Color"}},
      {"Quindle/ScreenTransition", {"_MainTex", "_Color", "_Alpha"}},
  };
  for (const auto& [name, properties] : expected) {
    const ShaderSource* source = library.Source(name);
    // Stops the test when a shader is missing, which also makes the unchecked use of `flat` and
    // `sky` after the loop valid.
    ASSERT_NE(source, nullptr) << name;
    std::set<std::string> declared;
    for (const auto& property : source->properties) declared.insert(property.name);
    // Sets compare in both directions: an undeclared name and an unexpected extra one both fail,
    // while the order of declaration does not matter.
    EXPECT_EQ(declared, properties) << name;
    // Every declared property is really a uniform of the shader.
    for (const auto& property : properties)
      EXPECT_NE(source->fragment.find(" " + property + ";"), std::string::npos) << name << " " << property;
  }
  // Resting values the game relies on: a flat surface starts fully visible
  // and not glowing; the sky's neutral shape is intensity 1, exponent 1.
  const ShaderSource* flat = library.Source("Quindle/Flat");
  EXPECT_EQ(flat->FindProperty("_GeometryVisibility")->defaultValue.x, 1.0f);
  EXPECT_EQ(flat->FindProperty("_Emission")->defaultValue.x, 0.0f);
  EXPECT_EQ(flat->FindProperty("_TransitionRadius")->defaultValue.x, 0.0f);
  const ShaderSource* sky = library.Source("Quindle/Sky");
  EXPECT_EQ(sky->FindProperty("_Intensity")->defaultValue.x, 1.0f);
  EXPECT_EQ(sky->FindProperty("_Exponent")->defaultValue.x, 1.0f);
}
