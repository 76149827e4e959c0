/*
 * Turns a text into a Quote object with one mesh letter per visible character.
 * GenerateQuoteInstance walks the text with an x/y cursor, measures and places each letter, and
 * grows _Bounds around them. Only when the last letter stands is the total size known, so a second
 * pass shifts them all to centre the block. The mesh font must have its character map before this
 * runs.
 */
#include "game/quote/MeshTextGenerator.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Utf8.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Operations.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "game/camera/CameraMouseOrbit.h"
#include "game/quote/Quote.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(MeshTextGenerator)

void MeshTextGenerator::VisitFields(FieldVisitor& v) {
  // Done before the meshFont field is visited, so the loader for font files is known by the time a
  // scene names one.
  MeshFont::RegisterLoaderInternal();
  v.Field("meshFont", meshFont);
  v.Field("material", material);
  v.Field("_DebugDraw", _DebugDraw);
  v.Field("text", text);
  v.Field("letterRotation", letterRotation);
  v.Field("zOffsetRange", zOffsetRange);
  v.Field("bloomIntensity", bloomIntensity);
  v.Field("bloomThreshold", bloomThreshold);
  v.Field("generate", generate);
  v.Field("_BoundsCenter", _Bounds.center);
  v.Field("_BoundsExtents", _Bounds.extents);
}

void MeshTextGenerator::VisitOperations(OperationVisitor& v) {
  v.Operation("OnGenerateClicked", &MeshTextGenerator::OnGenerateClicked);
}

void MeshTextGenerator::GenerateQuoteInstance() {
  if (!meshFont || !meshFont->characterMap) {
    Log::Error("MeshFont is not initialized.");
    return;
  }
  SceneManager& scenes = Runtime::Current()->scenes();
  for (Quote* q : scenes.FindObjectsOfType<Quote>(true)) GameObject::DestroyImmediate(q->gameObject());

  GameObject* q = GameObject::Create("QuoteInstance");
  q->SetLayer(kPostProcessingLayer);
  Transform* anchor = transform();
  // The quote goes where the first orbit camera with a target looks; with no such camera it stays
  // at the generator's own position.
  for (CameraMouseOrbit* orbit : scenes.FindObjectsOfType<CameraMouseOrbit>(true))
    if (Transform* t = orbit->targetTransform.Get()) {
      anchor = t;
      break;
    }
  Transform* qt = q->transform();
  qt->SetPosition(anchor->position());
  qt->SetRotation(Quaternion(1, 0, 0, 0));
  qt->SetLocalScale(transform()->lossyScale());
  auto* quote = q->AddComponent<Quote>();
  quote->room = Handle<GameObject>(GameObject::Find("Room"));
  quote->SetBloomParams(bloomIntensity, bloomThreshold);

  // The box starts with no size at the quote's origin, so the origin always counts as part of the
  // bounds, even for an empty text.
  _Bounds = Bounds(qt->position(), Vector3(0));
  std::vector<GameObject*> letters;
  const Vector3 ownScale = transform()->localScale();
  const Vector3 qScale = qt->localScale();
  float x = 0, y = 0;
  const std::u32string chars = Utf8::ToUtf32(text);
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == 10) {
      y -= meshFont->spacing.y * ownScale.y;
      x = 0;
      continue;
    }
    if (c == 32) {
      x += meshFont->spaceWidth * ownScale.x;
      continue;
    }
    const CharMesh* entry = c <= 0xFFFF ? meshFont->Find(static_cast<char16_t>(c)) : nullptr;
    if (!entry) {
      Log::Error("Mesh font does not have a character for `" + Utf8::Encode(c) + "`.");
      continue;
    }
    // The index counts code points, spaces and line feeds included, so equal letters get different
    // names: "A A" gives "A0" and "A2".
    GameObject* letter = GameObject::Create(Utf8::Encode(c) + std::to_string(i));
    letter->SetLayer(kPostProcessingLayer);
    auto* filter = letter->AddComponent<MeshFilter>();
    filter->SetSharedMesh(entry->mesh);
    auto* renderer = letter->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(material);
    renderer->set_enabled(false);
    const float z = Random::SharedRange(zOffsetRange.x, zOffsetRange.y);
    // Measured while the letter is still unrotated and unscaled, since the font's advance runs
    // along the mesh's own y axis; after the rotation below, size().y would be another extent.
    const float w = renderer->bounds().size().y;
    Transform* lt = letter->transform();
    lt->SetLocalScale(qScale);
    lt->SetParent(qt, true);
    lt->SetRotation(Rotation::Euler(letterRotation));
    lt->SetPosition(qt->position() + Vector3(x, y, z));
    // Replaces the local scale left by the reparenting: x and y come from the quote alone, and
    // only the depth is stretched.
    lt->SetLocalScale(Vector3(1, 1, Random::SharedRange(0.1f, 10.0f)));
    _Bounds.Encapsulate(renderer->bounds());
    letters.push_back(letter);
    // The letter stands at the quote's scale, so its advance does too (taken
    // unscaled, larger letters would overlap).
    x += w * qScale.x + meshFont->spacing.x * qScale.x;
  }
  // Moves the block left by half its width and up by half its height less half a line. Bounds 6
  // wide and 2 high with a line height of 0.5 give (-3, 0.75, 0).
  const Vector3 offset = Vector3(-1, 0, 0) * (_Bounds.size().x * 0.5f) +
                         Vector3(0, 1, 0) * (_Bounds.size().y * 0.5f - meshFont->spacing.y * 0.5f);
  for (GameObject* l : letters) l->transform()->SetPosition(l->transform()->position() + offset);
  // The stored bounds move along with the letters, or they would still describe the layout before
  // centring.
  _Bounds.center += offset;
}
