// Progress on disk against the worst a player's machine does: the game killed
// at any moment, and two games running on one store.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "e2e/E2eSupport.h"
#include "support/TextFile.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using testsupport::ReadText;

// The game as a child process whose output is read line by line while it
// runs, so that it can be stopped or killed at a chosen moment.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string exe = QuindleExe();
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    fd_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  bool started() const { return pid_ > 0; }

  // Reads until a complete line satisfies `stop` (true), the output ends or
  // `timeout` passes (false).
  bool ReadUntil(const std::function<bool(const std::string&)>& stop, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      while (cursor_ < lines.size())
        if (stop(lines[cursor_++])) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
  }

  // SIGKILL, then everything the child printed before it died.
  void KillAndDrain() {
    kill(pid_, SIGKILL);
    while (ReadSome(1000)) {
    }
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  void Signal(int sig) { kill(pid_, sig); }

  // The exit status; output is read to its end first.
  int Wait() {
    while (ReadSome(60000)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Output() const {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
  }

  std::vector<std::string> lines;  // complete lines only

 private:
  // False at the end of the output or when nothing came within `ms`.
  bool ReadSome(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    partial_.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = partial_.find('\n')) != std::string::npos; partial_.erase(0, nl + 1))
      lines.push_back(partial_.substr(0, nl));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  size_t cursor_ = 0;  // the first line ReadUntil has not looked at
  std::string partial_;
};

bool IsEvent(const std::string& line) { return line.find("event ") != std::string::npos && TraceTime(line) >= 0; }
bool IsCompletion(const std::string& line) { return IsEvent(line) && line.find("event OnLevelCompleteRegistered(") != std::string::npos; }

// Completions whose handlers had all run when the output ended: a later
// event was raised after them.
int FinishedCompletions(const std::vector<std::string>& lines) {
  int finished = 0;
  bool open = false;
  for (const std::string& l : lines) {
    if (!IsEvent(l)) continue;
    if (open) ++finished;
    open = IsCompletion(l);
  }
  return finished;
}


class SaveDurabilityTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "quindle-durability-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    store_ = dir_ / "prefs.json";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Autoplay from Level1 into the scene after it, as a player would finish them.
  std::vector<std::string> PlayArgs(const std::string& seconds = "60") const {
    return {"--headless", "--scene", "Level1", "--autoplay", "--autoplay-levels", "2", "--trace-events",
            "--prefs", store_.string(), "--seconds", seconds};
  }

  fs::path dir_, store_;
};

// The scene the game opens after Level1: Level2, or the tutorial the game
// controller (assets/resources/GameFlow.json) lists before it.
std::string SecondScene() {
  std::ifstream in(std::string(QUINDLE_SOURCE_DIR) + "/assets/resources/GameFlow.json");
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  std::string second = "Level2";
  if (doc.is_object())
    for (const auto& c : doc.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "GameController") {
        const auto& f = c["fields"];
        if (f.contains("levels") && f["levels"].size() > 1) second = f["levels"][1]["_Scene"]["m_SceneName"];
        for (const auto& t : f.value("tutorials", nlohmann::json::array()))
          if (t["_Level"]["m_SceneName"] == second) second = t["_Tutorial"]["m_SceneName"];
      }
  return second;
}

const std::string kDone[] = {"Quindle::1::LevelCompleted::Level1", "Quindle::1::LevelCompleted::" + SecondScene()};

// Killed right after a level completed: the completion is on disk (it was
// written only at a normal exit).
TEST_F(SaveDurabilityTest, CompletionSurvivesAKillRightAfterIt) {
  Child game(PlayArgs());
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.ReadUntil(IsCompletion, std::chrono::seconds(60))) << game.Output();
  // The next event comes after every handler of the completion has run.
  ASSERT_TRUE(game.ReadUntil(IsEvent, std::chrono::seconds(60))) << game.Output();
  game.KillAndDrain();
  ASSERT_TRUE(fs::exists(store_)) << game.Output();
  nlohmann::json stored = nlohmann::json::parse(ReadText(store_));
  EXPECT_EQ(stored.value(kDone[0], 0), 1) << stored.dump();
}

