/*
 * Turns UTF-8 text into positioned glyphs measured in em. shape() answers from the cache or calls
 * shape_uncached(), which drops control characters, finds a script, bidi level and face for the
 * rest, cuts them into runs, puts the runs in visual order and shapes them with HarfBuzz. The
 * width and measure methods scale that result by the pixel size, and caret_x() walks its glyph
 * list. Face numbers are positions in chain_, so set_fallbacks() must empty the cache when it
 * rebuilds the chain.
 */
#include "engine/text/font.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

#include "engine/text/unicode_text.h"

namespace velk {

namespace {

// A HarfBuzz buffer is shaped with one font, direction and script, so a run ends where one of
// these changes.
struct Run {
    size_t start = 0;  // index into the kept characters
    size_t length = 0;
    int level = 0;
    std::uint32_t script = 0;
    int face = 0;
};

// Ignorable characters such as the zero-width joiner do not count against a face. An empty list is
// accepted by the first face asked.
bool face_has_all(const FontFace& face, const std::vector<char32_t>& cps) {
    for (char32_t cp : cps) {
        if (!unicode::is_default_ignorable(cp) && !face.has_char(cp)) return false;
    }
    return true;
}

}  // namespace

Font::Font(std::shared_ptr<FontFace> main, std::vector<std::shared_ptr<FontFace>> fallbacks) {
    // Without a main face, the first usable fallback becomes chain_[0] and is treated as the main
    // face from then on.
    if (main) chain_.push_back(std::move(main));
    set_fallbacks(std::move(fallbacks));
}

// The cache starts empty, and later changes to one font's chain leave the other's alone.
Font::Font(const Font& other) : chain_(other.chain_) {}

void Font::set_fallbacks(std::vector<std::shared_ptr<FontFace>> fallbacks) {
    // Keeps the main face (the first of the chain as built) and replaces the rest.
    std::shared_ptr<FontFace> main = chain_.empty() ? nullptr : chain_.front();
    chain_.clear();
    if (main) chain_.push_back(std::move(main));
    for (auto& f : fallbacks) {
        // Null faces take up no place. The cap of 16 includes the main face and keeps each index
        // within the 32 bits of faces_used.
        if (f && chain_.size() < 16) chain_.push_back(std::move(f));
    }
    cache_.clear();
}

int Font::face_for(std::string_view cluster) const {
    std::vector<char32_t> cps;
    for (const auto& c : unicode::decode(cluster)) {
        if (!unicode::is_control(c.cp)) cps.push_back(c.cp);
    }
    for (size_t i = 0; i < chain_.size(); ++i) {
        if (face_has_all(*chain_[i], cps)) return static_cast<int>(i);
    }
    return -1;
}

std::shared_ptr<const ShapedText> Font::shape(std::string_view text, TextDirection dir) const {
    std::string key;
    key.reserve(text.size() + 1);
    // The direction is part of the key, since the same text can be laid out differently: "ab" is
    // stored as "0ab" for AUTO and "1ab" for LTR.
    key += static_cast<char>('0' + static_cast<int>(dir));
    key += text;
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    std::shared_ptr<const ShapedText> shaped = shape_uncached(text, dir);
    // A full cache is emptied as a whole. Results that callers still hold stay alive through their
    // shared pointers.
    if (cache_.size() >= CACHE_LIMIT) cache_.clear();
    cache_.emplace(std::move(key), shaped);
    return shaped;
}

std::shared_ptr<ShapedText> Font::shape_uncached(std::string_view text, TextDirection dir) const {
    auto out = std::make_shared<ShapedText>();
    out->text = std::string(text);
    if (!chain_.empty()) {
        // The main face's metrics stand in until glyphs are known, so an empty line still has a
        // height.
        out->ascent = static_cast<float>(chain_[0]->ascent_em());
        out->descent = static_cast<float>(chain_[0]->descent_em());
    }
    out->rtl = dir == TextDirection::RTL;
    if (chain_.empty()) return out;

    // Characters that draw something, with their byte offsets.
    std::vector<std::uint32_t> cps;
    // HarfBuzz will report character indices, and this table turns them back into bytes: "aéb"
    // with a two-byte é has offsets 0, 1 and 3.
    std::vector<std::uint32_t> offsets;
    for (const auto& c : unicode::decode(text)) {
        if (unicode::is_control(c.cp)) continue;
        cps.push_back(c.cp);
        offsets.push_back(c.offset);
    }
    const size_t n = cps.size();
    if (n == 0) return out;

    // Grapheme cluster of every character.
    const auto bounds = unicode::grapheme_bounds(text);
    std::vector<size_t> cluster_of(n);
    {
        // Bounds and offsets both rise, so one forward pass is enough. With bounds 0, 1, 3, 4 the
        // character at byte 3 falls in cluster 2.
        size_t g = 0;
        for (size_t i = 0; i < n; ++i) {
            while (g + 1 < bounds.size() && bounds[g + 1] <= offsets[i]) ++g;
            cluster_of[i] = g;
        }
    }

    // Scripts: Common and Inherited characters take their neighbours' script.
    std::vector<std::uint32_t> script(n);
    for (size_t i = 0; i < n; ++i) script[i] = unicode::script_of(cps[i]);
    {
        // The forward pass copies the script before a neutral character. Those at the start have
        // none before them and wait for the backward pass, so the bracket in "(a" becomes Latin.
        // Text with neutral characters alone ends up as Common.
        std::uint32_t last = 0;
        for (size_t i = 0; i < n; ++i) {
            if (unicode::is_common_or_inherited(script[i])) {
                if (last) script[i] = last;
            } else {
                last = script[i];
            }
        }
        std::uint32_t next = HB_SCRIPT_COMMON;
        for (size_t i = n; i-- > 0;) {
            if (unicode::is_common_or_inherited(script[i])) script[i] = next;
            else next = script[i];
        }
    }

    // Bidi levels of the paragraph.
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n, 0);
    fribidi_get_bidi_types(cps.data(), static_cast<FriBidiStrIndex>(n), types.data());
    fribidi_get_bracket_types(cps.data(), static_cast<FriBidiStrIndex>(n), types.data(), brackets.data());
    // For AUTO, FriBidi takes the direction from the first strong character and writes the outcome
    // back into base, which is read again below.
    FriBidiParType base = dir == TextDirection::LTR   ? FRIBIDI_PAR_LTR
                          : dir == TextDirection::RTL ? FRIBIDI_PAR_RTL
                                                      : FRIBIDI_PAR_ON;
    // A result of 0 means failure; the whole line then gets one level, 1 for RTL and 0 otherwise.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), static_cast<FriBidiStrIndex>(n), &base,
                                            levels.data()) == 0) {
        std::fill(levels.begin(), levels.end(), dir == TextDirection::RTL ? 1 : 0);
    }
    out->rtl = FRIBIDI_IS_RTL(base);

    // Faces, cluster by cluster; a word of a joining script in one face.
    const size_t clusters = bounds.size() - 1;
    std::vector<std::vector<char32_t>> cluster_cps(clusters);
    std::vector<std::uint32_t> cluster_script(clusters, 0);
    for (size_t i = 0; i < n; ++i) {
        cluster_cps[cluster_of[i]].push_back(cps[i]);
        if (!cluster_script[cluster_of[i]]) cluster_script[cluster_of[i]] = script[i];
    }
    // -2 marks a cluster without a face of its own: it holds ignorable characters alone, or
    // nothing that was kept.
    std::vector<int> cluster_face(clusters, -2);
    for (size_t g = 0; g < clusters; ++g) {
        if (cluster_cps[g].empty()) continue;
        bool all_ignorable = std::all_of(cluster_cps[g].begin(), cluster_cps[g].end(), unicode::is_default_ignorable);
        if (all_ignorable) continue;  // joins its neighbour's face below
        cluster_face[g] = face_for_cps(cluster_cps[g]);
    }
    // Letters of a joining script connect properly when shaped together in one face, so a word
    // moves as a whole to the first face that has all of it. If face 0 lacks one letter of five
    // and face 1 has them all, the five go to face 1. If no face has the word, the choices made
    // per cluster stay. Spaces must be tested for, because they took over the script of their
    // neighbours above.
    for (size_t g = 0; g < clusters;) {
        if (!unicode::is_joining_script(cluster_script[g]) || cluster_cps[g].empty() ||
            unicode::is_break_space(cluster_cps[g].front())) {
            ++g;
            continue;
        }
        size_t e = g;
        std::vector<char32_t> word;
        while (e < clusters && unicode::is_joining_script(cluster_script[e]) && !cluster_cps[e].empty() &&
               !unicode::is_break_space(cluster_cps[e].front())) {
            word.insert(word.end(), cluster_cps[e].begin(), cluster_cps[e].end());
            ++e;
        }
        for (size_t i = 0; i < chain_.size(); ++i) {
            if (face_has_all(*chain_[i], word)) {
                for (size_t k = g; k < e; ++k) cluster_face[k] = static_cast<int>(i);
                break;
            }
        }
        // The first cluster has passed the same tests, so e is at least g + 1 and the loop moves
        // on.
        g = e;
    }
    // Ignorable-only clusters follow the cluster before them (else after them);
    // a cluster no face has is shaped in the main face: its missing glyph.
    {
        int last = -2;
        for (size_t g = 0; g < clusters; ++g) {
            if (cluster_face[g] == -2) cluster_face[g] = last;
            else last = cluster_face[g];
        }
        int next = 0;
        for (size_t g = clusters; g-- > 0;) {
            if (cluster_face[g] == -2) cluster_face[g] = next;
            else next = cluster_face[g];
        }
        for (int& f : cluster_face) f = std::max(f, 0);
    }

    // Runs of one level, script and face, in logical order.
    std::vector<Run> runs;
    for (size_t i = 0; i < n; ++i) {
        const int face = cluster_face[cluster_of[i]];
        if (!runs.empty() && runs.back().level == levels[i] && runs.back().script == script[i] &&
            runs.back().face == face) {
            ++runs.back().length;
        } else {
            runs.push_back({i, 1, levels[i], script[i], face});
        }
    }

    // Visual order of the runs: from the highest level down to the lowest odd
    // one, every sequence of runs at that level or above is reversed.
    std::vector<size_t> order(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) order[i] = i;
    // Runs A B C D E with levels 0 1 2 1 0: level 2 reverses C alone, level 1 reverses B C D,
    // giving A D C B E. Without an odd level min_odd stays 255 and nothing is reversed.
    int max_level = 0, min_odd = 255;
    for (const auto& r : runs) {
        max_level = std::max(max_level, r.level);
        if (r.level % 2) min_odd = std::min(min_odd, r.level);
    }
    for (int level = max_level; level >= min_odd && level > 0; --level) {
        for (size_t i = 0; i < order.size();) {
            if (runs[order[i]].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && runs[order[j]].level >= level) ++j;
            std::reverse(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(j));
            i = j;
        }
    }

    hb_buffer_t* buf = hb_buffer_create();
    double advance = 0.0;
    for (size_t ri : order) {
        const Run& run = runs[ri];
        const FontFace& face = *chain_[static_cast<size_t>(run.face)];
        hb_buffer_clear_contents(buf);
        // The full text is passed with the run's range, so HarfBuzz sees the characters around it
        // for joining, and cluster values index cps rather than the run.
        hb_buffer_add_utf32(buf, cps.data(), static_cast<int>(n), static_cast<unsigned>(run.start),
                            static_cast<int>(run.length));
        hb_buffer_set_direction(buf, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buf, static_cast<hb_script_t>(run.script));
        // Direction and script are already set and are kept; this fills in the language.
        hb_buffer_guess_segment_properties(buf);
        hb_shape(face.hb_font(), buf, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        // FontFace::load() sets the HarfBuzz scale to the units per em, so dividing by them gives
        // em: 1024 of 2048 is 0.5.
        const double upem = face.units_per_em();
        for (unsigned k = 0; k < count; ++k) {
            ShapedGlyph g;
            g.face = static_cast<std::uint16_t>(run.face);
            g.glyph = info[k].codepoint;
            g.cluster = info[k].cluster < n ? offsets[info[k].cluster] : 0;
            g.x_advance = static_cast<float>(pos[k].x_advance / upem);
            // The missing-glyph box needs room, whatever the face's own .notdef is.
            if (g.glyph == 0) g.x_advance = std::max(g.x_advance, MISSING_BOX_ADVANCE);
            g.x_offset = static_cast<float>(pos[k].x_offset / upem);
            // HarfBuzz counts y upwards and ShapedGlyph downwards, hence the sign.
            g.y_offset = static_cast<float>(-pos[k].y_offset / upem);
            g.rtl = run.level % 2 != 0;
            advance += g.x_advance;
            // HarfBuzz returns a right-to-left run already in visual order, so appending keeps the
            // list running left to right.
            out->glyphs.push_back(g);
        }
        if (count) out->faces_used |= 1u << run.face;
    }
    hb_buffer_destroy(buf);
    out->advance = static_cast<float>(advance);

    // Replaces the main face's metrics by the largest among the faces that gave glyphs. A line
    // drawn wholly from a fallback no longer depends on the main face.
    float ascent = 0.0f, descent = 0.0f;
    for (size_t i = 0; i < chain_.size(); ++i) {
        if (out->faces_used & (1u << i)) {
            ascent = std::max(ascent, static_cast<float>(chain_[i]->ascent_em()));
            descent = std::max(descent, static_cast<float>(chain_[i]->descent_em()));
        }
    }
    if (out->faces_used) {
        out->ascent = ascent;
        out->descent = descent;
    }
    return out;
}

