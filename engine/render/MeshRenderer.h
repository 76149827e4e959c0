#pragma once
// MeshRenderer: draws the mesh of the object's MeshFilter with its materials
// (one material per submesh; meshes here have one). See Renderer.h.
//
// additionalVertexStreams: an optional mesh with the same vertex count whose
// vertex colours replace the main mesh's when drawn (and which the game reads
// as a per-object vertex mask), so one shared mesh can carry different
// colours per object.
#include <memory>

#include "engine/render/Renderer.h"

namespace engine {

class Mesh;

class MeshRenderer final : public Renderer {
  QUINDLE_COMPONENT(MeshRenderer)
 public:
  ~MeshRenderer() override;

  std::shared_ptr<Mesh> additionalVertexStreams;

  // The MeshFilter mesh's bounds carried into the world by the object's
  // transform (the box around the eight transformed corners, so a rotated
  // object gets a larger box). Without a mesh: a box of size 0 at the
  // object's position.
  Bounds bounds() const override;
  // The mesh drawn (the MeshFilter's shared mesh), or nullptr.
  std::shared_ptr<Mesh> drawnMesh() const;

  // "materials"/"material" (see Renderer) and "additionalVertexStreams".
  void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
