/*
 * Runs a real server on loopback that a client under test can reach, plain or over TLS, and makes
 * the throwaway certificate that TLS needs. The constructor listens before it starts the accept
 * thread, so the port is known and reachable once the object exists. Each accepted socket moves to
 * a detached thread that serves one HTTP request, one WebSocket session or silence. These threads
 * share ownership of the Impl, which keeps the io_context and the TLS context alive for as long as
 * a connection uses them.
 */
#include "test_server.h"

#include <optional>
#include <utility>  // before Asio: its coroutine header needs std::exchange

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace velk::net::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// The certificate is its own issuer and is marked as a CA, so a client can add it directly as a
// trust anchor.
Certificate make_self_signed(const std::string& dns_name) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Starting 60 seconds in the past keeps the certificate valid at once even if the clocks
    // differ slightly.
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(dns_name.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    const std::string san = "DNS:" + dns_name;
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, san.c_str()},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        // The certificate takes a copy, so the extension is still ours to free.
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above.
    X509_sign(x, key, EVP_sha256());
    auto pem = [](auto write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        // The pointer leads into the BIO's own memory, so the text is copied out before the BIO is
        // freed.
        const long n = BIO_get_mem_data(bio, &data);
        std::string out(data, static_cast<std::size_t>(n));
        BIO_free(bio);
        return out;
    };
    Certificate c;
    c.cert_pem = pem([&](BIO* b) { PEM_write_bio_X509(b, x); });
    c.key_pem = pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(x);
    EVP_PKEY_free(key);
    return c;
}

struct TestServer::Impl {
    // Nothing runs this context; the sockets need it to exist, and the work is done with blocking
    // calls.
    asio::io_context io;
    std::optional<asio::ssl::context> tls;
    tcp::acceptor acceptor{io};
    Mode mode;
    std::atomic<int> accepted{0};
    std::atomic<bool> stopping{false};
};

int TestServer::accepted() const { return _impl->accepted.load(); }

namespace {

// Echoes method, target, the authorization header and the body; "/status/N" answers N.
template <class Stream>
void serve_http(Stream& stream) {
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    beast::error_code ec;
    http::read(stream, buffer, req, ec);
    if (ec) return;
    http::response<http::string_body> res;
    res.version(11);
    res.result(http::status::ok);
    const std::string target(req.target());
    // "/status/503" loses its first 8 characters, which leaves 503.
    if (target.rfind("/status/", 0) == 0) res.result(static_cast<unsigned>(std::stoi(target.substr(8))));
    // A constant date lets a test predict the server time a client works out.
    res.set(http::field::date, "Thu, 31 Dec 2026 08:00:00 GMT");
    res.set("X-Auth", req[http::field::authorization]);
    res.body() = std::string(req.method_string()) + " " + target + "\n" + req.body();
    // Sets the content length from the body, so it has to follow the body.
    res.prepare_payload();
    http::write(stream, res, ec);
}

// Echoes text frames; "close" makes the server close with 4000 "bye".
template <class Stream>
void serve_ws(Stream& ws) {
    beast::error_code ec;
    ws.accept(ec);
    if (ec) return;
    for (;;) {
        // A read appends to its buffer, so each message gets a new one; otherwise an echo would
        // repeat earlier text.
        beast::flat_buffer buffer;
        ws.read(buffer, ec);
        if (ec) return;
        const std::string text = beast::buffers_to_string(buffer.data());
        if (text == "close") {
            ws.close(websocket::close_reason(static_cast<websocket::close_code>(4000), "bye"), ec);
            beast::flat_buffer drain;
            ws.read(drain, ec);
            return;
        }
        ws.text(true);
        ws.write(asio::buffer(text), ec);
        if (ec) return;
    }
}

}  // namespace

TestServer::TestServer(Mode mode, const Certificate* cert) : _impl(std::make_shared<Impl>()) {
    _impl->mode = mode;
    if (cert) {
        _impl->tls.emplace(asio::ssl::context::tls_server);
        _impl->tls->use_certificate_chain(asio::buffer(cert->cert_pem));
        _impl->tls->use_private_key(asio::buffer(cert->key_pem), asio::ssl::context::pem);
    }
    // Port 0 lets the system pick a free port, which is read back after the bind.
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    _impl->acceptor.open(ep.protocol());
    _impl->acceptor.set_option(asio::socket_base::reuse_address(true));
    _impl->acceptor.bind(ep);
    _impl->acceptor.listen();
    _port = _impl->acceptor.local_endpoint().port();
    _thread = std::thread([impl = _impl] {
        for (;;) {
            beast::error_code ec;
            tcp::socket socket(impl->io);
            impl->acceptor.accept(socket, ec);
            // The flag is tested before the count, so the destructor's own wake-up connection does
            // not show in accepted().
            if (ec || impl->stopping) return;
            ++impl->accepted;
            std::thread([impl, s = std::move(socket)]() mutable {
                const auto& _impl = impl;
                beast::error_code e;
                if (_impl->mode == Mode::SILENT) {
                    char sink[1024];
                    while (!e) s.read_some(asio::buffer(sink), e);  // never answers; returns when the client goes
                    return;
                }
                if (_impl->tls) {
                    beast::ssl_stream<tcp::socket> ss(std::move(s), *_impl->tls);
                    ss.handshake(asio::ssl::stream_base::server, e);
                    if (e) return;
                    if (_impl->mode == Mode::HTTP) serve_http(ss);
                    else {
                        // The WebSocket layer only refers to the TLS stream, so that stream must
                        // be declared first and outlive it.
                        websocket::stream<beast::ssl_stream<tcp::socket>&> ws(ss);
                        serve_ws(ws);
                    }
                    return;
                }
                if (_impl->mode == Mode::HTTP) serve_http(s);
                else {
                    websocket::stream<tcp::socket&> ws(s);
                    serve_ws(ws);
                }
            }).detach();
        }
    });
}

TestServer::~TestServer() {
    // Wake the blocking accept with one last connection; the loop then ends.
    beast::error_code ec;
    // The flag must be up before the connection is made, or the loop would take it for a client
    // and block in accept again.
    _impl->stopping = true;
    asio::io_context io;
    tcp::socket poke(io);
    poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), _port), ec);
    // Joining before the close keeps the acceptor from being closed while the thread still uses
    // it.
    if (_thread.joinable()) _thread.join();
    _impl->acceptor.close(ec);
}

}  // namespace velk::net::testing
