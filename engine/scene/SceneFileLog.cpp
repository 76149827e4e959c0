/*
 * Writes the log lines about one file, each starting with its label, and stops after a fixed
 * number of errors. Error and FileError both go through Shown, which keeps the count; ReadDocument
 * runs ReadText and then ParseDocument, so a file that fails either step costs one error. The
 * static helpers build pointers and labels and leave the count alone.
 */
#include "engine/scene/SceneFileLog.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"

namespace engine {

bool SceneFileLog::Shown() {
  // The count runs on past the cap: errors 1 to 200 are written, the 201st is replaced by the
  // notice, and from the 202nd on nothing is written.
  if (++errors_ <= kMaxLines) return true;
  if (errors_ == kMaxLines + 1)
    Log::Error(label_ + ": more errors follow; only the first " + std::to_string(kMaxLines) + " are shown");
  return false;
}

void SceneFileLog::Error(const std::string& pointer, const std::string& message) {
  if (Shown()) Log::Error(label_ + ": " + (pointer.empty() ? "/" : pointer) + ": " + message);
}

void SceneFileLog::FileError(const std::string& message) {
  if (Shown()) Log::Error(label_ + ": " + message);
}

std::string SceneFileLog::Child(const std::string& pointer, const std::string& key) {
  std::string out = pointer + "/";
  for (char c : key) {
    // Escaping in one pass keeps the two apart: "a/b~c" becomes "a~1b~0c", and the "~" of a new
    // "~1" is not escaped again.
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
  // The closing slash makes only whole folder names match: with the root "/g/assets",
  // "/g/assets2/a.json" keeps its full path.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  if (!assetsRoot.empty() && full.rfind(prefix, 0) == 0) return kind + " assets/" + full.substr(prefix.size());
  return kind + " " + full;
}

bool SceneFileLog::ReadText(const std::string& fullPath, std::string& out, std::string* why) {
  const RegularFile::Result r = RegularFile::Read(fullPath, out, kMaxDocumentBytes);
  if (!r.ok() && why) *why = r.Why(std::to_string(kMaxDocumentBytes >> 20) + " MiB a document");
  return r.ok();
}

bool SceneFileLog::ReadDocument(const std::string& fullPath, nlohmann::json& out) {
  std::string text, why;
  if (!ReadText(fullPath, text, &why)) {
    FileError(why);
    return false;
  }
  return ParseDocument(text, out);
}

bool SceneFileLog::ParseDocument(const std::string& text, nlohmann::json& out) {
  JsonTextError error;
  std::vector<JsonTextError> warnings;
  const bool ok = JsonText::Parse(text, out, error, warnings);
  // Warnings are written even when the parse fails, and they bypass Shown, so they neither count
  // as errors nor use up the cap.
  for (const JsonTextError& w : warnings) Log::Warning(label_ + ": " + w.Place() + ": " + w.reason);
  if (ok) return true;
  FileError(error.Place() + ": malformed JSON: " + error.reason);
  return false;
}

}  // namespace engine
