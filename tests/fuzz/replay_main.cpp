// Replays seeds and regression inputs through one reader on the normal build:
// each must be read or refused with a reason, and a good file must read after
// each of them (a bad input leaves nothing behind that spoils the next read).
//   fuzz_replay_<name> --good FILE DIR_OR_FILE...
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace fs = std::filesystem;

namespace {

// An empty file gives an empty vector, so read() gets size 0 with a pointer that may be null.
std::vector<std::uint8_t> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    std::string good;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A --good without a file after it falls through, is looked up as an input and normally
        // ends in exit code 2.
        if (arg == "--good" && i + 1 < argc) {
            good = argv[++i];
            continue;
        }
        // With an error code these queries return false for a path that cannot be examined, where
        // the plain overloads may throw.
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(arg))
                if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
            // Directory order is unspecified; sorting makes runs comparable. Folders keep their
            // order on the command line, and subfolders are not entered.
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (fs::is_regular_file(arg, ec)) {
            inputs.emplace_back(arg);
        } else {
            std::fprintf(stderr, "replay: no such input %s\n", arg.c_str());
            return 2;
        }
    }
    if (good.empty() || !fs::is_regular_file(good)) {
        std::fprintf(stderr, "replay: give a readable --good file\n");
        return 2;
    }
    // Runs once, after the arguments have been accepted and before the first read, as the targets
    // require.
    velk::fuzz::init();
    const std::vector<std::uint8_t> good_bytes = bytes_of(good);
    int failures = 0, read = 0, refused = 0;
    for (const fs::path& p : inputs) {
        const std::vector<std::uint8_t> bytes = bytes_of(p);
        const velk::fuzz::Outcome o = velk::fuzz::read(bytes.data(), bytes.size());
        if (o.read) {
            ++read;
            std::printf("read     %s\n", p.filename().c_str());
        } else {
            ++refused;
            std::printf("refused  %s: %s\n", p.filename().c_str(), o.error.substr(0, 160).c_str());
            if (o.error.empty()) {
                std::printf("FAIL     %s was refused without a reason\n", p.c_str());
                ++failures;
            }
        }
        // Repeated after each input, so a spoiled state is reported next to the input that came
        // just before. One input can count as two failures: refused without a reason, and the good
        // file refused after it.
        const velk::fuzz::Outcome after = velk::fuzz::read(good_bytes.data(), good_bytes.size());
        if (!after.read) {
            std::printf("FAIL     after %s the good file %s is refused: %s\n", p.c_str(), good.c_str(),
                        after.error.c_str());
            ++failures;
        }
    }
    std::printf("replay: %zu inputs, %d read, %d refused, %d failures\n", inputs.size(), read, refused, failures);
    // An empty folder yields no failures, so without this test a run that replayed nothing would
    // pass.
    if (inputs.empty()) {
        std::printf("FAIL     no inputs\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
