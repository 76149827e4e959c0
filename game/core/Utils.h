#pragma once
// Utils: small shared operations of the game — colours and textures of
// materials, mesh names, the UI hit test, the blending test of two surfaces,
// identity hashes of scene objects and the screen fade.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "game/core/GameStatic.h"

namespace engine {
class Material;
class Texture;
class MeshFilter;
class Renderer;
class Transform;
}  // namespace engine

class Utils {
 public:
  Utils() = delete;

  // Shader name of textured background materials.
  static inline const std::string _screenSpaceTextureShaderName = "Custom/Screen Space Texture";
  // Scratch values of IsBlendingSeamlessly.
  static inline GameStatic<engine::Color> _tempColor1{engine::Color::White()};
  static inline GameStatic<engine::Color> _tempColor2{engine::Color::White()};
  static inline GameStatic<std::shared_ptr<engine::Texture>> _tempTexture1;
  static inline GameStatic<std::shared_ptr<engine::Texture>> _tempTexture2;
  // Per material: is its shader the screen-space texture one. Never cleared;
  // entries of materials that are gone are dropped as it grows.
  // Keyed by the material's ownership, not its address: an entry keeps the
  // key's memory from being reused, so a later material never inherits the
  // answer of one that is gone.
  static inline GameStatic<std::map<std::weak_ptr<const engine::Material>, bool, std::owner_less<>>> _textureMaterialsCache;

  // The material's "_Color".
  static engine::Color GetColor(const engine::Material& m);
  // "_ColorShadow" when the material has it, else GetColor * 0.9 (alpha too).
  static engine::Color GetColorShadow(const engine::Material& m);
  // The material's "_MainTex" (may be null).
  static std::shared_ptr<engine::Texture> GetTexture(const engine::Material& m);
  // Squared RGB distance below `threshold`; alpha ignored.
  static bool ColorsEqual(const engine::Color& c1, const engine::Color& c2, float threshold);
  // The mesh's lower-case name contains "plane", "default" or "wall".
  static bool IsPlane(const engine::MeshFilter* filter);
  // Whether any UI element lies under the pointer (first touch on touch
  // screens); false when the scene has no UI event system.
  static bool IsPointerOverUIObject();

  // Whether `other`'s surface counts as the same as `target`'s: the same
  // texture for screen-space textured materials, else "_Color" within a
  // squared RGB distance below 0.001.
  static bool IsBlendingSeamlessly(const engine::Material& target, engine::Renderer* other);

  // Identity texts of scene objects: name + shared material's shader name;
  // and the strict form with hierarchy place and transform.
  static std::string MakeHashRobust(engine::Transform* t);
  static std::string MakeHashFull(engine::Transform* t);
  // "(x.x, y.y, z.z)" with one decimal, full stop, whatever the locale.
  static std::string VectorText(float x, float y, float z);

  // Starts the scene's ScreenColorTransition fading to its colour, covering
  // the screen in 1.5 s; logs an error when the scene has none.
  static void ScreenFadeOut();

  // The squared RGB distance that separates "the same colour" from another.
  static constexpr float kSameColorThreshold = 0.001f;
  static float SquaredRgbDistance(const engine::Color& a, const engine::Color& b) {
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
  }
};
