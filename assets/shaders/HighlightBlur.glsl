// Quindle/HighlightBlur
// Passes of the highlight glow (HighlightCommandBuffer), each built as its own
// program (QUINDLE_PASS):
//   0  a plain copy
//   1  four diagonal taps 1.5 (|_Parameter.x| + 0.5) texels out
//   2  four axis taps 1.5 (|_Parameter.y| + 0.5) texels out
//      (1 and 2 in turn, with growing offsets, make a wide soft blur from
//      few taps)
//   6  the last step (as 2), kept outside the objects only: the blur where
//      the object map (_SecondaryTex, the target's size, read at this
//      texel) is empty, so the glow rings the objects and never covers them
// Colours stay multiplied by coverage throughout (the object map starts as
// transparent black).
// @property _MainTex texture
// @property _SecondaryTex texture

uniform sampler2D _MainTex;
uniform sampler2D _SecondaryTex;
uniform vec4 _Parameter;  // a global vector (set by the command buffer), not a material property

@vertex fullscreen

@fragment
in vec2 v_Uv;

out vec4 o_Color;

void main() {
  vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
#if QUINDLE_PASS == 1
  vec2 d = 1.5 * (abs(_Parameter.x) + 0.5) * texel;
  o_Color = 0.25 * (texture(_MainTex, v_Uv + vec2(-d.x, -d.y)) + texture(_MainTex, v_Uv + vec2(d.x, -d.y)) +
                    texture(_MainTex, v_Uv + vec2(-d.x, d.y)) + texture(_MainTex, v_Uv + vec2(d.x, d.y)));
#elif QUINDLE_PASS == 2 || QUINDLE_PASS == 6
  vec2 d = 1.5 * (abs(_Parameter.y) + 0.5) * texel;
  o_Color = 0.25 * (texture(_MainTex, v_Uv + vec2(-d.x, 0.0)) + texture(_MainTex, v_Uv + vec2(d.x, 0.0)) +
                    texture(_MainTex, v_Uv + vec2(0.0, -d.y)) + texture(_MainTex, v_Uv + vec2(0.0, d.y)));
#if QUINDLE_PASS == 6
  o_Color *= 1.0 - clamp(texture(_SecondaryTex, v_Uv).a * 4.0, 0.0, 1.0);
#endif
#else
  o_Color = texture(_MainTex, v_Uv);
#endif
}
