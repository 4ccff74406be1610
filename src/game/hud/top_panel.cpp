/*
 * Turns match state into the panel's cards, ring, ball list, tab and notice strip. Signals from
 * the controller, the tray and the drops call handlers that push new values into the child
 * controls, while _process polls the turn timer and the viewport size each frame. One layout,
 * computed by relayout, is shared by child placement and drawing, so whatever affects geometry
 * (size, list mode, touch mode, notice height) has to go through relayout. The list keeps its
 * membership in _list and its animation in _entries, which step_list moves towards the membership.
 */
#include "game/hud/top_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "engine/core/scene_tree.h"
#include "engine/text/font.h"
#include "engine/ui/gui.h"
#include "game/audio/ui_sounds.h"
#include "game/game_constants.h"
#include "game/game_host.h"
#include "game/hud/ball_icon.h"
#include "game/hud/message_strip.h"
#include "game/hud/notice_layout.h"
#include "game/hud/panel_messages.h"
#include "game/hud/player_card.h"
#include "game/hud/timer_ring.h"
#include "game/hud/turn_timer.h"
#include "game/hud/ui_text.h"
#include "game/match/match_controller.h"
#include "game/match/pocketed_tray.h"
#include "game/rules/rules_factory.h"
#include "game/rules/target_description.h"
#include "game/table/pocket_drop.h"
#include "game/ui/locale_manager.h"
#include "game/ui/translation_service.h"
#include "game/ui/ui_theme.h"

