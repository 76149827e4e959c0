#include "engine/core/Preferences.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Utf8.h"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Numbers the temporary files of this process, so that two stores of one
// process never share one either.
std::atomic<unsigned> g_tempCounter{0};

// How long a save waits for another process to finish its own; a process
// holds the lock only for the few milliseconds of a save, so a wait this long
// through which nobody's save landed means it is stopped or hung mid-save
// (StoreLock restarts the wait whenever the store's file is replaced). Going on without the lock would let
// its stale file replace ours once it resumes, so the save fails instead and
// the next one tries again (a killed holder releases the lock at once).
constexpr auto kLockWait = std::chrono::seconds(2);

// The seams of PreferencesInternal::SetLockWait and SetLockBusyObserver.
std::atomic<std::int64_t> g_lockWaitMs{0};  // 0: kLockWait
std::mutex g_observerMutex;
std::function<void(std::chrono::milliseconds)> g_lockBusyObserver;

std::chrono::milliseconds LockWait() {
  const std::int64_t ms = g_lockWaitMs.load();
  return ms > 0 ? std::chrono::milliseconds(ms) : std::chrono::milliseconds(kLockWait);
}

void NoteLockBusy(std::chrono::milliseconds wait) {
  std::function<void(std::chrono::milliseconds)> observer;
  {
    std::lock_guard lock(g_observerMutex);
    observer = g_lockBusyObserver;
  }
  if (observer) observer(wait);
}

std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string ErrnoText(int error) { return std::strerror(error); }

std::string TempPrefixFor(const fs::path& path) { return path.filename().string() + ".tmp"; }

fs::path NewTempPathFor(const fs::path& path) {
  return fs::path(path.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(g_tempCounter++));
}

fs::path LockPathFor(const fs::path& path) { return fs::path(path.string() + ".lock"); }

