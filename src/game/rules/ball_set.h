#pragma once
// A set of ball ids kept as bits, so copying a ruleset (done for every trial
// shot of the computer) allocates nothing. Ball ids are 0 ... 21 across the
// game; the set holds any id in 0 ... 63 and ignores others.
#include <bit>
#include <cstdint>
#include <vector>

namespace velk {

// Highest ball id of any game (the snooker black); 0 is the cue ball.
inline constexpr int BALL_ID_MAX = 21;

class BallSet {
public:
    static constexpr int CAPACITY = 64;

    class iterator {
    public:
        explicit iterator(uint64_t rest) : rest_(rest) {}
        int operator*() const { return std::countr_zero(rest_); }
        iterator& operator++() {
            rest_ &= rest_ - 1;
            return *this;
        }
        bool operator==(const iterator& o) const { return rest_ == o.rest_; }

    private:
        uint64_t rest_;
    };

    BallSet() = default;
    BallSet(std::initializer_list<int> ids) {
        for (int id : ids) insert(id);
    }

    static bool storable(int id) { return id >= 0 && id < CAPACITY; }

    bool contains(int id) const { return storable(id) && (bits_ >> id & 1u); }
    // Returns false when the id cannot be stored.
    bool insert(int id) {
        if (!storable(id)) return false;
        bits_ |= uint64_t{1} << id;
        return true;
    }
    void erase(int id) {
        if (storable(id)) bits_ &= ~(uint64_t{1} << id);
    }
    void clear() { bits_ = 0; }
    bool empty() const { return bits_ == 0; }
    int size() const { return std::popcount(bits_); }
    uint64_t bits() const { return bits_; }

    // Ascending ids.
    iterator begin() const { return iterator(bits_); }
    iterator end() const { return iterator(0); }
    std::vector<int> ids() const {
        std::vector<int> out;
        out.reserve(size_t(size()));
        for (int id : *this) out.push_back(id);
        return out;
    }

    bool operator==(const BallSet&) const = default;

private:
    uint64_t bits_ = 0;
};

}  // namespace velk
