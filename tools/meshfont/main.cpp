// quindle-meshfont: solid letter meshes for the quotes, made from a TrueType
// font, and the mesh font asset that maps characters to them.
//
//   build/quindle-meshfont [--font FILE.ttf] [--out DIR] [--depth D] [--em E]
//
// Each glyph outline is flattened (quadratic and cubic curves cut into short
// lines), its overlapping contours merged and its holes kept by GLU's
// tessellator (non-zero winding, as TrueType fills), and the result extruded
// into a closed solid: a front face at z = 0 towards -z, a back face at
// z = depth and a wall along every contour. A letter's advance lies along its
// own y axis (the quote generator turns letters into place with
// letterRotation (0, 0, -90)): the mesh's y is the glyph's x, its x the
// glyph's -y. 1 em is `--em` world units (0.4 by default, so the mesh font's
// line height of 0.5 leaves a little room between lines).
//
// Writes DIR/meshes/font/NAME.obj for every character and
// DIR/fonts/Quote.meshfont.json (DIR: the source tree's assets folder by
// default), and prints each path it wrote.
#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Mesh.h"
#include "engine/scene/AssetDatabase.h"
#include "game/quote/MeshFont.h"

namespace {

struct P2 {
  double x, y;
};
using Contour = std::vector<P2>;

// ---- outline flattening -----------------------------------------------------

struct Flattener {
  std::vector<Contour> contours;
  P2 last{0, 0};
  double scale = 1;
  P2 At(const FT_Vector* v) const { return {v->x * scale, v->y * scale}; }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  f->contours.emplace_back();
  f->last = f->At(to);
  f->contours.back().push_back(f->last);
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  f->last = f->At(to);
  f->contours.back().push_back(f->last);
  return 0;
}

constexpr int kCurveSteps = 8;

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  const P2 a = f->last, c = f->At(control), b = f->At(to);
  for (int i = 1; i <= kCurveSteps; ++i) {
    const double t = double(i) / kCurveSteps, u = 1 - t;
    f->contours.back().push_back(
        {u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y});
  }
  f->last = b;
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  const P2 a = f->last, p = f->At(c1), q = f->At(c2), b = f->At(to);
  for (int i = 1; i <= kCurveSteps; ++i) {
    const double t = double(i) / kCurveSteps, u = 1 - t;
    const double wa = u * u * u, wp = 3 * u * u * t, wq = 3 * u * t * t, wb = t * t * t;
    f->contours.back().push_back(
        {wa * a.x + wp * p.x + wq * q.x + wb * b.x, wa * a.y + wp * p.y + wq * q.y + wb * b.y});
  }
  f->last = b;
  return 0;
}

// Drops the closing point that repeats the first, and points that repeat
// their predecessor (GLU takes them for degenerate edges).
void Clean(std::vector<Contour>& contours) {
  for (Contour& c : contours) {
    Contour out;
    for (const P2& p : c)
      if (out.empty() || std::hypot(p.x - out.back().x, p.y - out.back().y) > 1e-9) out.push_back(p);
    while (out.size() > 1 && std::hypot(out.front().x - out.back().x, out.front().y - out.back().y) <= 1e-9)
      out.pop_back();
    c = out;
  }
  std::erase_if(contours, [](const Contour& c) { return c.size() < 3; });
}

// Drops points that lie on the line through their neighbours: GLU fans such
// runs into triangles of no area, which leave edges used twice.
void DropCollinear(std::vector<Contour>& contours) {
  for (Contour& c : contours) {
    bool changed = true;
    while (changed && c.size() > 3) {
      changed = false;
      for (size_t i = 0; i < c.size() && c.size() > 3; ++i) {
        const P2& a = c[(i + c.size() - 1) % c.size()];
        const P2& b = c[i];
        const P2& d = c[(i + 1) % c.size()];
        const double cross = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
        const double scale = std::hypot(d.x - a.x, d.y - a.y);
        if (std::abs(cross) <= 1e-9 * std::max(scale, 1e-9)) {
          c.erase(c.begin() + static_cast<std::ptrdiff_t>(i));
          changed = true;
        }
      }
    }
  }
  std::erase_if(contours, [](const Contour& c) { return c.size() < 3; });
}

// ---- tessellation -----------------------------------------------------------

// What GLU hands back: contours (boundary mode) or triangles (fill mode), as
// indices into `points`, which also receives any vertex GLU makes where
// contours cross.
struct TessOut {
  std::vector<P2> points;
  std::vector<std::vector<int>> loops;
  std::vector<int> triangles;
  std::vector<int> current;
  bool failed = false;
};

