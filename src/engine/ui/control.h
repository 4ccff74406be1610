#pragma once
// Control: the node of the 2D interface. A rectangle placed by anchors and
// offsets in its parent (or in the view), a minimum size that containers
// honour, a scale, visibility, how it takes the mouse and the focus, a
// cursor, a tooltip and its own recorded drawing.
#include <glm/vec2.hpp>
#include <string>
#include <string_view>

#include "engine/core/cursor_shape.h"
#include "engine/core/node.h"
#include "engine/ui/canvas.h"

namespace velk {

class Gui;

enum class MouseFilter { STOP, PASS, IGNORE };
enum class FocusMode { NONE, CLICK, ALL };

// Size flags inside containers.
enum SizeFlag : int { SIZE_SHRINK_BEGIN = 0, SIZE_FILL = 1, SIZE_EXPAND = 2, SIZE_SHRINK_CENTER = 4, SIZE_SHRINK_END = 8 };

enum class Side { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };

enum class LayoutPreset { TOP_LEFT, FULL_RECT, CENTER };

// What a control is told about (through _notification, in this order of the enum).
enum class ControlNote {
    ENTER_TREE,
    RESIZED,
    FOCUS_ENTER,
    FOCUS_EXIT,
    MOUSE_ENTER,
    MOUSE_EXIT,
    TRANSLATION_CHANGED,
    VISIBILITY_CHANGED,
};

class Control : public Node {
public:
    explicit Control(std::string name = {});
    ~Control() override;

    // --- placement ---------------------------------------------------------
    glm::vec2 position() const { return _pos; }
    glm::vec2 size() const { return _size; }
    Rect2 rect() const { return {_pos, _size}; }
    // Size is never below the combined minimum size.
    void set_position(glm::vec2 p);
    void set_size(glm::vec2 s);
    void set_rect(const Rect2& r);

    float anchor(Side s) const { return _anchor[int(s)]; }
    float offset(Side s) const { return _offset[int(s)]; }
    void set_anchor(Side s, float v);
    void set_offset(Side s, float v);
    // Anchors and offsets of a preset; FULL_RECT fills the parent.
    void set_anchors_and_offsets_preset(LayoutPreset p);
    // Places the rectangle from anchors and offsets in the parent's size.
    void apply_anchors();

    glm::vec2 scale() const { return _scale; }
    void set_scale(glm::vec2 s);

    glm::vec2 custom_minimum_size() const { return _custom_min; }
    void set_custom_minimum_size(glm::vec2 s);
    // max(custom minimum, the control's own minimum).
    glm::vec2 get_combined_minimum_size() const;
    // Tells the parent container that the minimum size may have changed.
    void update_minimum_size();

    int size_flags_horizontal = SIZE_FILL;
    int size_flags_vertical = SIZE_FILL;
    float size_flags_stretch_ratio = 1.0f;

    // The control's local to view transform (positions and scales of the
    // control chain up to its top-level control).
    Transform2D get_global_transform() const;
    Rect2 get_global_rect() const;
    glm::vec2 get_global_position() const { return get_global_transform().offset; }
    // The parent control, or null for a top-level one (its parent is not a control).
    Control* parent_control() const;

    // --- visibility, input, focus ------------------------------------------
    bool is_visible() const { return _visible; }
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    bool is_visible_in_tree() const;

    MouseFilter mouse_filter = MouseFilter::STOP;
    CursorShape cursor_shape = CursorShape::ARROW;
    FocusMode focus_mode() const { return _focus_mode; }
    void set_focus_mode(FocusMode m);
    bool clip_contents = false;  // children drawn and hit only inside the rect

    const std::string& tooltip_text() const { return _tooltip; }
    void set_tooltip_text(std::string key) { _tooltip = std::move(key); }
    // The tooltip shown: the translated text by default.
    virtual std::string get_tooltip() const;

    bool has_focus() const;
    void grab_focus();
    void release_focus();
    bool is_focusable() const;
    // Whether the pointer is over this control (the interface's hover).
    bool is_hovered() const;

    // Called by the interface with positions local to the control.
    virtual void _gui_input(const InputEvent& event) {}
    // Marks the event being delivered as used.
    void accept_event();

    // --- drawing -----------------------------------------------------------
    void queue_redraw() { _dirty = true; }
    bool is_redraw_queued() const { return _dirty; }
    // Records the control's own drawing (local coordinates; it may reach
    // outside the rectangle) into canvas.
    void draw_into(Canvas& canvas) { _draw(canvas); }
    // The cached recording, re-recorded when a redraw was queued.
    const Canvas& recorded();

    // --- interface ---------------------------------------------------------
    Gui* gui() const;
    // The text of a key through the interface's translator (the key without one).
    std::string tr(std::string_view key) const;

    Signal<> resized;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> mouse_entered;
    Signal<> mouse_exited;
    Signal<> visibility_changed;
    Signal<> minimum_size_changed;

    // Delivered by the interface.
    void notify(ControlNote what);

    // Whether this control takes over a drag that began on one of its
    // descendants, from `from` to `to` (view pixels); the descendant's press
    // is then cancelled.
    virtual bool _takes_drag(glm::vec2 from, glm::vec2 to) const { return false; }

    // Containers place their children themselves (anchors then do nothing).
    virtual bool places_children() const { return false; }
    virtual void child_minimum_size_changed() {}

protected:
    virtual void _draw(Canvas& canvas) {}
    virtual glm::vec2 _get_minimum_size() const { return {0.0f, 0.0f}; }
    virtual void _notification(ControlNote what) {}
    void _enter_tree() override;
    void _exit_tree() override;

private:
    void size_changed(glm::vec2 old);

    glm::vec2 _pos{0.0f};
    glm::vec2 _size{0.0f};
    glm::vec2 _scale{1.0f};
    glm::vec2 _custom_min{0.0f};
    float _anchor[4] = {0, 0, 0, 0};
    float _offset[4] = {0, 0, 0, 0};
    bool _visible = true;
    bool _dirty = true;
    bool _in_anchor = false;
    FocusMode _focus_mode = FocusMode::NONE;
    std::string _tooltip;
    Canvas _recorded;
};

// A numbered layer of 2D drawing: controls below it draw above every lower
// layer (the view's own controls are layer 0).
class CanvasLayer : public Node {
public:
    explicit CanvasLayer(int layer = 1) : layer(layer) {}
    int layer = 1;
    bool visible = true;
};

}  // namespace velk
