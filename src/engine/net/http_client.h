#pragma once
// HTTP/1.1 requests over TCP or TLS, driven by NetContext::poll(). Every
// exchange has one deadline for the whole of it (10 s unless set); its
// callback runs exactly once, from poll(), unless the client is destroyed or
// cancelled first: then it never runs.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/net/net_context.h"

namespace velk::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive look-up; "" when absent.
std::string header_value(const Headers& headers, std::string_view name);

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::string body;
    double timeout_s = 10.0;
};

struct HttpResponse {
    int status = 0;     // 0: no answer (see error)
    std::string body;
    Headers headers;
    std::string error;  // why there was no answer; "" when the server answered
    bool answered() const { return status != 0; }
    std::string header(std::string_view name) const { return header_value(headers, name); }
};

class HttpClient {
public:
    static constexpr std::size_t MAX_BODY = 8u << 20;
    using Done = std::function<void(const HttpResponse&)>;

    explicit HttpClient(NetContext& context = NetContext::shared());
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A request the client cannot send (bad address, a line break in a header,
    // a method that is no token) still completes, from the next poll(), with
    // its error.
    void request(HttpRequest request, Done done);
    void cancel_all();
    std::size_t pending() const;

    struct Op;

private:
    NetContext& _context;
    std::vector<std::weak_ptr<Op>> _ops;
};

// Header names and values that cannot change the message's framing.
bool valid_header(std::string_view name, std::string_view value);

}  // namespace velk::net
