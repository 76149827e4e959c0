#pragma once
// LoopType: what a tween or sequence does at the end of a loop when another
// loop follows (Tween::SetLoops).
namespace engine {

enum class LoopType {
  Restart,  // the next loop plays again from the start value
  Yoyo,     // the next loop plays backwards, from the end value to the start value
};

}  // namespace engine
