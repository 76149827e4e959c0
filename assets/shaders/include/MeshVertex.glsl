// The vertex stage of the lit mesh shaders (Quindle/Flat, Quindle/Mirror):
// object and world position, world normal and vertex colour for the
// fragment stage.
// Needs u_ObjectToWorld, u_NormalToWorld and u_ViewProjection declared.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec4 a_Color;

out vec3 v_ObjectPosition;
out vec3 v_WorldPosition;
out vec3 v_WorldNormal;
out vec4 v_Color;

void main() {
  vec4 world = u_ObjectToWorld * vec4(a_Position, 1.0);
  v_ObjectPosition = a_Position;
  v_WorldPosition = world.xyz;
  v_WorldNormal = u_NormalToWorld * a_Normal;
  v_Color = a_Color;
  gl_Position = u_ViewProjection * world;
}
