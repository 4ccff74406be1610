// The window tests' private X server: test processes started side by side
// never share a display, and a test process that crashes takes its server
// with it and leaves no one holding its output open.
#include "xvfb.h"

#include <gtest/gtest.h>
// After the test framework: Xlib defines names it uses.
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velk::test {
namespace {

// Reads what a pipe brings until it closes; false when it is still open after the time.
bool read_to_end(int fd, std::string* out, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 end - std::chrono::steady_clock::now())
                                 .count());
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) continue;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) return true;
        if (n > 0) out->append(buf, std::size_t(n));
    }
}

bool server_answers(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

TEST(XvfbForTests, ProcessesSideBySideGetDisplaysOfTheirOwn) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
    constexpr int N = 4;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> kids;
    std::vector<int> reads;
    for (int i = 0; i < N; ++i) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(out[0]);
            close(go[1]);
            {
                Xvfb x;
                const std::string line = (x.ok() ? x.display() : "failed: " + x.error()) + "\n";
                (void)!write(out[1], line.data(), line.size());
                close(out[1]);
                // Every server stays up until all of them have started.
                char c;
                (void)!read(go[0], &c, 1);
            }
            _exit(0);
        }
        close(out[1]);
        kids.push_back(pid);
        reads.push_back(out[0]);
    }
    close(go[0]);
    std::set<std::string> displays;
    for (int fd : reads) {
        std::string line;
        EXPECT_TRUE(read_to_end(fd, &line, 30000)) << "a server did not start in time";
        close(fd);
        EXPECT_EQ(line.rfind(":", 0), 0u) << line;
        displays.insert(line);
    }
    EXPECT_EQ(displays.size(), std::size_t(N)) << "two processes were given one display";
    close(go[1]);
    for (pid_t pid : kids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

TEST(XvfbForTests, ACrashedTestProcessTakesItsServerAlong) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/Xvfb";
    // The child's output is a pipe, as under the test runner.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[1]);
        auto* x = new Xvfb();  // never destroyed: the process dies first
        const std::string line = (x->ok() ? x->display() : "failed: " + x->error()) + "\n";
        (void)!write(1, line.data(), line.size());
        raise(SIGKILL);
        _exit(1);
    }
    close(out[1]);
    std::string text;
    EXPECT_TRUE(read_to_end(out[0], &text, 30000)) << "the output stayed open after the crash: " << text;
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    const std::string display = text.substr(0, text.find('\n'));
    ASSERT_EQ(display.rfind(":", 0), 0u) << text;
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = !server_answers(display);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone) << "the server on " << display << " outlived its test process";
}

}  // namespace
}  // namespace velk::test
