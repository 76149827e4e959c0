#pragma once
// RoomFixture: a small level room made in code for the game-rule tests.
//
// The camera looks along +Z from z = -10 through CameraMouseOrbit (no drift,
// orthographic size 5, so the view spans x in [-2.81, 2.81] and y in [-5, 5]
// on the default 540 x 960 screen). Walls are cubes with BoxCollider (or
// MeshCollider) and a MeshRenderer; targets carry RemovalTarget, MeshFilter,
// MeshRenderer and BoxCollider. Materials are made from the shader assets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"

namespace engine {
class GameObject;
class Material;
class Mesh;
class Texture;
class Camera;
}  // namespace engine
class CameraMouseOrbit;
class RemovalTarget;

enum class WallCollider { Box, Mesh };

class RoomFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A material of `shaderName` ("Quindle/Flat" by default) with "_Color" = c.
  std::shared_ptr<engine::Material> Mat(const engine::Color& c, const std::string& shaderName = "Quindle/Flat");
  // A material of "Custom/Screen Space Texture" with the given texture.
  std::shared_ptr<engine::Material> TexturedMat(std::shared_ptr<engine::Texture> tex, const engine::Color& c);

  // Main camera with CameraMouseOrbit, looking along +Z at the origin from
  // z = -10, still (autoMovement off). Made by SetUp.
  engine::GameObject* cameraObject = nullptr;
  engine::Camera* camera = nullptr;
  CameraMouseOrbit* orbit = nullptr;

  // A cube scaled to `size` at `center`, drawn with `m`.
  engine::GameObject* Wall(const std::string& name, const engine::Vector3& center, const engine::Vector3& size,
                           std::shared_ptr<engine::Material> m, WallCollider collider = WallCollider::Box);
  // The usual back wall: 12 x 12 x 1 at z = 5, covering the whole view.
  engine::GameObject* BackWall(std::shared_ptr<engine::Material> m, const std::string& name = "BackWall");
  // A target with `mesh` (builtin:Cube when null) at `position`, scaled.
  RemovalTarget* Target(const std::string& name, std::shared_ptr<engine::Material> m,
                        const engine::Vector3& position = engine::Vector3(0),
                        const std::shared_ptr<engine::Mesh>& mesh = nullptr,
                        const engine::Vector3& scale = engine::Vector3(1));
  // The scene's UsedMaterialProvider.
  void Provider(std::shared_ptr<engine::Material> used);

  // 100 vertices on a 10 x 10 grid in z = 0, x and y from -0.45 to 0.45 in
  // steps of 0.1; vertex i sits at column i % 10, row i / 10.
  static std::shared_ptr<engine::Mesh> GridMesh100();
  static engine::Vector3 GridVertex(int i);

  // Steps `seconds` of frames at 60 per second (at least one frame).
  void Run(float seconds);
  void Frame() { rt.Step(1 / 60.f); }

  engine::LogCapture log;  // silences and records the log
  engine::Runtime rt;
};
