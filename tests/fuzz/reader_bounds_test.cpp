// Inputs far larger than any real file: each reader refuses them with a
// reason (reading no more than its limit) and keeps what it held.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/render/gltf_loader.h"
#include "engine/render/image.h"
#include "game/app_settings.h"
#include "game/ini_file.h"
#include "game/ui/po_catalogue.h"
#include "physics/error_log.h"
#include "physics/table_layout.h"
#include "settings/temp_dir.h"

namespace velk {
namespace {

using test::TempDir;

// Writes `count` copies of `piece` between `head` and `tail`, in large blocks.
void write_repeated(const std::string& path, const std::string& head, const std::string& piece,
                    std::size_t count, const std::string& tail) {
    std::ofstream out(path, std::ios::binary);
    out << head;
    // Joining 4096 copies once keeps the number of stream writes small. A count of 1,000,000
    // becomes 244 blocks and 576 single pieces.
    std::string block;
    for (std::size_t i = 0; i < 4096; ++i) block += piece;
    for (std::size_t i = 0; i < count / 4096; ++i) out << block;
    for (std::size_t i = 0; i < count % 4096; ++i) out << piece;
    out << tail;
}

TEST(ReaderBounds, HundredMegabyteSettingsFileReadsAsDefaultsWithAReason) {
    TempDir dir;
    const std::string path = dir.file("settings.cfg");
    // The file opens with a well-formed master=50.0, so a reader that used the part below its
    // limit would be caught: the store must answer 100.0 further down, not 50.0.
    write_repeated(path, "[audio]\nmaster=50.0\n", "[game]\ndifficulty=2\n", 100'000'000 / 21, "");
    std::string why;
    EXPECT_FALSE(IniFile::load(path, nullptr, &why).has_value());
    EXPECT_NE(why.find("larger than 1048576 bytes"), std::string::npos) << why;

    Paths::set_user_data_dir(dir.path().string());
    AppSettings::set_path(path);
    // Emptied first, so that the warning found below can only come from the read that follows.
    ErrorLog::clear();
    ErrorLog::set_echo(false);
    EXPECT_EQ(AppSettings::get_real(AppSettings::MASTER), 100.0);
    EXPECT_TRUE(ErrorLog::contains(LogLevel::WARNING, "larger than 1048576 bytes; the defaults are used"));
}

// No time is measured here; a search through all earlier entries for each new one would show as a
// very slow run. What is asserted is that no entry gets lost.
TEST(ReaderBounds, SettingsFileOfManyEntriesReadsInLinearTime) {
    // Just under the limit, every line a new entry: read whole, nothing dropped.
    std::string text;
    std::size_t n = 0;
    // A round adds about 15 bytes, so stopping 64 short of the limit leaves room for the last one.
    // The headers cycle through 97 names while the keys never repeat.
    for (; text.size() < IniFile::MAX_FILE_BYTES - 64; ++n)
        text += "[s" + std::to_string(n % 97) + "]\nk" + std::to_string(n) + "=1\n";
    std::vector<std::string> bad;
    const IniFile file = IniFile::parse(text, &bad);
    EXPECT_TRUE(bad.empty());
    std::size_t entries = 0;
    for (const auto& s : file.sections()) entries += s.entries.size();
    // Each section is opened again and again, and a repeated header must continue the earlier
    // section instead of starting a second one.
    EXPECT_EQ(file.sections().size(), 97u);
    EXPECT_EQ(entries, n);
    // Round 5 wrote k5 under s5, since 5 % 97 is 5.
    EXPECT_NE(file.get("s5", "k5"), nullptr);
}

TEST(ReaderBounds, CatalogueOfAMillionEntriesIsRefused) {
    TempDir dir;
    const std::string path = dir.file("xx.po");
    // A million entries of 34 bytes make about 34 MB, against a limit of 4 MB.
    write_repeated(path, "msgid \"\"\nmsgstr \"\"\n\n", "msgid \"MENU_KEY\"\nmsgstr \"A text\"\n\n", 1'000'000, "");
    std::vector<std::string> errors;
    EXPECT_FALSE(PoCatalogue::load(path, &errors).has_value());
    // A single error shows that the file was refused as a whole, without complaints about its
    // repeated entries. ASSERT, because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("larger than 4194304 bytes"), std::string::npos) << errors[0];
}

TEST(ReaderBounds, DamagedFilesReportTheirFirstProblemsOnly) {
    std::string garbage;
    for (int i = 0; i < 10'000; ++i) garbage += "garbage\n";
    std::vector<std::string> bad;
    IniFile::parse(garbage, &bad);
    const std::string& po = garbage;
    std::vector<std::string> errors;
    PoCatalogue::parse(po, &errors);
    for (const auto* list : {&bad, &errors}) {
        ASSERT_EQ(list->size(), 51u);
        EXPECT_NE(list->back().find("more"), std::string::npos) << list->back();
    }
}

TEST(ReaderBounds, LayoutOfAMillionSegmentsIsRefusedAndTheLayoutKept) {
    TempDir dir;
    const std::string path = dir.file("layout.json");
    // The tail brings a last segment without a comma and closes the brackets, so the text is
    // well-formed JSON and its size of about 22 MB is what gets it refused.
    write_repeated(path,
                   "{\"ball_radius\":0.037835,\"contact_height\":0.04,\"contact_sin_theta\":0.05,\"nose_x\":1.27,"
                   "\"nose_y\":0.635,\"pockets\":[],\"cushions\":[{\"inward\":[0,1],\"points\":[],\"segments\":[",
                   "{\"a\":[0,0],\"b\":[1,0]},", 1'000'000, "{\"a\":[0,0],\"b\":[1,0]}]}]}");
    std::vector<std::string> texts;
    auto previous = set_error_sink([&](std::string_view t) { texts.emplace_back(t); });
    TableLayout layout = TableLayout::load_default();
    // Taken before the loads: a refused file must leave the default segments in place, neither
    // cleared nor added to.
    const std::size_t segments = layout.segments.size();
    EXPECT_FALSE(layout.load_json(path));
    EXPECT_EQ(layout.segments.size(), segments);
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find("larger than 4194304 bytes"), std::string::npos) << texts.back();

    // Nesting far deeper than a layout is refused too, before it is built.
    std::ofstream(path) << std::string(100'000, '[') << std::string(100'000, ']');
    // These 200,000 bytes are well under the size limit, so here it is the depth check that has to
    // answer.
    EXPECT_FALSE(layout.load_json(path));
    EXPECT_NE(texts.back().find("nested deeper than 32 levels"), std::string::npos) << texts.back();
    EXPECT_EQ(layout.segments.size(), segments);
    // The sink holds a reference to texts, which is about to be destroyed, so the earlier sink
    // goes back in.
    set_error_sink(previous);
}

// A binary glTF of the given JSON and binary chunk.
std::vector<unsigned char> glb(std::string json, std::size_t bin_size) {
    while (json.size() % 4) json += ' ';
    std::vector<unsigned char> out;
    // Writes the low byte first whatever the machine's own order, as the format wants: 2 becomes
    // 2, 0, 0, 0.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    // 12 bytes of file header and 8 bytes of header for each chunk. "{}" is padded to four bytes,
    // so without a binary chunk the total is 24.
    const std::size_t total = 12 + 8 + json.size() + (bin_size ? 8 + bin_size : 0);
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    u32(2);
    u32(std::uint32_t(total));
    u32(std::uint32_t(json.size()));
    // Chunk types are four letters read as a little-endian number: this one is "JSON", the one
    // below "BIN" and a zero byte.
    u32(0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    if (bin_size) {
        u32(std::uint32_t(bin_size));
        u32(0x004E4942);
        out.resize(out.size() + bin_size, 0);
    }
    return out;
}

TEST(ReaderBounds, ModelsClaimingHugeBuffersAreRefused) {
    TempDir dir;
    const std::string head = R"({"asset":{"version":"2.0"},"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)";
    // The numbers are picked for where arithmetic wraps. 4294967296 is 2^32, which is 0 in 32
    // bits. 2^62 elements of 12 bytes are 3 * 2^64 bytes, which is 0 in 64 bits, so an unchecked
    // product would seem to fit the 64-byte view.
    struct Case {
        const char* what;
        std::string json;
        std::size_t bin;
    } cases[] = {
        {"a 4 GB buffer", head + R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],
            "bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[{"byteLength":4294967296}]})", 64},
        {"a 4 GB buffer in a file beside it", head + R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],
            "bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[{"byteLength":4294967296,"uri":"big.bin"}]})", 0},
        {"a count of 2^62 elements", head + R"("accessors":[{"bufferView":0,"componentType":5126,"count":4611686018427387904,"type":"VEC3"}],
            "bufferViews":[{"buffer":0,"byteLength":64}],"buffers":[{"byteLength":64}]})", 64},
        {"an offset that wraps round", head + R"("accessors":[{"bufferView":0,"byteOffset":18446744073709551600,"componentType":5126,"count":1,"type":"VEC3"}],
            "bufferViews":[{"buffer":0,"byteLength":64}],"buffers":[{"byteLength":64}]})", 64},
    };
    // Each case overwrites the same file. The temporary stream closes at the end of its statement,
    // so load() sees all the bytes, and a new error string ties the reason to this case.
    for (const Case& c : cases) {
        const std::string path = dir.file("model.glb");
        const std::vector<unsigned char> bytes = glb(c.json, c.bin);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ModelData model;
        std::string error;
        EXPECT_FALSE(gltf_loader::load(path, model, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // A binary header whose JSON chunk claims 4 GB.
    std::vector<unsigned char> bytes = glb("{}", 0);
    const std::uint32_t huge = 0xFFFFFFF0u;
    // Offset 12 is the JSON chunk's length, after the magic, the version and the total. With the
    // 20 bytes that precede the chunk's data, 0xFFFFFFF0 wraps to 4 in 32 bits.
    std::memcpy(bytes.data() + 12, &huge, 4);
    const std::string path = dir.file("claims.glb");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ModelData model;
    std::string error;
    EXPECT_FALSE(gltf_loader::load(path, model, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ReaderBounds, PicturesClaimingHugeSizesAreRefusedBeforeDecoding) {
    TempDir dir;
    // A PNG header (signature and IHDR) claiming 16000 x 16000 pixels, no data.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 0, 0x3E, 0x80, 0, 0, 0x3E, 0x80, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    const std::string path = dir.file("big.png");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    Image image;
    std::string error;
    // 0x3E80 is 16000. At four bytes a pixel the picture would take 1,024,000,000 bytes, while the
    // input has 33; the message must name the claimed size, not the missing data.
    EXPECT_FALSE(image_io::load_png(path, image, &error));
    EXPECT_NE(error.find("claims 16000 x 16000"), std::string::npos) << error;
    // Cleared, so that the next search cannot succeed on the text of the file read.
    error.clear();
    EXPECT_FALSE(image_io::load_png_memory(png, sizeof png, image, &error));
    EXPECT_NE(error.find("claims 16000 x 16000"), std::string::npos) << error;

    // An EXR whose data window claims 30000 x 30000 pixels.
    FloatImage small;
    // A small valid EXR is saved first and only its window numbers are patched, which leaves the
    // rest of the header well-formed.
    small.width = 2;
    small.height = 2;
    small.pixels.assign(16, 0.5f);
    const std::string exr = dir.file("big.exr");
    ASSERT_TRUE(image_io::save_exr(exr, small, &error)) << error;
    std::string bytes;
    {
        std::ifstream in(exr, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const char* window : {"dataWindow", "displayWindow"}) {
        const std::size_t at = bytes.find(window);
        ASSERT_NE(at, std::string::npos);
        // name, type "box2i", size 16, then xmin ymin xmax ymax
        const std::size_t values = at + std::strlen(window) + 1 + 6 + 4;
        // The maximum corner is inclusive: 29999 - 0 + 1 gives the 30000 that the message must
        // name.
        const std::int32_t box[4] = {0, 0, 29999, 29999};
        std::memcpy(&bytes[values], box, sizeof box);
    }
    std::ofstream(exr, std::ios::binary) << bytes;
    FloatImage out;
    error.clear();
    EXPECT_FALSE(image_io::load_exr(exr, out, &error));
    EXPECT_NE(error.find("claims 30000 x 30000"), std::string::npos) << error;
}

}  // namespace
}  // namespace velk
