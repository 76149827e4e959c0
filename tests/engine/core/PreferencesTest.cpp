#include <gtest/gtest.h>

#include <future>

#include <signal.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#ifndef __EMSCRIPTEN__
#include <sys/inotify.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/internal/PreferencesInternal.h"
#include "engine/core/Runtime.h"
#include "support/TextFile.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using testsupport::ReadText;

void WriteFile(const fs::path& p, const std::string& text) { testsupport::WriteText(p, text); }

// Every test gets its own folder, and QUINDLE_PREFS points into it, so no
// test can reach a player's store even through DefaultPath().
class PreferencesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "quindle-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ / "prefs.json";
    for (const char* name : {"QUINDLE_PREFS", "XDG_DATA_HOME", "HOME"}) {
      const char* v = getenv(name);
      savedEnv_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("QUINDLE_PREFS", (dir_ / "from-env.json").c_str(), 1);
  }
  void TearDown() override {
    PreferencesInternal::SetLockWait(std::chrono::milliseconds(0));
    PreferencesInternal::SetLockBusyObserver(nullptr);
    for (auto& [name, value] : savedEnv_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Files in the folder whose names start with `prefix`.
  std::vector<fs::path> FilesStartingWith(const std::string& prefix) const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
  }

  fs::path dir_;
  fs::path file_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

TEST_F(PreferencesTest, ValuesSurviveSaveAndReopenWithAnyKeyText) {
  const std::vector<std::pair<std::string, std::int32_t>> entries = {
      {"Quindle::1::LevelCompleted::Level3", 1},
      {"quindle::1::levelcompleted::level3", 2},  // case matters
      {"HintReminderSeen", 7},
      {"", -1},
      {"quote \" backslash \\ newline \n tab \t", 42},
      {"Zoë ✓ 日本 😀", 3},
      {"min", std::numeric_limits<std::int32_t>::min()},
      {"max", std::numeric_limits<std::int32_t>::max()},
  };
  {
    Preferences prefs(file_);
    for (const auto& [k, v] : entries) prefs.SetInt(k, v);
    EXPECT_TRUE(prefs.HasUnsavedChanges());
    EXPECT_TRUE(prefs.Save());
    EXPECT_FALSE(prefs.HasUnsavedChanges());
  }
  Preferences again(file_);
  EXPECT_EQ(again.Keys().size(), entries.size());
  for (const auto& [k, v] : entries) {
    EXPECT_TRUE(again.HasKey(k)) << k;
    EXPECT_EQ(again.GetInt(k, 99), v) << k;
  }
  // The file is plain JSON that a person (or a script) can read.
  nlohmann::json parsed = nlohmann::json::parse(ReadText(file_));
  EXPECT_EQ(parsed["Quindle::1::LevelCompleted::Level3"], 1);
  EXPECT_TRUE(FilesStartingWith("prefs.json.tmp").empty());
}

TEST_F(PreferencesTest, AbsentKeysGiveDefaultsAndDeletesAreSaved) {
  {
    Preferences prefs(file_);
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_EQ(prefs.GetInt("a"), 0);
    EXPECT_EQ(prefs.GetInt("a", -1), -1);
    prefs.SetInt("a", 5);
    prefs.SetInt("b", 6);
    prefs.SetInt("c", 7);
    prefs.DeleteKey("b");
    prefs.DeleteKey("never there");
    EXPECT_FALSE(prefs.HasKey("b"));
    EXPECT_EQ(prefs.GetInt("b", -1), -1);
  }  // destruction saves
  {
    Preferences prefs(file_);
    EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"a", "c"}));
    prefs.DeleteAll();
    EXPECT_TRUE(prefs.Keys().empty());
    EXPECT_EQ(prefs.GetInt("a", 1), 1);
    prefs.Close();  // an explicit close saves too
    EXPECT_FALSE(prefs.IsOpen());
  }
  Preferences prefs(file_);
  EXPECT_TRUE(prefs.Keys().empty());
  EXPECT_EQ(nlohmann::json::parse(ReadText(file_)), nlohmann::json::object());
}

TEST_F(PreferencesTest, MissingFoldersAreCreatedOnFirstSaveOnly) {
  fs::path deep = dir_ / "a" / "b" / "c" / "prefs.json";
  Preferences prefs(deep);
  EXPECT_TRUE(prefs.IsOpen());
  EXPECT_FALSE(fs::exists(dir_ / "a"));  // opening a fresh store writes nothing
  prefs.SetInt("k", 1);
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(nlohmann::json::parse(ReadText(deep))["k"], 1);
}

