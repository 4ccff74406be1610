#pragma once
// The friends panel of the online screen: search, live presence of the
// mutual friends, friend requests and invitations. Rows are rebuilt only when
// what they show changed.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/flow/flow_button.h"

namespace velk {

class OnlineClient;

class FriendsPanel : public VBoxContainer {
public:
    static constexpr double RELOAD_S = 10.0;
    static constexpr Color ONLINE_INK{0.4f, 1.0f, 0.6f, 1.0f};

    FriendsPanel();

    OnlineClient* client = nullptr;
    LineEdit* search_edit = nullptr;
    FlowButton* search_button = nullptr;
    FlowButton* refresh_button = nullptr;
    Label* connection = nullptr;
    Label* message = nullptr;
    ScrollContainer* scroll = nullptr;
    VBoxContainer* rows = nullptr;
    std::vector<FlowButton*> buttons;  // add and remove buttons of the rows
    double _elapsed = RELOAD_S;
    std::string _signature;
    bool _friend_action_pending = false;
    int rebuilds = 0;  // how often the rows were made

    void refresh();
    // Sets the panel's widths (the online screen's layout hook).
    void set_widths(float panel, float search);
    // The mutual friends in the order shown: online first, then by name
    // compared in small letters.
    std::vector<nlohmann::json> sorted_friends() const;
    // The invite button of a friend's row, when there is one.
    FlowButton* invite_button(const std::string& user_id) const;
    // The state line of a user's row, when there is one.
    Label* state_line(const std::string& user_id) const;

    void _friend_change(const std::string& id, bool remove);

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    void _build();
    void _rebuild_rows();
    void _user_row(const nlohmann::json& user, int state);
    Label* _heading(const std::string& key, int size, bool gold);

    bool _built = false;
};

}  // namespace velk