// Killed at 200 seeded moments of a run: the store always reads back whole,
// the old content is kept, and every completion finished before the kill is
// there.
TEST_F(SaveDurabilityTest, StoreReadsBackWholeAfterKillsAtRandomMoments) {
  // The moments spread over one whole run by its progress, not by the clock,
  // so that a loaded machine moves them with the run: after a seeded number
  // of the lines a whole run prints, and a seeded sliver of time beyond.
  size_t runLines = 0;
  const auto runStart = std::chrono::steady_clock::now();
  {
    Child game(PlayArgs());
    ASSERT_EQ(game.Wait(), 0) << game.Output();
    runLines = game.lines.size();
  }
  const auto runUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - runStart);
  ASSERT_GT(runLines, 10u);
  std::mt19937 rng(20261224);
  std::uniform_int_distribution<size_t> afterLines(0, runLines);
  std::uniform_int_distribution<int> sliverUs(0, 2000);
  int withCompletion = 0, whole = 0;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    fs::remove(store_);
    const nlohmann::json old = {{"HintReminderSeen", i}};
    { std::ofstream(store_) << old.dump(2) << "\n"; }
    Child game(PlayArgs());
    ASSERT_TRUE(game.started());
    const size_t lines = afterLines(rng);
    const int sliver = sliverUs(rng);
    size_t seen = 0;
    if (lines > 0) game.ReadUntil([&](const std::string&) { return ++seen >= lines; }, std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::microseconds(sliver));
    game.KillAndDrain();

    nlohmann::json stored = nlohmann::json::parse(ReadText(store_), nullptr, false);
    ASSERT_TRUE(stored.is_object()) << "torn store: " << ReadText(store_);
    for (auto& [key, value] : stored.items()) EXPECT_TRUE(value.is_number_integer()) << key;
    EXPECT_EQ(stored.value("HintReminderSeen", -1), i);
    const int finished = FinishedCompletions(game.lines);
    for (int l = 0; l < std::min(finished, 2); ++l) EXPECT_EQ(stored.value(kDone[l], 0), 1) << game.Output();
    withCompletion += finished > 0;
    whole += stored.contains(kDone[1]);
  }
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".corrupt"), std::string::npos) << e.path();
  std::cout << "[ durability ] one run: " << runUs.count() / 1000 << " ms; kills: 200, after a finished completion: " << withCompletion
            << ", after both levels: " << whole << "\n";
  // The moments must reach into play, or the test proves little.
  EXPECT_GT(withCompletion, 20);
}

// Two games on one store, the first held still while the second plays both
// levels: when the first finishes its level, the second's progress is still
// there, and the last completed level does not go back.
TEST_F(SaveDurabilityTest, TwoGamesOnOneStoreKeepBothProgress) {
  // The first plays Level1 only, at a fine step that makes it slow.
  std::vector<std::string> firstArgs = PlayArgs("10");
  firstArgs.insert(firstArgs.end(), {"--fps", "1000"});
  Child first(firstArgs);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(first.ReadUntil([](const std::string& l) { return l.find("autoplay: scene Level1: playing") != std::string::npos; },
                              std::chrono::seconds(60)))
      << first.Output();
  // Stopped with its store open and nothing saved yet, and never in the
  // middle of a save (holding the store's lock).
  const std::string lockPath = store_.string() + ".lock";
  for (int tries = 0;; ++tries) {
    first.Signal(SIGSTOP);
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    if (free) break;
    ASSERT_LT(tries, 1000);
    first.Signal(SIGCONT);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

  Child second(PlayArgs());
  ASSERT_EQ(second.Wait(), 0) << second.Output();
  const nlohmann::json afterSecond = nlohmann::json::parse(ReadText(store_));
  ASSERT_EQ(afterSecond.value(kDone[1], 0), 1) << afterSecond.dump();
  const int lastCompleted = afterSecond.value("Quindle::1::LastLevelCompleted", -1);
  ASSERT_GE(lastCompleted, 1) << afterSecond.dump();

  first.Signal(SIGCONT);
  first.Wait();  // stopped by --seconds after its one level
  EXPECT_EQ(FinishedCompletions(first.lines), 1) << first.Output();
  const nlohmann::json stored = nlohmann::json::parse(ReadText(store_));
  EXPECT_EQ(stored.value(kDone[0], 0), 1) << stored.dump();
  EXPECT_EQ(stored.value(kDone[1], 0), 1) << stored.dump();
  EXPECT_EQ(stored.value("Quindle::1::LastLevelCompleted", -1), lastCompleted) << stored.dump();
}

}  // namespace

namespace {

// `--prefs` or QUINDLE_PREFS naming a folder: the game says so once, plays,
// and the folder with what it holds is untouched (it was renamed away).
TEST_F(SaveDurabilityTest, AFolderGivenAsTheStoreIsLeftAlone) {
  const fs::path folder = dir_ / "not-a-store";
  fs::create_directories(folder / "inside");
  { std::ofstream(folder / "inside" / "keep.txt") << "keep me"; }
  for (bool viaEnvironment : {false, true}) {
    SCOPED_TRACE(viaEnvironment ? "QUINDLE_PREFS" : "--prefs");
    std::vector<std::string> args = {"--headless", "--scene", "Level1", "--autoplay", "--seconds", "30"};
    if (!viaEnvironment) args.insert(args.end(), {"--prefs", folder.string()});
    else setenv("QUINDLE_PREFS", folder.c_str(), 1);
    Child game(args);
    game.Wait();
    unsetenv("QUINDLE_PREFS");
    int said = 0;
    for (const std::string& l : game.lines) said += l.find(folder.string() + ": is a folder, not a preferences file") != std::string::npos;
    EXPECT_EQ(said, 1) << game.Output();
    EXPECT_NE(game.Output().find("completed"), std::string::npos) << game.Output();  // the game played on
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) names.push_back(fs::relative(e.path(), dir_).string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"not-a-store", "not-a-store/inside", "not-a-store/inside/keep.txt"}));
    EXPECT_EQ(ReadText(folder / "inside" / "keep.txt"), "keep me");
  }
}

}  // namespace