fs::path FolderOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// Quoted and escaped, so a key with odd characters stays on one log line.
std::string QuoteKey(std::string_view key) {
  return json(std::string(key)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string Describe(const json& value) {
  switch (value.type()) {
    case json::value_t::string: return "a string";
    case json::value_t::number_float: return "a float";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::null: return "null";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return value.dump();
  }
}

// What a path names, for the line that refuses it; empty for a regular file.
std::string KindOf(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISFIFO(mode)) return "a pipe";
  return "not a regular file";
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Writes all of `text` to `fd`; false with errno set on failure.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The rename is only durable once the folder entry is on disk too.
void SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Which file a path names and when it last changed: a save replaces the
// store's file, so either moves with every save.
struct FileStamp {
  ino_t inode = 0;
  std::int64_t changedNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp StampOf(const struct stat& st) {
  return {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
FileStamp StampOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? StampOf(st) : FileStamp{};
}
FileStamp StampOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? StampOf(st) : FileStamp{};
}

// The advisory lock that serialises reads and saves of one store across
// processes, held while it lives. It lives in its own file beside the store
// because a save replaces the store's file, and a lock on the old one would
// guard nothing. The lock file is never deleted: removing it would let two
// processes lock two different files of that name.
//
// The wait runs from the last sign of life of the other side, not from the
// first try: each holder marks the lock file's time as it takes the lock, and
// a save replaces the store's file, so while either moves the lock is
// changing hands (a busy queue of short saves and reads) and nobody is stuck.
// Only a wait through which both stood still counts as a holder that has
// stopped.
class StoreLock {
 public:
  explicit StoreLock(const fs::path& lockPath, const fs::path& storePath, std::chrono::milliseconds wait = LockWait()) {
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // In a read-only folder an existing lock file still locks out savers
    // elsewhere (a shared folder mounted read-only here).
    if (fd_ < 0) fd_ = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    auto deadline = std::chrono::steady_clock::now() + wait;
    auto life = [&] { return std::make_pair(StampOf(fd_), StampOf(storePath)); };
    auto seen = life();
    for (bool first = true; ::flock(fd_, LOCK_EX | LOCK_NB) != 0; first = false) {
      const bool waiting = errno == EWOULDBLOCK || errno == EINTR;
      if (first && errno == EWOULDBLOCK) NoteLockBusy(wait);
      if (waiting && !first) {
        const auto now = life();
        if (now != seen) {
          seen = now;
          deadline = std::chrono::steady_clock::now() + wait;
        }
      }
      if (!waiting || std::chrono::steady_clock::now() >= deadline) {
        error_ = errno;
        busy_ = waiting;
        ::close(fd_);
        fd_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    held_ = true;
    ::futimens(fd_, nullptr);  // the lock changed hands (fails harmlessly on a read-only lock file)
  }
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  bool held() const { return held_; }
  // Another process kept the lock for the whole wait. Otherwise a lock that
  // is not held could not be had at all (no lock file in a read-only folder,
  // a file system without locks): reads and saves go on without it.
  bool busy() const { return busy_; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
  bool held_ = false;
  bool busy_ = false;
};

}  // namespace

fs::path Preferences::DefaultPath() {
  if (std::string p = EnvText("QUINDLE_PREFS"); !p.empty()) return fs::path(p);
  // The XDG rules say a relative XDG_DATA_HOME is to be ignored.
  if (std::string xdg = EnvText("XDG_DATA_HOME"); !xdg.empty() && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "quindle" / "prefs.json";
  if (std::string home = EnvText("HOME"); !home.empty())
    return fs::path(home) / ".local" / "share" / "quindle" / "prefs.json";
  return {};
}

Preferences::Preferences() = default;

Preferences::Preferences(const fs::path& path) {
  {
    std::lock_guard lock(mutex_);
    OpenLocked(path);
  }
  EmitNotes();
}

// Saving reports its failures as log lines; what could still throw here is
// only a failed allocation or lock, which ends the process either way.
Preferences::~Preferences() {  // NOLINT(bugprone-exception-escape)
  if (Runtime::CurrentService<Preferences>() == this) SetCurrent(nullptr);
  {
    std::lock_guard lock(mutex_);
    CloseLocked();
  }
  EmitNotes();
}

bool Preferences::Open(const fs::path& path) {
  bool backed;
  {
    std::lock_guard lock(mutex_);
    CloseLocked();
    OpenLocked(path);
    backed = !path_.empty() && !notAFile_;
  }
  EmitNotes();
  return backed;
}

void Preferences::OpenLocked(const fs::path& path) {
  path_ = path.empty() ? DefaultPath() : path;
  if (path_.empty()) {
    NoteLocked(LogLevel::Warning,
               "prefs: neither QUINDLE_PREFS, XDG_DATA_HOME nor HOME is set; preferences are kept for this run only");
    return;
  }

  // Only a regular file (or a link to one) is ever read, moved or written.
  auto refuse = [&](const std::string& what) {
    notAFile_ = true;
    NoteLocked(LogLevel::Warning, "prefs: " + path_.string() + ": is " + what +
                                      ", not a preferences file; it is left as it is and nothing is saved this run");
  };
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      if (::stat(path_.c_str(), &target) != 0) return refuse("a link that leads nowhere (" + ErrnoText(errno) + ")");
      if (std::string kind = KindOf(target.st_mode); !kind.empty()) return refuse("a link to " + kind);
      std::error_code ec;
      fs::path resolved = fs::canonical(path_, ec);
      if (ec) return refuse("a link that cannot be followed (" + ec.message() + ")");
      path_ = resolved;
    } else if (std::string kind = KindOf(st.st_mode); !kind.empty()) {
      return refuse(kind);
    }
  }

  const fs::path folder = FolderOf(path_);
  std::error_code ec;
  if (fs::is_directory(folder, ec)) {
    StoreLock lock(LockPathFor(path_), path_);
    if (lock.held()) RemoveLeftoverTempsLocked();
    std::string reason;
    switch (ReadFileLocked(values_, reason, true)) {
      case ReadResult::Missing:
      case ReadResult::Read: break;
      case ReadResult::Bad:
        values_.clear();
        if (lock.busy()) {
          // It may be another game's save in progress that we cannot wait
          // out; the file is left alone and this run does not overwrite it.
          writable_ = false;
          NoteLocked(LogLevel::Warning,
                     "prefs: " + path_.string() + ": " + reason +
                         " while another game holds the store's lock; starting with defaults, the file "
                         "is left as it is and nothing is saved this run");
          return;
        }
        MoveAsideLocked(reason);
        break;
      case ReadResult::NotAFile: return refuse(reason);
    }
    // The probe is a temporary file too: written under the lock, so that no
    // other store takes it for a leftover of a dead save. Without the lock
    // (another game kept it) there is no probe; the first save tells.
    if (!lock.busy()) CheckWritableLocked();
    return;
  }
  CheckWritableLocked();
}

Preferences::ReadResult Preferences::ReadFileLocked(Values& out, std::string& reason, bool noteSkipped) {
  out.clear();
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;  // a fresh store
    reason = "cannot be read (" + ErrnoText(errno) + ")";
    return ReadResult::Bad;
  }
  if (std::string kind = KindOf(st.st_mode); !kind.empty()) {
    reason = kind;
    return ReadResult::NotAFile;
  }
  // A store of the game's keys is a few kilobytes; one past the limit of
  // JSON files is no store, and is not read whole.
  if (static_cast<std::uintmax_t>(st.st_size) > JsonText::kMaxFileBytes) {
    reason = "has " + std::to_string(st.st_size) + " bytes, more than the " +
             std::to_string(JsonText::kMaxFileBytes >> 20) + " MiB a JSON file may have";
    return ReadResult::Bad;
  }

  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    reason = "cannot be read (" + ErrnoText(errno) + ")";
    return ReadResult::Bad;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    reason = "cannot be read (read error)";
    return ReadResult::Bad;
  }

  const std::string text = buffer.str();
  if (text.empty()) {
    reason = "is empty";
    return ReadResult::Bad;
  }
  json root;
  JsonTextError error;
  std::vector<JsonTextError> warnings;
  if (!JsonText::Parse(text, root, error, warnings)) {
    reason = "not valid JSON at byte " + std::to_string(error.byte) + " (" + error.Place() + ": " + error.reason + ")";
    return ReadResult::Bad;
  }
  // A key written twice is no reason to give up the store: the last value
  // counts, as it always did.
  if (noteSkipped)
    for (const JsonTextError& w : warnings)
      NoteLocked(LogLevel::Warning, "prefs: " + path_.string() + ": " + w.Place() + ": " + w.reason);
  if (!root.is_object()) {
    reason = "not a JSON object";
    return ReadResult::Bad;
  }

  const std::string where = "prefs: " + path_.string() + ": key ";
  for (auto it = root.begin(); it != root.end(); ++it) {
    const json& v = it.value();
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        out[it.key()] = static_cast<std::int32_t>(u);
        continue;
      }
    } else if (v.is_number_integer()) {
      auto i = v.get<std::int64_t>();
      if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max()) {
        out[it.key()] = static_cast<std::int32_t>(i);
        continue;
      }
    } else {
      if (noteSkipped)
        NoteLocked(LogLevel::Warning,
                   where + QuoteKey(it.key()) + " holds " + Describe(v) + ", not a 32-bit integer; skipped");
      continue;
    }
    if (noteSkipped)
      NoteLocked(LogLevel::Warning,
                 where + QuoteKey(it.key()) + " holds " + v.dump() + ", outside the 32-bit integer range; skipped");
  }
  return ReadResult::Read;
}

