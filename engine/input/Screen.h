#pragma once
// Screen: size of the drawing surface in pixels and its dots per inch.
//
// One per Runtime, made on first use. The window sets it when it opens and
// on every resize; the headless runner keeps the defaults (540 x 960 pixels,
// dpi 0) unless an input script changes them. Read it through the static
// calls; with no current Runtime they answer the defaults.
namespace engine {

class Screen {
 public:
  static constexpr int kDefaultWidth = 540;
  static constexpr int kDefaultHeight = 960;

  // Pixels.
  static int width();
  static int height();
  // Dots per inch; 0 when unknown (headless, or the platform does not say).
  static float dpi();

  // Sizes below 1 pixel become 1 (with a warning); a negative dpi becomes 0.
  static void SetResolution(int widthPx, int heightPx);
  static void SetDpi(float dotsPerInch);

 private:
  static Screen& Current();
  int width_ = kDefaultWidth;
  int height_ = kDefaultHeight;
  float dpi_ = 0;
};

}  // namespace engine
