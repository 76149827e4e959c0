#include "tools/generate/RoomGenerator.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/EngineServices.h"
#include "engine/render/Material.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneWriter.h"
#include "engine/scene/Transform.h"
#include "game/quote/MeshFont.h"
#include "game/quote/MeshTextGenerator.h"
#include "engine/core/Runtime.h"
#include "game/core/GameStatics.h"
#include "game/solutions/LevelSolution.h"
#include "tools/generate/ColourVision.h"
#include "tools/generate/PaletteSet.h"
#include "tools/generate/RoomFiles.h"
#include "tools/generate/RoomLayout.h"
#include "tools/generate/SeededRandom.h"
#include "tools/solve/LevelSolver.h"
#include "engine/scene/internal/SceneManagerInternal.h"

using nlohmann::ordered_json;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRoomHeight = 6;
constexpr double kFov = 50;                 // vertical, degrees
constexpr double kNarrowAspect = 9.0 / 16;  // the narrowest screen a room must fit
// The share of the picture kept clear at each side and at the top and bottom
// (the HUD's buttons), as levelgen keeps it for the hand-made levels.
constexpr double kMarginX = 0.04, kMarginY = 0.09;
constexpr double kLookY = 1.8;

// What one difficulty asks of a candidate's make-up; the band then judges
// its figures.
struct Recipe {
  int targets;
  int colours;      // palette colours in play
  double terminal;  // chance that a removal leaves the used grey
  double share;     // chance that a target goes before a panel that already has one
  double trap;      // chance, while three or more are left, of a three-block trap (DrawPlan)
  double shaped;    // chance that a target is of another shape than the cube
};

Recipe RecipeOf(int d) {
  static const Recipe kRecipes[10] = {{3, 3, 0.00, 0.00, 0.0, 0.2}, {4, 3, 0.00, 0.15, 0.0, 0.3},
                                      {4, 4, 0.20, 0.30, 0.3, 0.4}, {5, 4, 0.25, 0.35, 0.5, 0.4},
                                      {5, 4, 0.30, 0.40, 0.7, 0.5}, {6, 4, 0.35, 0.45, 0.8, 0.5},
                                      {6, 5, 0.40, 0.50, 1.0, 0.5}, {7, 5, 0.45, 0.50, 1.0, 0.6},
                                      {8, 5, 0.50, 0.55, 1.0, 0.6}, {9, 5, 0.60, 0.60, 1.0, 0.6}};
  return kRecipes[std::clamp(d, 1, 10) - 1];
}

double Round(double v, double unit) { return std::round(v / unit) * unit; }
// Numbers as the files show them: at most four decimals, no "-0".
double Clean(double v) {
  v = std::round(v * 10000) / 10000;
  return v == 0 ? 0.0 : v;
}
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", Clean(v));
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}
std::string Capital(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}
std::string IdOf(const std::string& name) {
  std::string id = name;
  id[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(id[0])));
  return id;
}

struct Panel {
  std::string name;
  int wall = 0;                 // index into the layout's walls
  double from = 0, length = 0;  // along the wall, left to right seen from inside
  int colour = 0;               // index into the colours in play
};

// A target's shape: its mesh, its collider and the mesh's own size (the
// scale is the size over it), as the level tools have them (docs/levels.md).
struct Shape {
  const char* name;
  const char* mesh;
  const char* collider;
  double base[3];
  double size[3];  // of a target, as a share of its edge
  double band;     // the band's height, of the shape's
};

const Shape kShapes[] = {
    {"cube", "builtin:Cube", "BoxCollider", {1, 1, 1}, {1, 1, 1}, 0.3},
    {"slab", "builtin:Cube", "BoxCollider", {1, 1, 1}, {1.1, 0.55, 1.1}, 0.3},
    {"sphere", "builtin:Sphere", "SphereCollider", {1, 1, 1}, {1.05, 1.05, 1.05}, 0.3},
    {"cylinder", "builtin:Cylinder", "MeshCollider", {1, 2, 1}, {0.9, 1, 0.9}, 0.15},
    {"arch", "meshes/shapes/arch.obj", "MeshCollider", {1, 1, 1}, {1.05, 1, 0.7}, 0.3},
    {"stepped", "meshes/shapes/stepped.obj", "MeshCollider", {1, 1, 1}, {1, 1, 1}, 0.3},
    {"lblock", "meshes/shapes/lblock.obj", "MeshCollider", {1, 1, 1}, {1, 1, 1}, 0.3},
};

struct Target {
  std::string name;
  const Shape* shape = &kShapes[0];
  int panel = 0;
  double along = 0, y = 0, inward = 0, size = 0.85;
  int colour = 0;
  int band = -1;  // -1: the used grey
  double x = 0, z = 0;
};

struct Plan {
  const Palette* palette = nullptr;
  std::vector<const PaletteColour*> colours;  // in play
  RoomLayout layout;
  std::vector<Panel> panels;  // wall by wall, in the layout's order
  int floor = 0;
  int structure = 0;  // the colour of steps, columns, galleries and props
  std::vector<Target> targets;
  double yaw = 45, pitch = 40, distance = 24;
  int music = 0;
};

// A wall's frame on the floor plan: its left end, the unit step along it and
// the unit normal towards the side it faces.
struct WallFrame {
  double x0, z0, dx, dz, nx, nz;
};

WallFrame FrameOf(const Plan& p, int wall) {
  const LayoutWall& w = p.layout.walls[static_cast<size_t>(wall)];
  WallFrame f{w.x0, w.z0, 0, 0, 0, 0};
  w.Frame(f.dx, f.dz, f.nx, f.nz);
  return f;
}

// The points the start view must show: the layout's corners and every
// target's box.
std::vector<std::array<double, 3>> ViewPoints(const Plan& p) {
  std::vector<std::array<double, 3>> pts = p.layout.Corners();
  for (const Target& t : p.targets) {
    const double* k = t.shape->size;
    for (int i = 0; i < 8; ++i)
      pts.push_back({t.x + (i & 1 ? 0.5 : -0.5) * t.size * k[0], t.y + (i & 2 ? 0.5 : -0.5) * t.size * k[1],
                     t.z + (i & 4 ? 0.5 : -0.5) * t.size * k[2]});
  }
  return pts;
}

