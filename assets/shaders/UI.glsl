// Quindle/UI
// Canvas quads: positions in canvas pixels (origin bottom left) carried to
// clip space by u_ViewProjection, texture times _Color times the vertex
// colour, alpha blended. An unbound _MainTex samples as white.
// @property _Color color 1 1 1 1
// @property _MainTex texture

uniform mat4 u_ViewProjection;
uniform vec4 _Color;
uniform sampler2D _MainTex;

@vertex
layout(location = 0) in vec3 a_Position;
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

void main() { o_Color = texture(_MainTex, v_Uv) * _Color * v_Color; }
