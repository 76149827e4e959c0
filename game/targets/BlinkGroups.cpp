/*
 * Blinks the surfaces of one group at a time through a looping tween sequence. Update polls the
 * current group's target each frame: once it is gone or inactive the next group's sequence starts,
 * and while it partially blends the blinking is rewound. Each surface's own colour is kept in a
 * Blink, which the tween callback and _blinks share.
 */
#include "game/targets/BlinkGroups.h"

#include <cmath>

#include "engine/core/Tweens.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(BlinkGroups)

void BlinkGroups::VisitFields(FieldVisitor& v) {
  v.Field("groups", groups);
  v.Field("blinkTimeout", blinkTimeout);
  v.Field("blinkDuration", blinkDuration);
  v.Field("currentGroupIndex", currentGroupIndex);
}

void BlinkGroups::OnEnable() {
  // The index is a visited field, so it may lie outside the list, as it does when the list is
  // empty; then nothing blinks.
  if (currentGroupIndex >= 0 && currentGroupIndex < static_cast<int32_t>(groups.size()))
    StartBlink(groups[static_cast<size_t>(currentGroupIndex)]);
}

void BlinkGroups::Blink::Show(float white) {
  Color current = material->GetColor("_Color");
  if (!started || current != written) own = current;
  started = true;
  written = Color::Lerp(own, Color::White(), white);
  material->SetColor("_Color", written);
}

void BlinkGroups::Blink::Settle() {
  if (!started || material->GetColor("_Color") != written) return;
  written = own;
  material->SetColor("_Color", own);
}

void BlinkGroups::SettleBlinks() {
  for (auto& b : _blinks) b->Settle();
}

void BlinkGroups::StartBlink(const Group& group) {
  currentTweenSequence.Kill();
  SettleBlinks();  // killed where it stood: no surface stays half white
  _blinks.clear();
  engine::Sequence seq = Tweens::Sequence();
  seq.AppendInterval(blinkTimeout);
  // Each leg lasts 0.25 s, so a duration of 1.5 s gives 6 legs: three times to white and back.
  int loops = static_cast<int>(std::floor(blinkDuration * 4));
  bool first = true;
  for (const auto& ref : group.renderers) {
    Renderer* r = ref.Get();
    if (!r || !r->sharedMaterial()) continue;
    auto b = std::make_shared<Blink>();
    b->material = r->material();
    _blinks.push_back(b);
    // The callback shares ownership of b, so clearing _blinks does not end a Blink that a tween
    // still holds.
    Tween blink = Tweens::Virtual(0.0f, 1.0f, 0.25f, [b](float white) { b->Show(white); })
                      .SetTarget(b->material.get())
                      .SetLoops(loops, LoopType::Yoyo);
    // The first blink follows the pause and the others join it, so the group's surfaces flash
    // together.
    if (first) seq.Append(blink);
    else seq.Join(blink);
    first = false;
  }
  seq.SetLoops(-1, LoopType::Restart);
  seq.SetLink(gameObject());
  seq.Play();
  currentTweenSequence = seq;
}

void BlinkGroups::Update() {
  if (currentGroupIndex < 0 || currentGroupIndex >= static_cast<int32_t>(groups.size())) return;
  const Group& g = groups[static_cast<size_t>(currentGroupIndex)];
  RemovalTarget* target = g.target.Get();
  if (!target || !target->gameObject()->activeInHierarchy()) {
    if (currentGroupIndex + 1 < static_cast<int32_t>(groups.size())) {
      ++currentGroupIndex;
      StartBlink(groups[static_cast<size_t>(currentGroupIndex)]);
    } else {
      currentTweenSequence.Complete();
      SettleBlinks();
    }
    return;
  }
  if (target->PartiallyBlends()) {
    if (currentTweenSequence.IsPlaying()) currentTweenSequence.Rewind();
    return;
  }
  if (!currentTweenSequence.IsPlaying()) currentTweenSequence.Restart();
}
