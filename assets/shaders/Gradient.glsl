// Quindle/Gradient
// Unlit vertical gradient in world space, for quote letters and extra parts:
// _BottomColor at and below world height _GradientYStartPos, blending
// linearly up to _TopColor at _GradientYStartPos + _GradientHeight.
// @property _TopColor color 1 1 1 1
// @property _BottomColor color 0 0 0 1
// @property _GradientYStartPos float 0
// @property _GradientHeight float 4
// @property _Emission float 0

uniform mat4 u_ObjectToWorld;
uniform mat4 u_ViewProjection;

uniform vec4 _TopColor;
uniform vec4 _BottomColor;
uniform float _GradientYStartPos;
uniform float _GradientHeight;
uniform float _Emission;

@vertex
layout(location = 0) in vec3 a_Position;
layout(location = 2) in vec4 a_Color;

out float v_WorldY;
out vec4 v_Color;

void main() {
  vec4 world = u_ObjectToWorld * vec4(a_Position, 1.0);
  v_WorldY = world.y;
  v_Color = a_Color;
  gl_Position = u_ViewProjection * world;
}

@fragment
in float v_WorldY;
in vec4 v_Color;

out vec4 o_Color;

void main() {
  float t = clamp((v_WorldY - _GradientYStartPos) / max(_GradientHeight, 1e-4), 0.0, 1.0);
  vec4 base = mix(_BottomColor, _TopColor, t) * v_Color;
  vec3 rgb = _Emission >= 0.0 ? mix(base.rgb, vec3(1.0), 0.5 * min(_Emission, 2.0))
                              : base.rgb * (1.0 + 0.5 * max(_Emission, -1.0));
  o_Color = vec4(rgb, base.a);
}
