#pragma once
// A display for window tests: the one in DISPLAY, or a private Xvfb started
// for this test process and stopped at its end.
#include <sys/types.h>

#include <memory>
#include <string>

#include <glm/vec2.hpp>

namespace velk {
class Window;
}

namespace velk::test {

// A private Xvfb on a display number that no other test process holds; it
// stops with this object and dies with the process that started it, even
// when that crashes.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return !_display.empty(); }
    const std::string& display() const { return _display; }  // ":N"
    const std::string& error() const { return _error; }
    pid_t pid() const { return _pid; }

private:
    bool start(int display_number);

    std::string _display, _error;
    pid_t _pid = -1;
    int _lock_fd = -1;
};

class DisplayForTests {
public:
    // True when a display can be used; else why_not says why.
    static bool ensure(std::string* why_not);
};

// A window of the given size without vsync on that display. Empty with
// why_not said when there is none: no_display tells a missing display (a
// reason to skip) from a window that could not be made (a failure).
std::unique_ptr<Window> open_window(glm::ivec2 size, std::string* why_not, bool* no_display);

// Real input through the X server (XTest): the pointer moved to a desktop
// point; a click of the left button there, then a key typed by its name
// ("k"). False when the server has no XTest.
bool x_move_pointer(int x, int y);
bool x_click_and_type(const char* key_name);
// A click of the left button where the pointer is; keys typed one after the
// other by their names ("a", "Tab", "Return").
bool x_click();
bool x_type_keys(const char* const* key_names, int count);
// A button (1 left, 2 middle, 3 right) pressed or released where the pointer is.
bool x_button(int button, bool down);
// Wheel notches where the pointer is: positive up (away from the user), negative down.
bool x_wheel(int notches);
// A key by its X name ("Prior", "Shift_L", "Left") pressed or released.
bool x_key(const char* key_name, bool down);

}  // namespace velk::test
