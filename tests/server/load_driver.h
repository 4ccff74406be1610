#pragma once

// Drives many concurrent matches against an in-process server over
// loopback: every client a real WebSocket, every message numbered, so that
// loss, repeats, reordering and closed sockets are counted, and every relay
// timed from send to arrival.

#include <cstdint>
#include <string>
#include <vector>

namespace velk::server::load {

struct LoadOptions {
    int matches = 100;
    int shots = 30;          // per match; the turn passes with every STATE
    int aims_per_shot = 2;   // AIM messages before each SHOT
    int gap_ms = 100;        // between the messages of a turn, as a client aims at 10 Hz
};

struct LoadReport {
    uint64_t relays_sent = 0;
    uint64_t relays_received = 0;
    uint64_t out_of_order = 0;   // a number other than the next expected
    uint64_t repeats = 0;
    uint64_t closed_sockets = 0;
    uint64_t matches_finished = 0;
    double seconds = 0;
    std::vector<double> latency_us;  // one per relay received
    std::string error;               // set when the run could not be carried out

    bool clean() const {
        return error.empty() && relays_sent == relays_received && out_of_order == 0 && repeats == 0 &&
               closed_sockets == 0;
    }
    double percentile(double p) const;  // of latency_us
};

LoadReport run_load(const LoadOptions& options);

}  // namespace velk::server::load
