// Steps the real match scene at 1/60 s: computer against computer, or a
// scripted player (mouse events, or in touch mode finger events, into the
// shot input and the phone controls) against the computer, on the null
// backends, offscreen through EGL or in a window; in any language, with any
// safe-area insets. One line per game; with --screenshot, the first human
// aiming frame with the whole display over the table.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <iostream>
#include <memory>
#include <optional>
#include <fmt/ranges.h>

#include "engine/core/error_log.h"
#include "engine/core/headless_loop.h"
#include "engine/core/scene_tree.h"
#include "engine/core/switches.h"
#include "engine/platform/window.h"
#include "engine/render/egl_context.h"
#include "engine/render/gl_backend.h"
#include "engine/render/image.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "game/ai/ai_player.h"
#include "game/aim/aim_helper.h"
#include "game/app_settings.h"
#include "game/call/pocket_call.h"
#include "game/coords.h"
#include "game/flow/match_config.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/quality/quality_apply.h"
#include "game/quality/quality_manager.h"
#include "game/rules/ruleset.h"
#include "game/scene/game_table.h"
#include "game/scene/scene_builder.h"
#include "game/table/table_view.h"
#include "game/touch/touch_hud.h"
#include "game/touch/touch_power_bar.h"
#include "game/ui/locale_manager.h"
#include "physics/table_layout.h"

namespace {

using namespace velk;

// Microseconds of a monotonic clock, handed to the computer players in main so that their thinking
// is timed in real time while the scene runs on simulated steps.
int64_t wall_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A player who aims at the nearest legal ball, pulls back and lets go, all
// through pointer events, and confirms ball in hand where the ghost is.
class Script {
public:
    // Borrows the tree and the table; both must outlive the script.
    Script(SceneTree& tree, GameTable& root) : _tree(tree), _root(root) {}

