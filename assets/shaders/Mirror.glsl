// Quindle/Mirror
// A flat surface that shows the room reflected in it: _ReflectionTex holds
// the scene as seen in the mirror plane (MirrorReflection renders it with the
// viewing camera's projection), so it is sampled at this pixel's place on
// the screen. Underneath it is Quindle/Flat, property for property (lit or
// shadow side, the colour spread, emission, the dithered visibility), so a
// floor can turn mirror without the game seeing a different surface; the
// reflection is laid over that colour by _Reflectivity.
// @property _Color color 1 1 1 1
// @property _ColorShadow color 0.5 0.5 0.5 1
// @property _Emission float 0
// @property _GeometryVisibility float 1
// @property _ColorTransition color 1 1 1 1
// @property _TransitionWorldPos vector 0 0 0 0
// @property _TransitionRadius float 0
// @property _ReflectionTex texture
// @property _Reflectivity float 0.5
// @switch DITHERED _GeometryVisibility 1
// @switch SPREAD _TransitionRadius 0

uniform mat4 u_ObjectToWorld;
uniform mat3 u_NormalToWorld;
uniform mat4 u_ViewProjection;
uniform vec3 u_MainLightDirection;
uniform vec2 u_ScreenSize;

uniform vec4 _Color;
uniform vec4 _ColorShadow;
uniform float _Emission;
uniform float _GeometryVisibility;
uniform vec4 _ColorTransition;
uniform vec4 _TransitionWorldPos;
uniform float _TransitionRadius;
uniform sampler2D _ReflectionTex;
uniform float _Reflectivity;

@vertex
#include "include/MeshVertex.glsl"

@fragment
in vec3 v_WorldPosition;
in vec3 v_WorldNormal;
in vec4 v_Color;

out vec4 o_Color;

#include "include/Dither.glsl"

void main() {
#if DITHERED
  if (_GeometryVisibility <= DitherThreshold(gl_FragCoord.xy)) discard;
#endif
  vec3 normal = gl_FrontFacing ? v_WorldNormal : -v_WorldNormal;
  bool lit = dot(normal, u_MainLightDirection) > 0.0;
#if SPREAD
  bool insideSpread = distance(v_WorldPosition, _TransitionWorldPos.xyz) < _TransitionRadius;
#else
  const bool insideSpread = false;
#endif
  vec4 base = lit ? (insideSpread ? _ColorTransition : _Color) : _ColorShadow;
  base *= v_Color;
  vec3 reflection = texture(_ReflectionTex, gl_FragCoord.xy / u_ScreenSize).rgb;
  vec3 rgb = mix(base.rgb, reflection, clamp(_Reflectivity, 0.0, 1.0));
  rgb = _Emission >= 0.0 ? mix(rgb, vec3(1.0), 0.5 * min(_Emission, 2.0)) : rgb * (1.0 + 0.5 * max(_Emission, -1.0));
  o_Color = vec4(rgb, base.a);
}
