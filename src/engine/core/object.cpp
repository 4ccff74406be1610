/*
 * Numbers objects from one atomic counter and marks their shared life token dead on destruction.
 */
#include "engine/core/object.h"

#include <atomic>

namespace velk {

namespace {
std::atomic<uint64_t> next_id{1};
}

Object::Object()
    : _id(next_id.fetch_add(1, std::memory_order_relaxed)),
      _life(std::make_shared<LifeToken>()),
      _life_view(_life) {}

// Runs after the derived destructors, so weak references still report valid during those.
Object::~Object() { _life->alive = false; }

}  // namespace velk
