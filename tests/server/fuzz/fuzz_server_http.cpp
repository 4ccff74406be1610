// HTTP request bytes through the server's parser limits and its REST routes.
// "Bearer @" and "Basic @" in a request stand for a live session token and
// the server key, so mutations reach the routes behind them.
#include "engine/core/clock.h"
#include "fuzz/fuzz_target.h"
#include "server/auth/crypto.h"
#include "server/auth/password.h"
#include "server/net/connection.h"
#include "server/net/server.h"

#include <boost/beast/http.hpp>

#include <cstdlib>
#include <memory>

namespace velk::fuzz {

namespace {
std::unique_ptr<ManualClock> clock;
std::unique_ptr<server::Server> srv;
std::string bearer, basic;

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}
}  // namespace

void init() {
    clock = std::make_unique<ManualClock>(1000000, 1800000000000);
    server::ServerConfig c;
    c.data_dir = scratch_dir() + "/server";
    c.server_key = server::default_server_key();
    c.password_iterations = server::password::k_min_iterations;
    c.hash_workers = 1;
    srv = std::make_unique<server::Server>(c, *clock);
    // Stopped before OpenSSL's own exit cleanup, so that the hashing threads'
    // OpenSSL state is freed as they end.
    std::atexit([] { srv.reset(); });
    const server::UserRow u{server::new_uuid(), "Fuzz_User", "", "", "fuzz@example.com",
                            server::password::hash("fuzz-password", server::password::k_min_iterations)};
    srv->accounts().create_user(u, 0);
    bearer = "Bearer " + srv->tokens().issue(u.id, u.username, server::new_uuid(), "session", 3600);
    basic = "Basic " + server::base64_encode(c.server_key + ":");
}

Outcome read(const std::uint8_t* data, std::size_t size) {
    namespace http = boost::beast::http;
    http::request_parser<http::string_body> parser;
    parser.body_limit(server::k_max_body);
    parser.header_limit(static_cast<std::uint32_t>(server::k_max_header));
    parser.eager(true);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(data, size), ec);
    if (!ec && !parser.is_done()) parser.put_eof(ec);
    if (ec || !parser.is_done()) return refused("not a whole request: " + ec.message());
    const auto& req = parser.get();

    server::HttpRequest r;
    server::split_target(std::string_view(req.target().data(), req.target().size()), r);
    r.method = std::string(req.method_string());
    r.authorization = replace_all(replace_all(std::string(req[http::field::authorization]), "Bearer @", bearer),
                                  "Basic @", basic);
    r.body = req.body();
    r.remote_address = "127.0.0.1";

    bool done = false;
    server::HttpResponse res;
    srv->api().handle(r, [&](server::HttpResponse x) {
        res = std::move(x);
        done = true;
    });
    // Password work goes to the pool and comes back through the loop.
    while (!done) {
        srv->io().restart();
        srv->io().run_for(std::chrono::milliseconds(5));
    }
    check(res.status >= 200 && res.status <= 599, "an HTTP status");
    const auto body = server::parse_json(res.body);
    check(body.value && body.value->is_object(), "every reply is a JSON object");
    if (res.status >= 400) {
        check(body.value->contains("error") && body.value->contains("code") && body.value->contains("message"),
              "an error body has error, code and message");
        return refused(body.value->value("message", ""));
    }
    return ok();
}

}  // namespace velk::fuzz
