#pragma once
// The interface of one scene tree: the view it fills, input dispatch (hit
// test in reverse draw order, hover, pointer capture, keyboard focus and its
// navigation), tooltips, the translator of keys, and the frame's drawing in
// layer order. Installs itself as the tree's interface input handler.
#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/cursor_shape.h"
#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/render/canvas_batch.h"
#include "engine/text/font.h"
#include "engine/ui/control.h"

namespace velk {

class Gui {
public:
    static constexpr double TOOLTIP_DELAY = 0.5;

    explicit Gui(SceneTree& tree, glm::vec2 view_size = {1280, 720});
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // The interface installed on a tree, or null.
    static Gui* of(const SceneTree* tree);
    SceneTree& tree() const { return _tree; }

    glm::vec2 view_size() const { return _view; }
    // Re-places every top-level control by its anchors.
    void set_view_size(glm::vec2 size);

    // Keys of shown texts go through this; without one a key shows as itself.
    void set_translator(std::function<std::string(std::string_view)> fn) { _translate = std::move(fn); }
    std::string translate(std::string_view key) const;
    // Every control hears of the new language (and redraws).
    void notify_language_changed();

    // The font of controls that name none (the game sets its font stack).
    void set_default_font(std::shared_ptr<const Font> f) { _font = std::move(f); }
    std::shared_ptr<const Font> default_font() const { return _font; }
    // The system clipboard's text (the window supplies it).
    void set_clipboard_reader(std::function<std::string()> fn) { _clipboard = std::move(fn); }
    std::string clipboard_text() const { return _clipboard ? _clipboard() : std::string(); }

    // --- input -------------------------------------------------------------
    // The handler the tree calls; true when the interface used the event.
    bool handle_input(const InputEvent& event);
    // The topmost visible control under a view point that takes the mouse
    // (stop or pass), or null.
    Control* control_at(glm::vec2 p) const;
    bool is_pointer_over_control(glm::vec2 p) const { return control_at(p) != nullptr; }
    // Touches drive the pointer (phones, where no mouse events come).
    void set_touch_as_pointer(bool on) { _touch_pointer = on; }

    Control* focus_owner() const;
    Control* hovered() const;
    void set_focus(Control* c);
    void clear_focus() { set_focus(nullptr); }
    // Next focusable control in tree order (wrapping), or the nearest one in a direction.
    Control* next_focus(Control* from, bool forward) const;
    Control* focus_neighbor(Control* from, glm::vec2 dir) const;

    CursorShape cursor() const { return _cursor; }
    Signal<CursorShape> cursor_changed;
    // A text field took (true) or gave up (false) the typed text; the window
    // starts or stops the platform's text input (and a phone's keyboard).
    void request_text_input(bool on, const Rect2& where = {});
    bool text_input_active() const { return _text_input; }
    Signal<bool> text_input_changed;

    // --- frame -------------------------------------------------------------
    // Tooltip timing.
    void update(double dt);
    const std::string& tooltip() const { return _tooltip_text; }  // shown now, empty for none
    glm::vec2 tooltip_position() const { return _tooltip_pos; }
    // Draws the tooltip; the kit sets it (the engine has no font of its own).
    void set_tooltip_drawer(std::function<void(Canvas&, const std::string&, glm::vec2 pos)> fn) {
        _tooltip_drawer = std::move(fn);
    }

    // Every visible control's recording, in layer then tree order.
    void draw(CanvasBatch& out);
    // The same frame as one display list (tests, tools).
    void record(Canvas& out);

    struct Item {
        Control* control = nullptr;
        Transform2D xf;
        bool clipped = false;
        Rect2 clip;
        int layer = 0;
    };
    // The draw order of the frame.
    void collect(std::vector<Item>& out) const;

    // Called by controls.
    void control_exiting(Control* c);
    void control_focus_mode_changed(Control* c);

private:
    bool pointer_event(const InputEvent& ev, glm::vec2 pos);
    // A held drag that an ancestor of the pressed control takes over (a
    // scroll list dragged by a finger that pressed on one of its buttons).
    bool hand_over_drag(glm::vec2 pos);
    bool deliver(Control* target, const InputEvent& ev, bool always_bubble);
    void set_hover(Control* c);
    void update_cursor();
    InputEvent localised(const InputEvent& ev, Control* c) const;

    SceneTree& _tree;
    glm::vec2 _view;
    std::function<std::string(std::string_view)> _translate;
    std::function<std::string()> _clipboard;
    std::shared_ptr<const Font> _font;
    WeakRef<Control> _focus;
    WeakRef<Control> _hover;
    WeakRef<Control> _capture;
    uint32_t _buttons = 0;
    bool _touch_pointer = false;
    bool _accepted = false;
    CursorShape _cursor = CursorShape::ARROW;
    bool _text_input = false;
    double _still = 0.0;
    glm::vec2 _pointer{-1.0f};
    glm::vec2 _press_pos{0.0f};
    std::string _tooltip_text;
    glm::vec2 _tooltip_pos{0.0f};
    std::function<void(Canvas&, const std::string&, glm::vec2)> _tooltip_drawer;
    mutable std::vector<Item> _items;
    friend class Control;
};

}  // namespace velk
