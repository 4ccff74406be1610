/*
 * Lays out child controls in rows, columns, grids, margins, a centred stack or a scrolled view.
 * Each layout has two halves: _get_minimum_size works upwards from the children's minimum sizes,
 * and _sort_children divides the container's real size among them. Both go through managed(), so
 * hidden children take no room. When a child's minimum changes, update_minimum_size first passes
 * the news to the ancestors and may grow the container, then sort_children places the children in
 * the resulting size. The scrolling view also keeps an offset between 0 and max_scroll() and moves
 * it by wheel, mouse or touch.
 */
#include "engine/ui/containers.h"

#include <algorithm>
#include <cmath>

namespace velk {

// --- Container ---------------------------------------------------------------

void Container::child_minimum_size_changed() {
    // Goes first because it may enlarge this container and lets the ancestors lay out again; the
    // sort below then works with the settled size. The sort is still needed when the size stays
    // the same, since no RESIZED arrives then.
    update_minimum_size();
    sort_children();
}

void Container::sort_children() {
    // Resizing a child can make it report a new minimum back to this container while the loop is
    // still placing children. The nested request is dropped, so a layout never re-enters itself.
    if (_sorting) return;
    _sorting = true;
    _sort_children();
    _sorting = false;
    queue_redraw();
}

std::vector<Control*> Container::managed() const {
    std::vector<Control*> out;
    for (Node* n : children())
        if (auto* c = dynamic_cast<Control*>(n); c && c->is_visible()) out.push_back(c);
    return out;
}

void Container::fit_child_in_rect(Control* c, const Rect2& r) {
    glm::vec2 m = c->get_combined_minimum_size();
    glm::vec2 pos = r.pos, size = r.size;
    auto axis = [&](int flags, int i) {
        // A filled axis keeps the whole extent of r. If that is less than the child's minimum,
        // set_size raises it again and the child reaches past the far edge of r.
        if (flags & SIZE_FILL) return;
        // Room left beside the child. With an extent of 100 and a minimum of 31, free is 69:
        // centred the child moves by 34 (34.5 floored, to stay on whole pixels), at the end by 69.
        // With neither flag it stays at the beginning.
        float free = r.size[i] - m[i];
        size[i] = m[i];
        if (flags & SIZE_SHRINK_CENTER)
            pos[i] += std::floor(free * 0.5f);
        else if (flags & SIZE_SHRINK_END)
            pos[i] += free;
    };
    axis(c->size_flags_horizontal, 0);
    axis(c->size_flags_vertical, 1);
    c->set_position(pos);
    c->set_size(size);
}

void Container::_notification(ControlNote what) {
    if (what == ControlNote::RESIZED || what == ControlNote::ENTER_TREE) sort_children();
}

// --- BoxContainer ------------------------------------------------------------

void BoxContainer::set_separation(float s) {
    _sep = s;
    update_minimum_size();
    sort_children();
}

void BoxContainer::set_alignment(BoxAlign a) {
    _align = a;
    sort_children();
}

glm::vec2 BoxContainer::_get_minimum_size() const {
    // a indexes the axis along the box and b the one across it, so one body serves both rows and
    // columns.
    int a = _vertical ? 1 : 0, b = 1 - a;
    glm::vec2 m(0.0f);
    int n = 0;
    for (Control* c : managed()) {
        glm::vec2 cm = c->get_combined_minimum_size();
        m[a] += cm[a];
        m[b] = std::max(m[b], cm[b]);
        ++n;
    }
    // Gaps lie between children, not around them: minimums of 20, 30 and 10 with a separation of 4
    // need 60 + 8 = 68.
    if (n > 1) m[a] += _sep * float(n - 1);
    return m;
}

void BoxContainer::_sort_children() {
    std::vector<Control*> kids = managed();
    // Must come before the gap count below, as kids.size() - 1 is unsigned and would wrap around
    // for an empty list.
    if (kids.empty()) return;
    int a = _vertical ? 1 : 0, b = 1 - a;
    glm::vec2 sz = size();
    float used = _sep * float(kids.size() - 1), stretch = 0.0f;
    for (Control* c : kids) {
        used += c->get_combined_minimum_size()[a];
        int flags = _vertical ? c->size_flags_vertical : c->size_flags_horizontal;
        if (flags & SIZE_EXPAND) stretch += c->size_flags_stretch_ratio;
    }
    // Room beyond the minimums and gaps. When the box is too short this is 0, and the children
    // keep their minimum lengths and run past the end.
    float extra = std::max(sz[a] - used, 0.0f);
    float pos = 0.0f;
    // Alignment matters just when nothing stretches; otherwise the expanding children take up the
    // spare room themselves.
    if (stretch == 0.0f) {
        if (_align == BoxAlign::CENTER) pos = std::floor(extra * 0.5f);
        if (_align == BoxAlign::END) pos = extra;
    }
    for (Control* c : kids) {
        float len = c->get_combined_minimum_size()[a];
        int flags = _vertical ? c->size_flags_vertical : c->size_flags_horizontal;
        // Spare room is split by ratio and added on top of each minimum. In a box of 200 with a
        // separation of 4, minimums of 40 and 56 leave 100; ratios 1 and 3 give 40 + 25 = 65 and
        // 56 + 75 = 131, and 65 + 4 + 131 fills the 200.
        if (stretch > 0.0f && (flags & SIZE_EXPAND)) len += extra * c->size_flags_stretch_ratio / stretch;
        // Along the box the cell is the child's own; across, its flags place it.
        Rect2 cell;
        cell.pos[a] = pos;
        cell.size[a] = len;
        cell.size[b] = sz[b];
        glm::vec2 m = c->get_combined_minimum_size();
        int cross = _vertical ? c->size_flags_horizontal : c->size_flags_vertical;
        Rect2 r = cell;
        if (!(cross & SIZE_FILL)) {
            r.size[b] = m[b];
            if (cross & SIZE_SHRINK_CENTER)
                r.pos[b] = std::floor((sz[b] - m[b]) * 0.5f);
            else if (cross & SIZE_SHRINK_END)
                r.pos[b] = sz[b] - m[b];
        }
        c->set_position(r.pos);
        c->set_size(r.size);
        pos += len + _sep;
    }
}

// --- GridContainer -----------------------------------------------------------

void GridContainer::set_columns(int c) {
    // At least one column, because the cell arithmetic divides by this number.
    _columns = std::max(c, 1);
    update_minimum_size();
    sort_children();
}

void GridContainer::set_separation(float h, float v) {
    _hsep = h;
    _vsep = v;
    update_minimum_size();
    sort_children();
}

void GridContainer::measure(std::vector<float>& cols, std::vector<float>& rows) const {
    std::vector<Control*> kids = managed();
    cols.assign(std::size_t(_columns), 0.0f);
    // Rounds up so that a partly filled last row counts: 7 children in 3 columns give (7 + 2) / 3
    // = 3 rows.
    rows.assign((kids.size() + std::size_t(_columns) - 1) / std::size_t(_columns), 0.0f);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        glm::vec2 m = kids[i]->get_combined_minimum_size();
        // Children fill the cells row by row, so index 5 in 3 columns is column 2 of row 1. Hiding
        // a child moves the later ones up by a cell.
        float& cw = cols[i % std::size_t(_columns)];
        float& rh = rows[i / std::size_t(_columns)];
        cw = std::max(cw, m.x);
        rh = std::max(rh, m.y);
    }
}