    // Called once before each simulated step. Does at most one thing per turn of its wait: confirm
    // a placement, make a call, or play a whole shot. It keeps no plan between calls; after a call
    // click it returns, and a later frame looks at the table afresh and goes on to the shot.
    void frame() {
        TableView* view = _root.view;
        ShotInput* in = _root.input;
        MatchController* ctl = _root.parts.match_ctl;
        // These tests come before the counter, so the pause only runs while the player could
        // really act; an intro or the opponent's turn doesn't use it up.
        if (!view || !in || !ctl || !ctl->rules || _root.intro_busy() || in->ai_locked || !in->enabled) return;
        if (ctl->rules->phase == Phase::GAME_OVER || ctl->rules->current_player != 0) return;
        // The twentieth eligible frame acts, which is a third of a second at 1/60 s.
        if (++_wait < 20) return;  // a human's pause between what happens and what they do
        _wait = 0;
        if (view->state == TableView::State::PLACING) {
            // A tap away from the ghost ball confirms it on the phone.
            click(MouseButton::LEFT, screen(in->is_touch_mode() ? ctl->ghost_pos() + Vec2{0.0, 0.3} : ctl->ghost_pos()));
            return;
        }
        // The wait was already reset, so a table that is still busy here is looked at again twenty
        // eligible frames later.
        if (view->state != TableView::State::AIMING || in->locked) return;
        const SimBall* cue = view->sim ? view->sim->get_ball(0) : nullptr;
        if (!cue) return;
        // An empty list is taken as no restriction, and then any ball still on the table may be
        // the target.
        const std::vector<int> legal = ctl->rules->legal_first_contacts(0);
        Vec2 best{0, 0};
        double best_d = 1e9;
        for (const SimBall& b : view->sim->balls) {
            if (b.id == 0 || b.state == SimBall::POCKETED) continue;
            if (!legal.empty() && std::find(legal.begin(), legal.end(), b.id) == legal.end()) continue;
            // Nearest by straight distance alone; balls standing in the way are not considered.
            const double d = (b.pos() - cue->pos()).length();
            if (d < best_d) {
                best_d = d;
                best = b.pos();
            }
        }
        // best_d still at its start value of 1e9 means no target was found; the aim then goes
        // along +x, so a shot is played anyway and the game moves on.
        if (best_d > 1e8) best = cue->pos() + Vec2{1, 0};
        // A called pocket first, when the aid asks for one.
        if (auto* call = dynamic_cast<PocketCall*>(_root.pocket_call()); call && call->interactive() &&
                                                                         call->blocks_shot()) {
            // The first candidate with a position is clicked. If none has one, control falls
            // through to the shot.
            if (call->kind() == "ball") {
                for (int id : call->candidates()) {
                    if (auto p = call->ball_pos(id)) {
                        click(MouseButton::LEFT, screen(*p));
                        return;
                    }
                }
            } else if (!call->pockets().empty()) {
                const auto& pk = call->pockets();
                // Picks the pocket closest to the target ball, not to the cue ball.
                auto near = std::min_element(pk.begin(), pk.end(), [&](const auto& a, const auto& b) {
                    return (a.c - best).length() < (b.c - best).length();
                });
                click(MouseButton::LEFT, screen(near->c));
                return;
            }
        }
        // The floor of 1e-9 avoids a division by zero should the two balls share a position.
        const Vec2 dir = (best - cue->pos()) / std::max((best - cue->pos()).length(), 1e-9);
        if (in->is_touch_mode()) {
            touch_shot(*in, cue->pos(), dir);
            return;
        }
        // The cursor reaches the target before the right button goes down, so press, pull and
        // release form one drag that starts on the target ball.
        const Vec2f at = screen(best);
        motion(at);
        button(MouseButton::RIGHT, true, at);
        // Pull back along the aim: about a third of full power.
        const Vec2f back = screen(best - dir * 0.12);
        motion(back);
        button(MouseButton::RIGHT, false, back);
    }

private:
    // Turns a table point into view pixels through the main viewport's current camera. Results
    // hold only for the present camera, so they are worked out anew for each gesture and not
    // stored.
    Vec2f screen(Vec2 table_point) const {
        Camera3D* cam = Viewport::main_of(&_tree)->camera();
        const glm::vec2 p = cam->unproject_position(glm::vec3(Coords::vec_to_scene(table_point, C::R)));
        return {p.x, p.y};
    }
    void motion(Vec2f at) {
        MouseMotionEvent e;
        e.position = at;
        _tree.push_input(e);
    }
    void button(MouseButton b, bool pressed, Vec2f at) {
        MouseButtonEvent e;
        e.button = b;
        e.pressed = pressed;
        e.position = at;
        // The mask tells which buttons are held after the event. The script holds one button at a
        // time, so a release leaves 0.
        e.button_mask = pressed ? button_bit(b) : 0;
        _tree.push_input(e);
    }
    // A tap in touch mode, otherwise a full mouse click; the motion goes first so that the cursor
    // is already at the spot when the button goes down.
    void click(MouseButton b, Vec2f at) {
        if (_root.input->is_touch_mode()) {
            finger(true, at);
            finger(false, at);
            return;
        }
        motion(at);
        button(b, true, at);
        button(b, false, at);
    }
    void finger(bool pressed, Vec2f at) {
        TouchEvent e;
        e.position = at;
        e.pressed = pressed;
        _tree.push_input(e);
    }
    void drag(Vec2f at) {
        TouchDragEvent e;
        e.position = at;
        _tree.push_input(e);
    }
    // On the phone: a finger on the table turns the aim round the cue ball
    // (in small steps along an arc), then the power bar is pulled halfway and let go.
    void touch_shot(const ShotInput& in, Vec2 cue, Vec2 want) {
        constexpr double reach = 0.3;  // m from the cue ball, beyond the aim's slow zone
        const double from = in.aim_angle, to = std::atan2(want.y, want.x);
        // The remainder gives the shorter way round, between -pi and pi. From 3.0 to -3.0 the
        // plain difference is -6.0, but the turn becomes about 0.28.
        const double turn = std::remainder(to - from, 2 * M_PI);
        auto at = [&](double a) { return screen(cue + Vec2{std::cos(a), std::sin(a)} * reach); };
        finger(true, at(from));
        // The last of the sixteen steps lands on the wanted angle, so lifting the finger there
        // adds no further movement.
        for (int i = 1; i <= 16; ++i) drag(at(from + turn * i / 16));
        finger(false, at(to));
        TouchPowerBar* bar = _root.parts.touch_hud ? _root.parts.touch_hud->power : nullptr;
        // Without a power bar the aim has been turned but no shot follows.
        if (!bar) return;
        const Rect2 r = bar->get_global_rect();
        // The finger goes down half a handle below the bar's upper edge, in the middle of its
        // width.
        const float x = r.pos.x + r.size.x / 2, top = r.pos.y + float(bar->handle_d() / 2);
        finger(true, {x, top});
        // Each of the eight steps moves a sixteenth of the track, ending at half of it, where the
        // finger is lifted.
        for (int i = 1; i <= 8; ++i) drag({x, top + float(bar->track_len() * 0.5 * i / 8)});
        finger(false, {x, top + float(bar->track_len() * 0.5)});
    }

