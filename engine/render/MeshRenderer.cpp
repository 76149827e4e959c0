/*
 * Finds the mesh to draw through the MeshFilter on the same object and derives world bounds from
 * it. Nothing is cached, so a changed mesh or transform shows at the next call.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(MeshRenderer)

MeshRenderer::~MeshRenderer() = default;

std::shared_ptr<Mesh> MeshRenderer::drawnMesh() const {
  if (!gameObject()) return nullptr;
  auto* filter = gameObject()->GetComponent<MeshFilter>();
  // Asks for sharedMesh() because mesh() would make a private copy just by drawing.
  return filter ? filter->sharedMesh() : nullptr;
}

Bounds MeshRenderer::bounds() const {
  if (!gameObject()) return Bounds();
  auto mesh = drawnMesh();
  if (!mesh) return Bounds(transform()->position(), Vector3(0));
  return mesh->bounds().Transformed(transform()->localToWorldMatrix());
}

void MeshRenderer::VisitFields(FieldVisitor& v) {
  Renderer::VisitFields(v);
  v.Field("additionalVertexStreams", additionalVertexStreams);
}

}  // namespace engine
