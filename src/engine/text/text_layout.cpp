#include "engine/text/text_layout.h"

#include <algorithm>

#include "engine/text/unicode_text.h"

namespace velk {

namespace {

constexpr double EPS = 1e-6;

struct Span {
    std::uint32_t start, end;
};

bool is_space_at(std::string_view text, std::uint32_t offset) {
    const auto c = unicode::decode(text.substr(offset, std::min<size_t>(4, text.size() - offset)));
    return !c.empty() && unicode::is_break_space(c.front().cp);
}

// Width in pixels of every grapheme cluster of a paragraph, from one shaping
// of the whole paragraph (each glyph counts for the cluster it starts in).
std::vector<double> cluster_widths(const ShapedText& shaped, const std::vector<std::uint32_t>& bounds, double size) {
    std::vector<double> w(bounds.size() - 1, 0.0);
    for (const auto& g : shaped.glyphs) {
        auto it = std::upper_bound(bounds.begin(), bounds.end(), g.cluster);
        size_t k = static_cast<size_t>(it - bounds.begin());
        if (k > 0) --k;
        if (k < w.size()) w[k] += g.x_advance * size;
    }
    return w;
}

// Greedy wrapping of one paragraph [start, end) of `text` at spaces.
void wrap_paragraph(const Font& font, std::string_view text, Span para, double size, double width,
                    TextDirection dir, std::vector<Span>& out) {
    const std::string_view p = text.substr(para.start, para.end - para.start);
    auto shaped = font.shape(p, dir);
    auto bounds = unicode::grapheme_bounds(p);
    const auto w = cluster_widths(*shaped, bounds, size);
    const size_t n = w.size();
    std::vector<bool> space(n);
    for (size_t k = 0; k < n; ++k) space[k] = is_space_at(p, bounds[k]);

    size_t k = 0;
    while (k < n) {
        // Skip the spaces a line would start with (a wrapped line's leading spaces).
        size_t line_start = k;
        double line_w = 0.0;
        size_t line_end = k;  // clusters [line_start, line_end) are on the line
        while (k < n) {
            // The next word with the spaces before it.
            size_t s = k;
            double sp = 0.0;
            while (s < n && space[s]) sp += w[s++];
            size_t e = s;
            double ww = 0.0;
            while (e < n && !space[e]) ww += w[e++];
            if (line_end == line_start) {
                if (ww <= width + EPS || e == s) {
                    line_w = sp + ww;
                    line_end = e;
                    k = e;
                    if (e == s) break;
                    continue;
                }
                // A word longer than the line: as many clusters as fit, at least one.
                size_t c = s;
                double cw = sp;
                while (c < e && (c == s || cw + w[c] <= width + EPS)) cw += w[c++];
                line_end = c;
                k = c;
                break;
            }
            if (line_w + sp + ww <= width + EPS) {
                line_w += sp + ww;
                line_end = e;
                k = e;
                continue;
            }
            // Break before this word; its spaces go with the break.
            k = s;
            break;
        }
        out.push_back({para.start + bounds[line_start], para.start + bounds[line_end]});
        if (line_end == line_start) ++k;  // nothing fitted: never loop forever
    }
    if (n == 0) out.push_back(para);
}

// Trailing spaces do not count on a line. A space always starts a cluster of
// its own, so dropping whole code points from the end never splits one.
Span trim_end(std::string_view text, Span s) {
    while (s.end > s.start) {
        std::uint32_t last = s.end - 1;
        while (last > s.start && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
        if (!is_space_at(text, last)) break;
        s.end = last;
    }
    return s;
}

// The longest start of `line` that, followed by the ellipsis, fits `width`.
std::string with_ellipsis(const Font& font, std::string_view line, double size, double width, TextDirection dir) {
    auto bounds = unicode::grapheme_bounds(line);
    for (size_t k = bounds.size(); k-- > 0;) {
        std::string_view head = line.substr(0, bounds[k]);
        while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
        std::string candidate = std::string(head) + std::string(ELLIPSIS);
        if (k == 0 || font.shape(candidate, dir)->advance * size <= width + EPS) return candidate;
    }
    return std::string(ELLIPSIS);
}

}  // namespace

TextLayout layout_text(const Font& font, std::string_view text, double size, const TextLayoutOptions& options) {
    TextLayout out;
    // Paragraphs at hard breaks; each finds its own direction.
    std::vector<Span> paragraphs;
    {
        std::uint32_t s = 0;
        for (std::uint32_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n') {
                std::uint32_t e = i;
                if (e > s && text[e - 1] == '\r') --e;
                paragraphs.push_back({s, e});
                s = i + 1;
            }
        }
    }
    struct Pending {
        Span span;
        TextDirection dir;
        bool whole;  // the whole paragraph: its own shaping serves
    };
    std::vector<Pending> lines;
    const bool wrap = options.wrap && options.width > 0.0;
    for (const Span& para : paragraphs) {
        const std::string_view p = text.substr(para.start, para.end - para.start);
        const TextDirection dir = font.shape(p)->rtl ? TextDirection::RTL : TextDirection::LTR;
        if (wrap) {
            std::vector<Span> spans;
            wrap_paragraph(font, text, para, size, options.width, dir, spans);
            for (const Span& s : spans) lines.push_back({s, dir, s.start == para.start && s.end == para.end});
        } else {
            lines.push_back({para, dir, true});
        }
    }

    const size_t limit = options.max_lines > 0 ? static_cast<size_t>(options.max_lines) : lines.size();
    const bool dropped = lines.size() > limit;
    if (dropped) {
        lines.resize(limit);
        out.cut = true;
    }

    double y = 0.0;
    for (size_t i = 0; i < lines.size(); ++i) {
        Span span = trim_end(text, lines[i].span);
        TextLine line;
        line.start = span.start;
        line.end = span.end;
        const std::string_view t = text.substr(span.start, span.end - span.start);
        const bool whole = lines[i].whole && span.end == lines[i].span.end;
        line.shaped = font.shape(t, whole ? TextDirection::AUTO : lines[i].dir);
        const bool last = i + 1 == lines.size();
        const bool too_wide = options.width > 0.0 && line.shaped->advance * size > options.width + EPS;
        if ((last && dropped) || (!wrap && too_wide)) {
            out.cut = true;
            if (options.ellipsis) {
                line.shaped = font.shape(options.width > 0.0
                                             ? with_ellipsis(font, t, size, options.width, lines[i].dir)
                                             : std::string(t) + std::string(ELLIPSIS),
                                         lines[i].dir);
            }
        }
        line.width = line.shaped->advance * size;
        line.ascent = line.shaped->ascent * size;
        line.descent = line.shaped->descent * size;
        line.baseline = y + line.ascent;
        y += line.ascent + line.descent;
        out.width = std::max(out.width, line.width);
        out.lines.push_back(std::move(line));
    }
    out.height = y;
    const double box = options.width > 0.0 ? options.width : out.width;
    for (auto& line : out.lines) {
        if (options.align == TextAlign::CENTER) line.x = (box - line.width) * 0.5;
        else if (options.align == TextAlign::RIGHT) line.x = box - line.width;
    }
    return out;
}

}  // namespace velk
