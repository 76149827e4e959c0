#include "game/targets/BlendCheck.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

using namespace engine;

namespace {

// Relative share of the hit distance within which a hit counts as lying at
// the vertex rather than in front of it (0.1 mm at 10 units).
constexpr float kOcclusionSlack = 1e-5f;

// How far a ray that met nothing is drawn, world units.
constexpr float kMissLength = 100;

bool Masked(const std::vector<Color32>* mask, int i) {
  return mask && static_cast<int>(mask->size()) > i && (*mask)[static_cast<size_t>(i)].g != 0;
}

}  // namespace

BlendCheck::Kind BlendCheck::Verdict::kind() const {
  if (blended) return Kind::Blended;
  bool outOfView = false, occluded = false;
  for (int p = 0; p < partCount; ++p) {
    outOfView = outOfView || parts[p].outOfView;
    occluded = occluded || parts[p].occlusionExceeded;
  }
  if (outOfView) return Kind::OutOfView;
  if (occluded) return Kind::Occluded;
  return partly ? Kind::Partly : Kind::Unblended;
}

int BlendCheck::Verdict::Count(Outcome o) const {
  return static_cast<int>(
      std::count_if(samples.begin(), samples.end(), [o](const Sample& s) { return s.outcome == o; }));
}

const BlendCheck::Verdict& BlendCheck::Run(const Camera::Snapshot& view, const Points& target, const Points* secondary,
                                           Rays& rays, const Settings& settings) {
  view_ = &view;
  rays_ = &rays;
  settings_ = settings;
  verdict_.samples.clear();
  verdict_.surfaces.clear();
  verdict_.receivers.clear();
  surfaceKeys_.clear();
  surfaceReceived_.clear();
  verdict_.partCount = 1;
  verdict_.parts[0] = CheckBackgroundBlending(target, 0);
  verdict_.blended = verdict_.parts[0].fully;
  verdict_.partly = verdict_.parts[0].partially;
  // The secondary object's own partial blend plays no part.
  if (verdict_.blended && secondary && secondary->vertices) {
    verdict_.partCount = 2;
    verdict_.parts[1] = CheckBackgroundBlending(*secondary, 1);
    verdict_.blended = verdict_.parts[1].fully;
  }
  view_ = nullptr;
  rays_ = nullptr;
  points_ = nullptr;
  return verdict_;
}

const BlendCheck::Surface& BlendCheck::SurfaceOf(std::uintptr_t key) {
  // The surfaces a check meets are few and none changes while it runs: each
  // is described once.
  for (size_t k = 0; k < surfaceKeys_.size(); ++k)
    if (surfaceKeys_[k] == key) return verdict_.surfaces[k];
  surfaceKeys_.push_back(key);
  surfaceReceived_.push_back(false);
  return verdict_.surfaces.emplace_back(rays_->Describe(key));
}

void BlendCheck::NoteReceiver(const Surface& s) {
  // Only points the rule looks at find receivers, whatever else is drawn.
  const size_t k = static_cast<size_t>(&s - verdict_.surfaces.data());
  if (!decisive_ || surfaceReceived_[k] || !s.renderer || !s.blends) return;
  surfaceReceived_[k] = true;
  verdict_.receivers.push_back(s.renderer);
}

std::vector<int> BlendCheck::FirstTwins(const std::vector<Vector3>& vertices) {
  struct Key {
    float x, y, z;
    bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      const std::hash<float> h;
      return h(k.x) ^ (h(k.y) * 0x9e3779b97f4a7c15ull) ^ (h(k.z) * 0xc2b2ae3d27d4eb4full);
    }
  };
  std::vector<int> twins(vertices.size());
  std::unordered_map<Key, int, KeyHash> first;
  first.reserve(vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vector3& v = vertices[i];
    twins[i] = first.try_emplace(Key{v.x, v.y, v.z}, static_cast<int>(i)).first->second;
  }
  return twins;
}

