/*
 * Measures how far apart two colours look, with normal sight and with three simulated colour
 * vision deficiencies. Simulate decodes sRGB to linear light, mixes the channels with a matrix and
 * encodes the result again; DeltaE takes two colours to Lab and applies the CIEDE2000 formula.
 * WorstDeltaE joins the two, passing the pair through each vision in kAll and keeping the smallest
 * distance. Channels are expected as sRGB values from 0 to 1, and nothing is kept between calls.
 */
#include "tools/generate/ColourVision.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// The clamp is needed because the matrices have negative entries: pure red through kProtan gives a
// blue of -0.003882, which becomes 0.
double ToSrgb(double c) {
  c = std::clamp(c, 0.0, 1.0);
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

using Matrix = std::array<std::array<double, 3>, 3>;

// Machado et al. 2009, severity 1.
constexpr Matrix kProtan = {{{0.152286, 1.052583, -0.204868},
                             {0.114503, 0.786281, 0.099216},
                             {-0.003882, -0.048116, 1.051998}}};
// In all three matrices each row sums to 1 within rounding, so greys stay as they are.
constexpr Matrix kDeutan = {{{0.367322, 0.860646, -0.227968},
                             {0.280085, 0.672501, 0.047413},
                             {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritan = {{{1.255528, -0.076749, -0.178779},
                             {-0.078411, 0.930809, 0.147602},
                             {0.004733, 0.691367, 0.303900}}};

std::array<double, 3> Lab(const Srgb& c) {
  const double r = ToLinear(c[0]), g = ToLinear(c[1]), b = ToLinear(c[2]);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  // The straight piece replaces the cube root near black, where the root's slope has no bound; at
  // 0 it gives 16/116, which makes L exactly black's 0.
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  const double fx = f(x), fy = f(y), fz = f(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double Deg(double rad) { return rad * 180 / kPi; }
double Rad(double deg) { return deg * kPi / 180; }

}  // namespace

const char* ColourVision::Name(Vision v) {
  switch (v) {
    case Vision::Normal: return "normal";
    case Vision::Protanopia: return "protanopia";
    case Vision::Deuteranopia: return "deuteranopia";
    case Vision::Tritanopia: return "tritanopia";
  }
  return "?";
}

Srgb ColourVision::Simulate(const Srgb& c, Vision v) {
  const Matrix* m = v == Vision::Protanopia ? &kProtan : v == Vision::Deuteranopia ? &kDeutan
                    : v == Vision::Tritanopia ? &kTritan : nullptr;
  // Normal sight skips the round trip, so the colour comes back unclamped and without rounding.
  if (!m) return c;
  const Srgb lin = {ToLinear(c[0]), ToLinear(c[1]), ToLinear(c[2])};
  Srgb out{};
  for (int i = 0; i < 3; ++i)
    out[i] = ToSrgb((*m)[i][0] * lin[0] + (*m)[i][1] * lin[1] + (*m)[i][2] * lin[2]);
  return out;
}

double ColourVision::DeltaE(const Srgb& c1, const Srgb& c2) {
  const auto [L1, a1, b1] = Lab(c1);
  const auto [L2, a2, b2] = Lab(c2);
  const double C1 = std::hypot(a1, b1), C2 = std::hypot(a2, b2);
  const double Cm = (C1 + C2) / 2;
  const double p25 = std::pow(25.0, 7);
  // G nears 0.5 for greyish pairs and 0 for vivid ones, so a is stretched by up to half where
  // chroma is low.
  const double G = 0.5 * (1 - std::sqrt(std::pow(Cm, 7) / (std::pow(Cm, 7) + p25)));
  const double a1p = (1 + G) * a1, a2p = (1 + G) * a2;
  const double C1p = std::hypot(a1p, b1), C2p = std::hypot(a2p, b2);
  auto hue = [](double b, double a) {
    double h = Deg(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1p = hue(b1, a1p), h2p = hue(b2, a2p);
  const double dLp = L2 - L1, dCp = C2p - C1p;
  // The hue difference goes the short way round the circle: from 350 to 20 it is -330, which
  // becomes 30. Without chroma a colour has no hue, so the difference is 0.
  double dh = h2p - h1p;
  if (C1p * C2p == 0) dh = 0;
  else if (dh > 180) dh -= 360;
  else if (dh < -180) dh += 360;
  const double dHp = 2 * std::sqrt(C1p * C2p) * std::sin(Rad(dh / 2));
  const double Lm = (L1 + L2) / 2, Cmp = (C1p + C2p) / 2;
  // The mean hue must also respect the wrap: 350 and 20 sum to 370, giving 5 and not 185. If one
  // colour is grey its hue is 0, so the sum is the other's hue.
  double hm;
  if (C1p * C2p == 0) hm = h1p + h2p;
  else if (std::fabs(h1p - h2p) <= 180) hm = (h1p + h2p) / 2;
  else hm = h1p + h2p < 360 ? (h1p + h2p + 360) / 2 : (h1p + h2p - 360) / 2;
  const double T = 1 - 0.17 * std::cos(Rad(hm - 30)) + 0.24 * std::cos(Rad(2 * hm)) +
                   0.32 * std::cos(Rad(3 * hm + 6)) - 0.20 * std::cos(Rad(4 * hm - 63));
  const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
  const double Rc = 2 * std::sqrt(std::pow(Cmp, 7) / (std::pow(Cmp, 7) + p25));
  const double Sl = 1 + 0.015 * std::pow(Lm - 50, 2) / std::sqrt(20 + std::pow(Lm - 50, 2));
  const double Sc = 1 + 0.045 * Cmp, Sh = 1 + 0.015 * Cmp * T;
  // Couples the chroma and hue differences, mostly for blues: dTheta peaks at a mean hue of 275
  // and fades quickly on both sides.
  const double Rt = -std::sin(Rad(2 * dTheta)) * Rc;
  return std::sqrt(std::pow(dLp / Sl, 2) + std::pow(dCp / Sc, 2) + std::pow(dHp / Sh, 2) +
                   Rt * (dCp / Sc) * (dHp / Sh));
}

double ColourVision::WorstDeltaE(const Srgb& a, const Srgb& b, Vision* worst) {
  // Starts above any real distance, so the first vision sets it; on a tie the earlier vision stays
  // in `worst`, which may be null.
  double best = 1e9;
  for (Vision v : kAll) {
    const double d = DeltaE(Simulate(a, v), Simulate(b, v));
    if (d < best) {
      best = d;
      if (worst) *worst = v;
    }
  }
  return best;
}
