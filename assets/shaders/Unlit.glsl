// Quindle/Unlit
// One plain colour, no light: _Color times the vertex colour.
// @property _Color color 1 1 1 1

uniform mat4 u_ObjectToWorld;
uniform mat4 u_ViewProjection;
uniform vec4 _Color;

@vertex
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec4 a_Color;

out vec4 v_Color;

void main() {
  v_Color = a_Color;
  gl_Position = u_ViewProjection * u_ObjectToWorld * vec4(a_Position, 1.0);
}

@fragment
in vec4 v_Color;

out vec4 o_Color;

void main() { o_Color = _Color * v_Color; }
