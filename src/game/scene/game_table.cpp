/*
 * Builds a match around the scene's own nodes and then keeps it in step with the settings, the
 * input mode and the kind of table. _ready looks up the nodes and, only if the required ones are
 * there, runs startup, which creates the parts in dependency order and joins them by signals.
 * After that, changes arrive through those signals, through the match set-up calls or through key
 * events, and are passed on to the parts held in the parts field. Those fields start null and fill
 * one by one, so the answers given to other parts check them first. Much of the later work ends in
 * fit_camera, because the camera placement depends on the controls and the table in use.
 */
#include "game/scene/game_table.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/core/switches.h"
#include "engine/platform/device.h"
#include "engine/platform/touch_emulation.h"
#include "engine/render/material.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/light_3d.h"
#include "engine/scene/model_scene.h"
#include "engine/scene/viewport.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "game/ai/ai_player.h"
#include "game/aim/aim_helper.h"
#include "game/app_settings.h"
#include "game/audio/sound_manager.h"
#include "game/call/pocket_call.h"
#include "game/chalk/chalk_controller.h"
#include "game/chalk/chalk_overlay.h"
#include "game/cue_clearance.h"
#include "game/flow/match_config.h"
#include "game/game_constants.h"
#include "game/hud/elevation_bar.h"
#include "game/hud/power_bar.h"
#include "game/input/shot_input.h"
#include "game/match/intro_animation.h"
#include "game/match/match_controller.h"
#include "game/match/pocketed_tray.h"
#include "game/quality/quality_apply.h"
#include "game/quality/quality_manager.h"
#include "game/rules/ruleset.h"
#include "game/scene/free_cam.h"
#include "game/snooker_geometry.h"
#include "game/table/ball_look.h"
#include "game/table/cue_view.h"
#include "game/table/table_look.h"
#include "game/table/table_view.h"
#include "game/ui/locale_manager.h"
#include "game/ui/spin_selector.h"
#include "game/ui/ui_layout.h"
#include "game/hud/ball_icon.h"
#include "game/hud/ball_icons.h"
#include "game/hud/camera_button.h"
#include "game/hud/chalk_button.h"
#include "game/hud/hand_geometry.h"
#include "game/touch/touch_layout.h"
#include "game/hud/turn_timer.h"
#include "game/hud/top_panel.h"
#include "game/hud/timer_hud.h"
#include "game/hud/hand_overlay.h"
#include "game/hud/snooker_selector.h"
#include "game/touch/spin_panel.h"
#include "game/touch/touch_hud.h"
#include "game/touch/haptics.h"

