/*
 * Manages the material slots and a parallel flag per slot that tells a private copy from a shared
 * asset. The shared setters clear the flags; OwnCopy clones a shared slot on first request and
 * marks it, so later requests return the same copy.
 */
#include "engine/render/Renderer.h"

#include "engine/render/Material.h"

namespace engine {

Renderer::~Renderer() = default;

std::shared_ptr<Material> Renderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
    own_.push_back(false);
    return;
  }
  materials_[0] = std::move(material);
  own_.resize(materials_.size(), false);
  own_[0] = false;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  materials_ = std::move(materials);
  own_.assign(materials_.size(), false);
}

std::shared_ptr<Material> Renderer::OwnCopy(size_t slot) {
  // Subclasses can change materials_ directly, so the flags are brought to its length before use;
  // added ones count as shared.
  own_.resize(materials_.size(), false);
  if (slot >= materials_.size() || !materials_[slot]) return nullptr;
  if (!own_[slot]) {
    materials_[slot] = materials_[slot]->Clone();
    own_[slot] = true;
  }
  return materials_[slot];
}

std::shared_ptr<Material> Renderer::material() { return OwnCopy(0); }

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
  SetSharedMaterial(std::move(material));
  // SetSharedMaterial has made sure that slot 0 exists and cleared its flag. A null material is
  // not marked as an own copy.
  own_[0] = materials_[0] != nullptr;
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
  for (size_t i = 0; i < materials_.size(); ++i) OwnCopy(i);
  return materials_;
}

void Renderer::VisitFields(FieldVisitor& v) {
  // Kept to tell afterwards which slots the visitor replaced; those it left alone keep their
  // own-copy flag.
  std::vector<std::shared_ptr<Material>> before = materials_;
  v.Field("materials", materials_);
  // The one-slot alias: a file may write "material" instead.
  std::shared_ptr<Material> first = sharedMaterial();
  v.Field("material", first);
  // Written back only when changed, so an untouched alias neither overrides slot 0 nor adds an
  // empty slot to a renderer without materials.
  if (first != sharedMaterial()) {
    if (materials_.empty()) materials_.push_back(first);
    else materials_[0] = first;
  }
  // Slots the visitor replaced are assets again, not own copies.
  own_.resize(materials_.size(), false);
  for (size_t i = 0; i < materials_.size(); ++i)
    if (i >= before.size() || before[i] != materials_[i]) own_[i] = false;
}

}  // namespace engine
