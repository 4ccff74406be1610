/*
 * Holds one player's display state and paints it in a full or a compact layout. Setters store a
 * value and ask for a redraw, and those that affect wording go through refresh_texts, which caches
 * the translated strings that drawing uses. Frame processing runs only while a ball pops in, the
 * highlight fades or the thinking dots move, and _process switches it off once none of these is
 * left. The full layout is worked out as for a left-hand card and flipped where the card is
 * mirrored.
 */
#include "game/hud/player_card.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "engine/text/font.h"
#include "engine/text/unicode_text.h"
#include "game/hud/ball_icon.h"
#include "game/hud/panel_messages.h"
#include "game/ui/text_format.h"
#include "game/ui/translation_service.h"
#include "game/ui/ui_theme.h"

namespace velk {
namespace {

Color with_a(Color c, float a) {
    c.a = a;
    return c;
}

// Takes a whole grapheme, so a multi-byte letter or one with combining marks is not cut apart.
// toupper handles one byte, so only a single-byte cluster goes through it and longer ones are kept
// as they are.
std::string first_upper(std::string_view name) {
    const auto g = unicode::graphemes(name);
    if (g.empty()) return "?";
    std::string s(g.front());
    // The cast matters because toupper is undefined for the negative values a plain char can hold.
    if (s.size() == 1) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// Removes one trailing run of three dots or one ellipsis character, since a translation may end in
// either and draw_full adds its own moving dots.
std::string strip_dots(std::string s) {
    for (std::string_view tail : {std::string_view("..."), std::string_view("\u2026")})
        if (s.size() >= tail.size() && s.ends_with(tail)) return s.substr(0, s.size() - tail.size());
    return s;
}

}  // namespace

PlayerCard::PlayerCard(std::string name) : Control(std::move(name)) {
    mouse_filter = MouseFilter::IGNORE;
    font = UITheme::stack();
    set_process(false);
    refresh_texts();
}

void PlayerCard::_ready() {
    add_to_group(GROUP);
    TranslationService::notifier().language_changed.connect(this, [this] { refresh_texts(); });
}

void PlayerCard::_notification(ControlNote what) {
    if (what == ControlNote::TRANSLATION_CHANGED) refresh_texts();
}

std::string PlayerCard::initial(std::string_view name, bool compact) {
    if (name.empty()) return "?";
    // "Player 2" gives "2" in the full form and "P" in the compact one. "Anna 2b", or a name
    // ending in a space, has no number as its last word and falls through to the first letter.
    if (!compact) {
        const size_t sp = name.find_last_of(' ');
        if (sp != std::string_view::npos) {
            const std::string_view last = name.substr(sp + 1);
            // Kept as text: a long run of digits is still just what is shown.
            if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return std::string(last);
        }
    }
    return first_upper(name);
}

// The cap keeps an icon's diameter at or below 0.48 of the card's height.
double PlayerCard::icon_radius(double h) { return std::min(BallIcon::base_radius(0.19 * h), 0.24 * h); }

// Starts at 0 and ends at 1 but overshoots on the way: at t = 0.5 it gives 1 - 0.338 + 0.425,
// about 1.09, which makes an arriving ball swell briefly past its final size.
double PlayerCard::ease_out_back(double t) {
    constexpr double c1 = 1.70158, c3 = c1 + 1;
    return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
}

void PlayerCard::refresh_texts() {
    // A name set by the caller wins over the translated key, and setting an empty name brings the
    // key back.
    if (!_own_name.empty()) {
        _name = _own_name;
    } else {
        _name = TranslationService::tr(name_key);
        if (!suffix_key.empty()) _name += " (" + TranslationService::tr(suffix_key) + ")";
    }
    _group_text = TranslationService::tr(PanelMessages::group_key(group));
    _bih_text = TranslationService::tr("UI_BALL_IN_HAND");
    _thinking_text = TranslationService::tr("UI_THINKING");
    queue_redraw();
}

void PlayerCard::set_player_name(std::string name) {
    _own_name = std::move(name);
    refresh_texts();
}

void PlayerCard::set_group(int g) {
    group = g;
    refresh_texts();
}
void PlayerCard::set_lowest_mode(bool on) {
    lowest_mode = on;
    queue_redraw();
}
void PlayerCard::set_ball_in_hand(bool on) {
    ball_in_hand = on;
    queue_redraw();
}
void PlayerCard::set_thinking(bool on) {
    _thinking = on;
    update_processing();
    queue_redraw();
}

void PlayerCard::set_active(bool active, bool animate) {
    _active = active;
    const double target = active ? 1.0 : 0.0;
    if (animate && is_inside_tree()) {
        // The fade starts from the amount shown now, not from 0 or 1, so a change of turn halfway
        // through a fade reverses without a jump.
        _anim_from = active_amount;
        _anim_to = target;
        _anim_t = 0.0;
    } else {
        // Cancels a running fade, which would otherwise overwrite the amount on the next frame.
        _anim_t = -1.0;
        active_amount = target;
    }
    update_processing();
    queue_redraw();
}

void PlayerCard::add_pocketed_ball(int id) {
    // Ignoring a ball already shown keeps its pop from restarting, and lets sync_pocketed hand
    // over its whole list.
    if (std::find(balls.begin(), balls.end(), id) != balls.end()) return;
    balls.push_back(id);
    // An age in this map marks a ball as still arriving; _process removes it at POP_TIME.
    _pop[id] = 0.0;
    update_processing();
    queue_redraw();
}

void PlayerCard::remove_pocketed_ball(int id) {
    balls.erase(std::remove(balls.begin(), balls.end(), id), balls.end());
    // The age goes with the ball, or a later question about this id would still find it arriving.
    // If this was the last animation, the next _process turns processing off.
    _pop.erase(id);
    queue_redraw();
}

void PlayerCard::clear_pocketed() {
    balls.clear();
    _pop.clear();
    queue_redraw();
}

void PlayerCard::sync_pocketed(const std::vector<int>& ids) {
    // A copy is needed because remove_pocketed_ball changes balls during the loop. With 1, 2, 3
    // shown and 2, 3, 4 wanted, 1 goes, 2 and 3 stay untouched and 4 pops in. Kept balls hold
    // their places and new ones join at the end, whatever the order of ids.
    const std::vector<int> had = balls;
    for (int id : had)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) remove_pocketed_ball(id);
    for (int id : ids) add_pocketed_ball(id);
}

// Replaces the row without animation: with the ages cleared, the balls are drawn at full size at
// once. Unlike sync_pocketed it takes the order of ids, keeping the first of any duplicates.
void PlayerCard::set_pocketed_balls(const std::vector<int>& ids) {
    balls.clear();
    for (int id : ids)
        if (std::find(balls.begin(), balls.end(), id) == balls.end()) balls.push_back(id);
    _pop.clear();
    queue_redraw();
}

double PlayerCard::pop_age(int id) const {
    const auto it = _pop.find(id);
    return it == _pop.end() ? -1.0 : it->second;
}

bool PlayerCard::animating() const { return _thinking || !_pop.empty() || _anim_t >= 0.0; }

// Has to follow any change that can start an animation, because _process does not run to notice it
// while processing is off.
void PlayerCard::update_processing() { set_process(animating()); }

void PlayerCard::_process(double dt) {
    _clock += dt;
    for (auto it = _pop.begin(); it != _pop.end();) {
        it->second += dt;
        // erase returns the next iterator, since the erased one can no longer be advanced.
        it = it->second >= POP_TIME ? _pop.erase(it) : std::next(it);
    }
    if (_anim_t >= 0.0) {
        _anim_t += dt;
        // Capping at 1 makes a long frame end on the target. The sine starts fast and settles
        // slowly: 0.125 s into the 0.25 s fade f is 0.5, and a fade from 0 to 1 already stands at
        // about 0.71.
        const double f = std::min(1.0, _anim_t / ACTIVE_TIME);
        active_amount = _anim_from + (_anim_to - _anim_from) * std::sin(f * std::numbers::pi / 2);
        if (f >= 1.0) _anim_t = -1.0;
    }
    // Asked for even when the last animation has just ended, so that its final state is painted.
    queue_redraw();
    update_processing();
}

void PlayerCard::_draw(Canvas& canvas) {
    // Both layouts use the font without checking it again.
    if (size().x < 4.0f || size().y < 4.0f || !font) return;
    if (compact_profile)
        draw_compact(canvas);
    else
        draw_full(canvas);
}

void PlayerCard::draw_full(Canvas& cv) {
    const float w = size().x, h = size().y, pad = 0.1f * h;
    const float amount = float(active_amount);
    if (amount > 0.001f) {
        cv.draw_box(Rect2(0.4f * pad, 0.4f * pad, w - 0.8f * pad, h - 0.8f * pad),
                    UITheme::rounded_box(UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.55 * amount), 0.24 * h));
        const float bar_h = std::max(2.0f, 0.045f * h), bar_w = (w - 2 * pad) * amount;
        // The bar grows from the avatar's side of the card, so a mirrored card fills it from the
        // right.
        cv.draw_rect(Rect2(mirrored ? w - pad - bar_w : pad, h - 0.95f * pad, bar_w, bar_h),
                     with_a(UITheme::GOLD, 0.95f));
    }
    // Avatar.
    const float ar = 0.3f * h;
    // A width of 0 mirrors a single point. For a height of 100 the centre is 40 from the edge and
    // the radius 30, so the avatar spans 10 to 70 and the text column starts at 80.
    const glm::vec2 ac(mx(pad + 0.3f * h, 0.0f), h / 2);
    cv.draw_disc(ac, ar + std::max(1.5f, 0.03f * h), with_a(_active ? UITheme::GOLD : UITheme::NAVY_LIGHT, 0.95f));
    cv.draw_disc(ac, ar, UITheme::NAVY);
    const std::string ini = initial(_name);
    const float ifs = float(int(1.15f * ar));
    const TextSize im = font->measure(ini, ifs);
    cv.draw_text(font, {ac.x - float(im.width) / 2, ac.y + 0.3f * float(im.height)}, ini, ifs, UITheme::CREAM);

