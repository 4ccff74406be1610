/*
 * Exercises the encrypted file store and the device id through real files in the test temp
 * directory. Each test starts from an emptied folder of its own, writes with the store or with raw
 * bytes, and then judges the result both through the reading call and from what lies on disk. That
 * way the byte layout, the file mode and the replacement of an old file are held fixed along with
 * the round trip.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include "engine/net/device_id.h"
#include "engine/net/secure_file.h"

namespace velk::net {
namespace {

namespace fs = std::filesystem;

// Emptying first matters because the temp directory can outlast a run: a leftover file, or the
// folder that blocks the temporary name further down, would change a later result.
fs::path fresh_dir(const char* name) {
    const fs::path dir = fs::path(testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary | std::ios::trunc) << data; }

TEST(SecureFile, WritesOwnerOnlyAndReadsBackWithThePassPhrase) {
    const fs::path file = fresh_dir("secure_file") / "session.dat";
    const std::string plain = R"({"endpoint":"https://h","refresh":"r.e.f"})";
    std::string error;
    ASSERT_TRUE(SecureFile::write(file.string(), "pass", plain, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string raw = slurp(file);
    EXPECT_EQ(raw.substr(0, 4), "SES1");
    // The parts are 4 bytes of magic, 16 of salt, 12 of nonce, a ciphertext as long as the plain
    // text and a 16 byte tag, so a file is 48 bytes longer than its content.
    EXPECT_EQ(raw.size(), 4 + 16 + 12 + plain.size() + 16);
    EXPECT_EQ(raw.find("refresh"), std::string::npos);
    EXPECT_EQ(SecureFile::read(file.string(), "pass"), plain);
    EXPECT_FALSE(SecureFile::read(file.string(), "Pass"));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    // A second write replaces the file whole, with fresh salt and nonce.
    ASSERT_TRUE(SecureFile::write(file.string(), "pass", plain));
    EXPECT_NE(slurp(file), raw);
}

TEST(SecureFile, AnyDamageReadsAsNothing) {
    const fs::path dir = fresh_dir("secure_file_damage");
    const fs::path good = dir / "good.dat";
    ASSERT_TRUE(SecureFile::write(good.string(), "pass", "secret"));
    const std::string raw = slurp(good);
    // A flipped byte in the magic, the salt, the nonce, the ciphertext or the tag.
    for (std::size_t i : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{19}, std::size_t{20},
                          std::size_t{31}, std::size_t{32}, std::size_t{37}, raw.size() - 16, raw.size() - 1}) {
        // "secret" has 6 bytes, so the file has 54, and the offsets hit the first and last byte of
        // each part: 0 and 3, 4 and 19, 20 and 31, 32 and 37, 38 and 53.
        std::string bad = raw;
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        spit(dir / "bad.dat", bad);
        EXPECT_FALSE(SecureFile::read((dir / "bad.dat").string(), "pass")) << "byte " << i;
    }
    spit(dir / "short.dat", raw.substr(0, raw.size() - 1));
    EXPECT_FALSE(SecureFile::read((dir / "short.dat").string(), "pass"));
    spit(dir / "empty.dat", "");
    EXPECT_FALSE(SecureFile::read((dir / "empty.dat").string(), "pass"));
    EXPECT_FALSE(SecureFile::read((dir / "missing.dat").string(), "pass"));
}

TEST(SecureFile, AFailedWriteKeepsTheOldFile) {
    const fs::path dir = fresh_dir("secure_file_fail");
    std::string error;
    EXPECT_FALSE(SecureFile::write((dir / "no" / "such" / "dir.dat").string(), "p", "x", &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);
    const fs::path file = dir / "kept.dat";
    ASSERT_TRUE(SecureFile::write(file.string(), "p", "old"));
    // The inner folder keeps the blocked name non-empty, so a plain remove cannot clear it either.
    fs::create_directories(file.string() + ".tmp/blocker");  // the temporary name is taken by a folder
    EXPECT_FALSE(SecureFile::write(file.string(), "p", "new", &error));
    EXPECT_EQ(SecureFile::read(file.string(), "p"), std::string("old"));
}

TEST(DeviceId, TheMachineIdElseOneKeptRandomId) {
    const fs::path dir = fresh_dir("device_id");
    // The trailing newline must not become part of the id.
    spit(dir / "machine-id", "0123456789abcdef0123456789abcdef\n");
    EXPECT_EQ(device_id((dir / "machine-id").string(), (dir / "kept").string()), "0123456789abcdef0123456789abcdef");

    spit(dir / "bad-id", "not an id\n");
    const std::string made = device_id((dir / "bad-id").string(), (dir / "kept").string());
    EXPECT_EQ(made.size(), 32u);
    EXPECT_EQ(device_id((dir / "missing").string(), (dir / "kept").string()), made);  // kept across starts
}

}  // namespace
}  // namespace velk::net
