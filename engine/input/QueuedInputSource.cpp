/*
 * Buffers pushed events under a mutex; a poll appends them to the caller's list in push order and
 * empties the buffer.
 */
#include "engine/input/QueuedInputSource.h"

namespace engine {

void QueuedInputSource::Push(const InputEvent& e) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(e);
}

void QueuedInputSource::Poll(double, std::vector<InputEvent>& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  out.insert(out.end(), queue_.begin(), queue_.end());
  queue_.clear();
}

}  // namespace engine
