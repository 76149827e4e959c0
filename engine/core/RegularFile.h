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
};

}  // namespace engine
