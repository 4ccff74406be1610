/*
 * Wraps a plain TCP socket in an HttpConnection and starts it.
 */
#include "server/net/connection_impl.h"

namespace velk::server {

using namespace detail;

void serve_plain(Server& server, tcp::socket socket) {
    // Asked before the move, which leaves the socket empty.
    std::string remote = remote_of(socket);
    auto c = std::make_shared<HttpConnection<beast::tcp_stream>>(server, beast::tcp_stream(std::move(socket)),
                                                                  std::move(remote));
    c->start();
}

}  // namespace velk::server
