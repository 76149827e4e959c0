// Quindle/Highlight
// The two uses of the highlight material:
//   on a mesh (a command buffer's DrawRenderer): the object in flat _Color,
//     alpha included, into the object map;
//   full screen (the image effect's blit, u_FullScreenPass = 1): the picture
//     with the glow map laid over it. The glow map holds colour times
//     coverage (the blurred objects over transparent black); its colour is
//     taken back out of the coverage, tinted by _EdgeColor, and blended in by
//     three times coverage x _Thickness, faded by _Alpha.
// @property _Color color 1 1 1 1
// @property _MainTex texture
// @property _HighlightMap texture
// @property _EdgeColor color 1 1 1 1
// @property _Thickness float 1
// @property _Alpha float 0

uniform mat4 u_ObjectToWorld;
uniform mat4 u_ViewProjection;
uniform float u_FullScreenPass;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform sampler2D _HighlightMap;
uniform vec4 _EdgeColor;
uniform float _Thickness;
uniform float _Alpha;

@vertex
layout(location = 0) in vec3 a_Position;

out vec2 v_Uv;

void main() {
  if (u_FullScreenPass > 0.5) {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_Uv = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
  } else {
    v_Uv = vec2(0.0);
    gl_Position = u_ViewProjection * (u_ObjectToWorld * vec4(a_Position, 1.0));
  }
}

@fragment
in vec2 v_Uv;

out vec4 o_Color;

void main() {
  if (u_FullScreenPass < 0.5) {
    o_Color = _Color;
    return;
  }
  vec3 picture = texture(_MainTex, v_Uv).rgb;
  vec4 glow = texture(_HighlightMap, v_Uv);
  vec3 glowColor = glow.rgb / max(glow.a, 1e-3) * _EdgeColor.rgb;
  float amount = clamp(glow.a * 3.0 * _Thickness, 0.0, 1.0) * clamp(_Alpha, 0.0, 1.0);  // as PostProcessLayer's overlay
  o_Color = vec4(mix(picture, glowColor, amount), 1.0);
}
