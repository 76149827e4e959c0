// Quindle/Sky
// Full-screen background, drawn before the scene with the full-screen pass.
// Each pixel's view direction d is compared with a gradient axis a:
//   t = pow(clamp(dot(d, a) * 0.5 + 0.5, 0, 1), _Exponent)
//   colour = mix(_Color1, _Color2, t) * _Intensity
// so _Color1 lies opposite the axis and _Color2 along it. The axis is world
// up (0, 1, 0) tilted by _DirectionPitch degrees about the world X axis
// towards +Z, then turned by _DirectionYaw degrees about world Y (from +Z
// towards +X). Yaw 0 and pitch 0: _Color1 straight down, _Color2 straight up,
// which a level camera sees as a vertical gradient.
// @property _Color1 color 0.2 0.2 0.2 1
// @property _Color2 color 0.8 0.8 0.8 1
// @property _Intensity float 1
// @property _Exponent float 1
// @property _DirectionYaw float 0
// @property _DirectionPitch float 0

uniform mat4 u_InverseViewProjection;

uniform vec4 _Color1;
uniform vec4 _Color2;
uniform float _Intensity;
uniform float _Exponent;
uniform float _DirectionYaw;
uniform float _DirectionPitch;

// Everything that is the same for every pixel, or linear across the screen,
// is worked out per corner: the near and far points of a pixel's ray, still
// homogeneous, are linear in its screen position, so they are interpolated
// exactly and only divided per pixel; the axis is the same everywhere.
@vertex
noperspective out vec4 v_Near;
noperspective out vec4 v_Far;
flat out vec3 v_Axis;

void main() {
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_Near = u_InverseViewProjection * vec4(corner, -1.0, 1.0);
  v_Far = u_InverseViewProjection * vec4(corner, 1.0, 1.0);
  float yaw = radians(_DirectionYaw);
  float pitch = radians(_DirectionPitch);
  v_Axis = vec3(sin(yaw) * sin(pitch), cos(pitch), cos(yaw) * sin(pitch));
  gl_Position = vec4(corner, 0.0, 1.0);
}

@fragment
noperspective in vec4 v_Near;
noperspective in vec4 v_Far;
flat in vec3 v_Axis;

out vec4 o_Color;

void main() {
  vec3 direction = normalize(v_Far.xyz / v_Far.w - v_Near.xyz / v_Near.w);
  float t = clamp(dot(direction, v_Axis) * 0.5 + 0.5, 0.0, 1.0);
  t = pow(t, max(_Exponent, 1e-3));
  vec4 color = mix(_Color1, _Color2, t) * _Intensity;
  o_Color = vec4(color.rgb, 1.0);
}
