// Quindle/Mirror
// A flat surface that shows the room reflected in it: _ReflectionTex holds
// the scene as seen in the mirror plane (MirrorReflection renders it with the
// viewing camera's projection), so it is sampled at this pixel's place on
// the screen. The reflection is laid over the surface's flat colour (lit or
// shadow side, as Quindle/Flat) by _Reflectivity.
// @property _Color color 1 1 1 1
// @property _ColorShadow color 0.5 0.5 0.5 1
// @property _ReflectionTex texture
// @property _Reflectivity float 0.5
// @property _Emission float 0

uniform mat4 u_ObjectToWorld;
uniform mat3 u_NormalToWorld;
uniform mat4 u_ViewProjection;
uniform vec3 u_MainLightDirection;
uniform vec2 u_ScreenSize;

uniform vec4 _Color;
uniform vec4 _ColorShadow;
uniform sampler2D _ReflectionTex;
uniform float _Reflectivity;
uniform float _Emission;

@vertex
#include "include/MeshVertex.glsl"

@fragment
in vec3 v_WorldNormal;
in vec4 v_Color;

out vec4 o_Color;

void main() {
  vec3 normal = gl_FrontFacing ? v_WorldNormal : -v_WorldNormal;
  vec4 base = (dot(normal, u_MainLightDirection) > 0.0 ? _Color : _ColorShadow) * v_Color;
  vec3 reflection = texture(_ReflectionTex, gl_FragCoord.xy / u_ScreenSize).rgb;
  vec3 rgb = mix(base.rgb, reflection, clamp(_Reflectivity, 0.0, 1.0));
  rgb = _Emission >= 0.0 ? mix(rgb, vec3(1.0), 0.5 * min(_Emission, 2.0)) : rgb * (1.0 + 0.5 * max(_Emission, -1.0));
  o_Color = vec4(rgb, base.a);
}
