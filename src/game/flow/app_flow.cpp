/*
 * Runs the application as a state machine, from splash through menu, set-up and loading to the
 * match, its pause and its result. Screens send named actions that on_action reads according to
 * the current state; a transition swaps the screen and the pause flag first and then calls
 * _change_state, which tells the listeners. The match sits under a pausable holder while this node
 * keeps running, so menus work over a frozen match. _token moves on when a match is entered,
 * restarted or unloaded, which makes delayed results of an earlier one void. Removed nodes wait in
 * _graveyard, as a transition often starts inside a signal of the node it removes.
 */
#include "game/flow/app_flow.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/core/error_log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/switches.h"
#include "engine/platform/device.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/app_settings.h"
#include "game/audio/audio_buses.h"
#include "game/audio/music_manager.h"
#include "game/audio/sound_manager.h"
#include "game/audio/ui_sounds.h"
#include "game/flow/confirm_dialog.h"
#include "game/flow/flow_button.h"
#include "game/flow/flow_game.h"
#include "game/flow/loading_screen.h"
#include "game/flow/main_menu.h"
#include "game/flow/menu_background.h"
#include "game/flow/mode_setup.h"
#include "game/flow/pause_menu.h"
#include "game/flow/quit_fade.h"
#include "game/flow/result_screen.h"
#include "game/flow/settings_screen.h"
#include "game/flow/splash_screen.h"
#include "game/flow/ui_kit.h"
#include "game/input/shot_input.h"
#include "game/match/intro_animation.h"
#include "game/quality/quality_apply.h"
#include "game/ui/locale_manager.h"
#include "game/ui/text_format.h"
#include "game/ui/translation_service.h"
#include "online/json_read.h"
#include "online/match_client.h"
#include "online/network_game.h"
#include "online/online_client.h"
#include "online/online_screen.h"
#include "online/presence_client.h"