bool BlendCheck::Prepare(int i) {
  Slot& s = slots_[static_cast<size_t>(i)];
  if (s.stamp == stamp_) return false;
  s.stamp = stamp_;
  s.twin = -1;
  if (const std::vector<int>* twins = points_->twins; twins && static_cast<int>(twins->size()) > i) {
    const int j = (*twins)[static_cast<size_t>(i)];
    if (j != i && j >= 0 && j < i && slots_[static_cast<size_t>(j)].stamp == stamp_) {
      s.twin = j;  // its ray is out already, or goes with this packet
      return false;
    }
  }
  s.hit.reset();
  s.point = Vec::MultiplyPoint3x4(points_->toWorld, (*points_->vertices)[static_cast<size_t>(i)]);
  const Vector3 v = view_->WorldToViewportPoint(s.point);
  const Rect& vp = settings_.viewport;
  s.inView = !(v.x < vp.x || v.x >= vp.x + vp.width || v.y < vp.y || v.y >= vp.y + vp.height);
  if (!s.inView) return false;
  s.ray = view_->ViewportPointToRay(v);
  origins_.push_back(s.ray.origin);
  directions_.push_back(s.ray.direction);
  pending_.push_back(i);
  return true;
}

void BlendCheck::CastPending() {
  if (pending_.empty()) return;
  rays_->Cast(origins_, directions_, hits_);
  raysCast_ += static_cast<long long>(pending_.size());
  for (size_t k = 0; k < pending_.size(); ++k) slots_[static_cast<size_t>(pending_[k])].hit = hits_[k];
  origins_.clear();
  directions_.clear();
  pending_.clear();
}

BlendCheck::Outcome BlendCheck::Classify(int i, bool noteReceivers) {
  const int n = static_cast<int>(points_->vertices->size());
  const int step = std::max(1, settings_.vertexTraversalStep);
  if (slots_[static_cast<size_t>(i)].stamp != stamp_) {
    // The first pass may stop early: its rays go out a packet at a time.
    constexpr int kPacket = 16;
    for (int j = i, queued = 0; j < n && queued < kPacket; j += step)
      if (!Masked(points_->mask, j) && Prepare(j)) ++queued;
    CastPending();
  }
  const Slot& slot = Ray(i);
  if (!slot.inView) return Outcome::OutOfView;
  if (!slot.hit) return Outcome::NoHit;
  const Hit& hit = *slot.hit;
  const Surface& surface = SurfaceOf(hit.surface);
  if (noteReceivers) NoteReceiver(surface);
  if (!surface.renderer) return Outcome::NoSurface;
  if (surface.ownPart) return Outcome::OwnPart;
  // A surface the vertex lies on is its background: the two distances are
  // computed differently and differ by float rounding there, so only a hit
  // clearly in front of the vertex hides it.
  const float slack = kOcclusionSlack * (1.0f + hit.distance);
  if (glm::length(slot.point - slot.ray.origin) > hit.distance + slack) return Outcome::Occluded;
  return surface.blends ? Outcome::Match : Outcome::Mismatch;
}

void BlendCheck::Record(int i, Outcome o, bool decisive) {
  Slot& own = slots_[static_cast<size_t>(i)];
  if (own.recorded == stamp_) return;
  own.recorded = stamp_;
  const Slot& slot = Ray(i);
  Sample& s = verdict_.samples.emplace_back();
  s.part = static_cast<uint8_t>(part_);
  s.decisive = decisive;
  s.outcome = o;
  s.index = i;
  s.point = slot.point;
  if (!slot.inView) {
    s.rayOrigin = view_->position();
    s.end = slot.point;
  } else {
    s.rayOrigin = slot.ray.origin;
    s.end = slot.hit ? slot.hit->point : slot.ray.GetPoint(kMissLength);
    if (slot.hit)
      for (size_t k = 0; k < surfaceKeys_.size(); ++k)
        if (surfaceKeys_[k] == slot.hit->surface) s.surface = static_cast<int>(k);
  }
}

