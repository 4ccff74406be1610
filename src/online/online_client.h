#pragma once
// The account client: e-mail sign-in and registration, the account record,
// session renewal and the saved session, friends and user search, over the
// game server's REST API. It owns the presence socket and the match client and
// polls the network each frame; it keeps running while the game is paused.
//
// Waiting operations take a completion that runs exactly once (at once when
// the operation is refused); an operation dies with its node.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/net/http_client.h"
#include "engine/net/net_context.h"

namespace velk {

class PresenceClient;
class MatchClient;

// The result of one REST call.
struct RestReply {
    bool ok = false;
    nlohmann::json data;  // the body object when ok
    std::string error;    // a translation key when not ok
    int status = 0;       // the HTTP status of a refusal; 0 when none
};

class OnlineClient : public Node {
public:
    using Done = std::function<void(bool)>;
    using ReplyDone = std::function<void(const RestReply&)>;

    static constexpr double TOKEN_CHECK_S = 30.0;
    static constexpr double RENEW_MARGIN_S = 60.0;
    static constexpr int FRIENDS_PAGE = 100;

    explicit OnlineClient(net::NetContext& net = net::NetContext::shared());
    ~OnlineClient() override;

    // The base address in use; starts as `url`. Tests point all three at a
    // local server before the node enters the tree.
    std::string url;
    std::string legacy_url;
    std::string endpoint;
    std::string server_key;
    std::string session_path;  // "online_session.dat" in the user data folder
    std::string token;
    std::string refresh_token;
    nlohmann::json account = nlohmann::json::object();
    bool busy = false;
    std::string error_key;
    nlohmann::json friends = nlohmann::json::array();
    nlohmann::json search_results = nlohmann::json::array();
    bool social_busy = false;
    std::string social_error;
    std::string search_message;
    uint64_t _generation = 0;
    double _session_check = 0.0;
    PresenceClient* presence = nullptr;
    MatchClient* matches = nullptr;

    Signal<> changed;
    Signal<> social_changed;

    bool signed_in() const;
    static bool valid_username(std::string_view value);
    // The own user's id, username and avatar_url ("" when signed out).
    std::string user_id() const;
    std::string username() const;
    std::string avatar_url() const;

    void authenticate(const std::string& email, const std::string& password, const std::string& username,
                      int avatar, bool create, Done done = {});
    void restore(Done done = {});
    void renew_session(Done done = {});
    void sign_out();
    void refresh_friends(Done done = {});
    void search_player(const std::string& username, Done done = {});
    void change_friend(const std::string& id, bool remove, Done done = {});
    int relationship(const std::string& id) const;

    // One REST call on endpoint + path (the query already encoded). `body`
    // null sends nothing for a GET and "{}" otherwise.
    void _request(const std::string& path, const std::string& method, const nlohmann::json& body, bool basic,
                  ReplyDone done, bool retry_session = true);

    // The server's wall clock as this client knows it: the local Unix time
    // plus the offset the last REST reply's Date header gave.
    int64_t server_unix_s() const;
    int64_t server_offset_s() const { return _server_offset_s; }

    // The session file's pass phrase: SHA-256 of device id, absolute path and
    // the build's suffix; made each time the file is opened, never stored.
    std::string _pass_phrase() const;
    // Whether the token's payload asks for a renewal now (exp within 60 s, or
    // none); never for a text that is not three parts.
    bool _token_due(const std::string& jwt) const;

    // Runs `then` on the first frame `until` holds; dropped with the node.
    void _wait(std::function<bool()> until, std::function<void()> then);

    net::NetContext& net() { return _net; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    void _complete(const RestReply& reply, bool preserve_socket, Done done);
    void _write_session();
    void _load_account(uint64_t gen, Done done);
    void _friends_page(uint64_t gen, std::string cursor, std::shared_ptr<nlohmann::json> got, Done done);
    void _exchange(const std::string& path, const std::string& method, const std::string& body, bool basic,
                   ReplyDone done);
    void _note_date(const net::HttpResponse& response);

    net::NetContext& _net;
    std::unique_ptr<net::HttpClient> _http;
    struct Waiter {
        std::function<bool()> until;
        std::function<void()> then;
    };
    std::vector<Waiter> _waiters;
    int64_t _server_offset_s = 0;
};

}  // namespace velk
