#pragma once
// UIEvent: a list of callbacks invoked in the order they were added (a
// button's onClick, an event trigger entry). Part of the UI module.
//
// Invoke works on a copy of the list, so a callback may add or remove
// listeners (the change counts from the next Invoke). Main thread only.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UIEvent {
 public:
  using Callback = std::function<void(Args...)>;
  using ListenerId = int;

  // Returns an id for RemoveListener; an empty callback is ignored (id 0).
  ListenerId AddListener(Callback fn) {
    if (!fn) return 0;
    listeners_.push_back({nextId_, std::move(fn)});
    return nextId_++;
  }
  bool RemoveListener(ListenerId id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (it->id == id) {
        listeners_.erase(it);
        return true;
      }
    return false;
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

  void Invoke(Args... args) const {
    auto copy = listeners_;
    for (auto& l : copy) l.fn(args...);
  }

 private:
  struct Listener {
    ListenerId id;
    Callback fn;
  };
  std::vector<Listener> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace engine
