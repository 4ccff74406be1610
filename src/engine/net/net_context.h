#pragma once
// One event loop for every network exchange of the game. The frame loop calls
// poll() once a frame: ready work runs then, on the main thread, and nothing
// ever blocks a frame. TLS peers are checked against the system's certificate
// store and the host name; tests may add a trust anchor of their own.
#include <memory>
#include <string>
#include <string_view>

namespace velk::net {

class NetContext {
public:
    NetContext();
    ~NetContext();
    NetContext(const NetContext&) = delete;
    NetContext& operator=(const NetContext&) = delete;

    // The process-wide context the game's clients share.
    static NetContext& shared();

    // Runs every handler that is ready; returns how many ran.
    std::size_t poll();

    // Trusts one more certificate (PEM) besides the system store.
    bool add_trust_anchor(std::string_view pem, std::string* error = nullptr);

    struct Impl;
    Impl& impl() { return *_impl; }

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace velk::net
