#pragma once
// UIEvent: a list of callbacks invoked in the order they were added (a
// button's onClick, an event trigger entry). Part of the UI module.
//
// Two kinds of callback: the persistent calls that the scene file binds
// (PersistentCall.h; a UIEvent field is stored as the list of them), which
// run first, in file order, and take no part of the event's arguments; then
// the listeners added from code. Invoke works on a copy of both lists, so a
// callback may add or remove listeners (the change counts from the next
// Invoke). Main thread only.
#include <functional>
#include <utility>
#include <vector>

#include "engine/scene/PersistentCall.h"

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
  // Removes the listeners added from code; the persistent calls stay.
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

  void Invoke(Args... args) const {
    if (!persistentCalls.empty()) {
      auto calls = persistentCalls;
      for (auto& c : calls) c.Invoke();
    }
    auto copy = listeners_;
    for (auto& l : copy) l.fn(args...);
  }

  // The calls bound in the scene file.
  std::vector<PersistentCall> persistentCalls;

 private:
  struct Listener {
    ListenerId id;
    Callback fn;
  };
  std::vector<Listener> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace engine
