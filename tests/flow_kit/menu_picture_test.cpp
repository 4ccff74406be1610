// Offscreen pictures of a menu screen built from the kit in three languages,
// and of the logo alone on transparency (EGL on Mesa's software renderer).
// They are saved under test-output/ui/ in the build tree.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/ui/menu_screen.h"
#include "game/ui/ui_theme.h"
#include "render/gl_fixture.h"

namespace velk {
namespace {

// Creates the folder on each call, which does nothing if it exists, so every test can save without
// depending on another having run first.
std::string output(const char* name) {
    auto dir = std::filesystem::path(VELK_TEST_OUTPUT) / "ui";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Rounds instead of cutting off, so 0.76 becomes 194 and not 193. Alpha is dropped; over() is the
// one that takes it into account.
glm::ivec3 rgb(Color c) { return glm::ivec3(glm::round(glm::vec3(c.r, c.g, c.b) * 255.0f)); }

// The tolerance holds for each channel on its own, and alpha is not compared, so a test that cares
// about it has to check it separately.
bool near(glm::u8vec4 p, glm::ivec3 want, int tol) {
    return std::abs(int(p.r) - want.r) <= tol && std::abs(int(p.g) - want.g) <= tol && std::abs(int(p.b) - want.b) <= tol;
}

// Colour c at alpha a over a backdrop.
glm::ivec3 over(Color c, glm::ivec3 back) {
    // At alpha 1 the backdrop drops out and the result equals rgb(c); at alpha 0.8 white over
    // black gives 204.
    glm::vec3 f = glm::vec3(c.r, c.g, c.b) * 255.0f * c.a + glm::vec3(back) * (1.0f - c.a);
    return glm::ivec3(glm::round(f));
}

// The two counts are independent: a pixel close to both colours is added to both.
struct Ink {
    int text = 0;
    int outline = 0;
};

// Pixels of the text colour and of the outline colour inside a box.
Ink count_ink(const Image& img, const Rect2& box, glm::ivec3 text, glm::ivec3 outline) {
    Ink ink;
    // The edges are cut to whole pixels and the end is exclusive, so a box from 10.7 to 14.2
    // covers columns 10 to 13.
    for (int y = int(box.pos.y); y < int(box.end().y); ++y)
        for (int x = int(box.pos.x); x < int(box.end().x); ++x) {
            glm::u8vec4 p = img.pixel(x, y);
            if (near(p, text, 24)) ++ink.text;
            if (near(p, outline, 12)) ++ink.outline;
        }
    return ink;
}

// The box of a button's title on the picture.
Rect2 title_box(FlowButton* b) {
    // The button is drawn into a scratch canvas just to learn where its title goes; the first text
    // command is taken as the title.
    Canvas c;
    b->draw_into(c);
    Transform2D xf = b->get_global_transform();
    for (const CanvasCommand& k : c.commands()) {
        if (k.op != CanvasOp::TEXT) continue;
        TextSize m = k.font->measure(k.text, k.font_size);
        // The command's point is the left end of the baseline, so the box starts one ascent higher
        // and reaches down to the descent.
        Rect2 local(k.center.x, k.center.y - float(m.ascent), float(m.width), float(m.ascent + m.descent));
        return xf.apply(local);
    }
    // Without any text the box is empty, which the caller's width check turns into a failure.
    return {};
}

// Adds the differences of the three colour channels and averages per pixel, so the result runs
// from 0 to 765, not to 255.
double mean_difference(const Image& a, const Image& b, const Rect2& box) {
    double sum = 0;
    int n = 0;
    for (int y = int(box.pos.y); y < int(box.end().y); ++y)
        for (int x = int(box.pos.x); x < int(box.end().x); ++x) {
            glm::u8vec4 p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(int(p.r) - q.r) + std::abs(int(p.g) - q.g) + std::abs(int(p.b) - q.b);
            ++n;
        }
    // A box that covers no pixel counts as no difference instead of dividing by zero.
    return n ? sum / n : 0.0;
}

// Collects the interface's drawing into one batch, renders it into an offscreen view and reads
// that view back by the same id.
Image render(Gui& gui, std::uint64_t view, glm::ivec2 size, glm::vec4 clear, test::GlTest* /*unused*/,
             GlBackend& gl) {
    CanvasBatch batch;
    gui.draw(batch);
    ViewTarget t;
    t.id = view;
    t.size = size;
    CanvasTargetOptions o;
    o.clear = true;
    o.clear_color = clear;
    gl.render_canvas(batch, t, o);
    Image img;
    // An EXPECT is needed here: the ASSERT macros return without a value, which does not compile
    // in a function that returns an image.
    EXPECT_TRUE(gl.read_view(view, img));
    return img;
}

using MenuPictures = test::GlTest;

TEST_F(MenuPictures, EnglishArabicAndHindiMenus) {
    const char* langs[] = {"en", "ar", "hi"};
    std::vector<Image> pictures;
    std::vector<std::vector<Rect2>> boxes;
    for (const char* lang : langs) {
        // A new scene for each language, so neither focus nor text carries over from the previous
        // picture.
        test::MenuScene scene({1920, 1080}, lang);
        test::MenuScreen* m = scene.screen;
        m->buttons[0]->grab_focus();
        scene.step();
        Image img = render(*scene.gui, 7100, {1920, 1080}, {0, 0, 0, 1}, this, gl());
        std::string err;
        ASSERT_TRUE(image_io::save_png(output((std::string("menu_") + lang + ".png").c_str()), img, &err)) << err;
        const glm::ivec3 backdrop = rgb(Color(0.01f, 0.04f, 0.1f));
        EXPECT_TRUE(near(img.pixel(3, 3), backdrop, 2)) << lang;
        EXPECT_TRUE(near(img.pixel(1916, 1076), backdrop, 2)) << lang;
        std::vector<Rect2> title_boxes;
        for (FlowButton* b : m->buttons) {
            Rect2 r = b->get_global_rect();
            FlowButton::Colors col = b->colors();
            // The face right of the title, below the gloss.
            glm::vec2 face(r.end().x - 5.0f, r.pos.y + 0.55f * r.size.y);
            // The face colour may be translucent, so the expected pixel is the face blended over
            // the backdrop and not the face colour itself.
            glm::ivec3 want = over(col.face, backdrop);
            EXPECT_TRUE(near(img.pixel(int(face.x), int(face.y)), want, 6))
                << lang << " " << b->text_key() << " face " << glm::ivec4(img.pixel(int(face.x), int(face.y))).r;
            Rect2 tb = title_box(b);
            ASSERT_GT(tb.size.x, 4.0f) << lang << " " << b->text_key();
            // Titles of the gold kind are exempt from the outline check; their text ink is still
            // counted.
            bool outlined = b->kind() != FlowButton::Kind::GOLD;
            Ink ink = count_ink(img, tb, rgb(col.text), rgb(Color(0.01f, 0.05f, 0.12f)));
            EXPECT_GT(ink.text, 20) << lang << " " << b->text_key();
            if (outlined) {
                EXPECT_GT(ink.outline, 10) << lang << " " << b->text_key();
            }
            title_boxes.push_back(tb);
        }
        // The label, the choice's text and the field's placeholder show ink too.
        Rect2 lr = m->label->get_global_rect();
        EXPECT_GT(count_ink(img, lr, rgb(UITheme::CREAM), rgb(Color(0.01f, 0.05f, 0.12f))).text, 20) << lang;
        Rect2 cr = m->choice->get_global_rect();
        // Only the middle half of the choice is searched, from 25 to 75 percent of its width, so
        // whatever is drawn at its two ends cannot pass for text.
        Rect2 mid(cr.pos + glm::vec2(cr.size.x * 0.25f, 0), {cr.size.x * 0.5f, cr.size.y});
        // An outline colour of -100 can never match, as channels start at 0 and the tolerance is
        // 12; only the text count is of interest.
        EXPECT_GT(count_ink(img, mid, rgb(UITheme::CREAM), glm::ivec3(-100)).text, 20) << lang;
        // The empty field shows its placeholder, dim cream over the field's fill.
        Rect2 fr = m->field->get_global_rect();
        // The blending goes in drawing order: first the fill over the backdrop, then the
        // placeholder over that result.
        glm::ivec3 field = over(m->field->style.fill, backdrop);
        // This point, 12 pixels in from the right edge, must show bare fill, so the placeholder
        // has to end before it in each language.
        EXPECT_TRUE(near(img.pixel(int(fr.end().x) - 12, int(fr.pos.y + fr.size.y / 2)), field, 4)) << lang;
        glm::ivec3 dim = over(m->field->placeholder_color, field);
        // Shrinking the box by 6 on each side keeps the field's edge out of the count.
        EXPECT_GT(count_ink(img, fr.grown(-6), dim, glm::ivec3(-100)).text, 20) << lang;
        pictures.push_back(std::move(img));
        boxes.push_back(std::move(title_boxes));
    }
    // The three languages differ in every title's box.
    for (std::size_t b = 0; b < 5; ++b) {
        // The English title's box serves all three comparisons, so the same pixels are compared in
        // each. The loop needs at least five buttons on the screen.
        Rect2 box = boxes[0][b];
        EXPECT_GT(mean_difference(pictures[0], pictures[1], box), 8.0) << "en/ar " << b;
        EXPECT_GT(mean_difference(pictures[0], pictures[2], box), 8.0) << "en/hi " << b;
        EXPECT_GT(mean_difference(pictures[1], pictures[2], box), 8.0) << "ar/hi " << b;
    }
}

TEST_F(MenuPictures, LogoOnTransparency) {
    SceneTree tree;
    Gui gui(tree, {840, 600});
    auto* logo = tree.root()->make_child<LogoMark>("Logo");
    logo->set_rect(Rect2(0, 0, 840, 600));
    // Clearing to alpha 0 lets the checks below tell drawn pixels, at alpha 255, from untouched
    // ones at 0.
    Image img = render(gui, 7200, {840, 600}, {0, 0, 0, 0}, this, gl());
    std::string err;
    ASSERT_TRUE(image_io::save_png(output("logo.png"), img, &err)) << err;
    struct Probe {
        const char* what;
        glm::ivec2 at;
        Color color;
    };
    Probe probes[] = {{"ball black", {360, 160}, Color(0.04f, 0.05f, 0.08f)},
                      {"ring gold", {512, 160}, Color(1.0f, 0.76f, 0.18f)},
                      {"ribbon red", {150, 498}, Color(0.78f, 0.1f, 0.16f)},
                      {"gold edge", {420, 440}, Color(0.98f, 0.78f, 0.2f)}};
    for (const Probe& p : probes) {
        glm::u8vec4 px = img.pixel(p.at.x, p.at.y);
        EXPECT_TRUE(near(px, rgb(p.color), 4)) << p.what << " " << int(px.r) << "," << int(px.g) << "," << int(px.b);
        // Needed besides the colour check, which ignores alpha: the logo's body must be fully
        // opaque.
        EXPECT_EQ(px.a, 255) << p.what;
    }
    for (glm::ivec2 c : {glm::ivec2(2, 2), glm::ivec2(837, 2), glm::ivec2(2, 597), glm::ivec2(837, 597)})
        EXPECT_EQ(img.pixel(c.x, c.y).a, 0) << c.x << "," << c.y;
    // Gold ink in the word's box: "VELK" centred on 420, baseline at 408.
    auto font = UITheme::brand_font();
    TextSize m = font->measure("VELK", 256);
    // The box reaches from the baseline up by the ascent; these capitals have nothing below the
    // baseline, so the descent is left out.
    Rect2 word(420 - float(m.width) / 2, 408 - float(m.ascent), float(m.width), float(m.ascent));
    // The letters' gold, bare or under the highlight.
    glm::ivec3 bare = rgb(Color(1.0f, 0.76f, 0.18f)), lit(255, 210, 77);
    int gold = 0;
    for (int y = int(word.pos.y); y < int(word.end().y); ++y)
        for (int x = int(word.pos.x); x < int(word.end().x); ++x)
            if (near(img.pixel(x, y), bare, 10) || near(img.pixel(x, y), lit, 10)) ++gold;
    // At least a tenth of the box must be gold, which stray edge pixels could not reach, while
    // leaving room for the gaps in and between the letters.
    EXPECT_GT(gold, int(word.size.x * word.size.y * 0.1f));
}

}  // namespace
}  // namespace velk
