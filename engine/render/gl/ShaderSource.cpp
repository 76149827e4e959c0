/*
 * Turns one annotated shader file into two complete GLSL stage texts plus its declared properties
 * and switches. LoadShaderSource reads the file and supplies a reader for its includes;
 * ParseShaderSource walks the text line by line, sorts the GLSL into a common, a vertex and a
 * fragment part, and expands includes in place through ExpandInclude. At the end each stage is put
 * together from a version header, defines, the common part and its own part. The first problem
 * found stops the parse with an error text, and the caller's result is written only after
 * everything has passed.
 */
#include "engine/render/gl/ShaderSource.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "engine/core/RegularFile.h"

namespace engine::gl {

namespace {

// Strips '\r' too, so directives in files with CRLF line ends compare equal to their plain text.
// The result is a view into the caller's text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Where(std::string_view origin, int line) { return std::string(origin) + ":" + std::to_string(line) + ": "; }

// "// @property <name> <type> [numbers...]" after the leading "//" is gone.
bool ParseProperty(std::string_view rest, ShaderProperty& property, std::string& problem) {
  std::istringstream in{std::string(rest)};
  std::string name, type;
  if (!(in >> name >> type)) {
    problem = "@property needs a name and a type";
    return false;
  }
  property.name = name;
  // The number of defaults the type requires; it stays 0 for a texture, so any word after that
  // type is reported as unexpected.
  size_t count = 0;
  if (type == "float") {
    property.type = ShaderPropertyType::Float;
    count = 1;
  } else if (type == "color") {
    property.type = ShaderPropertyType::Color;
    count = 4;
  } else if (type == "vector") {
    property.type = ShaderPropertyType::Vector;
    count = 4;
  } else if (type == "texture") {
    property.type = ShaderPropertyType::Texture;
  } else {
    problem = "@property " + name + ": unknown type `" + type + "` (float, color, vector or texture)";
    return false;
  }
  // Components the type does not read stay 0: "float 0.5" gives (0.5, 0, 0, 0).
  property.defaultValue = glm::vec4(0.0f);
  for (size_t i = 0; i < count; ++i) {
    float value = 0;
    if (!(in >> value)) {
      problem = "@property " + name + ": " + type + " needs " + std::to_string(count) + " default value(s)";
      return false;
    }
    property.defaultValue[static_cast<int>(i)] = value;
  }
  std::string extra;
  if (in >> extra) {
    problem = "@property " + name + ": unexpected `" + extra + "`";
    return false;
  }
  return true;
}

// "// @switch <MACRO> <uniform> <value>" after the leading "//" is gone.
bool ParseSwitch(std::string_view rest, ShaderSwitch& out, std::string& problem) {
  std::istringstream in{std::string(rest)};
  if (!(in >> out.macro >> out.uniform >> out.offValue)) {
    problem = "@switch needs a macro, a float uniform and the value at which its code does nothing";
    return false;
  }
  // The macro is pasted into #ifndef and #define lines, so it must be a valid identifier. Reading
  // macro[0] is fine because a successful >> yields at least one character.
  const bool macroOk =
      std::all_of(out.macro.begin(), out.macro.end(),
                  [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }) &&
      !(out.macro[0] >= '0' && out.macro[0] <= '9');
  if (!macroOk) {
    problem = "@switch " + out.macro + ": a macro is upper case letters, digits and _";
    return false;
  }
  std::string extra;
  if (in >> extra) {
    problem = "@switch " + out.macro + ": unexpected `" + extra + "`";
    return false;
  }
  return true;
}

// The vertex stage of "@vertex fullscreen": one triangle that covers the
// viewport, drawn without attributes (three vertices), with uvs 0..1 across
// the viewport in v_Uv.
constexpr const char* kFullScreenVertex = R"(out vec2 v_Uv;

void main() {
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_Uv = corner * 0.5 + 0.5;
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Also what ends an include cycle, since nothing records which files are already open.
constexpr int kMaxIncludeDepth = 8;

// The quoted name of an `#include "NAME"` line; false when it is not one.
bool IncludeName(std::string_view trimmed, std::string& name) {
  if (trimmed.substr(0, 8) != "#include") return false;
  const std::string_view rest = Trim(trimmed.substr(8));
  // A malformed name still returns true, with the name empty, so that ExpandInclude reports it
  // instead of the line passing into the GLSL. This also covers text after the closing quote, such
  // as a comment.
  if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
    name.clear();
    return true;
  }
  name = std::string(rest.substr(1, rest.size() - 2));
  return true;
}

// Appends the text of include `name` (its own includes expanded) to `out`.
bool ExpandInclude(const std::string& name, std::string_view origin, int line, const ShaderIncludeReader& includes,
                   int depth, std::string& out, std::string& error) {
  if (name.empty()) {
    error = Where(origin, line) + "#include needs a quoted file name (#include \"include/MeshVertex.glsl\")";
    return false;
  }
  if (!includes) {
    error = Where(origin, line) + "#include \"" + name + "\": this text has no folder to include from";
    return false;
  }
  // Includes name files of the shaders folder: never an absolute path, never
  // a step up out of it (the reader also refuses a link that leads out).
  {
    bool climbs = name.front() == '/' || name.front() == '\\' || std::filesystem::path(name).is_absolute();
    // Compared part by part: "a/../b.glsl" is refused even though it ends up inside the folder,
    // while a file called "..b.glsl" is allowed.
    for (const auto& part : std::filesystem::path(name)) climbs = climbs || part == "..";
    if (climbs) {
      error = Where(origin, line) + "#include \"" + name +
              "\": an include names a file inside the shaders folder (no absolute path, no \"..\")";
      return false;
    }
  }
  // The shader file's own includes come in at depth 1, so eight levels pass and the ninth fails.
  if (depth > kMaxIncludeDepth) {
    error = Where(origin, line) + "#include \"" + name + "\": includes nest deeper than " +
            std::to_string(kMaxIncludeDepth) + " (one includes itself?)";
    return false;
  }
  std::string text;
  if (!includes(name, text)) {
    error = Where(origin, line) + "#include \"" + name + "\": cannot read the file";
    return false;
  }
  // Nested includes extend this chain, so an error reads like "Flat.glsl > include/A.glsl:3: ...".
  const std::string where = std::string(origin) + " > " + name;
  // Included text is numbered from 1 in source string 1. All included files share that string
  // number, whatever their depth.
  out += "#line 1 1\n";
  int number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view lineText = std::string_view(text).substr(start, end - start);
    start = end + 1;
    ++number;
    const std::string_view trimmed = Trim(lineText);
    std::string nested;
    if (IncludeName(trimmed, nested)) {
      if (!ExpandInclude(nested, where, number, includes, depth + 1, out, error)) return false;
      out += "#line " + std::to_string(number + 1) + " 1\n";
      continue;
    }
    const std::string_view comment = trimmed.substr(0, 2) == "//" ? Trim(trimmed.substr(2)) : std::string_view();
    const bool property = comment.substr(0, 9) == "@property" || comment.substr(0, 7) == "@switch";
    // Sections and declarations belong to the shader file. Here they would be copied into the GLSL
    // as text and have no effect on the parse, so they are refused.
    if (trimmed == "@vertex" || trimmed == "@fragment" || trimmed == "@vertex fullscreen" || property) {
      error = Where(where, number) + "an include holds plain GLSL: no @vertex, @fragment, @property or @switch";
      return false;
    }
    if (start > text.size() && lineText.empty()) break;  // the file's final newline
    out.append(lineText);
    out.push_back('\n');
  }
  return true;
}

}  // namespace