// A crash in the middle of a save leaves the old store, whichever step it
// interrupts; the next run reads the old values and saves normally again.
TEST_F(PreferencesTest, CrashDuringSaveLeavesTheOldStore) {
  for (auto point : {PreferencesInternal::CrashPoint::MidTempWrite, PreferencesInternal::CrashPoint::BeforeRename}) {
    SCOPED_TRACE(static_cast<int>(point));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    {
      Preferences prefs(file_);
      prefs.SetInt("Quindle::1::AudioEnabled", 1);
      prefs.SetInt("kept", 10);
      ASSERT_TRUE(prefs.Save());
    }
    const std::string before = ReadText(file_);
    {
      Preferences prefs(file_);
      prefs.SetInt("Quindle::1::AudioEnabled", 0);
      prefs.SetInt("new", 3);
      prefs.DeleteKey("kept");
      PreferencesInternal::SimulateCrashInNextSave(prefs, point);
      EXPECT_FALSE(prefs.Save());
    }  // the dead instance writes nothing more
    EXPECT_EQ(ReadText(file_), before);
    const auto leftover = FilesStartingWith("prefs.json.tmp-");  // the interrupted write is still there
    ASSERT_EQ(leftover.size(), 1u);

    LogCapture log;
    Preferences reopened(file_);
    EXPECT_EQ(reopened.GetInt("Quindle::1::AudioEnabled", -1), 1);
    EXPECT_EQ(reopened.GetInt("kept", -1), 10);
    EXPECT_FALSE(reopened.HasKey("new"));
    // Nobody else holds the lock, so no save is under way: it is removed.
    EXPECT_TRUE(log.Contains("prefs: " + leftover[0].string() + ": left over from an interrupted save; removed"));
    EXPECT_TRUE(FilesStartingWith("prefs.json.tmp").empty());
    EXPECT_TRUE(FilesStartingWith("prefs.json.corrupt").empty());

    reopened.SetInt("new", 4);
    ASSERT_TRUE(reopened.Save());
    EXPECT_TRUE(FilesStartingWith("prefs.json.tmp").empty());
    EXPECT_EQ(nlohmann::json::parse(ReadText(file_))["new"], 4);
  }
}

