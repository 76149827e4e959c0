// Quindle/Blit
// Plain copy of _MainTex over the viewport: Graphics::Blit without a
// material, and the renderer's own copies between its targets.
// @property _MainTex texture

uniform sampler2D _MainTex;

@vertex fullscreen

@fragment
in vec2 v_Uv;

out vec4 o_Color;

void main() { o_Color = texture(_MainTex, v_Uv); }
