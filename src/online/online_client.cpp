/*
 * Keeps the player's account session with the server and makes the REST calls for sign-in, profile
 * and friends. Calls go through _request(), which adds one renewal and one repeat after a rejected
 * token, on top of _exchange(), which does the HTTP work and turns failures into error keys. The
 * busy flag admits one account operation at a time and social_busy one friends operation. Replies
 * arrive later through _process(), so callbacks compare the generation they started with to the
 * present one: sign_out() raises it, and answers meant for the old session are then ignored.
 */
#include "online/online_client.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "engine/core/clock.h"
#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/net/codec.h"
#include "engine/net/crypto.h"
#include "engine/net/device_id.h"
#include "engine/net/secure_file.h"
#include "online/connection.h"
#include "online/json_read.h"
#include "online/match_client.h"
#include "online/presence_client.h"

namespace velk {

using nlohmann::json;

namespace {

std::string lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which a plain char holds
    // for bytes above 127 where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Cuts white space from both ends and keeps it inside; text of nothing but white space gives an
// empty string.
std::string trim(std::string_view s) {
    const auto* b = s.data();
    const auto* e = s.data() + s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(*b))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(e[-1]))) --e;
    return std::string(b, e);
}

// "Thu, 31 Dec 2026 08:00:00 GMT" -> Unix seconds; -1 when it is not that form.
int64_t parse_http_date(const std::string& text) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Three letters and the closing zero: the %3s in the format below keeps sscanf within these
    // arrays.
    char wday[4] = {}, mon[4] = {}, zone[4] = {};
    int day = 0, year = 0, h = 0, m = 0, s = 0;
    if (std::sscanf(text.c_str(), "%3s, %d %3s %d %d:%d:%d %3s", wday, &day, mon, &year, &h, &m, &s, zone) != 8)
        return -1;
    int month = -1;
    for (int i = 0; i < 12; ++i)
        if (std::string_view(mon) == months[i]) month = i;
    // A second of 60 is let through because HTTP dates may carry a leap second.
    if (month < 0 || std::string_view(zone) != "GMT" || day < 1 || day > 31 || h > 23 || m > 59 || s > 60) return -1;
    std::tm tm{};
    // The tm structure counts years from 1900, so 2026 is stored as 126, and months from 0, which
    // the index into the table already does.
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    // timegm reads the fields as UTC; mktime would shift the result by the local time zone. One
    // minute past midnight on 1 January 1970 gives 60.
    return static_cast<int64_t>(timegm(&tm));
}

// Where a path's query starts is never logged: the query may name people.
std::string path_only(const std::string& path) { return path.substr(0, path.find('?')); }

}  // namespace

OnlineClient::OnlineClient(net::NetContext& net)
    : url(connection::URL),
      legacy_url(connection::LEGACY_URL),
      endpoint(connection::URL),
      server_key(connection::KEY),
      _net(net),
      _http(std::make_unique<net::HttpClient>(net)) {
    set_process_mode(ProcessMode::ALWAYS);
}

OnlineClient::~OnlineClient() = default;

void OnlineClient::_enter_tree() {
    if (session_path.empty()) session_path = Paths::user_file("online_session.dat").string();
    // The children are made once; when the node enters the tree again, presence is already set and
    // both are kept. The tree owns them and the members are borrowed pointers.
    if (!presence) {
        auto p = std::make_unique<PresenceClient>(_net);
        p->set_name("Presence");
        presence = add_child(std::move(p));
        presence->changed.connect(this, [this] { social_changed.emit(); });
        auto mc = std::make_unique<MatchClient>();
        mc->set_name("Matches");
        // Set before add_child(), so the match client has its owner by the time it enters the
        // tree.
        mc->client = this;
        matches = add_child(std::move(mc));
    }
}

void OnlineClient::_exit_tree() {}

// Needs both the token and the account. Between the sign-in reply and the account's arrival a
// first sign-in therefore does not count yet, and a 401 in that gap starts no renewal.
bool OnlineClient::signed_in() const { return !token.empty() && account.is_object() && !account.empty(); }

