// Quindle/Particle
// Camera-facing particle squares, alpha blended over the opaque scene. The
// renderer builds the squares on the CPU with the particle's colour as the
// vertex colour and uvs 0..1 across each square. Without a texture the
// square is softened into a round dot, its edge fading over the outer
// _Softness of the radius (1: a soft glow from the middle out).
// @property _Color color 1 1 1 1
// @property _MainTex texture
// @property _Softness float 0.3

uniform mat4 u_ViewProjection;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Softness;
uniform float u_HasMainTex;  // 1 when _MainTex is bound to a real texture

@vertex
layout(location = 0) in vec3 a_Position;  // world space
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_Uv;

out vec4 v_Color;
out vec2 v_Uv;

void main() {
  v_Color = a_Color;
  v_Uv = a_Uv;
  gl_Position = u_ViewProjection * vec4(a_Position, 1.0);
}

@fragment
in vec4 v_Color;
in vec2 v_Uv;

out vec4 o_Color;

void main() {
  vec4 color = _Color * v_Color;
  if (u_HasMainTex > 0.5) {
    color *= texture(_MainTex, v_Uv);
  } else {
    float r = length(v_Uv * 2.0 - 1.0);
    color.a *= 1.0 - smoothstep(1.0 - clamp(_Softness, 0.0, 1.0), 1.0, r);
  }
  if (color.a <= 0.0) discard;
  o_Color = color;
}
