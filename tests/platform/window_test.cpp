// A real window under X (Xvfb when there is no display).
#include "engine/platform/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/platform/realtime_loop.h"
#include "engine/render/gl_backend.h"
#include "fixtures/scenes/pool_table_scene.h"
#include "xvfb.h"

namespace velk {
namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        bool no_display = false;
        window = test::open_window({384, 216}, &why, &no_display);
        if (no_display) GTEST_SKIP() << "no display for a window: " << why;
        ASSERT_TRUE(window) << why;
    }
    std::unique_ptr<Window> window;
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

// The picture shows the whole table: the dark background at the picture's
// corners, the wood just inside each outer corner of the frame, and the
// cloth in the middle.
void expect_whole_table(const Image& img, const test::PoolTableScene& table) {
    ASSERT_FALSE(img.empty());
    auto bg = [&](int x, int y) {
        glm::u8vec4 p = img.pixel(x, y);
        return p.r < 40 && p.g < 40 && p.b < 40;
    };
    EXPECT_TRUE(bg(1, 1) && bg(img.width - 2, 1) && bg(1, img.height - 2) &&
                bg(img.width - 2, img.height - 2));
    float hx = test::PoolTableScene::LENGTH / 2 + test::PoolTableScene::RAIL * 0.8f;
    float hz = test::PoolTableScene::WIDTH / 2 + test::PoolTableScene::RAIL * 0.8f;
    for (glm::vec3 corner : {glm::vec3(-hx, 0.045f, -hz), glm::vec3(hx, 0.045f, -hz),
                             glm::vec3(-hx, 0.045f, hz), glm::vec3(hx, 0.045f, hz)}) {
        glm::vec2 px = table.camera->unproject_position(corner);
        ASSERT_TRUE(px.x >= 0 && px.y >= 0 && px.x < img.width && px.y < img.height)
            << "corner off the picture at " << px.x << "," << px.y;
        glm::u8vec4 p = img.pixel(int(px.x), int(px.y));
        EXPECT_GT(p.r, 60) << "no wood at " << px.x << "," << px.y;
        EXPECT_GT(p.r, p.b) << "no wood at " << px.x << "," << px.y;
    }
    glm::vec2 mid = table.camera->unproject_position({0, 0, 0});
    glm::u8vec4 cloth = img.pixel(int(mid.x), int(mid.y));
    EXPECT_GT(cloth.g, cloth.r + 40);
}

TEST_F(WindowTest, ShowsTheSceneWholeBeforeAndAfterAResize) {
    EXPECT_FALSE(window->adapter_name().empty());
    EXPECT_EQ(window->size(), glm::ivec2(384, 216));
    SceneTree tree;
    RealtimeLoop loop(tree, *window);
    Viewport main("Main");
    loop.set_main_view(&main);
    std::string err;
    auto table = test::PoolTableScene::load_generated(tree.root(), &err);
    ASSERT_TRUE(table) << err;
    Image first = shot(loop, "velk_window_first.png");
    EXPECT_EQ(first.width, 384);
    expect_whole_table(first, *table);

    glm::ivec2 told{0, 0};
    window->resized.connect([&](glm::ivec2 s) { told = s; });
    window->set_size({640, 360});
    EXPECT_EQ(window->size(), glm::ivec2(640, 360));
    EXPECT_EQ(told, glm::ivec2(640, 360));
    Image second = shot(loop, "velk_window_resized.png");
    EXPECT_EQ(second.width, 640);
    EXPECT_EQ(second.height, 360);
    EXPECT_EQ(main.size(), glm::ivec2(640, 360));
    expect_whole_table(second, *table);

    // The quality levels switch at run time in the window too.
    for (const auto& q : test::QUALITY_LEVELS) {
        test::apply_quality(*table, main, q);
        Image img = shot(loop, "velk_window_quality.png");
        EXPECT_EQ(img.width, 640) << q.name;
        expect_whole_table(img, *table);
        EXPECT_EQ(window->gl_backend().last_stats().internal_size,
                  glm::ivec2(glm::vec2(640, 360) * q.settings.scale))
            << q.name;
    }

    // Mouse capture and vsync switch at run time.
    window->set_mouse_mode(MouseMode::CAPTURED);
    EXPECT_EQ(window->mouse_mode(), MouseMode::CAPTURED);
    loop.iterate();
    window->set_mouse_mode(MouseMode::VISIBLE);
    EXPECT_EQ(window->mouse_mode(), MouseMode::VISIBLE);
    // The reported state follows what the driver accepted.
    bool before = window->vsync();
    bool accepted = window->set_vsync(!before);
    EXPECT_EQ(window->vsync(), accepted ? !before : before);

    // A frame cap holds the loop back: ten frames at 100 per second take at
    // least 90 ms (the first frame starts the count).
    loop.set_max_fps(100);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) loop.iterate();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    loop.set_max_fps(0);

    window->set_fullscreen(true);
    EXPECT_TRUE(window->is_fullscreen());
    loop.iterate();
    window->set_fullscreen(false);
    EXPECT_FALSE(window->is_fullscreen());
    EXPECT_TRUE(loop.iterate());
}

// Without a usable display the window is not made and says why.
TEST(WindowCreate, FailsWithAReasonWhereNoGlWindowCanBeMade) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "this process already started a video driver";
    // SDL's dummy driver has no OpenGL.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string why;
    auto w = Window::create(WindowOptions{}, &why);
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(w, nullptr);
    EXPECT_FALSE(why.empty());
}

// Records the events it sees; with `handle` set it stops them.
struct Recorder : Node {
    std::vector<std::string>* log = nullptr;
    bool handle = false;
    int motions = 0;
    void _input(const InputEvent& ev) override {
        if (std::holds_alternative<MouseMotionEvent>(ev)) ++motions;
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
    // Wait for the pointer to arrive; SDL drops a click that comes within
    // moments of the focus the pointer brings, so let a little time pass.
    for (int i = 0; i < 200 && a->motions == 0; ++i) {
        loop.iterate();
        SDL_Delay(10);
    }
    ASSERT_GT(a->motions, 0) << "the pointer never reached the window";
    for (int i = 0; i < 4; ++i) {
        loop.iterate();
        SDL_Delay(15);
    }
    ASSERT_TRUE(test::x_click_and_type("k"));
    for (int i = 0; i < 300 && log.size() < 8; ++i) {
        loop.iterate();
        SDL_Delay(10);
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
