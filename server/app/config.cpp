/*
 * Builds the server's settings from defaults, a JSON file and command-line flags. `load_config`
 * reads all flags first and keeps them aside, applies the file over the defaults, then lays the
 * flags on top and has `check_config` judge the result. The first problem ends the work with an
 * error text, and a config is handed out only when that text is empty.
 */
#include "server/app/config.h"

#include "server/auth/password.h"
#include "server/wire/json_input.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef VELK_SERVER_KEY
#error "VELK_SERVER_KEY must be set by the build"
#endif

namespace velk::server {

// The key is fixed when the server is compiled; the build stops with an error if the macro is
// missing.
std::string default_server_key() { return VELK_SERVER_KEY; }

std::string default_data_dir() {
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and HOME is used. With HOME unset
    // or empty the path starts at the current folder: ./.local/share/velk-server.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/velk-server";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/velk-server";
}

std::string usage() {
    return "usage: velk_server [--config FILE] [--bind ADDR] [--port N] [--data-dir DIR] [--server-key KEY]\n"
           "                   [--tls-cert FILE --tls-key FILE]\n"
           "  --config FILE     JSON settings (flags win over it)\n"
           "  --bind ADDR       address to listen on (default 127.0.0.1)\n"
           "  --port N          port, 0 for any free one (default 7350)\n"
           "  --data-dir DIR    folder of the database and signing secret\n"
           "  --server-key KEY  key of the calls made before a session\n"
           "  --tls-cert FILE, --tls-key FILE  serve TLS with this certificate chain and key\n";
}

namespace {

// Overwrites the fields that `j` names. Keys not listed here are ignored without an error. On
// failure `c` may already be partly changed, so the caller must drop it.
bool apply_json(ServerConfig& c, const json& j, std::string& error) {
    if (!j.is_object()) {
        error = "the config file must hold a JSON object";
        return false;
    }
    auto text = [&](const char* key, std::string& out) { return read_string(j, key, out, error); };
    auto integer = [&](const char* key, auto& out) {
        // Starts from the current value, so a field that `read_int64` leaves alone is written back
        // unchanged.
        int64_t v = static_cast<int64_t>(out);
        if (!read_int64(j, key, v, error)) return false;
        out = static_cast<std::remove_reference_t<decltype(out)>>(v);
        // Converting back shows whether the value fitted the field. 4294967297 put into a 32-bit
        // int becomes 1, which differs from the input and is refused. Whether a fitting value
        // makes sense is left to `check_config`: port 70000 passes here.
        if (static_cast<int64_t>(out) != v) {
            error = std::string("field \"") + key + "\" is out of range";
            return false;
        }
        return true;
    };
    auto real = [&](const char* key, double& out) {
        const auto it = j.find(key);
        // A missing or null field keeps the value it had. Whole numbers are accepted too, so 30
        // works as well as 30.0.
        if (it == j.end() || it->is_null()) return true;
        if (!it->is_number()) {
            error = std::string("field \"") + key + "\" must be a number";
            return false;
        }
        out = it->get<double>();
        return true;
    };
    // The chain stops at the first field that fails, so `error` describes that one. A new setting
    // needs an entry here, or the file cannot set it.
    return text("bind", c.bind) && integer("port", c.port) && text("data_dir", c.data_dir) &&
           text("server_key", c.server_key) && text("tls_cert", c.tls_cert) && text("tls_key", c.tls_key) &&
           integer("session_lifetime_s", c.session_lifetime_s) && integer("refresh_lifetime_s", c.refresh_lifetime_s) &&
           integer("invitation_ttl_s", c.invitation_ttl_s) && integer("rematch_ttl_s", c.rematch_ttl_s) &&
           real("turn_limit_s", c.turn_limit_s) && real("turn_grace_s", c.turn_grace_s) &&
           integer("password_iterations", c.password_iterations) && integer("hash_workers", c.hash_workers) &&
           integer("login_failures_per_email", c.login_failures_per_email) &&
           integer("login_email_window_s", c.login_email_window_s) &&
           integer("login_failures_per_address", c.login_failures_per_address) &&
           integer("login_address_window_s", c.login_address_window_s);
}

std::optional<int> parse_port(const std::string& s) {
    const auto v = parse_int64_text(s);
    if (!v || *v < 0 || *v > 65535) return std::nullopt;
    return static_cast<int>(*v);
}

}  // namespace

std::string check_config(const ServerConfig& c) {
    if (c.bind.empty()) return "the bind address is empty";
    if (c.port < 0 || c.port > 65535) return "the port must be 0 to 65535";
    if (c.server_key.empty()) return "the server key is empty";
    // The two sides differ when just one of the files is given; both set or both empty passes.
    if (c.tls_cert.empty() != c.tls_key.empty()) return "--tls-cert and --tls-key go together";
    // Logout in the REST API relies on this order: it keeps a revoked session id for the refresh
    // lifetime, which must outlast the session tokens as well.
    if (c.session_lifetime_s < 60 || c.refresh_lifetime_s < c.session_lifetime_s)
        return "token lifetimes: the session at least 60 s, the refresh at least the session's";
    if (c.invitation_ttl_s < 1 || c.rematch_ttl_s < 1) return "time-to-live settings must be at least 1 s";
    // Written as "not within the range" so that NaN, for which every comparison is false, is
    // refused too.
    if (!(c.turn_limit_s >= 1.0 && c.turn_limit_s <= 3600.0) || !(c.turn_grace_s >= 0.0 && c.turn_grace_s <= 60.0))
        return "the turn limit must be 1 to 3600 s and the grace 0 to 60 s";
    if (c.password_iterations < password::k_min_iterations)
        return "password_iterations must be at least " + std::to_string(password::k_min_iterations);
    if (c.hash_workers < 1 || c.hash_workers > 64) return "hash_workers must be 1 to 64";
    if (c.login_failures_per_email < 1 || c.login_failures_per_address < 1 || c.login_email_window_s < 1 ||
        c.login_address_window_s < 1)
        return "login limits must be positive";
    return {};
}

ConfigResult load_config(const std::vector<std::string>& args) {
    ConfigResult r;
    ServerConfig c;
    // The struct leaves this field empty, so the built-in key is set before the file and the flags
    // can replace it.
    c.server_key = default_server_key();
    // Optionals tell a flag that was not given from one given an empty value. A repeated flag
    // keeps its last value.
    std::optional<std::string> config_file, bind, data_dir, key, cert, tls_key;
    std::optional<int> port;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            r.help = true;
            return r;
        }
        std::string value;
        std::string name = a;
        // Accepts both --port=8080 and --port 8080. The split is at the first '=', so a value may
        // itself contain one.
        if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // Takes the next argument whatever it looks like, so in "--bind --help" the second
            // word is the address and no help is shown.
            value = args[++i];
        } else {
            r.error = a.rfind("--", 0) == 0 ? "missing value for " + a : "unknown argument " + a;
            return r;
        }
        if (name == "--config") config_file = value;
        else if (name == "--bind") bind = value;
        else if (name == "--data-dir") data_dir = value;
        else if (name == "--server-key") key = value;
        else if (name == "--tls-cert") cert = value;
        else if (name == "--tls-key") tls_key = value;
        else if (name == "--port") {
            port = parse_port(value);
            if (!port) {
                r.error = "--port needs a number from 0 to 65535";
                return r;
            }
        } else {
            r.error = "unknown argument " + name;
            return r;
        }
    }
    // Read after all the flags, so the position of --config on the command line does not matter.
    if (config_file) {
        std::ifstream in(*config_file, std::ios::binary);
        if (!in) {
            r.error = "cannot read the config file " + *config_file;
            return r;
        }
        std::stringstream text;
        text << in.rdbuf();
        const auto parsed = parse_json(text.str());
        if (!parsed.value) {
            r.error = "the config file " + *config_file + ": " + parsed.error;
            return r;
        }
        if (!apply_json(c, *parsed.value, r.error)) {
            r.error = "the config file " + *config_file + ": " + r.error;
            return r;
        }
    }
    // With port 8000 in the file and --port 9000 on the command line, 9000 is used.
    if (bind) c.bind = *bind;
    if (port) c.port = *port;
    if (data_dir) c.data_dir = *data_dir;
    if (key) c.server_key = *key;
    if (cert) c.tls_cert = *cert;
    if (tls_key) c.tls_key = *tls_key;
    // Filled in last, so an empty folder from the file or from a flag also falls back to the
    // default.
    if (c.data_dir.empty()) c.data_dir = default_data_dir();
    r.error = check_config(c);
    if (r.error.empty()) r.config = c;
    return r;
}

}  // namespace velk::server
