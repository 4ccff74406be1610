// The background loader: files read as data on a worker thread, nodes made
// only by instantiate on the calling thread, and every status a caller polls.
#include "engine/resource/resource_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "engine/core/paths.h"
#include "engine/render/image.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using Status = ResourceLoader::Status;

// A resource root of its own with a picture and a JSON file, and a gate the
// worker waits at before each file.
class LoaderTest : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes that run at once apart, and
    // remove_all clears what an earlier run with the same id left behind.
    void SetUp() override {
        root = fs::temp_directory_path() / ("velk_loader_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "pics");
        Paths::set_res_root(root);
        Image img;
        img.create(4, 2, {10, 200, 30, 255});
        ASSERT_TRUE(image_io::save_png((root / "pics/a.png").string(), img));
        std::ofstream(root / "b.json") << R"({"x": 1})";
        // Runs before each file is read. It records the file, wakes wait_arrived and then sleeps
        // until the gate lets this file through; the wait gives up the mutex, so the test can go
        // on meanwhile.
        ResourceLoader::set_worker_hook([this](const std::string& file) {
            std::unique_lock lock(m);
            arrived.push_back(file);
            cv.notify_all();
            // File n passes once released is at least n. For the second file arrived.size() is 2,
            // so released must exceed 1. As the count is a running total, a release given before
            // the file arrives is not lost.
            cv.wait(lock, [&] { return released > int(arrived.size()) - 1 || open; });
        });
    }
    // The gate opens first, because a test that stopped early may have left the worker asleep in
    // the hook. The folder goes last, when the loader no longer uses it as its root.
    void TearDown() override {
        open_gate();
        ResourceLoader::_reset();
        Paths::set_res_root({});
        fs::remove_all(root);
    }
    void release_one() {
        std::lock_guard lock(m);
        ++released;
        cv.notify_all();
    }
    // Lets the waiting file and all later ones through. Nothing closes the gate again, but each
    // test gets a fresh fixture.
    void open_gate() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    // Waits (at most 10 s) until the worker stands before its n-th file.
    bool wait_arrived(int n) {
        std::unique_lock lock(m);
        // The condition is checked before sleeping, so an arrival that came earlier counts too.
        // False means the time ran out.
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return int(arrived.size()) >= n; });
    }
    // Polls 1000 times, 10 ms apart, about 10 s. A load that hangs comes back as IN_PROGRESS and
    // fails the caller's check instead of blocking the run. INVALID_RESOURCE also ends the wait.
    Status wait_finished(const std::string& path) {
        for (int i = 0; i < 1000; ++i) {
            Status s = ResourceLoader::load_threaded_get_status(path);
            if (s != Status::IN_PROGRESS) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Status::IN_PROGRESS;
    }
    SceneRecipe recipe(std::vector<std::string> files) {
        SceneRecipe r;
        r.files = std::move(files);
        // Notes the thread of each build, so a test can tell both how often and where nodes were
        // made. "width" is set only when the bundle holds the picture, which proves that loaded
        // data reached the build.
        r.build = [this](const ResourceBundle& b) {
            builds_on.push_back(std::this_thread::get_id());
            auto n = std::make_unique<Node>("Built");
            if (auto t = b.texture("pics/a.png")) n->set_meta("width", t->width());
            return n;
        };
        return r;
    }

    fs::path root;
    // Held by the hook and the gate helpers while they touch arrived, released and open.
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> arrived;
    int released = 0;
    bool open = false;
    std::vector<std::thread::id> builds_on;
};

TEST_F(LoaderTest, UnknownPathsAreRefusedAndReportInvalid) {
    EXPECT_FALSE(ResourceLoader::exists("scenes/none"));
    EXPECT_FALSE(ResourceLoader::load_threaded_request("scenes/none"));
    // Starts at a value the loader would not give, so the 0.0 below shows that the call wrote to
    // it.
    double p = 0.7;
    EXPECT_EQ(ResourceLoader::load_threaded_get_status("scenes/none", &p), Status::INVALID_RESOURCE);
    EXPECT_EQ(p, 0.0);
    EXPECT_EQ(ResourceLoader::load_threaded_get("scenes/none"), nullptr);
    std::string error;
    EXPECT_EQ(ResourceLoader::load("scenes/none", &error), nullptr);
    EXPECT_NE(error.find("no such scene"), std::string::npos) << error;
}