glm::vec2 GridContainer::_get_minimum_size() const {
    std::vector<float> cols, rows;
    measure(cols, rows);
    glm::vec2 m(0.0f);
    // Columns that no child reaches add no gaps: 2 children in 4 columns need one separation, not
    // three.
    std::size_t used_cols = std::min(cols.size(), managed().size());
    for (std::size_t i = 0; i < used_cols; ++i) m.x += cols[i];
    for (float r : rows) m.y += r;
    if (used_cols > 1) m.x += _hsep * float(used_cols - 1);
    if (rows.size() > 1) m.y += _vsep * float(rows.size() - 1);
    return m;
}

void GridContainer::_sort_children() {
    std::vector<Control*> kids = managed();
    if (kids.empty()) return;
    std::vector<float> cols, rows;
    measure(cols, rows);
    // Columns and rows holding an expanding child share the spare room.
    std::vector<bool> xcol(cols.size(), false), xrow(rows.size(), false);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (kids[i]->size_flags_horizontal & SIZE_EXPAND) xcol[i % cols.size()] = true;
        if (kids[i]->size_flags_vertical & SIZE_EXPAND) xrow[i / cols.size()] = true;
    }
    // This minimum already includes the gaps, so what is left of the size after subtracting it is
    // purely spare room.
    glm::vec2 m = _get_minimum_size();
    // Gives every marked track an equal part of the spare room; unlike in a box, the stretch ratio
    // plays no role. With 60 to spare and 2 marked columns, each grows by 30.
    auto share = [](std::vector<float>& v, const std::vector<bool>& x, float extra) {
        int n = int(std::count(x.begin(), x.end(), true));
        if (n == 0 || extra <= 0.0f) return;
        for (std::size_t i = 0; i < v.size(); ++i)
            if (x[i]) v[i] += extra / float(n);
    };
    share(cols, xcol, size().x - m.x);
    share(rows, xrow, size().y - m.y);
    float y = 0.0f;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        float x = 0.0f;
        for (std::size_t c = 0; c < cols.size(); ++c) {
            std::size_t i = r * cols.size() + c;
            if (i >= kids.size()) break;
            fit_child_in_rect(kids[i], Rect2(x, y, cols[c], rows[r]));
            x += cols[c] + _hsep;
        }
        y += rows[r] + _vsep;
    }
}

