/*
 * Builds the account screen as one column that holds both the sign-in form and the signed-in
 * profile, and shows one of the two. Button presses and Enter go to the client; its changed signal
 * comes back into refresh, which works out the visible state again from the client and the
 * registering flag. The client pointer has to be set before the screen is built, because the build
 * hands it to the friends panel and connects to its signal. Without a client the form still shows,
 * but submitting does nothing.
 */
#include "online/online_screen.h"

#include <algorithm>

#include "game/flow/ui_kit.h"
#include "game/ui/translation_service.h"
#include "game/ui/ui_theme.h"
#include "game/flow/avatar.h"
#include "online/avatar_glyph.h"
#include "online/friends_panel.h"
#include "online/online_client.h"

namespace velk {

namespace {

LineEdit* field(VBoxContainer* col, const char* name, const char* placeholder) {
    auto* e = col->make_child<LineEdit>(name);
    e->set_placeholder(placeholder);
    e->set_font(UITheme::stack());
    e->font_size = 22;
    e->set_custom_minimum_size({530, 46});
    return e;
}

}  // namespace

OnlineScreen::OnlineScreen() {
    set_bg_alpha(0.85);
    max_scale = 1.0;
}

void OnlineScreen::_build() {
    auto col = std::make_unique<VBoxContainer>();
    col->set_separation(8);
    col->set_custom_minimum_size({530, 0});
    col->add_child(UIKit::label("ON_TITLE", 32, UITheme::GOLD));

    form = col->make_child<VBoxContainer>("Form");
    form->set_separation(8);
    username_label = form->add_child(UIKit::label("ON_USERNAME", 20, UITheme::CREAM, TextAlign::LEFT));
    username = field(form, "Username", "ON_USERNAME");
    username->set_max_length(20);
    form->add_child(UIKit::label("ON_EMAIL", 20, UITheme::CREAM, TextAlign::LEFT));
    email = field(form, "Email", "ON_EMAIL");
    form->add_child(UIKit::label("ON_PASSWORD", 20, UITheme::CREAM, TextAlign::LEFT));
    password = field(form, "Password", "ON_PASSWORD");
    password->set_secret(true);
    avatar_row = form->make_child<HBoxContainer>("Avatars");
    avatar_row->set_separation(12);
    avatar_row->set_alignment(BoxAlign::CENTER);
    for (int i = 0; i < 4; ++i) {
        // Names and tooltips count from 1 while the index counts from 0: the button "Avatar1"
        // selects index 0.
        auto* b = avatar_row->make_child<FlowButton>("Avatar" + std::to_string(i + 1));
        b->glyph = online::AVATAR_GLYPHS[i];
        b->toggle = true;
        b->set_kind(FlowButton::Kind::GHOST);
        b->set_custom_minimum_size({70, 58});
        b->set_tooltip_text(TranslationService::tr("ON_AVATAR") + " " + std::to_string(i + 1));
        b->pressed.connect(this, [this, i] { _select_avatar(i); });
        avatar_buttons[i] = b;
    }
    submit = form->make_child<FlowButton>("Submit");
    submit->set_kind(FlowButton::Kind::GREEN);
    submit->set_custom_minimum_size({530, 54});
    submit->font_size = 22;
    submit->pressed.connect(this, [this] { _submit(); });
    switch_mode = form->make_child<FlowButton>("Switch");
    switch_mode->set_kind(FlowButton::Kind::GHOST);
    // An error from the other mode would mislead, so it is cleared, and changed tells other
    // listeners too. The direct refresh also covers a screen without a client.
    switch_mode->pressed.connect(this, [this] {
        registering = !registering;
        if (client) {
            client->error_key.clear();
            client->changed.emit();
        }
        refresh();
    });

    profile = col->make_child<VBoxContainer>("Profile");
    profile->set_separation(8);
    profile_avatar = profile->make_child<Avatar>("Avatar");
    profile_avatar->set_custom_minimum_size({44, 44});
    profile_avatar->size_flags_horizontal = SIZE_SHRINK_CENTER;
    profile_name = profile->add_child(UIKit::label("", 24));
    // The user name is data, not a translation key, so it must be shown exactly as it is.
    profile_name->set_auto_translate(false);
    auto panel = std::make_unique<FriendsPanel>();
    panel->set_name("Friends");
    // Set before add_child, so the panel already has its client when it joins the tree.
    panel->client = client;
    friends_panel = profile->add_child(std::move(panel));
    sign_out = profile->make_child<FlowButton>("SignOut");
    sign_out->set_kind(FlowButton::Kind::GHOST);
    sign_out->set_text_key("ON_SIGN_OUT");
    sign_out->pressed.connect(this, [this] {
        if (client) client->sign_out();
    });

    status = col->add_child(UIKit::wrapped("", 19, 530));
    col->add_child(UIKit::wrapped("ON_LAN_NOTE", 16, 530, UITheme::with_alpha(UITheme::CREAM, 0.7)));
    back = col->make_child<FlowButton>("Back");
    back->set_kind(FlowButton::Kind::GHOST);
    back->glyph = "back";
    back->set_custom_minimum_size({60, 54});
    back->size_flags_horizontal = SIZE_SHRINK_BEGIN;
    back->sound_kind = "back";
    back->pressed.connect(this, [this] { action.emit("back", std::any()); });

    // Enter walks the form; in the password field it submits.
    username->text_submitted.connect(this, [this](const std::string&) {
        if (!client || !client->busy) email->grab_focus();
    });
    email->text_submitted.connect(this, [this](const std::string&) {
        if (!client || !client->busy) password->grab_focus();
    });
    password->text_submitted.connect(this, [this](const std::string&) {
        // While a request runs the key press is ignored and the field keeps its focus.
        if (client && client->busy) return;
        password->release_focus();
        submit->activate();
    });

    // Only ownership of the column moves here; the widgets stay where they are, so the raw
    // pointers kept above remain usable.
    set_content(std::move(col));
    _select_avatar(0);
    // Connected only now because refresh checks just the form pointer and then uses widgets from
    // the whole build.
    if (client) client->changed.connect(this, [this] { refresh(); });
    refresh();
    default_focus = WeakRef<Control>(email);
    // Comes last so that what restore changes reaches a screen that already listens.
    if (client && !client->signed_in()) client->restore();
}

// Out-of-range values are clamped: 7 selects 3 and -1 selects 0. The selected mark then moves to
// that one button.
void OnlineScreen::_select_avatar(int index) {
    avatar_id = std::clamp(index, 0, 3);
    for (int i = 0; i < 4; ++i)
        if (avatar_buttons[i]) avatar_buttons[i]->set_selected(i == avatar_id);
}

void OnlineScreen::refresh() {
    // No form means the screen is not built yet, so an early call does nothing.
    if (!form) return;
    const bool in = client && client->signed_in();
    const bool busy = client && client->busy;
    form->set_visible(!in);
    profile->set_visible(in);
    username->set_visible(registering);
    username_label->set_visible(registering);
    avatar_row->set_visible(registering);
    submit->set_text_key(registering ? "ON_REGISTER" : "ON_LOGIN");
    switch_mode->set_text_key(registering ? "ON_HAVE_ACCOUNT" : "ON_CREATE");
    submit->set_disabled(busy);
    switch_mode->set_disabled(busy);
    for (LineEdit* e : {username, email, password}) e->editable = !busy;
    // Busy wins over an error left from an earlier try. With neither, the key is empty and the
    // status line is hidden.
    const std::string key = busy ? "ON_CONNECTING" : (client ? client->error_key : std::string());
    status->set_text(key);
    status->set_visible(!key.empty());
    status->set_color(!busy && !key.empty() ? ERROR_TINT : Color(1, 1, 1, 1));
    if (in) {
        profile_name->set_text(client->username());
        profile_avatar->glyph = online::avatar_glyph(client->avatar_url());
        profile_avatar->queue_redraw();
    }
    refit();
}

void OnlineScreen::_submit() {
    if (!client || client->busy) return;
    // The reply may come after this screen is gone, so the completion holds a weak reference and
    // tests it before touching a widget. After a failure the password stays in its field for
    // another try.
    WeakRef<OnlineScreen> self(this);
    client->authenticate(email->text(), password->text(), username->text(), avatar_id, registering,
                         [this, self](bool ok) {
                             if (ok && is_instance_valid(self)) password->set_text("");
                         });
}

void OnlineScreen::_on_layout() {
    // The panel exists only after the build, and a layout pass may come earlier.
    if (friends_panel) friends_panel->set_widths(wide ? 700.0f : 500.0f, wide ? 350.0f : 220.0f);
}

bool OnlineScreen::on_back() {
    // Sends the same action as the Back button, so both ways out behave alike.
    action.emit("back", std::any());
    return true;
}

}  // namespace velk
