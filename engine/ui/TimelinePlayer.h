#pragma once
// TimelinePlayer: plays a timed list of property keys on its object's
// subtree, such as an instruction image that moves and fades in a loop. Part
// of the UI module (see UIDrawList.h for the overview).
//
// Keys are data, held in the field table so scene files carry them. Each key
// names a target by a path of child names below this object ("" is the
// object itself, "Hand" a child, "Arm/Hand" a grandchild), one float
// property, a time in seconds and a value. Keys with the same target and
// property form a track; between two keys the value is linear in time,
// before the first key it is the first value and after the last the last.
// Properties:
//   anchoredPosition.x/.y, sizeDelta.x/.y          RectTransform, canvas units
//   alpha, color.r/.g/.b/.a                         the object's Graphic colour
//   groupAlpha                                      the object's CanvasGroup alpha
//   localPosition.x/.y/.z, localScale.x/.y/.z,
//   localEulerAngles.x/.y/.z                        Transform (degrees)
//   active                                          SetActive(value >= 0.5)
// A key whose target or property cannot be found is skipped with one
// warning per track.
//
// Playback advances in Update on game time (unscaled with useUnscaledTime).
// The length is `duration`, or the last key's time when duration is 0. At
// the end a looping player wraps round; another one applies the end values
// and stops (rewound to 0). Stop() rewinds to 0 without applying anything; Pause() keeps
// the time, and Play() resumes from it.
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

struct TimelineKey {
  std::string path;      // child path below the player's object; "" for the object itself
  std::string property;  // see the list above
  float time = 0;        // seconds
  float value = 0;

  void VisitFields(FieldVisitor& v) {
    v.Field("path", path);
    v.Field("property", property);
    v.Field("time", time);
    v.Field("value", value);
  }
};

enum class TimelineState { Stopped, Playing, Paused };

template <>
struct EnumNames<TimelineState> {
  static constexpr std::pair<int, const char*> values[] = {{0, "Stopped"}, {1, "Playing"}, {2, "Paused"}};
};

class TimelinePlayer final : public Component {
  QUINDLE_COMPONENT(TimelinePlayer)
 public:
  std::vector<TimelineKey> keys;
  bool playOnAwake = true;  // start playing each time it is enabled while stopped
  bool loop = false;
  float duration = 0;  // seconds; 0: the last key's time
  bool useUnscaledTime = false;

  void VisitFields(FieldVisitor& v) override;

  void Play();
  void Pause();
  void Stop();
  // Moves to `seconds` (clamped to 0 .. length) and applies the values there.
  void SetTime(float seconds);
  // Applies the values at the current time.
  void Evaluate();

  float time() const { return time_; }
  TimelineState state() const { return state_; }
  // Seconds: `duration`, or the last key's time.
  float length() const;

  // Adds a key (code-built timelines, tests).
  void AddKey(std::string path, std::string property, float time, float value);

  void OnEnable() override;
  void Update() override;

 private:
  bool Apply(const std::string& path, const std::string& property, float value);
  float time_ = 0;
  TimelineState state_ = TimelineState::Stopped;
  std::vector<std::string> warned_;
};

}  // namespace engine
