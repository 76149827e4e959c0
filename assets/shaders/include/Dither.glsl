// 4x4 ordered-dither thresholds in (0, 1): a partly visible surface keeps
// that share of its pixels, so fading _GeometryVisibility reads as a fade
// without sorting transparent surfaces. Shared by Quindle/Flat and
// Quindle/Mirror.
// The Bayer matrix (rows 0 8 2 10 / 12 4 14 6 / 3 11 1 9 / 15 7 13 5) is
// built from its 2x2 seed with bit arithmetic rather than read from a table:
// a software rasteriser fetches a table entry lane by lane.
float DitherThreshold(vec2 pixel) {
  ivec2 p = ivec2(pixel) & 3;
  ivec2 low = p & 1, high = p >> 1;
  int seedLow = 2 * (low.x ^ low.y) + low.y;     // 2x2: 0 2 / 3 1
  int seedHigh = 2 * (high.x ^ high.y) + high.y;
  return (float(4 * seedLow + seedHigh) + 0.5) / 16.0;
}
