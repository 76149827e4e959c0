/*
 * Carries out recorded commands as GL calls and ForwardRenderer calls for the camera pass being
 * drawn. The current target lives in pass_.target, which SetRenderTarget and Blit change and the
 * clear and draw commands read. Temporary names live in pass_.named, while pass_.held keeps their
 * textures reserved until RenderCamera hands them back to the pool.
 */
#include "engine/render/CommandBufferPlayer.h"

#include "engine/render/gl/GlApi.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/CameraPass.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/gl/GpuAssetCache.h"
#include "engine/render/gl/PassTimings.h"
#include "engine/render/gl/RenderTexture.h"
#include "engine/render/gl/UniformSet.h"

namespace engine {

// Returns a borrowed pointer: the pass holds the scene and the temporaries, the recorded command
// holds a caller's texture. Null tells the caller to skip its command.
RenderTexture* CommandBufferPlayer::ResolveTarget(const RenderTargetIdentifier& id) {
  switch (id.kind) {
    case RenderTargetIdentifier::Kind::CameraTarget: return pass_.scene.get();
    case RenderTargetIdentifier::Kind::Texture: return id.texture.get();
    case RenderTargetIdentifier::Kind::Temporary: {
      auto it = pass_.named.find(id.name);
      if (it != pass_.named.end()) return it->second.get();
      Log::Warning("ForwardRenderer: command buffer uses the temporary target `" + id.name +
                   "` before GetTemporaryRT; command skipped.");
      return nullptr;
    }
  }
  return nullptr;
}

// An unknown target leaves pass_.target null, so the clears and mesh draws that follow are skipped
// too, until a SetRenderTarget or Blit succeeds.
void CommandBufferPlayer::BindTarget(const RenderTargetIdentifier& id) {
  pass_.target = ResolveTarget(id);
  if (!pass_.target) return;
  if (gl::RenderTexture* t = renderer_.assets_->TargetFor(*pass_.target)) t->Bind();
}

void CommandBufferPlayer::Play(const CommandBuffer& buffer) {
  using Type = CommandBuffer::Command::Type;
  CameraPass& p = pass_;
  BindTarget(RenderTargetIdentifier::CameraTarget());
  std::vector<std::string> gotHere;
  for (const CommandBuffer::Command& c : buffer.commands()) {
    switch (c.type) {
      case Type::GetTemporaryRT: {
        auto texture = renderer_.TemporaryTarget(c.width, c.height, c.depthBits, 1);
        // Pooled targets come back with the filter their last user set, so it is set on each
        // request.
        texture->filterMode = c.filter;
        p.held.push_back(texture);
        p.named[c.target.name] = texture;
        gotHere.push_back(c.target.name);
        break;
      }
      // Only the name goes. The texture stays in held, so asking for the same size again in this
      // pass yields a different texture and cannot overwrite one still being used.
      case Type::ReleaseTemporaryRT: p.named.erase(c.target.name); break;
      case Type::SetRenderTarget: BindTarget(c.target); break;
      case Type::ClearRenderTarget: {
        if (!p.target) break;
        if (gl::RenderTexture* t = renderer_.assets_->TargetFor(*p.target)) t->Bind();
        GLbitfield bits = 0;
        if (c.clearColor) {
          glClearColor(c.color.r, c.color.g, c.color.b, c.color.a);
          bits |= GL_COLOR_BUFFER_BIT;
        }
        if (c.clearDepth) {
          // glClear obeys the depth mask: with depth writes left off by an earlier draw, the depth
          // clear would do nothing.
          glDepthMask(GL_TRUE);
          bits |= GL_DEPTH_BUFFER_BIT;
        }
        if (bits) glClear(bits);
        break;
      }
      case Type::DrawRenderer: {
        auto* renderer = dynamic_cast<MeshRenderer*>(c.renderer.Get());
        std::shared_ptr<Material> material =
            c.material ? c.material : (renderer ? renderer->sharedMaterial() : nullptr);
        if (!renderer || !material || !p.target) break;
        gl::RenderTexture* t = renderer_.assets_->TargetFor(*p.target);
        if (!t) break;
        gl::PassTimings::Scope timed(renderer_.timings_, [&] { return renderer_.PassName("command buffer's meshes"); });
        // An earlier command may have bound another framebuffer or changed the state, so both are
        // set again before each mesh.
        t->Bind();
        CameraPass::UseOpaqueState();
        renderer_.DrawMesh(*renderer, *material, std::max(c.pass, 0), p, t->Width(), t->Height());
        break;
      }
      case Type::Blit: {
        RenderTexture* source = ResolveTarget(c.source);
        RenderTexture* destination = ResolveTarget(c.target);
        if (!source || !destination) break;
        renderer_.Blit(source, destination, c.material.get(), std::max(c.pass, 0));
        p.target = destination;
        break;
      }
      case Type::SetGlobalVector: renderer_.globals_->SetVector(c.name, c.vector); break;
      case Type::SetGlobalFloat: renderer_.globals_->SetFloat(c.name, c.vector.x); break;
    }
  }
  // Temporaries a buffer forgot to release go with the buffer.
  for (const std::string& name : gotHere) p.named.erase(name);
  CameraPass::UseOpaqueState();
}

}  // namespace engine
