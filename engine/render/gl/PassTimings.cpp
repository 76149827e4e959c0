/*
 * Measures nested passes with a stack of open clocks, sums each name's own time per frame, and
 * turns the closed frames into a table. A name's index is shared by the per-name vectors, which
 * grow together in IndexOf.
 */
#include "engine/render/gl/PassTimings.h"

#include "engine/render/gl/GlApi.h"

#include <algorithm>

namespace engine::gl {

size_t PassTimings::IndexOf(std::string name) {
  auto it = indexOf_.find(name);
  if (it != indexOf_.end()) return it->second;
  const size_t index = names_.size();
  indexOf_.emplace(name, index);
  names_.push_back(std::move(name));
  frameMs_.push_back(0);
  frameCalls_.push_back(0);
  // A name first seen now took no time in the frames before.
  history_.emplace_back(frameCount_, 0.0);
  calls_.push_back(0);
  return index;
}

void PassTimings::Begin(std::string name) {
  const size_t index = IndexOf(std::move(name));
  glFinish();
  open_.push_back({index, Clock::now(), 0});
}

void PassTimings::End() {
  if (open_.empty()) return;
  glFinish();
  const Open pass = open_.back();
  open_.pop_back();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - pass.start).count();
  // A 10 ms pass around a 4 ms one books 6 ms for itself. The parent below is given the full `ms`,
  // which already covers deeper passes, so nothing is subtracted twice.
  frameMs_[pass.index] += ms - pass.innerMs;
  ++frameCalls_[pass.index];
  if (!open_.empty()) open_.back().innerMs += ms;
}

void PassTimings::EndFrame() {
  for (size_t i = 0; i < names_.size(); ++i) {
    history_[i].push_back(frameMs_[i]);
    calls_[i] += frameCalls_[i];
    frameMs_[i] = 0;
    frameCalls_[i] = 0;
  }
  ++frameCount_;
}

std::vector<PassTimings::Row> PassTimings::Table() const {
  std::vector<Row> rows;
  if (frameCount_ == 0) return rows;
  for (size_t i = 0; i < names_.size(); ++i) {
    std::vector<double> ms = history_[i];
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    Row row;
    row.name = names_[i];
    row.callsPerFrame = static_cast<double>(calls_[i]) / static_cast<double>(frameCount_);
    // n is at least 1 here, one entry per closed frame. Sorted times of 1, 2, 4 and 9 ms give 0.5
    // * (2 + 4) = 3.
    row.medianMs = n % 2 ? ms[n / 2] : 0.5 * (ms[n / 2 - 1] + ms[n / 2]);
    row.minMs = ms.front();
    row.maxMs = ms.back();
    rows.push_back(row);
  }
  return rows;
}

}  // namespace engine::gl
