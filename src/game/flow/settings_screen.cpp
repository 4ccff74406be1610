/*
 * Builds the settings page from the table in rows(), one cell per row, and ties each control to a
 * key in AppSettings. Data flows both ways: a control's change is written to the store at once,
 * and sync_from_settings loads the stored values back into the controls after building and after a
 * reset. The _entries list links keys to controls for that second direction. Language is handled
 * apart from the rest, through LocaleManager and the _codes list, whose order has to match the
 * options on display.
 */
#include "game/flow/settings_screen.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/app_settings.h"
#include "game/flow/build_info.h"
#include "game/flow/flow_button.h"
#include "game/flow/flow_choice.h"
#include "game/flow/flow_slider.h"
#include "game/flow/ui_kit.h"
#include "game/ui/locale_manager.h"
#include "game/ui/translation_service.h"

namespace velk {

namespace {

using Kind = SettingsScreen::Row::Kind;

// Maps a stored value to an option's position: false and true become 0 and 1, a whole number is
// used as it is, and a real number is rounded, so 1.6 gives 2. Any other type, such as text, gives
// 0.
int value_position(const AppSettings::Value& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return int(*i);
    if (const double* d = std::get_if<double>(&v)) return int(std::lround(*d));
    return 0;
}

}  // namespace

// The table is built on first use and then shared. For an OPTIONS row the position in the list is
// the value that gets stored, so reordering the options or inserting one changes the meaning of
// settings already saved.
const std::vector<SettingsScreen::Row>& SettingsScreen::rows() {
    static const std::vector<Row> r = {
        {"SET_LANGUAGE", "", Kind::LANGUAGE, {}},
        {"SET_MASTER", std::string(AppSettings::MASTER), Kind::SLIDER, {}},
        {"SET_SFX", std::string(AppSettings::SFX), Kind::SLIDER, {}},
        {"SET_MUSIC", std::string(AppSettings::MUSIC), Kind::MUSIC, {}},
        {"SET_COLOR_BLIND", std::string(AppSettings::COLOR_BLIND), Kind::ON_OFF, {}},
        {"SET_DIFFICULTY", std::string(AppSettings::DIFFICULTY), Kind::OPTIONS, {"DIFF_EASY", "DIFF_MEDIUM", "DIFF_HARD"}},
        {"SET_CUE_STYLE",
         std::string(AppSettings::CUE_STYLE),
         Kind::OPTIONS,
         {"SET_CUE_DOTS", "SET_CUE_PLAIN", "SET_CUE_TRAINING", "SET_CUE_COLOURED"}},
        {"SET_AIM_HELPER", std::string(AppSettings::AIM_HELPER), Kind::ON_OFF, {}},
        {"SET_CAMERA_VIEW", std::string(AppSettings::CAMERA_VIEW), Kind::OPTIONS, {"SET_CAM_TOP", "SET_CAM_TILTED"}},
        {"SET_QUALITY", std::string(AppSettings::QUALITY), Kind::OPTIONS, {"SET_Q_AUTO", "SET_Q_LOW", "SET_Q_MED", "SET_Q_HIGH"}},
        {"SET_CLOTH",
         std::string(AppSettings::CLOTH_THEME),
         Kind::OPTIONS,
         {"SET_CLOTH_RANDOM", "SET_CLOTH_GREEN", "SET_CLOTH_BLUE", "SET_CLOTH_BURGUNDY"}},
        {"SET_HAPTICS", std::string(AppSettings::HAPTICS), Kind::ON_OFF, {}},
        {"SET_LEFT_CLICK", std::string(AppSettings::LEFT_CLICK_SHOOTS), Kind::ON_OFF, {}},
        {"SET_LEFT_HANDED", std::string(AppSettings::LEFT_HANDED), Kind::ON_OFF, {}},
        {"SET_SHOW_FPS", std::string(AppSettings::SHOW_FPS), Kind::ON_OFF, {}},
    };
    return r;
}

SettingsScreen::SettingsScreen() = default;

// Position 0 stands for the automatic choice, so codes are counted from 1: with codes de, en, fr,
// a stored "en" gives 2. An empty or unknown code falls back to 0.
int SettingsScreen::language_position(const std::string& stored, const std::vector<std::string>& codes) {
    if (stored.empty()) return 0;
    auto it = std::find(codes.begin(), codes.end(), stored);
    return it == codes.end() ? 0 : int(it - codes.begin()) + 1;
}

// Returns null for an unknown key, for one that belongs to a slider, and before _build. The music
// switch is found under its own MUSIC_ON key, not under the key of its row.
FlowChoice* SettingsScreen::choice(const std::string& setting) const {
    for (const Entry& e : _entries)
        if (e.setting == setting && e.choice) return e.choice;
    return nullptr;
}

FlowSlider* SettingsScreen::slider(const std::string& setting) const {
    for (const Entry& e : _entries)
        if (e.setting == setting && e.slider) return e.slider;
    return nullptr;
}

void SettingsScreen::_build() {
    auto col = std::make_unique<VBoxContainer>("Column");
    // Taken before the column is moved into the screen; the move hands over ownership but the
    // object stays where it is, so the pointer remains good for _on_layout.
    _column = col.get();
    col->add_child(UIKit::label("SET_TITLE", 36, UITheme::GOLD));

    auto panel = UIKit::card(UITheme::with_alpha(UITheme::NAVY_DARK, 0.86), 20,
                             UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.8), 18);
    panel->set_name("Panel");
    panel->size_flags_horizontal = SIZE_SHRINK_CENTER;
    grid = panel->make_child<GridContainer>("Rows");
    for (const Row& row : rows()) {
        auto* cell = grid->make_child<HBoxContainer>(row.label_key);
        cell->set_separation(12);
        auto label = UIKit::label(row.label_key, 22, UITheme::CREAM, TextAlign::LEFT);
        label->set_custom_minimum_size({190, 0});
        cell->add_child(std::move(label));
        const auto add_choice = [&](HBoxContainer* where) {
            auto* c = where->make_child<FlowChoice>("Choice");
            c->set_custom_minimum_size({300, 50});
            c->size_flags_horizontal = SIZE_FILL | SIZE_EXPAND;
            return c;
        };
        Entry e;
        e.setting = row.setting;
        switch (row.kind) {
            case Kind::LANGUAGE: {
                language = add_choice(cell);
                language->changed.connect(this, [this](int i) { language_stepped(i); });
                // Leaves the switch and skips the push at the end of the loop, so the generic sync
                // never handles the language row.
                continue;  // not a stored row of its own
            }
            case Kind::SLIDER:
            case Kind::MUSIC: {
                auto* s = cell->make_child<FlowSlider>("Slider");
                s->set_custom_minimum_size({300, 50});
                s->size_flags_horizontal = SIZE_FILL | SIZE_EXPAND;
                // The handler holds its own copy of the key, as it runs long after this loop has
                // ended.
                const std::string key = row.setting;
                s->value_changed.connect(this, [key](double v) { AppSettings::set_value(key, v); });
                e.slider = s;
                if (row.kind == Kind::MUSIC) {
                    music_on = cell->make_child<FlowChoice>("MusicOn");
                    music_on->set_custom_minimum_size({150, 50});
                    music_on->set_options({"SET_OFF", "SET_ON"});
                    music_on->changed.connect(this, [](int i) { AppSettings::set_value(AppSettings::MUSIC_ON, i == 1); });
                    // The music row controls two settings, so its switch gets an entry of its own
                    // here, while the slider's entry is added after the switch statement like the
                    // others.
                    Entry m;
                    m.setting = std::string(AppSettings::MUSIC_ON);
                    m.choice = music_on;
                    m.on_off = true;
                    _entries.push_back(m);
                }
                break;
            }
            case Kind::ON_OFF:
            case Kind::OPTIONS: {
                auto* c = add_choice(cell);
                const bool on_off = row.kind == Kind::ON_OFF;
                c->set_options(on_off ? std::vector<std::string>{"SET_OFF", "SET_ON"} : row.options);
                const std::string key = row.setting;
                c->changed.connect(this, [key, on_off](int i) {
                    // Switches are stored as a bool and option lists as a 64-bit integer;
                    // value_position reads both forms back into a position.
                    if (on_off)
                        AppSettings::set_value(key, i == 1);
                    else
                        AppSettings::set_value(key, std::int64_t(i));
                });
                e.choice = c;
                e.on_off = on_off;
                break;
            }
        }
        _entries.push_back(e);
    }
    col->add_child(std::move(panel));

