// Quindle/PostProcess
// The passes of PostProcessLayer, each built as its own program (QUINDLE_PASS):
//   0  bright pass: the full picture's 4x4 block of pixels (read texel by
//      texel: sixteen plain fetches cost less than four filtered taps) into
//      a quarter-size image, keeping what lies above the threshold with a
//      soft knee
//   1  downsample: four bilinear taps (a 4x4 box), no threshold
//   2  upsample: a 3x3 tent of the smaller level (_MainTex) at a texel's
//      spacing (diffusion 1), plus this level's own blur (_BloomTex, the
//      size of the target: its own texel)
//   3  the last upsample (as 2), with the bloom's weight and the overlay
//      folded in at this size: colour = bloom x (1 - a) + glow x a, alpha =
//      1 - a, where a is the overlay's blend. The full-size composite then
//      reads one small image instead of two.
//   4  the same fold from a chain of one level (_MainTex is that level)
//   6, 7  passes 2 and 3 with the tent's spacing scaled by _SampleScale
//      (a diffusion other than 1)
//   5  the bright pass (as 0) from a multisampled picture's samples
//      (_MainTexSamples): the 4x4 block of pixels, the first sample of each
//      (what a picture of one sample a pixel would hold there, read from
//      one plane of the samples: a quarter of the memory that turning
//      through the samples reads, and the glow is blurred far beyond the
//      difference)
//   16 + k  composite: the picture, through the edge filter (k & 1), plus
//      _BloomTex x _Bloom.x x _BloomColor (k & 2), then the overlay (k & 4:
//      _OverlayTex is colour x coverage; tinted by _OverlayTint, blended in
//      by coverage x _Overlay.x, times _Overlay.y). With both bloom and
//      overlay (k & 6 = 6), _BloomTex holds them folded (pass 3 or 4): the
//      picture times its alpha plus its colour. Each combination is a
//      program of its own: a software rasteriser runs both sides of every
//      branch, so a switched-off edge filter tested per pixel still cost its
//      taps on every pixel. Last, every composite blends the picture towards
//      _Fade.rgb by _Fade.a (the screen fade riding in this pass; 0: none).
//   16 + 16 x s + k  the same composites of a picture of 2^s samples
//      (_MainTexSamples; never with the edge filter, which reads
//      neighbours): the picture is the average of this pixel's samples. The
//      count is part of the program, so the loop over the samples is
//      unrolled (a loop to a uniform count cost a sixth more).
// With passes 5 and 16 + 16 x s + k a multisampled picture is never resolved
// into a texture of its own (the renderer hands a pass the samples when it
// declares _MainTexSamples), which saves a full-size pass.
// The bright pass measures brightness as luminance, so near-white surfaces
// bloom before saturated ones of the same brightest channel (a sand floor
// stays calm beside ivory blocks). The chain's levels are summed on the way
// up; the composite divides by their number (_Bloom.z), so the intensity
// means the same whatever the chain's length.
// @property _MainTex texture
// @property _BloomTex texture
// @property _Threshold vector 1 0.5 1 0.5
// @property _SampleScale float 1
// @property _Bloom vector 0 0 0 0
// @property _BloomColor color 1 1 1 1
// @property _OverlayTex texture
// @property _OverlayTint color 1 1 1 1
// @property _Overlay vector 0 0 0 0
// @property _Fade vector 0 0 0 0

uniform sampler2D _MainTex;
uniform sampler2D _BloomTex;
uniform vec4 _Threshold;  // threshold, threshold - knee, 2 knee, 1 / (4 knee)
uniform float _SampleScale;
uniform vec4 _Bloom;      // intensity, (unused), 1 / chain length
uniform vec4 _BloomColor;
uniform sampler2D _OverlayTex;
#if !defined(QUINDLE_GLES)
uniform sampler2DMS _MainTexSamples;
#endif
uniform int _MainTexSampleCount;
uniform vec4 _OverlayTint;
uniform vec4 _Overlay;
uniform vec4 _Fade;  // colour, alpha  // gain, alpha

@vertex fullscreen

@fragment
in vec2 v_Uv;

out vec4 o_Color;

vec3 Box4(sampler2D tex, vec2 uv) {
  vec2 texel = 1.0 / vec2(textureSize(tex, 0));
  vec4 d = texel.xyxy * vec4(-1.0, -1.0, 1.0, 1.0);
  return 0.25 * (texture(tex, uv + d.xy).rgb + texture(tex, uv + d.zy).rgb +
                 texture(tex, uv + d.xw).rgb + texture(tex, uv + d.zw).rgb);
}

vec3 Block(vec2 uv) {
  ivec2 size = textureSize(_MainTex, 0);
  ivec2 corner = clamp(ivec2(floor(uv * vec2(size) + 0.5)) - 2, ivec2(0), size - 4);
  vec3 sum = vec3(0.0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) sum += texelFetch(_MainTex, corner + ivec2(x, y), 0).rgb;
  return sum * (1.0 / 16.0);
}