void GLAPIENTRY OnBegin(GLenum, void* user) { static_cast<TessOut*>(user)->current.clear(); }
void GLAPIENTRY OnVertex(void* vertex, void* user) {
  static_cast<TessOut*>(user)->current.push_back(static_cast<int>(reinterpret_cast<intptr_t>(vertex)));
}
void GLAPIENTRY OnEndLoop(void* user) {
  auto* o = static_cast<TessOut*>(user);
  o->loops.push_back(o->current);
}
void GLAPIENTRY OnEndTriangles(void* user) {
  auto* o = static_cast<TessOut*>(user);
  o->triangles.insert(o->triangles.end(), o->current.begin(), o->current.end());
}
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}  // its presence makes GLU give plain triangles
void GLAPIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user) {
  auto* o = static_cast<TessOut*>(user);
  o->points.push_back({coords[0], coords[1]});
  // NOLINTNEXTLINE(performance-no-int-to-ptr): GLU hands back a vertex's data pointer; ours carries its index
  *out = reinterpret_cast<void*>(static_cast<intptr_t>(o->points.size() - 1));
}
void GLAPIENTRY OnError(GLenum, void* user) { static_cast<TessOut*>(user)->failed = true; }

// Boundary mode: the outline of the filled region, overlaps merged; outer
// loops counter-clockwise, holes clockwise. Fill mode: its triangles.
bool Tessellate(const std::vector<Contour>& contours, bool boundaryOnly, GLenum winding, TessOut& out) {
  GLUtesselator* tess = gluNewTess();
  using Callback = void(GLAPIENTRY*)();
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(OnBegin));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(OnVertex));
  gluTessCallback(tess, GLU_TESS_END_DATA,
                  boundaryOnly ? reinterpret_cast<Callback>(OnEndLoop) : reinterpret_cast<Callback>(OnEndTriangles));
  if (!boundaryOnly) gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(OnEdgeFlag));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(OnCombine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(OnError));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, winding);
  gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, boundaryOnly ? GL_TRUE : GL_FALSE);
  gluTessNormal(tess, 0, 0, 1);
  std::vector<std::array<GLdouble, 3>> coords;
  for (const Contour& c : contours)
    for (const P2& p : c) coords.push_back({p.x, p.y, 0});
  gluTessBeginPolygon(tess, &out);
  size_t k = 0;
  for (const Contour& c : contours) {
    gluTessBeginContour(tess);
    for (size_t i = 0; i < c.size(); ++i, ++k) {
      out.points.push_back(c[i]);
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the vertex's data pointer carries its index (see OnCombine)
      gluTessVertex(tess, coords[k].data(), reinterpret_cast<void*>(static_cast<intptr_t>(out.points.size() - 1)));
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  return !out.failed;
}

// GLU fans points that lie on one line across the inside (where a stroke
// meets a stem) into triangles of no area, which fold the cap over itself.
// Each such triangle goes: its neighbour across the long edge is split at the
// middle point instead, so every edge of the cap is shared by two real
// triangles.
void RemoveDegenerateTriangles(const std::vector<P2>& points, std::vector<int>& triangles) {
  auto area = [&](int a, int b, int c) {
    const P2 &A = points[size_t(a)], &B = points[size_t(b)], &C = points[size_t(c)];
    return (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
  };
  auto between = [&](int m, int a, int b) {
    const P2 &M = points[size_t(m)], &A = points[size_t(a)], &B = points[size_t(b)];
    return (M.x - A.x) * (M.x - B.x) + (M.y - A.y) * (M.y - B.y) < 0;
  };
  for (int guard = 0; guard < 10000; ++guard) {
    bool found = false;
    for (size_t t = 0; t + 2 < triangles.size() && !found; t += 3) {
      const int x[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
      if (std::abs(area(x[0], x[1], x[2])) > 1e-14) continue;
      for (int k = 0; k < 3 && !found; ++k) {
        const int m = x[k], u = x[(k + 1) % 3], v = x[(k + 2) % 3];
        if (!between(m, u, v)) continue;
        // The neighbour holds the long edge the other way round: v -> u.
        for (size_t n = 0; n + 2 < triangles.size(); n += 3) {
          if (n == t) continue;
          for (int j = 0; j < 3; ++j) {
            if (triangles[n + size_t(j)] != v || triangles[n + size_t((j + 1) % 3)] != u) continue;
            const int d = triangles[n + size_t((j + 2) % 3)];
            const size_t hi = std::max(t, n), lo = std::min(t, n);
            triangles.erase(triangles.begin() + std::ptrdiff_t(hi), triangles.begin() + std::ptrdiff_t(hi + 3));
            triangles.erase(triangles.begin() + std::ptrdiff_t(lo), triangles.begin() + std::ptrdiff_t(lo + 3));
            triangles.insert(triangles.end(), {v, m, d, m, u, d});
            found = true;
            break;
          }
          if (found) break;
        }
      }
    }
    if (!found) return;
  }
}

// ---- the solid ----------------------------------------------------------------

struct Solid {
  std::vector<std::array<double, 3>> v;  // .obj space (right-handed)
  std::vector<std::array<int, 3>> f;     // counter-clockwise seen from outside
};

// Glyph (x, y, z) to .obj space: the engine reads .obj with x negated, so
// the engine's mesh is (-gy, gx, z) as the header says.
std::array<double, 3> ObjPoint(const P2& g, double z) { return {g.y, g.x, z}; }

void AddTriangle(Solid& s, int a, int b, int c, const std::array<double, 3>& outward) {
  const auto& A = s.v[a];
  const auto& B = s.v[b];
  const auto& C = s.v[c];
  const double ux = B[0] - A[0], uy = B[1] - A[1], uz = B[2] - A[2];
  const double vx = C[0] - A[0], vy = C[1] - A[1], vz = C[2] - A[2];
  const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  if (nx * outward[0] + ny * outward[1] + nz * outward[2] >= 0) s.f.push_back({a, b, c});
  else s.f.push_back({a, c, b});
}

// False when the outline cannot be tessellated.
bool Extrude(const std::vector<Contour>& raw, double depth, Solid& s) {
  TessOut boundary;
  if (!Tessellate(raw, true, GLU_TESS_WINDING_NONZERO, boundary)) return false;
  std::vector<Contour> loops;
  for (const auto& loop : boundary.loops) {
    Contour c;
    for (int i : loop) c.push_back(boundary.points[static_cast<size_t>(i)]);
    loops.push_back(c);
  }
  Clean(loops);
  DropCollinear(loops);
  TessOut fill;
  if (!Tessellate(loops, false, GLU_TESS_WINDING_POSITIVE, fill)) return false;
  // Caps share the loop points; a point GLU had to add would open the solid.
  size_t loopPoints = 0;
  for (const Contour& c : loops) loopPoints += c.size();
  if (fill.points.size() != loopPoints) return false;
  // One vertex per position: GLU may name two coincident loop points (a loop
  // touching itself) by either index, and the walls must meet the caps.
  std::map<std::pair<double, double>, int> weld;
  std::vector<int> canonical(fill.points.size());
  std::vector<P2> unique;
  for (size_t i = 0; i < fill.points.size(); ++i) {
    auto [it, inserted] = weld.try_emplace({fill.points[i].x, fill.points[i].y}, static_cast<int>(unique.size()));
    if (inserted) unique.push_back(fill.points[i]);
    canonical[i] = it->second;
  }
  for (int& i : fill.triangles) i = canonical[static_cast<size_t>(i)];
  RemoveDegenerateTriangles(unique, fill.triangles);
  const int n = static_cast<int>(unique.size());
  for (const P2& p : unique) s.v.push_back(ObjPoint(p, 0));
  for (const P2& p : unique) s.v.push_back(ObjPoint(p, depth));
  for (size_t t = 0; t + 2 < fill.triangles.size(); t += 3) {
    const int a = fill.triangles[t], b = fill.triangles[t + 1], c = fill.triangles[t + 2];
    AddTriangle(s, a, b, c, {0, 0, -1});
    AddTriangle(s, a + n, b + n, c + n, {0, 0, 1});
  }
  int base = 0;
  for (const Contour& c : loops) {
    const int m = static_cast<int>(c.size());
    for (int i = 0; i < m; ++i) {
      const int a = canonical[static_cast<size_t>(base) + i], b = canonical[static_cast<size_t>(base) + (i + 1) % m];
      const P2 pa = c[static_cast<size_t>(i)], pb = c[static_cast<size_t>((i + 1) % m)];
      // Loops run counter-clockwise around what they fill, so the outside
      // lies to the right of each edge.
      const P2 right{pb.y - pa.y, -(pb.x - pa.x)};
      const std::array<double, 3> outward = ObjPoint(right, 0);
      AddTriangle(s, a, b, b + n, outward);
      AddTriangle(s, a, b + n, a + n, outward);
    }
    base += m;
  }
  return true;
}

bool WriteObj(const Solid& s, const std::string& path, const std::string& name) {
  std::ofstream out(path);
  if (!out) return false;
  out << "# " << name << ": a letter of the quote font, made by quindle-meshfont\n";
  char line[128];
  for (const auto& p : s.v) {
    std::snprintf(line, sizeof line, "v %.5f %.5f %.5f\n", p[0], p[1], p[2]);
    out << line;
  }
  for (const auto& f : s.f) out << "f " << f[0] + 1 << ' ' << f[1] + 1 << ' ' << f[2] + 1 << '\n';
  return static_cast<bool>(out);
}

// The characters and the names of their meshes: names start with the
// character itself, or spell the punctuation (MeshFont::CharacterForName).
std::vector<std::pair<char, std::string>> CharacterSet() {
  std::vector<std::pair<char, std::string>> set;
  for (char c = 'A'; c <= 'Z'; ++c) set.push_back({c, std::string(1, c) + "_upper"});
  for (char c = 'a'; c <= 'z'; ++c) set.push_back({c, std::string(1, c) + "_lower"});
  for (char c = '0'; c <= '9'; ++c) set.push_back({c, std::string(1, c) + "_digit"});
  const std::pair<char, const char*> punctuation[] = {{'\'', "apostrophe"}, {',', "comma"},       {'.', "dot"},
                                                      {'-', "hyphen"},      {';', "semicolon"},   {':', "colon"},
                                                      {'!', "exclamation"}, {'?', "questionMark"}};
  for (const auto& [c, name] : punctuation) set.push_back({c, name});
  return set;
}

int Usage(FILE* to, int status) {
  std::fprintf(to,
               "usage: quindle-meshfont [--font FILE.ttf] [--out ASSETS_DIR] [--depth D] [--em E]\n"
               "  --font   the TrueType font (default %s)\n"
               "  --out    the assets folder to write into (default: the source tree's assets/)\n"
               "  --depth  letter thickness in world units (default 0.1)\n"
               "  --em     world units per em (default 0.4)\n"
               "Writes OUT/meshes/font/*.obj and OUT/fonts/Quote.meshfont.json and prints each path.\n",
               "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string font = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
  std::string out = std::string(QUINDLE_SOURCE_DIR) + "/assets";
  double depth = 0.1, em = 0.4;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](double& v) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      v = std::strtod(argv[++i], &end);
      return end && *end == 0 && std::isfinite(v) && v > 0 && v < 100;
    };
    if (a == "--help" || a == "-h") return Usage(stdout, 0);
    if (a == "--font" && i + 1 < argc) font = argv[++i];
    else if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--depth" ? !value(depth) : a == "--em" ? !value(em) : true) {
      std::fprintf(stderr, "quindle-meshfont: bad argument %s\n", a.c_str());
      return Usage(stderr, 2);
    }
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, font.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "quindle-meshfont: cannot read the font %s\n", font.c_str());
    return 1;
  }
  std::filesystem::create_directories(out + "/meshes/font");
  std::filesystem::create_directories(out + "/fonts");
  std::vector<std::string> written;
  for (const auto& [c, name] : CharacterSet()) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(c)),
                     FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      std::fprintf(stderr, "quindle-meshfont: the font has no outline for `%c`\n", c);
      return 1;
    }
    Flattener flat;
    flat.scale = em / face->units_per_EM;
    FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &flat);
    Clean(flat.contours);
    Solid solid;
    if (!Extrude(flat.contours, depth, solid)) {
      std::fprintf(stderr, "quindle-meshfont: the outline of `%c` could not be tessellated\n", c);
      return 1;
    }
    const std::string rel = "meshes/font/" + name + ".obj";
    if (!WriteObj(solid, out + "/" + rel, name)) {
      std::fprintf(stderr, "quindle-meshfont: cannot write %s/%s\n", out.c_str(), rel.c_str());
      return 1;
    }
    written.push_back(rel);
    std::printf("%s/%s\n", out.c_str(), rel.c_str());
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  // The font asset: the meshes, mapped as the generator expects.
  engine::Runtime rt;
  engine::AssetDatabase assets(out);
  MeshFont meshFont;
  for (const std::string& rel : written) {
    auto mesh = assets.Load<engine::Mesh>(rel);
    if (!mesh) return 1;
    meshFont.characterMeshes.push_back(mesh);
  }
  meshFont.OnMapCharactersClicked();
  const std::string fontPath = out + "/fonts/Quote.meshfont.json";
  std::ofstream json(fontPath);
  json << meshFont.ToJson();
  if (!json) {
    std::fprintf(stderr, "quindle-meshfont: cannot write %s\n", fontPath.c_str());
    return 1;
  }
  std::printf("%s\n", fontPath.c_str());
  return 0;
}
