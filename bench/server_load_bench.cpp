// Game server load: 100 concurrent matches of two clients over loopback,
// 30 shots each (AIMs, SHOT, STATE passing the turn). Prints the relay rate
// and the relay latency from a client's send to the other client's arrival.

#include "tests/server/load_driver.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    velk::server::load::LoadOptions options;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--matches") options.matches = std::stoi(argv[++i]);
        else if (a == "--shots") options.shots = std::stoi(argv[++i]);
    }
    const auto r = velk::server::load::run_load(options);
    if (!r.error.empty()) {
        std::fprintf(stderr, "server load: %s\n", r.error.c_str());
        return 1;
    }
    std::printf("server load: %d matches x %d shots, %llu relays in %.2f s: %.0f messages/s\n", options.matches,
                options.shots, static_cast<unsigned long long>(r.relays_received), r.seconds,
                static_cast<double>(r.relays_received) / r.seconds);
    std::printf("relay latency: p50 %.0f us, p99 %.0f us, worst %.0f us (target p99 < 5000 us)\n", r.percentile(50),
                r.percentile(99), r.percentile(100));
    std::printf("lost %llu, out of order %llu, repeated %llu, sockets closed %llu\n",
                static_cast<unsigned long long>(r.relays_sent - r.relays_received),
                static_cast<unsigned long long>(r.out_of_order), static_cast<unsigned long long>(r.repeats),
                static_cast<unsigned long long>(r.closed_sockets));
    return r.clean() ? 0 : 1;
}
