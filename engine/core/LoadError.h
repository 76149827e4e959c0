#pragma once
// LoadError: why a loader gave nothing back, as a value. Callers test the
// kind (a missing file is often no fault of the file: a level without hints
// has no solution file) and log the text; nobody compares message strings.
#include <cstdint>
#include <string>

#include "engine/core/RegularFile.h"

namespace engine {

struct LoadError {
  enum class Kind : uint8_t {
    None,        // loaded
    Missing,     // no file there (or it cannot be opened)
    NotAFile,    // a folder, a pipe or a device where a file should be
    TooLarge,    // over the loader's size limit; not read
    Unreadable,  // opened but could not be read
    NotJson,     // not valid JSON; `place` is "line L, column C"
    BadContent,  // read and parsed, but not what the loader takes
  };
  Kind kind = Kind::None;
  std::string file;    // the file as the loader names it in messages
  std::string place;   // where in the file; empty for the file as a whole
  std::string reason;  // what is wrong, in words

  bool ok() const { return kind == Kind::None; }
  // One line for the log: "file: place: reason" (the parts there are), and
  // "file: not valid JSON at place: reason" for NotJson.
  std::string Text() const;

  // The error for a failed RegularFile read of `file`; `what` names what
  // the limit is for ("32 MiB a JSON file").
  static LoadError FromRead(const RegularFile::Result& read, std::string file, const std::string& what);
  static LoadError Content(std::string file, std::string place, std::string reason) {
    return {Kind::BadContent, std::move(file), std::move(place), std::move(reason)};
  }
};

}  // namespace engine
