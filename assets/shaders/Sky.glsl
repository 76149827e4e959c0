// Quindle/Sky
// Full-screen background, drawn before the scene as a grid of the full-screen
// pass.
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

// The gradient is smooth, so it is worked out at the corners of a grid over
// the screen (FullScreenPass::DrawGrid: u_GridCells x u_GridCells squares,
// two triangles each, corners from gl_VertexID) and interpolated between
// them: within a level of 255 of the per-pixel sum, for a fraction of its
// cost on a software rasteriser.
uniform int u_GridCells;

@vertex
out vec3 v_Color;

void main() {
  int cell = gl_VertexID / 6, corner = gl_VertexID % 6;
  // Corners of the two triangles of a square: (0,0) (1,0) (0,1), (1,0) (1,1) (0,1).
  ivec2 offset = ivec2(corner == 1 || corner == 3 || corner == 4 ? 1 : 0, corner == 2 || corner >= 4 ? 1 : 0);
  ivec2 at = ivec2(cell % u_GridCells, cell / u_GridCells) + offset;
  vec2 ndc = vec2(at) / float(u_GridCells) * 2.0 - 1.0;

  vec4 nearPoint = u_InverseViewProjection * vec4(ndc, -1.0, 1.0);
  vec4 farPoint = u_InverseViewProjection * vec4(ndc, 1.0, 1.0);
  vec3 direction = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
  float yaw = radians(_DirectionYaw);
  float pitch = radians(_DirectionPitch);
  vec3 axis = vec3(sin(yaw) * sin(pitch), cos(pitch), cos(yaw) * sin(pitch));
  float t = clamp(dot(direction, axis) * 0.5 + 0.5, 0.0, 1.0);
  t = pow(t, max(_Exponent, 1e-3));
  v_Color = (mix(_Color1, _Color2, t) * _Intensity).rgb;
  gl_Position = vec4(ndc, 0.0, 1.0);
}

@fragment
in vec3 v_Color;

out vec4 o_Color;

void main() { o_Color = vec4(v_Color, 1.0); }
