/*
 * Turns a finished match into a page of texts, player cards and figures, and reports the player's
 * choice through the action signal. The constructor copies its inputs and settles the outcome and
 * texts before any control exists; _build then creates the controls from them and keeps plain
 * pointers to those that change later. A language change recomputes the texts and pushes them into
 * the same controls. The rematch box is built hidden and appears only through show_rematch.
 */
#include "game/flow/result_screen.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/audio/ui_sounds.h"
#include "game/flow/avatar.h"
#include "game/flow/flow_button.h"
#include "game/flow/ui_kit.h"
#include "game/ui/text_format.h"
#include "game/ui/translation_service.h"

namespace velk {

namespace {

// For names and numbers that are already final: automatic translation is switched off so that they
// are not treated as translation keys.
std::unique_ptr<Label> plain(std::string text, int fs, const UITheme::Color& color, TextAlign align = TextAlign::CENTER,
                             bool outline = true) {
    auto l = UIKit::label(std::move(text), fs, color, align, outline);
    l->set_auto_translate(false);
    return l;
}

}  // namespace

Banner::Banner() {
    set_custom_minimum_size({560, 100});
    mouse_filter = MouseFilter::IGNORE;
}

Banner::Colors Banner::colors_for(bool win) {
    if (win) return {Color(0.11f, 0.56f, 0.25f), Color(1.0f, 0.82f, 0.3f), Color(1.0f, 0.96f, 0.86f)};
    return {Color(0.72f, 0.11f, 0.15f), Color(1.0f, 0.5f, 0.45f), Color(1.0f, 0.94f, 0.92f)};
}

// A banner of 560 x 100 starts at size 56 and leaves 470 for the text. A text measuring 940 at
// that size is scaled by 470 / 940 down to 28. The floor of 12 takes precedence over the width, so
// an extremely long text can still exceed the limit.
int Banner::text_size() const {
    const float w = size().x, h = size().y;
    int fs = int(0.56f * h);
    const double width = UITheme::stack()->width(text, fs);
    if (width > double(w) - 90.0 && width > 0.0) fs = std::max(12, int(double(fs) * (double(w) - 90.0) / width));
    return fs;
}

void Banner::_draw(Canvas& canvas) {
    const float w = size().x, h = size().y;
    const Colors col = colors_for(win);
    // The edge is a six-sided ribbon over the full size; the face, drawn on top and set in by 6 at
    // the top and bottom, leaves it visible as a border.
    canvas.draw_polygon({{24, 0}, {w - 24, 0}, {w, h / 2}, {w - 24, h}, {24, h}, {0, h / 2}}, col.edge);
    canvas.draw_polygon({{30, 6}, {w - 30, 6}, {w - 12, h / 2}, {w - 30, h - 6}, {30, h - 6}, {12, h / 2}}, col.face);
    // The sheen: the face's outline cut at 0.4 h.
    const float cut = 0.4f * h;
    // Where the face's slanted left and right edges cross the cut (they run
    // from (30, 6) to (12, h/2) and from (w - 30, 6) to (w - 12, h/2)).
    const float t = (cut - 6.0f) / (h / 2 - 6.0f);
    // At 560 x 100 the cut is at y 40 and t is 34 / 44, about 0.77, which gives xl of about 16 and
    // xr of about 544. Both points lie on the face's slanted sides, so the sheen does not spill
    // over the edge.
    const float xl = 30.0f + (12.0f - 30.0f) * t, xr = w - 30.0f + 18.0f * t;
    canvas.draw_polygon({{30, 6}, {w - 30, 6}, {xr, cut}, {xl, cut}}, Color(1, 1, 1, 0.12f));
    if (text.empty()) return;
    const int fs = text_size();
    auto font = UITheme::stack();
    TextSize m = font->measure(text, fs);
    const float x = (w - float(m.width)) / 2.0f;
    // Places the baseline below the middle by 0.3 of the measured height: for a height of 60 in a
    // banner 100 high, at y 68.
    const float baseline = h / 2.0f + 0.3f * float(m.height);
    canvas.draw_text(font, {x, baseline}, text, float(fs), col.text, float(std::max(4, fs / 6)),
                     Color(0.02f, 0.07f, 0.15f, 0.9f));
}

// Only a single game against the computer can be shown as lost. In every other mode the banner
// names the winner and takes the winning colours and sound, whoever that is.
ResultScreen::ResultScreen(const MatchConfig& config, const ShotResult& result, const MatchStats& stats)
    : _config(config), _result(result), _stats(stats) {
    set_bg_alpha(0.82);
    max_scale = 1.0;
    if (_config.is_single()) {
        win_for_human = !_config.is_computer(_result.winner);
        banner_key = win_for_human ? "RESULT_YOU_WIN" : "RESULT_YOU_LOST";
    } else {
        win_for_human = true;
        banner_key = "RESULT_PLAYER_WINS";
    }
    compute_texts();
}

std::string ResultScreen::display_name(int slot) const {
    return _config.display_name(slot, [](std::string_view k) { return TranslationService::tr(k); });
}

// Runs in the constructor and again after a language change, so it must not touch any control. A
// lookup that gives back the key itself counts as having no translation and is kept as it is; the
// shooter's name is filled in only where the translated text has a "%s".
void ResultScreen::compute_texts() {
    banner_arg = _config.is_single() ? std::string() : display_name(_result.winner);
    const std::string key = reason_key();
    std::string t = TranslationService::tr(key);
    if (t != key && t.find("%s") != std::string::npos) t = TextFormat::fill_args(t, display_name(_result.shooter));
    reason_text = t;
}

std::string ResultScreen::banner_text() const {
    std::string t = TranslationService::tr(banner_key);
    // An empty argument, as in a single game, leaves the translated text without any filling in.
    if (!banner_arg.empty()) t = TextFormat::fill_args(t, banner_arg);
    return t;
}

// The carom games and snooker label the first row as points, and any other mode labels it as
// pocketed balls. Only the label differs: the figures come from the same statistic either way.
std::string ResultScreen::points_key() const {
    const std::string& m = _config.game_mode;
    return (m == "carom" || m == "carom3" || m == "snooker") ? "RESULT_STATS_POINTS" : "RESULT_STATS_POCKETED";
}

// Fills a column from top to bottom, so the order of the blocks here is their order on the screen.
// The tree owns every control, and the members keep only pointers for later updates.
void ResultScreen::_build() {
    const int winner = _result.winner;
    auto col = std::make_unique<VBoxContainer>("Column");
    col->set_separation(12);

    banner = col->make_child<Banner>("Banner");
    banner->size_flags_horizontal = SIZE_SHRINK_CENTER;
    banner->win = win_for_human;
    banner->text = banner_text();

    auto r = UIKit::wrapped(reason_text, 22, 520, UITheme::with_alpha(UITheme::CREAM, 0.9));
    // The text was translated in compute_texts, so the label must not look it up again.
    r->set_auto_translate(false);
    r->size_flags_horizontal = SIZE_SHRINK_CENTER;
    reason = col->add_child(std::move(r));

    rematch_box = col->make_child<VBoxContainer>("Rematch");
    rematch_box->set_separation(12);
    rematch_box->size_flags_horizontal = SIZE_SHRINK_CENTER;
    auto msg = UIKit::wrapped("", 22, 520, UITheme::GOLD);
    msg->set_auto_translate(false);
    rematch_message = rematch_box->add_child(std::move(msg));
    auto* answers = rematch_box->make_child<HBoxContainer>("Answers");
    answers->set_separation(20);
    answers->size_flags_horizontal = SIZE_SHRINK_CENTER;
    const auto answer = [&](const char* name, const char* key, FlowButton::Kind kind, const char* act) {
        auto* b = answers->make_child<FlowButton>(name);
        b->set_text_key(key);
        b->set_kind(kind);
        b->set_custom_minimum_size({220, 60});
        // The handler keeps the pointer to the action's name, so the name has to outlive the
        // button; the literals passed below do.
        b->pressed.connect(this, [this, act] { action.emit(act, std::any()); });
        return b;
    };
    btn_accept = answer("Accept", "FR_ACCEPT", FlowButton::Kind::GREEN, "rematch_accept");
    btn_reject = answer("Reject", "FR_REJECT", FlowButton::Kind::BLUE, "rematch_reject");
    // Built in advance but hidden, so that show_rematch has only to fill it in and show it.
    rematch_box->hide();

    auto* players = col->make_child<HBoxContainer>("Players");
    players->set_separation(18);
    players->size_flags_horizontal = SIZE_SHRINK_CENTER;
    const auto player_card = [&](int i) {
        // The winner's slot decides the gold border, the gold ring and the extra winner line; the
        // other card has neither the gold nor the line.
        const bool won = i == winner;
        auto card = UIKit::card(UITheme::with_alpha(UITheme::NAVY_DARK, 0.86), 18,
                                won ? UITheme::GOLD : UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.7), 10);
        card->set_name(i == 0 ? "Player1" : "Player2");
        auto* row = card->make_child<HBoxContainer>("Row");
        row->set_separation(12);
        auto* av = row->make_child<Avatar>("Avatar");
        av->set_custom_minimum_size({64, 64});
        av->size_flags_vertical = SIZE_SHRINK_CENTER;
        av->ring = won ? Color(UITheme::GOLD) : Color(UITheme::NAVY_LIGHT);
        av->glyph = _config.is_computer(i) ? "gear" : "person";
        auto* text = row->make_child<VBoxContainer>("Text");
        text->set_separation(2);
        text->size_flags_vertical = SIZE_SHRINK_CENTER;
        auto name = plain(display_name(i), 24, UITheme::CREAM, TextAlign::LEFT);
        name->set_custom_minimum_size({150, 0});
        // The pointer is kept because a language change can alter the displayed name.
        names[size_t(i)] = text->add_child(std::move(name));
        if (won) text->add_child(UIKit::label("RESULT_WINNER", 18, UITheme::GOLD, TextAlign::LEFT));
        cards[size_t(i)] = players->add_child(std::move(card));
    };
    player_card(0);
    players->add_child(UIKit::label("RESULT_VS", 30, UITheme::GOLD));
    player_card(1);

