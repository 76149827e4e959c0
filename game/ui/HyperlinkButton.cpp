/*
 * Opens the stored address when clicked, testing the label's visibility afresh on each click, so
 * nothing has to be updated here while the label fades.
 */
#include "game/ui/HyperlinkButton.h"

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/ui/Text.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(HyperlinkButton)

void HyperlinkButton::VisitFields(FieldVisitor& v) {
  v.Field("url", url);
  v.Field("activeOnlyIfParentVisible", activeOnlyIfParentVisible);
}

void HyperlinkButton::VisitOperations(OperationVisitor& v) { v.MenuOperation("OnClick", &HyperlinkButton::OnClick); }

bool HyperlinkButton::IsButtonActive() const {
  if (!activeOnlyIfParentVisible) return true;
  // With the flag set, having no label at all counts as hidden. Alpha 0 blocks the click, while
  // 0.01 already lets it through.
  const Text* label = gameObject()->GetComponentInParent<Text>(true);
  return label && label->color().a > 0;
}

void HyperlinkButton::OnClick() {
  Log::Info("HyperlinkButton");
  if (!IsButtonActive() || url.empty()) return;
  Log::Info("Opening URL " + url);
  if (Application* app = Application::Current()) app->OpenURL(url);
}