// A linear search in declaration order. The pointer refers into `properties` and is valid only
// while that vector is neither changed nor destroyed.
const ShaderProperty* ShaderSource::FindProperty(std::string_view propertyName) const {
  for (const auto& property : properties)
    if (property.name == propertyName) return &property;
  return nullptr;
}

bool ParseShaderSource(std::string_view text, std::string_view origin, ShaderSource& out, std::string& error,
                       const ShaderIncludeReader& includes, ShaderDialect dialect) {
  // Filled in place of `out`, so a failure halfway leaves the caller's object untouched.
  ShaderSource parsed;
  parsed.path = std::string(origin);
  enum class Section { Common, Vertex, Fragment } section = Section::Common;
  std::string common, vertex, fragment;
  int commonLine = 0, vertexLine = 0, fragmentLine = 0;
  int lineNumber = 0;
  bool fullScreenVertex = false;
  size_t start = 0;
  // The <= lets the empty piece after a final newline count as a line: "a\n" gives "a" and "".
  // Empty text still gives one line, which then fails the name check.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    const std::string_view trimmed = Trim(line);

    if (lineNumber == 1) {
      if (trimmed.substr(0, 2) != "//" || Trim(trimmed.substr(2)).empty()) {
        error = Where(origin, 1) + "the first line must be a comment holding the shader's name (// Quindle/Flat)";
        return false;
      }
      parsed.name = std::string(Trim(trimmed.substr(2)));
      continue;
    }
    // Only @property and @switch comments are taken out; other comments fall through and stay in
    // the GLSL.
    if (trimmed.substr(0, 2) == "//") {
      const std::string_view comment = Trim(trimmed.substr(2));
      if (comment.substr(0, 9) == "@property") {
        ShaderProperty property;
        std::string problem;
        if (!ParseProperty(comment.substr(9), property, problem)) {
          error = Where(origin, lineNumber) + problem;
          return false;
        }
        if (parsed.HasProperty(property.name)) {
          error = Where(origin, lineNumber) + "@property " + property.name + " is declared twice";
          return false;
        }
        parsed.properties.push_back(property);
        continue;
      }
      if (comment.substr(0, 7) == "@switch") {
        ShaderSwitch sw;
        std::string problem;
        if (!ParseSwitch(comment.substr(7), sw, problem)) {
          error = Where(origin, lineNumber) + problem;
          return false;
        }
        for (const ShaderSwitch& other : parsed.switches)
          if (other.macro == sw.macro) problem = "@switch " + sw.macro + " is declared twice";
        // Tested before adding, so eight switches pass and the ninth is refused. A duplicate is
        // reported in preference to the limit.
        if (problem.empty() && parsed.switches.size() == kMaxShaderSwitches)
          problem = "more than " + std::to_string(kMaxShaderSwitches) + " @switch lines";
        if (!problem.empty()) {
          error = Where(origin, lineNumber) + problem;
          return false;
        }
        // The order matters: ShaderLibrary's `switchesOff` bit i stands for the i-th entry here.
        parsed.switches.push_back(sw);
        continue;
      }
    }
    if (trimmed == "@vertex" || trimmed == "@fragment" || trimmed == "@vertex fullscreen") {
      // Both vertex forms count as the vertex section, so "@vertex" followed by "@vertex
      // fullscreen" is a repeat. The two stages may come in either order.
      const bool isVertex = trimmed != "@fragment";
      if (trimmed == "@vertex fullscreen") fullScreenVertex = true;
      if ((isVertex && vertexLine != 0) || (!isVertex && fragmentLine != 0)) {
        error = Where(origin, lineNumber) + std::string(trimmed) + " appears twice";
        return false;
      }
      section = isVertex ? Section::Vertex : Section::Fragment;
      (isVertex ? vertexLine : fragmentLine) = lineNumber + 1;
      continue;
    }
    if (trimmed.substr(0, 8) == "#version") {
      error = Where(origin, lineNumber) + "leave out #version: the loader adds \"#version 330 core\"";
      return false;
    }
    // Text before the first marker goes to the common part, which both stages receive.
    std::string& target = section == Section::Common ? common : section == Section::Vertex ? vertex : fragment;
    if (section == Section::Common && commonLine == 0) commonLine = lineNumber;
    std::string includeName;
    if (IncludeName(trimmed, includeName)) {
      if (!ExpandInclude(includeName, origin, lineNumber, includes, 1, target, error)) return false;
      target += "#line " + std::to_string(lineNumber + 1) + " 0\n";
      continue;
    }
    target.append(line);
    target.push_back('\n');
  }
  if (vertexLine == 0 || fragmentLine == 0) {
    error = std::string(origin) + ": needs both an @vertex and an @fragment section";
    return false;
  }
  if (fullScreenVertex) {
    // Blank lines are accepted. An #include counts as a body, because its expansion leaves at
    // least a #line directive.
    if (vertex.find_first_not_of(" \t\r\n") != std::string::npos) {
      error = Where(origin, vertexLine) + "@vertex fullscreen takes no body (the loader supplies the stage)";
      return false;
    }
    vertex = kFullScreenVertex;
  }
  // #line keeps compiler messages pointing at lines of the file itself.
  auto stage = [&](const char* define, const std::string& body, int bodyLine) {
    // #version has to come first. The ES precision lines must precede the declarations that rely
    // on them, as ES fragment shaders have no default precision for float.
    std::string s = dialect == ShaderDialect::Es ? "#version 300 es\n#define QUINDLE_GLES 1\n"
                                                   "precision highp float;\nprecision highp int;\n"
                                                   "precision highp sampler2D;\n"
                                                 : "#version 330 core\n";
    s += define;
    // On unless a variant defined it 0 before this (ShaderLibrary puts its
    // defines right after the #version line).
    for (const ShaderSwitch& sw : parsed.switches)
      s += "#ifndef " + sw.macro + "\n#define " + sw.macro + " 1\n#endif\n";
    if (!common.empty()) s += "#line " + std::to_string(commonLine) + "\n" + common;
    // Restarts the numbering at the section's first line, undoing the shift from the header,
    // defines and common part.
    s += "#line " + std::to_string(bodyLine) + "\n" + body;
    return s;
  };
  parsed.vertex = stage("#define QUINDLE_VERTEX 1\n", vertex, vertexLine);
  parsed.fragment = stage("#define QUINDLE_FRAGMENT 1\n", fragment, fragmentLine);
  out = std::move(parsed);
  return true;
}