TEST_F(PreferencesTest, BadFileIsKeptAsideAndDefaultsAreUsed) {
  struct Case {
    std::string content;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"{\"x\": 1, \"y\": }", "not valid JSON at byte 15"},
      {"{\"Quindle::1::AudioEnabled\": 1,", "not valid JSON at byte 32"},  // torn by someone else
      {"", "is empty"},
      {"[1, 2]", "not a JSON object"},
      {"17", "not a JSON object"},
      {std::string("\x00\xff\xfe", 3), "not valid JSON at byte 1"},
      // Out of range for the JSON library, which once aborted every start.
      {"{\"Quindle::1::AudioEnabled\": 1e400}",
       "not valid JSON at byte 30 (line 1, column 30: number too large for a double: 1e400)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteFile(file_, c.content);

    LogCapture log;
    Preferences prefs(file_);
    EXPECT_TRUE(prefs.IsOpen());
    EXPECT_TRUE(prefs.Keys().empty());
    EXPECT_EQ(prefs.GetInt("Quindle::1::AudioEnabled", 1), 1);

    auto aside = FilesStartingWith("prefs.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), c.content);
    EXPECT_FALSE(fs::exists(file_));
    // "prefs.json.corrupt-" + YYYYMMDD-HHMMSS
    EXPECT_EQ(aside[0].filename().string().size(), std::string("prefs.json.corrupt-").size() + 15);

    auto warnings = log.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    // The reason may go on with the parser's own words.
    EXPECT_EQ(warnings[0].rfind("prefs: " + file_.string() + ": " + c.reason, 0), 0u) << warnings[0];
    EXPECT_TRUE(warnings[0].ends_with("; starting with defaults, the bad file is kept as " + aside[0].string()))
        << warnings[0];

    // Saving afterwards makes a fresh store and leaves the bad file alone.
    prefs.SetInt("a", 1);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(ReadText(aside[0]), c.content);
    EXPECT_EQ(nlohmann::json::parse(ReadText(file_))["a"], 1);
  }
}

TEST_F(PreferencesTest, SecondCorruptionInTheSameSecondGetsItsOwnName) {
  WriteFile(file_, "garbage one");
  { Preferences prefs(file_); }
  WriteFile(file_, "garbage two");
  { Preferences prefs(file_); }
  auto aside = FilesStartingWith("prefs.json.corrupt-");
  ASSERT_EQ(aside.size(), 2u);
  std::set<std::string> contents{ReadText(aside[0]), ReadText(aside[1])};
  EXPECT_EQ(contents, (std::set<std::string>{"garbage one", "garbage two"}));
}

// A folder (or device, socket, pipe, or a link to one) given as the store
// was taken for a corrupt file and renamed away with all it held.
TEST_F(PreferencesTest, PathsThatAreNotFilesAreNeverTouched) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string says;
  };
  const fs::path elsewhere = dir_ / "elsewhere";
  const std::vector<Case> cases = {
      {"folder",
       [](const fs::path& p) {
         fs::create_directories(p / "inside");
         WriteFile(p / "inside" / "note.txt", "keep me");
       },
       "is a folder, not a preferences file"},
      {"link to a folder",
       [&](const fs::path& p) {
         fs::create_directories(elsewhere);
         WriteFile(elsewhere / "note.txt", "keep me");
         fs::create_directory_symlink(elsewhere, p);
       },
       "is a link to a folder, not a preferences file"},
      // The null device through a link, so that a fault here could only ever
      // rename the link.
      {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
       "is a link to a device, not a preferences file"},
      {"pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "is a pipe, not a preferences file"},
      {"dangling link", [&](const fs::path& p) { fs::create_symlink(dir_ / "nothing-here", p); },
       "is a link that leads nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(file_);
    auto listing = [&] {
      std::vector<std::string> names;
      for (const auto& e : fs::recursive_directory_iterator(dir_)) {
        std::error_code ec;
        names.push_back(e.path().string() +
                        (fs::is_symlink(e.symlink_status()) ? " -> " + fs::read_symlink(e.path(), ec).string() : ""));
      }
      std::sort(names.begin(), names.end());
      return names;
    };
    const auto before = listing();

    LogCapture log;
    {
      Preferences prefs(file_);
      prefs.SetSaveEachChange(true);
      EXPECT_FALSE(prefs.IsOpen());
      prefs.SetInt("Quindle::1::LevelCompleted::Level1", 1);  // the game goes on
      EXPECT_EQ(prefs.GetInt("Quindle::1::LevelCompleted::Level1"), 1);
      EXPECT_FALSE(prefs.Save());
    }
    EXPECT_EQ(listing(), before);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text.rfind("prefs: " + file_.string() + ": " + c.says, 0), 0u) << log.Lines()[0].text;
    if (fs::exists(elsewhere)) {
      EXPECT_EQ(ReadText(elsewhere / "note.txt"), "keep me");
    }
  }
}

// A link to a regular file is followed: the link stays, the file it leads
// to is the store.
TEST_F(PreferencesTest, LinkToAFileIsFollowed) {
  const fs::path real = dir_ / "real" / "store.json";
  fs::create_directories(real.parent_path());
  WriteFile(real, "{\"a\": 1}");
  fs::create_symlink(real, file_);
  {
    Preferences prefs(file_);
    EXPECT_EQ(prefs.GetInt("a"), 1);
    prefs.SetInt("b", 2);
    EXPECT_TRUE(prefs.Save());
  }
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(nlohmann::json::parse(ReadText(real)), nlohmann::json({{"a", 1}, {"b", 2}}));
}