// Whether every point lies inside the narrowest screen, margins kept, from
// the orbit at (yaw, pitch, distance) round the look point (and so inside
// every wider one).
bool RoomFits(const std::vector<std::array<double, 3>>& pts, double yaw, double pitch, double distance) {
  const double cy = std::cos(yaw * kPi / 180), sy = std::sin(yaw * kPi / 180);
  const double cp = std::cos(pitch * kPi / 180), sp = std::sin(pitch * kPi / 180);
  const double f[3] = {sy * cp, -sp, cy * cp};
  const double r[3] = {cy, 0, -sy};
  const double u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
  const double cam[3] = {-f[0] * distance, kLookY - f[1] * distance, -f[2] * distance};
  const double tv = std::tan(kFov / 2 * kPi / 180), th = tv * kNarrowAspect;
  for (const auto& c : pts) {
    const double v[3] = {c[0] - cam[0], c[1] - cam[1], c[2] - cam[2]};
    const double z = v[0] * f[0] + v[1] * f[1] + v[2] * f[2];
    if (z <= 0.5) return false;
    const double x = (v[0] * r[0] + v[1] * r[1] + v[2] * r[2]) / (z * th);
    const double y = (v[0] * u[0] + v[1] * u[1] + v[2] * u[2]) / (z * tv);
    if (std::fabs(x) > 1 - 2 * kMarginX || std::fabs(y) > 1 - 2 * kMarginY) return false;
  }
  return true;
}
bool RoomFits(const Plan& p, double yaw, double pitch, double distance) {
  return RoomFits(ViewPoints(p), yaw, pitch, distance);
}

// The nearest orbit distance (on a half-unit grid) that shows the whole room
// from (yaw, pitch); 0 when none up to 60 does.
double FittingDistance(const Plan& p, double yaw, double pitch) {
  const std::vector<std::array<double, 3>> pts = ViewPoints(p);
  for (double d = 18; d <= 60; d += 0.5)
    if (RoomFits(pts, yaw, pitch, d)) return d;
  return 0;
}

// Colours of `palette` that tell apart from each other and from the used grey
// under every vision, `count` of them when the seed finds such a set.
std::vector<const PaletteColour*> PickColours(const Palette& palette, const Srgb& used, int count, SeededRandom& rng,
                                              double& closest, std::string& closestPair, Vision& closestVision) {
  std::vector<const PaletteColour*> pool;
  for (const PaletteColour& c : palette.colours) pool.push_back(&c);
  for (int attempt = 0; attempt < 12; ++attempt) {
    rng.Shuffle(pool);
    std::vector<const PaletteColour*> chosen;
    for (const PaletteColour* c : pool) {
      if (static_cast<int>(chosen.size()) == count) break;
      bool ok = ColourVision::WorstDeltaE(c->rgb, used) >= RoomGenerator::kMinDeltaE;
      for (const PaletteColour* o : chosen)
        ok = ok && ColourVision::WorstDeltaE(c->rgb, o->rgb) >= RoomGenerator::kMinDeltaE;
      if (ok) chosen.push_back(c);
    }
    if (static_cast<int>(chosen.size()) < count) continue;
    std::sort(chosen.begin(), chosen.end(), [](auto* a, auto* b) { return a->name < b->name; });
    closest = 1e9;
    auto consider = [&](const Srgb& a, const Srgb& b, const std::string& pair) {
      Vision v;
      const double d = ColourVision::WorstDeltaE(a, b, &v);
      if (d < closest) closest = d, closestPair = pair, closestVision = v;
    };
    for (size_t i = 0; i < chosen.size(); ++i) {
      consider(chosen[i]->rgb, used, chosen[i]->name + "/used");
      for (size_t j = i + 1; j < chosen.size(); ++j)
        consider(chosen[i]->rgb, chosen[j]->rgb, chosen[i]->name + "/" + chosen[j]->name);
    }
    return chosen;
  }
  return {};
}

const char* kTargetNames[] = {"Ash",  "Bell", "Cove", "Dune", "Elm",  "Fern", "Gull", "Hive",
                              "Iris", "Jade", "Kite", "Lark", "Moth", "Nook", "Opal", "Pike"};

