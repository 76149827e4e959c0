#include "engine/scene/SceneFileLog.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {

void SceneFileLog::Error(const std::string& pointer, const std::string& message) {
  ++errors_;
  Log::Error(label_ + ": " + (pointer.empty() ? "/" : pointer) + ": " + message);
}

void SceneFileLog::FileError(const std::string& message) {
  ++errors_;
  Log::Error(label_ + ": " + message);
}

std::string SceneFileLog::Child(const std::string& pointer, const std::string& key) {
  std::string out = pointer + "/";
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string SceneFileLog::Child(const std::string& pointer, size_t index) {
  return pointer + "/" + std::to_string(index);
}

std::string SceneFileLog::LabelFor(const std::string& kind, const std::string& fullPath, const std::string& assetsRoot) {
  namespace fs = std::filesystem;
  std::string full = fs::path(fullPath).lexically_normal().generic_string();
  std::string prefix = fs::path(assetsRoot).lexically_normal().generic_string();
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  if (!assetsRoot.empty() && full.rfind(prefix, 0) == 0) return kind + " assets/" + full.substr(prefix.size());
  return kind + " " + full;
}

bool SceneFileLog::ReadText(const std::string& fullPath, std::string& out) {
  std::ifstream in(fullPath, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool SceneFileLog::ReadDocument(const std::string& fullPath, nlohmann::json& out) {
  std::string text;
  if (!ReadText(fullPath, text)) {
    FileError("cannot open the file");
    return false;
  }
  return ParseDocument(text, out);
}

bool SceneFileLog::ParseDocument(const std::string& text, nlohmann::json& out) {
  try {
    out = nlohmann::json::parse(text);
    return true;
  } catch (const nlohmann::json::parse_error& e) {
    // The parser's text reads "[json.exception...] parse error at line L,
    // column C: reason"; keep the place and the reason, drop the rest.
    std::string what = e.what();
    const std::string at = "parse error at ";
    size_t p = what.find(at);
    std::string place, reason;
    if (p != std::string::npos) {
      size_t colon = what.find(": ", p);
      if (colon != std::string::npos) {
        place = what.substr(p + at.size(), colon - p - at.size());
        reason = what.substr(colon + 2);
      }
    }
    if (place.empty()) {
      // Fall back on the byte offset of the last character read.
      size_t end = e.byte == 0 ? 0 : std::min<size_t>(e.byte - 1, text.size());
      size_t line = 1, col = 1;
      for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
          ++line;
          col = 1;
        } else {
          ++col;
        }
      }
      place = "line " + std::to_string(line) + ", column " + std::to_string(col);
      reason = what;
    }
    FileError(place + ": malformed JSON: " + reason);
    return false;
  }
}

}  // namespace engine
