/*
 * Feeds a glow that fades in and out around chosen renderers. ShowDissolveEffect appends a batch
 * to items_ and animates "_Alpha" on the image effect's material; Update then records the drawing
 * and blurring of whatever items_ holds, for the camera to run after its opaque objects. That one
 * alpha gates both halves: at 0 nothing is recorded here and the effect draws nothing. Start has
 * to find a main camera first, because the maps, the image effect and its material copy all come
 * from there.
 */
#include "game/effects/HighlightCommandBuffer.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Tweens.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/input/Screen.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "game/effects/HighlightImageEffect.h"

using namespace engine;

QUINDLE_REGISTER_COMPONENT(HighlightCommandBuffer)

void HighlightCommandBuffer::VisitFields(FieldVisitor& v) {
  v.Field("highlightFullscreenMaterial", highlightFullscreenMaterial);
  v.Field("blurMaterial", blurMaterial);
  v.Field("downscale", downscale);
}

void HighlightCommandBuffer::Start() {
  commandBuffer_ = std::make_shared<CommandBuffer>("Highlight command buffer");
  Camera* cam = Camera::main();
  camera_ = Handle<Camera>(cam);
  if (!cam) {
    Log::Warning("HighlightCommandBuffer " + gameObject()->name() + ": no main camera; nothing will glow");
    return;
  }
  cam->AddCommandBuffer(CameraEvent::AfterForwardOpaque, commandBuffer_);
  auto* effect = cam->gameObject()->AddComponent<HighlightImageEffect>();
  imageEffect_ = Handle<HighlightImageEffect>(effect);
  // The fades write "_Alpha" into this copy, so the authored material, from which each highlighted
  // object's material is copied later, keeps its own values.
  if (highlightFullscreenMaterial) effect->material = std::make_shared<Material>(*highlightFullscreenMaterial);

  const int scale = EffectiveDownscale();
  const int w = Screen::width() / scale, h = Screen::height() / scale;
  hightlightMap = std::make_shared<RenderTexture>(w, h, 0);
  objectMap = std::make_shared<RenderTexture>(w, h, 0);
  for (auto* t : {hightlightMap.get(), objectMap.get()}) t->filterMode = FilterMode::Bilinear;
  hightlightMap->set_name("Highlight map");
  objectMap->set_name("Highlight object map");
  effect->hightlightMap = hightlightMap;
  started_ = true;
}

// started_ stays false when Start found no main camera; the maps are then null, and
// RebuildCommands would dereference them.
void HighlightCommandBuffer::Update() {
  if (started_) RebuildCommands();
}

void HighlightCommandBuffer::RebuildCommands() {
  CommandBuffer& cb = *commandBuffer_;
  // Cleared before the early return below: the buffer stays attached to the camera, so old
  // commands would otherwise go on running after the last batch ends.
  cb.Clear();
  Camera* cam = camera_.Get();
  // Nothing highlighted, or the glow faded out: the maps would stay empty and
  // the image effect skips its pass, so the whole chain is left out.
  HighlightImageEffect* effect = imageEffect_.Get();
  if (!cam || !blurMaterial || items_.empty() || !effect || !effect->IsVisible()) return;

  const int scale = EffectiveDownscale();
  // The maps follow a change of the quality level.
  const int w = Screen::width() / scale, h = Screen::height() / scale;
  // Testing one map is enough, since both are always sized together.
  if (hightlightMap->width() != w || hightlightMap->height() != h) {
    hightlightMap->SetSize(w, h);
    objectMap->SetSize(w, h);
  }
  // The objects are drawn straight into the object map; the first blur step
  // reads it and the last one masks with it, so no pass copies it.
  cb.GetTemporaryRT("_TempRender", w, h, 0, FilterMode::Bilinear);
  cb.SetRenderTarget(objectMap);
  cb.ClearRenderTarget(false, true, Color::Clear());
  for (const Item& item : items_)
    if (Renderer* r = item.renderer.Get()) cb.DrawRenderer(r, item.material, 0, -1);
  blurMaterial->SetTexture("_SecondaryTex", objectMap);
  // Three rounds with growing offsets: 0.1, 1.1, then 2.1, each with its negative. The first reads
  // the object map, the later ones the previous round's result, going through the temporary target
  // so that no pass reads the map it writes. Only the last round uses the masking pass 6; masking
  // earlier would let the next blur spread the glow back over the objects.
  for (int i = 0; i < 3; ++i) {
    const float f = static_cast<float>(i);
    cb.SetGlobalVector("_Parameter", Vector4(f + 0.1f, -0.1f - f, 0, 0));
    if (i == 0) cb.Blit(objectMap, "_TempRender", blurMaterial, 1);
    else cb.Blit(hightlightMap, "_TempRender", blurMaterial, 1);
    cb.Blit("_TempRender", hightlightMap, blurMaterial, i == 2 ? 6 : 2);
  }
  cb.ReleaseTemporaryRT("_TempRender");
}

