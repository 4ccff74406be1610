#pragma once
// FlowButton: a push or toggle button drawn as a raised, rounded slab in one
// of five colour kinds, with an optional icon, subtitle (a card) and badge.
// Titles shrink to fit; it activates on a release inside it or on the accept
// action while focused.
#include <string>

#include "engine/ui/control.h"
#include "game/ui/ui_theme.h"

namespace velk {

class FlowButton : public Control {
public:
    enum class Kind { BLUE, GREEN, RED, GOLD, GHOST };
    static constexpr float FLOW_BTN_MIN = 44.0f;

    FlowButton();

    Signal<> pressed;

    void set_text_key(std::string k);
    const std::string& text_key() const { return _text_key; }
    void set_subtitle_key(std::string k);
    const std::string& subtitle_key() const { return _subtitle_key; }
    void set_badge_key(std::string k);
    const std::string& badge_key() const { return _badge_key; }
    void set_kind(Kind k);
    Kind kind() const { return _kind; }
    void set_selected(bool on);
    bool selected() const { return _selected; }
    // Disabled: no input, no focus (given up at once), the arrow cursor.
    void set_disabled(bool on);
    bool disabled() const { return _disabled; }

    std::string glyph;
    int font_size = 26;
    bool toggle = false;
    std::string sound_kind = "click";

    // Plays the sound, selects a toggle, emits pressed; nothing when disabled.
    void activate();

    bool is_down() const { return _down; }
    bool is_hover() const { return _hover; }

    // The colours of the current state: face, edge, text.
    struct Colors {
        Color face, edge, text;
    };
    Colors colors() const;

    void _gui_input(const InputEvent& ev) override;

protected:
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;

private:
    void draw_card(Canvas& canvas, const Rect2& r, const Colors& col, float rad);

    std::string _text_key, _subtitle_key, _badge_key;
    Kind _kind = Kind::BLUE;
    bool _selected = false;
    bool _disabled = false;
    bool _hover = false;
    bool _down = false;
};

}  // namespace velk
