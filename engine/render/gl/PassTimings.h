#pragma once
// PassTimings: how long each of the renderer's passes takes, for the bench
// and for finding where a frame goes. Never on in a normal frame: a timed
// pass starts and ends with glFinish, so the driver has finished all that
// came before it when its clock starts and all of it when its clock stops.
// That serialises work the driver would otherwise overlap (a software
// rasteriser bins the next pass while its threads fill the last), so a
// timed frame is slower than an untimed one; each pass's share is what
// counts. GL timer queries would not serve here: they cannot nest (a
// mirror's camera draws inside the main camera's pass), and llvmpipe adds
// up its threads' times rather than the wall time a frame waits.
//
// Passes nest: an outer pass's own time leaves out the passes timed inside
// it. Times are per frame: several passes of one name in a frame add up.
// Engine only; main thread with the GL context current.
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::gl {

class PassTimings {
 public:
  // Each mesh of the opaque pass timed on its own too (what overdraw and
  // each surface's shader cost).
  bool eachMesh = false;

  void Begin(std::string name);
  void End();
  // Closes the frame: its sums join the history the table is made from.
  void EndFrame();

  struct Row {
    std::string name;
    double callsPerFrame = 0;
    double medianMs = 0, minMs = 0, maxMs = 0;  // over frames, of the frame's sum
  };
  // One row per name, in the order the names first came; a frame without
  // a pass counts it as 0 ms. `frames`: how many frames the table covers.
  std::vector<Row> Table() const;
  int frames() const { return static_cast<int>(frameCount_); }

  // Times the enclosing block as one pass when `timings` is set; `name`, a
  // callable giving the pass's name, is called only then.
  class Scope {
   public:
    template <class Name>
    Scope(PassTimings* timings, Name&& name) : timings_(timings) {
      if (timings_) timings_->Begin(name());
    }
    ~Scope() {
      if (timings_) timings_->End();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    PassTimings* timings_;
  };

 private:
  using Clock = std::chrono::steady_clock;
  struct Open {
    size_t index;
    Clock::time_point start;
    double innerMs = 0;
  };
  size_t IndexOf(std::string name);

  std::vector<std::string> names_;
  std::unordered_map<std::string, size_t> indexOf_;
  std::vector<Open> open_;
  std::vector<double> frameMs_;               // this frame's sum per name
  std::vector<int> frameCalls_;               // this frame's passes per name
  std::vector<std::vector<double>> history_;  // per name, one sum per closed frame
  std::vector<long> calls_;                   // per name, over closed frames
  size_t frameCount_ = 0;
};

}  // namespace engine::gl