// --- MarginContainer ---------------------------------------------------------

void MarginContainer::set_margins(float l, float t, float r, float b) {
    // The order left, top, right, bottom matches the values of Side, which margin() uses as the
    // index.
    _m[0] = l;
    _m[1] = t;
    _m[2] = r;
    _m[3] = b;
    update_minimum_size();
    sort_children();
}

glm::vec2 MarginContainer::_get_minimum_size() const {
    glm::vec2 m(0.0f);
    // The children all get the same rectangle and lie over each other, so the largest width and
    // the largest height count, not the sum.
    for (Control* c : managed()) m = glm::max(m, c->get_combined_minimum_size());
    return m + glm::vec2(_m[0] + _m[2], _m[1] + _m[3]);
}

void MarginContainer::_sort_children() {
    Rect2 r(_m[0], _m[1], size().x - _m[0] - _m[2], size().y - _m[1] - _m[3]);
    for (Control* c : managed()) fit_child_in_rect(c, r);
}

// --- PanelContainer ----------------------------------------------------------

void PanelContainer::set_style(const BoxStyle& s) {
    _style = s;
    update_minimum_size();
    sort_children();
    queue_redraw();
}

glm::vec2 PanelContainer::_get_minimum_size() const {
    glm::vec2 m(0.0f);
    for (Control* c : managed()) m = glm::max(m, c->get_combined_minimum_size());
    return m + glm::vec2(2.0f * float(_style.content_margin));
}

void PanelContainer::_sort_children() {
    float p = float(_style.content_margin);
    Rect2 r(p, p, size().x - 2 * p, size().y - 2 * p);
    for (Control* c : managed()) fit_child_in_rect(c, r);
}

void PanelContainer::_draw(Canvas& canvas) { canvas.draw_box(Rect2({0, 0}, size()), _style); }

// --- CenterContainer ---------------------------------------------------------

glm::vec2 CenterContainer::_get_minimum_size() const {
    glm::vec2 m(0.0f);
    for (Control* c : managed()) m = glm::max(m, c->get_combined_minimum_size());
    return m;
}

void CenterContainer::_sort_children() {
    for (Control* c : managed()) {
        glm::vec2 m = c->get_combined_minimum_size();
        // Size flags are not consulted here. Flooring keeps the child on whole pixels: 69 spare
        // pixels put it at 34.
        c->set_position(glm::floor((size() - m) * 0.5f));
        c->set_size(m);
    }
}

// --- ScrollContainer ---------------------------------------------------------

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
    clip_contents = true;
    mouse_filter = MouseFilter::PASS;
}

glm::vec2 ScrollContainer::_get_minimum_size() const {
    float w = 0.0f;
    for (Control* c : managed()) w = std::max(w, c->get_combined_minimum_size().x);
    // Height is left out on purpose of the layout: set_size never goes below the minimum, so
    // counting it would keep the view as tall as its content and leave nothing to scroll. Width
    // does count, as there is no sideways scrolling.
    return {w, 0.0f};
}

float ScrollContainer::content_height() const {
    float h = 0.0f;
    for (Control* c : managed()) h = std::max(h, c->get_combined_minimum_size().y);
    return h;
}

float ScrollContainer::max_scroll() const { return std::max(content_height() - size().y, 0.0f); }

