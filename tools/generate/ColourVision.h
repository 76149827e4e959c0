#pragma once
// ColourVision: how far apart two colours look, to normal eyes and through a
// simulation of each of the three dichromacies (the red-, green- and
// blue-blind), so that a generated room never asks a player to tell apart
// two colours that look alike to them.
//
// Colours are sRGB with channels from 0 to 1. Differences are CIEDE2000 in
// CIELAB (D65); a difference of about 2 is just noticeable. The simulations
// are the full-severity matrices of Machado, Oliveira and Fernandes (2009),
// applied in linear RGB.
#include <array>
#include <string>

using Srgb = std::array<double, 3>;

enum class Vision { Normal, Protanopia, Deuteranopia, Tritanopia };

class ColourVision {
 public:
  ColourVision() = delete;

  static constexpr std::array<Vision, 4> kAll = {Vision::Normal, Vision::Protanopia, Vision::Deuteranopia,
                                                 Vision::Tritanopia};
  static const char* Name(Vision v);

  // `c` as seen through `v` (Normal: unchanged).
  static Srgb Simulate(const Srgb& c, Vision v);
  // CIEDE2000 difference of two sRGB colours.
  static double DeltaE(const Srgb& a, const Srgb& b);
  // The smallest difference of the pair over normal vision and the three
  // simulations; `worst`, when given, gets the vision it was found under.
  static double WorstDeltaE(const Srgb& a, const Srgb& b, Vision* worst = nullptr);
};
