// velk: the game. Opens a 1280 x 720 window (or runs headless) with the
// application root and plays until the player leaves.
#include <cstdio>

#include "app/velk_app.h"
#include "engine/core/switches.h"

int main(int argc, char** argv) {
    velk::ParsedArgs args = velk::parse_args(argc, argv);
    if (!args.run) {
        std::fputs(args.message.c_str(), args.exit_code == 0 ? stdout : stderr);
        return args.exit_code;
    }
    velk::CommandLine::set(argc, argv);
    std::string error;
    auto app = velk::VelkApp::create(args.options, &error);
    if (!app) {
        std::fprintf(stderr, "velk: cannot open the game window: %s\n", error.c_str());
        std::fprintf(stderr, "velk: a display and OpenGL 3.3 (or OpenGL ES 3.0) are needed; "
                             "`velk --headless` runs without them\n");
        return 1;
    }
    return app->run(args.options.frames);
}
