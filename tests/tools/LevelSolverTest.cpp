// LevelSolver's limits: a search asked to stay inside a band ends once the
// figures are sure to leave it, says which figure, and otherwise runs as far
// and finds what a search without limits finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/TinyRoom.h"
#include "engine/core/Log.h"
#include "game/core/GameStatics.h"
#include "tools/solve/LevelSolver.h"

namespace {

namespace fs = std::filesystem;

class LevelSolverTest : public ::testing::Test {
 protected:
  LevelSolverTest() {
    dir = ::testing::TempDir() + "quindle_level_solver_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~LevelSolverTest() override { fs::remove_all(dir); }

  SolverReport Solve(const std::string& scene, const SolverOptions::Limits& limits) {
    const std::string path = dir + "/Room.json";
    std::ofstream(path) << scene;
    GameStatics::ResetAll();
    SolverOptions o;
    o.sceneFile = path;
    o.limits = limits;
    SolverReport r = LevelSolver(o).Solve();
    EXPECT_TRUE(r.loaded) << r.error;
    return r;
  }

  engine::LogCapture log;
  std::string dir;
};

SolverOptions::Limits Limits(int maxDeadEnds, int minViews, double minWin, double maxWin) {
  SolverOptions::Limits l;
  l.maxDeadEnds = maxDeadEnds;
  l.minViews = minViews;
  l.minRandomWin = minWin;
  l.maxRandomWin = maxWin;
  return l;
}

}  // namespace

TEST_F(LevelSolverTest, EndsOnceTheFiguresLeaveTheLimitsAndNamesTheFigure) {
  // The tiny room always wins in three views. With TargetB of a colour no
  // wall has, every order strands it: one dead end, no win.
  const std::string winnable = e2e::TinyRoomJson(), stuck = e2e::TinyRoomJson("Plum");
  const SolverReport whole = Solve(winnable, {});
  ASSERT_TRUE(whole.solvable);
  ASSERT_EQ(whole.shortestWin, 3);
  ASSERT_EQ(whole.randomWinChance, 1.0);
  const SolverReport wholeStuck = Solve(stuck, {});
  ASSERT_FALSE(wholeStuck.solvable);
  ASSERT_EQ(wholeStuck.deadEnds, 1);

  struct Case {
    const char* name;
    const std::string& scene;
    SolverOptions::Limits limits;
    std::string outside;  // how the reason starts; empty: runs to the end
  };
  const Case cases[] = {
      {"inside every limit", winnable, Limits(0, 3, 0.5, 1), ""},
      {"a win in too few views", winnable, Limits(1 << 30, 4, 0, 1), "a win in 3 views"},
      {"random play wins too often", winnable, Limits(1 << 30, 0, 0, 0.5), "random play wins at least"},
      {"random play wins too seldom", stuck, Limits(1 << 30, 0, 0.6, 1), "random play wins at most"},
      {"too many dead ends", stuck, Limits(0, 0, 0, 1), "1 dead end"},
      {"dead ends inside the limit", stuck, Limits(1, 0, 0, 1), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SolverReport r = Solve(c.scene, c.limits);
    const SolverReport& full = &c.scene == &winnable ? whole : wholeStuck;
    EXPECT_EQ(r.outside.substr(0, c.outside.size()), c.outside) << r.outside;
    EXPECT_EQ(r.outside.empty(), c.outside.empty()) << r.outside;
    if (r.outside.empty()) {
      // Nothing ended it: the same search, the same graph and runs.
      EXPECT_EQ(r.statesExplored, full.statesExplored);
      EXPECT_EQ(r.deadEnds, full.deadEnds);
      EXPECT_EQ(r.randomWinChance, full.randomWinChance);
      EXPECT_EQ(r.runs.size(), full.runs.size());
    } else {
      EXPECT_LE(r.statesExplored, full.statesExplored);
      EXPECT_TRUE(r.runs.empty());
    }
  }
}
