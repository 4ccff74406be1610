/*
 * Shows the friends list, requests, search results and match invitations, and sends the player's
 * actions to the client. The widgets are built once, on first entering the tree; signals from the
 * client and its match client then lead to refresh, which updates the fixed widgets in place and
 * rebuilds the rows only when their data changed. _process reloads the list at intervals while the
 * panel is visible. Friend changes run one at a time behind _friend_action_pending. The client has
 * to be set before the panel enters the tree, because its signals are connected only in _build.
 */
#include "online/friends_panel.h"

#include <algorithm>
#include <cctype>

#include "game/flow/ui_kit.h"
#include "game/ui/translation_service.h"
#include "game/ui/ui_theme.h"
#include "game/flow/avatar.h"
#include "online/avatar_glyph.h"
#include "online/json_read.h"
#include "online/match_client.h"
#include "online/online_client.h"
#include "online/presence_client.h"

namespace velk {

using nlohmann::json;

namespace {

std::string lower(std::string s) {
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool green_key(const std::string& key) {
    return key == "FR_ONLINE" || key == "FR_MENU" || key == "FR_AVAILABLE" || key == "FR_PLAYING";
}

// The key serves both as node name and as text key; callers that look a button up by another name
// rename it afterwards.
FlowButton* button(Container* parent, const std::string& key, FlowButton::Kind kind, glm::vec2 size, int font) {
    auto* b = parent->make_child<FlowButton>(key);
    b->set_text_key(key);
    b->set_kind(kind);
    b->font_size = font;
    b->set_custom_minimum_size(size);
    b->size_flags_vertical = SIZE_SHRINK_CENTER;
    return b;
}

}  // namespace

FriendsPanel::FriendsPanel() { set_separation(8); }

void FriendsPanel::_enter_tree() {
    VBoxContainer::_enter_tree();
    // A node can enter the tree again after being moved; a second build would double the widgets
    // and the signal connections.
    if (_built) return;
    _built = true;
    _build();
}

void FriendsPanel::_build() {
    set_custom_minimum_size({700, 0});
    auto* bar = make_child<HBoxContainer>("SearchBar");
    bar->set_separation(8);
    search_edit = bar->make_child<LineEdit>("Search");
    search_edit->set_placeholder("FR_SEARCH_HINT");
    search_edit->set_max_length(20);
    search_edit->set_font(UITheme::stack());
    search_edit->font_size = 20;
    search_edit->set_custom_minimum_size({350, 46});
    search_edit->size_flags_horizontal = SIZE_FILL | SIZE_EXPAND;
    search_edit->size_flags_vertical = SIZE_SHRINK_CENTER;
    search_button = button(bar, "FR_SEARCH", FlowButton::Kind::GHOST, {110, 60}, 18);
    refresh_button = button(bar, "FR_REFRESH", FlowButton::Kind::GHOST, {110, 60}, 18);
    auto search = [this] {
        if (client) client->search_player(search_edit->text());
    };
    search_edit->text_submitted.connect(this, [search](const std::string&) { search(); });
    search_button->pressed.connect(this, search);
    refresh_button->pressed.connect(this, [this] {
        if (client) client->refresh_friends();
    });

    connection = add_child(UIKit::label("FR_CONNECTING", 17));
    message = add_child(UIKit::wrapped("", 17, 700));
    message->set_auto_translate(true);
    scroll = make_child<ScrollContainer>("Scroll");
    scroll->set_custom_minimum_size({700, 180});
    rows = scroll->make_child<VBoxContainer>("Rows");
    rows->set_separation(6);
    rows->size_flags_horizontal = SIZE_FILL | SIZE_EXPAND;

    if (client) {
        client->social_changed.connect(this, [this] { refresh(); });
        // Filling the timer makes the next _process that is free to do so reload at once instead
        // of waiting out the interval.
        client->changed.connect(this, [this] {
            _elapsed = RELOAD_S;
            refresh();
        });
        if (client->matches) client->matches->changed.connect(this, [this] { refresh(); });
    }
    // Has to come after the widgets above exist, since refresh writes to them.
    refresh();
}

// Call it after _build to have a lasting effect: _build sets its own widths of 700 and 350.
void FriendsPanel::set_widths(float panel, float search) {
    set_custom_minimum_size({panel, 0});
    if (scroll) scroll->set_custom_minimum_size({panel, 180});
    if (message) message->set_custom_minimum_size({panel, 0});
    if (search_edit) search_edit->set_custom_minimum_size({search, 46});
}

void FriendsPanel::_process(double delta) {
    if (!client || !is_visible_in_tree() || !client->signed_in()) return;
    _elapsed += delta;
    // The timer keeps running while the client is busy or an action is pending, so an overdue
    // reload goes out on the first free frame.
    if (_elapsed >= RELOAD_S && !client->social_busy && !_friend_action_pending) {
        _elapsed = 0.0;
        client->refresh_friends();
    }
}

// Takes only entries of state 0, puts those online first and orders each group by name without
// regard to case: online "Zed" and "bob" with offline "anna" come out as bob, Zed, anna. Equal
// names keep the client's order.
std::vector<json> FriendsPanel::sorted_friends() const {
    std::vector<json> out;
    if (!client) return out;
    for (const json& f : client->friends)
        if (jr::integer(f, "state", 0) == 0) out.push_back(f);
    auto online = [this](const json& f) {
        return client->presence && client->presence->online(jr::text(jr::at(f, "user"), "id"));
    };
    std::stable_sort(out.begin(), out.end(), [&](const json& a, const json& b) {
        const bool oa = online(a), ob = online(b);
        if (oa != ob) return oa;
        return lower(jr::text(jr::at(a, "user"), "username")) < lower(jr::text(jr::at(b, "user"), "username"));
    });
    return out;
}

void FriendsPanel::refresh() {
    if (!client || !rows) return;
    MatchClient* m = client->matches;
    PresenceClient* p = client->presence;
    // One line serves four sources, and the first that is not empty wins: lobby notice, match
    // error, social error, search message.
    std::string msg;
    for (const std::string* s : {m ? &m->lobby_notice : nullptr, m ? &m->error_key : nullptr, &client->social_error,
                                 &client->search_message})
        if (s && !s->empty()) {
            msg = *s;
            break;
        }
    // The lobby notice is already translated by whoever wrote it.
    message->set_auto_translate(!(m && !m->lobby_notice.empty() && msg == m->lobby_notice));
    message->set_text(msg);
    message->set_visible(!msg.empty());
    connection->set_text(p && p->connected ? "FR_CONNECTED" : "FR_CONNECTING");
    search_button->set_disabled(_friend_action_pending);
    refresh_button->set_disabled(_friend_action_pending);
    search_edit->editable = !client->social_busy;

    // A json object keeps its keys sorted, so the dumped text does not depend on the order in
    // which the sessions are stored.
    json sessions = json::object();
    if (p)
        for (const auto& [id, s] : p->sessions) sessions[id] = s;
    // The signature of what the rows are built from. A value newly shown in a row has to be added
    // here too, or a change in it alone leaves the old rows standing.
    const json sig = json::array({client->friends, client->search_results, sessions, p && p->connected,
                                  m ? m->invitation : json(), m ? m->incoming : json(), m && m->busy,
                                  m ? m->error_key : std::string()});
    std::string text = sig.dump();
    if (text != _signature) {
        _signature = std::move(text);
        _rebuild_rows();
    }
    // Runs after a possible rebuild so that fresh buttons get the pending state as well. `buttons`
    // holds just the friend actions; the accept, reject and invite buttons take m->busy when
    // built, which is why busy is part of the signature.
    for (FlowButton* b : buttons) b->set_disabled(_friend_action_pending);
}

Label* FriendsPanel::_heading(const std::string& key, int size, bool gold) {
    auto* l = rows->add_child(UIKit::label(key, size, gold ? UITheme::GOLD : UITheme::CREAM, TextAlign::LEFT));
    return l;
}

// Expects a client and `rows`, both checked by refresh.
void FriendsPanel::_rebuild_rows() {
    ++rebuilds;
    // A row's button may be the one whose press got us here: the old rows
    // go at the end of the frame, hidden until then.
    for (Node* child : rows->children()) {
        // Rows dropped by an earlier rebuild in the same frame are still children and already on
        // their way out.
        if (child->is_queued_for_deletion()) continue;
        if (auto* c = dynamic_cast<Control*>(child)) c->hide();
        child->queue_free();
    }
    // These pointers belong to the rows just queued; refresh would otherwise reach buttons that
    // are about to be deleted.
    buttons.clear();
    MatchClient* m = client->matches;
    if (m && !m->incoming.empty()) {
        _heading("INV_RECEIVED", 19, true);
        auto* row = rows->make_child<HBoxContainer>("Incoming");
        row->set_separation(10);
        auto* name = row->add_child(UIKit::label(jr::text(m->incoming, "host_name"), 18, UITheme::CREAM, TextAlign::LEFT));
        // A player's name is no text key and must not be looked up in the catalogues.
        name->set_auto_translate(false);
        name->size_flags_horizontal = SIZE_FILL | SIZE_EXPAND;
        FlowButton* acc = button(row, "FR_ACCEPT", FlowButton::Kind::GREEN, {120, 48}, 18);
        FlowButton* rej = button(row, "FR_REJECT", FlowButton::Kind::GHOST, {120, 48}, 18);
        acc->set_disabled(m->busy);
        rej->set_disabled(m->busy);
        // The handlers hold the match client by plain pointer, so it has to outlive these rows.
        acc->pressed.connect(this, [m] { m->command("accept"); });
        rej->pressed.connect(this, [m] { m->command("reject"); });
    }
    if (m && !m->invitation.empty()) {
        // An invitation without a state counts as pending and shows "INV_PENDING"; only in that
        // state is there something to cancel.
        const std::string state = jr::text(m->invitation, "state", "pending");
        auto* row = rows->make_child<HBoxContainer>("Invitation");
        row->set_separation(10);
        auto* l = row->add_child(UIKit::label("INV_" + upper(state), 18, UITheme::GOLD, TextAlign::LEFT));
        l->size_flags_horizontal = SIZE_FILL | SIZE_EXPAND;
        if (state == "pending") {
            FlowButton* cancel = button(row, "FR_CANCEL", FlowButton::Kind::GHOST, {120, 48}, 18);
            cancel->pressed.connect(this, [m] { m->command("cancel"); });
        }
    }
    if (!client->search_results.empty()) {
        _heading("FR_RESULT", 19, true);
        for (const json& u : client->search_results) _user_row(u, client->relationship(jr::text(u, "id")));
    }
    _heading("FR_FRIENDS", 21, true);
    const auto mutual = sorted_friends();
    if (mutual.empty()) _heading("FR_EMPTY", 18, false);
    for (const json& f : mutual) _user_row(jr::at(f, "user"), 0);
    _heading("FR_REQUESTS", 21, true);
    bool any = false;
    for (const json& f : client->friends) {
        // State 0 is already listed under friends, and other states such as 3 (blocked) get no row
        // in this section.
        const int64_t st = jr::integer(f, "state", 0);
        if (st == 1 || st == 2) {
            _user_row(jr::at(f, "user"), static_cast<int>(st));
            any = true;
        }
    }
    if (!any) _heading("FR_NO_REQUESTS", 18, false);
}

// `state` selects the label and the buttons: 0 is a friend, 1 a request sent, 2 a request
// received, 3 blocked, and any other value shows as a new player. -1 and 2 offer add or accept, 0
// to 2 offer a way to end the relation, and 3 has no buttons.
void FriendsPanel::_user_row(const json& user, int state) {
    const std::string id = jr::text(user, "id"), name = jr::text(user, "username");
    auto* row = rows->make_child<HBoxContainer>("User");
    row->set_separation(10);
    // invite_button and state_line find a row by this value and then its parts by the names
    // "Invite" and "State", so these have to stay in step.
    row->set_meta("user_id", id);
    auto* av = row->make_child<Avatar>("Avatar");
    av->set_custom_minimum_size({44, 44});
    av->size_flags_vertical = SIZE_SHRINK_CENTER;
    av->glyph = online::avatar_glyph(jr::text(user, "avatar_url"));
    av->queue_redraw();
    auto* name_l = row->add_child(UIKit::label(name, 19, UITheme::CREAM, TextAlign::LEFT));
    name_l->set_auto_translate(false);
    name_l->set_autowrap(true);
    name_l->set_max_lines(1);
    name_l->set_custom_minimum_size({120, 0});
    name_l->set_tooltip_text(name);
    name_l->size_flags_horizontal = SIZE_FILL | SIZE_EXPAND;
    PresenceClient* p = client->presence;
    std::string key;
    switch (state) {
        case 0: key = p ? p->activity_key(id) : "FR_UNKNOWN"; break;
        case 1: key = "FR_SENT"; break;
        case 2: key = "FR_RECEIVED"; break;
        case 3: key = "FR_BLOCKED"; break;
        default: key = "FR_NEW_PLAYER"; break;
    }
    auto* st = row->add_child(UIKit::label(key, 16, UITheme::CREAM, TextAlign::LEFT, false));
    st->set_name("State");
    st->set_autowrap(true);
    st->set_max_lines(1);
    st->set_custom_minimum_size({120, 0});
    st->size_flags_horizontal = SIZE_FILL | SIZE_EXPAND;
    if (green_key(key)) st->set_color(ONLINE_INK);
    if (state == -1 || state == 2) {
        FlowButton* add = button(row, state == 2 ? "FR_ACCEPT" : "FR_ADD", FlowButton::Kind::GREEN, {110, 48}, 17);
        // Accepting a request and adding a player are the same change, only the caption differs.
        add->pressed.connect(this, [this, id] { _friend_change(id, false); });
        buttons.push_back(add);
    }
    if (state == 0 && p && p->online(id)) {
        MatchClient* m = client->matches;
        FlowButton* inv = button(row, "INV_SEND", FlowButton::Kind::GREEN, {110, 48}, 17);
        inv->set_name("Invite");
        const bool pending = m && !m->invitation.empty() && jr::text(m->invitation, "state") == "pending";
        // Evaluated once, when the row is built; a later change shows up through the signature and
        // a rebuild.
        inv->set_disabled(!m || m->busy || !p->connected || key == "FR_PLAYING" || pending);
        inv->pressed.connect(this, [m, id] {
            if (m) m->command("send", id);
        });
    }
    if (state == 0 || state == 1 || state == 2) {
        // Removing a friend, withdrawing a request and rejecting one differ in caption only; all
        // three send the same removal.
        const char* k = state == 0 ? "FR_REMOVE" : state == 1 ? "FR_CANCEL" : "FR_REJECT";
        FlowButton* rm = button(row, k, FlowButton::Kind::GHOST, {110, 48}, 17);
        rm->pressed.connect(this, [this, id] { _friend_change(id, true); });
        buttons.push_back(rm);
    }
}

FlowButton* FriendsPanel::invite_button(const std::string& user_id) const {
    if (!rows) return nullptr;
    for (Node* row : rows->children()) {
        const auto* id = row->get_meta<std::string>("user_id");
        // Until the frame ends, replaced rows sit beside the new ones with the same id, so queued
        // rows are passed over. A row without an "Invite" button does not end the search, as the
        // same player may also appear in a search result.
        if (id && *id == user_id && !row->is_queued_for_deletion())
            if (auto* b = row->get_node_or_null<FlowButton>("Invite")) return b;
    }
    return nullptr;
}

// Returns the first live row of the player. Search results come before friends, so for someone in
// both it is the search result's line.
Label* FriendsPanel::state_line(const std::string& user_id) const {
    if (!rows) return nullptr;
    for (Node* row : rows->children()) {
        const auto* id = row->get_meta<std::string>("user_id");
        if (id && *id == user_id && !row->is_queued_for_deletion()) return row->get_node_or_null<Label>("State");
    }
    return nullptr;
}

// Queues one change until the client is free. The pending flag blocks further changes and the
// periodic reload until finish clears it.
void FriendsPanel::_friend_change(const std::string& id, bool remove) {
    if (_friend_action_pending || !client || !client->signed_in()) return;
    _friend_action_pending = true;
    // Disables the buttons right away, before the wait begins.
    refresh();
    // Remembers the account, so that a change asked for by one user is not sent for another who
    // signed in during the wait.
    const std::string who = client->user_id();
    WeakRef<FriendsPanel> self(this);
    // The wait also ends when the panel is gone or the user signed out. The panel's validity is
    // tested first because the rest reads its members.
    client->_wait([this, self] { return !is_instance_valid(self) || !client->social_busy || !client->signed_in(); },
                  [this, self, who, id, remove] {
                      // The client may call back after the panel was deleted; nothing of `this`
                      // may be used before this check, here and in finish.
                      if (!is_instance_valid(self)) return;
                      auto finish = [this, self](bool) {
                          if (!is_instance_valid(self)) return;
                          // Success and failure are treated alike: the flag has to be cleared in
                          // both cases, or the buttons stay disabled.
                          _friend_action_pending = false;
                          _elapsed = 0.0;
                          refresh();
                      };
                      // When the account changed nothing is sent, but finish still runs to unlock
                      // the panel.
                      if (client->signed_in() && client->user_id() == who) client->change_friend(id, remove, finish);
                      else finish(false);
                  });
}

}  // namespace velk
