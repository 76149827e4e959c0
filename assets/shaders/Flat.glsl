// Quindle/Flat
// Flat two-tone surface: faces towards the main light show _Color, faces
// turned from it show _ColorShadow, with no gradient in between, so a lit
// face shows exactly its material colour (the game compares colours) under
// the default white light. A dimmer or tinted light (a flickering sun) tints
// the lit faces only; the shadowed ones are lit by nothing but the room.
// What a surface at rest leaves undone is built out of its program (see the
// switches below): the dither of a fully visible surface, the colour spread
// while none runs, the blend cue while it is off, the colour assist while
// the player has it off.
// @property _Color color 1 1 1 1
// @property _ColorShadow color 0.5 0.5 0.5 1
// @property _Emission float 0
// @property _GeometryVisibility float 1
// @property _ColorTransition color 1 1 1 1
// @property _TransitionWorldPos vector 0 0 0 0
// @property _TransitionRadius float 0
// @property _BlendCue float 0
// @property _BlendCueStrength float 0
// @property _BlendCueBoxMin vector 0 0 0 0
// @property _BlendCueBoxMax vector 0 0 0 0
// @switch DITHERED _GeometryVisibility 1
// @switch SPREAD _TransitionRadius 0
// @switch BLEND_CUE _BlendCueStrength 0
// @switch COLOUR_ASSIST u_ColourAssist 0

uniform mat4 u_ObjectToWorld;
uniform mat3 u_NormalToWorld;
uniform mat4 u_ViewProjection;
uniform vec3 u_MainLightDirection;  // world space, pointing towards the light
uniform vec4 u_MainLightShade;      // 1 - the light's colour (Light.h); 0: white light or none

uniform vec4 _Color;
uniform vec4 _ColorShadow;
uniform float _Emission;
uniform float _GeometryVisibility;
uniform vec4 _ColorTransition;
uniform vec4 _TransitionWorldPos;
uniform float _TransitionRadius;
// The blend cue (BlendCue, game/targets): 1 while something stands in front
// of a target that otherwise lies wholly before its colour (a thin darker
// outline along the edges of its box), 2 while part of it is out of view
// (its shadow side darkens, pulsing with the strength); 0 none.
uniform float _BlendCue;
uniform float _BlendCueStrength;
uniform vec4 _BlendCueBoxMin;  // the mesh's bounds, object space
uniform vec4 _BlendCueBoxMax;

@vertex
#include "include/MeshVertex.glsl"

@fragment
in vec3 v_ObjectPosition;
in vec3 v_WorldPosition;
in vec3 v_WorldNormal;
in vec4 v_Color;

out vec4 o_Color;

#include "include/Dither.glsl"
#include "include/ColourAssist.glsl"

vec3 ApplyEmission(vec3 rgb, float emission) {
  // Up: a glow towards white, three quarters of the way at 1 (the peak of a
  // target's flash, which must single out a hinted target at a glance) and
  // all the way at 2. Down (menus dim with negative values): darker, to half
  // brightness at -1.
  float glow = emission <= 1.0 ? 0.75 * emission : 0.75 + 0.25 * (min(emission, 2.0) - 1.0);
  return emission >= 0.0 ? mix(rgb, vec3(1.0), glow) : rgb * (1.0 + 0.5 * max(emission, -1.0));
}

// Whether the fragment lies on an edge of the box: within about a pixel and
// a half of two of its faces at once.
bool OnBoxEdge(vec3 p) {
  vec3 lo = _BlendCueBoxMin.xyz, hi = _BlendCueBoxMax.xyz;
  vec3 d = min(p - lo, hi - p);
  vec3 w = fwidth(p) * 1.6 + (hi - lo) * 1e-3;
  vec3 near = vec3(lessThan(d, w));
  return near.x + near.y + near.z >= 2.0;
}

void main() {
#if DITHERED
  if (_GeometryVisibility <= DitherThreshold(gl_FragCoord.xy)) discard;
#endif

  vec3 normal = gl_FrontFacing ? v_WorldNormal : -v_WorldNormal;
  bool lit = dot(normal, u_MainLightDirection) > 0.0;

  // Inside the spread of a colour change (a removal's new colour, or a
  // hint's white closing in on its target) the surface shows the spreading
  // colour, on its shadowed faces too, darkened as its own shadow darkens
  // it, so the spread reads on every face of the room.
#if SPREAD
  bool insideSpread = distance(v_WorldPosition, _TransitionWorldPos.xyz) < _TransitionRadius;
#else
  const bool insideSpread = false;
#endif
  vec4 base;
  if (lit) {
    base = insideSpread ? _ColorTransition : _Color;
  } else if (insideSpread) {
    const vec3 luma = vec3(0.299, 0.587, 0.114);
    float shade = clamp(dot(_ColorShadow.rgb, luma) / max(dot(_Color.rgb, luma), 1e-3), 0.0, 1.0);
    base = vec4(_ColorTransition.rgb * shade, _ColorTransition.a);
  } else {
    base = _ColorShadow;
  }
  base *= v_Color;
  if (lit) base.rgb *= vec3(1.0) - u_MainLightShade.rgb;
#if BLEND_CUE
  if (_BlendCueStrength > 0.0) {
    if (_BlendCue < 1.5) {
      if (OnBoxEdge(v_ObjectPosition)) base.rgb *= 1.0 - 0.45 * _BlendCueStrength;
    } else if (!lit) {
      base.rgb *= 1.0 - 0.3 * _BlendCueStrength;
    }
  }
#endif
#if COLOUR_ASSIST
  vec3 identity = insideSpread ? _ColorTransition.rgb : _Color.rgb;
  base.rgb = ApplyColourAssist(base.rgb, identity, gl_FragCoord.xy);
#endif
  o_Color = vec4(ApplyEmission(base.rgb, _Emission), base.a);
}