namespace velk {
namespace {

// An unknown kind falls back to INFO, so a misspelt one still shows its text.
MessageStrip::Kind kind_of(std::string_view k) {
    if (k == "foul") return MessageStrip::Kind::FOUL;
    if (k == "win") return MessageStrip::Kind::WIN;
    return MessageStrip::Kind::INFO;
}

}  // namespace

// The child nodes are moved into add_child, and the panel keeps plain pointers to them that later
// methods use without a null check. Both name keys are set before refresh_texts, which turns them
// into the shown names.
TopPanel::TopPanel() : Control("TopPanel") {
    mouse_filter = MouseFilter::IGNORE;
    font = UITheme::stack();
    auto c1 = std::make_unique<PlayerCard>("PlayerCard1");
    c1->name_key = "UI_PLAYER_1";
    auto c2 = std::make_unique<PlayerCard>("PlayerCard2");
    c2->name_key = "UI_PLAYER_2";
    c2->mirrored = true;
    c1->refresh_texts();
    c2->refresh_texts();
    cards[0] = add_child(std::move(c1));
    cards[1] = add_child(std::move(c2));
    ring = add_child(std::make_unique<TimerRing>());
    strip = add_child(std::make_unique<MessageStrip>());
    refresh_texts();
}

TopPanel::~TopPanel() = default;

void TopPanel::_ready() {
    add_to_group(PlayerCard::GROUP);
    TranslationService::notifier().language_changed.connect(this, [this] { refresh_texts(); });
    refresh_texts();
    relayout();
    set_active_player(0, false);
}

void TopPanel::_notification(ControlNote what) {
    if (what == ControlNote::TRANSLATION_CHANGED) refresh_texts();
}

glm::vec2 TopPanel::viewport_size() const {
    if (Gui* g = gui()) return g->view_size();
    return size();
}

// The order of precedence is insets_source, then insets_override, then the nearest GameHost among
// the ancestors. A source that is set has the final word: when it returns an empty value, neither
// the override field nor a host is asked.
UILayout::Insets TopPanel::insets() const {
    std::optional<UILayout::Insets> o = insets_source ? insets_source() : insets_override;
    // Otherwise the scene root's, which the phone controls read too.
    if (!insets_source && !o)
        for (const Node* n = parent(); n; n = n->parent())
            if (const auto* host = dynamic_cast<const GameHost*>(n)) {
                o = host->insets_override();
                break;
            }
    return UILayout::safe_insets(glm::dvec2(viewport_size()), o);
}

// Drawing uses these cached strings and never translates, so each change of mode_key, difficulty
// or language has to end here to become visible.
void TopPanel::refresh_texts() {
    _mode_text = TranslationService::tr(mode_key);
    _diff_text = TranslationService::tr(UIText::difficulty_key(difficulty));
    queue_redraw();
}

// --- binding ---------------------------------------------------------------

void TopPanel::bind(MatchController* ctl, TurnTimer* timer, PocketedTray* tray) {
    _ctl = ctl;
    _timer = timer;
    _tray = tray;
    // Binding to an enabled controller also runs on_new_game at once, so a game already set up
    // appears without waiting for the next signal. That handler reads the controller's rules
    // unchecked, so they must exist before bind is called.
    if (ctl && ctl->enabled()) {
        ctl->new_game_started.connect(this, [this] { on_new_game(); });
        ctl->result_applied.connect(this, [this](const ShotResult& r) { on_result(r); });
        ctl->placement_confirmed.connect(this, [this] { set_ball_in_hand(-1); });
        on_new_game();
    }
    if (tray) tray->changed.connect(this, [this] { tray_sync(); });
}

void TopPanel::bind_drops(PocketDrop* drops) {
    if (!drops) return;
    // The ball leaves the list when its drop starts, ahead of the shot's result. on_result later
    // rebuilds the list from the rules, which brings back a ball they still count as on the table.
    drops->drop_started.connect(this, [this](int id, const std::string&, double) {
        if (list_mode) remove_table_ball(id);
    });
}

std::vector<int> TopPanel::balls_on_table() const {
    std::vector<int> out;
    if (!_ctl || !_ctl->rules) return out;
    for (int id : _ctl->rules->ball_ids())
        if (!_ctl->rules->down.contains(id)) out.push_back(id);
    return out;
}

// _apply_targets comes before the list is filled because it is what sets list_mode for the new
// game. Nothing animates here: the list and the active card take their final state directly.
void TopPanel::on_new_game() {
    clear_pocketed();
    set_mode_key(std::string(RulesFactory::mode_text_key(_ctl->game_mode)));
    _apply_targets();
    if (list_mode) set_table_balls(balls_on_table(), false);
    const int p = _ctl->rules->current_player;
    set_active_player(p, false);
    set_ball_in_hand(_ctl->rules->ball_in_hand ? p : -1);
    const std::string& mode = _ctl->game_mode;
    // Snooker and carom have a fixed opening notice, shown with the low flag; for the other modes
    // PanelMessages builds one for the starting player.
    const char* key = mode == "snooker" ? "MSG_SN_START" : RulesFactory::is_carom(mode) ? "MSG_CAROM_START" : nullptr;
    NoticeMessage m = key ? NoticeMessage{key, {}, "info", true} : PanelMessages::for_new_game(p);
    show_notice(m);
}

// Runs after the rules have taken in the shot, so current_player is already the one to play next.
// The order matches on_new_game, with targets before list, but here the changes are animated.
void TopPanel::on_result(const ShotResult& r) {
    _apply_targets();
    if (list_mode) set_table_balls(balls_on_table(), true);
    const int p = _ctl->rules->current_player;
    set_active_player(p, true);
    set_ball_in_hand(_ctl->rules->ball_in_hand ? p : -1);
    tray_sync();
    const NoticeMessage m = PanelMessages::for_result(r);
    show_notice(m);
    if (m.key == "MSG_FOUL_SCRATCH" || m.key == "MSG_BREAK_FOUL") UiSounds::play("foul");
}

// Copies each player's target from the rules to the card. A score of -1 marks a kind of score that
// does not apply, so changing from snooker to carom clears the old one. Snooker, carom and
// lowest-ball games all use the card's lowest mode with group 0.
void TopPanel::_apply_targets() {
    if (!_ctl || !_ctl->rules) return;
    bool wants_list = false;
    for (int i = 0; i < 2; ++i) {
        const TargetDescription d = _ctl->rules->target_description(i);
        PlayerCard* c = cards[i];
        c->snooker_score = d.kind == "snooker" ? d.score : -1;
        c->snooker_break = d.break_points;
        c->carom_score = d.kind == "carom" ? d.score : -1;
        if (d.kind == "snooker") {
            c->set_lowest_mode(true);
            c->set_group(0);
        } else if (d.kind == "carom") {
            c->carom_target = d.target;
            c->set_lowest_mode(true);
            c->set_group(0);
        } else if (d.kind == "lowest") {
            c->set_lowest_mode(true);
            c->set_group(0);
            wants_list = true;
        } else {
            c->set_lowest_mode(false);
            c->set_group(d.group);
        }
        c->queue_redraw();
    }
    // The layout is computed from list_mode, so a change needs a relayout; an unchanged value
    // skips that work after a shot.
    if (wants_list != list_mode) {
        list_mode = wants_list;
        relayout();
    }
}

// While the table is open no pocketed ball belongs to a player, so the cards are emptied and the
// tab takes everything, the 8 last: neutral balls 3 and 11 plus the 8 give 3, 11, 8. Once groups
// are settled the cards take their rows and the tab holds the 8 or nothing.
void TopPanel::tray_sync() {
    if (!_tray || !_ctl) return;
    if (_ctl->game_mode == "snooker") {
        clear_pocketed();
        return;
    }
    const TrayRows rows = _tray->rows();
    if (rows.open) {
        cards[0]->clear_pocketed();
        cards[1]->clear_pocketed();
        std::vector<int> tab = rows.neutral;
        if (rows.eight) tab.push_back(8);
        set_neutral_balls(tab);
    } else {
        cards[0]->sync_pocketed(rows.p1);
        cards[1]->sync_pocketed(rows.p2);
        set_neutral_balls(rows.eight ? std::vector<int>{8} : std::vector<int>{});
    }
    queue_redraw();
}

// --- notices -----------------------------------------------------------------

void TopPanel::show_message(const std::string& key, const std::vector<std::string>& args, const std::string& kind,
                            bool low) {
    std::vector<FormatArg> a(args.begin(), args.end());
    show_message_args(key, a, kind, low);
}

void TopPanel::show_notice(const NoticeMessage& m) { show_message_args(m.key, m.args, m.kind, m.low); }

void TopPanel::show_message_args(std::string_view key, const std::vector<FormatArg>& args, std::string_view kind,
                                 bool low) {
    // The low flag feeds the strip's placement in relayout, so the strip is moved before it
    // receives the text.
    if (low != _low) {
        _low = low;
        relayout();
    }
    strip->show_text(PanelMessages::format(key, args), kind_of(kind));
}

void TopPanel::clear_strip() { strip->clear(); }

// --- cards -------------------------------------------------------------------

void TopPanel::set_player_name(int player, const std::string& name) {
    if (player == 0 || player == 1) cards[player]->set_player_name(name);
}

// With the computer off, the name key returns to the player's default and the suffix is dropped.
// The card shows neither change until refresh_texts has run.
void TopPanel::set_computer(int player, bool on, int d) {
    if (player != 0 && player != 1) return;
    PlayerCard* c = cards[player];
    if (on) {
        c->name_key = "UI_COMPUTER";
        c->suffix_key = std::string(UIText::difficulty_key(d));
    } else {
        c->name_key = player == 0 ? "UI_PLAYER_1" : "UI_PLAYER_2";
        c->suffix_key.clear();
    }
    c->refresh_texts();
}

void TopPanel::set_thinking(int player, bool on) {
    if (player == 0 || player == 1) cards[player]->set_thinking(on);
}

void TopPanel::set_group(int player, int group) {
    if (player == 0 || player == 1) cards[player]->set_group(group);
}

void TopPanel::set_active_player(int player, bool animate) {
    const bool changed = player != _active;
    _active = player;
    for (int i = 0; i < 2; ++i) cards[i]->set_active(i == player, animate);
    // In touch mode the ring sits inside the active player's card, so a change of turn has to move
    // it. The desktop ring has a fixed place and needs no relayout.
    if (notice_touch && changed) relayout();
}

// A value that is neither 0 nor 1, such as the -1 sent on placement, matches no card and so clears
// the mark from both.
void TopPanel::set_ball_in_hand(int player) {
    _bih = player;
    for (int i = 0; i < 2; ++i) cards[i]->set_ball_in_hand(i == player);
}

void TopPanel::set_time_left(double t, double limit, bool running) { ring->set_time_left(t, limit, running); }

void TopPanel::set_mode_key(const std::string& key) {
    mode_key = key;
    refresh_texts();
}

void TopPanel::set_difficulty(int d) {
    // _process calls this each frame while the timer is enabled; the early return avoids
    // translating the texts and redrawing every time.
    if (d == difficulty) return;
    difficulty = d;
    refresh_texts();
}

// A player other than 0 or 1 means the ball belongs to nobody and goes to the tab, where an id
// already present is not added twice.
void TopPanel::add_pocketed_ball(int player, int id) {
    if (player == 0 || player == 1) {
        cards[player]->add_pocketed_ball(id);
    } else if (std::find(neutral_balls.begin(), neutral_balls.end(), id) == neutral_balls.end()) {
        neutral_balls.push_back(id);
        queue_redraw();
    }
}

void TopPanel::set_neutral_balls(const std::vector<int>& ids) {
    neutral_balls = ids;
    queue_redraw();
}

void TopPanel::clear_pocketed() {
    cards[0]->clear_pocketed();
    cards[1]->clear_pocketed();
    neutral_balls.clear();
    queue_redraw();
}

// --- the 9-ball list -------------------------------------------------------

void TopPanel::set_table_balls(const std::vector<int>& ids, bool animate) {
    // The set sorts the ids and removes duplicates, so the front of _list is the lowest ball,
    // which is what list_marker returns.
    std::set<int> s(ids.begin(), ids.end());
    _list.assign(s.begin(), s.end());
    // A new ball starts at zero visibility when animated and grows in. Balls missing from ids keep
    // their entries, so step_list can shrink them instead of having them vanish at once.
    for (int id : _list)
        if (!_entries.count(id)) _entries[id] = ListEntry{animate ? 0.0 : 1.0, 0.0};
    // Without animation every entry jumps to its end state, including leftovers from an earlier
    // game, which drop to 0 and are then skipped by list_icons.
    if (!animate) {
        const int marker = list_marker();
        for (auto& [id, e] : _entries) {
            e.vis = s.count(id) ? 1.0 : 0.0;
            e.big = id == marker ? 1.0 : 0.0;
        }
    }
    set_process(true);
    queue_redraw();
}

// Only the membership changes. The entry stays for step_list to shrink, and the marker passes to
// the next lowest ball: from 1, 2, 5, removing 1 makes 2 the enlarged one.
void TopPanel::remove_table_ball(int id) {
    _list.erase(std::remove(_list.begin(), _list.end(), id), _list.end());
    queue_redraw();
}

// Moves every value linearly, so a full change from 0 to 1 takes NINE_LIST_ANIM_TIME in the units
// of dt. Returns whether anything moved; once all values rest, no more redraws are requested.
bool TopPanel::step_list(double dt) {
    const double rate = dt / GC::NINE_LIST_ANIM_TIME;
    const int marker = list_marker();
    bool moved = false;
    auto toward = [&](double& v, double target) {
        if (v == target) return;
        // min and max stop the step exactly on the target, which lets the equality test above end
        // the animation instead of swinging around it.
        v = v < target ? std::min(target, v + rate) : std::max(target, v - rate);
        moved = true;
    };
    for (auto& [id, e] : _entries) {
        toward(e.vis, std::find(_list.begin(), _list.end(), id) != _list.end() ? 1.0 : 0.0);
        toward(e.big, id == marker ? 1.0 : 0.0);
    }
    if (moved) queue_redraw();
    return moved;
}

std::vector<TopPanel::ListIcon> TopPanel::list_icons() const {
    std::vector<ListIcon> out;
    if (!layout || !layout->list) return out;
    const UILayout::Box& L = *layout->list;
    const double g = GC::NINE_LIST_GAP, e = GC::NINE_LIST_BIG_SCALE;
    // The divisor is the row's width in ball diameters: eight normal balls and one enlarged ball,
    // each with its gap, plus 0.55 to spare. The diameter is also held to half the box's height
    // and, when known, to the ball size on the table.
    double d = std::min(L.w / (8 * (1 + g) + e + g + 0.55), L.h / 2);
    if (BallIcon::table_px() > 0.0) d = std::min(d, BallIcon::table_px());
    double total = 0.0;
    // Each slot's width scales with vis, so neighbours slide together as a ball disappears. The
    // total is needed first to centre the row, and the loop below must use the same slot formula
    // or the row would drift off centre.
    for (const auto& [id, en] : _entries) total += en.vis * (d * (1 + (e - 1) * en.big) + d * g);
    double x = L.x + (L.w - total) / 2;
    const double cy = L.y + L.h / 2;
    for (const auto& [id, en] : _entries) {
        const double room = en.vis * (d * (1 + (e - 1) * en.big) + d * g);
        if (room > 0.0001) {
            ListIcon ic;
            ic.id = id;
            ic.c = {float(x + room / 2), float(cy)};
            // The radius shrinks more slowly than the slot: at vis 0.5 it is 0.675 of full size,
            // and it approaches 0.35 as the ball fades out.
            ic.r = float(d / 2 * (1 + (e - 1) * en.big) * (0.35 + 0.65 * en.vis));
            ic.a = float(en.vis);
            ic.big = float(en.big);
            out.push_back(ic);
        }
        x += room;
    }
    return out;
}

// --- layout ------------------------------------------------------------------

void TopPanel::set_notice_area(const Rect2& avail, bool touch) {
    // Callers may repeat the same area freely; only a real change costs a relayout.
    if (avail == notice_avail && touch == notice_touch) return;
    notice_avail = avail;
    notice_touch = touch;
    relayout();
}

std::array<Rect2, 2> TopPanel::touch_card_rects() const {
    const glm::vec2 vp = viewport_size();
    const UILayout::Insets in = insets();
    const float m = std::max(10.0f, 0.018f * vp.y);
    const float h = std::min(0.24f * vp.y, 120.0f);
    const float right = notice_avail.pos.x + notice_avail.size.x;
    // The left card spans from the inset to the notice area with a margin m at both ends, hence
    // the 2 * m.
    const Rect2 left(float(in.left) + m, float(in.top) + m, notice_avail.pos.x - 2 * m - float(in.left), h);
    // The right card stops short of the screen edge to leave a square of 48 to 64 pixels in the
    // corner. At a height of 800 the side is 56. The card itself is never narrower than 64.
    const float exit_side = std::clamp(0.07f * vp.y, 48.0f, 64.0f);
    const float rw = std::max(64.0f, vp.x - float(in.right) - (exit_side + m) - 12.0f - right - m);
    const Rect2 rightr(right + m, float(in.top) + m, rw, h);
    // The local player takes the left column, while the result stays indexed by player, so for
    // local player 1 the two rectangles swap.
    if (local_player == 1) return {rightr, left};
    return {left, rightr};
}

// Places every child from the current viewport, insets and flags, and may be called at any time.
// The desktop layout is computed in touch mode too, because _draw refuses to draw without one.
void TopPanel::relayout() {
    const glm::vec2 vp = viewport_size();
    set_position({0, 0});
    set_size(vp);
    // Remembered so that _process can notice a resize by comparing sizes.
    _laid_out_for = vp;
    layout = UILayout::compute(glm::dvec2(vp), insets(), list_mode);
    const bool touch = notice_touch;
    for (PlayerCard* c : cards) c->compact_profile = touch;
    ring->set_visible(!touch);
    if (touch) {
        const auto rects = touch_card_rects();
        cards[0]->set_rect(rects[0]);
        cards[1]->set_rect(rects[1]);
        // Read only after both cards have been placed, since the ring is positioned relative to
        // the active one. For a card of 300 by 100 the ring is 40 across, centred horizontally,
        // with its middle 27 below the top. The clamp keeps an active player of -1 from indexing
        // outside the array.
        const Rect2 ac = cards[std::clamp(_active, 0, 1)]->rect();
        const float d = 0.4f * std::min(ac.size.x, ac.size.y);
        ring->set_rect(Rect2(ac.pos.x + ac.size.x / 2 - d / 2, ac.pos.y + 0.27f * ac.size.y - d / 2, d, d));
        ring->set_visible(true);
    } else {
        cards[0]->set_rect(layout->card_l.rect());
        cards[1]->set_rect(layout->card_r.rect());
        ring->set_rect(layout->ring.rect());
    }
    // Until set_notice_area supplies an area with a real size, the strip uses the panel layout's
    // own box and a font_px of 0.
    if (notice_avail.size.x > 0.0f && notice_avail.size.y > 0.0f) {
        const auto p = NoticeLayout::compute(glm::dvec2(vp), notice_avail, touch, _low);
        strip->set_rect(p.rect);
        strip->font_px = p.font;
    } else {
        strip->set_rect(layout->strip.rect());
        strip->font_px = 0.0;
    }
    for (PlayerCard* c : cards) c->queue_redraw();
    strip->queue_redraw();
    queue_redraw();
}

// The tab is as wide as its balls, at a pitch of 2.35 radii, plus 0.7 of its height for the ends,
// but never wider than the layout's box. No neutral balls gives an empty rectangle, which draw_tab
// takes as nothing to draw.
Rect2 TopPanel::tab_rect() const {
    if (!layout || neutral_balls.empty()) return {};
    const UILayout::Box& b = layout->tab;
    const double n = double(neutral_balls.size());
    const double ir = std::min(BallIcon::base_radius(0.36 * b.h), 0.44 * b.h);
    const double w = std::min(b.w, n * 2.35 * ir + 0.7 * b.h);
    return Rect2(float(b.x + (b.w - w) / 2), float(b.y), float(w), float(b.h));
}

// In 8-ball a player with a group gets the balls still to pot: 1 to 7 for group 1, 9 to 15 for
// group 2. When all seven are down the row becomes the 8 alone, until that is down too. Without a
// group, and in the remaining modes, the row is the card's own ball list; snooker and carom have
// none.
std::vector<int> TopPanel::mobile_ball_ids(int player) const {
    std::vector<int> out;
    if (!_ctl || !_ctl->rules || (player != 0 && player != 1)) return out;
    const std::string& mode = _ctl->game_mode;
    if (mode == "snooker" || RulesFactory::is_carom(mode)) return out;
    if (mode == "8ball") {
        const int g = _ctl->rules->target_description(player).group;
        if (g != 1 && g != 2) return cards[player]->balls;
        const auto& down = _ctl->rules->down;
        for (int id = g == 1 ? 1 : 9, end = g == 1 ? 7 : 15; id <= end; ++id)
            if (!down.contains(id)) out.push_back(id);
        if (out.empty() && !down.contains(8)) out.push_back(8);
        return out;
    }
    return cards[player]->balls;
}

// --- per frame and keys ------------------------------------------------------

void TopPanel::_process(double delta) {
    // Compared every frame, so a resize is laid out before the rest of this step.
    if (viewport_size() != _laid_out_for) relayout();
    if (list_mode && !_entries.empty()) step_list(delta);
    if (_timer && _timer->enabled) {
        ring->set_time_left(_timer->time_left, _timer->limit, _timer->is_running());
        set_difficulty(_timer->difficulty);
    }
}

void TopPanel::_unhandled_input(const InputEvent& ev) {
    if (is_key_press(ev, Key::F3)) {
        if (_ctl && _ctl->enabled()) _ctl->toggle_debug_label();
    } else if (is_key_press(ev, Key::F7)) {
        cycle_language();
    }
}

std::string TopPanel::cycle_language() {
    const std::vector<std::string> langs = LocaleManager::supported();
    if (langs.empty()) return {};
    const std::string cur = LocaleManager::current();
    auto it = std::find(langs.begin(), langs.end(), cur);
    // After the last language, or when the current one is not in the list, the cycle starts again
    // at the front.
    const std::string next = (it == langs.end() || std::next(it) == langs.end()) ? langs.front() : *std::next(it);
    LocaleManager::set_language(next, false);
    return next;
}

// --- drawing -----------------------------------------------------------------

void TopPanel::_draw(Canvas& cv) {
    if (!layout || !font) return;
    if (notice_touch)
        draw_touch(cv);
    else
        draw_desktop(cv);
}

// Shrinks text once in proportion to its width, then measures again: size 23 at width 200 in a
// room of 150 gives int(17.25), so 17. min_size wins over the fit, so very long text can still
// exceed the room. A negative baseline asks for vertical centring in the panel.
void TopPanel::draw_fitted(Canvas& cv, const std::string& text, int size, int min_size, double left, double space,
                           double baseline, Color color, bool) {
    if (text.empty()) return;
    double fs = size;
    double w = font->width(text, fs);
    const double room = space - 0.12 * layout->ph;
    if (w > room && w > 0) {
        fs = std::max(min_size, int(fs * room / w));
        w = font->width(text, fs);
    }
    const TextSize m = font->measure(text, fs);
    const double y = baseline < 0 ? layout->panel.y + 0.5 * layout->ph + 0.3 * m.height : baseline;
    cv.draw_text(font, {float(left + (space - w) / 2), float(y)}, text, float(fs), color);
}

void TopPanel::draw_frame(Canvas& cv, const Rect2& panel, double ph) {
    constexpr float SHADOW_ALPHA = 0.12f;
    std::array<Rect2, 3> shadow;
    std::array<BoxStyle, 3> shadow_box;
    for (int k = 1; k <= 3; ++k) {
        // Each shadow reaches o further out than the panel and sits slightly lower. For ph 100, o
        // is 2.5, 5 and 7.5 and the tops lie 3, 2 and 1 below the panel's top. So shadow[0] has
        // the lowest top, and shadow[2] the widest extent.
        const float o = float(0.025 * ph * k);
        shadow[k - 1] = Rect2(panel.pos.x - o, panel.pos.y + float(0.04 * ph) - 0.4f * o, panel.size.x + 2 * o,
                              panel.size.y + 2 * o);
        shadow_box[k - 1] = UITheme::rounded_box(UITheme::Color{0, 0, 0, SHADOW_ALPHA}, 0.26 * ph + o);
    }
    const BoxStyle face = UITheme::rounded_box(UITheme::PANEL_BG, 0.26 * ph,
                                               UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.6), std::max(1.0, 0.02 * ph));
    auto layers = [&] {
        for (int k = 0; k < 3; ++k) cv.draw_box(shadow[k], shadow_box[k]);
        cv.draw_box(panel, face);
    };
    // Between the rounded ends, from the lowest shadow top to the panel's
    // bottom border, all four boxes lie solid on one another: that middle is filled
    // once in their combined colour, the rest gets the layers clipped to it
    // (the software renderer pays for every pixel of every layer).
    const float r = float(face.corner_radius);
    // A shadow starts o further left but its corner is o larger, so the straight parts of all four
    // boxes begin at the same x. Rounding inwards to whole pixels keeps a clip edge from splitting
    // a pixel between two parts.
    const float x0 = std::ceil(panel.pos.x + r), x1 = std::floor(panel.end().x - r);
    // The border is a ring with no fill under it: the middle stays inside it.
    const float bw = float(face.border_width);
    const float y0 = std::ceil(std::max(shadow[0].pos.y, panel.pos.y + bw)), y1 = std::floor(panel.end().y - bw);
    // A panel too small for a middle of at least one pixel gets the plain layers over its whole
    // area.
    if (x1 - x0 < 1.0f || y1 - y0 < 1.0f) {
        layers();
        return;
    }
    // The outer bounds follow the largest shadow, with two pixels added so that soft edges are not
    // cut off.
    const float ox0 = std::floor(shadow[2].pos.x) - 2, ox1 = std::ceil(shadow[2].end().x) + 2;
    const float oy0 = std::floor(std::min(panel.pos.y, shadow[2].pos.y)) - 2, oy1 = std::ceil(shadow[2].end().y) + 2;
    for (const Rect2& part : {Rect2(ox0, oy0, x0 - ox0, oy1 - oy0), Rect2(x1, oy0, ox1 - x1, oy1 - oy0)}) {
        cv.push_clip(part);
        layers();
        cv.pop_clip();
    }
    // Above and below the middle every layer is a straight band, so each
    // pixel row there is one colour: the layers' anti-aliased edges (half a
    // pixel either side, as the batcher draws them) composited per row.
    struct Band {
        float top, bottom;  // the covered span; edges ramp over +-0.5
        glm::vec4 c;        // premultiplied
    };
    // The three shadows, the face, then the border ring's two sides (each
    // from the panel's edge bw deep), in drawing order, back to front.
    const std::array<Band, 6> bands = {{
        {shadow[0].pos.y, shadow[0].end().y, shadow_box[0].fill.premultiplied()},
        {shadow[1].pos.y, shadow[1].end().y, shadow_box[1].fill.premultiplied()},
        {shadow[2].pos.y, shadow[2].end().y, shadow_box[2].fill.premultiplied()},
        {panel.pos.y + bw, panel.end().y - bw, face.fill.premultiplied()},
        {panel.pos.y, panel.pos.y + bw, face.border.premultiplied()},
        {panel.end().y - bw, panel.end().y, face.border.premultiplied()},
    }};
    auto row_color = [&](float yc) {
        glm::vec4 acc(0.0f);
        for (const Band& b : bands) {
            // Coverage of the pixel row centred at yc: for a band starting at 10.3, the row
            // centred at 10.5 gets 0.7 and the one at 9.5 gets 0.
            const float cover = std::clamp(std::min(yc - b.top, b.bottom - yc) + 0.5f, 0.0f, 1.0f);
            const glm::vec4 src = b.c * cover;
            acc = src + acc * (1.0f - src.a);
        }
        return acc;
    };
    // Joins neighbouring rows of equal colour into one rectangle. Both limits must be whole
    // pixels, as the rounding above ensures. Colours go back to straight alpha for Color, and
    // fully transparent runs are skipped, which also avoids dividing by zero.
    auto rows = [&](float from, float to) {
        float start = from;
        glm::vec4 run = row_color(from + 0.5f);
        for (float y = from + 1; y <= to; ++y) {
            // No real row has negative components, so this value past the end always differs and
            // forces the last run to be drawn.
            const glm::vec4 c = y < to ? row_color(y + 0.5f) : glm::vec4(-1.0f);
            if (c == run) continue;
            if (run.a > 0.0f)
                cv.draw_rect(Rect2(x0, start, x1 - x0, y - start),
                             Color(run.r / run.a, run.g / run.a, run.b / run.a, run.a));
            start = y;
            run = c;
        }
    };
    rows(oy0, y0);
    rows(y1, oy1);
    // The panel over three black layers: premultiplied colour P.rgb x P.a, alpha 1 - (1 - P.a)(1 - s)^3.
    const Color p = face.fill;
    // keep is the share of the background that still shows through: for a panel alpha of 0.9 it is
    // 0.1 * 0.681, about 0.068, so a is about 0.932. The three shadows alone make a at least
    // 0.318, so the divisions below never meet zero.
    const float keep = (1 - p.a) * std::pow(1 - SHADOW_ALPHA, 3.0f);
    const float a = 1 - keep;
    BoxStyle middle = face;
    middle.fill = Color(p.r * p.a / a, p.g * p.a / a, p.b * p.a / a, a);
    cv.push_clip(Rect2(x0, y0, x1 - x0, y1 - y0));
    // The whole panel box is drawn, but the clip lets only its inner fill through; the border and
    // corners come from the parts above.
    cv.draw_box(panel, middle);
    cv.pop_clip();
}

