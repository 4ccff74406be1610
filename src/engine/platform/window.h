#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context (OpenGL
// ES 3.0 where core is not offered), the renderer made on that context, and
// the window's events translated into the engine's input events.
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/cursor_shape.h"
#include "engine/core/input_event.h"
#include "engine/core/signal.h"
#include "engine/platform/input_translator.h"
#include "engine/render/backend.h"
#include "engine/render/image.h"

struct SDL_Window;

namespace velk {

class GlBackend;

struct WindowOptions {
    std::string title = "Velk";
    glm::ivec2 size{1280, 720};
    bool fullscreen = false;
    bool vsync = true;
    bool resizable = true;
    bool hidden = false;
};

enum class MouseMode { VISIBLE, HIDDEN, CAPTURED };

class Window {
public:
    // Null with a reason in error when there is no display or no usable GL.
    static std::unique_ptr<Window> create(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size of the drawable area in pixels.
    glm::ivec2 size() const { return _size; }
    void set_size(glm::ivec2 size);
    void set_fullscreen(bool on);
    bool is_fullscreen() const;
    // False when the driver refuses the interval.
    bool set_vsync(bool on);
    bool vsync() const { return _vsync; }
    void set_title(const std::string& title);

    RenderBackend& backend();
    GlBackend& gl_backend() { return *_backend; }
    std::string adapter_name() const;
    std::string adapter_vendor() const;
    bool is_gles() const { return _gles; }

    // Appends the input events that arrived since the last call. A resize
    // updates size() and emits resized before the call returns.
    void poll_events(std::vector<InputEvent>& out);
    // Reads what was drawn this frame (before present), top row first.
    bool read_screen(Image& out) const;
    // Clears the window's own picture (the part no view covers).
    void clear(float r, float g, float b);
    void present();

    void set_mouse_mode(MouseMode mode);
    MouseMode mouse_mode() const { return _mouse_mode; }
    // The system's cursor of that shape over the window.
    void set_cursor(CursorShape shape);
    CursorShape cursor() const { return _cursor_shape; }
    // Typed text on or off (on a phone this shows or hides its keyboard).
    void set_text_input(bool on);
    bool text_input() const;

    // Position on the desktop, in SDL's window coordinates.
    glm::ivec2 position() const;
    SDL_Window* sdl_window() const { return _window; }

    Signal<glm::ivec2> resized;

private:
    Window() = default;
    void update_size();

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    std::unique_ptr<GlBackend> _backend;
    InputTranslator _translator;
    glm::ivec2 _size{0, 0};
    bool _vsync = false;
    bool _gles = false;
    MouseMode _mouse_mode = MouseMode::VISIBLE;
    CursorShape _cursor_shape = CursorShape::ARROW;
    void* _cursors[10] = {};  // SDL's system cursors, made on first use
};

}  // namespace velk
