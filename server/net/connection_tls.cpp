/*
 * Runs the TLS handshake and only then hands the encrypted stream to an HttpConnection.
 */
#include "server/net/connection_impl.h"

namespace velk::server {

using namespace detail;

void serve_tls(Server& server, asio::ssl::context& tls, tcp::socket socket) {
    std::string remote = remote_of(socket);
    // Shared with the handler, which keeps it alive during the handshake and moves it on
    // afterwards.
    auto stream = std::make_shared<beast::ssl_stream<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), tls);
    // A peer that never finishes the handshake is dropped after this time.
    beast::get_lowest_layer(*stream).expires_after(k_read_timeout);
    stream->async_handshake(asio::ssl::stream_base::server,
                            [&server, stream, remote = std::move(remote)](beast::error_code ec) mutable {
                                if (ec) return;
                                auto c = std::make_shared<HttpConnection<beast::ssl_stream<beast::tcp_stream>>>(
                                    server, std::move(*stream), std::move(remote));
                                c->start();
                            });
}

}  // namespace velk::server
