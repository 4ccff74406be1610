// A real window under X (Xvfb when there is no display).
#include "engine/platform/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/platform/realtime_loop.h"
#include "engine/render/primitives.h"
#include "xvfb.h"

namespace velk {
namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!test::DisplayForTests::ensure(&why)) GTEST_SKIP() << "no display for a window: " << why;
        WindowOptions o;
        o.size = {320, 240};
        o.vsync = false;
        window = Window::create(o, &why);
        ASSERT_TRUE(window) << why;
    }
    std::unique_ptr<Window> window;
};

// A red ball on a blue background, drawn into the window.
struct BallScene {
    MeshRef ball;
    std::shared_ptr<StandardMaterial> mat = std::make_shared<StandardMaterial>();
    RenderScene scene;
    BallScene() {
        mat->albedo = {0.9f, 0.05f, 0.05f, 1.0f};
        mat->unshaded = true;
        ball = primitives::sphere(1.0f, 32, 16, mat);
        scene.camera.view = glm::lookAt(glm::vec3(0, 0, 4), glm::vec3(0), glm::vec3(0, 1, 0));
        scene.camera.fov_y_deg = 50.0f;
        scene.items.push_back({ball.get(), 0, mat.get(), glm::mat4(1.0f)});
    }
    void draw(Window& w) {
        ViewTarget t;
        t.id = 1;
        t.size = w.size();
        t.to_screen = true;
        t.settings.clear_color = {0.0f, 0.0f, 1.0f, 1.0f};
        w.backend().render_view(scene, t);
    }
};

Image shot(RealtimeLoop& loop, const std::string& name) {
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    bool saved = false;
    std::string err;
    loop.request_screenshot(path, [&](bool ok, const std::string& e) {
        saved = ok;
        err = e;
    });
    loop.iterate();
    EXPECT_TRUE(saved) << err;
    Image img;
    EXPECT_TRUE(image_io::load_png(path, img, &err)) << err;
    return img;
}

// The picture shows the whole ball: red in the middle, blue at every corner
// and at the four points just outside the ball's rim.
void expect_whole_ball(const Image& img) {
    ASSERT_FALSE(img.empty());
    int cx = img.width / 2, cy = img.height / 2;
    EXPECT_GT(img.pixel(cx, cy).r, 200);
    for (auto [x, y] :
         {std::pair{1, 1}, {img.width - 2, 1}, {1, img.height - 2}, {img.width - 2, img.height - 2}})
        EXPECT_EQ(img.pixel(x, y), glm::u8vec4(0, 0, 255, 255)) << x << "," << y;
    // Ball radius on screen: the camera 4 away, fov 50 deg vertical.
    float r = float(img.height) * 0.5f / std::tan(glm::radians(25.0f)) / std::sqrt(15.0f);
    int out = int(r * 1.15f) + 2;
    EXPECT_GT(img.pixel(cx, cy - out).b, 200);
    EXPECT_GT(img.pixel(cx, cy + out).b, 200);
    EXPECT_GT(img.pixel(cx, cy + int(r * 0.8f)).r, 200);
}

TEST_F(WindowTest, ShowsTheSceneWholeBeforeAndAfterAResize) {
    EXPECT_FALSE(window->adapter_name().empty());
    EXPECT_EQ(window->size(), glm::ivec2(320, 240));
    SceneTree tree;
    RealtimeLoop loop(tree, *window);
    BallScene ball;
    loop.set_draw([&](Window& w) { ball.draw(w); });
    Image first = shot(loop, "velk_window_first.png");
    EXPECT_EQ(first.width, 320);
    expect_whole_ball(first);

    glm::ivec2 told{0, 0};
    window->resized.connect([&](glm::ivec2 s) { told = s; });
    window->set_size({480, 400});
    EXPECT_EQ(window->size(), glm::ivec2(480, 400));
    EXPECT_EQ(told, glm::ivec2(480, 400));
    Image second = shot(loop, "velk_window_resized.png");
    EXPECT_EQ(second.width, 480);
    EXPECT_EQ(second.height, 400);
    expect_whole_ball(second);

    window->set_fullscreen(true);
    EXPECT_TRUE(window->is_fullscreen());
    loop.iterate();
    window->set_fullscreen(false);
    EXPECT_FALSE(window->is_fullscreen());
    EXPECT_TRUE(loop.iterate());
}

// Records the events it sees; with `handle` set it stops them.
struct Recorder : Node {
    std::vector<std::string>* log = nullptr;
    bool handle = false;
    void _input(const InputEvent& ev) override {
        std::string what = std::holds_alternative<KeyEvent>(ev)           ? "key"
                           : std::holds_alternative<MouseButtonEvent>(ev) ? "button"
                           : std::holds_alternative<TouchEvent>(ev)       ? "touch"
                                                                          : "";
        if (what.empty()) return;
        if (auto* k = std::get_if<KeyEvent>(&ev); k && !k->pressed) return;
        if (auto* b = std::get_if<MouseButtonEvent>(&ev); b && !b->pressed) return;
        if (auto* t = std::get_if<TouchEvent>(&ev); t && !t->pressed) return;
        log->push_back(name() + ":" + what);
        if (handle && what == "key") tree()->set_input_as_handled();
    }
};

TEST_F(WindowTest, RealInputReachesNodesInTreeOrderAndAClickBecomesATouch) {
    SceneTree tree;
    std::vector<std::string> log;
    auto* a = tree.root()->make_child<Recorder>("A");
    auto* b = a->make_child<Recorder>("B");
    auto* c = tree.root()->make_child<Recorder>("C");
    for (Recorder* r : {a, b, c}) r->log = &log;
    b->handle = true;  // keys stop at B
    RealtimeLoop loop(tree, *window);
    loop.touch_emulation().set_enabled(true);
    for (int i = 0; i < 5; ++i) loop.iterate();  // the window is mapped and shown

    // Real X events through the server: pointer into the window, a click, a key.
    glm::ivec2 at = window->position() + glm::ivec2(100, 80);
    ASSERT_TRUE(test::x_move_pointer(at.x, at.y)) << "the X server has no XTest";
    // SDL drops a click that comes within moments of the focus it brings.
    for (int i = 0; i < 5; ++i) {
        loop.iterate();
        SDL_Delay(10);
    }
    ASSERT_TRUE(test::x_click_and_type("k"));
    for (int i = 0; i < 50 && log.size() < 8; ++i) {
        loop.iterate();
        SDL_Delay(5);
    }
    const std::vector<std::string> want = {"A:button", "B:button", "C:button", "A:touch",
                                           "B:touch",  "C:touch",  "A:key",    "B:key"};
    EXPECT_EQ(log, want);

    // The window's close request ends the loop.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(loop.iterate());
    EXPECT_TRUE(tree.is_quit_requested());
}

}  // namespace
}  // namespace velk
