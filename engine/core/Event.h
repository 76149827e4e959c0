#pragma once
// Event<Args...>: a multicast list of handlers, called in subscription order.
//
// A handler is an (object, member function) pair or a free/static function.
// Unsubscribe removes the most recently added equal handler (same object and
// same method, or same function); removing one that is not there changes
// nothing. Raise works on the list as it stood when the raise began: handlers
// added or removed during a raise change only later raises. Main thread only.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  template <class C>
  void Subscribe(C* obj, void (C::*method)(Args...)) {
    handlers_.push_back(MakeMember(obj, method));
  }
  void Subscribe(void (*fn)(Args...)) { handlers_.push_back(MakeFree(fn)); }

  template <class C>
  void Unsubscribe(C* obj, void (C::*method)(Args...)) {
    RemoveLast(MakeMember(obj, method));
  }
  void Unsubscribe(void (*fn)(Args...)) { RemoveLast(MakeFree(fn)); }

  bool empty() const { return handlers_.empty(); }
  size_t size() const { return handlers_.size(); }

  // Calls every handler once with `args`, in subscription order.
  void Raise(Args... args) const {
    if (handlers_.empty()) return;
    std::vector<Handler> snapshot = handlers_;
    for (const Handler& h : snapshot) h.call(h, args...);
  }

 private:
  struct Handler {
    const void* object = nullptr;
    unsigned char method[sizeof(void (Event::*)()) * 2] = {};
    size_t methodSize = 0;
    void (*call)(const Handler&, Args...) = nullptr;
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
  void RemoveLast(const Handler& h) {
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
      if (*it == h) {
        handlers_.erase(std::next(it).base());
        return;
      }
  }

  std::vector<Handler> handlers_;
};

}  // namespace engine