    SceneTree& _tree;
    GameTable& _root;
    // Eligible frames since the last action; see frame().
    int _wait = 0;
};

}  // namespace

// Reads the options, makes the chosen output, builds the scene, then plays the games one after
// another in the same scene. Returns 0 when every game reached its end and a due picture was
// saved, 1 when the window, the context or the scene could not be made, a game ran out of time or
// the picture failed, and 2 for a bad command line.
int main(int argc, char** argv) {
    CLI::App app{"Plays matches in the real game scene, stepped at 1/60 s."};
    std::string mode = "8ball", players = "cpu,cpu", size = "1920x1080", screenshot;
    std::string lang, insets;
    int difficulty = 1, games = 1, quality = 0;
    int64_t seed = 1;
    bool offscreen = false, windowed = false, touch = false;
    double max_minutes = 20.0;
    app.add_option("--mode", mode, "8ball, 9ball, snooker, carom or carom3")
        ->check(CLI::IsMember({"8ball", "9ball", "snooker", "carom", "carom3"}));
    app.add_option("--players", players, "cpu,cpu or script,cpu")->check(CLI::IsMember({"cpu,cpu", "script,cpu"}));
    app.add_option("--difficulty", difficulty, "0 easy, 1 medium, 2 hard")->check(CLI::Range(0, 2));
    app.add_option("--seed", seed, "clock start, from which every seed is drawn");
    app.add_option("--games", games, "games to play")->check(CLI::Range(1, 1000));
    app.add_option("--quality", quality, "render quality setting")->check(CLI::Range(0, 3));
    app.add_option("--size", size, "view size WxH");
    app.add_option("--screenshot", screenshot, "PNG of the first human aiming frame (needs --offscreen)");
    app.add_option("--max-minutes", max_minutes, "simulated minutes per game before giving up")->check(CLI::Range(0.1, 600.0));
    app.add_option("--lang", lang, "interface language for this run (not saved)");
    app.add_flag("--touch", touch, "touch mode: the phone controls and layout");
    app.add_option("--insets", insets, "safe-area insets L,T,R,B in pixels, in place of the measured ones");
    app.add_flag("--offscreen", offscreen, "render through EGL (Mesa's software renderer)");
    app.add_flag("--window", windowed, "render into a window (every 30th frame and the screenshot)");
    std::optional<UILayout::Insets> inset_values;
    // The checks CLI11 can't express throw its own ValidationError, so they end in the same
    // handler and exit code as its parse errors.
    try {
        app.parse(argc, argv);
        int w = 0, h = 0;
        if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
            throw CLI::ValidationError("--size", "must be WxH, 64..8192 each");
        if (offscreen && windowed) throw CLI::ValidationError("--offscreen", "excludes --window");
        if (!insets.empty()) {
            double l = 0, t = 0, r = 0, b = 0;
            // Catches trailing text: "10,20,30,40x" fills five fields instead of four and is
            // refused.
            char rest = 0;
            if (std::sscanf(insets.c_str(), "%lf,%lf,%lf,%lf%c", &l, &t, &r, &b, &rest) != 4 || l < 0 || t < 0 ||
                r < 0 || b < 0 || l + r >= w || t + b >= h)
                throw CLI::ValidationError("--insets", "must be L,T,R,B, each 0 or more, leaving part of the view");
            inset_values = UILayout::Insets{l, t, r, b};
        }
        if (!lang.empty()) {
            // The catalogues have to be loaded before the list of supported codes is asked for.
            LocaleManager::load_translations();
            const auto codes = LocaleManager::supported();
            if (std::find(codes.begin(), codes.end(), lang) == codes.end())
                throw CLI::ValidationError("--lang", "no catalogue for \"" + lang + "\"; one of: " + fmt::format("{}", fmt::join(codes, ", ")));
        }
        if (!screenshot.empty() && !offscreen && !windowed)
            throw CLI::ValidationError("--screenshot", "needs --offscreen or --window");
    } catch (const CLI::ParseError& e) {
        // exit() prints the help or the error and gives 0 for help; any other code becomes 2,
        // which keeps usage errors apart from failed runs.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    int W = 0, H = 0;
    // Reads the size again, since w and h ended with the try block; the text has already passed
    // the check there.
    std::sscanf(size.c_str(), "%dx%d", &W, &H);

    ErrorLog::set_echo(false);
    Switches::set("intro_no_autoplay");
    AppSettings::set_value(AppSettings::QUALITY, AppSettings::Value(quality), false);
    QualityManager::follow_settings();

    // The outputs are declared before the tree and the view, so they are destroyed after them, and
    // the context outlives the backend that uses it. With neither flag all three stay null and
    // nothing is drawn.
    std::unique_ptr<EglContext> egl;
    std::unique_ptr<GlBackend> gl;
    std::unique_ptr<Window> win;
    if (windowed) {
        WindowOptions o;
        o.size = {W, H};
        o.title = "match_scene";
        o.vsync = false;
        o.resizable = false;
        std::string err;
        win = Window::create(o, &err);
        if (!win) {
            std::cerr << "match_scene: no window: " << err << "\n";
            return 1;
        }
    } else if (offscreen) {
        std::string err;
        egl = EglContext::create(&err);
        // If the context failed, gl stays null and err keeps that reason, so the single test below
        // covers both steps.
        if (egl) gl = GlBackend::create(&err);
        if (!gl) {
            std::cerr << "match_scene: no GL context: " << err << "\n";
            return 1;
        }
    }

    SceneTree tree;
    auto view = Viewport::create_main(tree, {W, H});
    Gui gui(tree, glm::vec2(W, H));
    view->to_screen = bool(win);
    std::vector<InputEvent> window_events;
    // One frame into the window: the scene, the interface over it; the picture when asked.
    auto draw_window = [&](const std::string& save) {
        // The window's events are fetched and thrown away, so a real mouse or keyboard can't
        // disturb the match.
        win->poll_events(window_events);
        window_events.clear();
        win->clear(0.0f, 0.0f, 0.0f);
        view->render(win->backend());
        CanvasBatch batch;
        gui.draw(batch);
        ViewTarget screen;
        screen.id = 0;
        screen.size = win->size();
        screen.to_screen = true;
        // Runs after the scene's render and asks for no clearing, so the interface lands on top of
        // the picture.
        win->backend().render_canvas(batch, screen);
        bool ok = true;
        if (!save.empty()) {
            Image img;
            // Read before present(), because the back buffer's contents are not dependable after a
            // swap.
            ok = win->read_screen(img) && image_io::save_png(save, img);
        }
        win->present();
        return ok;
    };
    // The seed is added to a fixed start time, so the run's clock does not depend on the day it is
    // run.
    HeadlessLoop loop(tree, HeadlessLoop::DEFAULT_DT, 1'767'225'600'000 + seed);
    std::string err;
    auto scene = SceneBuilder::build(&err);
    if (!scene) {
        std::cerr << "match_scene: " << err << "\n";
        return 1;
    }
    // A borrowed pointer: ownership passes to the tree two lines on, and root stays usable as long
    // as the tree keeps the scene.
    GameTable* root = scene.get();
    // Set before the scene enters the tree, so that the insets are in place when its start-up
    // runs.
    root->flow_insets = inset_values;
    tree.root()->add_child(std::move(scene));
    // After the scene's start-up, which applies the saved language and input mode.
    if (!lang.empty()) LocaleManager::set_language(lang, false);
    if (touch) root->input->set_mode(ShotInput::Mode::TOUCH);
    const bool script = players == "script,cpu";
    root->apply_match_config(MatchConfig::single(difficulty, mode));
    root->apply_user_settings();
    // Computer against computer: a second driver plays slot 0.
    AIPlayer* second = nullptr;
    // With a script, slot 0 is played through input events and second stays null; the loops over
    // both drivers test for that.
    if (!script) {
        auto ai0 = std::make_unique<AIPlayer>();
        ai0->set_name("AIPlayer0");
        ai0->slot = 0;
        second = root->add_child(std::move(ai0));
        // Takes over the clearance of the scene's own computer player, so both work with the same
        // one.
        second->_clearance = root->parts.ai->_clearance;
        second->setup(root, root->view, root->input, root->spin, root->parts.match_ctl, root->parts.chalk_ctl);
        second->set_difficulty(difficulty);
        second->set_enabled(true);
    }
    for (AIPlayer* ai : {root->parts.ai, second})
        if (ai) ai->clock_us = wall_us;
    Script player(tree, *root);

    // With no picture asked for, it counts as taken and the test in the loop stays false.
    bool shot_taken = screenshot.empty();
    int exit_code = 0;
    for (int g = 1; g <= games; ++g) {
        // The first game uses the scene as it was just built and configured.
        if (g > 1) root->restart();
        int64_t frames = 0, worst = 0, over = 0;
        // Simulated time at 60 frames a second: the default 20 minutes make 72000 frames.
        const int64_t max_frames = int64_t(max_minutes * 60 * 60);
        int shots_before = 0;
        int shots = 0;
        MatchController* ctl = root->parts.match_ctl;
        // The handler refers to this game's own shots variable, so it must be disconnected before
        // the loop body ends.
        Connection counted = ctl->result_applied.connect([&shots](const ShotResult&) { ++shots; });
        (void)shots_before;
        bool ended = false;
        while (frames < max_frames) {
            // Acts before the step, so its events are already queued or handled when the frame
            // advances.
            if (script) player.frame();
            loop.step(1);
            ++frames;
            // Every half second of simulated time, which spares the run from drawing all frames.
            if (win && frames % 30 == 0) draw_window({});
            for (AIPlayer* ai : {root->parts.ai, second})
                if (ai) {
                    worst = std::max(worst, ai->think_frame_us_worst);
                    // The larger of the two drivers' figures is kept, not their sum.
                    over = std::max<int64_t>(over, ai->slices_over_budget);
                }
            // Tested after the step and before the script's next move. The first 30 frames of a
            // game are passed over.
            if (!shot_taken && script && root->view->state == TableView::State::AIMING && !root->input->ai_locked &&
                root->input->enabled && ctl->rules->current_player == 0 && frames > 30) {
                // Let the guide and the gauges draw this frame, then take the picture.
                bool saved = false;
                if (win) {
                    saved = draw_window(screenshot);
                } else {
                    view->render(*gl);
                    CanvasBatch batch;
                    gui.draw(batch);
                    ViewTarget t;
                    // The interface is drawn into the viewport's own view, over the scene rendered
                    // just before, so get_image returns both together.
                    t.id = view->view_id();
                    t.size = {W, H};
                    gl->render_canvas(batch, t, {});
                    Image img;
                    saved = view->get_image(*gl, img) && image_io::save_png(screenshot, img);
                }
                if (saved) {
                    const auto& lines = root->guide->lines();
                    Camera3D* cam = view->camera();
                    // The guide's first two points are printed in view pixels, so the line can be
                    // located in the saved picture; with fewer points there is nothing to project.
                    if (lines.size() >= 2 && cam) {
                        const glm::vec2 a = cam->unproject_position(glm::vec3(lines[0].p));
                        const glm::vec2 b = cam->unproject_position(glm::vec3(lines[1].p));
                        std::cout << fmt::format("screenshot {} guide {:.1f} {:.1f} {:.1f} {:.1f}\n", screenshot, a.x, a.y,
                                                 b.x, b.y);
                    } else {
                        std::cout << fmt::format("screenshot {} guide none\n", screenshot);
                    }
                } else {
                    std::cerr << "match_scene: the screenshot could not be written\n";
                    exit_code = 1;
                }
                // Set after a failure as well: the picture is tried once, and the games go on.
                shot_taken = true;
            }
            if (ctl->rules->phase == Phase::GAME_OVER) {
                ended = true;
                break;
            }
        }
        // Cut here, while shots still exists; the next game connects a counter of its own.
        counted.disconnect();
        std::cout << fmt::format("game {} {}: ended {} winner {} shots {} frames {} worst_slice_us {} over_budget {}\n", g,
                                 mode, ended ? "yes" : "no", ctl->rules->winner, shots, frames, worst, over);
        std::cout.flush();
        // Running into the frame limit marks the whole run as failed, but the remaining games are
        // still played.
        if (!ended) exit_code = 1;
    }
    return exit_code;
}
