// SolverWorld, the state solver's world: a saved state comes back exactly
// when restored (the solver never replays), and a view whose removals would
// colour one wall two ways is left out of the graph.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "e2e/TinyRoom.h"
#include "engine/core/Log.h"
#include "game/core/GameStatics.h"
#include "tools/solve/SolverWorld.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class SolverWorldTest : public ::testing::Test {
 protected:
  SolverWorldTest() {
    dir = ::testing::TempDir() + "quindle_solver_world_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameStatics::ResetAll();
  }
  ~SolverWorldTest() override { fs::remove_all(dir); }

  bool Load(SolverWorld& world, const std::string& text) {
    const std::string path = dir + "/Room.json";
    std::ofstream(path) << text;
    SolverOptions o;
    o.sceneFile = path;
    std::string error;
    const bool ok = world.Load(o, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  engine::LogCapture log;
  std::string dir;
};

}  // namespace

TEST_F(SolverWorldTest, ARestoredStateIsTheSavedOneAndLeadsTheSameWay) {
  SolverWorld world;
  ASSERT_TRUE(Load(world, e2e::TinyRoomJson()));
  const SolverWorld::Snapshot root = world.Save();
  ASSERT_EQ(world.RemainingTargets(), 3);
  const std::vector<SolverWorld::Edge> edges = world.Expand(root);
  ASSERT_FALSE(edges.empty());
  // Expanding leaves the world where it was.
  EXPECT_EQ(SolverWorld::Key(world.Save()), SolverWorld::Key(root));
  for (const SolverWorld::Edge& e : edges) {
    world.Restore(e.child);
    EXPECT_EQ(SolverWorld::Key(world.Save()), SolverWorld::Key(e.child));
    EXPECT_EQ(world.RemainingTargets(), 3 - static_cast<int>(e.removals.size()));
    // The same state expands the same way whether reached or restored.
    const std::vector<SolverWorld::Edge> again = world.Expand(e.child);
    world.Restore(root);
    world.Restore(e.child);
    const std::vector<SolverWorld::Edge> restored = world.Expand(e.child);
    ASSERT_EQ(again.size(), restored.size());
    for (size_t i = 0; i < again.size(); ++i)
      EXPECT_EQ(SolverWorld::Key(again[i].child), SolverWorld::Key(restored[i].child));
  }
  world.Restore(root);
  EXPECT_EQ(world.RemainingTargets(), 3);
  // TargetC needs the ivory that TargetA's removal gives the north wall: no
  // first move removes it.
  for (const SolverWorld::Edge& e : edges)
    for (const SolverWorld::Removal& r : e.removals) EXPECT_NE(world.TargetName(r.target), "TargetC");
}

TEST_F(SolverWorldTest, RemovalsThatColourOneWallTwoWaysAreLeftOut) {
  // A second coral target beside TargetA in front of the same wall, leaving
  // teal where TargetA leaves ivory: seen together they go together, and the
  // game lets the timing of their checks decide the wall's colour.
  json scene = json::parse(e2e::TinyRoomJson());
  json& room = scene["objects"][2]["children"];
  json twin = e2e::Cube("TargetD", {2.0, 1.5, 4.5}, {0.6, 0.6, 0.6}, "Coral",
                        json::array({e2e::Target("northA", "Room/TargetD/Inner")}));
  twin["children"] = json::array({e2e::Cube("Inner", {0, 0, 0}, {0.5, 0.5, 0.5}, "Teal", json::array(), false)});
  room.push_back(twin);
  SolverWorld world;
  ASSERT_TRUE(Load(world, scene.dump()));
  const std::vector<SolverWorld::Edge> edges = world.Expand(world.Save());
  EXPECT_GT(world.ambiguousViews(), 0);
  for (const SolverWorld::Edge& e : edges) {
    bool a = false, d = false;
    for (const SolverWorld::Removal& r : e.removals) {
      a |= world.TargetName(r.target) == "TargetA";
      d |= world.TargetName(r.target) == "TargetD";
    }
    EXPECT_FALSE(a && d) << "a view that removes both coral targets at once";
  }
}

TEST_F(SolverWorldTest, ChecksKeptFromOtherStatesGiveWhatAFreshWorldFinds) {
  // A world expands every state of the level in the order found, and
  // another the other way, so that removed targets come back as it goes,
  // each answering many views from checks kept in other states; each state
  // must expand as in a world that has seen nothing else. In the tiny room TargetC only blends once
  // TargetA's removal has painted the north wall ivory; in the second room
  // a coral block stands before TargetB from the low western views, so that
  // B's views there come and go with it.
  json screened = json::parse(e2e::TinyRoomJson());
  screened["objects"][2]["children"].push_back(
      e2e::Cube("Screen", {-3.2, 1.5, -3.5}, {0.4, 0.4, 0.4}, "Coral", json::array({e2e::Target("northA")})));
  for (const std::string& room : {e2e::TinyRoomJson(), screened.dump()}) {
    std::vector<SolverWorld::Snapshot> order;
    {
      SolverWorld scout;
      ASSERT_TRUE(Load(scout, room));
      std::vector<SolverWorld::Snapshot> todo = {scout.Save()};
      std::set<std::string> seen = {SolverWorld::Key(todo[0])};
      while (!todo.empty()) {
        SolverWorld::Snapshot s = todo.back();
        todo.pop_back();
        order.push_back(s);
        for (const SolverWorld::Edge& e : scout.Expand(s))
          if (seen.insert(SolverWorld::Key(e.child)).second) todo.push_back(e.child);
      }
    }
    ASSERT_GE(order.size(), 4u);
    // Each state's edges, yaw and pitch, removals and receivers, as text.
    auto describe = [](SolverWorld& world, const SolverWorld::Snapshot& s, std::set<std::string>* removed) {
      std::string d;
      for (const SolverWorld::Edge& e : world.Expand(s)) {
        d += std::to_string(e.yaw) + " " + std::to_string(e.pitch) + " " + SolverWorld::Key(e.child) + ":";
        for (const SolverWorld::Removal& r : e.removals) {
          d += " " + world.TargetName(r.target);
          for (int x : r.receivers) d += "," + std::to_string(x);
          if (removed) removed->insert(world.TargetName(r.target));
        }
        d += "\n";
      }
      return d;
    };
    std::vector<std::string> cold;
    for (const SolverWorld::Snapshot& s : order) {
      GameStatics::ResetAll();
      SolverWorld fresh;
      ASSERT_TRUE(Load(fresh, room));
      cold.push_back(describe(fresh, s, nullptr));
    }
    // In the order found, as the solver goes, and back the other way.
    for (const bool forward : {true, false}) {
      GameStatics::ResetAll();
      SolverWorld walker;
      ASSERT_TRUE(Load(walker, room));
      std::set<std::string> removed;
      for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = forward ? k : order.size() - 1 - k;
        EXPECT_EQ(describe(walker, order[i], &removed), cold[i]) << "state " << i;
      }
      EXPECT_TRUE(removed.count("TargetC"));
      EXPECT_GT(walker.checksKnown(), walker.checks() / 10);
    }
  }
}