    // Name.
    const float tx = 2 * pad + 0.6f * h, tw = w - tx - pad;
    float nfs = float(std::max(11, int(0.3f * h)));
    double nw = font->width(_name, nfs);
    // Scales the font by the room available: a name 200 wide at size 30 with room for 150 drops to
    // int(22.5) = 22, and never below 8.
    if (nw > tw && tw > 20.0f) {
        nfs = float(std::max(8, int(nfs * tw / nw)));
        // Measured again because the mirrored position and the badge's place depend on the final
        // width.
        nw = font->width(_name, nfs);
    }
    const TextSize nm = font->measure(_name, nfs);
    const float name_x = mx(tx, float(nw));
    cv.draw_text(font, {name_x, 0.4f * h}, _name, nfs, with_a(UITheme::CREAM, _active ? 1.0f : 0.7f));

    // Group badge.
    if (!lowest_mode) {
        const float gfs = float(std::max(11, int(0.21f * h)));
        const TextSize gm = font->measure(_group_text, gfs);
        const float pw = float(gm.width) + 0.26f * h, ph = float(gm.height) + 0.06f * h;
        float bx = tx + float(nw) + 0.14f * h, by = 0.4f * h - 0.78f * float(nm.height);
        // The badge follows the name on its line and drops below it when it would pass the end of
        // the text column.
        if (bx + pw > tx + tw) {
            bx = tx;
            by = 0.43f * h;
        }
        const bool assigned = group == 1 || group == 2;
        const Rect2 pill(mx(bx, pw), by, pw, ph);
        cv.draw_box(pill, UITheme::rounded_box(assigned ? UITheme::with_alpha(UITheme::GOLD, 0.95)
                                                        : UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.8),
                                               ph / 2));
        const float text_x = mirrored ? pill.pos.x + pw - 0.13f * h - float(gm.width) : pill.pos.x + 0.13f * h;
        cv.draw_text(font, {text_x, by + ph / 2 + 0.3f * float(gm.height)}, _group_text, gfs,
                     assigned ? Color(UITheme::NAVY_DARK) : Color(UITheme::CREAM));
    }

    // Carom line.
    if (carom_score >= 0) {
        // Reached for a score of 0 or more; the default of -1 leaves the line out.
        const float dr = 0.07f * h;
        const Color dot = mirrored ? Color(1.0f, 0xd5 / 255.0f, 0x24 / 255.0f) : Color(1.0f, 0xf8 / 255.0f, 0xe8 / 255.0f);
        const std::string line = TextFormat::fill_args("%d / %d", carom_score, carom_target);
        const float cfs = float(std::max(12, int(0.27f * h)));
        const double lw = font->width(line, cfs);
        const float dx = mx(tx + dr, 0.0f);
        cv.draw_disc({dx, 0.73f * h}, dr, dot);
        const float gap = 2.0f * dr + 0.06f * h;
        cv.draw_text(font, {mx(tx + gap, float(lw)), 0.82f * h}, line, cfs, UITheme::CREAM);
    }
    // Snooker line.
    if (snooker_score >= 0) {
        const std::string line =
            TextFormat::fill_args(TranslationService::tr("SN_CARD_SCORE"), snooker_score, snooker_break);
        const float sfs = float(std::max(11, int(0.25f * h)));
        const double lw = std::min<double>(font->width(line, sfs), tw);
        cv.draw_text(font, {mx(tx, float(lw)), 0.82f * h}, line, sfs, UITheme::CREAM);
    }

    // Pocketed balls.
    const float r = float(icon_radius(h));
    const float step = 2 * r + 0.04f * h;
    const float by = (BallIcon::table_px() > 0.0 ? 0.735f : 0.755f) * h;
    for (size_t i = 0; i < balls.size(); ++i) {
        float rr = r, a = 1.0f;
        // A negative age means the ball has arrived and keeps full size and opacity. While it pops
        // in, opacity is complete after a third of the time and the radius grows from 0.
        if (const double age = pop_age(balls[i]); age >= 0.0) {
            const double f = age / POP_TIME;
            rr = float(r * ease_out_back(f));
            a = float(std::min(1.0, 3 * f));
        }
        // The index is laid out from the avatar's side, so on a mirrored card the row grows
        // leftwards.
        const float x = tx + r + float(i) * step;
        BallIcon::draw(cv, {mirrored ? w - x : x, by}, rr, balls[i], font, a);
    }

    // Pills against the card's inner end.
    auto pill_at = [&](float pw, float ph) {
        const float x = mirrored ? pad : w - pad - pw;
        return Rect2(x, 0.755f * h - ph / 2, pw, ph);
    };
    // Thinking takes precedence over ball in hand because both pills use the same place.
    if (_thinking) {
        const float pfs = float(std::max(10, int(0.18f * h)));
        const std::string base = strip_dots(_thinking_text);
        // The count steps every 0.4 s through one, two and three dots: at 1.0 s int(2.5) % 3 = 2
        // gives three, and at 1.2 s it returns to one.
        const int dots = 1 + int(2.5 * _clock) % 3;
        const std::string shown = base + std::string(size_t(dots), '.');
        // Measures the full cached text, not the one shown, so the pill keeps its width while the
        // dots change.
        const TextSize fm = font->measure(_thinking_text, pfs);
        const Rect2 p = pill_at(float(fm.width) + 0.35f * h, float(fm.height) + 0.06f * h);
        cv.draw_box(p, UITheme::rounded_box(UITheme::with_alpha(UITheme::GOLD, 0.92), p.size.y / 2));
        cv.draw_text(font, {p.pos.x + 0.17f * h, p.pos.y + p.size.y / 2 + 0.3f * float(fm.height)}, shown, pfs,
                     UITheme::NAVY_DARK);
    } else if (ball_in_hand) {
        const float pfs = float(std::max(10, int(0.18f * h)));
        const TextSize bm = font->measure(_bih_text, pfs);
        const Rect2 p = pill_at(float(bm.width) + 0.42f * h, float(bm.height) + 0.06f * h);
        cv.draw_box(p, UITheme::rounded_box(UITheme::with_alpha(UITheme::OK, 0.95), p.size.y / 2));
        const glm::vec2 bc(p.pos.x + 0.15f * h, p.pos.y + p.size.y / 2);
        cv.draw_disc(bc, 0.065f * h, Color(1, 1, 1));
        cv.draw_disc(bc, 0.02f * h, Color(0.8f, 0.1f, 0.1f));
        cv.draw_text(font, {p.pos.x + 0.27f * h, p.pos.y + p.size.y / 2 + 0.3f * float(bm.height)}, _bih_text, pfs,
                     UITheme::NAVY_DARK);
    }
}

