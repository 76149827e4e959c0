// RemovalTarget: partial-blend feedback (shadows, flashing parts) and the
// flash and hint effects.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Tween.h"
#include "engine/core/Tweens.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "game/core/Utils.h"
#include "game/solutions/LevelObject.h"
#include "game/targets/RemovalTarget.h"

using namespace engine;

// Fades the shadow colour of each shadow material to the lit primary colour, so shaded faces stop
// standing out; UnblendShadows is the way back.
void RemovalTarget::BlendShadows() {
  for (auto& m : _shadowMaterials) MaterialTweens::Color(m, "_ColorShadow", _primaryColor, 0.4f);
}

// Undoes BlendShadows from the saved colours. Entry i of _shadowColors belongs to entry i of
// _shadowMaterials, so the two lists must keep equal length and order.
void RemovalTarget::UnblendShadows() {
  for (size_t i = 0; i < _shadowMaterials.size(); ++i)
    MaterialTweens::Color(_shadowMaterials[i], "_ColorShadow", _shadowColors[i], 0.4f);
}

void RemovalTarget::StartTweeningFlashingParts() {
  std::vector<Renderer*> renderers = GatherRenderers(nextColorReference.Get(), true);
  for (auto& part : flashingParts) {
    auto more = GatherRenderers(part.Get(), true);
    renderers.insert(renderers.end(), more.begin(), more.end());
  }
  // Every flashing renderer has its entry from now on, its sequence once set
  // up, so that a removal in the first 0.1 s still finds and hides it.
  _flashingSequences.clear();
  _flashingSequences.reserve(renderers.size());
  _hasFlashingSequences = true;
  Handle<RemovalTarget> self(this);
  for (Renderer* r : renderers) {
    Vector3 p = r->transform()->position();
    // Staggers the blinking across the level by position: a part at x = 10, z = 10 waits 2 + 20 *
    // 0.015 = 2.3 s, one at the origin 2 s.
    float delay = 2.0f + (p.x + p.z) * 0.015f;
    Handle<Renderer> rh(r);
    // The callback keeps an index, not a reference, and checks it against the list's size, because
    // the list may have been rebuilt by the time it runs.
    size_t entry = _flashingSequences.size();
    _flashingSequences.emplace_back(engine::Sequence(), rh);
    Tweens::DelayedCall(0.1f, [self, rh, delay, entry] {
      RemovalTarget* t = self.Get();
      Renderer* rr = rh.Get();
      // Removed meanwhile: the removal has hidden the part already.
      if (!t || !rr || !t->_isActive || entry >= t->_flashingSequences.size()) return;
      std::shared_ptr<Material> m = rr->material();
      m->SetColor("_Color", t->_primaryColor);
      m->SetColor("_ColorShadow", t->_secondaryColorShadow);
      engine::Sequence seq = Tweens::Sequence();
      // One cycle lasts 3 s: 1.5 s hold, 0.5 s to the secondary colours, 0.5 s hold, 0.5 s back.
      // Each Join runs beside the Append before it.
      seq.AppendInterval(1.5f);
      seq.Append(MaterialTweens::Color(m, "_Color", t->_secondaryColor, 0.5f).SetEase(Ease::Flash));
      seq.Join(MaterialTweens::Color(m, "_ColorShadow", t->_secondaryColorShadow, 0.5f).SetEase(Ease::Flash));
      seq.AppendInterval(0.5f);
      seq.Append(MaterialTweens::Color(m, "_Color", t->_primaryColor, 0.5f).SetEase(Ease::Flash));
      seq.Join(MaterialTweens::Color(m, "_ColorShadow", t->_primaryColorShadow, 0.5f).SetEase(Ease::Flash));
      seq.SetLoops(-1, LoopType::Restart);
      // Endless: it ends with the part's renderer, whatever ends that.
      seq.SetTarget(rr).SetLink(rr);
      // Held until the delayed call below starts it. With a delay of 2.3 s the first colour change
      // comes 0.1 + 2.3 + 1.5 = 3.9 s after set-up.
      seq.Pause();
      t->_flashingSequences[entry].first = seq;
      Tweens::DelayedCall(delay, [seq]() mutable { seq.Play(); }).SetTarget(rr).SetLink(rr);
    });
  }
}

