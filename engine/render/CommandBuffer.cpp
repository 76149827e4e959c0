/*
 * Turns each recording call into one Command appended to commands_, filling in the fields its type
 * uses and leaving the rest at their defaults. No GL call is made here: CommandBufferPlayer::Play
 * walks the list later in recorded order, so a temporary target must be requested before the
 * commands that name it.
 */
#include "engine/render/CommandBuffer.h"

#include <algorithm>

#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace engine {

using Type = CommandBuffer::Command::Type;

void CommandBuffer::GetTemporaryRT(const std::string& nameId, int width, int height, int depthBits, FilterMode filter) {
  Command c;
  c.type = Type::GetTemporaryRT;
  c.target = RenderTargetIdentifier(nameId);
  // Clamped while recording, so the player can pass the size straight on: half of a 1-pixel width,
  // 0 in integers, is stored as 1.
  c.width = std::max(width, 1);
  c.height = std::max(height, 1);
  c.depthBits = depthBits;
  c.filter = filter;
  commands_.push_back(std::move(c));
}

void CommandBuffer::ReleaseTemporaryRT(const std::string& nameId) {
  Command c;
  c.type = Type::ReleaseTemporaryRT;
  c.target = RenderTargetIdentifier(nameId);
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetRenderTarget(const RenderTargetIdentifier& target) {
  Command c;
  c.type = Type::SetRenderTarget;
  c.target = target;
  commands_.push_back(std::move(c));
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const Color& color) {
  Command c;
  c.type = Type::ClearRenderTarget;
  c.clearDepth = clearDepth;
  c.clearColor = clearColor;
  c.color = color;
  commands_.push_back(std::move(c));
}

void CommandBuffer::DrawRenderer(Renderer* renderer, std::shared_ptr<Material> material, int submeshIndex,
                                 int shaderPass) {
  Command c;
  c.type = Type::DrawRenderer;
  // The material is kept alive by the command, while the renderer is looked up through its handle
  // at playback, where the draw is skipped if no MeshRenderer comes back.
  c.renderer = Handle<Renderer>(renderer);
  c.material = std::move(material);
  c.submesh = submeshIndex;
  c.pass = shaderPass;
  commands_.push_back(std::move(c));
}

void CommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                         std::shared_ptr<Material> material, int pass) {
  Command c;
  c.type = Type::Blit;
  c.source = source;
  c.target = destination;
  c.material = std::move(material);
  c.pass = pass;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalVector(const std::string& nameId, const Vector4& value) {
  Command c;
  c.type = Type::SetGlobalVector;
  c.name = nameId;
  c.vector = value;
  commands_.push_back(std::move(c));
}

void CommandBuffer::SetGlobalFloat(const std::string& nameId, float value) {
  Command c;
  c.type = Type::SetGlobalFloat;
  c.name = nameId;
  // The player reads only x back: 0.5 travels as (0.5, 0, 0, 0).
  c.vector = Vector4(value, 0, 0, 0);
  commands_.push_back(std::move(c));
}

}  // namespace engine