// The largest divisor wins: downscale 2 with a quality divisor of 4 gives 4, so a 1920 pixel width
// becomes 480. The 1 keeps a zero or negative setting from reaching the divisions.
int HighlightCommandBuffer::EffectiveDownscale() const {
  return std::max({downscale, QualitySettings::effectDownscale(), 1});
}

Color HighlightCommandBuffer::HighlightColorFor(const Color& firstColor, bool overrideColor) {
  if (overrideColor) return Color::White() * 0.6f;
  float h, s, v;
  Color::RGBToHSV(firstColor, h, s, v);
  // Half a turn round the hue circle, kept within 0 to 1: 0.1 becomes 0.6, and 0.7 becomes 0.2. A
  // grey has no saturation, so it stays the same grey.
  const float complement = h < 0.5f ? h + 0.5f : h - 0.5f;
  Color c = Color::HSVToRGB(complement, s, v);
  c.a = 1;
  return c;
}

float HighlightCommandBuffer::ShowDissolveEffect(const std::vector<Renderer*>& renderers, bool overrideColor) {
  if (renderers.empty()) return 0;
  Renderer* first = renderers.front();
  std::shared_ptr<Material> firstMaterial = first ? first->material() : nullptr;
  const Color color =
      HighlightColorFor(firstMaterial ? firstMaterial->GetColor("_Color") : Color::White(), overrideColor);
  auto batch = std::make_shared<std::vector<Item>>();
  for (Renderer* r : renderers) {
    Item item;
    item.renderer = Handle<Renderer>(r);
    item.color = color;
    if (highlightFullscreenMaterial) {
      item.material = std::make_shared<Material>(*highlightFullscreenMaterial);
      item.material->SetColor("_Color", color);
    }
    batch->push_back(item);
  }
  items_.insert(items_.end(), batch->begin(), batch->end());

  if (HighlightImageEffect* effect = imageEffect_.Get(); effect && effect->material) {
    const std::shared_ptr<Material>& m = effect->material;
    // For a single batch, alpha climbs to 1 by 0.5 s and is back at 0 by 1 s; the items stay
    // listed until 1.5 s, but nothing is recorded for them in that last half second.
    m->SetFloat("_Alpha", 0);
    MaterialTweens::Float(m, "_Alpha", 1, 0.5f);
    MaterialTweens::Float(m, "_Alpha", 0, 0.5f).SetDelay(0.5f);
  }
  Handle<HighlightCommandBuffer> self(this);
  // The batch is shared with the callback so that it removes its own entries and leaves those of
  // batches added since.
  Tweens::DelayedCall(kBatchLifetime, [self, batch] {
    if (!self) return;
    std::erase_if(self->items_,
                  [&](const Item& i) { return std::find(batch->begin(), batch->end(), i) != batch->end(); });
  }).SetLink(self);
  return kBatchLifetime;
}