    auto stats_card = UIKit::card(UITheme::with_alpha(UITheme::NAVY_DARK, 0.8), 16,
                                  UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.7), 12);
    stats_card->set_name("Stats");
    stats_card->size_flags_horizontal = SIZE_SHRINK_CENTER;
    auto* grid = stats_card->make_child<GridContainer>("Grid");
    grid->set_columns(3);
    grid->set_separation(24, 4);
    const auto row_label = [&](const std::string& key) {
        auto l = UIKit::label(key, 20, UITheme::with_alpha(UITheme::CREAM, 0.85), TextAlign::LEFT);
        l->set_custom_minimum_size({190, 0});
        grid->add_child(std::move(l));
    };
    // Indexed by statistic first and by player second, the same layout as values, so one pair of
    // loops fills both columns.
    const std::array<std::array<int, 2>, 3> figures = {_stats.pocketed, _stats.shots, _stats.longest_run};
    const std::string keys[3] = {points_key(), "RESULT_STATS_SHOTS", "RESULT_STATS_RUN"};
    for (size_t row = 0; row < 3; ++row) {
        row_label(keys[row]);
        for (size_t p = 0; p < 2; ++p) {
            auto v = plain(std::to_string(figures[row][p]), 24, int(p) == winner ? UITheme::GOLD : UITheme::CREAM);
            v->set_custom_minimum_size({110, 0});
            values[row][p] = grid->add_child(std::move(v));
        }
    }
    row_label("RESULT_STATS_TIME");
    auto tv = plain(MatchStats::format_time(_stats.time_sec), 24, UITheme::CREAM);
    tv->set_custom_minimum_size({110, 0});
    time_value = grid->add_child(std::move(tv));
    // The time belongs to both players and takes a single cell. The spacer fills the third, so the
    // grid ends with four complete rows of three.
    grid->add_child(UIKit::spacer(0, 110));
    col->add_child(std::move(stats_card));

    auto* buttons = col->make_child<HBoxContainer>("Buttons");
    buttons->set_separation(20);
    buttons->size_flags_horizontal = SIZE_SHRINK_CENTER;
    const auto button = [&](const char* name, const char* key, const char* glyph, FlowButton::Kind kind,
                            const char* sound, const char* act) {
        auto* b = buttons->make_child<FlowButton>(name);
        b->set_text_key(key);
        b->glyph = glyph;
        b->set_kind(kind);
        b->sound_kind = sound;
        b->font_size = 24;
        b->set_custom_minimum_size({270, 66});
        b->pressed.connect(this, [this, act] { action.emit(act, std::any()); });
        return b;
    };
    btn_again = button("Again", "RESULT_AGAIN", "retry", FlowButton::Kind::GREEN, "confirm", "again");
    btn_menu = button("Menu", "RESULT_MENU", "home", FlowButton::Kind::BLUE, "click", "menu");
    set_content(std::move(col));
    default_focus = WeakRef<Control>(btn_again);
}

