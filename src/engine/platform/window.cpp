/*
 * Starts SDL's video, opens a window with the first GL context that works, and builds the render
 * backend on it. The cached pixel size is what drawing, reading back and the event translator go
 * by; update_size refreshes it, and callers emit resized only when it really changed. Per frame,
 * events are polled, the picture is drawn and perhaps read back, then presented. The GL calls act
 * on whichever context is current, which create leaves as this window's.
 */
#include "engine/platform/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstring>

#include "engine/render/gl_backend.h"

namespace velk {
namespace {

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// SDL's video part is started with the first window and kept for the
// process: stopping it unloads the GL driver, whose own allocations would
// then show up as leaks of unknown code.
struct SdlVideo {
    static bool start(std::string* error) {
        // SDL's own mouse and touch synthesis is off in both directions. With it on, one click
        // would arrive as both mouse and touch, and TouchEmulation would add a second touch to it.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        // Android's back button then arrives as a key event instead of leaving the app.
        SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
        // SDL leaves the process's interrupt and terminate signals alone rather than turning them
        // into quit events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            set_error(error, std::string("no video: ") + SDL_GetError());
            return false;
        }
        // Game pads are optional: without them the window still works.
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        return true;
    }
};

}  // namespace

std::unique_ptr<Window> Window::create(const WindowOptions& options, std::string* error) {
    if (!SdlVideo::start(error)) return nullptr;
    // The constructor is private, so make_unique cannot reach it. From here each early return runs
    // the destructor on a half-built window, which is why that checks its handles for null.
    std::unique_ptr<Window> w(new Window());

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    // Desktop GL 3.3 core first, then GL ES 3.0 (phones, some drivers).
    struct Try {
        int profile, major, minor;
        bool gles;
    };
    const Try tries[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}};
    std::string last;
    for (const Try& t : tries) {
        // Attributes are set before the window is made because they choose its pixel format. A
        // failed attempt therefore needs a new window as well as a new context, and the reset
        // keeps its settings out of the next one.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, t.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, t.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, t.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        w->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      options.size.x, options.size.y, flags);
        if (!w->_window) {
            last = std::string("no window: ") + SDL_GetError();
            continue;
        }
        w->_context = SDL_GL_CreateContext(w->_window);
        if (w->_context) {
            w->_gles = t.gles;
            break;
        }
        last = std::string("no GL context: ") + SDL_GetError();
        SDL_DestroyWindow(w->_window);
        // Cleared so that the destructor does not destroy the same window again if the last
        // attempt fails.
        w->_window = nullptr;
    }
    // When both attempts fail, the reported reason is that of the ES attempt, the later one.
    if (!w->_context) {
        set_error(error, last);
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->_window, w->_context);
    std::string why;
    w->_backend = GlBackend::create(&why);
    if (!w->_backend) {
        set_error(error, "GL backend: " + why);
        return nullptr;
    }
    // The swap interval belongs to the current context, so this comes after SDL_GL_MakeCurrent. A
    // refusal does not fail creation; vsync() then stays false.
    w->set_vsync(options.vsync);
    w->update_size();
    // Pads already connected are opened here, later ones in poll_events.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i)) SDL_GameControllerOpen(i);
    return w;
}

// Teardown runs in reverse: the backend goes while its context is current, then the cursors, the
// context and the window. The default cursor is put back first, so no cursor is freed while it is
// showing.
Window::~Window() {
    if (_context && _window) SDL_GL_MakeCurrent(_window, _context);
    _backend.reset();
    if (_mouse_mode != MouseMode::VISIBLE) set_mouse_mode(MouseMode::VISIBLE);
    SDL_SetCursor(SDL_GetDefaultCursor());
    for (void* c : _cursors)
        if (c) SDL_FreeCursor(static_cast<SDL_Cursor*>(c));
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
}

// Reads the size in pixels and in window units, which differ on high-density displays. A drawable
// 2560 wide in a window 1280 wide gives a pixel scale of 2.0; a zero window width falls back to
// 1.0. It emits nothing itself.
void Window::update_size() {
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(_window, &pw, &ph);
    SDL_GetWindowSize(_window, &ww, &wh);
    _size = {pw, ph};
    _translator.set_window_size(pw, ph);
    _translator.set_pixel_scale(ww > 0 ? float(pw) / float(ww) : 1.0f);
}