// Draws a candidate: walls cut into panels, then the targets one after
// another in an order that wins, each set before a panel that has its colour
// by then, the panels taking each removal's colour as the game would paint
// them. Other orders, and the dead ends among them, are the solver's to find.
bool DrawPlan(Plan& p, LayoutKind kind, const PaletteSet& palettes, const std::string& assets, const Recipe& recipe,
              SeededRandom& rng, double& closest, std::string& closestPair, Vision& closestVision) {
  p.palette = &rng.Pick(palettes.palettes());
  // One more colour than the blocks use: the floor's own, so that the high
  // views of the start, which look at blocks against the floor, stay quiet.
  // Steps, columns and the like take one more, their own: in the floor's
  // colour they would melt into it, in a block's they would be a wall to it.
  const int extra = RoomLayout::HasStructures(kind) ? 1 : 0;
  p.colours =
      PickColours(*p.palette, palettes.used(), recipe.colours + 1 + extra, rng, closest, closestPair, closestVision);
  if (p.colours.empty()) return false;
  std::swap(p.colours[static_cast<size_t>(rng.Range(0, recipe.colours + extra))], p.colours.back());
  if (extra) std::swap(p.colours[static_cast<size_t>(rng.Range(0, recipe.colours))], p.colours[p.colours.size() - 2]);
  const int k = recipe.colours;  // the blocks' colours are 0 .. k-1
  const int grey = k;            // the used grey in the simulation below
  const double width = Round(rng.Between(9, 12), 0.5);
  const double depth = Round(rng.Between(9, 12), 0.5);
  p.floor = static_cast<int>(p.colours.size()) - 1;
  p.structure = p.floor - extra;
  p.music = rng.Range(0, 2);
  p.layout = RoomLayout::Draw(kind, width, kRoomHeight, depth, rng);
  for (int w = 0; w < static_cast<int>(p.layout.walls.size()); ++w) {
    const LayoutWall& wall = p.layout.walls[static_cast<size_t>(w)];
    const double len = wall.Length();
    const int count = rng.Range(1, len >= 7 ? 3 : len >= 5 ? 2 : 1);
    std::vector<double> cuts = {0};
    for (int i = 1; i < count; ++i) cuts.push_back(Round(len * i / count + rng.Between(-0.8, 0.8), 0.5));
    cuts.push_back(len);
    int last = -1;
    for (int i = 0; i < count; ++i) {
      Panel panel;
      panel.wall = w;
      panel.from = cuts[static_cast<size_t>(i)];
      panel.length = cuts[static_cast<size_t>(i) + 1] - panel.from;
      do panel.colour = rng.Range(0, k - 1);
      while (panel.colour == last && k > 1);
      last = panel.colour;
      panel.name = wall.name + (count > 1 ? std::string(1, static_cast<char>('A' + i)) : "");
      p.panels.push_back(panel);
    }
  }
  std::vector<int> state;
  for (const Panel& panel : p.panels) state.push_back(panel.colour);
  std::vector<int> used(p.panels.size(), 0);
  // The shapes this game's assets have meshes for.
  std::vector<const Shape*> shapes;
  for (const Shape& shape : kShapes) {
    std::error_code ec;
    if (std::string(shape.mesh).rfind("builtin:", 0) == 0 ||
        std::filesystem::exists(std::filesystem::path(assets) / shape.mesh, ec))
      shapes.push_back(&shape);
  }
  // Sets a target of `colour` before panel `pi`, clear of the others; false
  // when there is no room for it there.
  auto place = [&](int pi, int colour, int band) {
    const Panel& panel = p.panels[static_cast<size_t>(pi)];
    Target target;
    target.name = kTargetNames[p.targets.size()];
    target.panel = pi;
    target.colour = colour;
    target.band = band;
    target.size = Round(rng.Between(0.8, 0.9), 0.05);
    // Cubes are the plainest to read; the other shapes of the level tools
    // come in more often as the rooms get harder.
    if (!shapes.empty() && rng.Chance(recipe.shaped)) target.shape = rng.Pick(shapes);
    target.inward = Round(rng.Between(1.0, 1.3), 0.05);
    const WallFrame f = FrameOf(p, panel.wall);
    const LayoutWall& wall = p.layout.walls[static_cast<size_t>(panel.wall)];
    const double top = std::min(4.4, wall.base + wall.height - 0.7);
    const double half =
        target.size * std::max({target.shape->size[0], target.shape->size[1], target.shape->size[2]}) / 2;
    for (int tries = 0; tries < 24; ++tries) {
      target.along = Round(panel.from + rng.Between(0.8, panel.length - 0.8), 0.05);
      target.y = Round(rng.Between(1.4, top), 0.05);
      target.x = Round(f.x0 + f.dx * target.along + f.nx * target.inward, 0.01);
      target.z = Round(f.z0 + f.dz * target.along + f.nz * target.inward, 0.01);
      // In the room, clear of its other parts, and not before an opening,
      // which shows what lies beyond rather than the panel.
      bool clear = top > 1.4 && p.layout.Clear(target.x, target.y, target.z, half, panel.wall) &&
                   p.layout.OffOpenings(panel.wall, target.along, target.y, half + 0.2);
      for (const Target& o : p.targets) {
        const double d = std::sqrt((o.x - target.x) * (o.x - target.x) + (o.y - target.y) * (o.y - target.y) +
                                   (o.z - target.z) * (o.z - target.z));
        clear = clear && d >= 1.6;
      }
      if (!clear) continue;
      p.targets.push_back(target);
      ++used[static_cast<size_t>(pi)];
      return true;
    }
    return false;
  };
  // The removal paints its panel and the touching panels of the same wall
  // that share the old colour.
  auto paint = [&](int pi, int band) {
    const int old = state[static_cast<size_t>(pi)];
    const int now = band < 0 ? grey : band;
    const int wall = p.panels[static_cast<size_t>(pi)].wall;
    state[static_cast<size_t>(pi)] = now;
    for (int dir : {-1, 1})
      for (int j = pi + dir; j >= 0 && j < static_cast<int>(p.panels.size()) &&
                             p.panels[static_cast<size_t>(j)].wall == wall && state[static_cast<size_t>(j)] == old;
           j += dir)
        state[static_cast<size_t>(j)] = now;
  };
  auto otherColour = [&](std::initializer_list<int> not_) {
    std::vector<int> options;
    for (int c = 0; c < k; ++c)
      if (std::find(not_.begin(), not_.end(), c) == not_.end()) options.push_back(c);
    return options.empty() ? -1 : rng.Pick(options);
  };
  while (static_cast<int>(p.targets.size()) < recipe.targets) {
    const int left = recipe.targets - static_cast<int>(p.targets.size());
    std::vector<int> open, shared, roomy;
    for (size_t i = 0; i < p.panels.size(); ++i) {
      if (state[i] == grey || p.panels[i].length < 2.4) continue;
      if (used[i] == 0) open.push_back(static_cast<int>(i));
      else if (used[i] < 2 && p.panels[i].length >= 3.5) shared.push_back(static_cast<int>(i));
      if (used[i] == 0 && p.panels[i].length >= 3.5) roomy.push_back(static_cast<int>(i));
    }
    if (left >= 3 && k >= 3 && !roomy.empty() && rng.Chance(recipe.trap)) {
      // Two blocks want one panel in its first colour: one must go first and
      // a third must bring that colour back for the other; taking them in
      // another order strands them.
      const int pi = rng.Pick(roomy);
      const int c = state[static_cast<size_t>(pi)];
      const int y = otherColour({c});
      const int x = rng.Chance(recipe.terminal) ? -1 : otherColour({c, y});
      if (!place(pi, c, y) || !place(pi, y, c) || !place(pi, c, x)) return false;
      paint(pi, y), paint(pi, c), paint(pi, x);
      continue;
    }
    if (open.empty() && shared.empty()) return false;
    const bool share = !shared.empty() && (open.empty() || rng.Chance(recipe.share));
    const int pi = rng.Pick(share ? shared : open);
    const int c = state[static_cast<size_t>(pi)];
    const int band = rng.Chance(recipe.terminal) ? -1 : otherColour({c});
    if (!place(pi, c, band)) return false;
    paint(pi, band);
  }
  // Seen from above one of the room's corners, one that looks into its layout.
  p.yaw = Round(rng.Pick(p.layout.viewYaws) + rng.Between(-12, 12), 1);
  p.pitch = Round(rng.Between(40, 52), 1);
  p.distance = FittingDistance(p, p.yaw, p.pitch);
  return p.distance > 0;
}

const std::string& ColourName(const Plan& p, int c) { return p.colours[static_cast<size_t>(c)]->name; }

