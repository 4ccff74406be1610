#pragma once
// A player's card in the top panel: avatar with an initial, name, the 8-ball
// group badge, the snooker or carom score line, the pocketed balls popping
// in, and pills for ball in hand and for the computer's thinking. The card of
// the player to shoot is highlighted. In touch mode it takes a compact
// upright form beside the table.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace velk {

class Font;

class PlayerCard : public Control {
public:
    static constexpr double POP_TIME = 0.35;
    static constexpr double ACTIVE_TIME = 0.25;
    static constexpr std::string_view GROUP = "ball_icon_users";

    explicit PlayerCard(std::string name = "PlayerCard1");

    bool compact_profile = false;
    bool mirrored = false;
    std::string name_key = "UI_PLAYER_1";
    std::string suffix_key;
    int group = 0;
    bool lowest_mode = false;
    int snooker_score = -1;
    int snooker_break = 0;
    int carom_score = -1;
    int carom_target = 10;
    double active_amount = 0.0;
    bool ball_in_hand = false;
    std::vector<int> balls;
    std::shared_ptr<Font> font;

    void set_player_name(std::string name);
    const std::string& player_name() const { return _own_name; }
    void set_group(int g);
    void set_lowest_mode(bool on);
    void set_ball_in_hand(bool on);
    void set_thinking(bool on);
    bool thinking() const { return _thinking; }
    void set_active(bool active, bool animate = true);
    bool is_active() const { return _active; }
    void add_pocketed_ball(int id);
    void remove_pocketed_ball(int id);
    void clear_pocketed();
    void sync_pocketed(const std::vector<int>& ids);
    void set_pocketed_balls(const std::vector<int>& ids);
    // Translates the name, group and pill texts again (after a key change).
    void refresh_texts();

    const std::string& display_name() const { return _name; }
    const std::string& group_text() const { return _group_text; }
    // The avatar's letter: the name's first character in upper case, "?"
    // for an empty name, or the number a name ends in after a space (full form).
    static std::string initial(std::string_view name, bool compact = false);
    static double icon_radius(double h);
    static double ease_out_back(double t);
    // Age of an arriving ball, or a negative value when it has arrived.
    double pop_age(int id) const;
    bool animating() const;

protected:
    void _ready() override;
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;

private:
    void draw_full(Canvas& canvas);
    void draw_compact(Canvas& canvas);
    void update_processing();
    // x of a span of width w starting at x, mirrored for the right-hand card.
    float mx(float x, float w) const { return mirrored ? size().x - x - w : x; }

    std::string _own_name;
    std::string _name, _group_text, _bih_text, _thinking_text;
    bool _thinking = false;
    bool _active = false;
    std::map<int, double> _pop;
    double _clock = 0.0;
    double _anim_from = 0.0, _anim_to = 0.0, _anim_t = -1.0;
};

}  // namespace velk
