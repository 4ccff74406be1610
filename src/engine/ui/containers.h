#pragma once
// Containers: controls that place their children. Each one's minimum size
// follows from its children's, and it lays them out again whenever its size
// or a child's minimum size changes.
#include <vector>

#include "engine/ui/control.h"

namespace velk {

class Container : public Control {
public:
    using Control::Control;
    bool places_children() const override { return true; }
    void child_minimum_size_changed() override;
    // Lays the children out now.
    void sort_children();
    // Places a child in r by its size flags (fill, or its minimum size at the
    // begin, centre or end).
    static void fit_child_in_rect(Control* child, const Rect2& r);

protected:
    // The visible child controls.
    std::vector<Control*> managed() const;
    virtual void _sort_children() {}
    void _notification(ControlNote what) override;

private:
    bool _sorting = false;
};

enum class BoxAlign { BEGIN, CENTER, END };

// Children in a row (horizontal) or a column (vertical).
class BoxContainer : public Container {
public:
    explicit BoxContainer(bool vertical, std::string name = {}) : Container(std::move(name)), _vertical(vertical) {}
    bool vertical() const { return _vertical; }
    void set_separation(float s);
    float separation() const { return _sep; }
    void set_alignment(BoxAlign a);

protected:
    glm::vec2 _get_minimum_size() const override;
    void _sort_children() override;

private:
    bool _vertical;
    float _sep = 4.0f;
    BoxAlign _align = BoxAlign::BEGIN;
};

class HBoxContainer : public BoxContainer {
public:
    explicit HBoxContainer(std::string name = {}) : BoxContainer(false, std::move(name)) {}
};
class VBoxContainer : public BoxContainer {
public:
    explicit VBoxContainer(std::string name = {}) : BoxContainer(true, std::move(name)) {}
};

// Children in rows of `columns` cells; a column is as wide as its widest
// child, a row as high as its highest.
class GridContainer : public Container {
public:
    using Container::Container;
    void set_columns(int c);
    int columns() const { return _columns; }
    void set_separation(float h, float v);

protected:
    glm::vec2 _get_minimum_size() const override;
    void _sort_children() override;

private:
    void measure(std::vector<float>& cols, std::vector<float>& rows) const;
    int _columns = 1;
    float _hsep = 4.0f, _vsep = 4.0f;
};

// Children inside margins.
class MarginContainer : public Container {
public:
    using Container::Container;
    void set_margins(float left, float top, float right, float bottom);
    float margin(Side s) const { return _m[int(s)]; }

protected:
    glm::vec2 _get_minimum_size() const override;
    void _sort_children() override;

private:
    float _m[4] = {0, 0, 0, 0};
};

// Children over a box, inside the box's content margins.
class PanelContainer : public Container {
public:
    using Container::Container;
    void set_style(const BoxStyle& s);
    const BoxStyle& style() const { return _style; }

protected:
    glm::vec2 _get_minimum_size() const override;
    void _sort_children() override;
    void _draw(Canvas& canvas) override;

private:
    BoxStyle _style;
};

// Children at their minimum size, centred.
class CenterContainer : public Container {
public:
    using Container::Container;

protected:
    glm::vec2 _get_minimum_size() const override;
    void _sort_children() override;
};

// One child taller than the view scrolls vertically: wheel, drag (touch)
// or the bar; the child is clipped to the container.
class ScrollContainer : public Container {
public:
    static constexpr float BAR_WIDTH = 8.0f;
    static constexpr float WHEEL_STEP = 48.0f;

    explicit ScrollContainer(std::string name = {});
    float scroll() const { return _scroll; }
    void set_scroll(float y);
    float max_scroll() const;
    void _gui_input(const InputEvent& ev) override;
    // The bar's rectangle (empty when nothing scrolls).
    Rect2 bar_rect() const;
    // A vertical drag of more than DRAG_DEADZONE pixels that began on a child scrolls.
    static constexpr float DRAG_DEADZONE = 10.0f;
    bool _takes_drag(glm::vec2 from, glm::vec2 to) const override;

protected:
    glm::vec2 _get_minimum_size() const override;
    void _sort_children() override;
    void _draw(Canvas& canvas) override;

private:
    float content_height() const;
    float _scroll = 0.0f;
    bool _dragging = false;
    bool _bar_drag = false;
    float _drag_from = 0.0f;
    float _scroll_from = 0.0f;
};

}  // namespace velk
