/*
 * Sets up the event loop and the TLS settings that connections share, and runs ready handlers when
 * polled.
 */
#include "engine/net/net_context.h"

#include <boost/asio/ssl.hpp>

#include "engine/net/net_impl.h"

namespace velk::net {

NetContext::NetContext() : _impl(std::make_unique<Impl>()) {
    auto& tls = _impl->tls;
    tls.set_options(boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2 |
                    boost::asio::ssl::context::no_sslv3 | boost::asio::ssl::context::no_tlsv1 |
                    boost::asio::ssl::context::no_tlsv1_1);
    // Checks the peer's certificate chain; the host name is checked by a callback set on each
    // connection.
    tls.set_verify_mode(boost::asio::ssl::verify_peer);
    boost::system::error_code ec;
    tls.set_default_verify_paths(ec);  // Debian's ca-certificates; without them nothing is trusted
}

NetContext::~NetContext() = default;

NetContext& NetContext::shared() {
    // Built on first use and destroyed at program exit.
    static NetContext context;
    return context;
}

std::size_t NetContext::poll() {
    auto& io = _impl->io;
    // An io_context that runs out of work stops, and would run no later handlers without a
    // restart.
    if (io.stopped()) io.restart();
    return io.poll();
}

bool NetContext::add_trust_anchor(std::string_view pem, std::string* error) {
    boost::system::error_code ec;
    _impl->tls.add_certificate_authority(boost::asio::buffer(pem.data(), pem.size()), ec);
    // On success the caller's error text is left as it was.
    if (ec && error) *error = ec.message();
    return !ec;
}

}  // namespace velk::net
