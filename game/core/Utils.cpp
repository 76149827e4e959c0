/*
 * Answers questions about surfaces and scene objects for the rest of the game, mostly without
 * changing them. The blending test compares two materials by texture or by colour, and remembers
 * per material which of the two applies. The identity texts are built by plain concatenation, so
 * they are equal only when every part they include prints alike. The fade only sets up and enables
 * a component that the scene already holds.
 */
#include "game/core/Utils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/input/Input.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/EventSystem.h"
#include "game/level/ScreenColorTransition.h"

using namespace engine;

Color Utils::GetColor(const Material& m) { return m.GetColor("_Color"); }

Color Utils::GetColorShadow(const Material& m) {
  if (m.HasProperty("_ColorShadow")) return m.GetColor("_ColorShadow");
  return GetColor(m) * 0.9f;
}

std::shared_ptr<Texture> Utils::GetTexture(const Material& m) { return m.GetTexture("_MainTex"); }

bool Utils::ColorsEqual(const Color& c1, const Color& c2, float threshold) {
  // The threshold is a squared distance: 0.01 admits colours up to 0.1 apart. The comparison is
  // strict, so a threshold of 0 rejects even identical colours.
  return SquaredRgbDistance(c1, c2) < threshold;
}

bool Utils::IsPlane(const MeshFilter* filter) {
  if (!filter || !filter->sharedMesh()) return false;
  std::string n = filter->sharedMesh()->name();
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return n.find("plane") != std::string::npos || n.find("default") != std::string::npos ||
         n.find("wall") != std::string::npos;
}

bool Utils::IsPointerOverUIObject() {
  EventSystem* es = EventSystem::current();
  if (!es) return false;
  Vector2 p = Input::touchCount() > 0 ? Input::GetTouch(0).position : Vector2(Input::mousePosition());
  return !es->RaycastAll(p).empty();
}

bool Utils::IsBlendingSeamlessly(const Material& target, Renderer* other) {
  if (!other) return false;
  std::shared_ptr<Material> m = other->material();
  if (!m) return false;
  // The answer is taken once per material, so a shader swapped on a cached material goes unnoticed
  // while its entry remains.
  auto it = _textureMaterialsCache.find(m);
  bool textured;
  if (it != _textureMaterialsCache.end()) {
    textured = it->second;
  } else {
    textured = m->shader() && m->shader()->name() == _screenSpaceTextureShaderName;
    // Entries of materials that are gone answer nothing and keep each one's
    // memory (a weak key holds its whole allocation): drop them whenever the
    // cache has doubled, so a long game does not grow it scene after scene.
    if (const size_t n = _textureMaterialsCache.size(); n >= 256 && (n & (n - 1)) == 0)
      std::erase_if(_textureMaterialsCache, [](const auto& entry) { return entry.first.expired(); });
    // n & (n - 1) is zero only for powers of two, so the sweep above runs at 256, 512, 1024 and so
    // on; at 300 it gives 296 and the sweep is skipped.
    _textureMaterialsCache.emplace(std::weak_ptr<const Material>(m), textured);
  }
  if (textured) {
    // Textures match by identity, not by content. The two statics go on sharing ownership of them
    // after the return, until the next textured comparison or a reset.
    _tempTexture1 = GetTexture(*m);
    _tempTexture2 = GetTexture(target);
    // A screen-space material without a texture matches nothing.
    return _tempTexture1 && _tempTexture1 == _tempTexture2;
  }
  if (!m->HasProperty("_Color")) return false;
  _tempColor1 = m->GetColor("_Color");
  _tempColor2 = target.GetColor("_Color");
  // Greys 0.01 apart in each channel give 0.0003 and count as the same; 0.02 apart gives 0.0012
  // and they differ.
  return SquaredRgbDistance(_tempColor1, _tempColor2) < kSameColorThreshold;
}

std::string Utils::MakeHashRobust(Transform* t) {
  if (!t) return "";
  std::string h = t->gameObject()->name();
  if (auto* r = t->gameObject()->GetComponent<Renderer>())
    if (auto m = r->sharedMaterial())
      if (m->shader()) h += m->shader()->name();
  return h;
}

std::string Utils::VectorText(float x, float y, float z) {
  // snprintf with "%.1f" follows the C locale, which the game never changes.
  char buf[128];
  // Rounding hides small differences: 0.96 and 1.04 both print as 1.0. The sign survives it, so
  // -0.04 prints as -0.0 and differs from 0.04, which prints as 0.0.
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", static_cast<double>(x), static_cast<double>(y),
                static_cast<double>(z));
  return buf;
}

std::string Utils::MakeHashFull(Transform* t) {
  if (!t) return "";
  std::string h = t->gameObject()->name();
  // The parts follow each other without separators: "Box", second child (index 1) of the root
  // "Room" (index 0) and itself childless, begins "Box10Room0" before the three vectors.
  // Reordering siblings or reparenting an ancestor therefore changes the text too.
  h += std::to_string(t->GetSiblingIndex());
  h += std::to_string(t->childCount());
  for (Transform* a = t->parent(); a; a = a->parent()) {
    h += a->gameObject()->name();
    h += std::to_string(a->GetSiblingIndex());
  }
  Vector3 p = t->position();
  Vector3 e = t->eulerAngles();
  Vector3 s = t->localScale();
  h += VectorText(p.x, p.y, p.z);
  h += VectorText(e.x, e.y, e.z);
  h += VectorText(s.x, s.y, s.z);
  return h;
}

void Utils::ScreenFadeOut() {
  auto* t = Runtime::Current()->scenes().FindObjectOfType<ScreenColorTransition>();
  if (!t) {
    Log::Error("Can't find ScreenColorTransition.");
    return;
  }
  // 0.6666667 per second over 1.5 s makes 1, the full cover. It is set first, so the component
  // already has its rate when it is enabled.
  t->delta = 0.6666667f;
  t->set_enabled(true);
}
