#pragma once
// Turns SDL's events into the engine's input events. Holds the little state
// the translation needs (held buttons, modifiers, finger indices, the pixel
// scale), so it can be fed hand-made events in tests without a window.
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/platform/double_tap.h"

namespace velk {

// Key codes of the engine from SDL's scancodes and keycodes.
Key key_from_scancode(SDL_Scancode code);
Key key_from_keycode(SDL_Keycode code);
Modifiers modifiers_from_sdl(std::uint16_t kmod);

class InputTranslator {
public:
    // Window size in pixels (touch coordinates are fractions of it) and the
    // factor from SDL's window coordinates to pixels (high-density screens).
    void set_window_size(int width_px, int height_px);
    void set_pixel_scale(float scale) { _scale = scale; }

    // Appends what the event means to out; returns a new window size in
    // pixels when the event was a resize.
    std::optional<Vec2f> translate(const SDL_Event& ev, std::vector<InputEvent>& out);

    uint32_t button_mask() const { return _buttons; }
    Vec2f mouse_position() const { return _mouse; }

private:
    int finger_index(SDL_FingerID id, bool add);
    void release_finger(SDL_FingerID id);
    Vec2f finger_position(float fx, float fy) const;

    float _scale = 1.0f;
    int _width = 1;
    int _height = 1;
    uint32_t _buttons = 0;
    Modifiers _mods;
    Vec2f _mouse;
    std::vector<SDL_FingerID> _fingers;  // index = the finger's engine index; 0: free
    std::vector<bool> _finger_used;
    bool _key_waiting_for_text = false;
    Vec2f _wheel_sum;  // the part of a notch not yet delivered
    DoubleTapDetector _taps;
};

}  // namespace velk