TEST_F(PreferencesTest, ValuesOfTheWrongTypeAreSkippedOneByOne) {
  WriteFile(file_, R"({
    "good": 5,
    "min": -2147483648,
    "max": 2147483647,
    "text": "1",
    "float": 1.5,
    "whole float": 1.0,
    "too big": 2147483648,
    "too small": -2147483649,
    "huge": 123456789012345678901234567890,
    "flag": true,
    "nothing": null,
    "list": [1],
    "nested": {"a": 1}
  })");
  LogCapture log;
  Preferences prefs(file_);
  EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"good", "max", "min"}));
  EXPECT_EQ(prefs.GetInt("min"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(prefs.GetInt("max"), std::numeric_limits<std::int32_t>::max());

  const std::string at = "prefs: " + file_.string() + ": key ";
  const std::vector<std::string> expected = {
      at + "\"flag\" holds a boolean, not a 32-bit integer; skipped",
      at + "\"float\" holds a float, not a 32-bit integer; skipped",
      at + "\"huge\" holds a float, not a 32-bit integer; skipped",
      at + "\"list\" holds an array, not a 32-bit integer; skipped",
      at + "\"nested\" holds an object, not a 32-bit integer; skipped",
      at + "\"nothing\" holds null, not a 32-bit integer; skipped",
      at + "\"text\" holds a string, not a 32-bit integer; skipped",
      at + "\"too big\" holds 2147483648, outside the 32-bit integer range; skipped",
      at + "\"too small\" holds -2147483649, outside the 32-bit integer range; skipped",
      at + "\"whole float\" holds a float, not a 32-bit integer; skipped",
  };
  EXPECT_EQ(log.Texts(LogLevel::Warning), expected);
  EXPECT_TRUE(FilesStartingWith("prefs.json.corrupt").empty());  // the file as a whole was fine
}

TEST_F(PreferencesTest, FailedSaveIsSaidAtStartAndRetried) {
  fs::path blocked = dir_ / "blocker" / "prefs.json";
  WriteFile(dir_ / "blocker", "a file where the folder should be");
  LogCapture log;
  Preferences prefs(blocked);
  // Said when the store opens, not first at the end of the run.
  ASSERT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
  EXPECT_EQ(log.Texts(LogLevel::Warning)[0].rfind(
                "prefs: " + blocked.string() + ": could not save (cannot create the folder", 0),
            0u)
      << log.Texts(LogLevel::Warning)[0];
  prefs.SetInt("a", 1);
  EXPECT_FALSE(prefs.Save());
  EXPECT_FALSE(prefs.Save());
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);  // once per run of failures
  EXPECT_TRUE(prefs.HasUnsavedChanges());
  EXPECT_EQ(prefs.GetInt("a"), 1);

  fs::remove(dir_ / "blocker");
  EXPECT_TRUE(prefs.Save());
  EXPECT_TRUE(log.Contains("prefs: " + blocked.string() + ": saved again"));
  EXPECT_EQ(nlohmann::json::parse(ReadText(blocked))["a"], 1);
}

// A full disk (a file size limit of 0 bytes, which holds for root too) and a
// read-only folder: said at start-up, the old file kept as it was, the game
// plays on, and the exit says what is lost.
TEST_F(PreferencesTest, FullOrReadOnlyFolderKeepsTheOldFile) {
  struct Case {
    const char* what;
    std::function<void()> block, unblock;
  };
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous = signal(SIGXFSZ, SIG_IGN);
  std::vector<Case> cases = {
      {"full",
       [&] {
         rlimit none = saved;
         none.rlim_cur = 0;
         ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
       },
       [&] { setrlimit(RLIMIT_FSIZE, &saved); }},
  };
  if (geteuid() != 0)  // root writes into read-only folders
    cases.push_back({"read-only", [&] { fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec); },
                     [&] { fs::permissions(dir_, fs::perms::owner_all); }});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(file_, "{\"Quindle::1::LevelCompleted::Level1\": 1}");
    const std::string before = ReadText(file_);
    LogCapture log;
    c.block();
    {
      Preferences prefs(file_);
      prefs.SetSaveEachChange(true);
      EXPECT_EQ(prefs.GetInt("Quindle::1::LevelCompleted::Level1"), 1);
      auto warnings = log.Texts(LogLevel::Warning);
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find("could not save (cannot write in " + dir_.string()), std::string::npos) << warnings[0];
      EXPECT_NE(warnings[0].find("the file keeps what it held"), std::string::npos) << warnings[0];
      prefs.SetInt("Quindle::1::LevelCompleted::Level2", 1);
      EXPECT_EQ(prefs.GetInt("Quindle::1::LevelCompleted::Level2"), 1);
      EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
    }
    c.unblock();
    EXPECT_TRUE(log.ContainsSubstring("could not save at exit"));
    EXPECT_EQ(ReadText(file_), before);
    EXPECT_TRUE(FilesStartingWith("prefs.json.tmp").empty());
    EXPECT_TRUE(FilesStartingWith("prefs.json.corrupt").empty());
  }
  signal(SIGXFSZ, previous);
}

