#pragma once
// MeshFilter: the mesh of a scene object, which its MeshRenderer draws and
// its colliders may use. See Renderer.h for the render module.
//
// sharedMesh() is the asset as the scene set it (field "mesh"); mesh() gives
// this object its own copy, made on first access ("<name> Instance"), which
// then replaces the shared reference here, so edits to it stay on this
// object.
#include <memory>

#include "engine/scene/Component.h"

namespace engine {

class Mesh;

class MeshFilter final : public Component {
  QUINDLE_COMPONENT(MeshFilter)
 public:
  ~MeshFilter() override;

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh);
  // Own copy, made on first access; nullptr without a mesh.
  std::shared_ptr<Mesh> mesh();
  // Makes `mesh` this object's own mesh as it is (no copy).
  void SetMesh(std::shared_ptr<Mesh> mesh);
  bool hasOwnMesh() const { return own_; }

  void VisitFields(FieldVisitor& v) override;

 private:
  std::shared_ptr<Mesh> mesh_;
  bool own_ = false;
};

}  // namespace engine
