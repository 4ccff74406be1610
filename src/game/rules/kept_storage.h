#pragma once
// Storage a record keeps for its next refill (spare strings, spare map
// nodes). It is no part of the record's value: it always compares equal, and
// a copy starts without it.
namespace velk {

template <class T>
struct KeptStorage {
    T items;

    KeptStorage() = default;
    KeptStorage(const KeptStorage&) {}
    KeptStorage(KeptStorage&&) noexcept = default;
    KeptStorage& operator=(const KeptStorage&) { return *this; }
    KeptStorage& operator=(KeptStorage&&) noexcept = default;
    bool operator==(const KeptStorage&) const { return true; }
};

}  // namespace velk
