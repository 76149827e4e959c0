#pragma once
// QueuedInputSource: a source that hands out whatever was pushed into it
// since the last poll, whatever the time. The window layer pushes its
// translated platform events here. Push may be called from any thread.
#include <mutex>
#include <vector>

#include "engine/input/InputSource.h"

namespace engine {

class QueuedInputSource final : public InputSource {
 public:
  void Push(const InputEvent& e);
  void Poll(double gameTime, std::vector<InputEvent>& out) override;

 private:
  std::mutex mutex_;
  std::vector<InputEvent> queue_;
};

}  // namespace engine