void Window::set_size(glm::ivec2 size) {
    if (size.x <= 0 || size.y <= 0) return;
    SDL_SetWindowSize(_window, size.x, size.y);
    // _size is a cached value, so it still holds the old size after the SDL call. Since it is
    // refreshed here, a later event reporting the same size emits nothing more.
    glm::ivec2 before = _size;
    update_size();
    if (_size != before) resized.emit(_size);
}

void Window::set_fullscreen(bool on) {
    SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    glm::ivec2 before = _size;
    update_size();
    if (_size != before) resized.emit(_size);
}

bool Window::is_fullscreen() const {
    // The desktop flag includes the plain fullscreen bit, so a non-zero result covers both kinds
    // of fullscreen.
    return (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

bool Window::set_vsync(bool on) {
    bool ok = SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
    // A refused interval leaves the last accepted setting in place.
    if (ok) _vsync = on;
    return ok;
}

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(_window, title.c_str()); }

RenderBackend& Window::backend() { return *_backend; }
std::string Window::adapter_name() const { return _backend->adapter_name(); }
std::string Window::adapter_vendor() const { return _backend->adapter_vendor(); }

void Window::poll_events(std::vector<InputEvent>& out) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        // In this event, which is a device index, the form SDL_GameControllerOpen takes. The event
        // is consumed here and never reaches the translator.
        if (ev.type == SDL_CONTROLLERDEVICEADDED) {
            SDL_GameControllerOpen(ev.cdevice.which);
            continue;
        }
        // The returned size serves only as a sign that something changed; the true size is asked
        // from SDL again. Listeners of resized run inside this loop, before the remaining events
        // are translated.
        if (auto size = _translator.translate(ev, out)) {
            glm::ivec2 before = _size;
            update_size();
            if (_size != before) resized.emit(_size);
        }
    }
}

bool Window::read_screen(Image& out) const {
    if (_size.x <= 0 || _size.y <= 0) return false;
    out.create(_size.x, _size.y);
    std::vector<std::uint8_t> rows(out.pixels.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (!_gles) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _size.x, _size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::size_t stride = std::size_t(_size.x) * 4;
    // GL returns the bottom row first, so the rows are copied in reverse. At height 720, output
    // row 0 comes from row 719.
    for (int y = 0; y < _size.y; ++y)
        std::memcpy(&out.pixels[std::size_t(y) * stride], &rows[std::size_t(_size.y - 1 - y) * stride],
                    stride);
    return glGetError() == GL_NO_ERROR;
}

void Window::clear(float r, float g, float b) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, _size.x, _size.y);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

glm::ivec2 Window::position() const {
    int x = 0, y = 0;
    SDL_GetWindowPosition(_window, &x, &y);
    return {x, y};
}

void Window::present() { SDL_GL_SwapWindow(_window); }

void Window::set_cursor(CursorShape shape) {
    // Indexed by the value of CursorShape, so both must keep the same order, and the count must
    // match _cursors. Two neighbouring entries share the SIZEALL cursor.
    static constexpr SDL_SystemCursor SYSTEM[] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,   SDL_SYSTEM_CURSOR_HAND,    SDL_SYSTEM_CURSOR_CROSSHAIR,
        SDL_SYSTEM_CURSOR_WAIT,     SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENS};
    int i = static_cast<int>(shape);
    // An unknown shape shows the arrow, though cursor() still reports the shape asked for.
    if (i < 0 || i >= 10) i = 0;
    if (!_cursors[i]) _cursors[i] = SDL_CreateSystemCursor(SYSTEM[i]);
    if (_cursors[i]) SDL_SetCursor(static_cast<SDL_Cursor*>(_cursors[i]));
    _cursor_shape = shape;
}

void Window::set_text_input(bool on) {
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

bool Window::text_input() const { return SDL_IsTextInputActive() == SDL_TRUE; }

void Window::set_mouse_mode(MouseMode mode) {
    _mouse_mode = mode;
    // Relative mode reports motion without a cursor position limiting it, so only CAPTURED uses
    // it; HIDDEN just stops drawing the cursor.
    SDL_SetRelativeMouseMode(mode == MouseMode::CAPTURED ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(mode == MouseMode::VISIBLE ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace velk
