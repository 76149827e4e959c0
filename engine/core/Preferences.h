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
// A path that names something other than a regular file (a folder, a device,
// a socket, a pipe, or a link to one of them or to nothing) is never
// renamed, deleted or written: the store says so once and keeps its values
// in memory. A link to a regular file is followed; the file it leads to is
// the store.
//
// Durability: Save writes a temporary file of its own beside the store (same
// folder, name + ".tmp-<process>-<n>"), syncs it to disk and renames it over
// the store, so a crash at any moment leaves either the old or the new
// store, never a mix. A written value is visible to reads at once; it
// reaches the disk at the next Save, at once when SetSaveEachChange is on
// (the game's setting), or at Close / destruction at the latest.
//
// Several processes on one store: every read and save of the file happens
// under an advisory lock (flock on name + ".lock"). A save rereads the store
// under the lock and writes only the keys this store changed since it last
// saved, on top of what the file holds, so two running games never erase
// each other's values; afterwards this store sees the other's values too.
// A key named in KeepLargest (progress counters) never goes backwards in
// that merge: the larger of the file's and this store's value is kept. An
// explicit DeleteKey or DeleteAll still deletes.
//
// Bad content never stops the game: a file that is corrupt when read under
// the lock is reported with one warning line naming it, renamed aside to
// "<name>.corrupt-YYYYMMDD-HHMMSS" (never silently overwritten), and the
// store starts with defaults; a value that is not a 32-bit integer is
// skipped with a warning naming key and file. A folder where saving cannot
// work (read-only, full, no rights) is reported when the store is opened;
// the game plays on, the old file stays as it is, and each later save tries
// again, reporting once per run of failures.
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
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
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
  ~Preferences();  // NOLINT(bugprone-exception-escape): see the source
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // Loads the store from `path` (empty: DefaultPath()), closing the one
  // open before. A missing file (and missing folders) is a fresh store, made
  // on the first Save. Returns true when the store is now backed by a file,
  // which includes a corrupt file that was moved aside; false when it lives
  // in memory only (no path known, or a path that is not a preferences
  // file).
  bool Open(const std::filesystem::path& path = {});
  // Saves unsaved values, then forgets all values and the file: the store
  // is empty and in memory only, as after the default constructor. The
  // settings below are kept.
  void Close();
  // Backed by a file.
  bool IsOpen() const;
  // The store's file (a link already followed); empty when in memory only.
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

  // Flushes to disk (see Durability and Several processes above). Returns
  // true when the file now holds every value this store changed (also when
  // nothing had changed). On failure a warning names the file and the
  // reason (once until a save works again), the values stay in memory and
  // the next Save tries again. A store in memory only returns false.
  bool Save();
  // Values changed since the last successful Save.
  bool HasUnsavedChanges() const;

  // When on, every SetInt, DeleteKey and DeleteAll that changes something
  // saves at once, so a kill right after it loses nothing. Off by default.
  void SetSaveEachChange(bool on);
  // `key` holds progress that must never go backwards when saves of several
  // processes meet: the larger value wins the merge.
  void KeepLargest(std::string key);

  // The store of the current runtime, as installed there by SetCurrent (a
  // service of the runtime, engine/core/Runtime.h). With none installed a
  // memory-only store is returned (and a warning logged once), so callers
  // never get a null store. SetCurrent(nullptr) uninstalls; a store that is
  // destroyed while installed uninstalls itself. The caller owns the store.
  // Without a runtime SetCurrent installs nothing (a warning says so).
  static Preferences& Current();
  static void SetCurrent(Preferences* store);

 private:
  // Test seams; PreferencesInternal (engine/core/internal/) says what they do.
  friend struct PreferencesInternal;
  enum class CrashPoint {
    None,
    MidTempWrite,  // half of the new text written to the temporary file
    BeforeRename,  // temporary file complete and synced, not yet renamed
  };
  void SimulateCrashInNextSave(CrashPoint point);
  static void SetLockWait(std::chrono::milliseconds wait);
  static void SetLockBusyObserver(std::function<void(std::chrono::milliseconds)> observer);

  using Values = std::map<std::string, std::int32_t, std::less<>>;
  enum class ReadResult { Missing, Read, Bad, NotAFile };

  void OpenLocked(const std::filesystem::path& path);
  ReadResult ReadFileLocked(Values& out, std::string& reason, bool noteSkipped);
  void MoveAsideLocked(const std::string& reason);
  void RemoveLeftoverTempsLocked();
  void CheckWritableLocked();
  bool SaveLocked(bool atExit = false);
  bool WriteLocked(const Values& values, std::string& reason);
  void SaveFailedLocked(const std::string& reason, bool atExit);
  void ChangedLocked();
  void CloseLocked();
  void NoteLocked(LogLevel level, std::string text);
  void EmitNotes();

  mutable std::mutex mutex_;
  Values values_;
  // What this store changed since its last successful save: a value, or
  // nullopt for a deletion. `clearedAll_`: DeleteAll came first.
  std::map<std::string, std::optional<std::int32_t>, std::less<>> changes_;
  bool clearedAll_ = false;
  std::set<std::string, std::less<>> keepLargest_;
  bool saveEachChange_ = false;
  std::filesystem::path path_;
  // The path names something that is not a preferences file: nothing is
  // ever written there.
  bool notAFile_ = false;
  // False when a bad file could not be moved aside: we must not overwrite it.
  bool writable_ = true;
  bool warnedNotSaving_ = false;
  // The last save (or the start-up check) failed and said so; the next
  // failure stays quiet until a save works again.
  bool saveFailing_ = false;
  // The last save found the lock held for the whole wait.
  bool lockBusy_ = false;
  CrashPoint crashPoint_ = CrashPoint::None;
  std::vector<LogLine> notes_;  // log lines waiting for the lock to be released
};

}  // namespace engine