void Preferences::MoveAsideLocked(const std::string& reason) {
  const std::string base = path_.string() + ".corrupt-" + Timestamp();
  fs::path aside = base;
  std::error_code ec;
  for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) aside = base + "-" + std::to_string(n);

  if (std::rename(path_.c_str(), aside.c_str()) == 0) {
    NoteLocked(LogLevel::Warning, "prefs: " + path_.string() + ": " + reason +
                                      "; starting with defaults, the bad file is kept as " + aside.string());
    return;
  }
  int error = errno;
  writable_ = false;
  NoteLocked(LogLevel::Warning, "prefs: " + path_.string() + ": " + reason +
                                    "; starting with defaults; the bad file could not be moved aside (" +
                                    ErrnoText(error) + "), so nothing is saved this run");
}

// Called with the store's lock held: every saver holds it while its
// temporary file exists, so any temporary file seen now is what a process
// that died mid-save left behind.
void Preferences::RemoveLeftoverTempsLocked() {
  const std::string prefix = TempPrefixFor(path_);
  std::error_code ec;
  for (auto it = fs::directory_iterator(FolderOf(path_), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path p = it->path();
    if (p.filename().string().rfind(prefix, 0) != 0) continue;
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc) || it->is_symlink(typeEc)) continue;
    if (::unlink(p.c_str()) == 0)
      NoteLocked(LogLevel::Info, "prefs: " + p.string() + ": left over from an interrupted save; removed");
  }
}

// Says at start-up, rather than at the first completion or at exit, that
// this run's progress cannot be kept: a read-only or full folder, or one
// that cannot be made.
void Preferences::CheckWritableLocked() {
  if (!writable_) return;
  fs::path folder = FolderOf(path_);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    // The folder is made at the first save; its nearest existing parent must
    // take it.
    fs::path existing = folder;
    while (!existing.empty() && !fs::exists(existing, ec) && existing.has_parent_path() &&
           existing.parent_path() != existing)
      existing = existing.parent_path();
    std::string reason;
    if (!fs::is_directory(existing, ec)) reason = existing.string() + " is not a folder";
    else if (::access(existing.c_str(), W_OK | X_OK) != 0) reason = existing.string() + ": " + ErrnoText(errno);
    if (!reason.empty()) SaveFailedLocked("cannot create the folder " + folder.string() + ": " + reason, false);
    return;
  }
  // A small file written and synced tells read-only, full and forbidden
  // folders apart from good ones.
  const fs::path probe = NewTempPathFor(path_);
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return SaveFailedLocked("cannot write in " + folder.string() + ": " + ErrnoText(errno), false);
  const std::string text = "{}\n";
  bool ok = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  int error = errno;
  ::close(fd);
  ::unlink(probe.c_str());
  if (!ok) SaveFailedLocked("cannot write in " + folder.string() + ": " + ErrnoText(error), false);
}

