/*
 * Stores balls in fixed-size chunks that are never moved or resized, so growing the list adds a
 * chunk and leaves the existing balls in place. A running count separates live balls from spare
 * slots: adding overwrites the next slot, clearing only resets the count. Iterators carry a list
 * and an index and go through the list's indexing, so they work across chunk borders.
 */
#pragma once
// The simulation's ball registry: balls in the order they were first added,
// at addresses that stay put while the list lives. clear() and copying into
// an existing list keep the storage, so one simulation can be reused for many
// trial shots without allocating.
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "physics/sim_ball.h"

namespace velk {

class BallList {
    static constexpr std::size_t CHUNK = 32;

    template <bool CONST>
    class Iter {
        using List = std::conditional_t<CONST, const BallList, BallList>;
        // An index, not a ball pointer: balls are contiguous only within a chunk, so stepping a
        // pointer past slot 31 would leave the array. The index also stays usable when the list
        // grows.
        List* _list = nullptr;
        std::ptrdiff_t _i = 0;

    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = SimBall;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<CONST, const SimBall*, SimBall*>;
        using reference = std::conditional_t<CONST, const SimBall&, SimBall&>;

        Iter() = default;
        Iter(List* list, std::ptrdiff_t i) : _list(list), _i(i) {}
        // Lets a mutable iterator be passed where a const one is expected; there is no way back.
        operator Iter<true>() const { return {_list, _i}; }

        reference operator*() const { return (*_list)[static_cast<std::size_t>(_i)]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type k) const { return *(*this + k); }
        Iter& operator++() { return ++_i, *this; }
        Iter operator++(int) { return {_list, _i++}; }
        Iter& operator--() { return --_i, *this; }
        Iter operator--(int) { return {_list, _i--}; }
        Iter& operator+=(difference_type k) { return _i += k, *this; }
        Iter& operator-=(difference_type k) { return _i -= k, *this; }
        friend Iter operator+(Iter it, difference_type k) { return it += k; }
        friend Iter operator+(difference_type k, Iter it) { return it += k; }
        friend Iter operator-(Iter it, difference_type k) { return it -= k; }
        friend difference_type operator-(const Iter& a, const Iter& b) { return a._i - b._i; }
        // Comparison and difference look at the index alone, so both iterators must belong to the
        // same list.
        friend bool operator==(const Iter& a, const Iter& b) { return a._i == b._i; }
        friend auto operator<=>(const Iter& a, const Iter& b) { return a._i <=> b._i; }
    };

public:
    using value_type = SimBall;
    using size_type = std::size_t;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    BallList() = default;
    BallList(const BallList& o) { *this = o; }
    // The count must be zeroed by hand: the moved vector is left empty, and a stale count would
    // index chunks that are gone.
    BallList(BallList&& o) noexcept : _chunks(std::move(o._chunks)), _size(o._size) { o._size = 0; }
    BallList& operator=(const BallList& o) {
        if (this == &o) return *this;
        // Chunks already owned are refilled: copying 40 balls into a list that has two chunks
        // allocates no further chunk.
        clear();
        for (const SimBall& b : o) push_back(b);
        return *this;
    }
    // Unlike copying, this replaces the storage. References to this list's former balls dangle,
    // while those to the source's balls stay valid and now point into this list.
    BallList& operator=(BallList&& o) noexcept {
        _chunks = std::move(o._chunks);
        _size = o._size;
        o._chunks.clear();
        o._size = 0;
        return *this;
    }

    size_type size() const { return _size; }
    bool empty() const { return _size == 0; }
    // Ball 40 is slot 8 of chunk 1. The index is not checked, so i must be below size(), and
    // front() and back() need a non-empty list.
    SimBall& operator[](size_type i) { return _chunks[i / CHUNK][i % CHUNK]; }
    const SimBall& operator[](size_type i) const { return _chunks[i / CHUNK][i % CHUNK]; }
    SimBall& front() { return (*this)[0]; }
    const SimBall& front() const { return (*this)[0]; }
    SimBall& back() { return (*this)[_size - 1]; }
    const SimBall& back() const { return (*this)[_size - 1]; }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, static_cast<std::ptrdiff_t>(_size)}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, static_cast<std::ptrdiff_t>(_size)}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    SimBall& push_back(const SimBall& b) {
        // True only when every owned slot is live, as with 32 balls in one chunk. After clear()
        // the count is behind the capacity, so old chunks are used up first.
        if (_size == _chunks.size() * CHUNK) _chunks.push_back(std::make_unique<SimBall[]>(CHUNK));
        SimBall& slot = (*this)[_size++];
        slot = b;
        return slot;
    }
    // Forgets the balls; the storage stays for the next ones.
    void clear() { _size = 0; }

private:
    // Owns the balls; _size never exceeds the chunk count times CHUNK, and slots from _size on may
    // hold leftovers of earlier balls.
    std::vector<std::unique_ptr<SimBall[]>> _chunks;
    size_type _size = 0;
};

// Stops the build here if an edit drops an operator that random access algorithms rely on.
static_assert(std::random_access_iterator<BallList::iterator>);
static_assert(std::random_access_iterator<BallList::const_iterator>);

}  // namespace velk
