/*
 * Reads whole files up to a byte limit and replaces a file's content, refusing whatever is not a
 * regular file. Both directions open without blocking and then check the open descriptor with
 * fstat, so the object checked is the one used. The two Read overloads share one template and
 * report through a Result, which Why turns into a message; Write goes through OpenForWriting,
 * which reports through errno.
 */
#include "engine/core/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// The article is part of each text because Why puts it straight into a sentence: "not a regular
// file but a folder; it is not read".
std::string FileKindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "not a plain file";
}

// On every failure `out` is left empty, so a caller never sees part of a file.
template <class Buffer>
RegularFile::Result ReadWhole(const std::string& path, Buffer& out, std::uint64_t maxBytes) {
  RegularFile::Result r;
  out.clear();
  // O_NONBLOCK: opening a pipe with no writer returns at once; for a regular
  // file the flag changes nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either.
    r.status = errno == ENOENT || errno == ENOTDIR ? RegularFile::Status::Missing : RegularFile::Status::Unreadable;
    // Opening a socket fails with ENXIO, so fstat below never gets to name it.
    if (errno == ENXIO) r.status = RegularFile::Status::NotRegular, r.kind = "a socket";
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    r.status = RegularFile::Status::Unreadable;
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    r.status = RegularFile::Status::NotRegular;
    r.kind = FileKindOf(st.st_mode);
    return r;
  }
  r.size = static_cast<std::uint64_t>(st.st_size);
  if (r.size > maxBytes) {
    ::close(fd);
    r.status = RegularFile::Status::TooLarge;
    return r;
  }
  out.resize(static_cast<size_t>(r.size));
  size_t got = 0;
  // The file may have grown since fstat: read to its end, within the limit.
  for (;;) {
    // Growing before the read also keeps its length above zero; a zero-length read would return 0
    // and look like the end of the file. With a limit of 1000, a 100-byte file fills its buffer,
    // which grows to 1001, and the next read returns 0.
    if (got == out.size()) {
      // The one byte beyond the limit tells a file of exactly maxBytes from a longer one.
      if (out.size() >= maxBytes + 1) break;
      out.resize(std::min<std::uint64_t>(maxBytes + 1, out.size() + 65536));
    }
    const ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      out.clear();
      r.status = RegularFile::Status::Unreadable;
      return r;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  if (got > maxBytes) {
    out.clear();
    r.size = got;
    r.status = RegularFile::Status::TooLarge;
  }
  return r;
}

}  // namespace

int RegularFile::OpenForWriting(const char* path) {
  // O_NONBLOCK: a pipe with no reader fails at once (ENXIO) instead of
  // waiting for one; O_NOFOLLOW: a link at the name fails (ELOOP). No
  // O_TRUNC before the check: a device is never emptied.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    // Gives a pipe without a reader the same error as the other non-regular files, which Write
    // words as "not a regular file".
    if (errno == ENXIO) errno = EINVAL;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  if (::ftruncate(fd, 0) != 0) {
    // close may change errno, and the caller needs the reason ftruncate failed.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  // Back to blocking writes for the regular file (it never waits anyway).
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool RegularFile::Write(const std::string& path, const std::string& text, std::string& why) {
  const int fd = OpenForWriting(path.c_str());
  if (fd < 0) {
    why = errno == ELOOP ? "a link; it is not followed" : errno == EINVAL ? "not a regular file" : std::strerror(errno);
    return false;
  }
  const char* data = text.data();
  size_t left = text.size();
  // write may take fewer bytes than asked, so the loop continues from where it stopped.
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = std::strerror(errno);
      ::close(fd);
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

std::string RegularFile::Result::Why(const std::string& what) const {
  switch (status) {
    case Status::Ok: return {};
    case Status::Missing: return "cannot open the file";
    case Status::NotRegular: return "not a regular file but " + kind + "; it is not read";
    case Status::TooLarge: return "the file has " + std::to_string(size) + " bytes, more than the " + what + " may have";
    case Status::Unreadable: return "cannot read the file";
  }
  return {};
}

RegularFile::Result RegularFile::Read(const std::string& path, std::string& out, std::uint64_t maxBytes) {
  return ReadWhole(path, out, maxBytes);
}

RegularFile::Result RegularFile::Read(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t maxBytes) {
  return ReadWhole(path, out, maxBytes);
}

}  // namespace engine