std::string Describe(const Plan& p, const std::string& title, const std::string& idea, bool quote) {
  std::ostringstream o;
  o << "title " << title << "\n";
  o << "idea " << idea << "\n";
  o << "palette " << p.palette->name << "\n";
  std::vector<std::string> panels(p.layout.walls.size());
  for (size_t w = 0; w < panels.size(); ++w) {
    std::vector<const Panel*> mine;
    for (const Panel& panel : p.panels)
      if (panel.wall == static_cast<int>(w)) mine.push_back(&panel);
    for (size_t i = 0; i < mine.size(); ++i) {
      panels[w] += (i ? " " : "") + ColourName(p, mine[i]->colour);
      if (i + 1 < mine.size()) panels[w] += ":" + Num(mine[i]->length);
    }
  }
  o << p.layout.Describe(panels, ColourName(p, p.floor), ColourName(p, p.structure));
  o << "camera yaw " << Num(p.yaw) << " pitch " << Num(p.pitch) << " distance " << Num(p.distance) << " look 0 "
    << Num(kLookY) << " 0\n";
  for (const Target& t : p.targets) {
    const double* k = t.shape->size;
    o << "target " << t.name << " " << t.shape->name << " at " << Num(t.x) << " " << Num(t.y) << " " << Num(t.z)
      << " size " << Num(t.size * k[0]);
    if (k[0] != k[1] || k[0] != k[2]) o << " " << Num(t.size * k[1]) << " " << Num(t.size * k[2]);
    o << " color " << ColourName(p, t.colour);
    if (t.band >= 0) o << " band " << ColourName(p, t.band);
    o << "\n";
  }
  if (quote) o << "quote\n";
  return o.str();
}

ordered_json Vec(std::initializer_list<double> v) {
  ordered_json a = ordered_json::array();
  for (double x : v) a.push_back(Clean(x));
  return a;
}

ordered_json Material(const Plan& p, int c) { return {{"asset", p.colours[static_cast<size_t>(c)]->material}}; }

bool HasTemplate(const std::string& assets, const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(assets) / "resources" / (name + ".json"), ec);
}

// The rectangle [u0, u1] x [v0, v1] of a wall less the openings that cross
// it, as rectangles (u0, u1, v0, v1): columns between the openings' edges,
// each split round the openings it holds, as levelgen cuts them.
std::vector<std::array<double, 4>> CutRect(double u0, double u1, double v0, double v1,
                                           const std::vector<LayoutOpening>& cuts) {
  std::set<double> edgeSet = {u0, u1};
  for (const LayoutOpening& c : cuts)
    for (double e : {c.from, c.to})
      if (u0 < e && e < u1) edgeSet.insert(e);
  const std::vector<double> edges(edgeSet.begin(), edgeSet.end());
  std::vector<std::array<double, 4>> out;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const double c0 = edges[i], c1 = edges[i + 1];
    std::vector<std::pair<double, double>> holes;
    for (const LayoutOpening& c : cuts)
      if (c.from <= c0 + 1e-9 && c.to >= c1 - 1e-9) holes.push_back({c.bottom, c.top});
    std::sort(holes.begin(), holes.end());
    double y = v0;
    for (const auto& [lo, hi] : holes) {
      if (lo > y + 1e-9) out.push_back({c0, c1, y, std::min(lo, v1)});
      y = std::max(y, hi);
    }
    if (y < v1 - 1e-9) out.push_back({c0, c1, y, v1});
  }
  return out;
}

