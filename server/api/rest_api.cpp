/*
 * Turns parsed HTTP requests into JSON replies for sign-in, accounts, friends, user lookup and one
 * RPC. The health check and the two calls gated by the server key are routed first; the remaining
 * routes need a live session, whose claims tell the handlers who is calling. Sign-in hops from the
 * home executor to the hash pool and back, so it may reply after `handle` has returned, while the
 * other routes reply before that. The tokens of one sign-in share a session id: sign-in makes it,
 * refresh keeps it and logout revokes it, which ends them all together.
 */
#include "server/api/rest_api.h"

#include "server/auth/crypto.h"
#include "server/auth/password.h"

#include <boost/asio/post.hpp>
#include <openssl/crypto.h>

#include <ctime>

namespace velk::server {

namespace {

constexpr size_t k_max_password = 1024;
constexpr size_t k_max_display_name = 255;
constexpr size_t k_max_avatar_url = 512;
// Both the default and the largest page. The error text in `list_friends` spells out the 100, so
// the two must change together.
constexpr int k_friend_page = 100;
// Caps the ids of a friend change and the names of a user lookup; both error texts repeat the
// number.
constexpr size_t k_max_ids = 100;

HttpResponse bad(const std::string& message) { return error_response(400, grpc::invalid_argument, message); }
HttpResponse unauthorised(const std::string& message) {
    return error_response(401, grpc::unauthenticated, message);
}

// UTC text with whole seconds: 86400 gives 1970-01-02T00:00:00Z. `gmtime_r` fills the local `tm`,
// so no static buffer is shared between calls.
std::string rfc3339(int64_t unix_s) {
    const std::time_t t = static_cast<std::time_t>(unix_s);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// ASCII only and independent of the locale. Case is kept, unlike with e-mails.
bool valid_username(std::string_view name) {
    if (name.size() < 3 || name.size() > 20) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// A rough shape check, not full address syntax: exactly one @ with something on both sides. "a@b"
// passes; "@ab", "ab@" and "a@b@c" do not.
bool valid_email(std::string_view e) {
    if (e.size() < 3 || e.size() > 254) return false;
    const size_t at = e.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == e.size() || e.find('@', at + 1) != std::string_view::npos)
        return false;
    // Refuses spaces and control characters. The cast matters where char is signed: bytes from
    // 0x80 up would otherwise be negative and be refused as if they were control characters.
    for (const char c : e)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

// Changes ASCII letters only and leaves other bytes alone, so the result does not depend on the
// locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Collects a repeated key in query order: ids=a&ids=b gives {a, b}. No match gives an empty
// vector.
std::vector<std::string> params(const HttpRequest& req, std::string_view key) {
    std::vector<std::string> out;
    for (const auto& [k, v] : req.query)
        if (k == key) out.push_back(v);
    return out;
}

// The first match wins when a key is repeated. A key with an empty value is still present, which
// is not the same as nullopt.
std::optional<std::string> param(const HttpRequest& req, std::string_view key) {
    for (const auto& [k, v] : req.query)
        if (k == key) return v;
    return std::nullopt;
}

// The body as a JSON object; an empty body is an empty object.
std::optional<json> body_object(const HttpRequest& req, HttpResponse& error) {
    if (req.body.empty()) return json::object();
    JsonParse p = parse_json(req.body);
    if (!p.value) {
        error = bad("the body is not valid JSON: " + p.error);
        return std::nullopt;
    }
    // Valid JSON of another kind, such as [] or 5, is refused here, so callers can look up fields
    // without checking the type. `error` is set only when nullopt is returned.
    if (!p.value->is_object()) {
        error = bad("the body must be a JSON object");
        return std::nullopt;
    }
    return std::move(p.value);
}

// Gives an empty string when the header is missing, uses another scheme or has nothing after the
// prefix. The scheme is matched with its exact case.
std::string bearer(const HttpRequest& req) {
    constexpr std::string_view prefix = "Bearer ";
    if (req.authorization.size() <= prefix.size() || req.authorization.compare(0, prefix.size(), prefix) != 0)
        return {};
    return req.authorization.substr(prefix.size());
}

// A plain memset just before the string dies could be optimised away; OPENSSL_cleanse is not.
void wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
}

}  // namespace

RestApi::RestApi(Parts parts) : _p(std::move(parts)) {
    // Basic credentials are base64 of "user:password". The server key is the user name and the
    // password is empty, hence the trailing colon. Building the whole header once lets `basic_ok`
    // compare it without decoding anything.
    _basic = "Basic " + base64_encode(_p.config.server_key + ":");
    // Made with the configured iteration count, so checking a password against it takes about as
    // long as against a newly stored hash. This runs a full hash in the constructor.
    _dummy_hash = password::hash(random_bytes(16), _p.config.password_iterations);
}

// The comparison takes constant time, so response times do not tell how much of a guessed key was
// right.
bool RestApi::basic_ok(const HttpRequest& req) const { return constant_time_equal(req.authorization, _basic); }

// The signature alone is not enough: a signed-out token still verifies until it expires, so the
// session id is also looked up among the revoked ones.
std::optional<TokenClaims> RestApi::session_of(std::string_view token) {
    auto claims = _p.tokens.verify(token, "session");
    if (!claims || _p.accounts.revoked(claims->sid)) return std::nullopt;
    return claims;
}

// The public view of a user, also sent to other users. It leaves out the e-mail, which
// `get_account` adds for the owner alone. `online` is asked of the hub at the time of the call.
json RestApi::user_json(const UserRow& u) const {
    return json{{"id", u.id},
                {"username", u.username},
                {"display_name", u.display_name},
                {"avatar_url", u.avatar_url},
                {"online", _p.hub.online(u.id)}};
}

// Both tokens carry the same `sid`, so revoking it once ends the pair. The kind in each token
// keeps a session token from being used to refresh, and the reverse.
json RestApi::session_reply(const UserRow& u, const std::string& sid, bool created) const {
    return json{{"token", _p.tokens.issue(u.id, u.username, sid, "session", _p.config.session_lifetime_s)},
                {"refresh_token", _p.tokens.issue(u.id, u.username, sid, "refresh", _p.config.refresh_lifetime_s)},
                {"created", created}};
}

void RestApi::handle(const HttpRequest& req, Reply done) {
    try {
        // A query that could not be decoded is refused before routing, so the handlers can rely on
        // `req.query`.
        if (!req.query_ok) return done(bad("the query has a broken escape"));
        const std::string& path = req.path;
        const std::string& m = req.method;
        auto method_not_allowed = [&] { done(error_response(405, 12, "method not allowed")); };

        if (path == "/healthcheck") return m == "GET" ? done(json_response(json::object())) : method_not_allowed();
        if (path == "/v2/account/authenticate/email")
            return m == "POST" ? authenticate_email(req, std::move(done)) : method_not_allowed();
        if (path == "/v2/account/session/refresh")
            return m == "POST" ? refresh(req, std::move(done)) : method_not_allowed();

        // Unknown paths are sorted out before the token is looked at, so they answer 404 with or
        // without a session, and a known path without one answers 401. A new route behind a
        // session must be added here as well as below.
        const bool known = path == "/v2/session/logout" || path == "/v2/account" || path == "/v2/friend" ||
                           path == "/v2/user" || path.rfind("/v2/rpc/", 0) == 0;
        if (!known) return done(error_response(404, grpc::not_found, "not found"));
        const auto who = session_of(bearer(req));
        if (!who) return done(unauthorised("auth token invalid"));

        if (path == "/v2/session/logout") return m == "POST" ? logout(req, *who, std::move(done)) : method_not_allowed();
        if (path == "/v2/account") {
            if (m == "GET") return done(get_account(*who));
            if (m == "PUT") return done(put_account(req, *who));
            return method_not_allowed();
        }
        if (path == "/v2/friend") {
            if (m == "GET") return done(list_friends(req, *who));
            if (m == "POST" || m == "DELETE") return done(change_friends(req, *who, m == "POST"));
            return method_not_allowed();
        }
        if (path == "/v2/user") return m == "GET" ? done(get_users(req)) : method_not_allowed();
        // The prefix "/v2/rpc/" is 8 characters long, so the rest is the function id:
        // "/v2/rpc/velk_invitation" gives "velk_invitation".
        const auto id = percent_decode(std::string_view(path).substr(8), false);
        if (!id) return done(bad("the path has a broken escape"));
        return m == "POST" ? done(rpc(req, *who, *id)) : method_not_allowed();
    } catch (const DatabaseError&) {
        done(error_response(500, grpc::internal, "storage failure"));
    }
}

void RestApi::authenticate_email(const HttpRequest& req, Reply done) {
    if (!basic_ok(req)) return done(unauthorised("server key invalid"));
    HttpResponse err;
    const auto body = body_object(req, err);
    if (!body) return done(err);
    std::string email, pass, error;
    if (!read_string(*body, "email", email, error) || !read_string(*body, "password", pass, error))
        return done(bad(error));
    email = lower(email);
    const auto create_text = param(req, "create");
    if (create_text && *create_text != "true" && *create_text != "false")
        return done(bad("create must be true or false"));
    // A missing `create` means true: without the parameter this call registers an account.
    const bool create = !create_text || *create_text == "true";
    const int64_t now_ms = _p.clock.unix_msec();
    // The tasks below can run after this call has returned, so they hold copies and never refer to
    // `req`. They also capture `this`, so the RestApi must outlive the work queued on both
    // executors.
    const std::string address = req.remote_address;

    if (!create) {
        if (email.empty() || pass.empty()) return done(bad("email and password are required"));
        // Asked before the hash is queued, so a login over the limit costs no hashing time.
        if (!_p.limiter.allowed(email, address, now_ms))
            return done(error_response(429, grpc::resource_exhausted, "too many failed logins, try again later"));
        auto user = _p.accounts.by_email(email);
        std::string stored = user ? user->password : _dummy_hash;  // an unknown e-mail costs a hash too
        // The pool thread touches nothing but the password and the stored hash. The user row just
        // travels through it, because accounts and limiter belong to the home executor.
        boost::asio::post(_p.hash_pool, [this, pass = std::move(pass), stored = std::move(stored),
                                         user = std::move(user), email, address, done = std::move(done)]() mutable {
            const bool match = password::verify(pass, stored);
            wipe(pass);
            boost::asio::post(_p.home, [this, match, user = std::move(user), email, address,
                                        done = std::move(done)]() mutable {
                // The try block in `handle` has been left by the time this runs, so storage errors
                // must be caught here.
                try {
                    // Both causes give the same answer and both count as a failure, so the reply
                    // does not tell whether the address has an account. `user` must be tested too,
                    // since `match` may refer to the dummy hash.
                    if (!user || !match) {
                        _p.limiter.failed(email, address, _p.clock.unix_msec());
                        return done(unauthorised("invalid credentials"));
                    }
                    // A new uuid per login starts a separate session, so signing out on one device
                    // leaves the others signed in.
                    done(json_response(session_reply(*user, new_uuid(), false)));
                } catch (const DatabaseError&) {
                    done(error_response(500, grpc::internal, "storage failure"));
                }
            });
        });
        return;
    }

    const std::string username = param(req, "username").value_or("");
    if (!valid_username(username)) return done(bad("the name must be 3 to 20 letters, digits or underscores"));
    if (!valid_email(email)) return done(bad("invalid email address"));
    if (pass.size() < 8) return done(bad("the password must be at least 8 characters"));
    if (pass.size() > k_max_password) return done(bad("the password is too long"));
    // An early answer that saves a hash; it reserves nothing. Two sign-ups for one name can both
    // pass here while neither is stored yet.
    if (_p.accounts.email_taken(email)) return done(bad("email already exists"));
    if (_p.accounts.name_taken(username)) return done(error_response(409, grpc::already_exists, "username is already in use"));

    const int iterations = _p.config.password_iterations;
    boost::asio::post(_p.hash_pool, [this, pass = std::move(pass), iterations, email, username,
                                     done = std::move(done)]() mutable {
        std::string hashed = password::hash(pass, iterations);
        wipe(pass);
        boost::asio::post(_p.home, [this, hashed = std::move(hashed), email, username,
                                    done = std::move(done)]() mutable {
            try {
                UserRow u;
                u.id = new_uuid();
                u.username = username;
                u.email = email;
                u.password = std::move(hashed);
                // This result decides, since the address or the name may have been taken while the
                // password was being hashed. The replies match those of the early checks.
                switch (_p.accounts.create_user(u, now_s())) {
                    case Accounts::Created::email_taken: return done(bad("email already exists"));
                    case Accounts::Created::name_taken:
                        return done(error_response(409, grpc::already_exists, "username is already in use"));
                    case Accounts::Created::ok: break;
                }
                done(json_response(session_reply(u, new_uuid(), true)));
            } catch (const DatabaseError&) {
                done(error_response(500, grpc::internal, "storage failure"));
            }
        });
    });
}

void RestApi::refresh(const HttpRequest& req, Reply done) {
    if (!basic_ok(req)) return done(unauthorised("server key invalid"));
    HttpResponse err;
    const auto body = body_object(req, err);
    if (!body) return done(err);
    std::string token, error;
    if (!read_string(*body, "token", token, error)) return done(bad(error));
    const auto claims = _p.tokens.verify(token, "refresh");
    if (!claims || _p.accounts.revoked(claims->sid)) return done(unauthorised("refresh token invalid or expired"));
    // Reading the account again puts its current name into the new tokens and refuses a user who
    // no longer exists.
    const auto user = _p.accounts.by_id(claims->uid);
    if (!user) return done(unauthorised("refresh token invalid or expired"));
    // The session id is kept, so a later logout also ends the tokens issued here. `created` has no
    // meaning for a refresh and is dropped.
    json reply = session_reply(*user, claims->sid, false);
    reply.erase("created");
    done(json_response(reply));
}

void RestApi::logout(const HttpRequest& req, const TokenClaims& who, Reply done) {
    HttpResponse err;
    const auto body = body_object(req, err);
    if (!body) return done(err);
    std::string token, refresh_token, error;
    if (!read_string(*body, "token", token, error) || !read_string(*body, "refresh_token", refresh_token, error))
        return done(bad(error));
    // Every token of a sign-in has expired by then.
    const int64_t until = now_s() + _p.config.refresh_lifetime_s;
    // The session that made the call is revoked even when the body is empty; tokens in the body
    // can only add to that.
    _p.accounts.revoke_session(who.sid, until);
    for (const auto& [text, typ] : {std::pair{&token, "session"}, std::pair{&refresh_token, "refresh"}}) {
        if (text->empty()) continue;
        // A token in the body may come from another sign-in of the same user, and that one is
        // ended too. A token that is invalid or belongs to someone else is skipped without an
        // error.
        if (const auto c = _p.tokens.verify(*text, typ); c && c->uid == who.uid && c->sid != who.sid)
            _p.accounts.revoke_session(c->sid, until);
    }
    done(json_response(json::object()));
}

HttpResponse RestApi::get_account(const TokenClaims& who) {
    const auto user = _p.accounts.by_id(who.uid);
    if (!user) return error_response(404, grpc::not_found, "account not found");
    return json_response(json{{"user", user_json(*user)}, {"email", user->email}});
}

HttpResponse RestApi::put_account(const HttpRequest& req, const TokenClaims& who) {
    HttpResponse err;
    const auto body = body_object(req, err);
    if (!body) return err;
    std::optional<std::string> display_name, avatar_url;
    std::string error;
    for (auto [key, target, limit] : {std::tuple{"display_name", &display_name, k_max_display_name},
                                      std::tuple{"avatar_url", &avatar_url, k_max_avatar_url}}) {
        // A missing or null field leaves its optional unset, while an empty string is passed on as
        // a value.
        if (!body->contains(key) || body->at(key).is_null()) continue;
        std::string v;
        if (!read_string(*body, key, v, error)) return bad(error);
        // Counts bytes, not characters. Both fields are checked before the update below, so a bad
        // `avatar_url` also keeps a good `display_name` from being stored.
        if (v.size() > limit) return bad(std::string(key) + " is too long");
        *target = std::move(v);
    }
    _p.accounts.update_profile(who.uid, display_name, avatar_url, now_s());
    return json_response(json::object());
}

HttpResponse RestApi::list_friends(const HttpRequest& req, const TokenClaims& who) {
    int limit = k_friend_page;
    if (const auto l = param(req, "limit")) {
        const auto v = parse_int64_text(*l);
        // Out-of-range limits are refused, not clamped: 0 and 101 both give an error.
        if (!v || *v < 1 || *v > k_friend_page) return bad("limit must be 1 to 100");
        limit = static_cast<int>(*v);
    }
    int64_t after = 0;
    if (const auto c = param(req, "cursor"); c && !c->empty()) {
        const auto text = base64url_decode(*c);
        // A cursor is the base64url form of "f:" and a sequence number, so "f:42" continues after
        // 42. An empty cursor counts as none and starts at the first page.
        const auto seq = text && text->rfind("f:", 0) == 0 ? parse_int64_text(text->substr(2)) : std::nullopt;
        if (!seq || *seq < 0) return bad("invalid cursor");
        after = *seq;
    }
    // One extra row shows whether another page follows. With a limit of 2, three rows are asked
    // for; if three come back, the third is dropped and the cursor is built from the second.
    auto rows = _p.accounts.friends(who.uid, after, limit + 1);
    const bool more = static_cast<int>(rows.size()) > limit;
    if (more) rows.resize(static_cast<size_t>(limit));
    json list = json::array();
    for (const FriendRow& r : rows)
        list.push_back({{"user", user_json(r.user)}, {"state", r.state}, {"update_time", rfc3339(r.update_time)}});
    json reply = {{"friends", std::move(list)}};
    if (more) reply["cursor"] = base64url_encode("f:" + std::to_string(rows.back().seq));
    return json_response(reply);
}

HttpResponse RestApi::change_friends(const HttpRequest& req, const TokenClaims& who, bool add) {
    const auto ids = params(req, "ids");
    if (ids.empty()) return bad("ids are required");
    if (ids.size() > k_max_ids) return bad("at most 100 ids at once");
    // The whole list is checked before the first change, so an unknown id in third place leaves
    // the first two untouched. Removal goes through the same checks.
    for (const std::string& id : ids) {
        if (!is_uuid(id)) return bad("ids must be user ids");
        if (id == who.uid) return bad("you cannot be your own friend");
        if (!_p.accounts.by_id(id)) return error_response(404, grpc::not_found, "user not found");
    }
    for (const std::string& id : ids) {
        if (add) _p.accounts.add_friend(who.uid, id, now_s());
        else _p.accounts.remove_friend(who.uid, id);
    }
    return json_response(json::object());
}

HttpResponse RestApi::get_users(const HttpRequest& req) {
    const auto names = params(req, "usernames");
    if (names.size() > k_max_ids) return bad("at most 100 names at once");
    json users = json::array();
    // Names without an account are skipped, so the answer can be shorter than the request. No
    // names at all gives an empty list.
    for (const std::string& name : names)
        if (const auto u = _p.accounts.by_username(name)) users.push_back(user_json(*u));
    return json_response(json{{"users", std::move(users)}});
}

HttpResponse RestApi::rpc(const HttpRequest& req, const TokenClaims& who, const std::string& id) {
    if (id != "velk_invitation") return error_response(404, grpc::not_found, "function not found");
    // Presence is what counts: unwrap=false switches it on as well.
    const bool unwrap = param(req, "unwrap").has_value();
    json args = json::object();
    if (!req.body.empty()) {
        JsonParse p = parse_json(req.body);
        if (!p.value) return bad("the body is not valid JSON: " + p.error);
        if (unwrap) {
            args = std::move(*p.value);
        } else {
            // The wrapped form: the payload's JSON travels as a JSON text.
            if (!p.value->is_string()) return bad("the body must be a JSON text holding the payload");
            // Parsed twice: the body "{\"a\":1}" is first a JSON text, and its content is then the
            // object {"a":1}.
            JsonParse inner = parse_json(p.value->get_ref<const std::string&>());
            if (!inner.value) return bad("the payload is not valid JSON: " + inner.error);
            args = std::move(*inner.value);
        }
    }
    const Invitations::Result r = _p.invitations.command(who.uid, args);
    if (r.status != 200) return error_response(r.status, r.grpc_code, r.message);
    // The reply mirrors the request: plain JSON when unwrapped, otherwise the record as a JSON
    // text inside `payload`.
    if (unwrap) return json_response(r.record);
    return json_response(json{{"id", id}, {"payload", r.record.dump()}});
}

}  // namespace velk::server