bool Preferences::IsOpen() const {
  std::lock_guard lock(mutex_);
  return !path_.empty() && !notAFile_;
}

fs::path Preferences::Path() const {
  std::lock_guard lock(mutex_);
  return notAFile_ ? fs::path() : path_;
}

std::int32_t Preferences::GetInt(std::string_view key, std::int32_t defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

bool Preferences::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

void Preferences::SetInt(std::string_view key, std::int32_t value) {
  if (std::size_t bad = Utf8::FindInvalid(key); bad != Utf8::npos) {
    Log::Warning("prefs: key " + QuoteKey(key) + " is not valid UTF-8 (byte " + std::to_string(bad) + "); not stored");
    return;
  }
  {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) {
      values_.emplace(std::string(key), value);
    } else if (it->second != value) {
      it->second = value;
    } else {
      return;
    }
    changes_[std::string(key)] = value;
    ChangedLocked();
  }
  EmitNotes();
}

void Preferences::DeleteKey(std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    changes_[std::string(key)] = std::nullopt;
    ChangedLocked();
  }
  EmitNotes();
}

void Preferences::DeleteAll() {
  {
    std::lock_guard lock(mutex_);
    // Even an empty store is written again, so a file that held values which
    // were skipped on load is emptied too.
    values_.clear();
    changes_.clear();
    clearedAll_ = true;
    ChangedLocked();
  }
  EmitNotes();
}

void Preferences::ChangedLocked() {
  if (saveEachChange_ && !path_.empty()) SaveLocked();
}

std::vector<std::string> Preferences::Keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& [k, v] : values_) keys.push_back(k);
  return keys;
}

bool Preferences::HasUnsavedChanges() const {
  std::lock_guard lock(mutex_);
  return clearedAll_ || !changes_.empty();
}

void Preferences::SetSaveEachChange(bool on) {
  std::lock_guard lock(mutex_);
  saveEachChange_ = on;
}

void Preferences::KeepLargest(std::string key) {
  std::lock_guard lock(mutex_);
  keepLargest_.insert(std::move(key));
}

bool Preferences::Save() {
  bool saved;
  {
    std::lock_guard lock(mutex_);
    saved = SaveLocked();
  }
  EmitNotes();
  return saved;
}

bool Preferences::SaveLocked(bool atExit) {
  const bool dirty = clearedAll_ || !changes_.empty();
  if (path_.empty() || !writable_) {
    if (!warnedNotSaving_ && dirty) {
      NoteLocked(LogLevel::Warning,
                 path_.empty()
                     ? "prefs: this store has no file; its values are kept for this run only"
                     : "prefs: " + path_.string() + ": not saved, the bad file there could not be moved aside");
      warnedNotSaving_ = true;
    }
    return false;
  }
  if (notAFile_) return false;  // said once when opened
  if (!dirty) return true;

  const fs::path folder = FolderOf(path_);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    SaveFailedLocked("cannot create the folder " + folder.string() + ": " + ec.message(), atExit);
    return false;
  }

  // Once a holder has outlasted the wait, later saves only look: each change
  // would otherwise stall the frame for the whole wait again.
  StoreLock lock(LockPathFor(path_), path_, lockBusy_ ? std::chrono::milliseconds(0) : LockWait());
  lockBusy_ = lock.busy();
  if (lock.busy()) {
    const auto held = std::chrono::duration_cast<std::chrono::seconds>(LockWait()).count();
    SaveFailedLocked("another game has held the store's lock for " + std::to_string(held) + " s", atExit);
    return false;
  }
  // The file as it is now, with what other processes saved since we read it.
  Values merged;
  std::string reason;
  switch (ReadFileLocked(merged, reason, false)) {
    case ReadResult::Missing:
    case ReadResult::Read: break;
    case ReadResult::Bad:
      // Still bad while we hold the lock, so no save of ours is under way:
      // keep it aside and write all we know.
      MoveAsideLocked(reason);
      if (!writable_) return false;
      merged = values_;
      break;
    case ReadResult::NotAFile:
      SaveFailedLocked(path_.string() + " is now " + reason + ", which is left as it is", atExit);
      return false;
  }
  if (clearedAll_) merged.clear();
  for (const auto& [key, change] : changes_) {
    if (!change) {
      merged.erase(key);
      continue;
    }
    auto it = merged.find(key);
    if (it != merged.end() && keepLargest_.count(key)) it->second = std::max(it->second, *change);
    else merged[key] = *change;
  }

  if (!WriteLocked(merged, reason)) {
    if (path_.empty()) return false;  // a simulated crash: this instance is dead
    SaveFailedLocked(reason, atExit);
    return false;
  }
  values_ = std::move(merged);
  changes_.clear();
  clearedAll_ = false;
  if (saveFailing_) {
    saveFailing_ = false;
    NoteLocked(LogLevel::Info, "prefs: " + path_.string() + ": saved again");
  }
  return true;
}

