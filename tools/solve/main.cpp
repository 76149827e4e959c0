// quindle-solve: explores every state of a level, measures it, and records
// winning runs as the level's solution file: few runs, which together pass
// through every state from which the level can still be won.
//
//   build/quindle-solve Level1
//   build/quindle-solve --scene-file path/to/Level.json --out /tmp/Level.json
//   build/quindle-solve Level1 --report /tmp/Level1.figures.json
//   build/quindle-solve Level1 --check                  # the shipped file covers every winnable state?
//   build/quindle-solve Level1 --losing-runs /tmp/L1.lose.json
//
// Exit status: 0 when the level can be won, 3 when it cannot (the whole
// search ran), 4 when the search was cut off by --max-states before it found
// a win (so nothing is known), 5 when --check finds winnable states that no
// winning run of the file passes through, 1 when it could not be loaded (or the solution
// file could not be read or written), 2 for bad arguments.
//
// Without --out the solution goes into the assets folder of the source tree
// this tool was built from, wherever it is run; --help names that folder.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <fstream>
#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/scene/SceneLoader.h"
#include "game/solutions/LevelSolution.h"
#include "tools/solve/LevelSolver.h"
#include "tools/solve/ReplaySolver.h"

namespace {

// The assets folder the tool reads scenes from and, by default, writes
// solutions into.
std::string AssetsRoot() {
  // The Runtime is built only to be asked for its folder and is destroyed on return; the path
  // outlives it because it is returned by value.
  engine::Runtime paths;
  return paths.assetsRoot();
}

std::string Usage() {
  return "usage: quindle-solve LEVEL | --scene-file PATH [options]\n"
         "  LEVEL               a scene of " +
         AssetsRoot() +
         "/scenes\n"
         "                      (Level1 for .../scenes/Level1.json)\n"
         "  --scene-file PATH   a scene file\n"
         "  --out PATH          the solution file to write; by default\n"
         "                      " +
         AssetsRoot() +
         "/resources/LevelSolutions/<w>.json,\n"
         "                      <w> the last word of the level's name, in the source tree\n"
         "                      this tool was built from (new runs are added to the runs there)\n"
         "  --max-runs N        write at most N runs (default: as many as it takes to pass\n"
         "                      through every winnable state)\n"
         "  --check             write nothing; measure the solution file (--out, or the\n"
         "                      level's own) against the search: exit 0 only when its winning\n"
         "                      runs pass through every winnable state\n"
         "  --losing-runs PATH  also write one way into each dead end to PATH (not winning)\n"
         "  --step DEGREES      yaw and pitch step of the search grid (default 5)\n"
         "  --max-states N      explore at most N states (default 20000)\n"
         "  --workers N         processes exploring states (default: the cores, at most 4)\n"
         "  --report PATH       also write the level's figures as JSON\n"
         "  --replay            the literal solver: reloads and replays the game frame by frame\n"
         "                      for every state (slow; the reference the state solver is checked against)\n"
         "  --quiet             no progress line\n"
         "  --trace             one line per candidate orientation tried\n"
         "exit status: 0 solvable, 3 not solvable, 4 cut off by --max-states before a win was found,\n"
         "             5 (--check) the file's winning runs miss winnable states,\n"
         "             1 the level or the solution file could not be read or written, 2 bad arguments\n";
}

// A whole number >= `least` or a number > 0 (for `fraction`), the whole text;
// anything else ends the tool with a message and status 2.
double NumberArgument(const std::string& option, const char* text, bool fraction, double least) {
  char* end = nullptr;
  errno = 0;
  const double v = fraction ? std::strtod(text, &end) : static_cast<double>(std::strtol(text, &end, 10));
  const bool ok =
      end != text && *end == '\0' && errno == 0 && std::isfinite(v) && (fraction ? v > 0 : v >= least && v <= 1e9);
  if (!ok) {
    std::fprintf(
        stderr, "quindle-solve: %s takes %s, not \"%s\"\n%s", option.c_str(),
        fraction ? "a number of degrees above 0" : (least > 0 ? "a whole number from 1" : "a whole number from 0"),
        text, Usage().c_str());
    std::exit(2);
  }
  return v;
}

// Joins the target names of a run in move order with single spaces; a run without moves gives an
// empty string.
std::string Names(const LevelRun& run) {
  std::string s;
  for (const auto& m : run.moves) s += (s.empty() ? "" : " ") + m.target.nameText();
  return s;
}

// Whether the level's scene file holds a component of the type `type`.
bool SceneHas(const SolverOptions& o, const std::string& type) {
  std::string path = o.sceneFile;
  if (path.empty()) {
    engine::Runtime paths;  // for the assets folder
    path = paths.assetsRoot() + "/scenes/" + o.sceneName + ".json";
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str().find("\"" + type + "\"") != std::string::npos;
}
}  // namespace

// An exception that gets this far is our own fault: the process ends with its
// text, as std::terminate prints it.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  SolverOptions options;
  std::string out;
  int maxRuns = -1;  // no limit
  bool check = false;
  std::string losingPath;
  bool quiet = false;
  bool replay = false;
  std::string reportPath;
  options.workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "quindle-solve: %s needs a value\n%s", a.c_str(), Usage().c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::printf("%s", Usage().c_str());
      return 0;
    } else if (a == "--scene-file") options.sceneFile = next();
    else if (a == "--out") out = next();
    else if (a == "--max-runs") maxRuns = static_cast<int>(NumberArgument(a, next(), false, 0));
    else if (a == "--max-states") options.maxStates = static_cast<int>(NumberArgument(a, next(), false, 1));
    else if (a == "--step")
      options.yawStep = options.pitchStep = static_cast<float>(NumberArgument(a, next(), true, 0));
    else if (a == "--quiet") quiet = true;
    else if (a == "--check") check = true;
    else if (a == "--losing-runs") losingPath = next();
    else if (a == "--replay") replay = true;
    else if (a == "--report") reportPath = next();
    else if (a == "--workers") options.workers = static_cast<int>(NumberArgument(a, next(), false, 1));
    else if (a == "--trace")
      options.trace = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    else if (!a.empty() && a[0] != '-' && options.sceneName.empty()) options.sceneName = a;
    else {
      std::fprintf(stderr, "quindle-solve: unknown argument \"%s\"\n%s", a.c_str(), Usage().c_str());
      return 2;
    }
  }
  if (options.sceneName.empty() == options.sceneFile.empty() || options.yawStep <= 0 || options.maxStates < 1) {
    std::fprintf(stderr, "%s", Usage().c_str());
    return 2;
  }
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);
  if (!options.sceneName.empty() && !std::filesystem::exists(engine::SceneLoader::PathForName(options.sceneName))) {
    std::fprintf(stderr, "quindle-solve: there is no scene named \"%s\" (looked for %s)\n", options.sceneName.c_str(),
                 engine::SceneLoader::PathForName(options.sceneName).c_str());
    return 1;
  }
  if (!options.sceneFile.empty() && !std::filesystem::exists(options.sceneFile)) {
    std::fprintf(stderr, "quindle-solve: the scene file %s does not exist\n", options.sceneFile.c_str());
    return 1;
  }
  if (!quiet) options.progress = [](const std::string& line) { std::fprintf(stderr, "\r%s\033[K", line.c_str()); };

  if (maxRuns >= 0) options.maxRuns = static_cast<size_t>(maxRuns);
  LevelSolver solver(options);
  if (out.empty())
    out = AssetsRoot() + "/resources/LevelSolutions/" + LevelSolution::SolutionWord(solver.sceneName()) + ".json";

  // Runs already in the file stay, and the new ones go after them.
  std::shared_ptr<LevelSolution> solution;
  if (std::filesystem::exists(out)) {
    solution = LevelSolution::LoadFile(out, out);
    if (!solution) {
      std::fprintf(stderr, "quindle-solve: %s is not a solution file (see above); not touching it\n", out.c_str());
      return 1;
    }
  } else if (check) {
    std::fprintf(stderr, "quindle-solve: there is no solution file %s to check\n", out.c_str());
    return 1;
  } else {
    solution = std::make_shared<LevelSolution>();
  }

  // A staged tutorial moves its camera from stage to stage as time passes,
  // which only the frame-by-frame solver plays.
  if (!replay && SceneHas(options, "TutorialController")) {
    std::fprintf(stderr, "quindle-solve: %s is a staged tutorial; solving it frame by frame (--replay)\n",
                 solver.sceneName().c_str());
    replay = true;
  }
  SolverReport report = replay ? ReplaySolver(options).Solve() : solver.Solve();
  if (!quiet) std::fprintf(stderr, "\n");
  if (!report.loaded) {
    std::fprintf(stderr, "quindle-solve: %s\n", report.error.c_str());
    return 1;
  }

  // A search cut off before its end proves nothing of the runs that did not
  // win, nor that its wins pass through every winnable state: its winning
  // runs are only added to the file. A whole search replaces the file with
  // its runs, unless they are the file's already. A search that adds none
  // leaves the file as it is (an empty file would give the level no hints).
  const bool cutOff = report.truncated && !report.solvable;
  size_t existing = solution->runs.size();
  int written = 0;
  if (!check && report.truncated) {
    for (const LevelRun& run : report.runs) {
      if (!run.leadsToWin || solution->Contains(run)) continue;
      solution->runs.push_back(run);
      ++written;
    }
  } else if (!check && !report.runs.empty()) {
    bool same = report.runs.size() == solution->runs.size();
    for (size_t i = 0; same && i < report.runs.size(); ++i) same = LevelRun::Equal(report.runs[i], solution->runs[i]);
    if (!same) {
      solution->runs = report.runs;
      written = static_cast<int>(report.runs.size());
    }
  }
  if (written > 0) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(out).parent_path(), ec);
    if (!solution->SaveFile(out)) {
      std::fprintf(stderr, "quindle-solve: could not write %s\n", out.c_str());
      return 1;
    }
  }
  int losingWritten = -1;
  if (!losingPath.empty() && !report.deadEndRuns.empty()) {
    LevelSolution losing;
    losing.runs = report.deadEndRuns;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(losingPath).parent_path(), ec);
    if (!losing.SaveFile(losingPath)) {
      std::fprintf(stderr, "quindle-solve: could not write %s\n", losingPath.c_str());
      return 1;
    }
    losingWritten = static_cast<int>(losing.runs.size());
  }

  size_t wins = 0;
  const LevelRun* shortest = nullptr;
  const LevelRun* longest = nullptr;
  for (const LevelRun& r : report.runs) {
    if (!r.leadsToWin) continue;
    ++wins;
    if (!shortest || r.moves.size() < shortest->moves.size()) shortest = &r;
    if (!longest || r.moves.size() > longest->moves.size()) longest = &r;
  }
  if (cutOff)
    std::printf(
        "level %s: undecided: the search stopped at --max-states %d before it found a win (raise --max-states)\n",
        solver.sceneName().c_str(), options.maxStates);
  else std::printf("level %s: %s\n", solver.sceneName().c_str(), report.solvable ? "solvable" : "not solvable");
  std::printf("targets: %d\n", report.targets);
  for (const std::string& name : report.goneAtStart)
    std::printf("warning: %s blends from the start view and goes before the level has counted its targets\n",
                name.c_str());
  if (!report.startQuiet)
    std::printf(
        "warning: from the start view (yaw %g, pitch %g) a target blends (or does one grid step away); the "
        "nearest quiet view: yaw %g, pitch %g\n",
        report.startYaw, report.startPitch, report.quietYaw, report.quietPitch);
  std::printf("states explored: %d%s\n", report.statesExplored, report.truncated ? " (stopped at --max-states)" : "");
  if (check)
    std::printf("runs found: %zu (%zu winning); %s checked, not written (%zu runs)\n", report.runs.size(), wins,
                out.c_str(), existing);
  else if (written > 0)
    std::printf("runs found: %zu (%zu winning), written: %d to %s (%zu were there)\n", report.runs.size(), wins,
                written, out.c_str(), existing);
  else
    std::printf("runs found: %zu (%zu winning), written: 0; %s\n", report.runs.size(), wins,
                existing > 0 || std::filesystem::exists(out)
                    ? (out + " left as it was (" + std::to_string(existing) + " runs)").c_str()
                    : ("no file written at " + out).c_str());
  if (shortest) std::printf("shortest winning run: %zu moves: %s\n", shortest->moves.size(), Names(*shortest).c_str());
  if (longest) std::printf("longest winning run: %zu moves: %s\n", longest->moves.size(), Names(*longest).c_str());
  std::printf("branching per depth:");
  for (size_t d = 0; d < report.statesPerDepth.size(); ++d)
    std::printf(
        " %zu:%.2f", d,
        report.statesPerDepth[d] ? static_cast<double>(report.edgesPerDepth[d]) / report.statesPerDepth[d] : 0.0);
  std::printf("\n");
  std::printf("dead ends: %d", report.deadEnds);
  if (report.firstDeadEndDepth >= 0) std::printf(" (the first after %d removals)", report.firstDeadEndDepth);
  std::printf("\n");
  if (!replay) {
    std::printf("winning orders: %.0f, losing orders: %.0f, views in a winning run: %d to %d\n", report.winningRuns,
                report.losingRuns, report.shortestWin, report.longestWin);
    std::printf("branching: %.2f on average, %d at most; random choices win %.1f%% of the time\n", report.branching,
                report.maxBranching, report.randomWinChance * 100);
    std::printf("blending checks: %lld (%lld rays) in %.2f s with %d worker%s (%.0f states/s)\n", report.checks,
                report.rays, report.seconds, options.workers, options.workers == 1 ? "" : "s",
                report.seconds > 0 ? report.statesExplored / report.seconds : 0.0);
  } else {
    std::printf("frames stepped: %lld in %.1f s (%.1f states/s)\n", report.framesStepped, report.seconds,
                report.seconds > 0 ? report.statesExplored / report.seconds : 0.0);
  }
  if (!losingPath.empty()) {
    if (losingWritten > 0) std::printf("losing runs: %d written to %s\n", losingWritten, losingPath.c_str());
    else std::printf("losing runs: none (no dead end); nothing written to %s\n", losingPath.c_str());
  }
  bool covered = true;
  if (check && !report.truncated) {
    const Coverage c = CheckCoverage(report.graph, *solution, report.colours);
    covered = c.covered == c.winnable && c.confused == 0 && c.split == 0;
    std::printf("hint coverage: %d of %d winnable states\n", c.covered, c.winnable);
    if (c.confused > 0 || c.split > 0)
      std::printf(
          "warning: the game cannot tell every state apart: %d lost state%s look%s like winnable ones, %d way%s "
          "in give%s a state another key\n",
          c.confused, c.confused == 1 ? "" : "s", c.confused == 1 ? "s" : "", c.split, c.split == 1 ? "" : "s",
          c.split == 1 ? "s" : "");
    if (!report.observerLost.empty()) {
      // The fail observer's rule against the search, over the states after a
      // removal: lost states it calls winnable, and winnable ones it calls lost.
      const std::vector<char> winnable = report.graph.Winnable();
      int missed = 0, deadEnds = 0, wrong = 0;
      for (size_t i = 1; i < report.graph.nodes.size(); ++i) {
        const auto& n = report.graph.nodes[i];
        if (!n.explored || n.won) continue;
        if (!winnable[i]) {
          ++deadEnds;
          if (!report.observerLost[i]) ++missed;
        } else if (report.observerLost[i]) {
          ++wrong;
        }
      }
      std::printf("fail observer: misses %d of %d lost states; calls %d winnable state%s lost%s\n", missed, deadEnds,
                  wrong, wrong == 1 ? "" : "s",
                  SceneHas(options, "Quote") ? " (by its rule; behind the level's quote it never reports)" : "");
    }
  } else if (check) {
    std::printf("hint coverage: unknown: the search stopped at --max-states %d\n", options.maxStates);
    covered = false;
  }
  if (!reportPath.empty()) {
    nlohmann::json j = {{"level", solver.sceneName()},
                        {"solvable", report.solvable},
                        {"targets", report.targets},
                        {"goneAtStart", report.goneAtStart},
                        {"startQuiet", report.startQuiet},
                        {"startView", {report.startYaw, report.startPitch}},
                        {"quietView", {report.quietYaw, report.quietPitch}},
                        {"states", report.statesExplored},
                        {"truncated", report.truncated},
                        {"winningRuns", report.winningRuns},
                        {"losingRuns", report.losingRuns},
                        {"shortestWin", report.shortestWin},
                        {"longestWin", report.longestWin},
                        {"branching", report.branching},
                        {"maxBranching", report.maxBranching},
                        {"deadEnds", report.deadEnds},
                        {"firstDeadEndDepth", report.firstDeadEndDepth},
                        {"randomWinChance", report.randomWinChance},
                        {"runsWritten", written},
                        {"seconds", report.seconds}};
    std::ofstream f(reportPath);
    f << j.dump(1) << "\n";
    if (!f) {
      std::fprintf(stderr, "quindle-solve: could not write %s\n", reportPath.c_str());
      return 1;
    }
  }
  if (cutOff) return 4;
  if (!report.solvable) return 3;
  return covered ? 0 : 5;
}
