#pragma once

#include <cstdint>

namespace velk {

// The wall clock and the monotonic clock, behind one interface so tests and
// headless tools can drive time themselves. Frame time is not read here: the
// loop hands each frame's delta to the scene tree.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t monotonic_usec() const = 0;  // since an arbitrary start
    virtual int64_t unix_msec() const = 0;        // since 1970-01-01 UTC
};

class SystemClock : public Clock {
public:
    uint64_t monotonic_usec() const override;
    int64_t unix_msec() const override;
};

// A clock that moves only when told to.
class ManualClock : public Clock {
public:
    explicit ManualClock(uint64_t monotonic_usec = 0, int64_t unix_msec = 0)
        : _mono(monotonic_usec), _unix_us(unix_msec * 1000) {}
    uint64_t monotonic_usec() const override { return _mono; }
    int64_t unix_msec() const override { return _unix_us / 1000; }

    // Both clocks move together; sub-microsecond rests of a step are kept.
    void advance_seconds(double seconds);
    void advance_usec(uint64_t usec);
    void set_unix_msec(int64_t msec) { _unix_us = msec * 1000; }

private:
    uint64_t _mono;
    int64_t _unix_us;
    double _rest = 0.0;
};

// The process's clock: the system clock unless one was installed.
const Clock& current_clock();
// Installs a clock (not owned; nullptr restores the system clock).
void set_clock(const Clock* clock);

inline uint64_t monotonic_usec() { return current_clock().monotonic_usec(); }
inline uint64_t monotonic_msec() { return current_clock().monotonic_usec() / 1000; }
inline int64_t unix_msec() { return current_clock().unix_msec(); }

}  // namespace velk
