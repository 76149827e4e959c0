// The colour assist: a pattern per gameplay colour, drawn over the surfaces
// of that colour so that colours can be told apart without telling hues
// apart. The game fills the table (ColourAssist, game/effects) with the
// level's gameplay colours; a surface whose colour matches an entry shows
// that entry's pattern. The patterns are fixed to the screen, so a target
// that blends in with its background blends in with its pattern too.
uniform float u_ColourAssist;  // 1 while the assist is on
// rgb: a gameplay colour; a: its pattern + 1 (0 for an unused entry).
uniform vec4 u_ColourAssist0;
uniform vec4 u_ColourAssist1;
uniform vec4 u_ColourAssist2;
uniform vec4 u_ColourAssist3;
uniform vec4 u_ColourAssist4;
uniform vec4 u_ColourAssist5;
uniform vec4 u_ColourAssist6;
uniform vec4 u_ColourAssist7;
uniform vec2 u_ScreenSize;

// The pattern of a colour, or -1.
float AssistPatternOf(vec3 colour) {
  vec4 table[8] = vec4[8](u_ColourAssist0, u_ColourAssist1, u_ColourAssist2, u_ColourAssist3, u_ColourAssist4,
                          u_ColourAssist5, u_ColourAssist6, u_ColourAssist7);
  for (int i = 0; i < 8; ++i) {
    vec3 d = table[i].rgb - colour;
    if (table[i].a > 0.5 && dot(d, d) < 0.002) return table[i].a - 1.0;
  }
  return -1.0;
}

// 1 where pattern `p` puts ink at pixel `px`, else 0. Cells are a 32nd of
// the screen's height.
float AssistInk(float p, vec2 px) {
  float cell = max(u_ScreenSize.y / 32.0, 8.0);
  vec2 c = px / cell;
  vec2 f = fract(c) - 0.5;  // within the cell, -0.5 .. 0.5
  int k = int(p + 0.5);
  if (k == 0) return fract(c.x + c.y) < 0.28 ? 1.0 : 0.0;                     // stripes, rising
  if (k == 1) return length(f) < 0.2 ? 1.0 : 0.0;                              // dots
  if (k == 2) return abs(length(f) - 0.32) < 0.07 ? 1.0 : 0.0;                 // rings
  if (k == 3) return fract(c.y + abs(f.x)) < 0.25 ? 1.0 : 0.0;                 // chevrons
  if (k == 4) return fract(c.y) < 0.22 ? 1.0 : 0.0;                            // bars
  if (k == 5) return (abs(f.x) < 0.07 && abs(f.y) < 0.3) || (abs(f.y) < 0.07 && abs(f.x) < 0.3) ? 1.0 : 0.0;  // crosses
  if (k == 6) return max(abs(f.x), abs(f.y)) < 0.18 ? 1.0 : 0.0;               // squares
  if (k == 7) return fract(c.x - c.y) < 0.28 ? 1.0 : 0.0;                      // stripes, falling
  return 0.0;
}

// `rgb` with the pattern of the colour `identity` drawn over it: darker ink
// on light colours, lighter ink on dark ones.
vec3 ApplyColourAssist(vec3 rgb, vec3 identity, vec2 px) {
  if (u_ColourAssist < 0.5) return rgb;
  float p = AssistPatternOf(identity);
  if (p < 0.0 || AssistInk(p, px) < 0.5) return rgb;
  float luma = dot(identity, vec3(0.299, 0.587, 0.114));
  return luma > 0.45 ? rgb * 0.6 : mix(rgb, vec3(1.0), 0.45);
}
