/*
 * Turns the arguments into a configuration and runs the server until SIGINT or SIGTERM arrives.
 * The exit code is 0 for help or a normal stop, 1 for an exception and 2 for bad arguments. Log
 * lines go to stderr, while the listening address goes to stdout.
 */
#include "server/app/config.h"
#include "server/net/server.h"

#include <csignal>
#include <iostream>

#include <boost/asio/signal_set.hpp>

int main(int argc, char** argv) {
    using namespace velk::server;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ConfigResult cfg = load_config(args);
    if (cfg.help) {
        std::cout << usage();
        return 0;
    }
    if (!cfg.config) {
        std::cerr << "velk_server: " << cfg.error << "\n" << usage();
        return 2;
    }
    try {
        static velk::SystemClock clock;
        Server server(*cfg.config, clock, [](const std::string& line) { std::cerr << line << "\n"; });
        server.listen();
        // Declared after the server, so it is destroyed before the server whose io() it uses.
        boost::asio::signal_set signals(server.io(), SIGINT, SIGTERM);
        signals.async_wait([&](const boost::system::error_code& ec, int) {
            if (!ec) server.stop();
        });
        std::cout << "listening on " << server.bound_address() << ":" << server.port() << std::endl;
        server.run();
        std::cerr << "velk_server: stopped\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velk_server: " << e.what() << "\n";
        return 1;
    }
}