// Passes 5 and 16 + 16 x s + k need sampler2DMS, which ES 3.0 lacks: there
// the renderer resolves the picture and asks for the plain passes.
#if !defined(QUINDLE_GLES)
vec3 BlockOfSamples(vec2 uv) {
  ivec2 size = textureSize(_MainTexSamples);
  ivec2 corner = clamp(ivec2(floor(uv * vec2(size) + 0.5)) - 2, ivec2(0), size - 4);
  vec3 sum = vec3(0.0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) sum += texelFetch(_MainTexSamples, corner + ivec2(x, y), 0).rgb;
  return sum * (1.0 / 16.0);
}
#endif

// The composite's bits and the samples of its picture (1: a resolved one).
#if QUINDLE_PASS >= 16
#define COMPOSITE ((QUINDLE_PASS - 16) & 15)
#define PICTURE_SAMPLES (1 << ((QUINDLE_PASS - 16) >> 4))
#else
#define COMPOSITE 0
#define PICTURE_SAMPLES 1
#endif

#if !defined(QUINDLE_GLES)
vec3 PixelOfSamples() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  // A picture that got fewer samples than asked for (the driver's cap) is
  // gone round again: the same average, never a sample that is not there.
  int mask = _MainTexSampleCount - 1;  // sample counts are powers of two
  vec3 sum = vec3(0.0);
  for (int i = 0; i < PICTURE_SAMPLES; ++i) sum += texelFetch(_MainTexSamples, p, i & mask).rgb;
  return sum * (1.0 / float(PICTURE_SAMPLES));
}
#endif

float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

vec3 BrightPart(vec3 c) {
  float brightness = Luma(c);
  // Quadratic ramp across the knee below the threshold, linear above it.
  float rq = clamp(brightness - _Threshold.y, 0.0, _Threshold.z);
  rq = rq * rq * _Threshold.w;
  float keep = max(rq, brightness - _Threshold.x) / max(brightness, 1e-5);
  return c * keep;
}

// The 3x3 tent at one texel's spacing (Tent9 with _SampleScale 1) from four
// filtered taps instead of nine: along each axis its three taps reach four
// texels, weighted ((1 - f), (2 - f), (1 + f), f) / 4 where f is how far uv
// lies past the centre of the texel before it, and two filtered taps placed
// between the first two and the last two texels give exactly that.
vec3 Tent4(sampler2D tex, vec2 uv) {
  vec2 size = vec2(textureSize(tex, 0));
  vec2 t = uv * size - 0.5;
  vec2 i = floor(t);
  vec2 f = t - i;
  vec2 wA = (3.0 - 2.0 * f) * 0.25, wB = (1.0 + 2.0 * f) * 0.25;
  vec2 a = (i - 0.5 + (2.0 - f) / (3.0 - 2.0 * f)) / size;
  vec2 b = (i + 1.5 + f / (1.0 + 2.0 * f)) / size;
  return wA.x * wA.y * texture(tex, a).rgb + wB.x * wA.y * texture(tex, vec2(b.x, a.y)).rgb +
         wA.x * wB.y * texture(tex, vec2(a.x, b.y)).rgb + wB.x * wB.y * texture(tex, b).rgb;
}

vec3 Tent9(sampler2D tex, vec2 uv) {
  vec2 texel = _SampleScale / vec2(textureSize(tex, 0));
  vec4 d = texel.xyxy * vec4(1.0, 1.0, -1.0, 0.0);
  vec3 s = texture(tex, uv - d.xy).rgb;
  s += texture(tex, uv - d.wy).rgb * 2.0;
  s += texture(tex, uv - d.zy).rgb;
  s += texture(tex, uv + d.zw).rgb * 2.0;
  s += texture(tex, uv).rgb * 4.0;
  s += texture(tex, uv + d.xw).rgb * 2.0;
  s += texture(tex, uv + d.zy).rgb;
  s += texture(tex, uv + d.wy).rgb * 2.0;
  s += texture(tex, uv + d.xy).rgb;
  return s * (1.0 / 16.0);
}