bool BlendCheck::ProbeFails(int n, int step2) {
  // Any failing point fails the verdict, whichever pass reaches it, and the
  // hidden points of the second pass alone are part of the count that must
  // stay under the share. Its points spread over the whole target, so a
  // packet of them at a time finds a failure soonest.
  constexpr int kPacket = 16;
  const size_t surfaces = verdict_.surfaces.size();
  int occluded = 0;
  for (int first = 0; first < n; first += kPacket * step2) {
    const int end = std::min(n, first + kPacket * step2);
    for (int i = first; i < end; i += step2) Prepare(i);
    CastPending();
    for (int i = first; i < end; i += step2) {
      const Outcome o = Classify(i, false);
      if (o == Outcome::Match || o == Outcome::OwnPart) continue;
      if (o != Outcome::Occluded) return true;
      if (static_cast<double>(++occluded) / static_cast<double>(n) > settings_.occlusionThreshold) return true;
    }
  }
  // Nothing fails there: the check runs as a whole one, and the surfaces
  // come into the verdict in the order it meets them.
  verdict_.surfaces.resize(surfaces);
  surfaceKeys_.resize(surfaces);
  surfaceReceived_.resize(surfaces);
  return false;
}

BlendCheck::PartResult BlendCheck::CheckBackgroundBlending(const Points& points, int part) {
  PartResult r;
  points_ = &points;
  part_ = part;
  const int n = static_cast<int>(points.vertices->size());
  r.vertexCount = n;
  const int step = std::max(1, settings_.vertexTraversalStep);
  const int step2 = std::max(1, settings_.partialStepMultiplier * step);
  // A new stamp marks every slot of an earlier part or check as not prepared.
  if (slots_.size() < static_cast<size_t>(n)) slots_.resize(static_cast<size_t>(n));
  if (++stamp_ == 0) {
    for (Slot& s : slots_) s.stamp = s.recorded = 0;
    stamp_ = 1;
  }
  origins_.clear();
  directions_.clear();
  pending_.clear();

  // True when the outcome fails the rule; hidden points fail it only past
  // the tolerated share.
  auto fails = [&](Outcome o) {
    switch (o) {
      case Outcome::OutOfView: r.outOfView = true; return true;
      case Outcome::NoHit: r.noHit = true; return true;
      case Outcome::NoSurface: r.noSurface = true; return true;
      case Outcome::Mismatch: r.mismatch = true; return true;
      case Outcome::Occluded:
        ++r.occluded;
        if (static_cast<double>(r.occluded) / static_cast<double>(n) > settings_.occlusionThreshold) {
          r.occlusionExceeded = true;
          return true;
        }
        return false;
      case Outcome::Match:
      case Outcome::OwnPart: return false;
    }
    return false;
  };

  if (settings_.verdictOnly && ProbeFails(n, step2)) {
    // The probe found a failing point: report the second pass up to it.
    for (int i = 0; i < n; i += step2) {
      const Outcome o = Classify(i);
      Record(i, o, true);
      if (o == Outcome::Match) ++r.matches;
      if (fails(o)) break;
    }
  } else {
    // Every ray of the second pass is needed, so those go out first, together.
    for (int i = 0; i < n; i += step2) Prepare(i);
    CastPending();

    for (int i = 0; i < n; i += step) {
      if (Masked(points.mask, i)) continue;
      const Outcome o = Classify(i);
      Record(i, o, true);
      if (fails(o)) break;
    }

    for (int i = 0; i < n; i += step2) {
      const Outcome o = Classify(i);
      Record(i, o, true);
      if (o == Outcome::Match) ++r.matches;
      fails(o);
    }
  }

  if (settings_.everyPoint) {
    decisive_ = false;
    for (int i = 0; i < n; i += step)
      if (!Masked(points.mask, i)) Record(i, Classify(i), false);
    decisive_ = true;
  }

  r.fully = !(r.outOfView || r.noHit || r.noSurface || r.occlusionExceeded || r.mismatch);
  r.partially = r.matches > 0;
  return r;
}
