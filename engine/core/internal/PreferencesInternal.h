#pragma once
// PreferencesInternal: seams of the preferences store for its tests, not for
// game code.
#include <chrono>
#include <functional>
#include <utility>

#include "engine/core/Preferences.h"

namespace engine {

struct PreferencesInternal {
  using CrashPoint = Preferences::CrashPoint;
  // The next Save stops at `point` as if the process had died there: the
  // temporary file is left as it is, the store file is untouched, the lock
  // is released, and `prefs` goes dead (empty, memory only, saves nothing
  // on destruction).
  static void SimulateCrashInNextSave(Preferences& prefs, CrashPoint point) { prefs.SimulateCrashInNextSave(point); }
  // For every store of the process: how long a read or a save waits for
  // another game's lock (2 s; 0 ms brings the default back).
  static void SetLockWait(std::chrono::milliseconds wait) { Preferences::SetLockWait(wait); }
  // A call, on the thread that found the lock taken, with the wait it is
  // about to allow (nullptr: none), so that tests wait on it, not the clock.
  static void SetLockBusyObserver(std::function<void(std::chrono::milliseconds)> observer) {
    Preferences::SetLockBusyObserver(std::move(observer));
  }
};

}  // namespace engine
