#pragma once
// A bounded single-producer single-consumer ring: one thread pushes, one
// pops, neither locks nor allocates after construction.
#include <array>
#include <atomic>
#include <cstddef>

namespace velk {

template <class T, size_t N>
class SpscQueue {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "capacity must be a power of two");

public:
    // Producer side; false when full (the item is not taken).
    bool push(const T& item) {
        const size_t head = _head.load(std::memory_order_relaxed);
        if (head - _tail.load(std::memory_order_acquire) >= N) return false;
        _items[head & (N - 1)] = item;
        _head.store(head + 1, std::memory_order_release);
        return true;
    }
    // Consumer side; false when empty.
    bool pop(T& out) {
        const size_t tail = _tail.load(std::memory_order_relaxed);
        if (tail == _head.load(std::memory_order_acquire)) return false;
        out = _items[tail & (N - 1)];
        _tail.store(tail + 1, std::memory_order_release);
        return true;
    }
    size_t size() const { return _head.load(std::memory_order_acquire) - _tail.load(std::memory_order_acquire); }
    static constexpr size_t capacity() { return N; }

private:
    std::array<T, N> _items{};
    alignas(64) std::atomic<size_t> _head{0};
    alignas(64) std::atomic<size_t> _tail{0};
};

}  // namespace velk