void TopPanel::draw_desktop(Canvas& cv) {
    const auto& L = *layout;
    const double ph = L.ph;
    const Rect2 panel = L.panel.rect();
    draw_frame(cv, panel, ph);
    const auto& C = L.center;
    // With a textbox the two texts are stacked at fixed baselines, 0.46 and 0.78 of the panel's
    // height. Otherwise they stand left and right of the ring, each fitted to the space between it
    // and the centre block's edge.
    if (L.textbox) {
        const auto& T = *L.textbox;
        auto stacked = [&](const std::string& t, int size, int min_size, double base_frac, Color col) {
            if (t.empty()) return;
            double fs = size, w = font->width(t, fs);
            const double room = T.w - 0.14 * ph;
            if (w > room && w > 0) {
                fs = std::max(min_size, int(fs * room / w));
                w = font->width(t, fs);
            }
            cv.draw_text(font, {float(T.x + (T.w - w) / 2), float(L.panel.y + base_frac * ph)}, t, float(fs), col);
        };
        stacked(_mode_text, std::max(11, int(0.23 * ph)), 10, 0.46, UITheme::with_alpha(UITheme::GOLD, 0.95));
        stacked(_diff_text, std::max(10, int(0.18 * ph)), 9, 0.78, UITheme::with_alpha(UITheme::CREAM, 0.6));
    } else {
        const auto& R = L.ring;
        draw_fitted(cv, _mode_text, std::max(11, int(0.23 * ph)), 10, C.x, R.x - C.x, -1,
                    UITheme::with_alpha(UITheme::GOLD, 0.95), false);
        draw_fitted(cv, _diff_text, std::max(10, int(0.19 * ph)), 10, R.x + R.w, C.x + C.w - (R.x + R.w), -1,
                    UITheme::with_alpha(UITheme::CREAM, 0.6), false);
    }
    const Color sep = UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.6);
    const float y0 = float(L.panel.y + 0.18 * ph), y1 = float(L.panel.y + ph - 0.18 * ph);
    cv.draw_line({float(C.x), y0}, {float(C.x), y1}, sep, 1.0f);
    cv.draw_line({float(C.x + C.w), y0}, {float(C.x + C.w), y1}, sep, 1.0f);
    if (list_mode) draw_list(cv);
    draw_tab(cv);
}

