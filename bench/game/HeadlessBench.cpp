// Headless play of Level1 with its room repeated in a grid on its own floor
// (1, 4, 16 and 32 rooms, each scaled to its cell, all in view), no input:
// the camera holds still, so each target runs its blending check on its own
// timer, casting its rays; the shared generator is seeded, so every
// run does the same work. Reports game
// seconds per wall second ("x_realtime"); the cost should grow no faster than
// the number of targets.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/devtools/FreshWorld.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using namespace engine;

namespace {

// Level1 with `copies` rooms in a k × k grid over the 10 × 10 floor of the
// first, each scaled by 1 / k; ids and names of each copy get a suffix so
// references stay inside their copy.
nlohmann::json ScaledLevel1(int copies) {
  int k = 1;
  while (k * k < copies) ++k;
  auto place = [&](nlohmann::json& room, int i) {
    const double cell = 10.0 / k;
    const int column = i % k, row = i / k;
    room["position"] = {(column + 0.5) * cell - 5.0, 0.0, (row + 0.5) * cell - 5.0};
    room["scale"] = {1.0 / k, 1.0 / k, 1.0 / k};
  };
  std::ifstream in(SceneLoader::PathForName("Level1"));
  nlohmann::json doc = nlohmann::json::parse(in);
  nlohmann::json room;
  for (auto& o : doc["objects"])
    if (o.value("name", "") == "Room") {
      room = o;
      place(o, 0);
    }
  for (int i = 1; i < copies; ++i) {
    const std::string suffix = "_" + std::to_string(i);
    nlohmann::json copy = room;
    // Ids, references by id ("#x") and by path from the room ("Room/...").
    std::function<void(nlohmann::json&)> rename = [&](nlohmann::json& j) {
      if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
          if (!it->is_string()) {
            rename(*it);
            continue;
          }
          const std::string v = it->get<std::string>();
          if (it.key() == "id" || (it.key() == "ref" && v.rfind('#', 0) == 0)) *it = v + suffix;
          else if (it.key() == "ref" && v.rfind("Room/", 0) == 0) *it = "Room" + suffix + v.substr(4);
        }
      } else if (j.is_array()) {
        for (auto& e : j) rename(e);
      }
    };
    rename(copy);
    copy["name"] = "Room" + suffix;
    place(copy, i);
    doc["objects"].push_back(copy);
  }
  return doc;
}

void ScaledLevel(benchmark::State& state) {
  const int copies = static_cast<int>(state.range(0));
  const nlohmann::json doc = ScaledLevel1(copies);
  const float gameSeconds = 20.0f;
  double wall = 0;
  for (auto _ : state) {
    Log::SetMinimumLevel(LogLevel::Error);
    // Seeded as a --headless run is: the targets' check times come from the
    // shared generator, and with them how many checks the run makes.
    auto rt = FreshWorld::Make("", 1);
    SceneManagerInternal::SetActiveScene(rt->scenes(), SceneLoader::LoadFromJson(doc, "Level1", "scaled Level1"));
    const auto start = std::chrono::steady_clock::now();
    rt->RunFor(gameSeconds, 60);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rt.reset();
  }
  state.counters["x_realtime"] = gameSeconds * static_cast<double>(state.iterations()) / wall;
  state.counters["targets"] = 6.0 * copies;
}

}  // namespace

BENCHMARK(ScaledLevel)
    ->Name("Headless/Level1_scaled")
    ->ArgName("copies")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