bool LoadShaderSource(const std::string& path, ShaderSource& out, std::string& error, ShaderDialect dialect) {
  namespace fs = std::filesystem;
  constexpr std::uint64_t kMaxSourceBytes = 4u << 20;  // the shipped ones are a few KiB
  std::string text;
  // A missing file gets its own short message; other failures are explained by the result, with
  // the size limit named.
  if (const RegularFile::Result r = RegularFile::Read(path, text, kMaxSourceBytes); !r.ok()) {
    error = path + ": " +
            (r.status == RegularFile::Status::Missing ? std::string("cannot be read") : r.Why("4 MiB a shader"));
    return false;
  }
  const fs::path folder = fs::path(path).parent_path();
  // The same reader serves nested includes, so their names are also looked up from the shader
  // file's folder. It holds `folder` by reference, which works because the parse ends before this
  // function returns.
  auto includes = [&folder](const std::string& name, std::string& included) {
    // The file an include names must lie in the shader's folder once links
    // are followed.
    std::error_code ec;
    // A bare file name such as "Flat.glsl" has no parent path, so "." stands in for it.
    const fs::path root = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, ec);
    const fs::path full = fs::weakly_canonical(folder / name, ec);
    if (ec) return false;
    // Compares whole path components: with root /a/shaders, /a/shaders/include/x.glsl runs through
    // all of root and passes, while /a/shaders2/x.glsl stops at the differing folder and is
    // refused.
    const auto [r, f] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    if (r != root.end()) return false;
    return RegularFile::Read(full.string(), included, kMaxSourceBytes).ok();
  };
  return ParseShaderSource(text, path, out, error, includes, dialect);
}

}  // namespace engine::gl
