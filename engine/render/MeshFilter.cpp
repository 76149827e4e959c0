/*
 * Tracks whether the mesh held here is shared or this object's own. Setting a shared mesh clears
 * the flag, and the first call to mesh() swaps in a copy and sets it.
 */
#include "engine/render/MeshFilter.h"

#include "engine/render/Mesh.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(MeshFilter)

MeshFilter::~MeshFilter() = default;

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  own_ = false;
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
  if (!mesh_) return nullptr;
  if (!own_) {
    auto copy = std::make_shared<Mesh>(*mesh_);
    copy->set_name(mesh_->name() + " Instance");
    mesh_ = std::move(copy);
    own_ = true;
  }
  return mesh_;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  own_ = mesh_ != nullptr;
}

void MeshFilter::VisitFields(FieldVisitor& v) {
  auto before = mesh_;
  v.Field("mesh", mesh_);
  // Only a visitor that replaced the pointer ends ownership; one that merely reads the field
  // leaves it.
  if (mesh_ != before) own_ = false;
}

}  // namespace engine
