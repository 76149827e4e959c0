// Quindle/Blit
// Plain copy of _MainTex over the viewport: Graphics::Blit without a
// material, and the renderer's own copies between its targets.
// @property _MainTex texture

uniform sampler2D _MainTex;

@vertex
out vec2 v_Uv;

void main() {
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_Uv = corner * 0.5 + 0.5;
  gl_Position = vec4(corner, 0.0, 1.0);
}

@fragment
in vec2 v_Uv;

out vec4 o_Color;

void main() { o_Color = texture(_MainTex, v_Uv); }
