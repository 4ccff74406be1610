#pragma once
// Every GPU-backed resource carries a process-unique id and a version; a
// backend caches its GPU copy by id and uploads again when the version moves.
#include <atomic>
#include <cstdint>

namespace velk {

inline std::uint64_t next_resource_id() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

struct ResourceStamp {
    std::uint64_t id = next_resource_id();
    std::uint64_t version = 1;

    ResourceStamp() = default;
    // A copy is a new resource.
    ResourceStamp(const ResourceStamp&) : id(next_resource_id()) {}
    ResourceStamp& operator=(const ResourceStamp&) {
        ++version;
        return *this;
    }
    void touch() { ++version; }
};

}  // namespace velk