void ScrollContainer::set_scroll(float y) {
    float s = std::clamp(y, 0.0f, max_scroll());
    if (s == _scroll) return;
    _scroll = s;
    // Scrolling just moves the children; their sizes don't depend on the offset, so no new layout
    // is needed.
    for (Control* c : managed()) c->set_position({c->position().x, -_scroll});
    queue_redraw();
}

void ScrollContainer::_sort_children() {
    // The content may have shrunk or the view grown since the last layout. If max_scroll() falls
    // from 300 to 150, an offset of 300 comes back to 150 before the children are placed.
    _scroll = std::clamp(_scroll, 0.0f, max_scroll());
    for (Control* c : managed()) {
        glm::vec2 m = c->get_combined_minimum_size();
        c->set_position({0.0f, -_scroll});
        c->set_size({size().x, std::max(m.y, size().y)});
    }
}

Rect2 ScrollContainer::bar_rect() const {
    float ch = content_height(), h = size().y;
    if (ch <= h || h <= 0.0f) return {};
    // The bar is to the view as the view is to the content, but no shorter than 24. For a view of
    // 200 and content of 800 it is 50 long; at offset 300 of 600 it sits at 150 * 0.5 = 75.
    float len = std::max(h * h / ch, 24.0f);
    float y = (h - len) * (_scroll / std::max(max_scroll(), 1.0f));
    return {size().x - BAR_WIDTH, y, BAR_WIDTH, len};
}

void ScrollContainer::_draw(Canvas& canvas) {
    Rect2 bar = bar_rect();
    if (bar.size.y <= 0.0f) return;
    BoxStyle s;
    s.fill = Color(1.0f, 1.0f, 1.0f, 0.35f);
    s.corner_radius = int(BAR_WIDTH / 2);
    canvas.draw_box(bar, s);
}

bool ScrollContainer::_takes_drag(glm::vec2 from, glm::vec2 to) const {
    // The points are in view pixels, so the dead zone is scaled to match: at a global scale of 2
    // the drag must exceed 20 view pixels.
    return max_scroll() > 0.0f && std::fabs(to.y - from.y) > DRAG_DEADZONE * get_global_transform().scale.y;
}

void ScrollContainer::_gui_input(const InputEvent& ev) {
    if (auto* w = std::get_if<MouseWheelEvent>(&ev)) {
        // Leaves the event unaccepted when there is nothing to scroll.
        if (w->delta.y == 0.0f || max_scroll() <= 0.0f) return;
        set_scroll(_scroll - w->delta.y * WHEEL_STEP);
        accept_event();
        return;
    }
    if (auto* b = std::get_if<MouseButtonEvent>(&ev); b && b->button == MouseButton::LEFT) {
        if (b->pressed) {
            Rect2 bar = bar_rect();
            // Tests just the horizontal position, so a press anywhere in the bar's strip, even
            // above or below the bar, starts a bar drag.
            _bar_drag = bar.size.y > 0.0f && b->position.x >= size().x - BAR_WIDTH;
            _dragging = true;
            _drag_from = b->position.y;
            _scroll_from = _scroll;
            if (_bar_drag) accept_event();
        } else {
            _dragging = _bar_drag = false;
        }
        return;
    }
    auto drag_to = [&](float y) {
        if (!_dragging) return;
        // Measured from the press rather than from the last event, so pulling past an end and back
        // returns to the same offset.
        float dy = y - _drag_from;
        if (_bar_drag) {
            // The distance the bar can travel. With a view of 200 and content of 800 it is 150 for
            // 600 of scrolling, so each pixel moves the content by 4. It is not positive in a view
            // no taller than the shortest bar, hence the test below.
            float track = size().y - bar_rect().size.y;
            if (track > 0.0f) set_scroll(_scroll_from + dy * max_scroll() / track);
        } else {
            set_scroll(_scroll_from - dy);  // the content follows the finger
        }
        accept_event();
    };
    if (auto* m = std::get_if<MouseMotionEvent>(&ev)) {
        // Checks the held button as well as _dragging, so motion without the left button never
        // scrolls.
        if (m->button_mask & button_bit(MouseButton::LEFT)) drag_to(m->position.y);
        return;
    }
    if (auto* t = std::get_if<TouchEvent>(&ev)) {
        _dragging = t->pressed;
        // Touch moves the content directly, even when it begins over the bar.
        _bar_drag = false;
        _drag_from = t->position.y;
        _scroll_from = _scroll;
        return;
    }
    if (auto* d = std::get_if<TouchDragEvent>(&ev)) drag_to(d->position.y);
}

}  // namespace velk
