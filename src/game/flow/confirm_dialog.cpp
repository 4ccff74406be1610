/*
 * Builds a Yes / No question whose outcome leaves through one signal, `answered`. Both buttons and
 * on_back() emit it, so a listener needs a single handler. The dialog does not close itself here;
 * it only reports the answer.
 */
#include "game/flow/confirm_dialog.h"

#include "engine/ui/containers.h"
#include "game/flow/flow_button.h"
#include "game/flow/ui_kit.h"

namespace velk {

DoorIcon::DoorIcon() {
    set_custom_minimum_size({72, 72});
    mouse_filter = MouseFilter::IGNORE;
    size_flags_horizontal = SIZE_SHRINK_CENTER;
}

void DoorIcon::_draw(Canvas& canvas) {
    const glm::vec2 c = size() * 0.5f;
    // At the minimum size of 72 the disc's radius is 36 and the glyph measures about 45.
    canvas.draw_disc(c, std::min(size().x, size().y) * 0.5f, Color(0.08f, 0.2f, 0.4f));
    UIKit::draw_glyph(canvas, "door", c, 0.62f * size().x, Color(0.96f, 0.91f, 0.78f));
}

ConfirmDialog::ConfirmDialog(std::string kind) : _kind(std::move(kind)) {
    set_bg_alpha(0.72);
    max_scale = 1.0;
}

std::string ConfirmDialog::message_key() const {
    return _kind == "exit" ? "CONFIRM_EXIT_MSG" : "CONFIRM_QUIT_MATCH_MSG";
}

bool ConfirmDialog::on_back() {
    // This path bypasses the No button, so it has to play that button's sound itself.
    UIKit::play("back");
    answered.emit(false);
    return true;
}

void ConfirmDialog::_build() {
    auto card = UIKit::card(UITheme::with_alpha(UITheme::NAVY_DARK, 0.96), 24,
                            UITheme::with_alpha(UITheme::NAVY_LIGHT, 0.9), 28);
    card->set_name("Card");
    auto* col = card->make_child<VBoxContainer>("Column");
    col->set_separation(18);
    col->make_child<DoorIcon>("Icon");
    col->add_child(UIKit::wrapped(message_key(), 28, 480, UITheme::CREAM));
    auto* row = col->make_child<HBoxContainer>("Answers");
    row->set_separation(20);
    row->size_flags_horizontal = SIZE_SHRINK_CENTER;
    // Runs only while _build() does, so capturing `row` by reference is fine; the pressed handler
    // outlives it and therefore copies `yes`.
    const auto button = [&](const char* name, const char* key, FlowButton::Kind kind, const char* sound, bool yes) {
        auto* b = row->make_child<FlowButton>(name);
        b->set_text_key(key);
        b->set_kind(kind);
        b->font_size = 28;
        b->sound_kind = sound;
        b->set_custom_minimum_size({200, 66});
        b->pressed.connect(this, [this, yes] { answered.emit(yes); });
        return b;
    };
    btn_yes = button("Yes", "CONFIRM_YES", FlowButton::Kind::RED, "confirm", true);
    btn_no = button("No", "CONFIRM_NO", FlowButton::Kind::BLUE, "back", false);
    set_content(std::move(card));
    // Needs btn_no, so it must follow the button calls above.
    default_focus = WeakRef<Control>(btn_no);
}

}  // namespace velk
