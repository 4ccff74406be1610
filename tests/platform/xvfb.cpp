#include "xvfb.h"

// Before Xlib, whose macros (CursorShape) clash with the engine's names.
#include "engine/platform/window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace velk::test {
namespace {

struct Server {
    pid_t pid = -1;
    bool ok = false;
    std::string error;

    Server() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            ok = true;
            return;
        }
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            error = "no DISPLAY and no /usr/bin/Xvfb";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            error = "pipe failed";
            return;
        }
        pid = fork();
        if (pid == 0) {
            // Xvfb writes the display number it chose to the given descriptor.
            close(fds[0]);
            if (fds[1] != 3) {
                dup2(fds[1], 3);
                close(fds[1]);
            }
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten",
                  "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        std::size_t got = 0;
        while (got < sizeof(buf) - 1) {
            ssize_t n = read(fds[0], buf + got, sizeof(buf) - 1 - got);
            if (n <= 0) break;
            got += std::size_t(n);
            if (std::memchr(buf, '\n', got)) break;
        }
        close(fds[0]);
        if (got == 0) {
            error = "Xvfb did not start";
            return;
        }
        std::string display = ":" + std::string(buf, std::strcspn(buf, "\n"));
        setenv("DISPLAY", display.c_str(), 1);
        ok = true;
    }
    ~Server() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace

bool DisplayForTests::ensure(std::string* why_not) {
    static Server server;
    if (!server.ok && why_not) *why_not = server.error;
    return server.ok;
}

bool x_move_pointer(int x, int y) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    int ev_base, err_base, major, minor;
    bool ok = XTestQueryExtension(dpy, &ev_base, &err_base, &major, &minor);
    if (ok) {
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
        XSync(dpy, False);
    }
    XCloseDisplay(dpy);
    return ok;
}

bool x_click_and_type(const char* key_name) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    int ev_base, err_base, major, minor;
    bool ok = XTestQueryExtension(dpy, &ev_base, &err_base, &major, &minor);
    if (ok) {
        KeyCode key = XKeysymToKeycode(dpy, XStringToKeysym(key_name));
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XTestFakeKeyEvent(dpy, key, True, CurrentTime);
        XTestFakeKeyEvent(dpy, key, False, CurrentTime);
        XSync(dpy, False);
    }
    XCloseDisplay(dpy);
    return ok;
}

bool x_click() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    int ev_base, err_base, major, minor;
    bool ok = XTestQueryExtension(dpy, &ev_base, &err_base, &major, &minor);
    if (ok) {
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XSync(dpy, False);
    }
    XCloseDisplay(dpy);
    return ok;
}

bool x_type_keys(const char* const* key_names, int count) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    int ev_base, err_base, major, minor;
    bool ok = XTestQueryExtension(dpy, &ev_base, &err_base, &major, &minor);
    for (int i = 0; ok && i < count; ++i) {
        KeyCode key = XKeysymToKeycode(dpy, XStringToKeysym(key_names[i]));
        if (!key) {
            ok = false;
            break;
        }
        XTestFakeKeyEvent(dpy, key, True, CurrentTime);
        XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    }
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return ok;
}

namespace {

// Runs fn on a display with XTest, then flushes; false without one.
template <class F>
bool with_xtest(F&& fn) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    int ev_base, err_base, major, minor;
    bool ok = XTestQueryExtension(dpy, &ev_base, &err_base, &major, &minor);
    if (ok) {
        fn(dpy);
        XSync(dpy, False);
    }
    XCloseDisplay(dpy);
    return ok;
}

}  // namespace

bool x_button(int button, bool down) {
    return with_xtest([&](Display* dpy) { XTestFakeButtonEvent(dpy, unsigned(button), down, CurrentTime); });
}

bool x_wheel(int notches) {
    // X reports the wheel as buttons 4 (up) and 5 (down), one click per notch.
    return with_xtest([&](Display* dpy) {
        unsigned b = notches > 0 ? 4 : 5;
        for (int i = 0; i < std::abs(notches); ++i) {
            XTestFakeButtonEvent(dpy, b, True, CurrentTime);
            XTestFakeButtonEvent(dpy, b, False, CurrentTime);
        }
    });
}

bool x_key(const char* key_name, bool down) {
    return with_xtest([&](Display* dpy) {
        KeyCode key = XKeysymToKeycode(dpy, XStringToKeysym(key_name));
        XTestFakeKeyEvent(dpy, key, down, CurrentTime);
    });
}

std::unique_ptr<Window> open_window(glm::ivec2 size, std::string* why_not, bool* no_display) {
    *no_display = !DisplayForTests::ensure(why_not);
    if (*no_display) return nullptr;
    WindowOptions o;
    o.size = size;
    o.vsync = false;
    return Window::create(o, why_not);
}

}  // namespace velk::test

// Leaks inside system libraries that the window pulls in (the session bus
// client), not ours to fix.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
