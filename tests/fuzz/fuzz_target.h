#pragma once
// One reader under fuzzing. A target defines init() and read(); the same
// source is run by libFuzzer (fuzz_main.cpp, clang build) and by the replay
// over the seeds and regression inputs (replay_main.cpp, normal build).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velk::fuzz {

// What one read did: read (a sound result) or refused with a reason.
struct Outcome {
    bool read = false;
    std::string error;
};

// Once per process, before the first read.
void init();
// Feeds the bytes to the reader and checks what it gives (check() aborts on an
// unsound result).
Outcome read(const std::uint8_t* data, std::size_t size);

inline Outcome ok() { return Outcome{true, {}}; }
inline Outcome refused(std::string why) { return Outcome{false, std::move(why)}; }

// Aborts with a message when `holds` is false: a finding.
void check(bool holds, std::string_view what);

// A private folder of this process for files the readers are given, removed
// at exit; write_file puts the bytes into a file of that name there.
const std::string& scratch_dir();
std::string write_file(std::string_view name, const std::uint8_t* data, std::size_t size);

}  // namespace velk::fuzz
