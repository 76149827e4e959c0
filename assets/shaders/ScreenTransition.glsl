// Quindle/ScreenTransition
// Full-screen pass over the finished image: mixes the source (_MainTex)
// with _Color in proportion _Alpha, so 0 leaves the picture and 1 paints it over.
// @property _MainTex texture
// @property _Color color 0 0 0 1
// @property _Alpha float 0

uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Alpha;

@vertex fullscreen

@fragment
in vec2 v_Uv;

out vec4 o_Color;

void main() {
  vec4 source = texture(_MainTex, v_Uv);
  o_Color = vec4(mix(source.rgb, _Color.rgb, clamp(_Alpha, 0.0, 1.0)), 1.0);
}