void PlayerCard::draw_compact(Canvas& cv) {
    const float w = size().x, h = size().y;
    const Color border = _active ? Color(UITheme::GOLD) : Color(UITheme::NAVY_LIGHT);
    cv.draw_box(Rect2(0, 0, w, h), UITheme::rounded_box(UITheme::NAVY, 16, border, 2));
    const float r = 0.19f * std::min(w, h);
    const glm::vec2 ac(w / 2, 0.27f * h);
    cv.draw_disc(ac, r, border);
    cv.draw_disc(ac, 0.87f * r, UITheme::NAVY_LIGHT);
    const std::string ini = initial(_name, true);
    const float ifs = float(std::max(12, int(r)));
    const TextSize im = font->measure(ini, ifs);
    cv.draw_text(font, {ac.x - float(im.width) / 2, ac.y + 0.3f * float(im.height)}, ini, ifs, UITheme::CREAM);

    // There is room for one detail line, so a snooker score comes first, then a carom score, and
    // the group name stands in when neither is set.
    std::string details;
    if (snooker_score >= 0)
        details = TextFormat::fill_args("%d", snooker_score);
    else if (carom_score >= 0)
        details = TextFormat::fill_args("%d / %d", carom_score, carom_target);
    else
        details = _group_text;
    // Centres a text with 4 units free on either side, shrinking the font when it is too wide: 120
    // wide at size 14 in a card of 88 gives int(14 * 80 / 120) = 9, with 8 as the floor.
    auto line = [&](const std::string& t, float baseline) {
        float fs = float(std::max(10, int(0.14f * h)));
        double tw = font->width(t, fs);
        if (tw > w - 8) {
            fs = float(std::max(8, int(fs * (w - 8) / tw)));
            tw = font->width(t, fs);
        }
        cv.draw_text(font, {(w - float(tw)) / 2, baseline}, t, fs, UITheme::CREAM);
    };
    line(_name, 0.66f * h);
    line(details, 0.87f * h);
}

}  // namespace velk