    auto* buttons = col->make_child<HBoxContainer>("Buttons");
    buttons->set_separation(18);
    buttons->size_flags_horizontal = SIZE_SHRINK_CENTER;
    btn_reset = buttons->make_child<FlowButton>("Reset");
    btn_reset->set_text_key("SET_RESET");
    btn_reset->set_kind(FlowButton::Kind::RED);
    btn_reset->font_size = 22;
    btn_reset->pressed.connect(this, [this] { reset_defaults(); });
    btn_back = buttons->make_child<FlowButton>("Back");
    btn_back->set_text_key("MENU_BACK");
    btn_back->glyph = "back";
    btn_back->set_kind(FlowButton::Kind::BLUE);
    btn_back->sound_kind = "back";
    btn_back->font_size = 24;
    btn_back->pressed.connect(this, [this] { action.emit("back", std::any()); });
    col->add_child(BuildInfo::make_label(15));

    set_content(std::move(col));
    default_focus = WeakRef<Control>(language);
    // Runs last because it needs the language control and the complete list of entries.
    sync_from_settings();
}

// Does nothing until _build has made the grid. A wide view gets two columns with larger gaps and
// taller buttons; a narrow one gets a single, tighter column.
void SettingsScreen::_on_layout() {
    if (!grid) return;
    grid->set_columns(wide ? 2 : 1);
    grid->set_separation(34, wide ? 12 : 0);
    _column->set_separation(wide ? 14 : 6);
    const float h = wide ? 62.0f : 52.0f;
    btn_reset->set_custom_minimum_size({300, h});
    btn_back->set_custom_minimum_size({220, h});
}