// Two games on one store: each save writes only what its store changed, on
// top of what the file holds now.
TEST_F(PreferencesTest, SavesOfTwoStoresMerge) {
  const std::string done1 = "Quindle::1::LevelCompleted::Level1", done2 = "Quindle::1::LevelCompleted::Level2";
  const std::string last = "Quindle::1::LastLevelCompleted", audio = "Quindle::1::AudioEnabled";
  WriteFile(file_, "{\"" + audio + "\": 1, \"old\": 3}");
  Preferences a(file_), b(file_);
  for (Preferences* p : {&a, &b}) p->KeepLargest(last);

  a.SetInt(done1, 1);
  a.SetInt(last, 5);
  a.SetInt(audio, 0);
  ASSERT_TRUE(a.Save());
  b.SetInt(done2, 1);
  b.SetInt(last, 2);  // b never saw a's 5: progress does not go back
  b.DeleteKey("old");
  ASSERT_TRUE(b.Save());

  const nlohmann::json expected = {{done1, 1}, {done2, 1}, {last, 5}, {audio, 0}};
  EXPECT_EQ(nlohmann::json::parse(ReadText(file_)), expected);
  // After its save b sees what a saved.
  EXPECT_EQ(b.GetInt(done1), 1);
  EXPECT_EQ(b.GetInt(audio, 1), 0);
  EXPECT_EQ(b.GetInt(last), 5);

  // Without KeepLargest the later save wins, and an explicit reset resets.
  a.SetInt(audio, 1);
  ASSERT_TRUE(a.Save());
  EXPECT_EQ(nlohmann::json::parse(ReadText(file_))[audio], 1);
  b.DeleteAll();
  b.SetInt(audio, 0);
  ASSERT_TRUE(b.Save());
  EXPECT_EQ(nlohmann::json::parse(ReadText(file_)), nlohmann::json({{audio, 0}}));
  a.Close();  // nothing unsaved: a writes nothing back
  EXPECT_EQ(nlohmann::json::parse(ReadText(file_)), nlohmann::json({{audio, 0}}));
}

TEST_F(PreferencesTest, SaveEachChangeWritesAtOnce) {
  Preferences prefs(file_);
  prefs.SetSaveEachChange(true);
  auto onDisk = [&] { return nlohmann::json::parse(ReadText(file_)); };
  prefs.SetInt("a", 1);
  EXPECT_EQ(onDisk(), nlohmann::json({{"a", 1}}));
  prefs.SetInt("b", 2);
  prefs.DeleteKey("a");
  EXPECT_EQ(onDisk(), nlohmann::json({{"b", 2}}));
  EXPECT_FALSE(prefs.HasUnsavedChanges());
  prefs.DeleteAll();
  EXPECT_EQ(onDisk(), nlohmann::json::object());
}

