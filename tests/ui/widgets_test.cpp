// Labels and text fields: translation, wrapping, and the text field's rules
// for what it holds and how it takes typed text.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/text/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"

namespace velk {
namespace {

// The static builds one Font on the first call and hands out the same one afterwards, so widths
// measured in the tests come from the font the Gui was given.
std::shared_ptr<Font> platform_font() {
    static auto f = std::make_shared<Font>(FontFace::shared(FontFace::platform_default_path()));
    return f;
}

// Only the code point is set and keycode keeps its default, so a field can react to this event as
// text alone.
KeyEvent typed(uint32_t cp) {
    KeyEvent k;
    k.pressed = true;
    k.unicode = cp;
    return k;
}
// The counterpart of typed(): it names a key and leaves unicode at its default, so the press
// carries no text to insert.
KeyEvent key(Key code, bool ctrl = false) {
    KeyEvent k;
    k.keycode = k.physical_keycode = code;
    k.pressed = true;
    k.mods.ctrl = ctrl;
    return k;
}

struct Widgets : ::testing::Test {
    SceneTree tree;
    // Declared after tree because it is built from it; members are destroyed in reverse order, so
    // the Gui goes before the tree it refers to.
    Gui gui{tree, {800, 600}};
    void SetUp() override {
        gui.set_default_font(platform_font());
        // Only "HELLO" has a translation and other strings come back unchanged, so a changed text
        // proves that the translator was used.
        gui.set_translator([](std::string_view k) { return k == "HELLO" ? std::string("Hello there") : std::string(k); });
    }
};

TEST_F(Widgets, LabelTranslatesUnlessSwitchedOffAndWraps) {
    auto* l = tree.root()->make_child<Label>("L");
    l->set_text("HELLO");
    EXPECT_EQ(l->displayed_text(), "Hello there");
    float translated = l->get_combined_minimum_size().x;
    // The label sets no font size, so the 16 here has to agree with its default.
    EXPECT_NEAR(translated, std::ceil(platform_font()->width("Hello there", 16)), 1.0);
    // A name shown as it stands is never a key (nor a format).
    l->set_auto_translate(false);
    EXPECT_EQ(l->displayed_text(), "HELLO");
    l->set_text("%s %d HELLO");
    EXPECT_EQ(l->displayed_text(), "%s %d HELLO");

    // Wrapping at the width asked, limited lines end in an ellipsis.
    l->set_text("one two three four five six seven eight nine ten");
    l->set_autowrap(true);
    l->set_custom_minimum_size({80, 0});
    l->set_size({80, 0});  // a wrapped label is as narrow as asked
    TextLayout lay = l->layout();
    EXPECT_GT(lay.lines.size(), 3u);
    float h = l->get_combined_minimum_size().y;
    EXPECT_NEAR(h, std::ceil(lay.height), 1.0);
    l->set_max_lines(2);
    // lay is a copy made before the limit was set, so the layout has to be asked for again.
    lay = l->layout();
    ASSERT_EQ(lay.lines.size(), 2u);
    EXPECT_TRUE(lay.cut);
    // h still holds the height of the unlimited text, which two lines must stay below.
    EXPECT_LT(l->get_combined_minimum_size().y, h);
    // Alignment and the outline reach the canvas.
    l->set_max_lines(0);
    l->set_autowrap(false);
    l->set_custom_minimum_size({0, 0});
    l->set_text("abc");
    l->set_size({300, 60});
    l->set_align(TextAlign::RIGHT, VAlign::BOTTOM);
    l->set_outline(3, Color(0, 0, 0));
    Canvas c;
    l->draw_into(c);
    // The outline travels as a field of the one text command instead of adding its own. The assert
    // also guards the index below.
    ASSERT_EQ(c.commands().size(), 1u);
    const CanvasCommand& t = c.commands()[0];
    // The command's x is the left edge of the text, so adding the text width must land on the
    // label's right edge at 300.
    EXPECT_NEAR(t.center.x + platform_font()->width("abc", 16), 300, 0.5);
    EXPECT_GT(t.center.y, 40);
    EXPECT_FLOAT_EQ(t.outline_size, 3);
}

TEST(FieldText, CleaningAndCuttingKeepValidUtf8AndWholeClusters) {
    struct Case {
        const char* name;
        std::string in;
        std::string clean;
    };
    // Some literals are split because a hex escape takes in each hex digit that follows: "\x01b"
    // would be one escape, not a control byte and a "b".
    Case cleaning[] = {
        {"plain", "Ada", "Ada"},
        {"line breaks and tabs", "Ada\nLove\r\tlace", "AdaLovelace"},
        {"controls", std::string("a\x01" "b\x7f" "c\x1b", 6), "abc"},
        {"bad bytes", "a\xff\xfe" "b\xc3", "ab"},
        {"a real replacement character stays", "a\xef\xbf\xbd", "a\xef\xbf\xbd"},
        {"Turkish and Arabic", "ğüş بحث", "ğüş بحث"},
    };
    for (const Case& k : cleaning) EXPECT_EQ(clean_field_text(k.in), k.clean) << k.name;
    struct Cut {
        const char* name;
        std::string in;
        int max;
        std::string out;
    };
    // "é" as e + combining acute is one cluster of two characters; "कि" too.
    Cut cuts[] = {
        {"no limit", "abcdef", 0, "abcdef"},
        {"ascii", "abcdef", 3, "abc"},
        {"two-byte letters count once", "ğğğğ", 3, "ğğğ"},
        {"a cluster is never split", "ae\xcc\x81" "b", 2, "a"},
        {"a whole cluster fits", "ae\xcc\x81" "b", 3, "ae\xcc\x81"},
        {"Devanagari", "कि", 1, ""},
    };
    // The limit counts code points, then falls back to a cluster boundary. With a limit of 2, "a",
    // "e" and the accent would be cut between "e" and its accent, so only "a" remains; 3 keeps
    // both clusters.
    for (const Cut& k : cuts) EXPECT_EQ(cut_to_length(k.in, k.max), k.out) << k.name;
}

TEST_F(Widgets, TextFieldTakesTypedTextAndSubmitsOnEnter) {
    auto* f = tree.root()->make_child<LineEdit>("Field");
    f->set_rect(Rect2(10, 10, 300, 40));
    f->set_max_length(5);
    std::vector<std::string> changes, submits;
    std::vector<bool> input;
    f->text_changed.connect([&](const std::string& t) { changes.push_back(t); });
    f->text_submitted.connect([&](const std::string& t) { submits.push_back(t); });
    gui.text_input_changed.connect([&](bool on) { input.push_back(on); });
    std::string clip = "yz\n\x01ab";
    gui.set_clipboard_reader([&] { return clip; });

    // Focus in starts the platform's text input.
    MouseButtonEvent press;
    press.position = {20, 20};
    press.button = MouseButton::LEFT;
    press.pressed = true;
    gui.handle_input(press);
    EXPECT_TRUE(f->has_focus());
    EXPECT_EQ(input, std::vector<bool>{true});
    struct Step {
        const char* name;
        InputEvent ev;
        std::string text;
        // A byte offset into the UTF-8 text, not a character count: after "H" and the two-byte
        // dotless i it is 3.
        std::size_t caret;
    };
    // The steps share one field, so each starts from the text and caret the previous one left;
    // reordering them changes the expected values.
    Step steps[] = {
        {"typed", typed('H'), "H", 1},
        {"typed two-byte", typed(0x131), "H\xc4\xb1", 3},  // dotless i
        {"control characters are not text", typed(0x07), "H\xc4\xb1", 3},
        {"left moves by a character", key(Key::LEFT), "H\xc4\xb1", 1},
        {"insert at the caret", typed('a'), "Ha\xc4\xb1", 2},
        {"end", key(Key::END), "Ha\xc4\xb1", 4},
        {"paste drops breaks and controls, cut to the limit", key(Key::V, true), "Ha\xc4\xb1yz", 6},
        {"full: typing does nothing", typed('q'), "Ha\xc4\xb1yz", 6},
        {"backspace", key(Key::BACKSPACE), "Ha\xc4\xb1y", 5},
        {"home and delete", key(Key::HOME), "Ha\xc4\xb1y", 0},
        {"delete", key(Key::DELETE), "a\xc4\xb1y", 0},
    };
    // handle_input must return true even for keys that change nothing, such as the control
    // character or typing into a full field.
    for (const Step& s : steps) {
        EXPECT_TRUE(gui.handle_input(s.ev)) << s.name;
        EXPECT_EQ(f->text(), s.text) << s.name;
        EXPECT_EQ(f->caret(), s.caret) << s.name;
    }
    // Caret moves and refused characters must not emit text_changed.
    EXPECT_EQ(changes.size(), 6u);  // typed x3, paste, backspace, delete
    // Enter submits and stops the text input; the focus stays.
    gui.handle_input(key(Key::ENTER));
    EXPECT_EQ(submits, std::vector<std::string>{"a\xc4\xb1y"});
    EXPECT_EQ(input, (std::vector<bool>{true, false}));
    EXPECT_TRUE(f->has_focus());
    // Tab moves on: focus out (text input already off).
    auto* other = tree.root()->make_child<LineEdit>("Other");
    gui.handle_input(key(Key::TAB));
    EXPECT_EQ(gui.focus_owner(), other);
    // The whole history is compared: on by the click, off by Enter, on again for the new field.
    // Leaving the first field must not add a second "off".
    EXPECT_EQ(input, (std::vector<bool>{true, false, true}));
    gui.clear_focus();
    EXPECT_EQ(input.back(), false);
}

TEST_F(Widgets, TextFieldShowsPlaceholderSecretAndCaret) {
    auto* f = tree.root()->make_child<LineEdit>("Field");
    f->set_rect(Rect2(0, 0, 300, 40));
    f->set_placeholder("HELLO");
    // The field is still empty, so the placeholder is shown, and it goes through the translator
    // like a label's text.
    EXPECT_EQ(f->shown_text(), "Hello there");
    Canvas c;
    f->draw_into(c);
    bool placeholder = false;
    // The flag is assigned, not accumulated, so the last text command decides the result.
    for (const auto& k : c.commands())
        if (k.op == CanvasOp::TEXT) placeholder = k.text == "Hello there" && k.color == f->placeholder_color;
    EXPECT_TRUE(placeholder);
    // Text set from code is cleaned and cut like typed text.
    f->set_max_length(4);
    // The line break goes first, giving "password", and the limit of 4 then leaves "pass".
    f->set_text("pass\nword");
    EXPECT_EQ(f->text(), "pass");
    f->set_secret(true);
    // One bullet stands for each of the four characters.
    EXPECT_EQ(f->shown_text(), "\u2022\u2022\u2022\u2022");
    // Focus has to come before this second drawing, since the caret is looked for in a focused
    // field.
    f->grab_focus();
    Canvas focused;
    f->draw_into(focused);
    bool caret = false;
    for (const auto& k : focused.commands())
        if (k.op == CanvasOp::POLYLINE && k.color == f->caret_color) caret = true;
    EXPECT_TRUE(caret);
    EXPECT_EQ(f->cursor_shape, CursorShape::IBEAM);
}

}  // namespace
}  // namespace velk