void TopPanel::draw_list(Canvas& cv) {
    for (const ListIcon& ic : list_icons()) {
        const float r = ic.r;
        // The glow and the gold ring scale with big, so they fade from the old marker to the new
        // one while step_list runs.
        if (ic.big > 0.01f) {
            cv.draw_disc(ic.c, 1.34f * r, UITheme::with_alpha(UITheme::GOLD, 0.16 * ic.big * ic.a));
            cv.draw_disc(ic.c, 1.16f * r, UITheme::with_alpha(UITheme::GOLD, 0.22 * ic.big * ic.a));
        }
        BallIcon::draw(cv, ic.c, r, ic.id, font, ic.a, r > 11.0f ? 1.0f : 1.05f);
        if (ic.big > 0.0f)
            cv.draw_circle(ic.c, r + std::max(1.5f, 0.14f * r), 28,
                           UITheme::with_alpha(UITheme::GOLD, 0.95 * ic.big * ic.a), std::max(1.5f, 0.11f * r));
    }
}

void TopPanel::draw_tab(Canvas& cv) {
    const Rect2 box = tab_rect();
    if (box.size.x <= 0.0f || neutral_balls.empty()) return;
    const double n = double(neutral_balls.size());
    // Must stay the same radius as in tab_rect, which sized the box for it.
    const float ir = float(std::min(BallIcon::base_radius(0.36 * layout->tab.h), 0.44 * layout->tab.h));
    cv.draw_box(box, UITheme::rounded_box(UITheme::with_alpha(UITheme::PANEL_BG, 0.92), 0.45 * box.size.y));
    // The last ball needs no gap after it, so the row is 0.35 radii shorter than n pitches: three
    // balls of radius 10 take 67, not 70.5. The final ir moves from the row's edge to the first
    // ball's centre.
    float x = box.pos.x + float((box.size.x - n * 2.35 * ir + 0.35 * ir) / 2) + ir;
    const float cy = box.pos.y + box.size.y / 2;
    for (int id : neutral_balls) {
        BallIcon::draw(cv, {x, cy}, ir, id, font);
        x += 2.35f * ir;
    }
}

