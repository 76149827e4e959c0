/*
 * Animates component properties from a flat list of keys. Update advances time_ and calls
 * Evaluate, which groups the keys into tracks, works out one value for each and has Apply write it
 * to the target. Play and SetTime also evaluate at once, without waiting for the next Update,
 * while Stop only resets the state and time.
 */
#include "engine/ui/TimelinePlayer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

QUINDLE_REGISTER_COMPONENT(TimelinePlayer)

void TimelinePlayer::VisitFields(FieldVisitor& v) {
  v.Field("keys", keys);
  v.Field("playOnAwake", playOnAwake);
  v.Field("loop", loop);
  v.Field("duration", duration);
  v.Field("useUnscaledTime", useUnscaledTime);
}

void TimelinePlayer::AddKey(std::string path, std::string property, float time, float value) {
  keys.push_back({std::move(path), std::move(property), time, value});
}

float TimelinePlayer::length() const {
  // A negative duration counts as unset too; with no keys either, the length is 0.
  if (duration > 0) return duration;
  float end = 0;
  for (const TimelineKey& k : keys) end = std::max(end, k.time);
  return end;
}

void TimelinePlayer::Play() {
  // Calling this while already playing does not restart the timeline.
  if (state_ == TimelineState::Playing) return;
  state_ = TimelineState::Playing;
  Evaluate();
}

void TimelinePlayer::Pause() {
  if (state_ == TimelineState::Playing) state_ = TimelineState::Paused;
}

void TimelinePlayer::Stop() {
  state_ = TimelineState::Stopped;
  time_ = 0;
}

void TimelinePlayer::SetTime(float seconds) {
  time_ = Mathf::Clamp(seconds, 0.0f, length());
  Evaluate();
}

void TimelinePlayer::OnEnable() {
  // A player that was paused stays paused when it is enabled again.
  if (playOnAwake && state_ == TimelineState::Stopped) Play();
}

void TimelinePlayer::Update() {
  if (state_ != TimelineState::Playing) return;
  float len = length();
  time_ += useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  if (time_ >= len) {
    // A zero length can't loop, since fmod by 0 gives NaN; such a player ends on its first Update.
    if (loop && len > 0) {
      // Keeps the overshoot so the loop doesn't drift: 2.3 s at length 2 continues from 0.3 s.
      time_ = std::fmod(time_, len);
    } else {
      time_ = len;
      // Must come before Stop(), which sets time_ to 0 and would lose the end values.
      Evaluate();
      Stop();  // rewound, so a later Play() starts over
      return;
    }
  }
  Evaluate();
}

void TimelinePlayer::Evaluate() {
  // Tracks by (path, property), keys in time order; the table is small, so
  // it is rebuilt each time and edits of `keys` show at once.
  std::map<std::pair<std::string, std::string>, std::vector<const TimelineKey*>> tracks;
  // These point into `keys`, so the vector must not be changed until the loop below has finished.
  for (const TimelineKey& k : keys) tracks[{k.path, k.property}].push_back(&k);
  // The map's order decides who writes last, not the order of the keys: for one path "alpha" is
  // applied before "color.a", so the latter wins.
  for (auto& [id, track] : tracks) {
    // Stable, so keys with equal times keep their list order and make a step: values 0 and then 5,
    // both at 1 s, jump to 5 at exactly 1 s.
    std::stable_sort(track.begin(), track.end(), [](auto* a, auto* b) { return a->time < b->time; });
    float value = track.front()->value;
    if (time_ >= track.back()->time) {
      value = track.back()->value;
    } else {
      for (size_t i = 1; i < track.size(); ++i) {
        if (time_ < track[i]->time) {
          const TimelineKey& a = *track[i - 1];
          const TimelineKey& b = *track[i];
          float span = b.time - a.time;
          // Keys of 10 at 1 s and 20 at 3 s give 12.5 at 1.5 s, a quarter of the way. The first
          // test holds the first key's value before its time.
          value = time_ <= a.time ? a.value : Mathf::Lerp(a.value, b.value, span > 0 ? (time_ - a.time) / span : 1);
          break;
        }
      }
    }
    if (!Apply(id.first, id.second, value)) {
      std::string tag = id.first + "|" + id.second;
      // Nothing here clears warned_, so a track that has warned once stays silent after Stop() and
      // Play().
      if (std::find(warned_.begin(), warned_.end(), tag) == warned_.end()) {
        warned_.push_back(tag);
        Log::Warning("UI TimelinePlayer on '" + gameObject()->name() + "': key path '" + id.first + "' property '" +
                     id.second + "': no such target or property; its keys are skipped");
      }
    }
  }
}

namespace {

// Works on a copy to keep the other two axes, and writes `out` only when the axis is known.
bool SetAxis(Vector3 v, const std::string& axis, float value, Vector3& out) {
  if (axis == "x") v.x = value;
  else if (axis == "y") v.y = value;
  else if (axis == "z") v.z = value;
  else return false;
  out = v;
  return true;
}

}  // namespace

bool TimelinePlayer::Apply(const std::string& path, const std::string& property, float value) {
  Transform* t = path.empty() ? transform() : transform()->Find(path);
  if (!t) return false;
  GameObject* go = t->gameObject();
  size_t dot = property.find('.');
  // Without a dot, substr(0, npos) takes the whole name and the axis stays empty, as for "active".
  std::string head = property.substr(0, dot);
  std::string axis = dot == std::string::npos ? std::string() : property.substr(dot + 1);

  if (head == "anchoredPosition" || head == "sizeDelta") {
    RectTransform* rt = go->GetComponent<RectTransform>();
    if (!rt) return false;
    Vector2& v = head == "anchoredPosition" ? rt->anchoredPosition : rt->sizeDelta;
    if (axis == "x") v.x = value;
    else if (axis == "y") v.y = value;
    else return false;
    return true;
  }
  if (head == "alpha" || head == "color") {
    Graphic* g = go->GetComponent<Graphic>();
    if (!g) return false;
    // Starts from the current colour so that a track for one channel leaves the others alone.
    Color c = g->color();
    if ((head == "alpha" && axis.empty()) || axis == "a") c.a = value;
    else if (axis == "r") c.r = value;
    else if (axis == "g") c.g = value;
    else if (axis == "b") c.b = value;
    else return false;
    g->SetColor(c);
    return true;
  }
  if (head == "groupAlpha") {
    CanvasGroup* cg = go->GetComponent<CanvasGroup>();
    if (!cg) return false;
    cg->SetAlpha(value);
    return true;
  }
  if (head == "active") {
    // The value is still interpolated before this test: keys of 0 at 1 s and 1 at 2 s switch the
    // object on at 1.5 s.
    go->SetActive(value >= 0.5f);
    return true;
  }
  Vector3 v;
  // An unknown axis makes SetAxis fail, and control falls through to the final return false.
  if (head == "localPosition" && SetAxis(t->localPosition(), axis, value, v)) {
    t->SetLocalPosition(v);
    return true;
  }
  if (head == "localScale" && SetAxis(t->localScale(), axis, value, v)) {
    t->SetLocalScale(v);
    return true;
  }
  if (head == "localEulerAngles" && SetAxis(t->localEulerAngles(), axis, value, v)) {
    t->SetLocalEulerAngles(v);
    return true;
  }
  return false;
}

}  // namespace engine
