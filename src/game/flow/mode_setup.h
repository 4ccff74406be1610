#pragma once
// The match set-up screen: a carousel of the five games around a live
// preview, then three difficulty cards (and, for two players on one device,
// the players' names). Picking a card hands the application a MatchConfig.
#include <array>
#include <string>
#include <string_view>

#include "game/flow/flow_screen.h"
#include "game/flow/match_config.h"

namespace velk {

class FlowButton;
class Label;
class LineEdit;
class ModePreview;
class VBoxContainer;

// A plain text arrow of the carousel: no box, no sound.
class ArrowButton : public Control {
public:
    explicit ArrowButton(std::string glyph_text);
    Signal<> pressed;
    std::string text;
    void set_disabled(bool on);
    bool disabled() const { return _disabled; }
    void activate();
    int font_size = 40;
    void _gui_input(const InputEvent& ev) override;

protected:
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;

private:
    bool _disabled = false;
    bool _down = false;
};

class ModeSetup : public FlowScreen {
public:
    static constexpr std::array<std::string_view, 5> GAME_MODES = {"8ball", "9ball", "carom", "carom3", "snooker"};
    static constexpr std::array<std::string_view, 5> GAME_KEYS = {"GAME_8BALL", "GAME_9BALL", "GAME_CAROM_FREE",
                                                                  "GAME_CAROM_THREE", "GAME_SNOOKER"};
    static constexpr std::array<std::string_view, 3> DIFF_KEYS = {"DIFF_EASY", "DIFF_MEDIUM", "DIFF_HARD"};
    static constexpr std::array<std::string_view, 3> DESC_KEYS = {"SETUP_DIFF_EASY_DESC", "SETUP_LEVEL_MEDIUM_DESC",
                                                                  "SETUP_LEVEL_HARD_DESC"};

    explicit ModeSetup(MatchConfig::Mode mode = MatchConfig::Mode::SINGLE);

    MatchConfig::Mode mode;
    int index = 0;
    std::string game_mode{"8ball"};
    int difficulty = 1;
    bool difficulty_stage = false;

    void browse(int delta);
    void choose_mode();
    // A difficulty card pressed.
    void pick(int difficulty);
    MatchConfig make_config() const;

    Label* heading = nullptr;
    Label* title = nullptr;
    ArrowButton* prev = nullptr;
    ArrowButton* next = nullptr;
    ModePreview* preview = nullptr;
    VBoxContainer* game_stage = nullptr;
    VBoxContainer* difficulty_box = nullptr;
    std::array<LineEdit*, 2> name_fields{};
    std::array<FlowButton*, 3> cards{};
    FlowButton* btn_back = nullptr;
    // The back button's side for a screen height: clamp(0.075 h, 48, 64).
    static float back_side(float screen_height);

protected:
    void _build() override;
    void _notification(ControlNote what) override;

private:
    void refresh();
    void place_back();
};

}  // namespace velk
