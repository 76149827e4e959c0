/*
 * Filters input through a chain of early returns in Update, and searches the scene only in a frame
 * that passes them all. The press position is stored when the button goes down and compared when
 * the single touch ends. The targets flash one by one, while their renderers are gathered into one
 * list and handed over as a single batch.
 */
#include "game/effects/HighlightObjectOnTap.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/EventSystem.h"
#include "game/core/Utils.h"
#include "game/effects/HighlightCommandBuffer.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(HighlightObjectOnTap)

bool HighlightObjectOnTap::IsTapDistance(const Vector2& down, const Vector2& up, float threshold) {
  // With a threshold of 10 the limit is 20: a move of (4, 2) gives 20 and passes, (4, 3) gives 25
  // and fails.
  const Vector2 d = up - down;
  // Squared pixels against twice the threshold, as the game has always
  // measured a tap (a looser test than the squared threshold).
  return glm::dot(d, d) <= 2.0f * threshold;
}

void HighlightObjectOnTap::Update() {
  // Comes before the press is stored, so a press over the UI leaves mouseDownPosition unchanged.
  if (Utils::IsPointerOverUIObject()) return;
  if (Input::GetMouseButtonDown(0)) mouseDownPosition = Vector3(Input::mousePosition(), 0);
  const EventSystem* events = EventSystem::current();
  const float threshold = static_cast<float>(events ? events->pixelDragThreshold : kDefaultDragThreshold);
  if (Input::touchCount() != 1) return;
  const Touch touch = Input::GetTouch(0);
  if (touch.phase != TouchPhase::Ended) return;
  if (!IsTapDistance(Vector2(mouseDownPosition), Input::mousePosition(), threshold)) return;
  if (touch.deltaTime > kMaxTapSeconds || touch.tapCount != 1) return;

  SceneManager& scenes = Runtime::Current()->scenes();
  auto* highlight = scenes.FindObjectOfType<HighlightCommandBuffer>();
  std::vector<Renderer*> renderers;
  for (RemovalTarget* target : scenes.FindObjectsOfType<RemovalTarget>()) {
    target->FlashOnce(0);
    if (!highlight) continue;
    if (Renderer* r = target->gameObject()->GetComponent<Renderer>()) renderers.push_back(r);
    if (GameObject* next = target->nextColorReference.Get())
      if (Renderer* r = next->GetComponent<Renderer>()) renderers.push_back(r);
    for (const auto& part : target->extraParts)
      if (GameObject* go = part.Get())
        if (Renderer* r = go->GetComponent<Renderer>()) renderers.push_back(r);
  }
  // An empty list is fine here: ShowDissolveEffect then returns at once.
  if (highlight) highlight->ShowDissolveEffect(renderers, true);
}
