#pragma once
// RegularFile: the one way the engine reads a content file (scenes,
// templates, materials, shaders and their includes, meshes, sounds, fonts,
// images, mesh fonts, solutions) whole into memory.
//
// It opens without waiting and then asks the open descriptor what it is, so
// a named pipe, a device, a socket or a folder put where an asset is
// expected is refused at once instead of holding the load forever, and
// nothing can be swapped in between the check and the read. Links are
// followed: the assets folder's confinement (AssetDatabase::Confined) has
// already made sure they stay inside. A file larger than the caller's limit
// is refused unread.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class RegularFile {
 public:
  enum class Status { Ok, Missing, NotRegular, TooLarge, Unreadable };
  struct Result {
    Status status = Status::Ok;
    std::uint64_t size = 0;  // the file's size when known
    std::string kind;        // what it is instead, for NotRegular: "a named pipe"
    bool ok() const { return status == Status::Ok; }
    // "cannot open the file", "not a regular file but a named pipe", "the file
    // has N bytes, more than the M MiB a `what` may have", "cannot read the
    // file".
    std::string Why(const std::string& what) const;
  };

  static Result Read(const std::string& path, std::string& out, std::uint64_t maxBytes);
  static Result Read(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t maxBytes);

  // A file the game writes at a path it was given (a report, a record):
  // made or emptied, never through a link placed at its name (the link is
  // refused, not followed), and only when it is a regular file, so a pipe
  // there can neither block the write nor take the text. The descriptor, or
  // -1 with errno set (ELOOP for a link, EINVAL for anything but a regular
  // file). Only calls that are safe in a signal handler.
  static int OpenForWriting(const char* path);
  // Writes `text` as the whole file through OpenForWriting; false with
  // `why` ("a link; it is not followed", "not a regular file", the system's
  // reason) when it cannot.
  static bool Write(const std::string& path, const std::string& text, std::string& why);
};

}  // namespace engine