// The scene the level tools would write from the description (docs/levels.md).
ordered_json SceneOf(const Plan& p, const std::string& assets, const std::string& title) {
  ordered_json walls = ordered_json::array(), props = ordered_json::array();
  std::vector<std::string> surfaces;
  std::vector<std::vector<std::string>> links;  // groups of touching surfaces, by id
  auto quad = [&](const std::string& name, std::initializer_list<double> pos, std::initializer_list<double> scale,
                  double yaw, int colour, const char* mesh) {
    ordered_json o = {{"name", name}, {"id", IdOf(name)}, {"position", Vec(pos)}};
    if (Clean(yaw) != 0) o["rotation"] = Vec({0, yaw, 0});
    o["scale"] = Vec(scale);
    o["components"] = ordered_json::array({{{"type", "MeshFilter"}, {"fields", {{"mesh", {{"asset", mesh}}}}}},
                                           {{"type", "MeshRenderer"}, {"fields", {{"material", Material(p, colour)}}}},
                                           {{"type", "MeshCollider"}}});
    surfaces.push_back(IdOf(name));
    walls.push_back(std::move(o));
  };
  for (size_t w = 0; w < p.layout.walls.size(); ++w) {
    const LayoutWall& wall = p.layout.walls[w];
    const WallFrame f = FrameOf(p, static_cast<int>(w));
    // The quad faces -Z; it turns to face the side the wall faces.
    const double yaw = std::atan2(-f.nx, -f.nz) * 180 / kPi;
    std::vector<std::vector<std::string>> groups;
    for (const Panel& panel : p.panels) {
      if (panel.wall != static_cast<int>(w)) continue;
      // An opening leaves the panel in pieces round it: NAME, NAME2, ...
      std::vector<std::string> ids;
      const auto pieces = CutRect(panel.from, panel.from + panel.length, 0, wall.height, wall.openings);
      for (size_t n = 0; n < pieces.size(); ++n) {
        const auto& [u0, u1, v0, v1] = pieces[n];
        const double c = (u0 + u1) / 2;
        const std::string name = n == 0 ? panel.name : panel.name + std::to_string(n + 1);
        quad(name, {f.x0 + f.dx * c, wall.base + (v0 + v1) / 2, f.z0 + f.dz * c}, {u1 - u0, v1 - v0, 1}, yaw,
             panel.colour, "builtin:Quad");
        ids.push_back(IdOf(name));
      }
      groups.push_back(ids);
    }
    // Neighbouring panels of one wall touch: a colour spreads across them
    // when they share it; so do the pieces an opening leaves.
    for (const auto& pieces : groups)
      if (pieces.size() > 1) links.push_back(pieces);
    for (size_t g = 0; g + 1 < groups.size(); ++g)
      if (!groups[g].empty() && !groups[g + 1].empty()) links.push_back({groups[g].back(), groups[g + 1].front()});
  }
  for (const LayoutFloor& fl : p.layout.floors)
    quad(fl.name, {(fl.x0 + fl.x1) / 2, fl.y, (fl.z0 + fl.z1) / 2}, {(fl.x1 - fl.x0) / 10, 1, (fl.z1 - fl.z0) / 10}, 0,
         fl.y > 0 ? p.structure : p.floor, "builtin:Plane");
  if (p.layout.floors.size() > 1 && p.layout.floors[1].name == "Floor2") links.push_back({"floor", "floor2"});
  for (const LayoutProp& prop : p.layout.props) {
    const Shape* shape = &kShapes[0];
    for (const Shape& s : kShapes)
      if (prop.shape == s.name) shape = &s;
    ordered_json o = {
        {"name", prop.name}, {"id", IdOf(prop.name)}, {"position", Vec({prop.at[0], prop.at[1], prop.at[2]})}};
    if (Clean(prop.rot[0]) != 0 || Clean(prop.rot[1]) != 0 || Clean(prop.rot[2]) != 0)
      o["rotation"] = Vec({prop.rot[0], prop.rot[1], prop.rot[2]});
    o["scale"] = Vec({prop.size[0] / shape->base[0], prop.size[1] / shape->base[1], prop.size[2] / shape->base[2]});
    o["components"] =
        ordered_json::array({{{"type", "MeshFilter"}, {"fields", {{"mesh", {{"asset", shape->mesh}}}}}},
                             {{"type", "MeshRenderer"}, {"fields", {{"material", Material(p, p.structure)}}}},
                             {{"type", shape->collider}}});
    surfaces.push_back(IdOf(prop.name));
    props.push_back(std::move(o));
  }
  // Each surface lists the others it touches.
  std::map<std::string, std::vector<std::string>> touching;
  for (const auto& group : links)
    for (const std::string& a : group)
      for (const std::string& b : group) {
        std::vector<std::string>& list = touching[a];
        if (a != b && std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
      }
  for (ordered_json* list : {&walls, &props})
    for (ordered_json& o : *list) {
      const auto found = touching.find(o["id"].get<std::string>());
      if (found == touching.end()) continue;
      ordered_json adjacent = ordered_json::array();
      for (const std::string& b : found->second) adjacent.push_back({{"ref", "#" + b}});
      o["components"].push_back({{"type", "BackgroundLink"}, {"fields", {{"adjacentObjects", adjacent}}}});
    }

  ordered_json targets = ordered_json::array();
  for (const Target& t : p.targets) {
    ordered_json groups = ordered_json::array();
    for (const std::string& s : surfaces) groups.push_back({{"receivers", {{{"ref", "#" + s}}}}});
    ordered_json fields = {{"receiverGroups", groups}, {"timeBetweenChecks", 0.25}};
    const Shape& shape = *t.shape;
    ordered_json rec = {{"name", t.name},
                        {"id", IdOf(t.name)},
                        {"position", Vec({t.x, t.y, t.z})},
                        {"scale", Vec({t.size * shape.size[0] / shape.base[0], t.size * shape.size[1] / shape.base[1],
                                       t.size * shape.size[2] / shape.base[2]})}};
    if (t.band >= 0) {
      const std::string band = IdOf(t.name) + "Band";
      rec["children"] = ordered_json::array(
          {{{"name", "Band"},
            {"id", band},
            {"scale", Vec({1.04, shape.band, 1.04})},
            {"components",
             ordered_json::array({{{"type", "MeshFilter"}, {"fields", {{"mesh", {{"asset", shape.mesh}}}}}},
                                  {{"type", "MeshRenderer"}, {"fields", {{"material", Material(p, t.band)}}}}})}}});
      fields["nextColorReference"] = {{"ref", "#" + band}};
      fields["flashingParts"] = ordered_json::array({{{"ref", "#" + band}}});
    }
    rec["components"] =
        ordered_json::array({{{"type", "MeshFilter"}, {"fields", {{"mesh", {{"asset", shape.mesh}}}}}},
                             {{"type", "MeshRenderer"}, {"fields", {{"material", Material(p, t.colour)}}}},
                             {{"type", shape.collider}},
                             {{"type", "RemovalTarget"}, {"fields", fields}}});
    targets.push_back(std::move(rec));
  }

  const Srgb& bg = p.palette->background;
  ordered_json objects = ordered_json::array();
  objects.push_back(
      {{"name", "Main Camera"},
       {"rotation", Vec({p.pitch, p.yaw, 0})},
       {"components", ordered_json::array({{{"type", "Camera"},
                                            {"fields",
                                             {{"fieldOfView", kFov},
                                              {"nearClipPlane", 0.3},
                                              {"farClipPlane", 200},
                                              {"backgroundColor", Vec({bg[0], bg[1], bg[2], 1})}}}},
                                           {{"type", "CameraMouseOrbit"},
                                            {"fields",
                                             {{"targetPosition", Vec({0, kLookY, 0})},
                                              {"distanceHorizontal", Clean(p.distance)},
                                              {"distanceVertical", Clean(p.distance)},
                                              {"xSpeed", 2},
                                              {"ySpeed", 2},
                                              {"damping", 3},
                                              {"clampAngle", true},
                                              {"yMinLimit", 4},
                                              {"yMaxLimit", 80},
                                              {"autoMovement", false},
                                              {"autoSpeedX", 0.2},
                                              {"autoSpeedY", 0},
                                              {"autoSpeedDistance", 0}}}},
                                           {{"type", "ScreenColorTransition"},
                                            {"fields",
                                             {{"shader", {{"asset", "shaders/ScreenTransition.shader.json"}}},
                                              {"color", Vec({0.96, 0.95, 0.9, 1})},
                                              {"fadeIn", true},
                                              {"duration", 1}}}}})}});
  objects.push_back(
      {{"name", "Sun"}, {"rotation", Vec({48.6, 122, 0})}, {"components", ordered_json::array({{{"type", "Light"}}})}});
  objects.push_back(
      {{"name", "Level"},
       {"components", ordered_json::array({{{"type", "UsedMaterialProvider"},
                                            {"fields", {{"usedMaterial", {{"asset", "materials/Used.json"}}}}}},
                                           {{"type", "LevelStartController"}},
                                           {{"type", "LevelProgressController"}},
                                           {{"type", "LevelFailObserver"}},
                                           {{"type", "GameplayHintsController"}},
                                           {{"type", "LevelTitle"}, {"fields", {{"title", title}}}}})}});
  if (HasTemplate(assets, "LevelHUD")) objects.push_back({{"template", "resources/LevelHUD.json"}});
  if (HasTemplate(assets, "LevelAudio")) {
    ordered_json audio = {{"template", "resources/LevelAudio.json"}};
    std::vector<std::string> tunes;
    for (const char* m : {"LevelMusic1", "LevelMusic2", "LevelMusic3"})
      if (HasTemplate(assets, m)) tunes.push_back(m);
    if (!tunes.empty())
      audio["children"] = ordered_json::array(
          {{{"template", "resources/" + tunes[static_cast<size_t>(p.music) % tunes.size()] + ".json"}}});
    objects.push_back(std::move(audio));
  }
  if (HasTemplate(assets, "LevelEffects"))
    objects.push_back({{"template", "resources/LevelEffects.json"}, {"name", "LevelEffects"}});
  ordered_json room = ordered_json::array({{{"name", "Walls"}, {"children", walls}}});
  if (!props.empty()) room.push_back({{"name", "Props"}, {"children", props}});
  room.push_back({{"name", "Targets"}, {"children", targets}});
  objects.push_back({{"name", "Room"}, {"children", room}});
  return {{"format", 1}, {"objects", objects}};
}

const char* kCountWords[] = {"None", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"};

// "Five in the Coral Hall", "Three on the Moss Terrace": how many blocks, the
// colour that covers most wall, and the room's layout.
std::string TitleOf(const Plan& p, SeededRandom& rng) {
  std::map<int, double> cover;
  for (const Panel& panel : p.panels) cover[panel.colour] += panel.length;
  int main = 0;
  for (const auto& [c, len] : cover)
    if (len > cover[main]) main = c;
  const std::string noun = p.layout.Noun(rng);
  return std::string(kCountWords[std::min<size_t>(p.targets.size(), 10)]) + " " + p.layout.Preposition() + " " +
         Capital(ColourName(p, main)) + " " + noun;
}

// Lines of our own for the hard days' rooms, each two short lines that fit
// a phone held upright.
const std::vector<std::string> kQuoteLines = {"See it from\nwhere it belongs", "Every colour\nhas its wall",
                                              "Turn until\nit fits",           "Look again,\nfrom elsewhere",
                                              "The order is\nthe puzzle",      "Slowly, then\nall at once",
                                              "Not every wall\nwill wait",     "What you take,\nyou paint"};

// The quote's object record: letters laid out by the game's own generator
// around the orbit target, in a world of its own (as build/quindle-quote
// does). Null when the font or the material cannot be read.
ordered_json QuoteRecord(const std::string& text, const std::string& assets, uint64_t seed) {
  engine::Runtime rt;
  rt.SetAssetsRoot(assets);
  engine::EngineServices::Install(rt);
  auto font = engine::AssetDatabase::Current().Load<MeshFont>("fonts/Quote.meshfont.json");
  auto material = engine::AssetDatabase::Current().Load<engine::Material>("materials/QuoteLetters.json");
  if (!font || !material) return nullptr;
  engine::SceneManagerInternal::SetActiveScene(rt.scenes(), std::make_unique<engine::Scene>("Quote"));
  engine::Random::InitState(static_cast<uint32_t>(seed % 0x7fffffffu));
  engine::GameObject* holder = engine::GameObject::Create("QuoteGenerator");
  holder->transform()->SetPosition(engine::Vector3(0, static_cast<float>(kLookY), 0));
  holder->transform()->SetLocalScale(engine::Vector3(2));
  auto* generator = holder->AddComponent<MeshTextGenerator>();
  generator->meshFont = font;
  generator->material = material;
  generator->text = text;
  generator->letterRotation = engine::Vector3(0, 0, -90);
  generator->zOffsetRange = engine::Vector2(-5, 5);
  generator->GenerateQuoteInstance();
  engine::GameObject* quote = engine::GameObject::Find("QuoteInstance");
  if (!quote) return nullptr;
  ordered_json record = engine::SceneWriter::ObjectToJson(*quote);
  // The quote finds the room by its name when it starts.
  for (auto& c : record["components"])
    if (c.value("type", "") == "Quote" && c.contains("fields")) c["fields"].erase("room");
  return record;
}

bool InBand(const DifficultyBand& b, const SolverReport& r) {
  return r.randomWinChance >= b.minRandomWin - 1e-9 && r.randomWinChance <= b.maxRandomWin + 1e-9 &&
         r.deadEnds >= b.minDeadEnds && r.deadEnds <= b.maxDeadEnds && r.shortestWin >= b.minViews &&
         r.statesExplored >= b.minStates && r.statesExplored <= b.maxStates;
}

// An upper bound as the report shows it: null for none.
ordered_json Bound(int v) { return v >= (1 << 30) ? ordered_json(nullptr) : ordered_json(v); }

std::string Percent(double v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.0f%%", v * 100);
  return buf;
}

}  // namespace

LayoutKind RoomGenerator::LayoutOf(int difficulty, uint64_t seed, int candidate) {
  // The seed picks the room's layout; a layout that yields no room in a run
  // of candidates gives way to the next.
  SeededRandom pick(seed * 0xA24BAED4963EE407ull ^ static_cast<uint64_t>(difficulty) * 0x9FB21C651E98DF25ull);
  const int first = pick.Range(0, RoomLayout::kKinds - 1);
  const auto kind = static_cast<LayoutKind>((first + candidate / kCandidatesPerLayout) % RoomLayout::kKinds);
  // The rooms that open with a quote take no gallery: after the quote the
  // game does not remove some blocks the solver says a low view removes
  // there (as on Level 8, whose quote moved to Level 7 for it).
  if (kind == LayoutKind::Gallery && difficulty >= kQuoteDifficulty) return LayoutKind::Terrace;
  return kind;
}

DifficultyBand RoomGenerator::Band(int d) {
  // Set against the hand-made levels (docs/levels.md, "Generated rooms"):
  // the chance that random play wins falls from certain to under one in
  // five, dead ends come in at 3, and from 8 on a win takes three views.
  static const DifficultyBand kBands[10] = {
      {1, 0.999, 1.0, 0, 0, 2, 4, 30},         {2, 0.999, 1.0, 0, 0, 2, 10, 80},
      {3, 0.75, 0.95, 1, 1 << 30, 2, 8, 150},  {4, 0.60, 0.85, 1, 1 << 30, 2, 8, 150},
      {5, 0.50, 0.75, 1, 1 << 30, 2, 8, 200},  {6, 0.40, 0.62, 1, 1 << 30, 2, 8, 250},
      {7, 0.30, 0.52, 2, 1 << 30, 2, 8, 300},  {8, 0.18, 0.40, 2, 1 << 30, 3, 12, 350},
      {9, 0.08, 0.30, 3, 1 << 30, 3, 16, 400}, {10, 0.0, 0.20, 4, 1 << 30, 3, 20, 500}};
  return kBands[std::clamp(d, kMinDifficulty, kMaxDifficulty) - 1];
}

namespace {

struct Search {
  const GenerateOptions& o;
  const PaletteSet& palettes;
  Recipe recipe;
  DifficultyBand band;
  std::string assets;
  std::string sceneFile;
};

// Candidate k's own numbers, and its layout.
SeededRandom CandidateRandom(const GenerateOptions& o, int k) {
  return SeededRandom(o.seed * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(o.difficulty) << 56) ^
                      static_cast<uint64_t>(k) * 0xD1B54A32D192ED03ull);
}
LayoutKind CandidateLayout(const GenerateOptions& o, int k) {
  return o.layout >= 0 ? static_cast<LayoutKind>(o.layout % RoomLayout::kKinds)
                       : RoomGenerator::LayoutOf(o.difficulty, o.seed, k);
}

// Draws, writes and solves candidate k; empty when it is kept (and `out`
// filled), else why it was not.
std::string TryCandidate(const Search& search, int k, GeneratedRoom& out) {
  const GenerateOptions& o = search.o;
  const PaletteSet& palettes = search.palettes;
  const Recipe& recipe = search.recipe;
  const DifficultyBand& band = search.band;
  const std::string& assets = search.assets;
  const std::string& sceneFile = search.sceneFile;
  SeededRandom rng = CandidateRandom(o, k);
  Plan plan;
  double closest = 0;
  std::string closestPair;
  Vision closestVision = Vision::Normal;
  if (!DrawPlan(plan, CandidateLayout(o, k), palettes, assets, recipe, rng, closest, closestPair, closestVision))
    return "no room for the blocks";

  SolverReport report;
  bool viewMoved = false;
  for (int pass = 0; pass < 2; ++pass) {
    {
      std::ofstream f(sceneFile);
      f << SceneOf(plan, assets, "").dump(1) << "\n";
    }
    SolverOptions so;
    so.sceneFile = sceneFile;
    so.assetsRoot = assets;
    so.workers = 1;
    so.maxStates = band.maxStates;  // a bigger room is out of its band anyway
    so.maxRuns = 50;
    // A loud start, or figures sure to leave the band, end the search early:
    // such a candidate is not kept whatever the rest of it holds.
    so.stopWhenLoud = true;
    so.limits = {band.maxDeadEnds, band.minViews, band.minRandomWin, band.maxRandomWin};
    // The candidate's world has no solution file yet; its start-up lines
    // are not the caller's.
    const engine::LogLevel saved = engine::Log::MinimumLevel();
    engine::Log::SetMinimumLevel(engine::LogLevel::None);
    report = LevelSolver(so).Solve();
    engine::Log::SetMinimumLevel(saved);
    // A loud start view moves to the nearest quiet one, when that still
    // shows the room from a fair height.
    if (pass == 0 && report.loaded && !report.startQuiet && report.quietPitch >= 25 && report.quietPitch <= 60) {
      const double d = FittingDistance(plan, report.quietYaw, report.quietPitch);
      if (d <= 0) break;
      plan.yaw = report.quietYaw, plan.pitch = report.quietPitch, plan.distance = d;
      viewMoved = true;
      continue;
    }
    break;
  }
  GameStatics::ResetAll();  // nothing of the candidate's world lingers in the caller's
  std::string verdict;
  if (!report.loaded) verdict = "not loaded: " + report.error;
  else if (report.truncated) verdict = "too many states";
  else if (!report.goneAtStart.empty() || !report.startQuiet) verdict = "loud start view";
  else if (!report.outside.empty()) verdict = "out of band (" + report.outside + ")";
  else if (!report.solvable) verdict = "cannot be won";
  else if (report.targets != static_cast<int>(plan.targets.size())) verdict = "a target went before the count";
  else if (!InBand(band, report))
    verdict = "out of band (random play wins " + Percent(report.randomWinChance) + ", " +
              std::to_string(report.deadEnds) + " dead ends, " + std::to_string(report.shortestWin) + " views, " +
              std::to_string(report.statesExplored) + " states)";
  if (!verdict.empty()) return verdict;

  out.found = true;
  out.title = TitleOf(plan, rng);
  out.layout = plan.layout.Words();
  if (o.difficulty >= RoomGenerator::kQuoteDifficulty) out.quote = rng.Pick(kQuoteLines);
  const std::string idea =
      "Made for difficulty " + std::to_string(o.difficulty) + " from seed " + std::to_string(o.seed) + ".";
  ordered_json scene = SceneOf(plan, assets, out.title);
  if (!out.quote.empty()) {
    ordered_json quote = QuoteRecord(out.quote, assets, o.seed);
    if (quote.is_null()) return "the quote's font or material cannot be read";
    scene["objects"].push_back(std::move(quote));
  }
  out.description = Describe(plan, out.title, idea, !out.quote.empty());
  out.scene = scene.dump(1) + "\n";
  LevelSolution solution;
  solution.runs = report.runs;
  out.solution = solution.ToJson();
  out.targets = report.targets;
  out.states = report.statesExplored;
  out.deadEnds = report.deadEnds;
  out.shortestWin = report.shortestWin;
  out.longestWin = report.longestWin;
  out.randomWinChance = report.randomWinChance;
  ordered_json colours = ordered_json::array();
  for (const PaletteColour* c : plan.colours) colours.push_back(c->name);
  ordered_json j = {{"name", o.name},
                    {"title", out.title},
                    {"layout", plan.layout.Words()},
                    {"difficulty", o.difficulty},
                    {"seed", o.seed},
                    {"date", o.date.empty() ? ordered_json(nullptr) : ordered_json(o.date)},
                    {"quote", out.quote.empty() ? ordered_json(nullptr) : ordered_json(out.quote)},
                    {"candidatesTried", (k + 1)},
                    {"band",
                     {{"randomPlayWins", {band.minRandomWin, band.maxRandomWin}},
                      {"deadEnds", {band.minDeadEnds, Bound(band.maxDeadEnds)}},
                      {"viewsToWinAtLeast", band.minViews},
                      {"states", {band.minStates, Bound(band.maxStates)}}}},
                    {"figures",
                     {{"targets", report.targets},
                      {"states", report.statesExplored},
                      {"winningOrders", report.winningRuns},
                      {"losingOrders", report.losingRuns},
                      {"viewsToWin", {report.shortestWin, report.longestWin}},
                      {"branching", std::round(report.branching * 1000) / 1000},
                      {"deadEnds", report.deadEnds},
                      {"firstDeadEndAfter", report.firstDeadEndDepth},
                      {"randomPlayWins", std::round(report.randomWinChance * 10000) / 10000},
                      {"runsRecorded", report.runs.size()}}},
                    {"rules",
                     {{"startView", {Clean(plan.yaw), Clean(plan.pitch)}},
                      {"startViewMovedToQuiet", viewMoved},
                      {"startQuiet", report.startQuiet},
                      {"goneAtStart", report.goneAtStart},
                      {"wholeRoomInView", RoomFits(plan, plan.yaw, plan.pitch, plan.distance)},
                      {"palette", plan.palette->name},
                      {"colours", colours},
                      {"closestColours",
                       {{"pair", closestPair},
                        {"deltaE", std::round(closest * 10) / 10},
                        {"vision", ColourVision::Name(closestVision)}}}}}};
  out.report = j.dump(1) + "\n";
  out.found = true;
  out.candidatesTried = k + 1;
  return {};
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// Candidates k = first, first + step, ... in a child process, one JSON line
// per candidate on `fd`: {"k": k, "verdict": ...} and, for a kept one, the room.
[[noreturn]] void WorkerMain(const Search& search, int first, int step, int fd) {
  for (int k = first; k < search.o.maxCandidates; k += step) {
    GeneratedRoom room;
    const std::string verdict = TryCandidate(search, k, room);
    nlohmann::json line = {{"k", k}, {"verdict", verdict}};
    if (verdict.empty()) line["room"] = RoomFiles::ToJson(room);
    if (!WriteAll(fd, line.dump() + "\n")) break;
  }
  ::close(fd);
  ::_exit(0);
}

// The search spread over `workers` processes; the kept room is still the
// first in candidate order, so the result is the one a single process finds.
GeneratedRoom ForkedSearch(const Search& search, const std::filesystem::path& work, int workers,
                           std::vector<std::string>& verdicts) {
  struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::string buffer;
    std::filesystem::path folder;
  };
  std::vector<Child> children(static_cast<size_t>(workers));
  std::vector<std::unique_ptr<Search>> searches;
  for (int w = 0; w < workers; ++w) {
    Child& c = children[static_cast<size_t>(w)];
    c.folder = work / ("worker" + std::to_string(w));
    std::error_code ec;
    std::filesystem::create_directories(c.folder, ec);
    searches.push_back(std::make_unique<Search>(search));
    searches.back()->sceneFile = (c.folder / std::filesystem::path(search.sceneFile).filename()).string();
    int fds[2];
    if (::pipe(fds) != 0) break;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      for (int v = 0; v < w; ++v) ::close(children[static_cast<size_t>(v)].fd);
      WorkerMain(*searches.back(), w, workers, fds[1]);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      break;
    }
    c.pid = pid;
    c.fd = fds[0];
  }
  std::map<int, nlohmann::json> results;
  GeneratedRoom kept;
  int next = 0;  // the first candidate whose result has not been judged
  auto judge = [&] {
    while (results.count(next)) {
      const nlohmann::json& r = results[next];
      verdicts.push_back(r.value("verdict", ""));
      if (search.o.progress)
        search.o.progress("candidate " + std::to_string(next + 1) + ": " +
                          (r.value("verdict", "").empty() ? "kept" : r.value("verdict", "")));
      if (r.contains("room")) {
        kept = RoomFiles::FromJson(r["room"]);
        return true;
      }
      results.erase(next++);
    }
    return false;
  };
  bool done = false;
  while (!done) {
    std::vector<pollfd> fds;
    for (const Child& c : children)
      if (c.fd >= 0) fds.push_back({c.fd, POLLIN, 0});
    if (fds.empty()) break;
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (Child& c : children) {
      if (c.fd < 0) continue;
      bool ready = false;
      for (const pollfd& p : fds)
        if (p.fd == c.fd && (p.revents & (POLLIN | POLLHUP | POLLERR))) ready = true;
      if (!ready) continue;
      char buf[65536];
      const ssize_t n = ::read(c.fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(c.fd);
        c.fd = -1;
        continue;
      }
      c.buffer.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = c.buffer.find('\n')) != std::string::npos) {
        nlohmann::json line = nlohmann::json::parse(c.buffer.substr(0, nl), nullptr, false);
        c.buffer.erase(0, nl + 1);
        if (!line.is_object() || !line.contains("k") || !line["k"].is_number_integer()) continue;
        const int k = line["k"].get<int>();
        results[k] = std::move(line);
      }
    }
    done = judge();
  }
  for (Child& c : children) {
    if (c.pid > 0) ::kill(c.pid, SIGKILL);
    if (c.fd >= 0) ::close(c.fd);
    if (c.pid > 0) ::waitpid(c.pid, nullptr, 0);
  }
  // A worker that died leaves a gap; what follows it is not judged.
  if (!kept.found) kept.candidatesTried = next;
  return kept;
}

}  // namespace

