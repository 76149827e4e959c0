#include "engine/input/InputSystem.h"

#include <algorithm>

#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"

namespace engine {

InputSystem& InputSystem::Install(Runtime& rt) {
  if (InputSystem* s = rt.Service<InputSystem>()) return *s;
  return *rt.SetService(std::make_unique<InputSystem>(rt));
}

InputSystem* InputSystem::Current() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->Service<InputSystem>() : nullptr;
}

InputSystem::InputSystem(Runtime& rt) : rt_(&rt) {
  hook_ = rt.AddFrameHook(FramePhase::Input, [this] { Sample(); });
}

InputSystem::~InputSystem() { rt_->RemoveFrameHook(hook_); }

void InputSystem::Collect(InputSource& source, double gameTime) {
  std::vector<InputEvent> got;
  source.Poll(gameTime, got);
  for (const InputEvent& e : got) {
    if (e.type == InputEventType::Screen) {
      // The screen is not per-frame state: it changes as soon as the event is due.
      if (e.screenWidth > 0 || e.screenHeight > 0)
        Screen::SetResolution(e.screenWidth > 0 ? e.screenWidth : Screen::width(),
                              e.screenHeight > 0 ? e.screenHeight : Screen::height());
      if (e.dpi >= 0) Screen::SetDpi(e.dpi);
      continue;
    }
    pending_.push_back(e);
  }
}

void InputSystem::AddSource(std::shared_ptr<InputSource> source) {
  if (!source) return;
  if (auto* script = dynamic_cast<ScriptedInputSource*>(source.get())) {
    if (script->script().mouseAsTouch) options().mouseAsTouch = *script->script().mouseAsTouch;
    if (script->script().touchSupported) touchSupported = *script->script().touchSupported;
  }
  Collect(*source, rt_->clock().time);
  sources_.push_back(std::move(source));
}

void InputSystem::RemoveSource(const InputSource* source) {
  sources_.erase(std::remove_if(sources_.begin(), sources_.end(),
                                [source](const std::shared_ptr<InputSource>& s) { return s.get() == source; }),
                 sources_.end());
}

std::shared_ptr<ScriptedInputSource> InputSystem::AddScript(const std::string& path) {
  auto source = ScriptedInputSource::FromFile(path);
  AddSource(source);
  return source;
}

void InputSystem::Reset() {
  pending_.clear();
  state_.Reset();
}

void InputSystem::Sample() {
  const Clock& clock = rt_->clock();
  // Copy: a source may add or remove sources while it is polled.
  auto sources = sources_;
  for (auto& s : sources) Collect(*s, clock.time);
  // Touch timing runs on the real-time clock (under the fixed-step clock it
  // advances by the same steps as game time).
  state_.BeginFrame(clock.realtime, pending_);
}

}  // namespace engine
