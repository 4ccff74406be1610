#pragma once
// The root of one match: the scene's named nodes (table, balls, cameras,
// cue, table view, shot input, aiming guide, HUD) are its children; on
// entering the tree it creates and wires every other part of the match in a
// fixed order and keeps each in a field that the other parts read. It also
// carries the camera rig (the top and tilted views, the zoom, the gauges'
// layout), turns a match set-up and the user's settings into the scene's
// state, swaps the table model when the game kind changes and handles the
// scene's keys.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/signal.h"
#include "engine/scene/node_3d.h"
#include "game/aim/aim_helper.h"
#include "game/flow/flow_game.h"
#include "game/scene/camera_views.h"
#include "game/scene/game_scene.h"
#include "game/touch/touch_layout.h"

namespace velk {

class AIPlayer;
class BallIcons;
class Camera3D;
class CameraButton;
class ChalkButton;
class ChalkController;
class ChalkOverlay;
class Control;
class CueView;
class ElevationBar;
class FreeCam;
class HandOverlay;
class Haptics;
class IntroAnimation;
class MatchController;
class PocketCall;
class PocketedTray;
class PowerBar;
class ShotInput;
class SoundManager;
class SpinSelector;
class TableView;
class TimerHUD;
class TopPanel;
class TouchHUD;
class TurnTimer;
struct MatchConfig;

class GameTable : public Node3D, public GameScene, public FlowGame {
public:
    // The parts the root creates, each empty until start-up fills it.
    struct Parts {
        SoundManager* sound = nullptr;
        MatchController* match_ctl = nullptr;
        PocketedTray* tray = nullptr;
        ChalkController* chalk_ctl = nullptr;
        AIPlayer* ai = nullptr;
        IntroAnimation* intro = nullptr;
        ::velk::PocketCall* pocket_call = nullptr;
        ChalkOverlay* chalk_overlay = nullptr;
        ChalkButton* chalk_button = nullptr;
        CameraButton* camera_button = nullptr;
        BallIcons* ball_icons = nullptr;
        TurnTimer* turn_timer = nullptr;
        ::velk::TopPanel* top_panel = nullptr;
        TimerHUD* timer_hud = nullptr;
        HandOverlay* hand_overlay = nullptr;
        TouchHUD* touch_hud = nullptr;
        Haptics* haptics = nullptr;
    };

    // The camera rig's state.
    struct Rig {
        bool free_mode = false;
        double zoom = 1.0;
        double zoom_target = 1.0;
        int camera_view = 0;  // GC::CAMERA_TOP or GC::CAMERA_TILTED
        double view_blend = 0.0;
        double blend_target = 0.0;
        double top_distance = 1.0;
        glm::dvec3 anchor_point{0.0};
        glm::dvec2 anchor_screen{0.0};
        bool anchor_valid = false;
        std::array<double, 4> tilt_key{0, 0, 0, 0};
        TiltFit tilt_fit;
        ViewRect last_avail;  // of the last placement that could fit
        glm::dvec2 last_screen{0.0};
    };

    GameTable();
    ~GameTable() override;

    Parts parts;
    Rig rig;
    // The scene's own nodes, found on entering the tree.
    Camera3D* game_camera = nullptr;
    FreeCam* free_cam = nullptr;
    TableView* view = nullptr;
    ShotInput* input = nullptr;
    CueView* cue = nullptr;
    Control* hud = nullptr;
    SpinSelector* spin = nullptr;
    PowerBar* power_bar = nullptr;
    ElevationBar* elevation_bar = nullptr;
    AimHelper* guide = nullptr;
    Node3D* table = nullptr;

