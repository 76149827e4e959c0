#pragma once
// ReceiverSet: the renderers that take a removed target's colour. A set that
// keeps insertion order, so a removal walks its receivers in the order the
// blending test found them and every run of a level repeats exactly.
#include <unordered_set>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {
class Renderer;
}

class ReceiverSet {
 public:
  using Ref = engine::Handle<engine::Renderer>;

  // False when already a member.
  bool Add(const Ref& r) {
    if (!members_.insert(r).second) return false;
    order_.push_back(r);
    return true;
  }
  bool Contains(const Ref& r) const { return members_.count(r) > 0; }
  void Clear() {
    members_.clear();
    order_.clear();
  }
  size_t size() const { return order_.size(); }
  bool empty() const { return order_.empty(); }
  auto begin() const { return order_.begin(); }
  auto end() const { return order_.end(); }
  const std::vector<Ref>& items() const { return order_; }

 private:
  std::unordered_set<Ref, engine::HandleHash> members_;
  std::vector<Ref> order_;
};
