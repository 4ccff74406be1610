#pragma once
// Plain values of 2D drawing: colours, rectangles and the rounded box style.
#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <type_traits>

namespace velk {

// Straight-alpha colour; channels may exceed 1 where a tint brightens.
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // From any record with r, g, b, a members (the game's palette, glm vectors).
    template <class T>
        requires requires(const T& t) { t.r, t.g, t.b, t.a; }
    constexpr Color(const T& t) : r(float(t.r)), g(float(t.g)), b(float(t.b)), a(float(t.a)) {}

    // Into another colour record of the same four channels.
    template <class T>
        requires(!std::is_same_v<T, Color> && requires(T t) { T{0.0, 0.0, 0.0, 0.0}, t.r, t.g, t.b, t.a; })
    constexpr operator T() const {
        return T{r, g, b, a};
    }

    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr Color times_alpha(float k) const { return {r, g, b, a * k}; }
    glm::vec4 vec() const { return {r, g, b, a}; }
    glm::vec4 premultiplied() const { return {r * a, g * a, b * a, a}; }
    bool operator==(const Color&) const = default;
};

// Position and size; y grows downward.
struct Rect2 {
    glm::vec2 pos{0.0f};
    glm::vec2 size{0.0f};

    constexpr Rect2() = default;
    constexpr Rect2(float x, float y, float w, float h) : pos(x, y), size(w, h) {}
    constexpr Rect2(glm::vec2 p, glm::vec2 s) : pos(p), size(s) {}
    glm::vec2 end() const { return pos + size; }
    bool has_point(glm::vec2 p) const {
        return p.x >= pos.x && p.y >= pos.y && p.x < pos.x + size.x && p.y < pos.y + size.y;
    }
    Rect2 intersection(const Rect2& o) const;
    Rect2 grown(float by) const { return {pos - glm::vec2(by), size + glm::vec2(2 * by)}; }
    bool operator==(const Rect2&) const = default;
};

inline Rect2 Rect2::intersection(const Rect2& o) const {
    glm::vec2 a = glm::max(pos, o.pos), b = glm::min(end(), o.end());
    return {a, glm::max(b - a, glm::vec2(0.0f))};
}

// A flat box: fill, one corner radius, an optional border on all sides, and
// content margins for a panel that holds children (-1: none set).
struct BoxStyle {
    Color fill{0.0f, 0.0f, 0.0f, 0.0f};
    int corner_radius = 0;
    Color border{0.0f, 0.0f, 0.0f, 0.0f};
    int border_width = 0;  // 0: no border at all
    bool anti_aliased = true;
    int content_margin = 0;
};

}  // namespace velk
