#pragma once
// Preferences: the persistent store of named 32-bit integers that the game
// keeps between runs (level and tutorial completion, sound and haptics
// switches, ...). The file format is described in docs/preferences.md.
//
// Where the file lives, first match wins:
//   1. the path given to the constructor or to Open (the app's --prefs PATH);
//   2. $QUINDLE_PREFS (tests set it so they never touch a player's file);
//   3. $XDG_DATA_HOME/quindle/prefs.json (only an absolute XDG_DATA_HOME);
//   4. $HOME/.local/share/quindle/prefs.json.
// With none of them the store keeps its values in memory for this run only.
//
// Durability: Save writes a temporary file beside the store (same folder,
// name + ".tmp"), syncs it to disk and renames it over the store, so a crash
// at any moment leaves either the old or the new store, never a mix. A
// written value is visible to reads at once; it reaches the disk at the next
// Save, or at Close / destruction at the latest (a normal exit).
//
// Bad content never stops the game: an unreadable or corrupt file is
// reported with one warning line naming it, renamed aside to
// "<name>.corrupt-YYYYMMDD-HHMMSS" (never silently overwritten), and the
// store starts with defaults; a value that is not a 32-bit integer is
// skipped with a warning naming key and file.
//
// Keys are case-sensitive byte strings, any characters allowed, as long as
// they are valid UTF-8 (the file is JSON); "Quindle::1::LevelCompleted::Level3"
// is a typical key.
//
// Threads: every operation locks the store, so any thread may call it; the
// game uses it from the main thread. Saving blocks the caller for the file
// write (a few milliseconds at most for a store this small).
//
// The engine owns one store per run and installs it with SetCurrent; game
// code reaches it through Preferences::Current().
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

class Preferences {
 public:
  // The file used when Open gets no explicit path (rules 2 to 4 above);
  // empty when no environment variable gives one.
  static std::filesystem::path DefaultPath();

  // An empty store, in memory only, until Open is called.
  Preferences();
  // Open(path); an empty path means DefaultPath().
  explicit Preferences(const std::filesystem::path& path);
  // Close(): unsaved values are saved.
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // Loads the store from `path` (empty: DefaultPath()), closing the one
  // open before. A missing file (and missing folders) is a fresh store, made
  // on the first Save. Returns true when the store is now backed by a file,
  // which includes a corrupt file that was moved aside; false when it lives
  // in memory only (no path known).
  bool Open(const std::filesystem::path& path = {});
  // Saves unsaved values, then forgets all values and the file: the store
  // is empty and in memory only, as after the default constructor.
  void Close();
  // Backed by a file.
  bool IsOpen() const;
  // The store's file; empty when in memory only.
  std::filesystem::path Path() const;

  // The value of `key`, or `defaultValue` when absent.
  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const;
  std::int32_t GetInt(std::string_view key) const { return GetInt(key, 0); }
  bool HasKey(std::string_view key) const;
  // A key that is not valid UTF-8 is refused with a warning.
  void SetInt(std::string_view key, std::int32_t value);
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // All keys, in byte order.
  std::vector<std::string> Keys() const;

  // Flushes to disk (see Durability above). Returns true when the file now
  // holds every value (also when nothing had changed). On failure a warning
  // names the file and the reason, the values stay in memory and the next
  // Save tries again. A store in memory only returns false.
  bool Save();
  // Values changed since the last successful Save.
  bool HasUnsavedChanges() const;

  // The store of the current runtime, as installed there by SetCurrent (a
  // service of the runtime, engine/core/Runtime.h). With none installed a
  // memory-only store is returned (and a warning logged once), so callers
  // never get a null store. SetCurrent(nullptr) uninstalls; a store that is
  // destroyed while installed uninstalls itself. The caller owns the store.
  // Without a runtime SetCurrent installs nothing (a warning says so).
  static Preferences& Current();
  static void SetCurrent(Preferences* store);

  // ---- test hooks (engine-internal) -------------------------------------
  // The next Save stops at `point` as if the process had died there: the
  // temporary file is left as it is, the store file is untouched, and this
  // instance goes dead (empty, memory only, saves nothing on destruction).
  enum class CrashPointInternal {
    None,
    MidTempWrite,   // half of the new text written to the temporary file
    BeforeRename,   // temporary file complete and synced, not yet renamed
  };
  void SimulateCrashInNextSaveInternal(CrashPointInternal point);

 private:
  void OpenLocked(const std::filesystem::path& path);
  void LoadLocked();
  void MoveAsideLocked(const std::string& reason);
  bool SaveLocked();
  void CloseLocked();
  void NoteLocked(LogLevel level, std::string text);
  void EmitNotes();

  mutable std::mutex mutex_;
  std::map<std::string, std::int32_t, std::less<>> values_;
  std::filesystem::path path_;
  bool dirty_ = false;
  // False when a bad file could not be moved aside: we must not overwrite it.
  bool writable_ = true;
  bool warnedNotSaving_ = false;
  CrashPointInternal crashPoint_ = CrashPointInternal::None;
  std::vector<LogLine> notes_;  // log lines waiting for the lock to be released
};

}  // namespace engine