// Brings the blinking parts to the primary colour. With deactivate the blinking ends for good and
// each part is hidden once its fade completes, as RemovalSequence needs; otherwise the sequences
// are only paused and can play again.
void RemovalTarget::BlendFlashingParts(float duration, bool deactivate) {
  if (!_hasFlashingSequences) return;
  for (auto& [seq, rh] : _flashingSequences) {
    if (deactivate) seq.Kill();
    else seq.Pause();
    if (!rh) continue;
    auto m = rh->material();
    auto tween = MaterialTweens::Color(m, "_Color", _primaryColor, duration);
    if (deactivate) {
      Handle<GameObject> go(rh->gameObject());
      tween.OnComplete([go] {
        if (go) go->SetActive(false);
      });
    }
  }
}

void RemovalTarget::FlashOnce(float delay) {
  std::vector<Renderer*> all = GatherRenderers(gameObject(), true);
  auto add = [&](GameObject* go) {
    auto more = GatherRenderers(go, true);
    all.insert(all.end(), more.begin(), more.end());
  };
  add(nextColorReference.Get());
  for (auto& p : flashingParts) add(p.Get());
  for (auto& p : extraParts) add(p.Get());
  // A flashing or extra part may also be a child of the target and so be gathered twice; a second
  // entry would put two emission tweens on one material.
  std::vector<Renderer*> unique;
  for (Renderer* r : all)
    if (std::find(unique.begin(), unique.end(), r) == unique.end()) unique.push_back(r);
  for (Renderer* r : unique) {
    std::shared_ptr<Material> m = r->material();
    // Finishes what still runs on the material, so that a new flash doesn't take a half-raised
    // emission as its resting value.
    Tweens::Complete(m.get());
    MaterialTweens::Float(m, "_Emission", 1.0f, 0.5f).SetLoops(2, LoopType::Yoyo).SetDelay(delay).SetEase(Ease::InSine);
  }
}

// Compares the hint's hash with one made from this target's own transform, so a hint meant for
// another target, or one without a hash, does nothing here.
void RemovalTarget::HandleHintProvided(const LevelObject* hint) {
  if (!hint || !hint->hash) return;
  if (Utils::MakeHashRobust(transform()) == *hint->hash) ShowHintEffects();
}

void RemovalTarget::ShowHintEffects() {
  Log::Info("ShowHintEffects: " + gameObject()->name());
  // The 1 s delay matches the length of the wave below: the target flashes as the wave closes on
  // it.
  FlashOnce(1);
  Vector3 at = transform()->position();
  for (MeshRenderer* mr : Runtime::Current()->scenes().FindObjectsOfType<MeshRenderer>()) {
    std::shared_ptr<Material> m = mr->sharedMaterial();
    if (!m || !m->HasProperty("_ColorTransition")) continue;
    Color c = Utils::GetColor(*m);
    // Starting from the surface's own colour keeps the wave invisible at first; it whitens while
    // its radius shrinks from 100 to 0 around the target.
    m->SetColor("_ColorTransition", c);
    m->SetVector("_TransitionWorldPos", Vector4(at, 0));
    MaterialTweens::Color(m, "_ColorTransition", Color::White(), 1.0f);
    m->SetFloat("_TransitionRadius", 100);
    // The wave only draws over the surface; "_Color" is not written back at
    // its end. A removal may have recoloured the surface meanwhile, and the
    // colour read here would undo that (the rule reads "_Color").
    MaterialTweens::Float(m, "_TransitionRadius", 0.0f, 1.0f);
  }
}
