#pragma once
// GameEvents: the game's one static event bus. Subsystems announce moments of
// play here; raisers never know their listeners. Handler lists live for the
// whole run and are never cleared: a listener removes what it added. Every
// raise and handler runs on the main thread, synchronously, in subscription
// order, on the list as it stood when the raise began (engine/core/Event.h).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "game/core/ReceiverSet.h"

namespace engine {
class Material;
}
class RemovalTarget;
class LevelObject;

// An event of the bus: a handler list with the name the trace shows.
template <class... Args>
class GameEvent : public engine::Event<Args...> {
 public:
  explicit GameEvent(const char* name) : name_(name) {}
  const char* name() const { return name_; }

 private:
  const char* name_;
};

class GameEvents {
 public:
  GameEvents() = delete;

  static inline GameEvent<RemovalTarget*, ReceiverSet&> OnRemovalTargetRemoveTriggered{
      "OnRemovalTargetRemoveTriggered"};
  static inline GameEvent<> OnRemovalTargetRemoveTriggeredNoParams{"OnRemovalTargetRemoveTriggeredNoParams"};
  static inline GameEvent<> OnLevelCompleteRegistered{"OnLevelCompleteRegistered"};
  static inline GameEvent<> OnLevelCompleteAnimationFinished{"OnLevelCompleteAnimationFinished"};
  static inline GameEvent<> OnLevelOpenTriggered{"OnLevelOpenTriggered"};
  static inline GameEvent<> OnLevelInitializeDelayFinished{"OnLevelInitializeDelayFinished"};
  static inline GameEvent<> OnLevelRestartTriggered{"OnLevelRestartTriggered"};
  static inline GameEvent<> OnLevelExitManuallyTriggered{"OnLevelExitManuallyTriggered"};
  static inline GameEvent<> OnQuoteAppearStarted{"OnQuoteAppearStarted"};
  static inline GameEvent<> OnQuoteLetterAppeared{"OnQuoteLetterAppeared"};
  static inline GameEvent<> OnQuoteLetterDisappeared{"OnQuoteLetterDisappeared"};
  static inline GameEvent<> OnQuoteReadAndDismissed{"OnQuoteReadAndDismissed"};
  static inline GameEvent<std::shared_ptr<engine::Material>> OnQuoteSolveRegistered{"OnQuoteSolveRegistered"};
  static inline GameEvent<float> OnQuoteSolveSnappingFinished{"OnQuoteSolveSnappingFinished"};
  static inline GameEvent<const LevelObject*> OnHintProvided{"OnHintProvided"};
  static inline GameEvent<> OnLevelAssembleAnimationStarted{"OnLevelAssembleAnimationStarted"};
  static inline GameEvent<int32_t> OnTutorialStageSolved{"OnTutorialStageSolved"};
  static inline GameEvent<> OnTutorialInstructionsDismissed{"OnTutorialInstructionsDismissed"};
  // Declared as a property over a private list; used like the others.
  static GameEvent<>& OnQuoteTweenOutFinished() { return _onQuoteTweenOutFinished; }

  // Raises `e` with the given payload: nothing when it has no handler, else
  // every handler once, in subscription order, before returning.
  template <class... Args, class... Values>
  static void Invoke(GameEvent<Args...>& e, Values&&... values) {
    if (_trace) _trace(e.name(), Describe(values...));
    e.Raise(std::forward<Values>(values)...);
  }

  // Development aid: called for every raise with the event's name and a short
  // form of its payload (the headless runner's --trace-events).
  using Trace = std::function<void(std::string_view name, const std::string& payload)>;
  static void SetTrace(Trace trace) { _trace = std::move(trace); }
  // Beside the trace: a moment of play that is no event but reads well in a
  // traced run ("restart offered"); the runner's hook adds the game time.
  using Note = std::function<void(const std::string& what)>;
  static void SetNote(Note note) { _note = std::move(note); }
  static void Notify(const std::string& what) {
    if (_note) _note(what);
  }

 private:
  static inline GameEvent<> _onQuoteTweenOutFinished{"OnQuoteTweenOutFinished"};
  static inline Trace _trace;
  static inline Note _note;

  static std::string Describe() { return ""; }
  template <class A, class... Rest>
  static std::string Describe(const A& a, const Rest&... rest) {
    std::string s = DescribeOne(a);
    if constexpr (sizeof...(rest) > 0) s += ", " + Describe(rest...);
    return s;
  }
  static std::string DescribeOne(RemovalTarget* t);
  static std::string DescribeOne(const ReceiverSet& s);
  static std::string DescribeOne(const std::shared_ptr<engine::Material>& m);
  static std::string DescribeOne(float f);
  static std::string DescribeOne(double f) { return DescribeOne(static_cast<float>(f)); }
  static std::string DescribeOne(int32_t i);
  static std::string DescribeOne(const LevelObject* o);
  static std::string DescribeOne(std::nullptr_t) { return "null"; }
};

// A component class with no fields whose one static operation was never
// implemented; nothing calls it.
class Events : public engine::Component {
  QUINDLE_COMPONENT(Events)
 public:
  [[noreturn]] static void OnRemovalTargetRemoveTriggered();
};