// Spelled out as ASCII ranges so that the locale has no say: "ab" is too short, "ab_1" passes, and
// a letter with an accent fails.
bool OnlineClient::valid_username(std::string_view value) {
    if (value.size() < 3 || value.size() > 20) return false;
    return std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string OnlineClient::user_id() const { return jr::text(jr::at(account, "user"), "id"); }
std::string OnlineClient::username() const { return jr::text(jr::at(account, "user"), "username"); }
std::string OnlineClient::avatar_url() const { return jr::text(jr::at(account, "user"), "avatar_url"); }

// Local clock plus the offset learnt from the last readable Date header. If the server said 1060
// when the local clock stood at 1000, the offset is 60, and local 1100 gives 1160.
int64_t OnlineClient::server_unix_s() const { return unix_msec() / 1000 + _server_offset_s; }

// If the condition already holds, the action runs before this returns; otherwise _process() tests
// it once per frame. Callers must be ready for either.
void OnlineClient::_wait(std::function<bool()> until, std::function<void()> then) {
    if (until()) return then();
    _waiters.push_back({std::move(until), std::move(then)});
}

void OnlineClient::_note_date(const net::HttpResponse& response) {
    const int64_t server = parse_http_date(response.header("Date"));
    // An unreadable or absent date gives -1 and leaves the earlier offset in force.
    if (server >= 0) _server_offset_s = server - unix_msec() / 1000;
}

// ---------------------------------------------------------------- REST calls

void OnlineClient::_exchange(const std::string& path, const std::string& method, const std::string& body, bool basic,
                             ReplyDone done) {
    net::HttpRequest req;
    req.method = method;
    req.url = endpoint + path;
    req.body = body;
    req.timeout_s = 10.0;
    req.headers.emplace_back("Content-Type", "application/json");
    // Basic calls identify the application, with the server key as user name and an empty password
    // after the colon. The others read the token at this moment, so a call repeated after a
    // renewal carries the new one.
    req.headers.emplace_back("Authorization", basic ? "Basic " + net::base64_encode(server_key + ":") : "Bearer " + token);
    ErrorLog::print("online: " + method + " " + path_only(path));
    _http->request(std::move(req), [this, path, method, done = std::move(done)](const net::HttpResponse& res) {
        RestReply reply;
        if (!res.answered()) {
            ErrorLog::warning("online: " + method + " " + path_only(path) + " got no answer: " + res.error);
            reply.error = "ON_CONNECTION_ERROR";
            return done(reply);
        }
        _note_date(res);
        // Set before the body is parsed, so a 401 without a JSON body still reaches _request() as
        // a 401 and can lead to a renewal.
        reply.status = res.status;
        json data = jr::parse_object(res.body);
        if (data.is_null()) {
            ErrorLog::warning("online: " + method + " " + path_only(path) + " answered " + std::to_string(res.status) +
                              " without a JSON object");
            reply.error = "ON_SERVER_ERROR";
            return done(reply);
        }
        if (res.status >= 200 && res.status <= 299) {
            reply.ok = true;
            // A success carries status 0; callers look at ok first and use the status to tell
            // failures apart.
            reply.status = 0;
            reply.data = std::move(data);
            return done(reply);
        }
        // The order of the cases decides: a 401 is a login error whatever its text says, and the
        // email text is looked at before the plain 400. A 400 saying "Email already exists" thus
        // gives ON_EMAIL_TAKEN, not ON_INVALID_DETAILS.
        const std::string msg = lower(jr::text(data, "message"));
        if (res.status == 401) reply.error = "ON_LOGIN_ERROR";
        else if (res.status == 409 || (msg.find("username") != std::string::npos &&
                                       (msg.find("use") != std::string::npos || msg.find("exist") != std::string::npos)))
            reply.error = "ON_NAME_TAKEN";
        else if (msg.find("email") != std::string::npos && msg.find("exist") != std::string::npos)
            reply.error = "ON_EMAIL_TAKEN";
        else if (res.status == 400) reply.error = "ON_INVALID_DETAILS";
        else reply.error = "ON_SERVER_ERROR";
        ErrorLog::warning("online: " + method + " " + path_only(path) + " refused: " + std::to_string(res.status));
        done(reply);
    });
}

void OnlineClient::_request(const std::string& path, const std::string& method, const json& body, bool basic,
                            ReplyDone done, bool retry_session) {
    std::string text;
    // A GET goes out without a body; for other methods a null body is sent as an empty object.
    if (method != "GET") text = body.is_null() ? "{}" : body.dump();
    _exchange(path, method, text, basic,
              [this, path, method, body, basic, retry_session, done = std::move(done)](const RestReply& reply) {
                  // Basic calls are left out because their 401 says nothing about the token. The
                  // renewal is itself a basic call, so it cannot set off another renewal from
                  // here.
                  if (reply.ok || reply.status != 401 || basic || !retry_session || !signed_in()) return done(reply);
                  // A rejected token: renew once (after any running account
                  // operation) and repeat the call once with the new token.
                  const uint64_t gen = _generation;
                  _wait([this, gen] { return !busy || _generation != gen; },
                        [this, gen, path, method, body, basic, reply, done] {
                            // The player signed out during the wait. The call must not be repeated
                            // under whatever session exists now, so the caller gets a login error.
                            if (_generation != gen) {
                                RestReply r;
                                r.error = "ON_LOGIN_ERROR";
                                r.status = 401;
                                return done(r);
                            }
                            renew_session([this, path, method, body, basic, reply, done](bool renewed) {
                                // If the renewal fails, the caller sees the first 401. Otherwise
                                // the call is repeated with retry_session off, which makes a
                                // second 401 final instead of starting a loop.
                                if (!renewed) return done(reply);
                                _request(path, method, body, basic, done, false);
                            });
                        });
              });
}

// ------------------------------------------------------- sign-in and session

void OnlineClient::authenticate(const std::string& email_in, const std::string& password, const std::string& user,
                                int avatar, bool create, Done done) {
    if (!done) done = [](bool) {};
    if (busy) return done(false);
    const std::string name = trim(user);
    // The name is checked for new accounts alone, since signing in goes by email. All these checks
    // come before busy is set, so a refusal leaves nothing to undo.
    if (create && !valid_username(name)) {
        error_key = "ON_USERNAME_HINT";
        changed.emit();
        return done(false);
    }
    const std::string email = lower(trim(email_in));
    // Caught here without a server call: an address without an @ sign, or a password under 8
    // bytes. Email is trimmed and put in lower case; the password is sent exactly as typed.
    if (email.find('@') == std::string::npos || password.size() < 8) {
        error_key = "ON_INVALID_DETAILS";
        changed.emit();
        return done(false);
    }
    // Stays set across the whole chain of requests until _complete() or sign_out() clears it.
    busy = true;
    error_key.clear();
    changed.emit();
    const uint64_t gen = _generation;
    std::string path = std::string("/v2/account/authenticate/email?create=") + (create ? "true" : "false");
    if (create) path += "&username=" + net::percent_encode(name);
    _request(path, "POST", json{{"email", email}, {"password", password}}, true,
             [this, gen, create, name, avatar, done](const RestReply& reply) {
                 if (gen != _generation) return done(false);
                 if (!reply.ok) return _complete(reply, false, done);
                 // Stored before the next request, because the profile and account calls put this
                 // token in their header.
                 token = jr::text(reply.data, "token");
                 refresh_token = jr::text(reply.data, "refresh_token");
                 if (!create) return _load_account(gen, done);
                 // The avatar is held to 0-3, so 7 is sent as "velk-avatar:3".
                 const json profile{{"display_name", name},
                                    {"avatar_url", "velk-avatar:" + std::to_string(std::clamp(avatar, 0, 3))}};
                 _request("/v2/account", "PUT", profile, false, [this, gen, profile, done](const RestReply& put) {
                     if (gen != _generation) return done(false);
                     if (put.ok) return _load_account(gen, done);
                     // The account exists by now: sign in with it, retry the
                     // profile once and keep the profile error in view.
                     const std::string err = put.error.empty() ? "ON_SERVER_ERROR" : put.error;
                     // The error travels in the callback because _complete(), reached through the
                     // account load, clears error_key on success.
                     _load_account(gen, [this, gen, profile, err, done](bool ok) {
                         if (!ok || gen != _generation) return done(false);
                         _request("/v2/account", "PUT", profile, false, [this, gen, err, done](const RestReply& again) {
                             // Still true: the sign-in itself had succeeded before the session
                             // ended, and just the profile is left undone.
                             if (gen != _generation) return done(true);
                             if (again.ok) {
                                 // Fetches the account again so that it shows the new name and
                                 // avatar. Nobody waits for it: done(true) below has run by the
                                 // time it arrives, and a failure leaves the earlier copy in
                                 // place.
                                 _request("/v2/account", "GET", nullptr, false, [this, gen](const RestReply& acc) {
                                     if (gen != _generation || !acc.ok) return;
                                     account = acc.data;
                                     changed.emit();
                                 });
                             } else {
                                 error_key = err;
                                 changed.emit();
                             }
                             done(true);
                         });
                     });
                 });
             });
}

// Last step of signing in and of restoring. The token must be set already; the reply decides
// through _complete() whether the session stands.
void OnlineClient::_load_account(uint64_t gen, Done done) {
    _request("/v2/account", "GET", nullptr, false, [this, gen, done](const RestReply& reply) {
        if (gen != _generation) return done(false);
        _complete(reply, false, done);
    });
}

void OnlineClient::_complete(const RestReply& reply, bool preserve_socket, Done done) {
    // Cleared before the listeners and done() run, so they may start the next account operation at
    // once.
    busy = false;
    if (reply.ok) {
        account = reply.data;
        // A renewal during a match must not cut the live connection, so the new token is just
        // handed over. A fresh sign-in, or a connection that is down, starts it anew.
        if (preserve_socket && presence && presence->connected) presence->_token = token;
        else if (presence) presence->start(endpoint, token);
        social_error.clear();
        error_key.clear();
        _session_check = 0.0;
        _write_session();
    } else {
        // A failure drops the whole session from memory but leaves the session file, so a later
        // restore() can try again, for example after a lost connection.
        token.clear();
        refresh_token.clear();
        account = json::object();
        error_key = reply.error.empty() ? "ON_SERVER_ERROR" : reply.error;
    }
    changed.emit();
    done(reply.ok);
}

// Reading and writing must arrive at the same phrase. It is built from the device id and the
// file's absolute path, so moving the file or changing the device id yields a different one.
std::string OnlineClient::_pass_phrase() const {
    std::error_code ec;
    const std::string abs = std::filesystem::absolute(session_path, ec).string();
    const std::string dev = net::device_id("/etc/machine-id", Paths::user_file("device_id").string());
    return net::crypto::sha256_hex(dev + abs + std::string(connection::SESSION_SUFFIX));
}

void OnlineClient::_write_session() {
    // The short-lived token is left out; restore() gets a new one with the refresh token. The
    // endpoint is stored so that a session is not offered to another server.
    const json doc{{"endpoint", endpoint}, {"refresh", refresh_token}};
    std::string err;
    // A failed write is logged and nothing more: the session goes on in memory but cannot be
    // restored after a restart.
    if (!net::SecureFile::write(session_path, _pass_phrase(), doc.dump(), &err))
        ErrorLog::warning("online: the session file was not written: " + err);
}

void OnlineClient::restore(Done done) {
    if (!done) done = [](bool) {};
    // Already signed in counts as success. A running operation on an account not yet loaded gives
    // false.
    if (busy || signed_in()) return done(signed_in());
    std::error_code ec;
    // No file, an unreadable one or one for another server ends quietly, without an error key, as
    // on a first start.
    if (!std::filesystem::exists(session_path, ec)) return done(false);
    const auto plain = net::SecureFile::read(session_path, _pass_phrase());
    if (!plain) return done(false);
    const json doc = jr::parse_object(*plain);
    if (doc.is_null()) return done(false);
    const std::string saved = jr::text(doc, "endpoint");
    // A session saved under the legacy address is accepted as long as the client uses its standard
    // address. Once it is restored, _write_session() stores the present endpoint, so this happens
    // once per file.
    const bool legacy = !legacy_url.empty() && endpoint == url && saved == legacy_url;
    if (saved != endpoint && !legacy) return done(false);
    const std::string saved_refresh = jr::text(doc, "refresh");
    if (saved_refresh.empty()) return done(false);
    busy = true;
    error_key.clear();
    changed.emit();
    const uint64_t gen = _generation;
    _request("/v2/account/session/refresh", "POST", json{{"token", saved_refresh}}, true,
             [this, gen, saved_refresh, done](const RestReply& reply) {
                 if (gen != _generation) return done(false);
                 if (!reply.ok) return _complete(reply, false, done);
                 token = jr::text(reply.data, "token");
                 const std::string fresh = jr::text(reply.data, "refresh_token");
                 // The server may leave out a new refresh token; the saved one then stays in use.
                 refresh_token = fresh.empty() ? saved_refresh : fresh;
                 _load_account(gen, done);
             });
}

void OnlineClient::renew_session(Done done) {
    if (!done) done = [](bool) {};
    if (!signed_in() || busy) return done(false);
    busy = true;
    const uint64_t gen = _generation;
    _request("/v2/account/session/refresh", "POST", json{{"token", refresh_token}}, true,
             [this, gen, done](const RestReply& reply) {
                 if (gen != _generation) return done(false);
                 // Cleared at once, whatever the reply, so that calls waiting in _request() can go
                 // on.
                 busy = false;
                 if (reply.ok) {
                     token = jr::text(reply.data, "token");
                     const std::string fresh = jr::text(reply.data, "refresh_token");
                     if (!fresh.empty()) refresh_token = fresh;
                     // A renewal brings tokens but no account, so the present account goes through
                     // _complete() as if just loaded. That way the new tokens reach the live
                     // connection and the session file.
                     RestReply same;
                     same.ok = true;
                     same.data = account;
                     return _complete(same, true, done);
                 }
                 // A 401 means the refresh token is no longer accepted, so the session ends. After
                 // other failures, such as no answer, the session is kept and a later check can
                 // try again.
                 if (reply.status == 401) {
                     sign_out();
                     // Has to come after sign_out(), which clears error_key. The second changed
                     // signal shows listeners the reason.
                     error_key = "ON_LOGIN_ERROR";
                     changed.emit();
                 }
                 done(false);
             });
}

void OnlineClient::sign_out() {
    // The server forgets the session too; nobody waits for its answer.
    if (!token.empty()) {
        // Built and sent before the tokens are cleared, since both the body and the header need
        // them. It uses _exchange() directly so that a 401 here cannot start a renewal.
        const std::string body = json{{"token", token}, {"refresh_token", refresh_token}}.dump();
        _exchange("/v2/session/logout", "POST", body, false, [](const RestReply&) {});
    }
    // From here on, replies to requests already under way find another generation and leave the
    // new state alone. This is also why both busy flags can be cleared without waiting.
    ++_generation;
    if (presence) presence->stop();
    friends = json::array();
    search_results = json::array();
    social_busy = false;
    social_error.clear();
    search_message.clear();
    token.clear();
    refresh_token.clear();
    account = json::object();
    busy = false;
    error_key.clear();
    std::error_code ec;
    // The error code form does not throw, so signing out without a session file is fine.
    std::filesystem::remove(session_path, ec);
    changed.emit();
    social_changed.emit();
}

// Reads the expiry from the token's middle part. A token that cannot be read counts as not due; a
// 401 then brings about the renewal instead. A missing "exp" reads as 0 and counts as due.
bool OnlineClient::_token_due(const std::string& jwt) const {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = jwt.find('.', start);
        parts.push_back(jwt.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() != 3) return false;
    std::string b64 = parts[1];
    // JWTs use the URL form of base64 without padding. The two letters are changed back and =
    // signs added up to a multiple of 4: 10 characters become 12.
    for (char& c : b64) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    while (b64.size() % 4) b64 += '=';
    const auto payload = net::base64_decode(b64);
    if (!payload) return false;
    const json claims = jr::parse_object(*payload);
    if (claims.is_null()) return false;
    const double exp = jr::number(claims, "exp", 0.0);
    // Compared with the server's time, so a wrong local clock does not matter. With a margin of 60
    // s, say, a token that expires at 1000 is due from 941.
    return exp < static_cast<double>(server_unix_s()) + RENEW_MARGIN_S;
}

void OnlineClient::_process(double delta) {
    // Gives the network its turn each frame; it comes first so that the waiters below see flags
    // just changed by a reply.
    _net.poll();
    if (!_waiters.empty()) {
        // Ready waiters are taken out of the list before any of them runs, because an action may
        // call _wait() again and add to _waiters, which would invalidate the iterator.
        std::vector<Waiter> ready;
        for (auto it = _waiters.begin(); it != _waiters.end();) {
            if (it->until()) {
                ready.push_back(std::move(*it));
                it = _waiters.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& w : ready) w.then();
    }
    // The check time stands still while an operation runs, so a renewal is not started in the
    // middle of one.
    if (!signed_in() || busy || social_busy) return;
    _session_check += delta;
    if (_session_check < TOKEN_CHECK_S) return;
    _session_check = 0.0;
    if (_token_due(token)) renew_session();
}

// ------------------------------------------------------------------- friends

void OnlineClient::refresh_friends(Done done) {
    if (!done) done = [](bool) {};
    if (!signed_in() || social_busy) return done(false);
    social_busy = true;
    social_error.clear();
    social_changed.emit();
    // The pages gather in a shared list that lives as long as a callback holds it, so friends
    // keeps its old content until the last page is in.
    _friends_page(_generation, "", std::make_shared<json>(json::array()), done);
}

void OnlineClient::_friends_page(uint64_t gen, std::string cursor, std::shared_ptr<json> got, Done done) {
    std::string path = "/v2/friend?limit=" + std::to_string(FRIENDS_PAGE);
    // The first page has an empty cursor and leaves the parameter out.
    if (!cursor.empty()) path += "&cursor=" + net::percent_encode(cursor);
    _request(path, "GET", nullptr, false, [this, gen, got, done](const RestReply& reply) {
        if (gen != _generation) return done(false);
        if (!reply.ok) {
            // A failure on any page ends the whole refresh: the pages gathered so far are dropped
            // and the old list stays.
            social_busy = false;
            social_error = reply.error.empty() ? "ON_SERVER_ERROR" : reply.error;
            social_changed.emit();
            return done(false);
        }
        for (const json& f : jr::list(reply.data, "friends"))
            if (f.is_object()) got->push_back(f);
        const std::string next = jr::text(reply.data, "cursor");
        // A cursor in the reply means more pages follow; social_busy stays set until the one
        // without a cursor.
        if (!next.empty()) return _friends_page(gen, next, got, done);
        friends = std::move(*got);
        // State 0 marks a friendship both sides have accepted. Just those ids go to the presence
        // client; requests still open are left out.
        std::vector<std::string> mutual;
        for (const json& f : friends)
            if (jr::integer(f, "state", 0) == 0) {
                const std::string id = jr::text(jr::at(f, "user"), "id");
                if (!id.empty()) mutual.push_back(id);
            }
        if (presence) presence->watch(mutual);
        social_busy = false;
        social_changed.emit();
        done(true);
    });
}

void OnlineClient::search_player(const std::string& username_in, Done done) {
    if (!done) done = [](bool) {};
    if (!signed_in() || social_busy) return done(false);
    // Cleared before the name is checked, so a refused name does not leave the results of an
    // earlier search on view.
    search_results = json::array();
    search_message.clear();
    const std::string name = trim(username_in);
    if (!valid_username(name)) {
        social_error = "ON_USERNAME_HINT";
        social_changed.emit();
        return done(false);
    }
    social_busy = true;
    social_error.clear();
    social_changed.emit();
    const uint64_t gen = _generation;
    _request("/v2/user?usernames=" + net::percent_encode(name), "GET", nullptr, false,
             [this, gen, done](const RestReply& reply) {
                 if (gen != _generation) return done(false);
                 social_busy = false;
                 if (reply.ok) {
                     // The player's own entry is skipped, so searching for oneself ends in
                     // FR_NOT_FOUND.
                     const std::string self = user_id();
                     for (const json& u : jr::list(reply.data, "users"))
                         if (u.is_object() && jr::text(u, "id") != self) search_results.push_back(u);
                     if (search_results.empty()) search_message = "FR_NOT_FOUND";
                 } else {
                     social_error = reply.error.empty() ? "ON_SERVER_ERROR" : reply.error;
                 }
                 social_changed.emit();
                 done(reply.ok);
             });
}

void OnlineClient::change_friend(const std::string& id, bool remove, Done done) {
    if (!done) done = [](bool) {};
    // An empty id or the player's own is turned away before any request is made.
    if (!signed_in() || social_busy || id.empty() || id == user_id()) return done(false);
    social_busy = true;
    social_error.clear();
    social_changed.emit();
    const uint64_t gen = _generation;
    _request("/v2/friend?ids=" + net::percent_encode(id), remove ? "DELETE" : "POST", json::object(), false,
             [this, gen, done](const RestReply& reply) {
                 if (gen != _generation) return done(false);
                 // Must be cleared before refresh_friends() below, which refuses to start while it
                 // is set.
                 social_busy = false;
                 if (!reply.ok) {
                     social_error = reply.error.empty() ? "ON_SERVER_ERROR" : reply.error;
                     social_changed.emit();
                     return done(false);
                 }
                 // Passes done on, so the caller hears back after the list has been loaded again,
                 // with the outcome of that load.
                 refresh_friends(done);
             });
}

// Looks in the list as last loaded. The -1 for a stranger is needed because 0 already stands for a
// mutual friend.
int OnlineClient::relationship(const std::string& id) const {
    for (const json& f : friends)
        if (jr::text(jr::at(f, "user"), "id") == id) return jr::integer(f, "state", 0);
    return -1;
}

}  // namespace velk