namespace velk {
namespace {

const std::string GAME_SCENE_PATH(AppFlow::GAME_SCENE);

// Accept counts as navigation, so in _input the first accept press on a screen without focus
// places the focus.
bool is_navigation(const InputEvent& ev) {
    for (const char* a : {"ui_up", "ui_down", "ui_left", "ui_right", "ui_focus_next", "ui_focus_prev", "ui_accept"})
        if (is_action_pressed(ev, a)) return true;
    return is_key_press(ev, Key::TAB) || is_key_press(ev, Key::BACKTAB);
}

}  // namespace

// Input and frames must keep coming while the tree is paused, or the pause and result screens
// could not be left by key.
AppFlow::AppFlow(std::string name) : Node(std::move(name)) { set_process_mode(ProcessMode::ALWAYS); }

AppFlow::~AppFlow() = default;

Node* AppFlow::game() const { return _game.get(); }

// _flow_game is a plain pointer to the node behind _game, so it is handed out only while _game
// still gives a node.
FlowGame* AppFlow::flow_game() const { return _game.get() ? _flow_game : nullptr; }

ConfirmDialog* AppFlow::modal() const { return dynamic_cast<ConfirmDialog*>(_modal.get()); }

Control* AppFlow::fade() const { return _fade.get(); }

// A state outside the table, such as the -1 that handle_back treats as not started, reads as
// "NONE".
std::string AppFlow::state_name() const {
    if (state < 0 || state >= int(STATE_NAMES.size())) return "NONE";
    return std::string(STATE_NAMES[size_t(state)]);
}

// A non-empty `platform` replaces the device's answer entirely: exactly that one name is then a
// feature.
bool AppFlow::has_feature(std::string_view name) const {
    if (!platform.empty()) return name == platform;
    return device::has_feature(name);
}

// Prefers the GUI's size, then the main viewport's. The fixed size serves when there is no tree or
// neither exists.
glm::dvec2 AppFlow::view_size() const {
    if (SceneTree* t = tree()) {
        if (Gui* g = Gui::of(t)) return glm::dvec2(g->view_size());
        if (Viewport* v = Viewport::main_of(t)) return glm::dvec2(v->size());
    }
    return {1280.0, 720.0};
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

void AppFlow::_enter_tree() { set_process_mode(ProcessMode::ALWAYS); }

void AppFlow::_ready() {
    // A second run would make the children and connections again.
    if (_started_up) return;
    _started_up = true;
    _online = make_child<OnlineClient>("OnlineClient");
    move_child(_online.get(), 0);
    if (MatchClient* m = _matches()) {
        m->start_game.connect(this, [this](const nlohmann::json& info) { _on_start_game(info); });
        m->rematch_event.connect(this, [this](const std::string& event, const nlohmann::json& data) {
            _on_rematch_event(event, data);
        });
    }
    // Closing is decided by the exit rules, not by the engine.
    tree()->set_auto_accept_quit(false);
    // The order counts: the migration runs before settings are applied, and the buses are ensured
    // before apply_audio.
    AppSettings::migrate_legacy();
    LocaleManager::init_locale();
    AudioBuses::ensure_buses();
    AppSettings::apply_audio();
    auto holder = std::make_unique<Node>("GameHolder");
    // Pausable, unlike this node, so set_paused stops the match below it while the screens go on.
    holder->set_process_mode(ProcessMode::PAUSABLE);
    _holder = add_child(std::move(holder));
    _overlay_layer = make_child<CanvasLayer>("OverlayLayer", OVERLAY_LAYER);
    _screen_layer = make_child<CanvasLayer>("ScreenLayer", SCREEN_LAYER);
    _effects_layer = make_child<CanvasLayer>("EffectsLayer", EFFECTS_LAYER);

    _ui_sound = make_child<SoundManager>("UISound", "UISound");
    // The sampled game sounds check this tree's pause flag.
    UiSounds::set_tree(tree());
    // The hook is stored outside this object, so it holds a weak reference and checks it at each
    // sound.
    WeakRef<SoundManager> ui = _ui_sound;
    UIKit::set_sound_hook(this, [ui](std::string_view kind) {
        if (SoundManager* s = ui.get()) s->play_ui(kind);
    });
    // Nobody else makes the menu music: it starts at the first press and
    // runs while paused, fading itself out then.
    auto music = std::make_unique<MusicManager>("MusicManager");
    music->set_process_mode(ProcessMode::ALWAYS);
    _music = add_child(std::move(music));

    // Must come before layout_overlay and _apply_fps_setting, which silently do nothing while the
    // buttons or the label are missing.
    _build_overlay();
    AppSettings::bus().changed.connect(this, [this](const std::string& key) { _on_setting(key); });
    tree()->go_back_requested.connect(this, [this] { back_request(); });
    _last_view = view_size();
    layout_overlay();
    _apply_fps_setting();
    if (Viewport* v = Viewport::main_of(tree())) QualityManager::apply_viewport(v);
    // With the switch set no screen appears until start() is called.
    if (!Switches::has(NO_AUTOSTART)) start();
}

void AppFlow::_exit_tree() {
    // Undoes what reaches beyond this node: the hook, the tree pointer, the two signal
    // connections, and the tree's pause and auto-quit flags. The tree can outlive this node and
    // would otherwise stay paused or refuse to close.
    UIKit::clear_sound_hook(this);
    UiSounds::set_tree(nullptr);
    AppSettings::bus().changed.disconnect_receiver(this);
    if (SceneTree* t = tree()) {
        t->go_back_requested.disconnect_receiver(this);
        t->set_paused(false);
        t->set_auto_accept_quit(true);
    }
}

void AppFlow::_build_overlay() {
    _nav_layer = make_child<CanvasLayer>("NavLayer", NAV_LAYER);
    auto exit = std::make_unique<FlowButton>();
    exit->set_name("ExitIcon");
    exit->glyph = "exit";
    exit->set_kind(FlowButton::Kind::GHOST);
    exit->set_tooltip_text("MENU_EXIT");
    exit->set_custom_minimum_size({0.0f, 0.0f});
    exit->pressed.connect(this, [this] { request_exit(); });
    _exit_icon = _nav_layer->add_child(std::move(exit));

    auto menu = std::make_unique<FlowButton>();
    menu->set_name("MenuButton");
    menu->glyph = "menu";
    menu->set_kind(FlowButton::Kind::GHOST);
    // Takes no keyboard focus, so a key meant for the game does not press it.
    menu->set_focus_mode(FocusMode::NONE);
    menu->set_custom_minimum_size({0.0f, 0.0f});
    menu->hide();
    menu->pressed.connect(this, [this] { pause_game(); });
    _hamburger = _overlay_layer->add_child(std::move(menu));

    auto fps = UIKit::label("", 16, UITheme::Color{0.7, 1.0, 0.7, 1.0}, TextAlign::LEFT, true);
    fps->set_name("FpsLabel");
    // The text is a number, not a translation key.
    fps->set_auto_translate(false);
    fps->set_position({8.0f, 4.0f});
    fps->hide();
    _fps_label = _effects_layer->add_child(std::move(fps));
}

// ---------------------------------------------------------------------------
// States and screens

void AppFlow::_change_state(int next) {
    // Swaps no screen and leaves the pause flag alone; callers do both beforehand, so listeners of
    // state_changed find the new screen in place. `state` is set before _activity() because that
    // reads it.
    const int old = state;
    state = next;
    // The presence socket ignores a value equal to its current one.
    _activity_now = _activity();
    if (OnlineClient* c = _online.get(); c && c->presence) c->presence->set_activity(_activity_now);
    history.push_back(next);
    state_changed.emit(old, next);
}

// Settings opened from the pause menu still count as playing, since the match is waiting behind
// them. The result screen already counts as menu.
std::string AppFlow::_activity() const {
    if (state == LOADING || state == GAME || state == PAUSED || (state == SETTINGS && _settings_from == PAUSED))
        return "playing";
    if (state == PROFILE) return "available";
    return "menu";
}

void AppFlow::_discard(std::unique_ptr<Node> node) {
    // Null is accepted: _enter_game passes its node here even when the scene gave none.
    if (!node) return;
    // Out of the tree now, destroyed at the end of the frame: the node may be
    // the one whose signal led here.
    _graveyard.push_back(std::move(node));
    // Only the first node of a batch schedules the sweep; those that follow before it runs share
    // it.
    if (_graveyard.size() == 1)
        tree()->call_deferred(this, [this] { _graveyard.clear(); });
}

void AppFlow::_show_screen(std::unique_ptr<Control> next) {
    // The old screen goes before the new one is added, so there is one at most. Ownership passes
    // to the layer; callers keep a raw pointer just long enough to connect it.
    _clear_screen();
    Control* c = _screen_layer->add_child(std::move(next));
    // The dialog stays above every screen.
    if (Control* m = _modal.get()) _screen_layer->move_child(m, _screen_layer->child_count() - 1);
    _screen = c;
}

void AppFlow::_clear_screen() {
    if (Control* s = _screen.get()) _discard(s->parent()->remove_child(s));
    _screen.reset();
}

// A control that is not a FlowScreen has no action signal and is passed over.
void AppFlow::_connect_screen(Control* s) {
    if (auto* fs = dynamic_cast<FlowScreen*>(s))
        fs->action.connect(this, [this](const std::string& name, const std::any& arg) { on_action(name, arg); });
}

// The state decides what a name means, and a name unknown to the state is dropped. A late "start"
// from a set-up screen that has already given way to a match therefore does nothing.
void AppFlow::on_action(const std::string& name, const std::any& arg) {
    switch (state) {
        case MENU:
            if (name == "single") open_setup(MatchConfig::Mode::SINGLE);
            else if (name == "two") open_setup(MatchConfig::Mode::TWO);
            else if (name == "online") open_online();
            else if (name == "profile") open_profile();
            else if (name == "settings") open_settings();
            else if (name == "exit") request_exit();
            return;
        case SETUP:
            if (name == "start") {
                // The pointer form of any_cast gives null for another type, so a "start" without a
                // config is ignored instead of throwing.
                if (const auto* cfg = std::any_cast<MatchConfig>(&arg)) start_match(*cfg);
            } else if (name == "back") {
                close_subscreen();
            }
            return;
        case PROFILE:
        case SETTINGS:
            if (name == "back") close_subscreen();
            return;
        case PAUSED:
            if (name == "resume") resume_game();
            else if (name == "restart") restart_match();
            else if (name == "settings") open_settings();
            else if (name == "quit") request_quit_to_menu();
            return;
        case RESULT:
            if (name == "again") play_again();
            else if (name == "menu") return_to_menu();
            else if (MatchClient* m = _matches(); m && name == "rematch_accept") m->answer_rematch(true);
            else if (m && name == "rematch_reject") m->answer_rematch(false);
            return;
        default:
            return;
    }
}

// The scene is requested while the splash is showing, so loading runs during time the player waits
// anyway.
void AppFlow::start() {
    auto splash = std::make_unique<SplashScreen>();
    splash->duration = splash_time;
    splash->insets_override = insets_override;
    splash->finished.connect(this, [this] { finish_splash(); });
    _show_screen(std::move(splash));
    _change_state(SPLASH);
    prefetch_game();
}

void AppFlow::finish_splash() {
    // Both the splash's signal and a back press can lead here; whichever comes second finds
    // another state and is ignored.
    if (state != SPLASH) return;
    _go_to_menu();
}

// The common landing place, also after a failed load, so it takes nothing for granted: it lifts
// the pause, closes a dialog and unloads a match, and each of these steps is harmless when there
// is nothing to undo.
void AppFlow::_go_to_menu() {
    tree()->set_paused(false);
    _close_dialog();
    _unload_game();
    _ensure_background();
    auto menu = std::make_unique<MainMenu>();
    menu->insets_override = insets_override;
    menu->set_show_exit(exit_button_visible());
    Control* c = menu.get();
    _show_screen(std::move(menu));
    _connect_screen(c);
    _change_state(MENU);
}

void AppFlow::_ensure_background() {
    // An existing background stays, so coming back from settings opened in the menu does not
    // rebuild it.
    if (_background.get() || !use_background) return;
    auto bg = std::make_unique<MenuBackground>();
    bg->set_name("MenuBackground");
    Node* n = add_child(std::move(bg));
    move_child(n, 0);
    _background = n;
}

void AppFlow::_free_background() {
    if (Node* bg = _background.get()) _discard(remove_child(bg));
    _background.reset();
}

void AppFlow::open_setup(MatchConfig::Mode mode) {
    if (state != MENU) return;
    _free_background();
    auto setup = std::make_unique<ModeSetup>(mode);
    setup->insets_override = insets_override;
    Control* c = setup.get();
    _show_screen(std::move(setup));
    _connect_screen(c);
    _change_state(SETUP);
    // Usually does nothing, since start() has asked already. It matters after a failed load, when
    // neither a scene nor a request is left.
    prefetch_game();
}

// The online screen runs in the PROFILE state. That is what makes "back" work on it, reports
// "available" as the activity and lets start_match accept a match the client has started.
void AppFlow::open_online() {
    if (state != MENU || !_online.get()) return;
    auto os = std::make_unique<OnlineScreen>();
    os->client = _online.get();
    os->insets_override = insets_override;
    Control* c = os.get();
    _show_screen(std::move(os));
    _connect_screen(c);
    _change_state(PROFILE);
}

void AppFlow::open_settings() {
    if (state != MENU && state != PAUSED) return;
    // Saved before the state changes, because close_subscreen and _activity need to know whether a
    // match is waiting. The tree stays paused in that case, as nothing here lifts the pause.
    _settings_from = state;
    auto settings = std::make_unique<SettingsScreen>();
    settings->insets_override = insets_override;
    settings->set_bg_alpha(state == PAUSED ? 0.8 : 0.0);
    Control* c = settings.get();
    _show_screen(std::move(settings));
    _connect_screen(c);
    _change_state(SETTINGS);
}

void AppFlow::close_subscreen() {
    if (state != SETUP && state != PROFILE && state != SETTINGS) return;
    // Goes back to the pause menu only if the match is still there; otherwise the main menu is the
    // way out.
    if (state == SETTINGS && _settings_from == PAUSED && game()) {
        _show_pause_menu();
        return;
    }
    _go_to_menu();
}

// ---------------------------------------------------------------------------
// Loading and the hand-off

void AppFlow::prefetch_game() {
    // Does nothing once the scene is held or a request is under way. The scene stays in
    // _game_scene after a match, so later matches start without loading.
    if (_game_scene || _requested) return;
    _requested = ResourceLoader::load_threaded_request(GAME_SCENE_PATH);
}

void AppFlow::start_match(const MatchConfig& cfg) {
    // From the online screen a match may begin only after the client has marked it started.
    if (state != SETUP && state != MENU && !(state == PROFILE && _started())) return;
    config = cfg.duplicate_config();
    AppSettings::set_value(AppSettings::GAME_MODE, AppSettings::Value(config.game_mode), false);
    _close_dialog();
    loading_shown = false;
    // There are three ways on: the scene is held, its request has just finished, or the loading
    // screen is shown and _process polls until the request ends.
    if (_game_scene) {
        _enter_game();
        return;
    }
    prefetch_game();
    if (ResourceLoader::load_threaded_get_status(GAME_SCENE_PATH) == ResourceLoader::Status::LOADED) {
        _enter_game();
        return;
    }
    auto loading = std::make_unique<LoadingScreen>();
    loading->insets_override = insets_override;
    _show_screen(std::move(loading));
    loading_shown = true;
    _change_state(LOADING);
    _loading = true;
}

bool AppFlow::_obtain_scene() {
    if (_game_scene) return true;
    // Collecting the result clears _requested, so a failed request can be made again later. If it
    // gave nothing, a direct load is tried before the failure is logged.
    if (_requested) {
        _game_scene = ResourceLoader::load_threaded_get(GAME_SCENE_PATH);
        _requested = false;
    }
    if (!_game_scene) {
        std::string error;
        _game_scene = ResourceLoader::load(GAME_SCENE_PATH, &error);
        if (!_game_scene) ErrorLog::error("the game scene could not be loaded: " + error);
    }
    return _game_scene != nullptr;
}

void AppFlow::_enter_game() {
    // Cleared first, so _process does not enter the game a second time. The match node is built
    // and checked before the screen is touched, which leaves the menu as a clean way back when the
    // scene is no FlowGame.
    _loading = false;
    std::unique_ptr<Node> node;
    FlowGame* fg = nullptr;
    if (_obtain_scene()) {
        node = _game_scene->instantiate();
        fg = dynamic_cast<FlowGame*>(node.get());
        if (!fg) ErrorLog::error("the game scene gave no game to play");
    }
    if (!fg) {
        // Nothing to play: back to the menu rather than a game that is not there.
        _discard(std::move(node));
        _go_to_menu();
        return;
    }
    _free_background();
    _clear_screen();
    // The menus showed the logo already: the opening animation never shows its card.
    IntroAnimation::logo_shown = true;
    if (_started()) {
        // An invitation's cloth other than the three themes reads as green.
        std::string theme = jr::text(_matches()->invitation, "cloth_theme");
        fg->online_cloth_theme = (theme == "blue" || theme == "burgundy") ? theme : "green";
    }
    // Insets and cloth are set before add_child, so the game has them when it enters the tree. The
    // match config and the user settings follow once it is inside.
    fg->flow_insets = insets_override;
    Node* g = _holder->add_child(std::move(node));
    _game = g;
    _flow_game = fg;
    fg->apply_match_config(config);
    fg->apply_user_settings();
    if (_started()) {
        // Placed under the match node, where _online_game looks it up, so it leaves the tree
        // together with the match.
        auto og = std::make_unique<OnlineGame>();
        og->game = g;
        og->matches = _matches();
        og->info = _matches()->invitation;
        g->add_child(std::move(og));
    }
    stats.reset();
    ++_token;
    // A game may offer no such signal; the pointer is then null and its results do not reach
    // on_result.
    if (auto* s = fg->result_applied_signal())
        s->connect(this, [this](const ShotResult& r) { on_result(r); });
    if (auto* s = fg->new_game_started_signal()) s->connect(this, [this] { stats.reset(); });
    if (FlowButton* h = _hamburger.get()) h->show();
    layout_overlay();
    _change_state(GAME);
}

void AppFlow::_unload_game() {
    // The room is left only if a match is loaded. The rest also runs without one, so a pending
    // result and the loading flag are cleared in either case.
    if (game() && _joined()) _leave_room();
    ++_token;
    _loading = false;
    _pending_result.reset();
    if (Node* g = _game.get()) _discard(g->parent()->remove_child(g));
    _game.reset();
    _flow_game = nullptr;
    if (FlowButton* h = _hamburger.get()) h->hide();
}

ShotInput* AppFlow::_shot_input() const {
    FlowGame* fg = flow_game();
    return fg ? fg->flow_shot_input() : nullptr;
}

// ---------------------------------------------------------------------------
// Results, restarts and leaving

void AppFlow::on_result(const ShotResult& result) {
    // Each result is added to the statistics, but only the one that ends the match goes further.
    stats.record_result(result);
    if (!result.game_over) return;
    if (OnlineGame* og = _online_game(); og && _joined() && og->timeout_ended) {
        // A forfeit the server decided: straight to the online screen once
        // every listener of this result has run.
        const std::string winner =
            config.display_name(result.winner, [](std::string_view k) { return TranslationService::tr(k); });
        tree()->call_deferred(this, [this, winner] {
            _to_online_with_notice(TextFormat::fill_args(TranslationService::tr("INV_TIMEOUT_WIN"), winner));
        });
        return;
    }
    if (result_delay <= 0.0) {
        // At once when the game is on screen; otherwise as soon as it is
        // again, as the pausable timer would.
        if (state == GAME && game() && !tree()->is_paused())
            _show_result(result);
        else
            _pending_result = std::make_pair(_token, result);
        return;
    }
    // The timer keeps the token of its own match. If it took 4 and a restart has since made it 5,
    // the result is dropped instead of covering the new game.
    const int token = _token;
    _result_timer = tree()->create_timer(result_delay, false);
    _result_timer->timeout.connect(this, [this, token, result] {
        if (_token == token) _show_result(result);
    });
}

void AppFlow::_show_result(const ShotResult& result) {
    // The player may have left or opened another screen since the result was scheduled. The pause
    // set next keeps the match frozen behind the result until _restart or return_to_menu lifts it.
    if (state != GAME || !game()) return;
    tree()->set_paused(true);
    auto rs = std::make_unique<ResultScreen>(config, result, stats);
    rs->insets_override = insets_override;
    Control* c = rs.get();
    _show_screen(std::move(rs));
    _connect_screen(c);
    if (FlowButton* h = _hamburger.get()) h->hide();
    _change_state(RESULT);
    // A rematch request can arrive before this screen exists, and _refresh_rematch_box does
    // nothing without it, so the box is brought up to date here.
    if (MatchClient* m = _matches(); m && m->joined && (!m->rematch.empty() || m->rematch_sending))
        _refresh_rematch_box();
}

void AppFlow::_restart(bool online_rematch) {
    FlowGame* fg = flow_game();
    // An online match restarts only through an accepted rematch.
    if (!fg || (!online_rematch && _joined())) return;
    // Voids a result still waiting on the timer. The loaded match node is kept and reset, so a
    // restart needs no loading.
    ++_token;
    _pending_result.reset();
    _clear_screen();
    tree()->set_paused(false);
    stats.reset();
    if (online_rematch)
        if (auto* og = _online_game()) og->reset_for_rematch();
    fg->restart();
    if (FlowButton* h = _hamburger.get()) h->show();
    _change_state(GAME);
}

void AppFlow::request_quit_to_menu() {
    // Asks first; a yes reaches return_to_menu through _on_answered.
    if (!game()) return;
    _open_dialog("quit_match");
}

void AppFlow::return_to_menu() {
    // Leaves the room even when no match is loaded, which _unload_game alone would not do.
    if (_joined()) _leave_room();
    tree()->set_paused(false);
    _go_to_menu();
}

void AppFlow::play_again() {
    if (state != RESULT) return;
    // Online, asking is all that happens here: the restart waits for the "accepted" event in
    // _on_rematch_event. Offline the match restarts at once.
    if (MatchClient* m = _matches(); m && m->joined) {
        if (m->request_rematch()) return;
        PresenceClient* p = _online->presence;
        // Refused while connected and without an error: nothing to do.
        if (!p || !p->connected || !m->error_key.empty())
            _to_online_with_notice(TranslationService::tr("INV_DISCONNECTED"));
        return;
    }
    _restart(false);
}

// ---------------------------------------------------------------------------
// The online client's events

OnlineGame* AppFlow::_online_game() const {
    // Found by node name and then checked by type; null without a match or in a local one.
    Node* g = game();
    return g ? dynamic_cast<OnlineGame*>(g->get_node_or_null("OnlineGame")) : nullptr;
}

MatchClient* AppFlow::_matches() const {
    OnlineClient* c = _online.get();
    return c ? c->matches : nullptr;
}

bool AppFlow::_joined() const {
    MatchClient* m = _matches();
    return m && m->joined;
}

bool AppFlow::_started() const {
    MatchClient* m = _matches();
    return m && m->started;
}

std::string AppFlow::_own_id() const {
    OnlineClient* c = _online.get();
    return c ? c->user_id() : std::string();
}

void AppFlow::_leave_room() {
    if (MatchClient* m = _matches()) m->leave();
}

void AppFlow::_on_start_game(const nlohmann::json& info) {
    // A start that arrives during another match, or in a state such as loading, is turned down by
    // leaving the room, so the client does not stay in a match that nobody plays here.
    if (game() || (state != PROFILE && state != MENU && state != SETUP)) {
        _leave_room();
        return;
    }
    start_match(MatchConfig::two_players(jr::text(info, "host_name"), jr::text(info, "guest_name"),
                                         GC::DIFFICULTY_EASY, "8ball"));
}

void AppFlow::_to_online_with_notice(const std::string& notice) {
    // open_online works only from the menu, and this call leads there. The notice is set before
    // the screen is built, so it is already there for it.
    return_to_menu();
    // Leaving the room clears the notice, so it is set after.
    if (MatchClient* m = _matches()) m->lobby_notice = notice;
    open_online();
}

// "accepted" restarts the loaded match, while "declined", "expired" and "left" end it and go to
// the online screen with a reason. Other events only refresh the box, and a "pending" one aimed at
// this player also plays a sound.
void AppFlow::_on_rematch_event(const std::string& event, const nlohmann::json& data) {
    using TranslationService::tr;
    if (event == "accepted") {
        if (!game()) return;
        _close_dialog();
        _restart(true);
    } else if (event == "declined") {
        // The peer's name goes in as an argument, never as a format.
        _to_online_with_notice(jr::text(data, "requester") == _own_id()
                                   ? TextFormat::fill_args(tr("RM_DECLINED"), jr::text(data, "responder_name"))
                                   : tr("RM_YOU_DECLINED"));
    } else if (event == "expired") {
        _to_online_with_notice(tr("RM_EXPIRED"));
    } else if (event == "left") {
        _to_online_with_notice(tr("INV_DISCONNECTED"));
    } else {
        _refresh_rematch_box();
        if (event == "pending" && jr::text(data, "target") == _own_id()) UIKit::play("confirm");
    }
}

void AppFlow::_refresh_rematch_box() {
    auto* rs = dynamic_cast<ResultScreen*>(_screen.get());
    MatchClient* m = _matches();
    // Without the result screen there is no box to fill. _show_result calls this again once the
    // screen is up.
    if (!rs || !m) return;
    // Without an own id nobody here is being asked; lacking that test, an empty target would match
    // an empty id.
    const bool can_answer = !_own_id().empty() && jr::text(m->rematch, "target") == _own_id();
    std::string text = can_answer ? TextFormat::fill_args(TranslationService::tr("RM_REQUEST"),
                                                           jr::text(m->rematch, "requester_name"))
                                  : TranslationService::tr("RM_WAITING");
    rs->show_rematch(text, can_answer, m->rematch_sending);
}

// ---------------------------------------------------------------------------
// Pausing

void AppFlow::pause_game() {
    // An open dialog has already paused the match, so pausing again would only put a second screen
    // behind it.
    if (state != GAME || !game() || _modal.get()) return;
    // Dropped here and again in resume_game, so a press begun on one side of the pause does not
    // carry over to the other.
    if (ShotInput* si = _shot_input()) si->reset_pointer_state();
    tree()->set_paused(true);
    _show_pause_menu();
}

void AppFlow::_show_pause_menu() {
    // Kept apart from pause_game because close_subscreen also comes here, with the tree already
    // paused.
    auto pm = std::make_unique<PauseMenu>();
    pm->online_match = _joined();
    pm->insets_override = insets_override;
    Control* c = pm.get();
    _show_screen(std::move(pm));
    _connect_screen(c);
    if (FlowButton* h = _hamburger.get()) h->hide();
    _change_state(PAUSED);
}

void AppFlow::resume_game() {
    if (state != PAUSED || !game()) return;
    _clear_screen();
    tree()->set_paused(false);
    if (ShotInput* si = _shot_input()) si->reset_pointer_state();
    if (FlowButton* h = _hamburger.get()) h->show();
    _change_state(GAME);
}

// ---------------------------------------------------------------------------
// Dialogs and quitting

void AppFlow::_open_dialog(const std::string& kind) {
    // One dialog at a time: a second request is ignored and the first one's confirm_kind stays.
    if (_modal.get()) return;
    auto d = std::make_unique<ConfirmDialog>(kind);
    d->insets_override = insets_override;
    d->answered.connect(this, [this](bool yes) { _on_answered(yes); });
    _modal = _screen_layer->add_child(std::move(d));
    confirm_kind = kind;
    // Keys must not reach the screen under the dialog: the next navigation
    // press focuses the dialog's default.
    if (Gui* g = Gui::of(tree())) g->clear_focus();
    if (FlowButton* e = _exit_icon.get()) e->set_disabled(true);
    // Only a running match is paused here. _modal_paused records that the dialog did it, so that
    // _on_answered lifts this pause and not one set by the pause menu or the result.
    if (state == GAME && game()) {
        if (ShotInput* si = _shot_input()) si->reset_pointer_state();
        tree()->set_paused(true);
        _modal_paused = true;
    }
}

void AppFlow::_close_dialog() {
    // Also called with no dialog open, as _go_to_menu does each time.
    if (Control* m = _modal.get()) _discard(m->parent()->remove_child(m));
    _modal.reset();
    confirm_kind.clear();
    if (FlowButton* e = _exit_icon.get()) e->set_disabled(false);
}

void AppFlow::_on_answered(bool yes) {
    // Copied first, because _close_dialog clears confirm_kind.
    const std::string kind = confirm_kind;
    _close_dialog();
    if (_modal_paused) {
        _modal_paused = false;
        if (state == GAME) tree()->set_paused(false);
    }
    if (!yes) return;
    if (kind == "exit")
        _exit_app();
    else if (kind == "quit_match")
        return_to_menu();
}

void AppFlow::request_exit() {
    if (!can_exit() || _quitting) return;
    // On the splash there is nothing to lose, so no question is asked.
    if (state == SPLASH) {
        _exit_app();
        return;
    }
    _open_dialog("exit");
}

void AppFlow::_exit_app() {
    if (_quitting) return;
    // Sent even when quit_enabled is false, so listeners learn of the request while the
    // application stays open. Otherwise mobile platforms quit at once, and elsewhere _process
    // quits when the fade has become opaque.
    quit_requested.emit();
    if (!quit_enabled) return;
    _quitting = true;
    if (is_mobile_platform()) {
        _quit_now();
        return;
    }
    auto fade = std::make_unique<QuitFade>();
    _fade = _effects_layer->add_child(std::move(fade));
}

void AppFlow::_quit_now() { tree()->quit(0); }

// ---------------------------------------------------------------------------
// Back requests and keys

void AppFlow::back_request() {
    // One press can arrive by several routes: the tree's signal, the BACK key and the window
    // request. The first counts and repeats within BACK_DEDUP_MS are dropped. Escape goes straight
    // to handle_back and is not held up by this.
    const int64_t now = int64_t(monotonic_msec());
    if (now - _back_ms < GC::BACK_DEDUP_MS) return;
    _back_ms = now;
    bool done = handle_back();
    ErrorLog::print(fmt::format("GERI: durum={} islendi={}", state_name(), done ? "true" : "false"));
}

// True means the press is used up, even while loading, where back does nothing. False is returned
// only before the flow has started.
bool AppFlow::handle_back() {
    if (ConfirmDialog* d = modal()) {
        d->on_back();
        return true;
    }
    switch (state) {
        case -1:
            return false;
        case SPLASH:
            if (auto* s = dynamic_cast<SplashScreen*>(_screen.get()))
                s->finish();
            else
                finish_splash();
            break;
        case MENU:
            request_exit();
            break;
        case SETUP:
        case PROFILE:
        case SETTINGS:
            close_subscreen();
            break;
        case LOADING:
            break;
        case GAME:
            // The game may use the press itself; the match is paused only if it does not.
            if (FlowGame* fg = flow_game(); fg && fg->consume_back()) break;
            pause_game();
            break;
        case PAUSED:
            resume_game();
            break;
        case RESULT:
            return_to_menu();
            break;
        default:
            break;
    }
    return true;
}

void AppFlow::_input(const InputEvent& ev) {
    const auto* k = std::get_if<KeyEvent>(&ev);
    // Key repeats are dropped, or holding Escape would pause and resume in turn.
    if (!k || !k->pressed || k->echo) return;
    if (k->keycode == Key::ESCAPE) {
        // Returning early here leaves the event unhandled, so it still reaches the game.
        if (state == GAME && !_modal.get() && game()) {
            ShotInput* si = _shot_input();
            FlowGame* fg = flow_game();
            // The game's own keys cancel a pull; the opening animation keeps Escape.
            if ((si && (si->locked || si->rmb_down)) || (fg && fg->intro_playing())) return;
        }
        if (handle_back()) tree()->set_input_as_handled();
        return;
    }
    if (k->keycode == Key::BACK) {
        back_request();
        tree()->set_input_as_handled();
        return;
    }
    // With a dialog open it gets the focus, not the screen under it.
    Control* top = _modal.get() ? _modal.get() : _screen.get();
    auto* fs = dynamic_cast<FlowScreen*>(top);
    Gui* gui = Gui::of(tree());
    // Only the first press on a fresh screen is taken: it places the focus.
    if (!fs || !gui || !is_navigation(ev) || gui->focus_owner()) return;
    fs->focus_default();
    if (gui->focus_owner()) tree()->set_input_as_handled();
}

void AppFlow::_window_request(WindowRequest request) {
    if (request == WindowRequest::CLOSE) {
        // The window's close button goes through the same question as the exit icon. The engine
        // does not close by itself, since _ready turned that off.
        if (can_exit()) request_exit();
    } else if (request == WindowRequest::GO_BACK) {
        back_request();
    }
}

// ---------------------------------------------------------------------------
// Frames, overlay and settings

void AppFlow::_process(double delta) {
    glm::dvec2 view = view_size();
    // The size is compared on each frame, but the layout is redone only when it has changed.
    if (view != _last_view) {
        _last_view = view;
        layout_overlay();
    }
    if (_loading) {
        double progress = 0.0;
        auto status = ResourceLoader::load_threaded_get_status(GAME_SCENE_PATH, &progress);
        if (auto* ls = dynamic_cast<LoadingScreen*>(_screen.get())) ls->set_progress(progress);
        // A failed request ends the wait too. _enter_game then tries a direct load and, if that
        // fails, returns to the menu.
        if (status != ResourceLoader::Status::IN_PROGRESS) _enter_game();
    }
    if (_pending_result && state == GAME && game() && !tree()->is_paused()) {
        auto [token, result] = *_pending_result;
        // Taken out before it is shown, and dropped if its token belongs to an earlier match.
        _pending_result.reset();
        if (token == _token) _show_result(result);
    }
    if (state == GAME && game() && !tree()->is_paused()) {
        FlowGame* fg = flow_game();
        // Playing time leaves out pauses, the opening animation and the time after the match is
        // decided.
        if (!fg->match_over() && !fg->intro_playing()) stats.add_time(delta);
    }
    if (Label* fps = _fps_label.get(); fps && fps->is_visible()) {
        _fps_acc += delta;
        if (_fps_acc >= FPS_REFRESH) {
            _fps_acc = 0.0;
            fps->set_text(fmt::format("FPS {}", int(tree()->frames_per_second())));
        }
    }
    if (auto* f = dynamic_cast<QuitFade*>(_fade.get())) {
        // The step follows the frame time, so the fade lasts about QUIT_FADE_TIME at whatever
        // frame rate: a quarter of that time adds 0.25.
        f->set_opacity(f->opacity() + delta / GC::QUIT_FADE_TIME);
        if (f->opacity() >= 1.0) _quit_now();
    }
}

void AppFlow::layout_overlay() {
    FlowButton* exit = _exit_icon.get();
    FlowButton* menu = _hamburger.get();
    if (!exit || !menu) return;
    const glm::dvec2 size = view_size();
    const double w = size.x, h = size.y;
    const UILayout::Insets in = UILayout::safe_insets(size, insets_override);
    // At height 720 the side is 50.4; at 600 the 42 is raised to 48, and at 1080 the 75.6 is cut
    // to 64. With a width of 1280 and no insets, 50.4 puts the left edge at 1217.6.
    const double side = std::clamp(0.07 * h, 48.0, 64.0);
    exit->set_rect(Rect2(float(w - in.right - side - 12.0), float(in.top + 12.0), float(side), float(side)));
    if (FlowGame* fg = flow_game()) {
        // A game with touch controls can name the place itself, which overrides the default corner
        // below.
        if (auto r = fg->touch_pause_rect(size)) {
            menu->set_rect(*r);
            return;
        }
    }
    const double s = std::clamp(0.075 * h, GC::FLOW_BTN_MIN, 72.0);
    // The button is centred vertically in the bottom band: half of the height left over, b - s,
    // lies above it.
    const double b = GC::BOTTOM_BAND * h;
    menu->set_rect(Rect2(float(in.left + std::max(GC::SIDE_MARGIN * w, 10.0)), float(h - b + (b - s) / 2.0),
                         float(s), float(s)));
}

void AppFlow::_apply_fps_setting() {
    if (Label* fps = _fps_label.get()) {
        fps->set_visible(AppSettings::get_bool(AppSettings::SHOW_FPS));
        // A label just switched on waits one full FPS_REFRESH before its first update.
        _fps_acc = 0.0;
    }
}

void AppFlow::_on_setting(const std::string& key) {
    // Handles the settings that change the overlay or the viewport at once; other keys pass
    // without effect here.
    if (key == AppSettings::SHOW_FPS) {
        _apply_fps_setting();
    } else if (key == AppSettings::QUALITY) {
        QualityManager::refresh();
        if (Viewport* v = Viewport::main_of(tree())) QualityManager::apply_viewport(v);
    } else if (key == AppSettings::LEFT_HANDED) {
        layout_overlay();
    }
}

}  // namespace velk
