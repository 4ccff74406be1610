// libFuzzer's entry points for one target.
#include "fuzz/fuzz_target.h"

// Passes libFuzzer's calls on to the target's init and read, and insists that a refused input
// comes with a reason.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velk::fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velk::fuzz::Outcome outcome = velk::fuzz::read(data, size);
    velk::fuzz::check(outcome.read || !outcome.error.empty(), "an input was refused without a reason");
    return 0;
}
