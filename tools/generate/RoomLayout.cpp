/*
 * Builds a room's floor plan as plain geometry and answers questions about it. The plan is centred
 * on the origin, with x growing to the east, z to the north and y up. Draw starts from the four
 * walls of BoxWalls, then trims them or adds walls, floors and props, and alongside records the
 * matching text in _lines and _split. Describe later joins that text with the caller's panels and
 * colours, so geometry and text must change together. Clear, OffOpenings and Corners only read the
 * finished lists, and a wall's index in `walls` is what ties it to its panels and to the caller's
 * `ownWall`.
 */
#include "tools/generate/RoomLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tools/generate/SeededRandom.h"

namespace {

constexpr double kHalfTurn = 3.14159265358979323846;  // radians

// Rounds to the nearest multiple of `unit`, halves away from zero: 4.3 with unit 0.5 is 8.6 units,
// so 9 units, so 4.5. A small negative input can give -0, which LayoutNum later prints as "0".
double GridRound(double v, double unit) { return std::round(v / unit) * unit; }

// A number as the description shows it: at most four decimals, no "-0".
std::string LayoutNum(double v) {
  // Rounding comes before the zero test, so that a tiny value such as -0.00001 first becomes -0;
  // -0 equals 0, and the assignment then drops its sign.
  v = std::round(v * 10000) / 10000;
  if (v == 0) v = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // With four decimals printed, the dot stops the stripping of zeros, so whole numbers keep
  // theirs: "10.0000" becomes "10." and then "10", not "1".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Distance on the floor plan from (x, z) to the segment (x0, z0)-(x1, z1).
double SegmentDistance(double x, double z, double x0, double z0, double x1, double z1) {
  const double dx = x1 - x0, dz = z1 - z0, len2 = dx * dx + dz * dz;
  // t is the nearest point's place along the segment, held to 0..1 so that beyond an end the
  // distance is to that end. A segment of no length gives t 0, the distance to its one point.
  const double t = len2 > 0 ? std::clamp(((x - x0) * dx + (z - z0) * dz) / len2, 0.0, 1.0) : 0.0;
  const double px = x0 + dx * t - x, pz = z0 + dz * t - z;
  return std::sqrt(px * px + pz * pz);
}

// The yaw of a start view seen from above the floor plan's corner (sx, sz):
// the camera stands at -(sin yaw, cos yaw) from the look point.
double YawFrom(double sx, double sz) {
  // Only the signs and ratio of sx and sz matter. For the north-east corner (1, 1) atan2 gives
  // -135, returned as 225, and -(sin 225, cos 225) does point north-east.
  double yaw = std::atan2(-sx, -sz) * 180 / kHalfTurn;
  return yaw < 0 ? yaw + 360 : yaw;
}

// The order is shared with the rows of `ends` in BoxWalls and with the wall indexes the L-shaped
// case uses (0 north, 1 east, 2 south, 3 west).
const char* kSides[4] = {"north", "east", "south", "west"};

}  // namespace

double LayoutWall::Length() const { return std::hypot(x1 - x0, z1 - z0); }

// Starts from one of the two normals and turns it round when it points away from the facing point.
// Only the side of that point counts, not its distance, so the default (0, 0) serves walls that
// face the room's centre. The wall must have some length, since its steps are divided by it.
void LayoutWall::Frame(double& dx, double& dz, double& nx, double& nz) const {
  const double len = Length();
  dx = (x1 - x0) / len, dz = (z1 - z0) / len;
  nx = -dz, nz = dx;
  if ((facingX - (x0 + x1) / 2) * nx + (facingZ - (z0 + z1) / 2) * nz < 0) nx = -nx, nz = -nz;
}

const char* RoomLayout::KindName(LayoutKind kind) {
  switch (kind) {
    case LayoutKind::Box: return "box";
    case LayoutKind::LShaped: return "lshaped";
    case LayoutKind::Split: return "split";
    case LayoutKind::Gallery: return "gallery";
    case LayoutKind::Terrace: return "terrace";
    case LayoutKind::Mesa: return "mesa";
    case LayoutKind::Columns: return "columns";
    case LayoutKind::FreeWalls: return "freewalls";
    case LayoutKind::Arch: return "arch";
  }
  // Reached only by a value outside the enum.
  return "box";
}

std::string RoomLayout::Words() const {
  switch (kind) {
    case LayoutKind::Box: return "box";
    case LayoutKind::LShaped: return "L-shaped";
    case LayoutKind::Split: return "split";
    case LayoutKind::Gallery: return "gallery, steps";
    case LayoutKind::Terrace: return "raised floor, steps";
    case LayoutKind::Mesa: return "raised floor, ramp";
    case LayoutKind::Columns: return "columns";
    case LayoutKind::FreeWalls: return "free walls";
    case LayoutKind::Arch: return "arch";
  }
  return "box";
}

std::string RoomLayout::Noun(SeededRandom& rng) const {
  static const std::vector<std::string> kSquare = {"Room", "Court", "Chamber", "Studio"};
  static const std::vector<std::string> kLong = {"Hall", "Passage", "Loft"};
  // Indexed by the enum's value, so the rows must keep the order of LayoutKind. The first row is
  // empty because Box picks from the two lists above instead.
  static const std::vector<std::string> kNouns[RoomLayout::kKinds] = {{},
                                                                      {"Corner", "Bend", "Wing"},
                                                                      {"Twin Rooms", "Divided Hall", "Doorway"},
                                                                      {"Gallery", "Mezzanine", "Balcony"},
                                                                      {"Terrace", "Dais", "Landing"},
                                                                      {"Mesa", "Ramp", "Rise"},
                                                                      {"Colonnade", "Portico", "Pillared Hall"},
                                                                      {"Screens", "Maze", "Partitions"},
                                                                      {"Archway", "Arcade", "Gate"}};
  // A box counts as square when its sides differ by less than 1: 10 x 10.5 may be a "Court", 10 x
  // 12 may be a "Hall".
  if (kind == LayoutKind::Box) return rng.Pick(std::fabs(width - depth) < 1 ? kSquare : kLong);
  return rng.Pick(kNouns[static_cast<int>(kind)]);
}

const char* RoomLayout::Preposition() const {
  switch (kind) {
    case LayoutKind::Terrace:
    case LayoutKind::Mesa:
    case LayoutKind::Gallery: return "on the";
    case LayoutKind::FreeWalls: return "among the";
    case LayoutKind::Arch: return "at the";
    default: return "in the";
  }
}

void RoomLayout::BoxWalls() {
  const double x = width / 2, z = depth / 2;
  // Each wall runs left to right as seen from inside. Facing north, west is on the left, so the
  // north wall goes from -x to x; facing south it is the other way round. Panels and openings are
  // measured from that left end.
  const double ends[4][4] = {{-x, z, x, z}, {x, z, x, -z}, {x, -z, -x, -z}, {-x, -z, -x, z}};
  for (int s = 0; s < 4; ++s) {
    LayoutWall w;
    w.side = kSides[s];
    // Upper-cases the first letter and appends the rest of the word, so "north" gives "NorthWall".
    // The L-shaped case cuts the last four letters off again, so the name must end in "Wall".
    w.name = std::string(1, static_cast<char>(std::toupper(kSides[s][0]))) + (kSides[s] + 1) + "Wall";
    w.x0 = ends[s][0], w.z0 = ends[s][1], w.x1 = ends[s][2], w.z1 = ends[s][3];
    w.height = height;
    walls.push_back(w);
  }
  floors.push_back({"Floor", -x, -z, x, z, 0});
}

void RoomLayout::AddProp(const std::string& name, const std::string& shape, std::array<double, 3> at,
                         std::array<double, 3> size, std::array<double, 3> rot) {
  LayoutProp p{name, shape, at, size, rot, {}, {}};
  // The box is taken from the untilted size and ignores `rot`; a tilted prop needs its box set
  // afterwards, as AddRamp does.
  for (int i = 0; i < 3; ++i) p.lo[i] = at[i] - size[i] / 2, p.hi[i] = at[i] + size[i] / 2;
  props.push_back(p);
}

// A flight of solid steps over the rectangle rising towards `up`, as the
// level tools lay out a "steps" line: step s (0 the lowest) reaches (s+1)/n
// of the height.
void RoomLayout::AddSteps(const std::string& name, double x0, double z0, double x1, double z1, const std::string& up,
                          double to, int count) {
  const bool alongX = up == "east" || up == "west";
  const bool rising = up == "east" || up == "north";
  const double lo = alongX ? x0 : z0, hi = alongX ? x1 : z1;
  for (int s = 0; s < count; ++s) {
    // The lowest step sits at the low end when the flight rises east or north, else at the high
    // end. Three steps up west over x 0 to 1.2 put step 0 at 0.8 to 1.2.
    const double t0 = lo + (hi - lo) * (rising ? s : count - 1 - s) / count, t1 = t0 + (hi - lo) / count;
    // Steps stand on the ground and are centred at half their height: three steps to 1.2 are 0.4,
    // 0.8 and 1.2 high.
    const double h = to * (s + 1) / count;
    if (alongX)
      AddProp(name + std::to_string(s + 1), "cube", {(t0 + t1) / 2, h / 2, (z0 + z1) / 2}, {t1 - t0, h, z1 - z0});
    else AddProp(name + std::to_string(s + 1), "cube", {(x0 + x1) / 2, h / 2, (t0 + t1) / 2}, {x1 - x0, h, t1 - t0});
  }
  // The whole flight is one line in the description although it is `count` props here. It holds no
  // '@', so Describe puts the colour at its end.
  _lines.push_back("steps " + name + " " + LayoutNum(x0) + " " + LayoutNum(z0) + " " + LayoutNum(x1) + " " +
                   LayoutNum(z1) + " up " + up + " to " + LayoutNum(to) + " count " + std::to_string(count));
}

// A sloping slab from the floor up to `to` at the `up` end, as a "ramp" line.
void RoomLayout::AddRamp(const std::string& name, double x0, double z0, double x1, double z1, const std::string& up,
                         double to) {
  const bool alongX = up == "east" || up == "west";
  const bool rising = up == "east" || up == "north";
  const double lo = alongX ? x0 : z0, hi = alongX ? x1 : z1;
  // The slab is as long as the slope, not as its footprint: a run of 3 up to 1.6 needs a length of
  // 3.4 at about 28 degrees.
  const double run = hi - lo, length = std::hypot(run, to), angle = std::atan2(to, run) * 180 / kHalfTurn;
  const double thick = 0.2;
  const double nx = -std::sin(angle * kHalfTurn / 180), ny = std::cos(angle * kHalfTurn / 180);
  // The slab's upper face, not its middle, must run from the floor to `to`. Its centre therefore
  // lies half a thickness below the slope's midpoint, measured along the slope's normal; for the 3
  // by 1.6 ramp that is about 0.05 sideways and 0.09 down.
  const double cx = (lo + hi) / 2 - nx * thick / 2 * (rising ? 1 : -1), cy = to / 2 - ny * thick / 2;
  // A positive turn about z lifts the +x end, while a positive turn about x lowers the +z end,
  // hence the opposite signs in the two branches.
  if (alongX) AddProp(name, "slab", {cx, cy, (z0 + z1) / 2}, {length, thick, z1 - z0}, {0, 0, rising ? angle : -angle});
  else AddProp(name, "slab", {(x0 + x1) / 2, cy, cx}, {x1 - x0, thick, length}, {rising ? -angle : angle, 0, 0});
  // Replaces the untilted box AddProp has just stored with the ramp's footprint and full height,
  // so this must directly follow that call.
  LayoutProp& p = props.back();
  p.lo = {x0, 0, z0}, p.hi = {x1, to, z1};
  _lines.push_back("ramp " + name + " " + LayoutNum(x0) + " " + LayoutNum(z0) + " " + LayoutNum(x1) + " " +
                   LayoutNum(z1) + " up " + up + " to " + LayoutNum(to));
}

// Each case calls BoxWalls before it adds walls, floors or props, so walls 0 to 3 are the room's
// sides in every layout. The order of the random draws is part of the result: adding, removing or
// swapping one changes the rooms that seeds give.
RoomLayout RoomLayout::Draw(LayoutKind kind, double width, double height, double depth, SeededRandom& rng) {
  RoomLayout L;
  L.kind = kind;
  L.width = width, L.height = height, L.depth = depth;
  const double x = width / 2, z = depth / 2;
  // Both signs are drawn for every kind, even for Box, Split and Columns, which do not use them.
  // Skipping them there would change the numbers drawn after them.
  const double sx = rng.Chance(0.5) ? 1 : -1, sz = rng.Chance(0.5) ? 1 : -1;  // a corner or a side
  switch (kind) {
    case LayoutKind::Box: L.BoxWalls(); break;

    case LayoutKind::LShaped: {
      L.cutCorner = std::string(sz > 0 ? "n" : "s") + (sx > 0 ? "e" : "w");
      // The cut stays below half the side, so the room's centre, which the inner walls face by
      // default, remains on the floor. A width of 10 gives a cut of 4 or 4.5.
      L.cutWidth = GridRound(width * rng.Between(0.38, 0.46), 0.5);
      L.cutDepth = GridRound(depth * rng.Between(0.38, 0.46), 0.5);
      L.BoxWalls();
      // BoxWalls laid one floor over the whole rectangle; the two legs pushed below replace it.
      L.floors.clear();
      const double cw = L.cutWidth, cd = L.cutDepth;
      // The two walls that met at the missing corner stop short of it ...
      LayoutWall& zWall = L.walls[sz > 0 ? 0 : 2];
      LayoutWall& xWall = L.walls[sx > 0 ? 1 : 3];
      // Just the end lying on the missing corner moves. In a 10 wide room with a 4 wide cut to the
      // north-east, the north wall then runs from -5 to 1.
      for (double* px : {&zWall.x0, &zWall.x1})
        if (std::fabs(*px - sx * x) < 1e-9) *px = sx * (x - cw);
      for (double* pz : {&xWall.z0, &xWall.z1})
        if (std::fabs(*pz - sz * z) < 1e-9) *pz = sz * (z - cd);
      // ... and two more close the room round it, named by the way one faces them.
      LayoutWall innerZ, innerX;
      // The inner walls take the side they run parallel to: "north2" and "NorthInnerWall" for a
      // northern cut.
      innerZ.side = zWall.side + "2", innerX.side = xWall.side + "2";
      innerZ.name = zWall.name.substr(0, zWall.name.size() - 4) + "InnerWall";
      innerX.name = xWall.name.substr(0, xWall.name.size() - 4) + "InnerWall";
      double a0 = sx * (x - cw), a1 = sx * x;
      if ((sz < 0) != (a0 > a1)) std::swap(a0, a1);  // left to right, seen facing it from inside
      innerZ.x0 = a0, innerZ.x1 = a1, innerZ.z0 = innerZ.z1 = sz * (z - cd);
      double b0 = sz * z, b1 = sz * (z - cd);
      // Same left-to-right rule for the wall along z: facing east, north is on the left, so it
      // runs from the larger z to the smaller; facing west it is reversed.
      if ((sx > 0) == (b0 < b1)) std::swap(b0, b1);
      innerX.z0 = b0, innerX.z1 = b1, innerX.x0 = innerX.x1 = sx * (x - cw);
      innerZ.height = innerX.height = height;
      // Growing the vector can invalidate zWall and xWall, so everything read from them has to be
      // read before this.
      L.walls.push_back(innerZ);
      L.walls.push_back(innerX);
      // The first leg runs the full depth beside the cut, the second fills what is left under it.
      // A 10 x 10 room with a 4 x 4 north-east cut gets x -5 to 1 over the full depth, and x 1 to
      // 5 with z -5 to 1; they meet but do not overlap.
      const double xa = std::min(-sx * x, sx * (x - cw)), xb = std::max(-sx * x, sx * (x - cw));
      const double xc = std::min(sx * (x - cw), sx * x), xd = std::max(sx * (x - cw), sx * x);
      const double za = std::min(-sz * z, sz * (z - cd)), zb = std::max(-sz * z, sz * (z - cd));
      L.floors.push_back({"Floor", xa, -z, xb, z, 0});
      L.floors.push_back({"Floor2", xc, za, xd, zb, 0});
      // From above the corner across from the missing one, both inner walls face the view.
      L.viewYaws = {YawFrom(-sx, -sz)};
      break;
    }

    case LayoutKind::Split: {
      L.BoxWalls();
      const bool alongX = rng.Chance(0.5);  // the split stands at x = pos, running north to south
      const double pos = GridRound(rng.Between(-0.8, 0.8), 0.5);
      const double door = GridRound(rng.Between(-1.5, 1.5), 0.5);
      // The fields go in the order axis, position, height, door from, door to, door top. The door
      // is 2 wide and 3 high around `door`, and a room 6 high gets a split 4.5 high.
      L._split = {alongX ? 'x' : 'z', pos, GridRound(height * 0.75, 0.5), door - 1, door + 1, 3};
      const double h = L._split.height, top = L._split.top;
      LayoutWall a, b;
      a.height = b.height = h;
      if (alongX) {
        // A face is named by the way one looks at it: SplitEast is seen from the west side, so its
        // facing point lies west of it and its left end is the north one.
        a.name = "SplitEast", a.x0 = a.x1 = pos, a.z0 = z, a.z1 = -z, a.facingX = pos - 1;
        b.name = "SplitWest", b.x0 = b.x1 = pos, b.z0 = -z, b.z1 = z, b.facingX = pos + 1;
        // One door, measured from each face's own left end, so the two ranges mirror each other.
        // With depth 10 and the door at z 0 to 2, SplitEast has it at 3 to 5 and SplitWest at 5 to
        // 7.
        a.openings = {{z - (door + 1), z - (door - 1), 0, top}};
        b.openings = {{(door - 1) + z, (door + 1) + z, 0, top}};
      } else {
        a.name = "SplitNorth", a.z0 = a.z1 = pos, a.x0 = -x, a.x1 = x, a.facingZ = pos - 1;
        b.name = "SplitSouth", b.z0 = b.z1 = pos, b.x0 = x, b.x1 = -x, b.facingZ = pos + 1;
        a.openings = {{(door - 1) + x, (door + 1) + x, 0, top}};
        b.openings = {{x - (door + 1), x - (door - 1), 0, top}};
      }
      // The two faces must stay next to each other and in this order, because Describe writes them
      // as one line with panels[i] and panels[i + 1].
      L.walls.push_back(a);
      L.walls.push_back(b);
      break;
    }

    case LayoutKind::Gallery: {
      L.BoxWalls();
      // A floor halfway up along the north or the south wall, an edge in
      // front of it and a stair up to it at one end.
      const double gd = GridRound(rng.Between(3, 3.5), 0.5), gy = 3;
      // The gallery's open side: with depth 10, a gallery 3 deep along the north wall has its edge
      // at z 2.
      const double edge = sz * (z - gd);
      L.floors.push_back({"Gallery", -x, std::min(edge, sz * z), x, std::max(edge, sz * z), gy});
      L._lines.push_back("floor Gallery @ " + LayoutNum(-x) + " " + LayoutNum(std::min(edge, sz * z)) + " " +
                         LayoutNum(x) + " " + LayoutNum(std::max(edge, sz * z)) + " y " + LayoutNum(gy));
      // Centred 0.15 below the gallery and 0.3 thick, so its top is level with the gallery's
      // floor.
      L.AddProp("GalleryEdge", "slab", {0, gy - 0.15, edge}, {width, 0.3, 0.3});
      L._lines.push_back("prop GalleryEdge slab at 0 " + LayoutNum(gy - 0.15) + " " + LayoutNum(edge) + " size " +
                         LayoutNum(width) + " 0.3 0.3 color @");
      // The stair is 1.4 wide and keeps 0.2 from the side wall. It covers the 3 units in front of
      // the edge and rises towards it, so its top step, at height 3, meets the gallery.
      const double s0 = sx > 0 ? x - 1.6 : -x + 0.2, s1 = s0 + 1.4;
      const double t0 = sz > 0 ? edge - 3 : edge, t1 = sz > 0 ? edge : edge + 3;
      L.AddSteps("Stair", s0, t0, s1, t1, sz > 0 ? "north" : "south", gy, 4);
      // Both views stand on the side across from the gallery: 45 and 315 look north from the two
      // southern corners.
      L.viewYaws = sz > 0 ? std::vector<double>{45, 315} : std::vector<double>{135, 225};
      break;
    }

    case LayoutKind::Terrace: {
      L.BoxWalls();
      // A raised floor along the east or the west wall, steps up to it.
      const double pw = GridRound(rng.Between(2.5, 3), 0.5), ph = 1.2;
      const double inner = sx * (x - pw);
      const double px0 = std::min(inner, sx * x), px1 = std::max(inner, sx * x);
      // The raised floor is a solid prop and not a LayoutFloor, so Clear keeps blocks out of its
      // whole body but allows them well above its top.
      L.AddProp("Terrace", "cube", {(px0 + px1) / 2, ph / 2, 0}, {pw, ph, depth});
      L._lines.push_back("platform Terrace " + LayoutNum(px0) + " " + LayoutNum(-z) + " " + LayoutNum(px1) + " " +
                         LayoutNum(z) + " height " + LayoutNum(ph));
      const double c = GridRound(rng.Between(-1.5, 1.5), 0.5);
      // The three steps fill the 1.2 in front of the terrace's inner edge, 0.4 deep and 0.4 high
      // each.
      const double s0 = sx > 0 ? inner - 1.2 : inner, s1 = s0 + 1.2;
      L.AddSteps("Stair", s0, c - 1, s1, c + 1, sx > 0 ? "east" : "west", ph, 3);
      L.viewYaws = sx > 0 ? std::vector<double>{45, 135} : std::vector<double>{225, 315};
      break;
    }

    case LayoutKind::Mesa: {
      L.BoxWalls();
      // A raised floor in a corner and a ramp up its side.
      const double pw = GridRound(rng.Between(3.5, 4), 0.5), pd = GridRound(rng.Between(3.5, 4), 0.5), ph = 1.6;
      const double ix = sx * (x - pw), iz = sz * (z - pd);
      const double px0 = std::min(ix, sx * x), px1 = std::max(ix, sx * x);
      const double pz0 = std::min(iz, sz * z), pz1 = std::max(iz, sz * z);
      L.AddProp("Mesa", "cube", {(px0 + px1) / 2, ph / 2, (pz0 + pz1) / 2}, {pw, ph, pd});
      L._lines.push_back("platform Mesa " + LayoutNum(px0) + " " + LayoutNum(pz0) + " " + LayoutNum(px1) + " " +
                         LayoutNum(pz1) + " height " + LayoutNum(ph));
      // The ramp runs along x into the mesa's inner side, half a unit from its far edge.
      const double r0 = sx > 0 ? ix - 3 : ix, r1 = sx > 0 ? ix : ix + 3;
      // Keeps the ramp 1.5 wide and within the mesa's side: with iz 1.5 in the north it takes z 2
      // to 3.5, with iz -1.5 in the south z -3.5 to -2.
      const double w0 = sz > 0 ? iz + 0.5 : iz - 2, w1 = w0 + 1.5;
      L.AddRamp("Trail", r0, w0, r1, w1, sx > 0 ? "east" : "west", ph);
      L.viewYaws = {YawFrom(-sx, -sz)};
      break;
    }

    case LayoutKind::Columns: {
      L.BoxWalls();
      const double cx = GridRound(width / 4, 0.5), cz = GridRound(depth / 4, 0.5);
      std::vector<std::array<double, 2>> spots;
      if (rng.Chance(0.5)) {
        spots = {{-cx, -cz}, {cx, -cz}, {-cx, cz}, {cx, cz}};
        rng.Shuffle(spots);
        spots.resize(static_cast<size_t>(rng.Range(2, 4)));
      } else {  // a row of three across the middle
        const double off = GridRound(rng.Between(-1, 1), 0.5);
        spots = rng.Chance(0.5) ? std::vector<std::array<double, 2>>{{-cx, off}, {0, off}, {cx, off}}
                                : std::vector<std::array<double, 2>>{{off, -cz}, {off, 0}, {off, cz}};
      }
      // Sorted by x and then z, so that the column numbers follow their places and not the
      // shuffle.
      std::sort(spots.begin(), spots.end());
      for (size_t i = 0; i < spots.size(); ++i) {
        const std::string name = "Column" + std::to_string(i + 1);
        L.AddProp(name, "cylinder", {spots[i][0], height / 2, spots[i][1]}, {0.8, height, 0.8});
        L._lines.push_back("column " + name + " at " + LayoutNum(spots[i][0]) + " " + LayoutNum(spots[i][1]));
      }
      break;
    }

    case LayoutKind::FreeWalls: {
      L.BoxWalls();
      // A two-sided wall standing free across the room, lower than its walls.
      const double len = GridRound(std::min(rng.Between(3, 4.5), width - 4.6), 0.5);
      const double at = GridRound(rng.Between(-0.5, 0.5), 0.5), zs = sz * GridRound(rng.Between(0.5, 1.5), 0.5);
      const double h = GridRound(rng.Between(2.8, 3.4), 0.1);
      LayoutWall front;
      front.name = "Screen";
      front.x0 = at - len / 2, front.x1 = at + len / 2, front.z0 = front.z1 = zs;
      front.facingX = at, front.facingZ = zs - 1;
      LayoutWall back = front;  // the same wall seen from behind
      // Describe recognises the rear face by this "Back" after the front's name and by its place
      // directly behind it, and writes both as one "wall" line.
      back.name = "ScreenBack";
      std::swap(back.x0, back.x1);
      back.facingZ = zs + 1;
      front.height = back.height = h;
      L.walls.push_back(front);
      L.walls.push_back(back);
      break;
    }

    case LayoutKind::Arch: {
      L.BoxWalls();
      // An arch standing free, and a bench beside it.
      const double aw = GridRound(rng.Between(2.6, 3.2), 0.1), ah = 2.6;
      const double az = sz * GridRound(rng.Between(0.5, 1.5), 0.5), ax = GridRound(rng.Between(-0.5, 0.5), 0.5);
      // The prop's box spans the whole arch, its passage included, so Clear also refuses blocks
      // standing in the opening.
      L.AddProp("Gate", "arch", {ax, ah / 2, az}, {aw, ah, 0.8});
      L._lines.push_back("prop Gate arch at " + LayoutNum(ax) + " " + LayoutNum(ah / 2) + " " + LayoutNum(az) +
                         " size " + LayoutNum(aw) + " " + LayoutNum(ah) + " 0.8 color @");
      // The bench goes to the other side of the room's middle from the arch, since bz is -az and
      // az is at least 0.5 from zero.
      const double bx = -sx * GridRound(width / 4, 0.5), bz = -az;
      L.AddProp("Bench", "slab", {bx, 0.25, bz}, {2, 0.5, 0.8});
      L._lines.push_back("prop Bench slab at " + LayoutNum(bx) + " 0.25 " + LayoutNum(bz) + " size 2 0.5 0.8 color @");
      break;
    }
  }
  return L;
}

// Tests floor plan, walls, upper floors and props in turn and fails at the first conflict. Height
// is not checked against the ground or the ceiling, so the caller must choose a fitting y.
bool RoomLayout::Clear(double x, double y, double z, double r, int ownWall) const {
  // On the room's floor plan (not in an L's missing corner) ...
  bool inside = false;
  // Ground floors can only be the first two entries. Each is tested alone with the block's
  // half-size taken off, so a block across the seam between an L's two legs is refused.
  for (size_t i = 0; i < floors.size() && i < 2; ++i) {
    const LayoutFloor& f = floors[i];
    if (f.name == "Gallery") continue;
    inside = inside || (x >= f.x0 + r && x <= f.x1 - r && z >= f.z0 + r && z <= f.z1 - r);
  }
  if (!inside) return false;
  // ... clear of every wall it could touch ...
  for (size_t i = 0; i < walls.size(); ++i) {
    const LayoutWall& w = walls[i];
    // A wall is passed over when the block is wholly above or below it by more than 0.3: over a 3
    // high screen, a block of half-size 0.5 is free from just above y 3.8.
    if (y - r > w.base + w.height + 0.3 || y + r < w.base - 0.3) continue;
    const double d = SegmentDistance(x, z, w.x0, w.z0, w.x1, w.z1);
    // The centre must keep 0.3 beyond the half-size from its own wall and 0.35 from others. The
    // two faces of a split or screen share one line, so the face that is not `ownWall` still asks
    // for 0.35. Openings are not considered, so a doorway counts as wall.
    if (d < r + (static_cast<int>(i) == ownWall ? 0.3 : 0.35)) return false;
  }
  // ... of the floors above the ground ...
  for (const LayoutFloor& f : floors)
    if (f.y > 0 && x > f.x0 - r && x < f.x1 + r && z > f.z0 - r && z < f.z1 + r && std::fabs(y - f.y) < r + 0.4)
      return false;
  // ... and of the props.
  for (const LayoutProp& p : props) {
    // Grows the prop's box by half-size plus 0.3 on each side: above a bench 0.5 high, a block of
    // half-size 0.5 needs its centre at 1.3 or more.
    const double m = r + 0.3;
    if (x > p.lo[0] - m && x < p.hi[0] + m && y > p.lo[1] - m && y < p.hi[1] + m && z > p.lo[2] - m && z < p.hi[2] + m)
      return false;
  }
  return true;
}

// Openings in these layouts start at the floor, so only the top is compared. For one from 3 to 5
// with top 3 and margin 0.5, a point at 5.4 is refused at height 3.4 but passes at 3.5. A wall
// without openings always passes; `wall` must be a valid index.
bool RoomLayout::OffOpenings(int wall, double along, double y, double margin) const {
  for (const LayoutOpening& o : walls[static_cast<size_t>(wall)].openings)
    if (along > o.from - margin && along < o.to + margin && y < o.top + margin) return false;
  return true;
}

std::vector<std::array<double, 3>> RoomLayout::Corners() const {
  std::vector<std::array<double, 3>> pts;
  // Walls that meet give the same points twice; the duplicates are kept.
  for (const LayoutWall& w : walls)
    for (const auto& [x, z] : {std::pair{w.x0, w.z0}, std::pair{w.x1, w.z1}}) {
      pts.push_back({x, w.base, z});
      pts.push_back({x, w.base + w.height, z});
    }
  for (const LayoutFloor& f : floors)
    for (double x : {f.x0, f.x1})
      for (double z : {f.z0, f.z1}) pts.push_back({x, f.y, z});
  // The three low bits of i choose between lo and hi for x, y and z: i = 5 takes the high x, the
  // low y and the high z.
  for (const LayoutProp& p : props)
    for (int i = 0; i < 8; ++i)
      pts.push_back({i & 1 ? p.hi[0] : p.lo[0], i & 2 ? p.hi[1] : p.lo[1], i & 4 ? p.hi[2] : p.lo[2]});
  return pts;
}

// Must name the kinds for which Draw adds to _lines, as those lines are what Describe gives the
// structure colour.
bool RoomLayout::HasStructures(LayoutKind kind) {
  return kind == LayoutKind::Gallery || kind == LayoutKind::Terrace || kind == LayoutKind::Mesa ||
         kind == LayoutKind::Columns || kind == LayoutKind::Arch;
}

// `panels` needs one entry per wall, in the order of `walls`. The structures come from text stored
// by Draw, so changing `props` or `floors` afterwards does not show here.
std::string RoomLayout::Describe(const std::vector<std::string>& panels, const std::string& floorColour,
                                 const std::string& structureColour) const {
  std::ostringstream o;
  o << "room " << LayoutNum(width) << " " << LayoutNum(height) << " " << LayoutNum(depth);
  if (!cutCorner.empty()) o << " cut " << cutCorner << " " << LayoutNum(cutWidth) << " " << LayoutNum(cutDepth);
  o << "\n";
  for (size_t i = 0; i < walls.size(); ++i)
    if (!walls[i].side.empty()) o << walls[i].side << " " << panels[i] << "\n";
  o << "floor " << floorColour << "\n";
  for (size_t i = 0; i < walls.size(); ++i) {
    const LayoutWall& w = walls[i];
    // The room's own sides were written above, and a rear face belongs to its front's line.
    if (!w.side.empty() || (w.name.size() >= 4 && w.name.compare(w.name.size() - 4, 4, "Back") == 0)) continue;
    if (w.name.rfind("Split", 0) == 0) {
      o << "split " << _split.axis << " " << LayoutNum(_split.pos) << " height " << LayoutNum(_split.height) << " door "
        << LayoutNum(_split.doorFrom) << " " << LayoutNum(_split.doorTo) << " top " << LayoutNum(_split.top) << " : "
        << panels[i] << " | " << panels[i + 1] << "\n";
      // Skips the second face, whose panels have just been written.
      ++i;
      continue;
    }
    o << "wall " << w.name << " " << LayoutNum(w.x0) << " " << LayoutNum(w.z0) << " " << LayoutNum(w.x1) << " "
      << LayoutNum(w.z1) << " height " << LayoutNum(w.height) << " facing " << LayoutNum(w.facingX) << " "
      << LayoutNum(w.facingZ) << " : " << panels[i];
    // Advancing i here uses up the rear face together with its panels, so the loop goes on with
    // the wall after it.
    if (i + 1 < walls.size() && walls[i + 1].name == w.name + "Back") o << " | " << panels[++i];
    o << "\n";
  }
  // Works on a copy, so the stored lines keep their '@' and Describe can run again with another
  // colour.
  for (std::string line : _lines) {
    const size_t at = line.find('@');
    if (at != std::string::npos) line.replace(at, 1, structureColour);
    else line += " color " + structureColour;
    o << line << "\n";
  }
  return o.str();
}
