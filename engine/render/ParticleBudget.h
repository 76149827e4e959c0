#pragma once
// ParticleBudget: the live particles of all the particle systems of one
// runtime, counted together (a service of the runtime, made on first use by
// the first system). Each system holds at most its own maxParticles and
// ParticleSystem::kMaxParticles; together they hold at most
// kMaxLiveParticles, so that many systems in one room cannot fill the memory
// or slow each frame to a crawl however each one is set. The shipped rooms
// hold a few thousand at most (the point cloud of Level3). Main thread only.
#include <algorithm>
#include <cstdint>

namespace engine {

class ParticleBudget {
 public:
  static constexpr int64_t kMaxLiveParticles = 200'000;

  int64_t live() const { return live_; }
  // Particles that may still be made, by any system.
  int64_t room() const { return std::max<int64_t>(kMaxLiveParticles - live_, 0); }
  // A system reports each change of its particle count.
  void Change(int64_t delta) { live_ += delta; }

 private:
  int64_t live_ = 0;
};

}  // namespace engine
