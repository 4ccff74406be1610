#include "xvfb.h"

// Before Xlib, whose macros (CursorShape) clash with the engine's names.
#include "engine/platform/window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace velk::test {
namespace {

// Display numbers this helper tries, from a start spread by the process id
// so that window tests run side by side rarely meet.
constexpr int FIRST_DISPLAY = 100;
constexpr int DISPLAYS = 400;

// One display number held for this process: a lock on our own file (freed
// by the kernel whenever the process ends, however it ends) that every test
// process takes before it starts an Xvfb there. Numbers whose X lock or
// socket exist belong to someone else.
int claim_display(int n, int* lock_fd) {
    const std::string mine = "/tmp/velk-xvfb-" + std::to_string(n) + ".lock";
    int fd = open(mine.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    const std::string x_lock = "/tmp/.X" + std::to_string(n) + "-lock";
    const std::string x_socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (access(x_lock.c_str(), F_OK) == 0 || access(x_socket.c_str(), F_OK) == 0) {
        close(fd);
        return -1;
    }
    *lock_fd = fd;
    return n;
}

}  // namespace

Xvfb::Xvfb() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
        _error = "no /usr/bin/Xvfb";
        return;
    }
    const int first = int(getpid() % DISPLAYS);
    for (int i = 0; i < DISPLAYS && _display.empty(); ++i) {
        const int n = FIRST_DISPLAY + (first + i) % DISPLAYS;
        int fd = -1;
        if (claim_display(n, &fd) < 0) continue;
        if (start(n)) {
            _lock_fd = fd;
            _display = ":" + std::to_string(n);
        } else {
            close(fd);
        }
    }
    if (_display.empty() && _error.empty()) _error = "no free display number for Xvfb";
}

bool Xvfb::start(int n) {
    int fds[2];
    if (pipe(fds) != 0) {
        _error = "pipe failed";
        return false;
    }
    const pid_t parent = getpid();
    const std::string display = ":" + std::to_string(n);
    _pid = fork();
    if (_pid == 0) {
        // The server dies with the test process, even when that crashes,
        // and never holds the test's output open.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        // Xvfb writes the display number to the given descriptor once it is
        // ready; it keeps no other descriptor of the test process open.
        close(fds[0]);
        if (fds[1] != 3) {
            dup2(fds[1], 3);
            close(fds[1]);
        }
        close_range(4, ~0u, 0);
        execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-displayfd", "3", "-screen", "0", "1920x1080x24",
              "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (_pid < 0) {
        close(fds[0]);
        _error = "fork failed";
        return false;
    }
    char buf[32] = {};
    std::size_t got = 0;
    while (got < sizeof(buf) - 1) {
        ssize_t r = read(fds[0], buf + got, sizeof(buf) - 1 - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += std::size_t(r);
        if (std::memchr(buf, '\n', got)) break;
    }
    close(fds[0]);
    if (got == 0) {
        // It gave up (the number was taken after all): reap it and try the next.
        waitpid(_pid, nullptr, 0);
        _pid = -1;
        _error = "Xvfb did not start";
        return false;
    }
    _error.clear();
    return true;
}

Xvfb::~Xvfb() {
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
    }
    if (_lock_fd >= 0) close(_lock_fd);
}

namespace {

// The display in DISPLAY, else a private Xvfb for the whole process.
struct Server {
    std::unique_ptr<Xvfb> xvfb;
    bool ok = false;
    std::string error;

    Server() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            ok = true;
            return;
        }
        xvfb = std::make_unique<Xvfb>();
        ok = xvfb->ok();
        if (ok)
            setenv("DISPLAY", xvfb->display().c_str(), 1);
        else
            error = "no DISPLAY, and " + xvfb->error();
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
