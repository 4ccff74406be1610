#pragma once
// The application's root: the one owner of its flow. It runs the state
// machine over the splash, the menus, loading, the game, the pause menu and
// the result screen; shows one screen at a time plus at most one
// confirmation dialog; loads the game scene in the background ahead of need
// and hands each match's set-up to it; records the match statistics; and
// owns the one back path, pausing, quitting and the overlay controls (the
// exit icon, the in-game menu button, the frame-rate label). It keeps
// running while the tree is paused; only the game holder stops.
#include <any>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/node.h"
#include "engine/core/timer.h"
#include "engine/ui/control.h"
#include "game/flow/match_config.h"
#include "game/flow/match_stats.h"
#include "game/rules/shot_result.h"
#include "game/game_constants.h"
#include "game/ui/ui_layout.h"

namespace velk {

class ConfirmDialog;
class MatchClient;
class OnlineGame;
class OnlineClient;
class FlowButton;
class FlowGame;
class Label;
class MusicManager;
class PackedScene;
class ShotInput;
class SoundManager;
class Viewport;
class QuitFade;

class AppFlow : public Node {
public:
    enum State : int { SPLASH, MENU, SETUP, SETTINGS, PROFILE, LOADING, GAME, PAUSED, RESULT };
    static constexpr std::array<std::string_view, 9> STATE_NAMES = {
        "SPLASH", "MENU", "SETUP", "SETTINGS", "PROFILE", "LOADING", "GAME", "PAUSED", "RESULT"};
    static constexpr std::string_view GAME_SCENE = "scenes/game_table";
    static constexpr std::string_view NO_AUTOSTART = "flow_no_autostart";
    static constexpr int OVERLAY_LAYER = 5, SCREEN_LAYER = 10, NAV_LAYER = 12, EFFECTS_LAYER = 20;
    static constexpr double FPS_REFRESH = 0.25;

    explicit AppFlow(std::string name = "AppFlow");
    ~AppFlow() override;

    // Set before the root enters the tree.
    double result_delay = GC::RESULT_DELAY;  // 0 or less: the result screen at once
    double splash_time = GC::SPLASH_TIME;
    std::optional<UILayout::Insets> insets_override;
    std::string platform;  // when set, the only platform feature present
    bool quit_enabled = true;
    bool use_background = true;

    // What the root shows and did.
    int state = -1;
    std::vector<int> history;
    MatchConfig config = MatchConfig::single(GC::DIFFICULTY_MEDIUM, "8ball");
    MatchStats stats;
    std::string confirm_kind;
    bool loading_shown = false;
    Signal<int, int> state_changed;
    Signal<> quit_requested;

    Node* game() const;
    FlowGame* flow_game() const;
    Control* screen() const { return _screen.get(); }
    ConfirmDialog* modal() const;
    Node* game_holder() const { return _holder.get(); }
    OnlineClient* online() const { return _online.get(); }
    SoundManager* ui_sound() const { return _ui_sound.get(); }
    MusicManager* music() const { return _music.get(); }
    Node* background() const { return _background.get(); }
    FlowButton* exit_icon() const { return _exit_icon.get(); }
    FlowButton* hamburger() const { return _hamburger.get(); }
    Label* fps_label() const { return _fps_label.get(); }
    Control* fade() const;
    // The game scene held once loaded (never released).
    bool scene_held() const { return _game_scene != nullptr; }
    bool scene_requested() const { return _requested; }
    bool waiting_for_load() const { return _loading; }

    // Operations; each does nothing when its guard fails.
    void start();
    void finish_splash();
    void open_setup(MatchConfig::Mode mode);
    void open_online();
    void open_profile() { open_online(); }
    void open_settings();
    void close_subscreen();
    void prefetch_game();
    void start_match(const MatchConfig& cfg);
    void pause_game();
    void resume_game();
    void restart_match() { _restart(false); }
    void request_quit_to_menu();
    void return_to_menu();
    void play_again();
    void request_exit();
    bool handle_back();
    // The one path of every platform back request, with its 150 ms filter.
    void back_request();

    std::string state_name() const;
    // The presence activity of the current state: "playing", "available" or "menu".
    const std::string& activity() const { return _activity_now; }
    bool has_feature(std::string_view name) const;
    bool is_mobile_platform() const { return has_feature("android") || has_feature("ios"); }
    bool exit_button_visible() const { return !is_mobile_platform(); }
    bool can_exit() const { return !has_feature("ios"); }
    bool has_background() const { return _background.get() != nullptr; }

    // A screen's action, as the screens' `action` signals deliver it.
    void on_action(const std::string& name, const std::any& arg);
    // A match controller's result, as its `result_applied` delivers it.
    void on_result(const ShotResult& result);
    void layout_overlay();
    glm::dvec2 view_size() const;

protected:
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _input(const InputEvent& event) override;
    void _window_request(WindowRequest request) override;

private:
    void _change_state(int next);
    void _show_screen(std::unique_ptr<Control> screen);
    void _clear_screen();
    void _discard(std::unique_ptr<Node> node);
    void _go_to_menu();
    void _unload_game();
    void _ensure_background();
    void _free_background();
    void _enter_game();
    bool _obtain_scene();
    void _restart(bool online_rematch);
    void _show_result(const ShotResult& result);
    void _show_pause_menu();
    void _open_dialog(const std::string& kind);
    void _close_dialog();
    void _on_answered(bool yes);
    void _exit_app();
    void _quit_now();
    void _build_overlay();
    void _on_setting(const std::string& key);
    void _apply_fps_setting();
    void _connect_screen(Control* screen);
    ShotInput* _shot_input() const;
    MatchClient* _matches() const;
    // The online match node of the running game, if any.
    OnlineGame* _online_game() const;
    bool _joined() const;
    bool _started() const;
    std::string _own_id() const;
    void _leave_room();
    void _on_start_game(const nlohmann::json& info);
    void _on_rematch_event(const std::string& event, const nlohmann::json& data);
    void _refresh_rematch_box();
    void _to_online_with_notice(const std::string& notice);
    std::string _activity() const;

    WeakRef<OnlineClient> _online;
    WeakRef<Node> _holder;
    WeakRef<Node> _overlay_layer, _screen_layer, _effects_layer, _nav_layer;
    WeakRef<SoundManager> _ui_sound;
    WeakRef<MusicManager> _music;
    WeakRef<Node> _background;
    WeakRef<FlowButton> _exit_icon, _hamburger;
    WeakRef<Label> _fps_label;
    WeakRef<Control> _screen;
    WeakRef<Control> _modal;
    WeakRef<Control> _fade;
    WeakRef<Node> _game;
    FlowGame* _flow_game = nullptr;  // the game's interface while _game lives

    std::shared_ptr<const PackedScene> _game_scene;
    bool _requested = false;
    bool _loading = false;
    int _settings_from = MENU;
    bool _modal_paused = false;
    int _token = 0;
    std::shared_ptr<SceneTimer> _result_timer;
    std::optional<std::pair<int, ShotResult>> _pending_result;  // (token, result) waiting for GAME
    int64_t _back_ms = -100000;
    double _fps_acc = 0.0;
    glm::dvec2 _last_view{0.0, 0.0};
    bool _started_up = false;
    bool _quitting = false;
    std::vector<std::unique_ptr<Node>> _graveyard;
    std::string _activity_now;  // the presence activity of the current state
};

}  // namespace velk
