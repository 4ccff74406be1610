#pragma once
// A scripted human at the desktop controls: on each of its turns it aims at
// the lowest ball on the table by pointing at the place the cue ball must
// reach to send it towards the pocket of the smallest cut, presses the left
// button there, pulls the pointer back for the power and lets go. With the
// cue ball in hand it points at a free spot behind that ball and clicks. It
// only says what the pointer does; the test sends it through X or the tree.
#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/scene/camera_3d.h"
#include "game/coords.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/scene/game_table.h"
#include "game/table/table_view.h"
#include "physics/physics_constants.h"

namespace velk::test {

struct PointerAction {
    enum Kind { MOVE, PRESS, RELEASE } kind = MOVE;
    glm::vec2 at{0.0f};
};

class DesktopPlayer {
public:
    // The screen the pointer stays in (the view's size).
    explicit DesktopPlayer(glm::vec2 screen) : _screen(screen) {}

    int shots = 0;       // strokes let go
    int placements = 0;  // cue balls put down from the hand

    // Asked once a frame: what the pointer does now, if anything.
    std::optional<PointerAction> next(GameTable& game) {
        if (_wait > 0) {
            --_wait;
            return std::nullopt;
        }
        MatchController* ctl = game.parts.match_ctl;
        TableView* view = game.view;
        ShotInput* in = game.input;
        if (!ctl || !view || !in || !ctl->rules || game.match_over() || game.intro_playing()) return std::nullopt;
        const bool mine = in->enabled && !in->ai_locked && !in->chalk_locked;
        switch (_step) {
            case Step::IDLE:
                if (!mine) return std::nullopt;
                if (view->state == TableView::State::PLACING && ctl->placing) return place(game);
                if (view->state == TableView::State::AIMING) return aim(game);
                return std::nullopt;
            case Step::AIMED:
                // Pressed where the pointer is: the aim locks on the same point.
                _step = Step::PRESSED;
                _wait = 1;
                return PointerAction{PointerAction::PRESS, _aim_px};
            case Step::PRESSED: {
                if (!in->locked) return restart();
                _step = Step::PULLED;
                _wait = 1;
                return PointerAction{PointerAction::MOVE, _pull_px};
            }
            case Step::PULLED:
                _step = Step::LET_GO;
                ++shots;
                _wait = 1;
                return PointerAction{PointerAction::RELEASE, _pull_px};
            case Step::LET_GO:
                // Back to idle once the shot left the aiming state.
                if (view->state != TableView::State::AIMING || !mine) _step = Step::IDLE;
                else if (++_stuck > 30) return restart();
                return std::nullopt;
            case Step::PLACE_MOVED:
                _step = Step::PLACE_PRESSED;
                _wait = 1;
                return PointerAction{PointerAction::PRESS, _place_px};
            case Step::PLACE_PRESSED:
                _step = Step::IDLE;
                _wait = 3;
                if (!ctl->placing) ++placements;
                return PointerAction{PointerAction::RELEASE, _place_px};
        }
        return std::nullopt;
    }

private:
    enum class Step { IDLE, AIMED, PRESSED, PULLED, LET_GO, PLACE_MOVED, PLACE_PRESSED };

    std::optional<PointerAction> restart() {
        _step = Step::IDLE;
        _stuck = 0;
        _wait = 3;
        return PointerAction{PointerAction::RELEASE, _aim_px};
    }

    static std::optional<int> lowest_ball(GameTable& game) {
        MatchController* ctl = game.parts.match_ctl;
        std::optional<int> low;
        for (int id : ctl->rules->ball_ids()) {
            const SimBall* b = game.view->sim->get_ball(id);
            if (id != 0 && b && b->state != SimBall::POCKETED && (!low || id < *low)) low = id;
        }
        return low;
    }

    glm::vec2 screen_of(GameTable& game, Vec2 p) const {
        Camera3D* cam = game.input->camera();
        return cam ? cam->unproject_position(glm::vec3(Coords::vec_to_scene(p, C::R))) : glm::vec2(-1.0f);
    }
    bool on_screen(glm::vec2 s) const {
        const float m = 4.0f;
        return s.x >= m && s.y >= m && s.x <= _screen.x - m && s.y <= _screen.y - m;
    }

