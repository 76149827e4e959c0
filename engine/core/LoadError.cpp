/*
 * Turns the outcome of a file read into an error value and joins its parts into one log line.
 */
#include "engine/core/LoadError.h"

namespace engine {

std::string LoadError::Text() const {
  if (kind == Kind::NotJson) return file + ": not valid JSON at " + place + ": " + reason;
  std::string out = file;
  // Skips empty parts, so no stray colon appears: "a.json", no place and "bad" give "a.json: bad".
  auto add = [&out](const std::string& part) {
    if (part.empty()) return;
    if (!out.empty()) out += ": ";
    out += part;
  };
  add(place);
  add(reason);
  return out;
}

LoadError LoadError::FromRead(const RegularFile::Result& read, std::string file, const std::string& what) {
  LoadError e;
  e.file = std::move(file);
  switch (read.status) {
    // A good read keeps kind None and an empty reason, but still carries the file name.
    case RegularFile::Status::Ok: return e;
    case RegularFile::Status::Missing: e.kind = Kind::Missing; break;
    case RegularFile::Status::NotRegular: e.kind = Kind::NotAFile; break;
    case RegularFile::Status::TooLarge: e.kind = Kind::TooLarge; break;
    case RegularFile::Status::Unreadable: e.kind = Kind::Unreadable; break;
  }
  e.reason = read.Why(what);
  return e;
}

}  // namespace engine