namespace velk {

namespace {

// The layouts feed the cue clearance of each table kind. There are only two model paths because
// the pool table is already in the scene as the node Table; the other two are loaded on first use.
constexpr const char* POOL_LAYOUT = "scripts/physics/table_layout.json";
constexpr const char* CAROM_LAYOUT = "scripts/game/carom_layout.json";
constexpr const char* SNOOKER_LAYOUT = "scripts/game/snooker_layout.json";
constexpr const char* CAROM_MODEL = "models/table_carom.glb";
constexpr const char* SNOOKER_MODEL = "models/table_snooker.glb";

// Visits the node itself first, then its descendants depth first. The child count is read again on
// each turn, so fn must not remove or reorder the siblings being walked.
void walk(Node* n, const std::function<void(Node*)>& fn) {
    fn(n);
    for (int i = 0; i < n->child_count(); ++i) walk(n->child(i), fn);
}

// A pocket shaft's standard material takes its colour from the vertex colours.
void shaft_vertex_colours(MeshInstance3D* mesh) {
    // Null is accepted because callers pass the result of a dynamic_cast, which is null for a node
    // that is no mesh.
    if (!mesh || mesh->surface_count() < 1) return;
    auto mat = std::dynamic_pointer_cast<StandardMaterial>(mesh->active_material(0));
    if (!mat) return;
    // The flag goes on a copy set as this mesh's override, since other meshes may share the
    // material and would change with it. Only surface 0 is treated.
    auto copy = mat->copy();
    copy->vertex_color_use_as_albedo = true;
    mesh->set_surface_override_material(0, copy);
}

CueClearance clearance_from(const char* layout) { return CueClearance::load_default(Paths::res(layout).string()); }

// Null when the scene has no node named Sun, which is not among the nodes _ready insists on.
DirectionalLight3D* sun_of(Node* root) { return root->get_node_or_null<DirectionalLight3D>("Sun"); }

}  // namespace

GameTable::GameTable() : Node3D("GameTable") {}
GameTable::~GameTable() = default;

// --- answers for the parts -------------------------------------------------

Ruleset* GameTable::match_rules() {
    // A controller that exists but is disabled counts as no match here, as it does for the two
    // signal accessors below, so callers see null rather than the rules of an idle controller.
    return parts.match_ctl && parts.match_ctl->enabled() ? parts.match_ctl->rules.get() : nullptr;
}

Signal<const ShotResult&>* GameTable::result_applied_signal() {
    // The pointer leads into the controller itself, so it is good only as long as the controller
    // lives.
    return parts.match_ctl && parts.match_ctl->enabled() ? &parts.match_ctl->result_applied : nullptr;
}

Signal<>* GameTable::new_game_started_signal() {
    return parts.match_ctl && parts.match_ctl->enabled() ? &parts.match_ctl->new_game_started : nullptr;
}

void GameTable::nominate_aimed_snooker(int ball) {
    if (parts.match_ctl) parts.match_ctl->nominate_aimed_snooker(ball);
}

// Both answers are false until startup has created the opening animation, one of its last steps.
bool GameTable::intro_active() const { return parts.intro && parts.intro->playing; }
bool GameTable::intro_busy() const { return parts.intro && parts.intro->busy(); }
// These four conversions to the host's interfaces need the complete part types. The header only
// forward-declares them, so the bodies have to stay here.
GameHost::Intro* GameTable::intro() { return parts.intro; }
GameHost::PocketCall* GameTable::pocket_call() { return parts.pocket_call; }
GameHost::ChalkCtl* GameTable::chalk_ctl() { return parts.chalk_ctl; }
GameHost::MatchCtl* GameTable::match_ctl() { return parts.match_ctl; }

std::optional<GameScene::TurnClock> GameTable::turn_clock() const {
    // A snapshot by value: the reader has to ask again to see the time move on.
    if (TurnTimer* t = parts.turn_timer) return TurnClock{t->enabled, t->is_running(), t->time_left, t->difficulty};
    return std::nullopt;
}

void GameTable::set_player_human(int slot, bool human) {
    if (parts.turn_timer) parts.turn_timer->set_human(slot, human);
}

void GameTable::set_chalk_button_state(double level, bool allowed, bool busy) {
    if (parts.chalk_button) parts.chalk_button->set_state(level, allowed, busy);
}

// Within this class the bare name TopPanel means the interface nested in GameHost, which is why
// the concrete panel is written ::velk::TopPanel where it is created.
GameHost::TopPanel* GameTable::top_panel() {
    return parts.top_panel;
}

std::optional<Rect2> GameTable::hand_rect(Vec2f ball, double radius_px) const {
    return HandGeometry::hand_rect({ball.x, ball.y}, radius_px);
}

bool GameTable::match_over() const {
    // Unlike match_rules, this does not ask whether the controller is enabled, only whether it
    // holds rules.
    return parts.match_ctl && parts.match_ctl->rules && parts.match_ctl->rules->phase == Phase::GAME_OVER;
}

// --- start-up --------------------------------------------------------------

void GameTable::_ready() {
    game_camera = get_node_or_null<Camera3D>("GameCamera");
    free_cam = get_node_or_null<FreeCam>("FreeCam");
    view = get_node_or_null<TableView>("TableView");
    input = get_node_or_null<ShotInput>("ShotInput");
    cue = get_node_or_null<CueView>("Cue");
    hud = get_node_or_null<Control>("HUD");
    spin = get_node_or_null<SpinSelector>("HUD/SpinSelector");
    power_bar = get_node_or_null<PowerBar>("HUD/PowerBar");
    elevation_bar = get_node_or_null<ElevationBar>("HUD/ElevationBar");
    guide = get_node_or_null<AimHelper>("AimHelper");
    table = get_node_or_null<Node3D>("Table");
    // startup and the handlers use most of these nodes without a null check, so one missing node
    // stops the whole start-up and leaves every field of parts null. The loop ends at the first
    // gap, so the log names one node even if several are missing.
    for (const char* required : {"GameCamera", "FreeCam", "TableView", "ShotInput", "AimHelper", "Cue", "Balls",
                                 "Racks", "Table", "HUD", "HUD/SpinSelector", "HUD/ElevationBar", "HUD/PowerBar"})
        if (!get_node_or_null(required)) {
            ErrorLog::error(fmt::format("game scene: the node {} is missing", required));
            return;
        }
    startup();
}

// The order is a dependency order: a part is created only after the parts its setup takes. The
// turn clock needs the sounds and the match controller, and the top panel needs the controller,
// the clock and the tray. Moving a step up would hand a null pointer to a setup call. Links that
// point backwards, such as the panel to the computer player or the chalk controller to its
// overlay, are made as soon as the later part exists.
void GameTable::startup() {
    // 1. Language.
    LocaleManager::init_locale();
    // 2. Input mode (its mode_changed fires before the root listens).
    input->set_mode(ShotInput::resolve_mode(GC::INPUT_AUTO));
    // 3.
    sync_touch_emulation();
    // 4. Pocket shafts: direct children of the table only.
    for (int i = 0; i < table->child_count(); ++i) {
        auto* mesh = dynamic_cast<MeshInstance3D*>(table->child(i));
        // A prefix test: rfind with position 0 can match only at the start, so Pocket_Shaft_1
        // passes and Old_Pocket_Shaft does not.
        if (mesh && mesh->name().rfind("Pocket_Shaft", 0) == 0) shaft_vertex_colours(mesh);
    }
    // 5. Table look.
    TableLook::setup(table, TableLook::resolve_theme(AppSettings::get_int(AppSettings::CLOTH_THEME), 1), sun_of(this));
    // 6. Fly camera idle; the game camera is the scene's.
    free_cam->set_process(false);
    // Input is switched off as well as the frame callback, otherwise holding the right button
    // would still capture the mouse while the game camera is in use.
    free_cam->set_process_unhandled_input(false);
    game_camera->make_current();
    // 7. Window size.
    if (Viewport* vp = Viewport::main_of(tree())) vp->size_changed.connect(this, [this] { fit_camera(); });
    fit_camera();
    // 8. Table sounds.
    parts.sound = add_child(std::make_unique<SoundManager>("SoundManager"));
    parts.sound->setup(*view);
    // 9. Cue-ball style to the spin selector.
    if (view->cue_ball_settings) {
        view->cue_ball_settings->changed.connect(this, [this] {
            spin->set_style(static_cast<int>(view->cue_ball_settings->style()));
        });
        // The signal reports only later changes, so the style already in force is passed on once
        // by hand.
        spin->set_style(static_cast<int>(view->cue_ball_settings->style()));
    }
    // 10. Match controller.
    auto ctl = std::make_unique<MatchController>();
    ctl->set_name("MatchController");
    parts.match_ctl = add_child(std::move(ctl));
    parts.match_ctl->setup(this, view, input, spin);
    // The cloth can depend on the match seed, so it is resolved again for each new game. The
    // direct call after this one covers the state the controller has right after its setup.
    parts.match_ctl->new_game_started.connect(this, [this] { refresh_cloth_theme(); });
    refresh_cloth_theme();
    // 11. Tray.
    auto tray = std::make_unique<PocketedTray>();
    tray->set_name("PocketedTray");
    parts.tray = hud->add_child(std::move(tray));
    // The tray stays in use as a data source for the top panel, which is bound to it below, even
    // though its own drawing is turned off.
    parts.tray->setup(view, parts.match_ctl);
    // 12. Turn clock.
    auto timer = std::make_unique<TurnTimer>();
    timer->set_name("TurnTimer");
    parts.turn_timer = add_child(std::move(timer));
    parts.turn_timer->setup(this, view, input, parts.match_ctl, parts.sound);
    // 13. The top panel shows the pocketed balls instead.
    parts.tray->draw_enabled = false;
    // 14.
    auto top = std::make_unique<::velk::TopPanel>();
    top->set_name("TopPanel");
    parts.top_panel = hud->add_child(std::move(top));
    parts.top_panel->bind(parts.match_ctl, parts.turn_timer, parts.tray);
    parts.top_panel->bind_drops(&view->drops);
    // 15.
    auto thud = std::make_unique<TimerHUD>();
    thud->show_readout = false;
    thud->set_name("TimerHUD");
    parts.timer_hud = hud->add_child(std::move(thud));
    parts.timer_hud->setup(parts.turn_timer, parts.match_ctl);
    // 16.
    auto cb = std::make_unique<ChalkButton>();
    cb->set_name("ChalkButton");
    parts.chalk_button = hud->add_child(std::move(cb));
    // 17.
    auto cam = std::make_unique<CameraButton>();
    cam->set_name("CameraButton");
    parts.camera_button = hud->add_child(std::move(cam));
    // The same toggle as the V key, though the key is ignored while the fly camera is on.
    parts.camera_button->pressed.connect(this, [this] { toggle_camera_view(); });
    // 18. Chalk.
    parts.chalk_ctl = add_child(std::make_unique<ChalkController>());
    parts.chalk_ctl->setup(this, view, input, spin, cue);
    // The button is created before the controller because the phone controls and this link both
    // need it, so the two can be joined only here.
    parts.chalk_button->pressed.connect(parts.chalk_ctl, [this] { parts.chalk_ctl->start_chalking(); });
    // 19. Phone controls.
    auto touch = std::make_unique<TouchHUD>();
    touch->set_name("TouchHUD");
    parts.touch_hud = hud->add_child(std::move(touch));
    parts.touch_hud->setup(this, input, spin, elevation_bar, parts.chalk_button, parts.match_ctl);
    // The input mode was chosen in step 2, before anyone listened to mode_changed, so its current
    // value is handed over directly here and to the camera button below.
    parts.touch_hud->set_active(input->is_touch_mode());
    // 20.
    parts.camera_button->set_visible(!input->is_touch_mode());
    // 21.
    parts.hand_overlay = hud->add_child(std::make_unique<HandOverlay>());
    parts.hand_overlay->setup(this, parts.match_ctl, input);
    // 22.
    input->mode_changed.connect(this, [this](bool touch) { on_input_mode(touch); });
    // 23.
    auto haptics = std::make_unique<Haptics>();
    haptics->set_name("Haptics");
    parts.haptics = add_child(std::move(haptics));
    parts.haptics->setup(this, view, parts.match_ctl);
    // 24. The panel and the phone controls exist now.
    fit_camera();
    // 25. The computer.
    parts.ai = add_child(std::make_unique<AIPlayer>());
    // The computer starts with the pool clearance, matching the table visible at this point; the
    // two configure functions replace it when the table changes.
    parts.ai->_clearance = clearance_from(POOL_LAYOUT);
    parts.ai->setup(this, view, input, spin, parts.match_ctl, parts.chalk_ctl);
    // The panel was made well before the computer player, so it gets this pointer late and is
    // without one until now.
    parts.top_panel->bind_ai(parts.ai);
    // 26. Opening animation.
    auto intro_node = std::make_unique<IntroAnimation>();
    intro_node->set_name("Intro");
    parts.intro = add_child(std::move(intro_node));
    parts.intro->setup(this, view, input, spin, cue);
    // The same finished signal also serves the sounds through the next line, so the animation has
    // to exist before either link can be made.
    parts.intro->finished.connect(this, [this] { on_intro_finished(); });
    parts.sound->bind_rack_trigger(parts.intro->finished);
    // 27. Called-pocket aid.
    auto call = std::make_unique<::velk::PocketCall>();
    call->set_name("PocketCall");
    parts.pocket_call = add_child(std::move(call));
    parts.pocket_call->setup(this, view, input, parts.match_ctl);
    // 28.
    parts.ai->config_changed.connect(this, [this] { refresh_aid_level(); });
    // Brings the call level and the pocket marks in line once; later changes of the computer's
    // difficulty or state come in through config_changed.
    refresh_aid_level();
    // 29. Ball icons, baked at the end of the frame and after every cue-ball style change.
    auto icons = std::make_unique<BallIcons>();
    icons->set_name("BallIcons");
    parts.ball_icons = add_child(std::move(icons));
    tree()->call_deferred(parts.ball_icons, [this] { parts.ball_icons->bake(); });
    if (view->cue_ball_settings)
        view->cue_ball_settings->changed.connect(parts.ball_icons, [this] { parts.ball_icons->bake(); });
    // 30. Colour-blind balls.
    AppSettings::bus().changed.connect(this, [this](const std::string& key) { on_color_blind(key); });
    // Passes the handler the very key it filters for, so the saved setting takes effect without a
    // change event. Deferring it puts the work after the rest of start-up.
    tree()->call_deferred(this, [this] { on_color_blind(std::string(AppSettings::COLOR_BLIND)); });
    // 31. The chalking card, over every control made before it.
    parts.chalk_overlay = hud->add_child(std::make_unique<ChalkOverlay>());
    parts.chalk_ctl->set_overlay(parts.chalk_overlay);
    // 32.
    QualityManager::apply_to_game(this);
    // 33. The opening animation takes the table first.
    if (!parts.intro->auto_play_disabled) {
        // play runs only at the end of the frame. Until then pending marks the opening as due, the
        // cue is hidden and the input is off, so the player does not get a moment of control
        // before the animation begins.
        parts.intro->pending = true;
        cue->intro_hidden = true;
        input->set_enabled(false);
        tree()->call_deferred(parts.intro, [this] { parts.intro->play(); });
    }
}

void GameTable::_exit_tree() {
    // input is null if _ready never found its node. On a desktop the emulation is requested from
    // outside the scene, so it must be withdrawn here or it would outlast the match.
    if (input && !device::is_mobile()) TouchEmulation::request(false);
    if (_settings_connected) {
        _settings_conn.disconnect();
        // Clearing the flag lets a later apply_user_settings connect again.
        _settings_connected = false;
    }
    Node3D::_exit_tree();
}

// --- cloth, colour blindness ---------------------------------------------------

void GameTable::refresh_cloth_theme() {
    // Without an enabled controller the seed is 1, so the choice stays the same from call to call.
    const int64_t seed = parts.match_ctl && parts.match_ctl->enabled() ? parts.match_ctl->match_seed : 1;
    std::string theme = TableLook::resolve_theme(AppSettings::get_int(AppSettings::CLOTH_THEME), uint64_t(seed));
    // A cloth given for an online match wins over the user's own setting, but only if it equals
    // one of the known ids; any other value leaves the resolved theme in place.
    for (std::string_view known : TableLook::THEME_IDS)
        if (online_cloth_theme == known) theme = online_cloth_theme;
    _cloth = theme;
    // The snooker and carom tables exist only after their first use, so absent ones are skipped.
    // Hidden ones are coloured too, and need no further call when they are shown again.
    for (const char* name : {"Table", "SnookerTable", "CaromTable"})
        if (auto* t = get_node_or_null<Node3D>(name)) TableLook::set_theme(t, theme);
}

void GameTable::on_color_blind(const std::string& key) {
    // The settings bus reports each change by key, and this handler is connected to all of them,
    // so other keys have to be dropped first.
    if (key != AppSettings::COLOR_BLIND) return;
    if (Node* balls = get_node_or_null("Balls")) {
        BallLook::apply(balls);
        view->_apply_carom_colors();
    }
    // The icons are baked before their users are asked to redraw, so that the controls do not
    // repaint from the old set.
    if (parts.ball_icons) parts.ball_icons->bake();
    for (Node* n : tree()->get_nodes_in_group("ball_icon_users"))
        if (auto* c = dynamic_cast<Control*>(n)) c->queue_redraw();
}

// --- match set-up and settings -----------------------------------------------

void GameTable::apply_match_config(const MatchConfig& config) {
    MatchController* ctl = parts.match_ctl;
    if (ctl && ctl->enabled()) {
        // The opening is started over only if it is playing and the game mode really changes. It
        // is skipped first, so that it does not run on with the balls of the old mode, and is
        // played again once the new mode is set. With an unchanged mode it simply carries on.
        const bool replay = intro_active() && ctl->game_mode != config.game_mode;
        if (replay) parts.intro->skip();
        ctl->set_game_mode(config.game_mode, false);
        if (replay) parts.intro->play();
    }
    if (parts.ai) {
        parts.ai->set_difficulty(config.difficulty);
        // The difficulty is set before the computer is enabled, so it never becomes active with
        // the level of an earlier match. Outside single play it is switched off.
        parts.ai->set_enabled(config.is_single());
    }
    if (parts.turn_timer) parts.turn_timer->difficulty = config.difficulty;
    // Slots 0 and 1. A slot without a name, or one played by the computer, keeps what the panel
    // already shows.
    for (int p = 0; p < 2; ++p)
        if (!config.names[size_t(p)].empty() && !config.is_computer(p) && parts.top_panel)
            parts.top_panel->set_player_name(p, config.names[size_t(p)]);
}

void GameTable::apply_user_settings() {
    guide->help_enabled = AppSettings::get_bool(AppSettings::AIM_HELPER);
    if (view->cue_ball_settings)
        view->cue_ball_settings->set_style(static_cast<CueBallStyle>(AppSettings::get_int(AppSettings::CUE_STYLE)));
    // Touch play uses the top view whatever is saved; the setting itself is left as it is. The
    // change is not animated, because this call establishes a state rather than answering the
    // user.
    set_camera_view(touch_mode() ? GC::CAMERA_TOP : AppSettings::get_int(AppSettings::CAMERA_VIEW), false);
    if (touch_mode() && parts.touch_hud) fit_camera();
    QualityManager::apply_to_game(this);
    // The function may be called more than once, and the flag keeps on_setting from being
    // connected twice and handling each change twice.
    if (!_settings_connected) {
        _settings_conn = AppSettings::bus().changed.connect(this, [this](const std::string& key) { on_setting(key); });
        _settings_connected = true;
    }
    // Connected only after the saved style has been applied above, so loading the setting is not
    // itself written back. From then on a style changed elsewhere, for example by F4, is saved
    // through this link.
    if (!_style_saver_connected && view->cue_ball_settings) {
        _style_saver_connected = true;
        view->cue_ball_settings->changed.connect(this, [this] {
            AppSettings::set_value(AppSettings::CUE_STYLE, AppSettings::Value(int(view->cue_ball_settings->style())));
        });
    }
}

void GameTable::on_setting(const std::string& key) {
    if (key == AppSettings::AIM_HELPER) {
        guide->help_enabled = AppSettings::get_bool(AppSettings::AIM_HELPER);
    } else if (key == AppSettings::CUE_STYLE) {
        if (view->cue_ball_settings)
            view->cue_ball_settings->set_style(static_cast<CueBallStyle>(AppSettings::get_int(AppSettings::CUE_STYLE)));
    } else if (key == AppSettings::CAMERA_VIEW) {
        set_camera_view(AppSettings::get_int(AppSettings::CAMERA_VIEW), true);
    } else if (key == AppSettings::LEFT_HANDED) {
        // Handedness changes the phone layout, and fit_camera places the view again around it.
        fit_camera();
    } else if (key == AppSettings::CLOTH_THEME) {
        refresh_cloth_theme();
    } else if (key == AppSettings::QUALITY) {
        QualityManager::refresh();
        QualityManager::apply_to_game(this);
    }
}

// The amount of help follows the computer's difficulty. With no computer playing, as between two
// people, it is that of the easy level.
int GameTable::aid_level() const { return parts.ai && parts.ai->enabled ? parts.ai->difficulty : GC::DIFFICULTY_EASY; }
std::optional<int> GameTable::aim_aid_level() const { return aid_level(); }

void GameTable::refresh_aid_level() {
    // The two parts are checked separately because this can be reached before either has been
    // created.
    if (parts.match_ctl) parts.match_ctl->refresh_call_level();
    if (parts.pocket_call) parts.pocket_call->queue_redraw_marks();
}

bool GameTable::configure_carom_table(bool on) {
    // The node's name is the marker for a loaded model, so the file is read at most once per match
    // after a successful load, and only if carom is played.
    if (on && !get_node_or_null("CaromTable")) {
        std::string err;
        if (auto m = model_scene::load_instance(Paths::res(CAROM_MODEL).string(), &err)) {
            m->set_name("CaromTable");
            auto* carom = add_child(std::move(m));
            TableLook::setup(carom, TableLook::resolve_theme(AppSettings::get_int(AppSettings::CLOTH_THEME), 1),
                             sun_of(this));
        } else {
            ErrorLog::error("game scene: " + err);
        }
    }
    // Switching carom off shows the pool table again and, below, restores its clearance. For
    // snooker this function therefore has to run before configure_snooker_table(true); run
    // afterwards, it would bring the pool table back into view beside the snooker one.
    table->set_visible(!on);
    if (auto* carom = get_node_or_null<Node3D>("CaromTable")) carom->set_visible(on);
    input->_clear = clearance_from(on ? CAROM_LAYOUT : POOL_LAYOUT);
    // The key goes together with the clearance: if it stayed, a result worked out for the former
    // table could pass as current.
    input->_clear_key.reset();
    // The computer holds a clearance of its own, which must describe the same table as the
    // player's, or it would plan with the cushions of another one.
    if (parts.ai) parts.ai->_clearance = clearance_from(on ? CAROM_LAYOUT : POOL_LAYOUT);
    return true;
}

bool GameTable::configure_snooker_table(bool on) {
    if (on && !get_node_or_null("SnookerTable")) {
        std::string err;
        if (auto m = model_scene::load_instance(Paths::res(SNOOKER_MODEL).string(), &err)) {
            m->set_name("SnookerTable");
            // The scale is set before the model enters the tree, so it is never present there at
            // its unscaled size.
            m->set_scale(glm::vec3(float(Snooker::SCALE)));
            auto* snooker = add_child(std::move(m));
            TableLook::setup(snooker, TableLook::resolve_theme(AppSettings::get_int(AppSettings::CLOTH_THEME), 1),
                             sun_of(this));
            // Here the whole model is searched, because its shafts may lie deeper than the direct
            // children that start-up looks at for the pool table.
            walk(snooker, [](Node* n) {
                if (n->name().rfind("Pocket_Shaft_", 0) == 0) shaft_vertex_colours(dynamic_cast<MeshInstance3D*>(n));
            });
        } else {
            ErrorLog::error("game scene: " + err);
        }
    }
    // Switching snooker off only hides its model. Showing the pool table and restoring its
    // clearance is left to configure_carom_table(false).
    if (auto* snooker = get_node_or_null<Node3D>("SnookerTable")) snooker->set_visible(on);
    if (on) {
        table->set_visible(false);
        input->_clear = clearance_from(SNOOKER_LAYOUT);
        input->_clear_key.reset();
        if (parts.ai) parts.ai->_clearance = input->_clear;
    }
    // Done in both directions, since the frame to be fitted may have changed size either way.
    fit_camera();
    // The selector is created on the first call, whatever the value of on, and the lookup by name
    // keeps later calls from adding another.
    if (!hud->get_node_or_null("SnookerSelector")) {
        auto sel = std::make_unique<SnookerSelector>();
        sel->set_name("SnookerSelector");
        hud->add_child(std::move(sel))->setup(this, parts.match_ctl);
    }
    return true;
}

void GameTable::restart() {
    // The balls, the spin and the cue's elevation go back to their start before the opening plays,
    // so it begins from a fresh table. Without an opening the reset alone is the restart.
    view->reset_game();
    spin->set_spin_offset({0, 0});
    input->reset_elevation();
    if (parts.intro) parts.intro->play();
}

bool GameTable::consume_back() {
    // Each press undoes one layer, the topmost first: with the spin panel open during an aim, the
    // first press closes the panel and the second cancels the aim. False tells the caller that
    // nothing here used the press.
    if (parts.touch_hud && parts.touch_hud->panel && parts.touch_hud->panel->is_open) {
        parts.touch_hud->panel->close();
        return true;
    }
    return input ? input->cancel_current_aim() : false;
}

std::optional<Rect2> GameTable::touch_pause_rect(glm::dvec2 size) {
    // Outside touch mode there is no reserved place, and the empty result leaves the position to
    // the caller.
    if (parts.touch_hud && touch_mode()) {
        const TouchRects r = touch_rects(size);
        return Rect2(float(r.pause.x), float(r.pause.y), float(r.pause.w), float(r.pause.h));
    }
    return std::nullopt;
}

bool GameTable::touch_mode() const { return input && input->is_touch_mode(); }

UILayout::Insets GameTable::insets(glm::dvec2 screen) const { return UILayout::safe_insets(screen, flow_insets); }

TouchRects GameTable::touch_rects(glm::dvec2 screen) const {
    return TouchLayout::compute(screen, insets(screen), AppSettings::get_bool(AppSettings::LEFT_HANDED));
}

void GameTable::sync_touch_emulation() {
    // A mobile device has real touches, so emulation is never requested there. On a desktop it
    // follows the input mode, except that the touch_test switch keeps it off even in touch mode.
    if (!input || device::is_mobile()) return;
    TouchEmulation::request(input->is_touch_mode() && !Switches::has("touch_test"));
}

void GameTable::on_input_mode(bool touch) {
    sync_touch_emulation();
    if (touch) {
        // Both values are set, because a difference between zoom and its target would be eased out
        // over the next frames. The stored anchor is dropped as well, since it belongs to the zoom
        // just undone.
        rig.zoom = rig.zoom_target = 1.0;
        rig.anchor_valid = false;
        set_camera_view(GC::CAMERA_TOP, false);
    }
    // The controls change before the final fit_camera, so the view is fitted around the set that
    // is now visible. Going back to the mouse does not restore an earlier view; the current one
    // stays.
    if (parts.touch_hud) parts.touch_hud->set_active(touch);
    if (parts.camera_button) parts.camera_button->set_visible(!touch);
    fit_camera();
}

// --- frames and keys -----------------------------------------------------------

void GameTable::_process(double delta) { step_camera(delta); }

void GameTable::_unhandled_input(const InputEvent& event) {
    const auto* k = std::get_if<KeyEvent>(&event);
    // Only the first press counts: releases and the repeats of a held key are dropped, otherwise
    // holding F2 would flip the camera back and forth.
    if (!k || !k->pressed || k->echo) return;
    // The opening owns the camera and the input, so none of the keys act while it plays or is due.
    if (intro_active() || intro_busy()) return;
    // An online match is recognised by the presence of this child node, looked up afresh at each
    // key press.
    const bool online = get_node_or_null("OnlineGame") != nullptr;
    // These shortcuts go by key code, unlike the fly camera, which reads physical keys. V and R
    // are ignored in free mode, while F2, H, Home and F4 work there too.
    switch (k->keycode) {
        case Key::F2:
            set_free_mode(!rig.free_mode);
            break;
        case Key::H:
            if (guide) guide->help_enabled = !guide->help_enabled;
            break;
        case Key::HOME:
            zoom_home();
            break;
        case Key::V:
            if (!rig.free_mode) toggle_camera_view();
            break;
        case Key::F4:
            // The change signal of the settings object carries the new style on to the spin
            // selector, the ball icons and, once apply_user_settings has run, the saved setting.
            if (view->cue_ball_settings) view->cue_ball_settings->next_style();
            break;
        case Key::R:
            // A local restart would split the peers of an online match.
            if (!rig.free_mode && !online) restart();
            break;
        default:
            return;
    }
}

}  // namespace velk