// The edge filter, FXAA in its compact console form made cheap for a software
// rasteriser, which runs every instruction on every pixel (a branch runs both
// sides, so nothing is skipped on flat areas): the pixel's 3 x 3
// neighbourhood is read texel by texel (a plain fetch costs a third of a
// filtered tap) and each luma is worked out once; the four 2 x 2 averages
// around the pixel find the local contrast and the direction to blend in;
// then two filtered taps half that direction away on either side make the
// blend. The direction runs along near-horizontal and near-vertical edges and
// across diagonal ones (its y comes out mirrored in GL's upward rows), which
// softens 45-degree stair steps that taps along the edge would leave. A blend
// whose luma falls outside the neighbourhood's range (the taps reached
// another surface) and a flat neighbourhood keep the pixel as it is.
vec3 EdgeFilter(vec2 uv) {
  ivec2 size = textureSize(_MainTex, 0);
  vec2 texel = 1.0 / vec2(size);
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 lo = max(p - 1, ivec2(0)), hi = min(p + 1, size - 1);
  vec3 rgbM = texelFetch(_MainTex, p, 0).rgb;
  float m = Luma(rgbM);
  float n = Luma(texelFetch(_MainTex, ivec2(p.x, hi.y), 0).rgb);
  float s = Luma(texelFetch(_MainTex, ivec2(p.x, lo.y), 0).rgb);
  float e = Luma(texelFetch(_MainTex, ivec2(hi.x, p.y), 0).rgb);
  float w = Luma(texelFetch(_MainTex, ivec2(lo.x, p.y), 0).rgb);
  float nw = Luma(texelFetch(_MainTex, ivec2(lo.x, hi.y), 0).rgb);
  float ne = Luma(texelFetch(_MainTex, hi, 0).rgb);
  float sw = Luma(texelFetch(_MainTex, lo, 0).rgb);
  float se = Luma(texelFetch(_MainTex, ivec2(hi.x, lo.y), 0).rgb);
  float lumaNW = 0.25 * (nw + n + w + m), lumaNE = 0.25 * (ne + n + e + m);
  float lumaSW = 0.25 * (sw + s + w + m), lumaSE = 0.25 * (se + s + e + m);
  float lumaMin = min(m, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
  float lumaMax = max(m, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));

  vec2 dir = vec2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
  float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * 0.25 * (1.0 / 8.0), 1.0 / 128.0);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * texel;
  vec3 blend = 0.5 * (texture(_MainTex, uv - dir * 0.5).rgb + texture(_MainTex, uv + dir * 0.5).rgb);
  float lumaBlend = Luma(blend);
  bool noEdge = lumaMax - lumaMin < max(0.0312, lumaMax * 0.125);
  return noEdge || lumaBlend < lumaMin || lumaBlend > lumaMax ? rgbM : blend;
}

// The bloom (the chain's sum) and the overlay as one image: what the
// composite adds (rgb) and how much of the picture it keeps (a).
vec4 Folded(vec3 bloomSum) {
  vec3 bloom = bloomSum * (_Bloom.x * _Bloom.z) * _BloomColor.rgb;
  vec4 over = texture(_OverlayTex, v_Uv);
  float amount = clamp(over.a * _Overlay.x, 0.0, 1.0) * clamp(_Overlay.y, 0.0, 1.0);
  vec3 glow = over.rgb / max(over.a, 1e-3) * _OverlayTint.rgb;
  return vec4(bloom * (1.0 - amount) + glow * amount, 1.0 - amount);
}

void main() {
#if QUINDLE_PASS == 0
  o_Color = vec4(BrightPart(Block(v_Uv)), 1.0);
#elif QUINDLE_PASS == 1
  o_Color = vec4(Box4(_MainTex, v_Uv), 1.0);
#elif QUINDLE_PASS == 2
  o_Color = vec4(Tent4(_MainTex, v_Uv) + texelFetch(_BloomTex, ivec2(gl_FragCoord.xy), 0).rgb, 1.0);
#elif QUINDLE_PASS == 3
  o_Color = Folded(Tent4(_MainTex, v_Uv) + texelFetch(_BloomTex, ivec2(gl_FragCoord.xy), 0).rgb);
#elif QUINDLE_PASS == 4
  o_Color = Folded(texelFetch(_MainTex, ivec2(gl_FragCoord.xy), 0).rgb);
#elif QUINDLE_PASS == 6
  o_Color = vec4(Tent9(_MainTex, v_Uv) + texelFetch(_BloomTex, ivec2(gl_FragCoord.xy), 0).rgb, 1.0);
#elif QUINDLE_PASS == 7
  o_Color = Folded(Tent9(_MainTex, v_Uv) + texelFetch(_BloomTex, ivec2(gl_FragCoord.xy), 0).rgb);
#elif QUINDLE_PASS == 5
  o_Color = vec4(BrightPart(BlockOfSamples(v_Uv)), 1.0);
#else
#if PICTURE_SAMPLES > 1
  vec3 c = PixelOfSamples();
#elif (COMPOSITE & 1) != 0
  vec3 c = EdgeFilter(v_Uv);
#else
  // The picture is the size of the target: its own pixel, unfiltered.
  vec3 c = texelFetch(_MainTex, ivec2(gl_FragCoord.xy), 0).rgb;
#endif
#if (COMPOSITE & 6) == 6
  vec4 folded = texture(_BloomTex, v_Uv);
  c = c * folded.a + folded.rgb;
#elif (COMPOSITE & 2) != 0
  c += texture(_BloomTex, v_Uv).rgb * (_Bloom.x * _Bloom.z) * _BloomColor.rgb;
#elif (COMPOSITE & 4) != 0
  vec4 over = texture(_OverlayTex, v_Uv);
  float amount = clamp(over.a * _Overlay.x, 0.0, 1.0) * clamp(_Overlay.y, 0.0, 1.0);
  c = mix(c, over.rgb / max(over.a, 1e-3) * _OverlayTint.rgb, amount);
#endif
  c = mix(c, _Fade.rgb, _Fade.a);
  o_Color = vec4(c, 1.0);
#endif
}
