#pragma once
// SceneFileLog: error lines about one scene, template or data file.
//
// Every line names the file and the place in it as a JSON pointer:
//   scene assets/scenes/Level3.json: /objects/4/components/1/fields/timeBetweenCheck: unknown field of RemovalTarget
// The label ("scene assets/scenes/Level3.json") is made once per file by
// LabelFor; files under the assets folder are named "assets/<relative path>".
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class SceneFileLog {
 public:
  explicit SceneFileLog(std::string label) : label_(std::move(label)) {}

  const std::string& label() const { return label_; }
  // "label: pointer: message". An empty pointer (the document itself) is
  // written as "/".
  void Error(const std::string& pointer, const std::string& message);
  // "label: message", for what concerns the whole file.
  // Scene, template and other documents are at most this large (the largest
  // shipped one is well under 1 MiB); a larger one is refused unread.
  static constexpr std::uintmax_t kMaxDocumentBytes = 32u << 20;
  void FileError(const std::string& message);
  // Errors counted, shown or not: a file writes at most kMaxLines of them,
  // then one line that says more follow (a damaged file can hold millions).
  static constexpr int kMaxLines = 200;
  int errorCount() const { return errors_; }

  // JSON pointer of a member or an element below `pointer` ("~" and "/" in
  // keys escaped as the pointer syntax asks).
  static std::string Child(const std::string& pointer, const std::string& key);
  static std::string Child(const std::string& pointer, size_t index);

  // "<kind> assets/<rel>" for a file under the assets folder `assetsRoot`,
  // else "<kind> <fullPath>".
  static std::string LabelFor(const std::string& kind, const std::string& fullPath, const std::string& assetsRoot);

  // Reads and parses a JSON file. On failure logs one line and returns false:
  //   "label: cannot open the file"
  //   "label: line 3, column 14: malformed JSON: <parser's reason>"
  bool ReadDocument(const std::string& fullPath, nlohmann::json& out);
  bool ParseDocument(const std::string& text, nlohmann::json& out);

  // Reads a whole file of at most kMaxDocumentBytes through RegularFile;
  // false, with `why` set when given, when it cannot be read or is no
  // regular file (a pipe, a device, a folder).
  static bool ReadText(const std::string& fullPath, std::string& out, std::string* why = nullptr);

 private:
  // Counts an error; true when its line is still to be written.
  bool Shown();

  std::string label_;
  int errors_ = 0;
};

}  // namespace engine
