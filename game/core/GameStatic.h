#pragma once
// GameStatic<T>: a game-wide value that outlives scenes (a skip-next-start
// flag, the tutorial mode, a cache) and knows its own first value: it
// registers itself with GameStatics when it is made, so ResetAll puts it
// back without a list kept by hand. Declare it where the plain static would
// stand, with the same name:
//   static inline GameStatic<bool> _SkipNextStart{false};
// A class type is the value itself (its members and operators as T's); a
// scalar or enum converts to and assigns from T. One that goes (at exit, or
// a test's own) unregisters. Main thread only, like the values it holds.
#include <type_traits>
#include <utility>

#include "game/core/GameStatics.h"

template <class T, bool = std::is_class_v<T>>
class GameStatic;

template <class T>
class GameStatic<T, true> : public T {
 public:
  template <class... A>
  GameStatic(A&&... initial)
      : T(std::forward<A>(initial)...),
        initial_(static_cast<const T&>(*this)),
        id_(GameStatics::Register([this] { static_cast<T&>(*this) = initial_; })) {}
  ~GameStatic() { GameStatics::Unregister(id_); }
  GameStatic(const GameStatic&) = delete;
  GameStatic& operator=(const GameStatic& other) {
    T::operator=(static_cast<const T&>(other));
    return *this;
  }
  template <class U>
  GameStatic& operator=(U&& value) {
    T::operator=(std::forward<U>(value));
    return *this;
  }

 private:
  const T initial_;
  const size_t id_;
};

template <class T>
class GameStatic<T, false> {
 public:
  GameStatic(T initial)
      : value_(initial), initial_(initial), id_(GameStatics::Register([this] { value_ = initial_; })) {}
  ~GameStatic() { GameStatics::Unregister(id_); }
  GameStatic(const GameStatic&) = delete;
  GameStatic& operator=(const GameStatic& other) {
    value_ = other.value_;
    return *this;
  }
  GameStatic& operator=(T value) {
    value_ = value;
    return *this;
  }
  operator T&() { return value_; }
  operator const T&() const { return value_; }
  T& get() { return value_; }
  GameStatic& operator+=(T d) {
    value_ += d;
    return *this;
  }
  GameStatic& operator-=(T d) {
    value_ -= d;
    return *this;
  }
  GameStatic& operator++() {
    ++value_;
    return *this;
  }
  GameStatic& operator--() {
    --value_;
    return *this;
  }

 private:
  T value_;
  const T initial_;
  const size_t id_;
};
