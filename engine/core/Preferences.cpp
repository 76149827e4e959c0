#include "engine/core/Preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Utf8.h"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string ErrnoText(int error) { return std::strerror(error); }

fs::path TempPathFor(const fs::path& path) { return fs::path(path.string() + ".tmp"); }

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

Preferences::~Preferences() {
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
    backed = !path_.empty();
  }
  EmitNotes();
  return backed;
}

void Preferences::OpenLocked(const fs::path& path) {
  path_ = path.empty() ? DefaultPath() : path;
  if (path_.empty()) {
    NoteLocked(LogLevel::Warning, "prefs: neither QUINDLE_PREFS, XDG_DATA_HOME nor HOME is set; preferences are kept for this run only");
    return;
  }
  LoadLocked();
}

void Preferences::LoadLocked() {
  std::error_code ec;
  if (fs::exists(TempPathFor(path_), ec))
    NoteLocked(LogLevel::Info, "prefs: " + TempPathFor(path_).string() + ": left over from an interrupted save; ignored");

  fs::file_status status = fs::status(path_, ec);
  if (status.type() == fs::file_type::not_found) return;  // a fresh store
  if (ec) {
    MoveAsideLocked("cannot be read (" + ec.message() + ")");
    return;
  }
  if (!fs::is_regular_file(status)) {
    MoveAsideLocked("is not a regular file");
    return;
  }

  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    MoveAsideLocked("cannot be read (" + ErrnoText(errno) + ")");
    return;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    MoveAsideLocked("cannot be read (read error)");
    return;
  }

  const std::string text = buffer.str();
  if (text.empty()) {
    MoveAsideLocked("is empty");
    return;
  }
  json root;
  JsonTextError error;
  if (!JsonText::Parse(text, root, error)) {
    MoveAsideLocked("not valid JSON at byte " + std::to_string(error.byte) + " (" + error.Place() + ": " + error.reason + ")");
    return;
  }
  if (!root.is_object()) {
    MoveAsideLocked("not a JSON object");
    return;
  }

  const std::string where = "prefs: " + path_.string() + ": key ";
  for (auto it = root.begin(); it != root.end(); ++it) {
    const json& v = it.value();
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        values_[it.key()] = static_cast<std::int32_t>(u);
        continue;
      }
    } else if (v.is_number_integer()) {
      auto i = v.get<std::int64_t>();
      if (i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max()) {
        values_[it.key()] = static_cast<std::int32_t>(i);
        continue;
      }
    } else {
      NoteLocked(LogLevel::Warning, where + QuoteKey(it.key()) + " holds " + Describe(v) + ", not a 32-bit integer; skipped");
      continue;
    }
    NoteLocked(LogLevel::Warning, where + QuoteKey(it.key()) + " holds " + v.dump() + ", outside the 32-bit integer range; skipped");
  }
}

void Preferences::MoveAsideLocked(const std::string& reason) {
  values_.clear();
  const std::string base = path_.string() + ".corrupt-" + Timestamp();
  fs::path aside = base;
  std::error_code ec;
  for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) aside = base + "-" + std::to_string(n);

  if (std::rename(path_.c_str(), aside.c_str()) == 0) {
    NoteLocked(LogLevel::Warning, "prefs: " + path_.string() + ": " + reason + "; starting with defaults, the bad file is kept as " +
                 aside.string());
    return;
  }
  int error = errno;
  writable_ = false;
  NoteLocked(LogLevel::Warning, "prefs: " + path_.string() + ": " + reason + "; starting with defaults; the bad file could not be moved aside (" +
               ErrnoText(error) + "), so nothing is saved this run");
}

bool Preferences::IsOpen() const {
  std::lock_guard lock(mutex_);
  return !path_.empty();
}

fs::path Preferences::Path() const {
  std::lock_guard lock(mutex_);
  return path_;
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
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else if (it->second != value) {
    it->second = value;
  } else {
    return;
  }
  dirty_ = true;
}

void Preferences::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void Preferences::DeleteAll() {
  std::lock_guard lock(mutex_);
  // Even an empty store is written again, so a file that held values which
  // were skipped on load is emptied too.
  values_.clear();
  dirty_ = true;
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
  return dirty_;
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

bool Preferences::SaveLocked() {
  if (path_.empty() || !writable_) {
    if (!warnedNotSaving_ && dirty_) {
      NoteLocked(LogLevel::Warning, path_.empty() ? "prefs: this store has no file; its values are kept for this run only"
                                 : "prefs: " + path_.string() + ": not saved, the bad file there could not be moved aside");
      warnedNotSaving_ = true;
    }
    return false;
  }
  if (!dirty_) return true;

  const fs::path temp = TempPathFor(path_);
  const fs::path folder = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
  auto fail = [&](const std::string& reason) {
    ::unlink(temp.c_str());
    NoteLocked(LogLevel::Warning, "prefs: " + path_.string() + ": could not save (" + reason +
                 "); the values stay in memory and the next save tries again");
    return false;
  };

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail("cannot create the folder " + folder.string() + ": " + ec.message());

  json root = json::object();
  for (const auto& [k, v] : values_) root[k] = v;
  const std::string text = root.dump(2) + "\n";  // keys are checked UTF-8, dump cannot throw

  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(temp.string() + ": " + ErrnoText(errno));

  if (crashPoint_ == CrashPointInternal::MidTempWrite) {
    WriteAll(fd, text.data(), text.size() / 2);
    ::close(fd);
    values_.clear();
    path_.clear();
    dirty_ = false;
    return false;
  }
  if (!WriteAll(fd, text.data(), text.size()) || ::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    return fail(temp.string() + ": " + ErrnoText(error));
  }
  if (::close(fd) != 0) return fail(temp.string() + ": " + ErrnoText(errno));

  if (crashPoint_ == CrashPointInternal::BeforeRename) {
    values_.clear();
    path_.clear();
    dirty_ = false;
    return false;
  }
  if (std::rename(temp.c_str(), path_.c_str()) != 0) return fail("rename: " + ErrnoText(errno));
  SyncFolder(folder);
  dirty_ = false;
  return true;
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
  if (!path_.empty() && dirty_) SaveLocked();
  values_.clear();
  path_.clear();
  dirty_ = false;
  writable_ = true;
  warnedNotSaving_ = false;
  crashPoint_ = CrashPointInternal::None;
}

void Preferences::SimulateCrashInNextSaveInternal(CrashPointInternal point) {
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

void Preferences::SetCurrent(Preferences* store) {
  Runtime* rt = Runtime::Current();
  if (!rt) {
    if (store) Log::Warning("prefs: SetCurrent: no runtime to install into; nothing installed.");
    return;
  }
  rt->SetServicePointer(store);
}

}  // namespace engine
