#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

namespace velk::server {

class Server;

// Serves one accepted socket: HTTP requests (kept alive) and, on an upgrade
// to "/ws" with a valid session token, the realtime socket.
void serve_plain(Server& server, boost::asio::ip::tcp::socket socket);
void serve_tls(Server& server, boost::asio::ssl::context& tls, boost::asio::ip::tcp::socket socket);

// Limits of what one peer may send.
constexpr size_t k_max_body = 64 * 1024;
constexpr size_t k_max_header = 16 * 1024;
constexpr size_t k_max_frame = 64 * 1024;
// A reader this far behind is closed rather than buffered without end.
constexpr size_t k_max_queued_frames = 2048;
constexpr size_t k_max_queued_bytes = 8 * 1024 * 1024;

}  // namespace velk::server
