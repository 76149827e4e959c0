#pragma once
// CommandBuffer: a list of drawing commands that a component records and
// attaches to a camera (Camera::AddCommandBuffer); the renderer plays it
// every time that camera draws, at the attachment point (see CameraEvent).
// See Renderer.h for the render module and docs/rendering.md for the order
// of a camera's passes.
//
// Recording costs nothing on the GPU and needs no GL context, so components
// record the same way in headless runs (where nothing plays). Record again
// each frame after Clear() when the content changes. Main thread only.
//
// Targets (RenderTargetIdentifier): the camera's own image (the default), a
// RenderTexture of the caller's (kept alive by the buffer while recorded), or
// a temporary target known by a name ("_ColorRender") between
// GetTemporaryRT and ReleaseTemporaryRT. Sizes are pixels.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/core/Object.h"

namespace engine {

class Material;
class Renderer;
class RenderTexture;

// Where a camera plays its command buffers.
enum class CameraEvent { AfterForwardOpaque };

struct RenderTargetIdentifier {
  enum class Kind { CameraTarget, Texture, Temporary };
  Kind kind = Kind::CameraTarget;
  std::shared_ptr<RenderTexture> texture;  // Kind::Texture
  std::string name;                        // Kind::Temporary

  RenderTargetIdentifier() = default;
  RenderTargetIdentifier(std::shared_ptr<RenderTexture> t) : kind(Kind::Texture), texture(std::move(t)) {}
  RenderTargetIdentifier(std::string temporaryName) : kind(Kind::Temporary), name(std::move(temporaryName)) {}
  RenderTargetIdentifier(const char* temporaryName) : kind(Kind::Temporary), name(temporaryName) {}
  static RenderTargetIdentifier CameraTarget() { return {}; }
};

class CommandBuffer {
 public:
  struct Command {
    enum class Type {
      GetTemporaryRT,
      ReleaseTemporaryRT,
      SetRenderTarget,
      ClearRenderTarget,
      DrawRenderer,
      Blit,
      SetGlobalVector,
      SetGlobalFloat,
    };
    Type type = Type::SetRenderTarget;
    RenderTargetIdentifier target;       // SetRenderTarget, Blit destination, temporaries
    RenderTargetIdentifier source;       // Blit
    std::shared_ptr<Material> material;  // DrawRenderer, Blit (null: plain copy)
    Handle<Renderer> renderer;           // DrawRenderer
    int pass = -1;                       // DrawRenderer: -1 all passes; Blit: the pass (-1 counts as 0)
    int submesh = 0;
    int width = 0, height = 0;  // GetTemporaryRT, pixels
    int depthBits = 0;
    FilterMode filter = FilterMode::Bilinear;
    bool clearDepth = false, clearColor = false;
    Color color;           // ClearRenderTarget
    std::string name;      // SetGlobal*
    Vector4 vector{0.0f};  // SetGlobal* (float in x)
  };

  CommandBuffer() = default;
  explicit CommandBuffer(std::string name) : name(std::move(name)) {}

  std::string name;

  // Forgets every recorded command.
  void Clear() { commands_.clear(); }

  // A temporary target of width x height pixels (sizes below 1 become 1),
  // `depthBits` 0, 16 or 24, sampled with `filter`. Contents are undefined
  // until drawn. Released by ReleaseTemporaryRT or at the end of the buffer.
  void GetTemporaryRT(const std::string& nameId, int width, int height, int depthBits = 0,
                      FilterMode filter = FilterMode::Bilinear);
  void ReleaseTemporaryRT(const std::string& nameId);
  void SetRenderTarget(const RenderTargetIdentifier& target);
  // Clears the current target's depth and/or colour (to `color`).
  void ClearRenderTarget(bool clearDepth, bool clearColor, const Color& color);
  // Draws `renderer`'s mesh where its transform puts it, with `material`
  // (nullptr: the renderer's shared material), into the current target.
  void DrawRenderer(Renderer* renderer, std::shared_ptr<Material> material, int submeshIndex = 0, int shaderPass = -1);
  // Draws `source` over the whole of `destination` through `material`'s pass
  // (no material: a plain copy). Leaves `destination` as the current target.
  void Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
            std::shared_ptr<Material> material = nullptr, int pass = -1);
  // Global shader values, seen by every draw of the camera from this point on
  // (until the next frame) unless a material sets the same name.
  void SetGlobalVector(const std::string& nameId, const Vector4& value);
  void SetGlobalFloat(const std::string& nameId, float value);

  const std::vector<Command>& commands() const { return commands_; }
  size_t sizeInCommands() const { return commands_.size(); }

 private:
  std::vector<Command> commands_;
};

}  // namespace engine
