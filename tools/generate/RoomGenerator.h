#pragma once
// RoomGenerator: makes a new level at a chosen difficulty and proves it.
//
// A candidate room is drawn from a seed (a layout of the level tools' room
// parts, its size, wall panels and their colours, targets of the level tools'
// shapes set in front of the panels they need, each with the colour its
// removal leaves), written as a scene into a private work folder
// and explored by the state solver (tools/solve/LevelSolver.h) with one
// worker in this process. A candidate is kept only when
//   - the solver proves it can be won, the whole search having run;
//   - its start view is quiet (nothing blends there or one grid step away),
//     so every target needs the player to turn, and nothing went before the
//     level counted its targets;
//   - its start view shows the whole room at 9:16 (and so at 3:4);
//   - every pair of the colours in play, and each against the used grey,
//     is at least kMinDeltaE apart (CIEDE2000) to normal eyes and through
//     each of the three dichromacy simulations;
//   - its figures fall in the band of the difficulty (Band()).
// Candidates are tried in order from the seed, so the same difficulty and
// seed give the same room, byte for byte, wherever it is made. The search
// gives up after `maxCandidates`.
//
// Main thread only: the solver's world is an engine runtime of its own,
// current while a candidate is explored (the caller's runtime, if any, is
// current again when Generate returns).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/generate/RoomLayout.h"

struct DifficultyBand {
  int difficulty = 1;
  double minRandomWin = 0, maxRandomWin = 1;  // the chance that random play wins
  int minDeadEnds = 0, maxDeadEnds = 1 << 30;
  int minViews = 1;                        // the fewest views a winning run needs
  int minStates = 1, maxStates = 1 << 30;  // states of the whole graph
};

struct GenerateOptions {
  int difficulty = 1;  // 1 gentle ... 10 hard
  uint64_t seed = 1;
  std::string name = "Generated";  // the scene's name, and the files' stem
  std::string date;                // "YYYY-MM-DD" when made for a day; goes into the report
  std::string assetsRoot;          // where palettes and templates are read; empty: the source tree's
  std::string workFolder;          // scratch folder for candidates; empty: one under the system's temp folder
  int maxCandidates = 400;
  int layout = -1;  // a LayoutKind every candidate takes; -1: the seed picks (LayoutOf)
  // Processes trying candidates side by side (forked; 1: this process only,
  // as the game does). The kept room does not depend on it.
  int workers = 1;
  std::function<void(const std::string&)> progress;  // one line per candidate, when set
};

struct GeneratedRoom {
  bool found = false;
  std::string error;  // why nothing was found (or why the search could not run)
  int candidatesTried = 0;
  std::string title;   // "Five in the Coral Hall"
  std::string layout;  // the room's layout as the level tables name it: "L-shaped", "columns", "box"
  std::string quote;   // a line shown before the room at difficulty 8 and up; else empty
  // The files, as text: the level description (docs/levels.md), the scene,
  // the solution file (docs/solution-format.md) and the report.
  std::string description, scene, solution, report;
  // Figures of the kept room, as in the report.
  int targets = 0, states = 0, deadEnds = 0, shortestWin = 0, longestWin = 0;
  double randomWinChance = 0;
};

class RoomGenerator {
 public:
  static constexpr int kMinDifficulty = 1, kMaxDifficulty = 10;
  static constexpr int kQuoteDifficulty = 8;  // rooms from this difficulty on open with a quote
  static constexpr double kMinDeltaE = 10;

  // Candidates tried in one layout before the search moves to the next.
  static constexpr int kCandidatesPerLayout = 40;

  static DifficultyBand Band(int difficulty);
  // The layout candidate `candidate` of a room at `difficulty` from `seed` is
  // drawn in (tools/generate/RoomLayout.h).
  static LayoutKind LayoutOf(int difficulty, uint64_t seed, int candidate);
  static GeneratedRoom Generate(const GenerateOptions& options);
  // Candidate `candidate` as drawn, before the solver sees it: its title,
  // layout, description and scene (no solution, no report, `found` false);
  // `error` set when it could not be drawn.
  static GeneratedRoom Draft(const GenerateOptions& options, int candidate);
};