bool Preferences::WriteLocked(const Values& values, std::string& reason) {
  const fs::path temp = NewTempPathFor(path_);
  auto fail = [&](const std::string& why) {
    ::unlink(temp.c_str());
    reason = why;
    return false;
  };
  auto die = [&] {
    values_.clear();
    changes_.clear();
    clearedAll_ = false;
    path_.clear();
    return false;
  };

  json root = json::object();
  for (const auto& [k, v] : values) root[k] = v;
  const std::string text = root.dump(2) + "\n";  // keys are checked UTF-8, dump cannot throw

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail(temp.string() + ": " + ErrnoText(errno));

  if (crashPoint_ == CrashPoint::MidTempWrite) {
    WriteAll(fd, text.data(), text.size() / 2);
    ::close(fd);
    return die();
  }
  if (!WriteAll(fd, text.data(), text.size()) || ::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    return fail(temp.string() + ": " + ErrnoText(error));
  }
  if (::close(fd) != 0) return fail(temp.string() + ": " + ErrnoText(errno));

  if (crashPoint_ == CrashPoint::BeforeRename) return die();
  if (std::rename(temp.c_str(), path_.c_str()) != 0) return fail("rename: " + ErrnoText(errno));
  SyncFolder(FolderOf(path_));
  return true;
}

void Preferences::SaveFailedLocked(const std::string& reason, bool atExit) {
  if (atExit) {
    NoteLocked(LogLevel::Warning, "prefs: " + path_.string() + ": could not save at exit (" + reason +
                                      "); what changed since the last save is lost, the file keeps what it held");
  } else if (!saveFailing_) {
    NoteLocked(LogLevel::Warning,
               "prefs: " + path_.string() + ": could not save (" + reason +
                   "); the game plays on, the file keeps what it held, and each later save tries again");
  }
  saveFailing_ = true;
}

void Preferences::Close() {
  {
    std::lock_guard lock(mutex_);
    CloseLocked();
  }
  EmitNotes();
}

// Log lines are collected under the store's lock and written after it is
// released, so the store's lock is never held while the log's is taken.
void Preferences::NoteLocked(LogLevel level, std::string text) { notes_.push_back({level, std::move(text)}); }

void Preferences::EmitNotes() {
  std::vector<LogLine> notes;
  {
    std::lock_guard lock(mutex_);
    notes.swap(notes_);
  }
  for (const LogLine& n : notes) Log::Write(n.level, n.text);
}

void Preferences::CloseLocked() {
  if (!path_.empty() && !notAFile_ && (clearedAll_ || !changes_.empty())) SaveLocked(true);
  values_.clear();
  changes_.clear();
  clearedAll_ = false;
  path_.clear();
  notAFile_ = false;
  writable_ = true;
  warnedNotSaving_ = false;
  saveFailing_ = false;
  lockBusy_ = false;
  crashPoint_ = CrashPoint::None;
}

void Preferences::SimulateCrashInNextSave(CrashPoint point) {
  std::lock_guard lock(mutex_);
  crashPoint_ = point;
}

Preferences& Preferences::Current() {
  if (Preferences* p = Runtime::CurrentService<Preferences>()) return *p;
  static Preferences fallback;
  static std::once_flag warned;
  std::call_once(warned, [] {
    Log::Warning("prefs: no preferences store is installed; using one that keeps values for this run only");
  });
  return fallback;
}

void Preferences::SetCurrent(Preferences* store) { Runtime::SetCurrentService(store, "prefs"); }

void Preferences::SetLockWait(std::chrono::milliseconds wait) { g_lockWaitMs.store(wait.count()); }

void Preferences::SetLockBusyObserver(std::function<void(std::chrono::milliseconds)> observer) {
  std::lock_guard lock(g_observerMutex);
  g_lockBusyObserver = std::move(observer);
}

}  // namespace engine
