#pragma once
// CommandBufferPlayer: plays a camera's command buffer (CommandBuffer.h) in
// the forward renderer, against the camera pass that is drawing. Temporary
// targets a buffer gets live until the end of the camera pass; those it
// forgets to release are dropped when the buffer ends. Engine only; main
// thread with the GL context current.
namespace engine {

class CameraPass;
class CommandBuffer;
class ForwardRenderer;
class RenderTexture;
struct RenderTargetIdentifier;

class CommandBufferPlayer {
 public:
  CommandBufferPlayer(ForwardRenderer& renderer, CameraPass& pass) : renderer_(renderer), pass_(pass) {}
  // Runs every command in order, starting bound to the camera's image; a
  // command naming a target that does not exist is skipped.
  void Play(const CommandBuffer& buffer);

 private:
  RenderTexture* ResolveTarget(const RenderTargetIdentifier& id);
  void BindTarget(const RenderTargetIdentifier& id);

  ForwardRenderer& renderer_;
  CameraPass& pass_;
};

}  // namespace engine
