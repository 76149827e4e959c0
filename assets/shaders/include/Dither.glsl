// 4x4 ordered-dither thresholds in (0, 1): a partly visible surface keeps
// that share of its pixels, so fading _GeometryVisibility reads as a fade
// without sorting transparent surfaces. Shared by Quindle/Flat and
// Quindle/Mirror.
float DitherThreshold(vec2 pixel) {
  const float bayer[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                    3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
  ivec2 p = ivec2(mod(pixel, 4.0));
  return (bayer[p.y * 4 + p.x] + 0.5) / 16.0;
}