GeneratedRoom RoomGenerator::Generate(const GenerateOptions& o) {
  GeneratedRoom out;
  std::string assets = o.assetsRoot;
  if (assets.empty()) {
    engine::Runtime paths;  // the source tree's assets folder
    assets = paths.assetsRoot();
  }
  PaletteSet palettes;
  if (!palettes.Load(assets, out.error)) return out;

  std::error_code ec;
  std::filesystem::path work = o.workFolder;
  const bool ownWork = work.empty();
  if (ownWork) {
    static int made = 0;
    work = std::filesystem::temp_directory_path(ec) /
           ("quindle-generate-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
  }
  std::filesystem::create_directories(work, ec);
  if (ec) {
    out.error = "cannot make the work folder " + work.string() + " (" + ec.message() + ")";
    return out;
  }
  const Search search{
      o, palettes, RecipeOf(o.difficulty), Band(o.difficulty), assets, (work / (o.name + ".json")).string()};
  if (o.workers > 1) {
    std::vector<std::string> verdicts;
    out = ForkedSearch(search, work, o.workers, verdicts);
  } else {
    for (int k = 0; k < o.maxCandidates && !out.found; ++k) {
      out.candidatesTried = k + 1;
      const std::string verdict = TryCandidate(search, k, out);
      if (o.progress) o.progress("candidate " + std::to_string(k + 1) + ": " + (verdict.empty() ? "kept" : verdict));
    }
  }
  if (ownWork) std::filesystem::remove_all(work, ec);
  else std::filesystem::remove(search.sceneFile, ec);
  if (!out.found && out.error.empty())
    out.error = "no room at difficulty " + std::to_string(o.difficulty) + " from seed " + std::to_string(o.seed) +
                " in " + std::to_string(out.candidatesTried) + " candidates";
  return out;
}

GeneratedRoom RoomGenerator::Draft(const GenerateOptions& o, int candidate) {
  GeneratedRoom out;
  std::string assets = o.assetsRoot;
  if (assets.empty()) {
    engine::Runtime paths;
    assets = paths.assetsRoot();
  }
  PaletteSet palettes;
  if (!palettes.Load(assets, out.error)) return out;
  SeededRandom rng = CandidateRandom(o, candidate);
  Plan plan;
  double closest = 0;
  std::string pair;
  Vision vision = Vision::Normal;
  if (!DrawPlan(plan, CandidateLayout(o, candidate), palettes, assets, RecipeOf(o.difficulty), rng, closest, pair,
                vision)) {
    out.error = "no room for the blocks";
    return out;
  }
  out.title = TitleOf(plan, rng);
  out.layout = plan.layout.Words();
  out.targets = static_cast<int>(plan.targets.size());
  out.description = Describe(plan, out.title, "A draft.", false);
  out.scene = SceneOf(plan, assets, out.title).dump(1) + "\n";
  return out;
}