TEST_F(LoaderTest, ProgressGoesFileByFileAndNodesAreMadeOnlyByInstantiate) {
    ResourceLoader::register_scene("scenes/t", recipe({"pics/a.png", "b.json"}));
    ASSERT_TRUE(ResourceLoader::load_threaded_request("scenes/t"));
    // The worker now stands before the first file with nothing read, so the progress must be
    // exactly 0.
    ASSERT_TRUE(wait_arrived(1));
    double p = -1;
    EXPECT_EQ(ResourceLoader::load_threaded_get_status("scenes/t", &p), Status::IN_PROGRESS);
    EXPECT_EQ(p, 0.0);
    // A second request of a running load starts nothing new.
    EXPECT_TRUE(ResourceLoader::load_threaded_request("scenes/t"));
    release_one();
    // Arrival at the second file means the first one is done: 1 of 2 files, 0.5. Without this wait
    // the status could be read while the first is still loading.
    ASSERT_TRUE(wait_arrived(2));
    EXPECT_EQ(ResourceLoader::load_threaded_get_status("scenes/t", &p), Status::IN_PROGRESS);
    EXPECT_DOUBLE_EQ(p, 0.5);
    release_one();
    EXPECT_EQ(wait_finished("scenes/t"), Status::LOADED);
    EXPECT_EQ(ResourceLoader::load_threaded_get_status("scenes/t", &p), Status::LOADED);
    EXPECT_EQ(p, 1.0);
    // Two entries in the recipe's order. A second load started by the repeated request would have
    // added more.
    EXPECT_EQ(arrived, (std::vector<std::string>{"pics/a.png", "b.json"}));
    EXPECT_TRUE(builds_on.empty()) << "the worker made nodes";

    auto scene = ResourceLoader::load_threaded_get("scenes/t");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->bundle().size(), 2);
    ASSERT_NE(scene->bundle().json_text("b.json"), nullptr);
    auto a = scene->instantiate();
    auto b = scene->instantiate();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name(), "Built");
    ASSERT_NE(a->get_meta<int>("width"), nullptr);
    EXPECT_EQ(*a->get_meta<int>("width"), 4);
    // Two calls to instantiate, two builds, both on this thread.
    EXPECT_EQ(builds_on, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
    // Collected: the request is forgotten.
    EXPECT_EQ(ResourceLoader::load_threaded_get_status("scenes/t"), Status::INVALID_RESOURCE);
}

// late.json does not exist yet, so the load fails at its second file.
TEST_F(LoaderTest, AFailedLoadSaysWhichFileAndABlockingLoadCanStillSucceed) {
    open_gate();
    ResourceLoader::register_scene("scenes/t", recipe({"pics/a.png", "late.json"}));
    ASSERT_TRUE(ResourceLoader::load_threaded_request("scenes/t"));
    EXPECT_EQ(wait_finished("scenes/t"), Status::FAILED);
    EXPECT_EQ(ResourceLoader::load_threaded_get("scenes/t"), nullptr);
    // The error text must still be there after load_threaded_get has returned null.
    EXPECT_NE(ResourceLoader::last_error("scenes/t").find("late.json"), std::string::npos)
        << ResourceLoader::last_error("scenes/t");
    // The file is there now: the plain load on this thread reads it.
    std::ofstream(root / "late.json") << "[1, 2]";
    // The earlier failure must not be remembered: this load reads the files anew.
    auto scene = ResourceLoader::load("scenes/t");
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->instantiate(), nullptr);
}

TEST_F(LoaderTest, BadFilesAndAFailingPrepareFailTheLoad) {
    open_gate();
    std::ofstream(root / "broken.json") << "{";
    std::ofstream(root / "broken.glb") << "not a model";
    std::ofstream(root / "notes.txt") << "text";
    struct Case {
        std::vector<std::string> files;
        bool prepare_ok;
        // Text that must appear in the error, so that a load failing for another reason does not
        // pass.
        const char* named;
    };
    for (const Case& c : {Case{{"broken.json"}, true, "not valid JSON"}, Case{{"broken.glb"}, true, "broken.glb"},
                          Case{{"notes.txt"}, true, "no kind"}, Case{{"pics/a.png"}, false, "no table"}}) {
        SceneRecipe r = recipe(c.files);
        // The picture itself loads in the first test, so here only prepare can cause the failure.
        // Its message must reach last_error.
        if (!c.prepare_ok) r.prepare = [](std::string& e) { e = "no table"; return false; };
        // The same name is used in each round, so a new recipe must replace the old one and a
        // failed load must not block the next request.
        ResourceLoader::register_scene("scenes/bad", r);
        ASSERT_TRUE(ResourceLoader::load_threaded_request("scenes/bad"));
        EXPECT_EQ(wait_finished("scenes/bad"), Status::FAILED) << c.named;
        EXPECT_EQ(ResourceLoader::load_threaded_get("scenes/bad"), nullptr);
        EXPECT_NE(ResourceLoader::last_error("scenes/bad").find(c.named), std::string::npos)
            << ResourceLoader::last_error("scenes/bad");
    }
    // A build that gives nothing instantiates nothing.
    SceneRecipe r = recipe({});
    // With no files and no build the load itself still succeeds; only instantiate gives null.
    // Callers have to check both results.
    r.build = nullptr;
    ResourceLoader::register_scene("scenes/empty", r);
    auto scene = ResourceLoader::load("scenes/empty");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->instantiate(), nullptr);
}

}  // namespace
}  // namespace velk