    // The point the cue ball must reach for the smallest cut into a pocket;
    // the ball's centre when no pocket is within a wide cut.
    static Vec2 aim_point(GameTable& game, Vec2 cue, Vec2 ball) {
        Vec2 best = ball;
        double best_cut = 75.0;
        for (Vec2 pocket : game.view->_pocket_centers()) {
            Vec2 to_pocket = pocket - ball;
            if (to_pocket.length() < 1e-6) continue;
            const Vec2 u = to_pocket / to_pocket.length();
            const Vec2 ghost = ball - u * (2.0 * C::R);
            Vec2 stroke = ghost - cue;
            if (stroke.length() < 1e-6) continue;
            stroke = stroke / stroke.length();
            const double cut = std::acos(std::clamp(stroke.x * u.x + stroke.y * u.y, -1.0, 1.0)) * 180.0 / M_PI;
            if (cut < best_cut) {
                best_cut = cut;
                best = ghost;
            }
        }
        return best;
    }

    std::optional<PointerAction> aim(GameTable& game) {
        const std::optional<int> low = lowest_ball(game);
        const SimBall* cue = game.view->sim->get_ball(0);
        if (!low || !cue) return std::nullopt;
        const SimBall* b = game.view->sim->get_ball(*low);
        const Vec2 c{cue->px, cue->py};
        const Vec2 target = aim_point(game, c, {b->px, b->py});
        Vec2 dir = target - c;
        if (dir.length() < 1e-6) return std::nullopt;
        dir = dir / dir.length();
        _aim_px = screen_of(game, target);
        if (!on_screen(_aim_px)) return std::nullopt;
        // The break hard, every other shot firm; shorter when the pull would leave the screen.
        const bool breaking = game.parts.match_ctl->rules->phase == Phase::BREAK;
        for (double power = breaking ? 0.85 : 0.5; power > 0.1; power -= 0.05) {
            const double pull = pull_for(power);
            _pull_px = screen_of(game, target - dir * pull);
            if (on_screen(_pull_px)) {
                _step = Step::AIMED;
                _stuck = 0;
                _wait = 1;
                return PointerAction{PointerAction::MOVE, _aim_px};
            }
        }
        return std::nullopt;
    }

    // The pull back (m) that gives a power.
    static double pull_for(double power) {
        double lo = 0.0, hi = 2.0;
        for (int i = 0; i < 40; ++i) {
            const double mid = 0.5 * (lo + hi);
            (ShotInput::power_from_pull(mid) < power ? lo : hi) = mid;
        }
        return hi;
    }

    // A free spot a little behind the lowest ball on its line to the
    // nearest pocket; else the first free spot of a coarse sweep.
    std::optional<PointerAction> place(GameTable& game) {
        MatchController* ctl = game.parts.match_ctl;
        std::optional<Vec2> spot;
        if (const std::optional<int> low = lowest_ball(game)) {
            const SimBall* b = game.view->sim->get_ball(*low);
            const Vec2 ball{b->px, b->py};
            double nearest = 1e9;
            for (Vec2 pocket : game.view->_pocket_centers()) {
                const Vec2 away = ball - pocket;
                const double d = away.length();
                if (d < 1e-6) continue;
                for (double back : {0.25, 0.4, 0.15}) {
                    const Vec2 p = ball + away / d * back;
                    if (d < nearest && ctl->valid_spot(p) && on_screen(screen_of(game, p))) {
                        nearest = d;
                        spot = p;
                        break;
                    }
                }
            }
        }
        for (double x = -1.0; !spot && x <= 1.0; x += 0.1)
            for (double y = -0.4; !spot && y <= 0.4; y += 0.1)
                if (ctl->valid_spot({x, y}) && on_screen(screen_of(game, {x, y}))) spot = Vec2{x, y};
        if (!spot) return std::nullopt;
        _place_px = screen_of(game, *spot);
        _step = Step::PLACE_MOVED;
        _wait = 1;
        return PointerAction{PointerAction::MOVE, _place_px};
    }

    glm::vec2 _screen;
    Step _step = Step::IDLE;
    int _wait = 0;
    int _stuck = 0;
    glm::vec2 _aim_px{0.0f}, _pull_px{0.0f}, _place_px{0.0f};
};

}  // namespace velk::test
