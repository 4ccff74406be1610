#pragma once
// The chalking card: the screen dims and a square card in its middle plays
// the sprite animation of a hand chalking the cue tip, with dust rising
// while the hand rubs. It fades and grows in, fades and shrinks out; a press
// after a short grace time asks to skip. The chalk controller drives it
// (begin, set_time every frame, end) and takes its timing from the
// animation description read here.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace velk {

class Particles2D;
class Texture;

// The animation description (chalk_anim.json beside the sprite sheet).
struct ChalkAnimMeta {
    double fps = 16.0;
    int frame_count = 24;
    int columns = 5;
    int rows = 5;
    int frame_w = 400, frame_h = 400;
    int rub_first = 5, rub_last = 17;
    bool operator==(const ChalkAnimMeta&) const = default;
};

class ChalkOverlay : public Control {
public:
    static constexpr const char* META_FILE = "chalk_anim.json";
    static constexpr const char* ATLAS_FILE = "chalk_anim_atlas.png";

    // The card inside the overlay; it draws itself at the overlay's opacity.
    class Card : public Control {
    public:
        explicit Card(ChalkOverlay& owner);
        Particles2D* dust = nullptr;
        float radius() const { return 0.09f * size().x; }

    protected:
        void _draw(Canvas& canvas) override;

    private:
        ChalkOverlay& _owner;
    };

    ChalkOverlay();

    bool active = false;
    int frame = -1;
    bool dust_on = false;
    double fade = 0.0;
    double card_alpha = 0.0;
    double card_scale = 1.0;

    Signal<> skipped;

    // --- the description, read once per process ---
    static const ChalkAnimMeta& meta();
    // Reads a description text: missing keys, and any value out of range
    // (with a log line naming it), take their defaults.
    static ChalkAnimMeta parse_meta(std::string_view text);
    // Replaces the process's description (tests and tools).
    static void use_meta(const ChalkAnimMeta& m);
    static double total_duration();
    static double rub_start_time();
    static double rub_end_time();
    static int frame_at(double t);
    static bool is_rub_frame(int f);

    void begin();
    void set_time(double t);
    void end(double fade_time = -1.0);  // below 0: the default fade
    bool is_open() const;
    float frame_side() const;
    Rect2 frame_rect() const;

    Card* card() const { return _card; }
    const std::shared_ptr<Texture>& sheet() const { return _sheet; }
    // Seconds since begin.
    double age() const { return _age; }
    // The advance of one frame (what the frame callback runs).
    void advance(double delta);

protected:
    void _enter_tree() override;
    void _process(double delta) override { advance(delta); }
    void _draw(Canvas& canvas) override;
    void _gui_input(const InputEvent& event) override;

private:
    glm::vec2 view_size() const;
    void layout();
    void appearance();
    void hide_now();

    Card* _card = nullptr;
    std::shared_ptr<Texture> _sheet;
    bool _built = false;
    double _age = 0.0;
    double _fade_left = 0.0;
    float _laid_side = 0.0f;
};

}  // namespace velk
