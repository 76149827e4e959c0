#pragma once
// Event<Args...>: a multicast list of handlers, called in subscription order.
//
// A handler is an (object, member function) pair or a free/static function.
// Every member handler is tied to the life of its listener, so a raise can
// never reach a listener that is gone:
//   - Subscribe(obj, &C::M) takes a scene object or component (anything with
//     a life block, engine/core/Handle.h); its destruction ends the
//     subscription, also when it forgot to unsubscribe.
//   - Listen(obj, &C::M) takes any other listener and returns a Subscription
//     token; destroying or resetting the token ends the subscription. The
//     listener keeps the token (a member), so the two go together.
//     (Subscribe on such a listener still compiles, with a deprecation
//     warning, and then relies on its Unsubscribe.)
// Unsubscribe removes the most recently added equal handler (same object and
// same method, or same function); removing one that is not there changes
// nothing. Raise works on the list as it stood when the raise began: handlers
// added or removed during a raise change only later raises, except that a
// listener destroyed during the raise is not called any more. Main thread
// only.
#include <algorithm>
#include <concepts>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"

namespace engine {

// Ends the subscription it was returned for when destroyed or reset.
// Move-only; an empty one (default-made, moved from or reset) ends nothing.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<ObjectLife> life) : life_(std::move(life)) {}
  ~Subscription() { Reset(); }
  Subscription(Subscription&& o) noexcept : life_(std::move(o.life_)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      life_ = std::move(o.life_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void Reset() {
    if (life_) life_->alive = false;
    life_.reset();
  }
  // True while the subscription it stands for can still be called.
  bool IsActive() const { return life_ && life_->alive; }

 private:
  std::shared_ptr<ObjectLife> life_;
};

// A listener whose destruction the event can watch: scene objects and
// components.
template <class C>
concept HasLifeBlock = std::derived_from<C, Object>;

template <class... Args>
class Event {
 public:
  template <class C>
  requires HasLifeBlock<C>
  void Subscribe(C* obj, void (C::*method)(Args...)) {
    Handler h = MakeMember(obj, method);
    if (obj) h.life = obj->life();
    Add(std::move(h));
  }
  // A listener without a life block: the event cannot see it go, so it must
  // unsubscribe before it is destroyed. Kept so that older code compiles;
  // use Listen instead.
  template <class C>
  requires(!HasLifeBlock<C>)
      [[deprecated("this listener is not a scene object: keep the Subscription that Event::Listen(obj, method) returns")]] void Subscribe(
          C* obj, void (C::*method)(Args...)) {
    Add(MakeMember(obj, method));
  }
  void Subscribe(void (*fn)(Args...)) { Add(MakeFree(fn)); }

  // Subscribes a listener that has no life block of its own; the
  // subscription lasts as long as the returned token.
  template <class C>
  Subscription Listen(C* obj, void (C::*method)(Args...)) {
    Handler h = MakeMember(obj, method);
    h.life = std::make_shared<ObjectLife>();
    Subscription token(h.life);
    Add(std::move(h));
    return token;
  }

  template <class C>
  void Unsubscribe(C* obj, void (C::*method)(Args...)) {
    RemoveLast(MakeMember(obj, method));
  }
  void Unsubscribe(void (*fn)(Args...)) { RemoveLast(MakeFree(fn)); }

  // Handlers that can still be called (ended subscriptions do not count).
  bool empty() const { return size() == 0; }
  size_t size() const {
    size_t n = 0;
    for (const Handler& h : handlers_) n += h.Alive() ? 1 : 0;
    return n;
  }

  // Calls every handler once with `args`, in subscription order.
  void Raise(Args... args) const {
    if (handlers_.empty()) return;
    std::vector<Handler> snapshot = handlers_;
    for (const Handler& h : snapshot)
      if (h.Alive()) h.call(h, args...);
  }

 private:
  struct Handler {
    const void* object = nullptr;
    unsigned char method[sizeof(void(Event::*)()) * 2] = {};
    size_t methodSize = 0;
    void (*call)(const Handler&, Args...) = nullptr;
    std::shared_ptr<ObjectLife> life;  // the listener's; empty for free functions
    bool Alive() const { return !life || life->alive; }
    bool operator==(const Handler& o) const {
      return object == o.object && call == o.call && methodSize == o.methodSize &&
             std::memcmp(method, o.method, methodSize) == 0;
    }
  };

  template <class C>
  static Handler MakeMember(C* obj, void (C::*method)(Args...)) {
    using M = void (C::*)(Args...);
    static_assert(sizeof(M) <= sizeof(Handler::method), "method pointer too large");
    Handler h;
    h.object = obj;
    std::memcpy(h.method, &method, sizeof(M));
    h.methodSize = sizeof(M);
    h.call = [](const Handler& self, Args... a) {
      M m;
      std::memcpy(&m, self.method, sizeof(M));
      (static_cast<C*>(const_cast<void*>(self.object))->*m)(a...);
    };
    return h;
  }
  static Handler MakeFree(void (*fn)(Args...)) {
    using F = void (*)(Args...);
    Handler h;
    std::memcpy(h.method, &fn, sizeof(F));
    h.methodSize = sizeof(F);
    h.call = [](const Handler& self, Args... a) {
      F f;
      std::memcpy(&f, self.method, sizeof(F));
      f(a...);
    };
    return h;
  }
  void Add(Handler h) {
    // Ended subscriptions are swept out whenever the list has doubled since
    // the last sweep, so that n subscriptions cost n, not n^2 (a scene of
    // listeners subscribing one by one). Until then they stay in place, and
    // are skipped like any ended one: an object may be gone, its address
    // reused, but a dead handler is never called or unsubscribed.
    if (handlers_.size() >= sweepAt_) {
      std::erase_if(handlers_, [](const Handler& e) { return !e.Alive(); });
      sweepAt_ = std::max<size_t>(kFirstSweep, 2 * handlers_.size());
    }
    handlers_.push_back(std::move(h));
  }
  void RemoveLast(const Handler& h) {
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
      if (it->Alive() && *it == h) {
        handlers_.erase(std::next(it).base());
        return;
      }
  }

  static constexpr size_t kFirstSweep = 16;
  std::vector<Handler> handlers_;
  size_t sweepAt_ = 0;
};

}  // namespace engine
