#pragma once
// Render module: what the scene draws with.
//
//   Mesh, MeshPrimitives, ObjMeshReader   geometry ("builtin:Cube", .obj files)
//   Shader, Material, Texture, RenderTexture   looks, by named properties
//   Renderer, MeshFilter, MeshRenderer    components that put them on objects
//   ParticleSystem, ParticleSystemRenderer   CPU-simulated particle effects
//   RenderSettings                         sky material and main light
// The GL layer (engine/render/gl/) draws what these describe; nothing here
// needs a GL context, so headless runs and tests use all of it.
// Start with Material.h and this file.
//
// Renderer: the base of components that draw something with materials.
//
// Own and shared materials. sharedMaterial() is the asset as the scene set
// it, possibly shared by many renderers. material() gives this renderer its
// own private copy (Material::Clone, "<name> (Instance)"), made on the first
// call; from then on that copy is this renderer's shared material too, and
// further calls return the same copy. Recolouring it leaves every other
// renderer that used the asset alone. Read sharedMaterial() where a property
// is only tested, so that no copy is made for nothing.
//
// Lifecycle: see Component.h. enabled (Component::set_enabled) switches
// drawing; a disabled renderer still answers bounds().
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/scene/Component.h"

namespace engine {

class Material;

class Renderer : public Component {
 public:
  ~Renderer() override;

  // The first material slot; nullptr when there is none.
  std::shared_ptr<Material> sharedMaterial() const;
  // Sets the first slot (adding one when there is none); the slot is no
  // longer this renderer's own copy.
  void SetSharedMaterial(std::shared_ptr<Material> material);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

  // This renderer's own copy of the first material, made on first access.
  // nullptr when the renderer has no material.
  std::shared_ptr<Material> material();
  // Makes `material` this renderer's own material, as it is (no copy).
  void SetMaterial(std::shared_ptr<Material> material);
  // Own copies of every slot (made where missing).
  std::vector<std::shared_ptr<Material>> materials();
  // Whether the first slot holds this renderer's own copy.
  bool hasOwnMaterial() const { return !own_.empty() && own_[0]; }

  // World-space axis-aligned box around what this renderer draws.
  virtual Bounds bounds() const = 0;

  // Field "materials" (array of material assets) and its one-slot alias
  // "material".
  void VisitFields(FieldVisitor& v) override;

 protected:
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> own_;  // parallel to materials_

 private:
  std::shared_ptr<Material> OwnCopy(size_t slot);
};

}  // namespace engine
