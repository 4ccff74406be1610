/*
 * Keeps the list of dropped object balls in step with the table and turns it into rows for
 * display. A finished pocket drop adds a ball, a verdict that re-spots one removes it, and a
 * rebuilt simulation empties the list; each change ends in a redraw request and `changed`. `rows`
 * derives the ownership split from the rules at the moment it is called, so no owner is stored
 * here. Drawing measures the strip, and `_process` uses that width to centre it.
 */
#include "game/match/pocketed_tray.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"
#include "engine/ui/canvas.h"
#include "game/match/match_controller.h"
#include "game/table/ball_look.h"
#include "game/table/table_view.h"
#include "game/ui/translation_service.h"
#include "game/ui/ui_theme.h"

namespace velk {

namespace {

constexpr float LABEL_SIZE = 12.0f;
constexpr float BLOCK_GAP = 10.0f;
constexpr Color BACKGROUND{0.03f, 0.03f, 0.06f, 0.6f};
constexpr Color LABEL{1.0f, 1.0f, 1.0f, 0.85f};

// A ball drawn without its baked icon: its colour, a white band for the
// stripes, its number.
void draw_ball(Canvas& c, glm::vec2 centre, float r, int id, const std::shared_ptr<Font>& font) {
    const glm::vec3 col = BallPalette::color_of(id);
    const Color fill{col.r, col.g, col.b, 1.0f};
    // Ids 9 to 15 are the stripes: a pale disc with a band in the ball's own colour. Other ids
    // fill the whole disc with it.
    const bool stripe = id >= 9 && id <= 15;
    c.draw_disc(centre, r, stripe ? Color{0.96f, 0.95f, 0.9f, 1.0f} : fill);
    if (stripe) c.draw_rect(Rect2(centre.x - r * 0.92f, centre.y - r * 0.45f, r * 1.84f, r * 0.9f), fill);
    c.draw_disc(centre, r * 0.48f, {0.97f, 0.97f, 0.95f, 1.0f});
    if (font) {
        const std::string n = std::to_string(id);
        const float size = r * 0.85f;
        const TextSize m = font->measure(n, size);
        c.draw_text(font, {centre.x - float(m.width) / 2.0f, centre.y + size * 0.36f}, n, size, {0.05f, 0.05f, 0.05f, 1});
    }
}

}  // namespace

PocketedTray::PocketedTray() { set_name("PocketedTray"); }

void PocketedTray::setup(TableView* view, MatchController* ctl) {
    _view = view;
    _ctl = ctl;
    mouse_filter = MouseFilter::IGNORE;
    if (_view) {
        _view->sim_rebuilt.connect(this, [this] { clear(); });
        _view->drops.drop_finished.connect(this, [this](int id) { on_drop_finished(id); });
    }
    // The controller has to be set up before the tray: `enabled()` is read once here, and if it is
    // false no verdict is listened to.
    if (_ctl && _ctl->enabled())
        _ctl->result_applied.connect(this, [this](const ShotResult& r) { on_result(r); });
}

void PocketedTray::clear() {
    ids.clear();
    queue_redraw();
    changed.emit();
}

void PocketedTray::on_drop_finished(int id) {
    if (id == 0 || std::find(ids.begin(), ids.end(), id) != ids.end()) return;
    // The ball may be back on the table by the time its fall ends, if a verdict re-spotted it
    // first. The simulation's state decides, so such a ball stays out of the list.
    const SimBall* b = _view && _view->sim ? _view->sim->get_ball(id) : nullptr;
    if (!b || b->state != SimBall::POCKETED) return;
    add_ball(id);
}

void PocketedTray::add_ball(int id) {
    if (id == 0 || std::find(ids.begin(), ids.end(), id) != ids.end()) return;
    ids.push_back(id);
    queue_redraw();
    changed.emit();
}

void PocketedTray::remove_ball(int id) {
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    queue_redraw();
    changed.emit();
}

void PocketedTray::on_result(const ShotResult& result) {
    for (int id : result.respot) remove_ball(id);
}

TrayRows PocketedTray::rows() const {
    TrayRows r;
    r.eight = std::find(ids.begin(), ids.end(), 8) != ids.end();
    const Ruleset* rules = _ctl && _ctl->enabled() ? _ctl->rules.get() : nullptr;
    // Outside 8-ball no split by owner is made: all balls go into one row sorted by number, the 8
    // among them, so its separate flag is cleared.
    if (rules && rules->game_mode() != "8ball") {
        r.neutral = ids;
        std::sort(r.neutral.begin(), r.neutral.end());
        r.eight = false;
        return r;
    }
    if (!rules || rules->table_open()) {
        for (int id : ids)
            if (id != 8) r.neutral.push_back(id);
        return r;
    }
    r.open = false;
    // With player 0 on group 2, ids {3, 8, 11} give p1 = {11} and p2 = {3}, while the 8 is
    // reported through `eight`.
    for (int id : ids) {
        if (id == 8) continue;
        const int group = id <= 7 ? 1 : 2;
        (group == rules->group_of(0) ? r.p1 : r.p2).push_back(id);
    }
    return r;
}

void PocketedTray::_process(double) {
    const Ruleset* rules = _ctl && _ctl->enabled() ? _ctl->rules.get() : nullptr;
    // `_last_group` starts at -2 so that even -1, the value without rules, counts as a change on
    // the first frame.
    const int group = rules ? rules->group_of(0) : -1;
    if (group != _last_group) {
        _last_group = group;
        queue_redraw();
    }
    if (const Control* p = parent_control()) {
        const float w = p->size().x;
        set_position({std::round((w - _width) / 2.0f), TOP});
    }
}

float PocketedTray::block_width(const std::string& key, const std::vector<int>& balls) const {
    const std::shared_ptr<Font> font = UITheme::stack();
    const float label = font ? float(font->measure(TranslationService::tr(key), LABEL_SIZE).width) : 0.0f;
    // An empty row still gets one slot. Three balls take 3 * (24 + 5) = 87 units beside the label
    // and its padding of 10.
    return label + 10.0f + float(std::max<size_t>(balls.size(), 1)) * (2.0f * ICON_R + GAP);
}

float PocketedTray::draw_block(Canvas& c, float x, const std::string& key, const std::vector<int>& balls) const {
    const std::shared_ptr<Font> font = UITheme::stack();
    const std::string text = TranslationService::tr(key);
    const float label = font ? float(font->measure(text, LABEL_SIZE).width) : 0.0f;
    const float w = block_width(key, balls);
    const float y = ICON_R + 2.0f;
    c.draw_rect(Rect2(x, 0.0f, w, 2.0f * ICON_R + 4.0f), BACKGROUND);
    if (font) c.draw_text(font, {x + 5.0f, y + 4.0f}, text, LABEL_SIZE, LABEL);
    float cx = x + label + 12.0f + ICON_R;
    for (int id : balls) {
        draw_ball(c, {cx, y}, ICON_R, id, font);
        cx += 2.0f * ICON_R + GAP;
    }
    return x + w;
}

void PocketedTray::_draw(Canvas& c) {
    if (ids.empty() || !draw_enabled) return;
    const TrayRows r = rows();
    float x = 0.0f;
    if (r.open) {
        x = draw_block(c, x, "UI_POCKETED", r.neutral);
    } else {
        x = draw_block(c, x, "UI_PLAYER_1", r.p1);
        x = draw_block(c, x + BLOCK_GAP, "UI_PLAYER_2", r.p2);
    }
    if (r.eight) x = draw_block(c, x + BLOCK_GAP, "UI_EIGHT_BALL", {8});
    // `x` ends at the right edge of the last block, which is the full strip width that `_process`
    // centres by afterwards.
    _width = std::round(x);
    set_custom_minimum_size({_width, 2.0f * ICON_R + 4.0f});
}

}  // namespace velk