// The flag limits the sound to the first time the screen enters the tree; entering again stays
// silent.
void ResultScreen::_enter_tree() {
    FlowScreen::_enter_tree();
    if (_sound_played) return;
    _sound_played = true;
    UiSounds::play(win_for_human ? "win" : "lose");
}

// Can be called repeatedly as the rematch talks go on, each call replacing the message and the
// state of the answers. Before _build it does nothing, since the box does not exist yet.
void ResultScreen::show_rematch(const std::string& message, bool can_answer, bool busy) {
    if (!rematch_box) return;
    rematch_message->set_text(message);
    rematch_message->set_visible(!message.empty());
    // The row that holds both answers is reached through one of its buttons, so hiding it removes
    // the two together.
    if (auto* answers = btn_accept->parent_control()) answers->set_visible(can_answer);
    btn_accept->set_disabled(busy);
    btn_reject->set_disabled(busy);
    btn_again->set_disabled(true);
    rematch_box->show();
    // The box and its message change the height of the column, so the content is fitted to the
    // screen again.
    refit();
}

// Before _build there is no banner and nothing to refresh. Afterwards the texts are recomputed
// first, because the lines below copy the results into the controls.
void ResultScreen::_notification(ControlNote what) {
    FlowScreen::_notification(what);
    if (what != ControlNote::TRANSLATION_CHANGED || !banner) return;
    compute_texts();
    reason->set_text(reason_text);
    banner->text = banner_text();
    // The banner paints its text itself and text is a plain field, so assigning it does not
    // trigger a redraw.
    banner->queue_redraw();
    for (int i = 0; i < 2; ++i) names[size_t(i)]->set_text(display_name(i));
}

}  // namespace velk