// Draws only the ball rows, since cards, ring and strip are child controls. The margin m has to
// match touch_card_rects for rows and cards to line up.
void TopPanel::draw_touch(Canvas& cv) {
    const glm::vec2 vp = viewport_size();
    const UILayout::Insets in = insets();
    const float m = std::max(10.0f, 0.018f * vp.y);
    for (int p = 0; p < 2; ++p) {
        const std::vector<int> ids = mobile_ball_ids(p);
        if (ids.empty()) continue;
        const float n = float(ids.size());
        // The local player's row starts where the cards do, clear of a camera cutout, and
        // each row is fitted into its own column beside the table.
        const bool left = p == local_player;
        const float right_edge = notice_avail.pos.x + notice_avail.size.x;
        const float column = left ? notice_avail.pos.x - float(in.left) : vp.x - float(in.right) - right_edge;
        // The radius follows the screen height until the row would overflow its column: with
        // height 1000, column 300, m 18 and seven balls, 264 / 15.4 gives about 17 instead of 23.
        const float r = std::min(0.023f * vp.y, (column - 2 * m) / (2.2f * n));
        const float start = left ? float(in.left) + m : right_edge + m;
        const Rect2 card = cards[p]->rect();
        const float cy = card.pos.y + card.size.y + m + r;
        for (size_t i = 0; i < ids.size(); ++i)
            BallIcon::draw(cv, {start + r + float(i) * 2.2f * r, cy}, r, ids[i], font);
    }
}

}  // namespace velk
