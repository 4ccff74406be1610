#pragma once
// A small server on 127.0.0.1 in a thread of its own, for the client tests:
// HTTP echo (plain or TLS), a silent peer, or a WebSocket echo.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace velk::net::testing {

struct Certificate {
    std::string cert_pem;
    std::string key_pem;
};
// A self-signed certificate for `dns_name` (P-256, SHA-256, one day).
Certificate make_self_signed(const std::string& dns_name);

class TestServer {
public:
    enum class Mode { HTTP, SILENT, WEBSOCKET };
    // TLS when `cert` is given.
    explicit TestServer(Mode mode, const Certificate* cert = nullptr);
    ~TestServer();
    unsigned short port() const { return _port; }
    int accepted() const;

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;  // shared with the connection threads, which may outlive the server
    unsigned short _port = 0;
    std::thread _thread;
};

}  // namespace velk::net::testing