// Refills the language options and then selects position keep. The automatic entry comes first and
// the sorted codes follow, so option n always belongs to _codes[n - 1]; language_position and
// language_stepped rely on that offset.
void SettingsScreen::rebuild_language_list(int keep) {
    _codes = LocaleManager::supported();
    std::sort(_codes.begin(), _codes.end());
    std::vector<std::string> names;
    names.push_back(TranslationService::tr("SET_LANG_AUTO"));
    for (const std::string& c : _codes) names.push_back(LocaleManager::language_name(c));
    language->set_options(std::move(names), true);
    language->set_index(keep);
}

void SettingsScreen::sync_from_settings() {
    if (!language) return;
    // The codes must be loaded and sorted before language_position searches them, since the
    // argument is worked out before rebuild_language_list fills the list itself.
    _codes = LocaleManager::supported();
    std::sort(_codes.begin(), _codes.end());
    rebuild_language_list(language_position(AppSettings::get_text(AppSettings::LANGUAGE), _codes));
    for (const Entry& e : _entries) {
        const AppSettings::Value v = AppSettings::get_value(e.setting);
        // Sliders take the stored number directly, while choices need it turned into a position.
        if (e.slider) e.slider->set_value(AppSettings::get_real(e.setting));
        if (e.choice) e.choice->set_index(value_position(v));
    }
}

// Position 0 or below returns to the automatic language; with codes de, en, fr, position 2 selects
// _codes[1], "en". A position past the end changes no language.
void SettingsScreen::language_stepped(int i) {
    if (i <= 0)
        LocaleManager::set_auto();
    else if (size_t(i) <= _codes.size())
        LocaleManager::set_language(_codes[size_t(i) - 1], true);
    // The automatic entry's name is itself translated, so the list is made again once the language
    // has been set.
    rebuild_language_list(i);
}

// The order matters: the stored values and the language are reset first, and only then are the
// controls loaded from them.
void SettingsScreen::reset_defaults() {
    AppSettings::reset_defaults();
    LocaleManager::set_auto();
    sync_from_settings();
}

void SettingsScreen::_notification(ControlNote what) {
    FlowScreen::_notification(what);
    // Keeps the position now selected and only renews the names. The check on language covers a
    // notification that arrives before _build.
    if (what == ControlNote::TRANSLATION_CHANGED && language) rebuild_language_list(language->index());
}

}  // namespace velk