// Unlike face_for(), this gives a usable index even when no face fits, so shaping can go on. The
// caller has made sure that the chain is not empty.
int Font::face_for_cps(const std::vector<char32_t>& cps) const {
    for (size_t i = 0; i < chain_.size(); ++i) {
        if (face_has_all(*chain_[i], cps)) return static_cast<int>(i);
    }
    // No face has the whole cluster: the first with its leading character.
    for (size_t i = 0; i < chain_.size(); ++i) {
        if (!cps.empty() && chain_[i]->has_char(cps.front())) return static_cast<int>(i);
    }
    return 0;
}

// Glyphs lie in visual order, so the cluster is searched through the whole list before a second
// pass adds up the pen. For two right-to-left letters with advances 0.5 and 0.6 in reading order,
// the list holds 0.6 first, and offset 0 gives the right edge of the other, 1.1.
double caret_x(const ShapedText& text, std::uint32_t offset) {
    if (offset >= text.text.size() || text.glyphs.empty()) return text.rtl ? 0.0 : text.advance;
    // The cluster holding the offset: the largest cluster start at or before it.
    std::uint32_t cluster = 0;
    bool found = false;
    for (const auto& g : text.glyphs) {
        if (g.cluster <= offset && (!found || g.cluster > cluster)) {
            cluster = g.cluster;
            found = true;
        }
    }
    double pen = 0.0, left = 0.0, right = 0.0;
    bool rtl = false, seen = false;
    for (const auto& g : text.glyphs) {
        if (found && g.cluster == cluster) {
            // A cluster may have several glyphs: left stays at the first, right moves on to the
            // end of the last.
            if (!seen) left = pen;
            right = pen + g.x_advance;
            rtl = g.rtl;
            seen = true;
        }
        pen += g.x_advance;
    }
    // No glyph starts at or before the offset, as with a dropped control character at the front:
    // the caret goes to the line's start.
    if (!seen) return text.rtl ? text.advance : 0.0;
    return rtl ? right : left;
}

double Font::width(std::string_view text, double size) const { return shape(text)->advance * size; }

TextSize Font::measure(std::string_view text, double size) const {
    const auto s = shape(text);
    TextSize out;
    out.width = s->advance * size;
    out.ascent = s->ascent * size;
    out.descent = s->descent * size;
    out.height = out.ascent + out.descent;
    return out;
}

// These read the main face alone, so height() can differ from measure() for text drawn from
// fallbacks.
double Font::ascent(double size) const { return chain_.empty() ? 0.0 : chain_[0]->ascent_em() * size; }
double Font::descent(double size) const { return chain_.empty() ? 0.0 : chain_[0]->descent_em() * size; }
double Font::height(double size) const { return ascent(size) + descent(size); }

double Font::spaced_width(std::string_view text, double size, double spacing) const {
    // Starting at minus one spacing cancels the one added after the last cluster: three clusters
    // of 10 with spacing 2 give -2 + 36 = 34. Clusters are shaped one by one, so kerning between
    // them does not count.
    double w = -spacing;
    for (std::string_view g : unicode::graphemes(text)) w += width(g, size) + spacing;
    return w;
}

}  // namespace velk
