#pragma once
// The match's heads-up display at the top of the screen: the two player
// cards around a centre block with the game's name, the difficulty and the
// turn clock's ring, a tab of the balls nobody owns under it and, in 9-ball,
// the row of balls still on the table with the ball on enlarged. In touch
// mode two compact cards stand beside the table with rows of balls under
// them. It hosts the message strip and is the match's one notice channel.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/control.h"
#include "game/game_host.h"
#include "game/ui/text_format.h"
#include "game/ui/ui_layout.h"

namespace velk {

class Font;
class MatchController;
class MessageStrip;
class PlayerCard;
class PocketDrop;
class PocketedTray;
class TimerRing;
class TurnTimer;
struct NoticeMessage;
struct ShotResult;

class TopPanel : public Control, public GameHost::TopPanel {
public:
    struct ListEntry {
        double vis = 0.0;
        double big = 0.0;
    };
    struct ListIcon {
        int id = 0;
        glm::vec2 c{0.0f};
        float r = 0.0f;
        float a = 0.0f;
        float big = 0.0f;
    };

    TopPanel();
    ~TopPanel() override;

    std::array<PlayerCard*, 2> cards{nullptr, nullptr};
    TimerRing* ring = nullptr;
    MessageStrip* strip = nullptr;
    std::vector<int> neutral_balls;
    std::optional<UILayout::PanelGeometry> layout;
    std::optional<UILayout::Insets> insets_override;
    // The root's insets override, read at every layout when set (as the
    // touch controls read it), so cards and controls agree. Without it and
    // without `insets_override`, the nearest GameHost above answers.
    std::function<std::optional<UILayout::Insets>()> insets_source;
    Rect2 notice_avail;
    bool notice_touch = false;
    int local_player = 0;
    std::string mode_key = "UI_MODE_8BALL";
    int difficulty = 1;
    bool list_mode = false;
    std::shared_ptr<Font> font;

    void bind(MatchController* ctl, TurnTimer* timer, PocketedTray* tray);
    void bind_drops(PocketDrop* drops);
    // The computer player: its thinking pill and its card's name.
    template <class AI>
    void bind_ai(AI* ai) {
        if (!ai) return;
        ai->thinking_changed.connect(this, [this, ai](bool on) { set_thinking(ai->slot, on); });
        ai->config_changed.connect(this, [this, ai] { set_computer(ai->slot, ai->enabled, ai->difficulty); });
        set_computer(ai->slot, ai->enabled, ai->difficulty);
    }

    // The notice channel.
    void show_message(const std::string& key, const std::vector<std::string>& args = {},
                      const std::string& kind = "info", bool low = false) override;
    void show_notice(const NoticeMessage& m);
    void show_message_args(std::string_view key, const std::vector<FormatArg>& args, std::string_view kind = "info",
                           bool low = false);
    void clear_strip() override;
    void _apply_targets() override;

    void set_player_name(int player, const std::string& name);
    void set_computer(int player, bool on, int difficulty);
    void set_thinking(int player, bool on);
    void set_group(int player, int group);
    void set_active_player(int player, bool animate = true);
    int active_player() const { return _active; }
    void set_ball_in_hand(int player);
    int ball_in_hand_player() const { return _bih; }
    void set_time_left(double t, double limit, bool running);
    void set_mode_key(const std::string& key);
    void set_difficulty(int d);
    void set_table_balls(const std::vector<int>& ids, bool animate = true);
    void remove_table_ball(int id);
    std::vector<int> table_balls() const { return _list; }
    int list_marker() const { return _list.empty() ? -1 : _list.front(); }
    bool step_list(double dt);
    std::vector<ListIcon> list_icons() const;
    const std::map<int, ListEntry>& list_entries() const { return _entries; }
    void add_pocketed_ball(int player, int id);
    void set_neutral_balls(const std::vector<int>& ids);
    void clear_pocketed();
    void set_notice_area(const Rect2& avail, bool touch);
    void relayout();
    Rect2 tab_rect() const;
    std::vector<int> mobile_ball_ids(int player) const;
    // The card rectangles of touch mode, in the order of the players.
    std::array<Rect2, 2> touch_card_rects() const;
    std::string cycle_language();
    bool low_flag() const { return _low; }
    const std::string& mode_text() const { return _mode_text; }
    const std::string& difficulty_text() const { return _diff_text; }
    glm::vec2 viewport_size() const;
    UILayout::Insets insets() const;
    // The framed bar: three soft shadow boxes under the panel box, as one picture.
    static void draw_frame(Canvas& cv, const Rect2& panel, double ph);

protected:
    void _ready() override;
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;
    void _unhandled_input(const InputEvent& event) override;

private:
    void on_new_game();
    void on_result(const ShotResult& r);
    void tray_sync();
    void refresh_texts();
    std::vector<int> balls_on_table() const;
    void draw_desktop(Canvas& cv);
    void draw_touch(Canvas& cv);
    void draw_list(Canvas& cv);
    void draw_tab(Canvas& cv);
    void draw_fitted(Canvas& cv, const std::string& text, int size, int min_size, double space_left, double space_w,
                     double baseline_rule, Color color, bool stacked);

    MatchController* _ctl = nullptr;
    TurnTimer* _timer = nullptr;
    PocketedTray* _tray = nullptr;
    std::string _mode_text, _diff_text;
    int _bih = -1;
    int _active = 0;
    bool _low = false;
    std::vector<int> _list;
    std::map<int, ListEntry> _entries;
    glm::vec2 _laid_out_for{-1.0f};
};

}  // namespace velk
