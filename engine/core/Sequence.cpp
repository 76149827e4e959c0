/*
 * Builds a timeline by placing tweens, callbacks and gaps into a sequence core. Every building
 * call goes through Building, which yields the core only while it may still be changed, and does
 * nothing without it. Tweens then pass through Add, which checks them, inserts them and has the
 * service nest them. Positions are seconds from the timeline start, and the core's duration is the
 * append point.
 */
#include "engine/core/Sequence.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/internal/SequenceCore.h"
#include "engine/core/internal/TweenService.h"

namespace engine {

SequenceCore* Sequence::Building(const char* what) const {
  TweenCore* c = Core();
  if (!c) return nullptr;
  if (c->kind != TweenCore::Kind::Sequence) {
    Log::Warning(std::string("tweens: ") + what + " on a tween that is not a sequence is ignored");
    return nullptr;
  }
  if (c->started || c->position > 0 || c->parent) {
    Log::Warning(std::string("tweens: ") + what + " on a sequence that has started or is nested is ignored");
    return nullptr;
  }
  return static_cast<SequenceCore*>(c);
}

bool Sequence::Add(double at, const Tween& tween, const char* what, bool append) {
  SequenceCore* seq = Building(what);
  if (!seq) return false;
  TweenCore* t = tween.Core();
  if (!t) {
    Log::Warning(std::string("tweens: ") + what + " with a tween that has ended or never existed is ignored");
    return false;
  }
  if (t->parent || t->started || t->position > 0) {
    Log::Warning(std::string("tweens: ") + what + " with a tween that has started or is already nested is ignored");
    return false;
  }
  // Building has ruled out a parent for seq, so this walk ends at seq itself and catches a
  // sequence added to itself.
  for (TweenCore* p = seq; p; p = p->parent)
    if (p == t) {
      Log::Warning(std::string("tweens: ") + what + " of a sequence into itself is ignored");
      return false;
    }
  if (t->Endless()) {
    Log::Warning(std::string("tweens: ") + what + " with an endless tween: it plays one loop in the sequence");
    t->loops = 1;
  }
  // Set only after every check has passed, so a refused Append leaves Join's anchor alone. With a
  // duration of 2, the tween goes in at 2 and a Join right after it also uses 2.
  if (append) seq->lastAppendStart = at;
  seq->InsertTween(at, t);
  seq->service->Nest(t, seq);
  return true;
}

Sequence& Sequence::Append(const Tween& tween) {
  if (SequenceCore* seq = Building("Append")) Add(seq->duration, tween, "Append", true);
  return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
  if (SequenceCore* seq = Building("Join")) Add(seq->lastAppendStart, tween, "Join", false);
  return *this;
}

Sequence& Sequence::Insert(float atSeconds, const Tween& tween) {
  Add(atSeconds, tween, "Insert", false);
  return *this;
}

// Moves only the end: with one tween appended at 0 and a duration of 1, an interval of 0.5 puts
// the next Append at 1.5, while Join still uses 0. Zero or negative seconds change nothing.
Sequence& Sequence::AppendInterval(float seconds) {
  if (SequenceCore* seq = Building("AppendInterval"))
    if (seconds > 0) seq->duration += seconds;
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  if (SequenceCore* seq = Building("PrependInterval")) seq->Prepend(seconds);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  if (SequenceCore* seq = Building("AppendCallback")) seq->InsertCallback(seq->duration, std::move(fn));
  return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> fn) {
  if (SequenceCore* seq = Building("InsertCallback")) seq->InsertCallback(atSeconds, std::move(fn));
  return *this;
}

}  // namespace engine
