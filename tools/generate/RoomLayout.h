#pragma once
// RoomLayout: the floor plan of a generated room, made of the same room parts
// as the hand-made levels (docs/levels.md, "The room"): a box, an L-shaped
// room, a room split by a wall with a door, a gallery with its stair, a
// raised floor with steps or a ramp, columns, free-standing walls, an arch.
//
// The layout holds the geometry only: the walls a generated room paints in
// panels (the room's own sides, a split's two faces, a free wall's faces),
// the floors and the solid props (steps, columns, platforms ...). The room
// generator colours them, places its targets where Clear() allows, writes the
// level description with Describe() and the scene from the same numbers, so
// that levelgen, reading the description, lays the room out alike.
//
// Every number is rounded to the grid the files show, so a layout drawn from
// a seed is the same wherever it is drawn.
#include <array>
#include <string>
#include <vector>

class SeededRandom;

enum class LayoutKind { Box, LShaped, Split, Gallery, Terrace, Mesa, Columns, FreeWalls, Arch };

struct LayoutOpening {
  double from = 0, to = 0;     // along the wall from its left end, as its panels are
  double bottom = 0, top = 0;  // above the wall's base
};

struct LayoutWall {
  std::string name;  // "NorthWall", "NorthInnerWall", "SplitEast", "Screen", "ScreenBack"
  std::string side;  // the description's word for the room's own walls ("north", "east2"); else empty
  double x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // its ends on the floor plan, left to right as seen facing it
  double height = 6, base = 0;
  double facingX = 0, facingZ = 0;  // a point on the side it faces
  std::vector<LayoutOpening> openings;

  double Length() const;
  // The unit step along the wall, and the unit normal towards the side it faces.
  void Frame(double& dx, double& dz, double& nx, double& nz) const;
};

struct LayoutFloor {
  std::string name;  // "Floor", "Floor2" (the other leg of an L), "Gallery"
  double x0 = 0, z0 = 0, x1 = 0, z1 = 0, y = 0;
};

struct LayoutProp {
  std::string name;
  std::string shape;  // a level tools' shape: cube, slab, cylinder, arch
  std::array<double, 3> at{}, size{}, rot{};
  // The box the prop takes up, for clearances and the start view (a ramp's
  // slope is a slab on the tilt; this is the box round it).
  std::array<double, 3> lo{}, hi{};
};

class RoomLayout {
 public:
  static constexpr int kKinds = 9;

  // A layout of `kind` in a room of width x height x depth.
  static RoomLayout Draw(LayoutKind kind, double width, double height, double depth, SeededRandom& rng);

  LayoutKind kind = LayoutKind::Box;
  double width = 10, height = 6, depth = 10;
  std::string cutCorner;  // "ne", "nw", "se", "sw" for an L-shaped room
  double cutWidth = 0, cutDepth = 0;
  std::vector<LayoutWall> walls;    // the room's sides first, then split faces, then free walls
  std::vector<LayoutFloor> floors;  // the room's floor (two for an L), then galleries
  std::vector<LayoutProp> props;
  // Yaws of the start views that look into the layout (from above the
  // corners that show its parts); the generator picks one.
  std::vector<double> viewYaws = {45, 135, 225, 315};

  // The layout in the words the level tables use for rooms ("L-shaped",
  // "gallery, steps", "box"), as levelgen names them from a description.
  std::string Words() const;
  // The kind's own name, for reports: "box", "lshaped", "split", ...
  static const char* KindName(LayoutKind kind);
  // What a room of this layout is called in a title ("Colonnade"), and the
  // word before it ("in the", "on the").
  std::string Noun(SeededRandom& rng) const;
  const char* Preposition() const;

  // Whether a block of half-size `r` centred at (x, y, z) stands inside the
  // room, clear of its walls, floors and props; `ownWall` (the wall it is set
  // before) may be as near as the block's own distance from it.
  bool Clear(double x, double y, double z, double r, int ownWall) const;
  // Whether `along` (from the wall's left end) at height y lies clear of the
  // wall's openings by `margin`.
  bool OffOpenings(int wall, double along, double y, double margin) const;
  // The points a start view must show: the walls' feet and tops, the floors'
  // corners, the props' boxes.
  std::vector<std::array<double, 3>> Corners() const;

  // The description's lines for the room (docs/levels.md): the room line,
  // one line per side with `panels[i]` (wall i's "colour:length ..."), the
  // floor, the split, free walls, and galleries and props in `structureColour`.
  std::string Describe(const std::vector<std::string>& panels, const std::string& floorColour,
                       const std::string& structureColour) const;
  // Whether a layout of `kind` has steps, columns, galleries or props, which
  // take a colour of their own.
  static bool HasStructures(LayoutKind kind);

 private:
  void BoxWalls();
  void AddProp(const std::string& name, const std::string& shape, std::array<double, 3> at, std::array<double, 3> size,
               std::array<double, 3> rot = {0, 0, 0});
  void AddSteps(const std::string& name, double x0, double z0, double x1, double z1, const std::string& up, double to,
                int count);
  void AddRamp(const std::string& name, double x0, double z0, double x1, double z1, const std::string& up, double to);
  std::vector<std::string> _lines;  // the description's lines of floors and props; '@' or the end takes the colour
  struct SplitLine {
    char axis = 'x';
    double pos = 0, height = 0, doorFrom = 0, doorTo = 0, top = 0;
  } _split;
};
