/*
 * Numbers objects atomically from 1 and clears their shared life flag on destruction.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<uint64_t> g_nextId{1};
}

Object::Object() : life_(std::make_shared<ObjectLife>()), id_(g_nextId++) {}

Object::~Object() { life_->alive = false; }

}  // namespace engine
