#pragma once

#include "server/wire/json_input.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velk::server {

// One HTTP request as the routes see it, already read within the size limits.
struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    std::string path;    // without the query
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    bool query_ok = true;  // false when the query had a broken escape
    std::string authorization;
    std::string body;
    std::string remote_address;
};

struct HttpResponse {
    int status = 200;
    std::string body;  // a JSON object's text
};

using Reply = std::function<void(HttpResponse)>;

// Splits "path?query" and decodes the query's percent escapes ("+" is a blank).
void split_target(std::string_view target, HttpRequest& into);
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space);

// The platform's error body: {"error", "code", "message"} with a gRPC code.
HttpResponse error_response(int status, int grpc_code, const std::string& message);
HttpResponse json_response(const json& body, int status = 200);

namespace grpc {
constexpr int invalid_argument = 3, not_found = 5, already_exists = 6, permission_denied = 7,
              resource_exhausted = 8, failed_precondition = 9, internal = 13, unauthenticated = 16;
}

}  // namespace velk::server
