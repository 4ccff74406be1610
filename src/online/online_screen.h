#pragma once
// The online screen: sign in or register (user name, e-mail, password, one of
// four avatars), then the profile with the friends panel and sign-out.
#include <string>

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "game/flow/flow_button.h"
#include "game/flow/flow_screen.h"

namespace velk {

class OnlineClient;
class FriendsPanel;
class Avatar;

class OnlineScreen : public FlowScreen {
public:
    static constexpr Color ERROR_TINT{1.0f, 0.7f, 0.6f, 1.0f};

    OnlineScreen();

    OnlineClient* client = nullptr;
    bool registering = false;
    int avatar_id = 0;
    LineEdit* username = nullptr;
    LineEdit* email = nullptr;
    LineEdit* password = nullptr;
    Label* username_label = nullptr;
    HBoxContainer* avatar_row = nullptr;
    FlowButton* avatar_buttons[4] = {};
    VBoxContainer* form = nullptr;
    VBoxContainer* profile = nullptr;
    Label* status = nullptr;
    FlowButton* submit = nullptr;
    FlowButton* switch_mode = nullptr;
    FlowButton* sign_out = nullptr;
    FlowButton* back = nullptr;
    Label* profile_name = nullptr;
    Avatar* profile_avatar = nullptr;
    FriendsPanel* friends_panel = nullptr;

    void refresh();
    void _submit();
    void _select_avatar(int index);
    bool on_back() override;

protected:
    void _build() override;
    void _on_layout() override;
};

}  // namespace velk