    // --- GameScene / GameHost ---
    TableView* table_view() override { return view; }
    ShotInput* shot_input() override { return input; }
    SpinSelector* spin_selector() override { return spin; }
    CueView* cue_view() override { return cue; }
    MatchController* match_controller() override { return parts.match_ctl; }
    SoundManager* sound() override { return parts.sound; }
    ChalkController* chalk_controller() override { return parts.chalk_ctl; }
    AimHelper* aim_helper() override { return guide; }
    AIPlayer* ai_player() override { return parts.ai; }
    Ruleset* match_rules() override;
    Signal<const ShotResult&>* result_applied_signal() override;
    Signal<>* new_game_started_signal() override;
    void nominate_aimed_snooker(int ball) override;
    bool intro_active() const override;
    bool intro_busy() const override;
    std::optional<TurnClock> turn_clock() const override;
    void set_player_human(int slot, bool human) override;
    void set_chalk_button_state(double level, bool allowed, bool busy) override;
    TopPanel* top_panel() override;
    std::optional<Rect2> hand_rect(Vec2f ball, double radius_px) const override;
    PocketCall* pocket_call() override;
    ChalkCtl* chalk_ctl() override;
    MatchCtl* match_ctl() override;
    Intro* intro() override;
    std::optional<int> aim_aid_level() const override;
    bool configure_carom_table(bool on) override;
    bool configure_snooker_table(bool on) override;
    bool zoom_wheel(int dir, Vec2f pos) override;
    std::optional<double> zoom() const override { return rig.zoom; }
    bool camera_pinch(double zoom, const glm::dvec3& anchor, Vec2f mid, bool anchor_ok) override;
    bool set_zoom(double zoom, double zoom_target, bool drop_anchor) override;
    std::optional<Transform3D> base_camera_transform() const override;
    void apply_camera() override;
    int camera_view() const override { return rig.camera_view; }
    std::optional<UILayout::Insets> insets_override() const override { return flow_insets; }
    TurnTimer* turn_timer() override { return parts.turn_timer; }

    // --- FlowGame ---
    void apply_match_config(const MatchConfig& config) override;
    void apply_user_settings() override;
    void restart() override;
    bool consume_back() override;
    ShotInput* flow_shot_input() override { return input; }
    bool intro_playing() const override { return intro_active(); }
    bool match_over() const override;
    std::optional<Rect2> touch_pause_rect(glm::dvec2 view_size) override;

    // --- the match set-up and settings ---
    int aid_level() const;
    void refresh_aid_level();
    void refresh_cloth_theme();
    std::string resolved_cloth() const { return _cloth; }

    // --- the camera rig ---
    glm::dvec2 screen_size() const;
    void fit_camera();
    ViewRect current_avail(glm::dvec2 screen) const;
    ViewRect available_rect(glm::dvec2 screen) const;
    double table_frame_w() const;
    double table_frame_h() const;
    double table_frame_top() const;
    double table_ball_px(glm::dvec2 screen) const;
    bool zoom_locked() const;
    void zoom_home();
    void set_camera_view(int view, bool animate = true);
    void toggle_camera_view() override;
    void reset_view() override { zoom_home(); }
    bool view_is_modified() const override;
    void set_free_mode(bool on);
    // One frame of the rig: the view blend, then the zoom easing.
    void step_camera(double dt);
    // Times the tilted fit ran (it runs only when its key changes).
    int tilt_fits = 0;

protected:
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _unhandled_input(const InputEvent& event) override;

private:
    void startup();
    void on_input_mode(bool touch);
    void sync_touch_emulation();
    void on_setting(const std::string& key);
    void on_color_blind(const std::string& key);
    void on_intro_finished();
    void layout_interface(glm::dvec2 screen, double ppm);
    void place_top(glm::dvec2 screen);
    void place_tilted(glm::dvec2 screen);
    bool touch_mode() const;
    UILayout::Insets insets(glm::dvec2 screen) const;

public:
    // The phone layout for a screen size, with the safe insets and the handedness setting.
    TouchRects touch_rects(glm::dvec2 screen) const;

private:

    std::string _cloth;
    Connection _settings_conn;
    bool _settings_connected = false;
    bool _style_saver_connected = false;
    glm::dvec2 _fit_screen{0.0};
    ViewRect _fit_avail;
};

}  // namespace velk