// A store that looks torn while another process is saving is only moved
// aside when it is still bad once that save is over (the lock is ours).
TEST_F(PreferencesTest, TornStoreIsReadAgainUnderTheLock) {
  int lock = open((file_.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  WriteFile(file_, "{\"Quindle::1::LevelCompleted::Level1\": 1,");  // someone mid-write
  // The reader says when it finds the lock taken; it may wait a minute, so a
  // slow machine cannot make it give up before the save below is over.
  std::promise<void> waiting;
  PreferencesInternal::SetLockWait(std::chrono::minutes(1));
  PreferencesInternal::SetLockBusyObserver([&](std::chrono::milliseconds) { waiting.set_value(); });
  std::int32_t seen = -1;
  std::thread reader([&] { seen = Preferences(file_).GetInt("Quindle::1::LevelCompleted::Level1", -1); });
  waiting.get_future().wait();
  WriteFile(file_, "{\"Quindle::1::LevelCompleted::Level1\": 1}");
  flock(lock, LOCK_UN);
  close(lock);
  reader.join();
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(FilesStartingWith("prefs.json.corrupt").empty());
}

// A game stopped mid-save keeps the lock: a save that cannot get it fails and
// tries again later, rather than write a file the stopped game's rename
// would then replace with its older one.
TEST_F(PreferencesTest, SaveWaitsForTheLockAndFailsWhileItIsHeld) {
  WriteFile(file_, "{\"a\": 1}");
  Preferences prefs(file_);
  int lock = open((file_.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  LogCapture log;
  std::vector<std::chrono::milliseconds> waits;  // what each try was ready to wait
  PreferencesInternal::SetLockWait(std::chrono::seconds(1));
  PreferencesInternal::SetLockBusyObserver([&](std::chrono::milliseconds w) { waits.push_back(w); });
  prefs.SetInt("b", 2);
  EXPECT_FALSE(prefs.Save());
  EXPECT_TRUE(log.ContainsSubstring("could not save (another game has held the store's lock for 1 s)"));
  EXPECT_EQ(ReadText(file_), "{\"a\": 1}");
  // The next tries only look, so a game that saves each change does not
  // stall a frame for the whole wait at every change.
  prefs.SetInt("c", 3);
  EXPECT_FALSE(prefs.Save());
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(1), std::chrono::milliseconds(0)}));
  prefs.DeleteKey("c");
  close(lock);  // the holder goes on, or dies
  EXPECT_TRUE(prefs.Save());
  EXPECT_EQ(nlohmann::json::parse(ReadText(file_)), nlohmann::json({{"a", 1}, {"b", 2}}));
}

// A lock that changes hands, or whose holder keeps landing saves, is a busy
// store, not a stopped game: the wait starts again each time the file is
// replaced, and the save goes through once the lock is free. (On a loaded
// machine, a queue of savers used to outlast the wait and lose values.)
TEST_F(PreferencesTest, SavesKeepWaitingWhileOthersKeepLandingTheirs) {
  WriteFile(file_, "{\"a\": 1}");
  Preferences prefs(file_);
  LogCapture log;
  PreferencesInternal::SetLockWait(std::chrono::milliseconds(300));
  std::promise<void> locked;
  std::thread busy([&] {
    const int lock = open((file_.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    flock(lock, LOCK_EX);
    locked.set_value();
    // Three waits' worth of saves, one every 30 ms.
    for (int i = 0; i < 30; ++i) {
      const fs::path temp = dir_ / ("other-" + std::to_string(i));
      WriteFile(temp, "{\"a\": 1, \"other\": " + std::to_string(i) + "}");
      fs::rename(temp, file_);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    close(lock);
  });
  locked.get_future().wait();
  const auto started = std::chrono::steady_clock::now();
  prefs.SetInt("b", 2);
  EXPECT_TRUE(prefs.Save());
  EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(600)) << "it waited the others out";
  busy.join();
  EXPECT_TRUE(log.Texts(LogLevel::Warning).empty());
  EXPECT_EQ(nlohmann::json::parse(ReadText(file_)), nlohmann::json({{"a", 1}, {"other", 29}, {"b", 2}}));
}

// A store opened while another game keeps the lock writes nothing beside the
// file: a probe written without the lock would be taken for the leftover of a
// dead save by whoever gets the lock next, and removed under its writer.
TEST_F(PreferencesTest, AStoreOpenedWhileTheLockIsKeptWritesNothingBesideTheFile) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "no inotify in the browser's file system";
#else
  WriteFile(file_, "{\"a\": 1}");
  const int lock = open((file_.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  PreferencesInternal::SetLockWait(std::chrono::milliseconds(100));
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_CREATE), 0);
  {
    LogCapture log;
    Preferences prefs(file_);
    EXPECT_EQ(prefs.GetInt("a"), 1);
  }
  std::vector<std::string> created;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
    for (char* at = events; at < events + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(at);
      if (e->len) created.emplace_back(e->name);
      at += sizeof(inotify_event) + e->len;
    }
  close(watch);
  close(lock);
  EXPECT_EQ(created, std::vector<std::string>{}) << "files made without the lock";
#endif
}

// Several stores saving into one file at once while others open it: every
// read finds a whole store (none is moved aside as corrupt), and at the end
// every writer's last values are there. With one shared temporary file and
// no lock, readers saw torn stores and moved them aside.
TEST_F(PreferencesTest, ConcurrentSavesAndReadsNeverTearOrLoseValues) {
  constexpr int kWriters = 4, kRounds = 40;
  LogCapture log;
  std::atomic<bool> writing{true};
  std::atomic<int> reads{0};
  std::vector<std::thread> threads;
  threads.reserve(kWriters);
  for (int w = 0; w < kWriters; ++w)
    threads.emplace_back([&, w] {
      Preferences prefs(file_);
      prefs.SetSaveEachChange(true);
      for (int r = 1; r <= kRounds; ++r) prefs.SetInt("writer" + std::to_string(w), r);
    });
  std::thread reader([&] {
    while (writing) {
      Preferences prefs(file_);
      ++reads;
    }
  });
  for (auto& t : threads) t.join();
  writing = false;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_TRUE(FilesStartingWith("prefs.json.corrupt").empty());
  EXPECT_TRUE(FilesStartingWith("prefs.json.tmp").empty());
  // Nobody's file in progress was taken for the leftover of a dead save.
  EXPECT_FALSE(log.ContainsSubstring("left over from an interrupted save"));
  EXPECT_TRUE(log.Texts(LogLevel::Warning).empty());
  const nlohmann::json stored = nlohmann::json::parse(ReadText(file_));
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(stored.value("writer" + std::to_string(w), 0), kRounds) << stored.dump();
}

TEST_F(PreferencesTest, KeyThatIsNotUtf8IsRefused) {
  Preferences prefs(file_);
  LogCapture log;
  prefs.SetInt("bad\xff", 1);
  EXPECT_FALSE(prefs.HasKey("bad\xff"));
  EXPECT_FALSE(prefs.HasUnsavedChanges());
  EXPECT_EQ(log.Texts(LogLevel::Warning).size(), 1u);
  EXPECT_TRUE(log.ContainsSubstring("is not valid UTF-8 (byte 3); not stored"));
}

TEST_F(PreferencesTest, PathComesFromArgumentThenEnvironment) {
  struct Case {
    const char* quindlePrefs;
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"/x/p.json", "/xdg", "/home/u", "/x/p.json"},
      {nullptr, "/xdg", "/home/u", "/xdg/quindle/prefs.json"},
      {"", "/xdg", "/home/u", "/xdg/quindle/prefs.json"},
      {nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/quindle/prefs.json"},
      {nullptr, nullptr, "/home/u", "/home/u/.local/share/quindle/prefs.json"},
      {nullptr, nullptr, nullptr, ""},
  };
  auto set = [](const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  };
  for (const Case& c : cases) {
    set("QUINDLE_PREFS", c.quindlePrefs);
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(Preferences::DefaultPath(), c.expected);
  }

  // An explicit path beats the environment.
  setenv("QUINDLE_PREFS", (dir_ / "from-env.json").c_str(), 1);
  EXPECT_EQ(Preferences(file_).Path(), file_);
  EXPECT_EQ(Preferences(fs::path()).Path(), dir_ / "from-env.json");

  // Nowhere to keep the file: memory only, with one warning.
  unsetenv("QUINDLE_PREFS");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  LogCapture log;
  Preferences memoryOnly;
  EXPECT_FALSE(memoryOnly.Open());
  memoryOnly.SetInt("a", 2);
  EXPECT_EQ(memoryOnly.GetInt("a"), 2);
  EXPECT_FALSE(memoryOnly.Save());
  EXPECT_FALSE(memoryOnly.Save());
  EXPECT_EQ(log.Texts(LogLevel::Warning),
            (std::vector<std::string>{
                "prefs: neither QUINDLE_PREFS, XDG_DATA_HOME nor HOME is set; preferences are kept for this run only",
                "prefs: this store has no file; its values are kept for this run only"}));
}

TEST_F(PreferencesTest, CurrentStoreIsInstalledAndUninstalledWithItsOwner) {
  Runtime rt;
  {
    Preferences prefs(file_);
    Preferences::SetCurrent(&prefs);
    EXPECT_EQ(&Preferences::Current(), &prefs);
    Preferences::Current().SetInt("via current", 3);
    EXPECT_EQ(prefs.GetInt("via current"), 3);
  }  // destroyed while installed
  LogCapture log;
  Preferences& fallback = Preferences::Current();
  EXPECT_FALSE(fallback.IsOpen());
  fallback.SetInt("x", 1);  // usable, just not saved
  EXPECT_EQ(fallback.GetInt("x"), 1);
  Preferences::Current();
  EXPECT_EQ(log.Count("prefs: no preferences store is installed; using one that keeps values for this run only"), 1u);
  EXPECT_EQ(Preferences(file_).GetInt("via current"), 3);
}

}  // namespace
