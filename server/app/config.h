#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velk::server {

// Every setting of the server. Flags beat the JSON config file, which beats
// these defaults.
struct ServerConfig {
    std::string bind = "127.0.0.1";
    int port = 7350;  // 0 picks a free port
    std::string data_dir;  // empty: a folder in the XDG data home
    std::string server_key;  // gates the calls made before a session; public
    std::string tls_cert, tls_key;  // both or neither

    int64_t session_lifetime_s = 3600;
    int64_t refresh_lifetime_s = 7 * 24 * 3600;
    int64_t invitation_ttl_s = 60;
    int64_t rematch_ttl_s = 30;
    double turn_limit_s = 30.0;
    double turn_grace_s = 1.5;
    int password_iterations = 600000;  // never below 100 000
    int hash_workers = 2;
    int login_failures_per_email = 5;
    int64_t login_email_window_s = 300;
    int login_failures_per_address = 20;
    int64_t login_address_window_s = 60;
};

// The server key the client is built with, the default of `server_key`.
std::string default_server_key();
// $XDG_DATA_HOME/velk-server, or ~/.local/share/velk-server.
std::string default_data_dir();

struct ConfigResult {
    std::optional<ServerConfig> config;
    std::string error;  // why not, for the usage message
    bool help = false;
};
// Reads the command line (args without the program name), and the config
// file it names, over the defaults; checks every value.
ConfigResult load_config(const std::vector<std::string>& args);
std::string usage();
// Checks ranges of a finished config; empty when fine.
std::string check_config(const ServerConfig& c);

}  // namespace velk::server
