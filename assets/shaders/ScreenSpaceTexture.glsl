// Custom/Screen Space Texture
// Unlit surface showing _MainTex laid over the screen, not the mesh: the
// texture coordinate is the pixel's position over the render target's size,
// so the picture stays put while the camera turns. Tinted by _Color.
// @property _MainTex texture
// @property _Color color 1 1 1 1

uniform mat4 u_ObjectToWorld;
uniform mat4 u_ViewProjection;
uniform vec2 u_ScreenSize;  // pixels of the target being drawn

uniform sampler2D _MainTex;
uniform vec4 _Color;

@vertex
layout(location = 0) in vec3 a_Position;

void main() {
  gl_Position = u_ViewProjection * (u_ObjectToWorld * vec4(a_Position, 1.0));
}

@fragment
out vec4 o_Color;

void main() {
  vec2 uv = gl_FragCoord.xy / max(u_ScreenSize, vec2(1.0));
  o_Color = texture(_MainTex, uv) * _Color;
}
