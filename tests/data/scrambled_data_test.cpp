// Scrambled data files: the engine's reader and writer against files made by an independent
// python implementation of the format (fixtures, and natively the script itself), and the
// checks that refuse damaged files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "data/scrambled_data.h"
#include "data/xml_reader.h"
#include "fixture_files.h"
#include "support/report_recorder.h"

namespace {

// Releases a buffer that the data functions hand over to their caller. A null pointer is fine, as
// free ignores it.
struct Freed {
    char* data;
    ~Freed() { std::free(data); }
};

std::string Scramble(const std::string& plain) {
    Freed out{BXI_ScrambleData(plain.data(), static_cast<int>(plain.size()))};
    EXPECT_NE(out.data, nullptr);
    // A scrambled file is the header plus as many bytes as the plain text, so the size can be
    // computed here. The string is built before out frees the buffer.
    return out.data ? std::string(out.data, plain.size() + BX_SCRAMBLED_HEADER_SIZE) : std::string();
}

// Null result as "<refused>".
std::string Descramble(const std::string& file) {
    // Starts at -1 so that the 0 expected after a refusal must have been written by the call.
    int length = -1;
    Freed out{BXI_DescrambleData(file.data(), static_cast<int>(file.size()), &length)};
    if (!out.data) {
        EXPECT_EQ(length, 0);
        return "<refused>";
    }
    EXPECT_EQ(out.data[length], 0) << "the payload is zero-terminated";
    return std::string(out.data, static_cast<size_t>(length));
}

// Least significant byte first: 01 02 00 00 gives 1 + 2 * 256 = 513. The cast through uint8_t
// keeps a byte of 0x80 or more from being sign-extended into the higher bits.
uint32_t U32At(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}

void SetU32At(std::string& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string RandomBytes(std::mt19937& random, size_t n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

TEST(ScrambledData, MatchesTheIndependentImplementation) {
    std::string plain = ReadFixture("leaderboards-db.xml");
    std::string python_made = ReadFixture("leaderboards-db-scrambled.dat");
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(Scramble(plain), python_made);
    EXPECT_EQ(Descramble(python_made), plain);
}

TEST(ScrambledData, RoundTripsAnyText) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (size_t n : {0u, 1u, 12u, 13u, 14u, 27u, 255u, 256u, 4099u}) {
        SCOPED_TRACE(n);
        std::string plain = RandomBytes(random, n);
        std::string file = Scramble(plain);
        ASSERT_EQ(file.size(), n + 22);
        // Header layout: 14 bytes of magic, counting the literal's closing zero, then the length
        // at 14 and the checksum at 18, four bytes each, 22 in all.
        EXPECT_EQ(std::memcmp(file.data(), "YMDBJO_EYPOVD", 14), 0);
        EXPECT_EQ(U32At(file, 14), n);
        EXPECT_TRUE(BXI_IsScrambledData(file.data(), static_cast<int>(file.size())));
        EXPECT_EQ(Descramble(file), plain);
    }
}

TEST(ScrambledData, EmptyTextIsTheHeaderAloneAndReadsAsAnEmptyDocument) {
    std::string file = Scramble("");
    ASSERT_EQ(file.size(), 22u);
    EXPECT_EQ(U32At(file, 14), 0u);
    EXPECT_EQ(U32At(file, 18), 0u);
    // An empty payload is a valid result and differs from a refusal; it is the XML reader that
    // then rejects the text for want of its first line.
    EXPECT_EQ(Descramble(file), "");

    ReportRecorder recorder;
    XMLReader reader;
    EXPECT_FALSE(reader.OpenText("", 0));
    EXPECT_EQ(recorder.Count(ReportRecorder::kPopup, "XML document needs to start with line like"), 1);
}

// Each row damages a fresh copy of one good file. Header damage hits the length at 14 or the
// checksum at 18; payload offsets count from 22.
TEST(ScrambledData, RefusesDamagedFiles) {
    const std::string plain = "<?xml version=\"1.0\"?><root><array id=\"a\"><node v=\"1\"/></array></root>";
    const std::string good = Scramble(plain);
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        bool read;  // still read (as scrambled)
    } cases[] = {
        {"unchanged", [](std::string&) {}, true},
        {"a byte appended", [](std::string& f) { f.push_back('x'); }, false},
        {"last byte cut", [](std::string& f) { f.pop_back(); }, false},
        {"a payload byte changed", [](std::string& f) { f[22 + 9] ^= 0x10; }, false},
        {"the last payload byte changed", [](std::string& f) { f.back() ^= 1; }, false},
        // The first byte has weight 0 in the checksum.
        {"the first payload byte changed", [](std::string& f) { f[22] ^= 0x10; }, true},
        {"checksum changed", [](std::string& f) { f[18] ^= 1; }, false},
        {"length one larger", [](std::string& f) { SetU32At(f, 14, U32At(f, 14) + 1); }, false},
        {"length 2^32 - 1", [](std::string& f) { SetU32At(f, 14, 0xFFFFFFFFu); }, false},
        {"length 0 with a payload", [](std::string& f) { SetU32At(f, 14, 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = good;
        c.damage(file);
        // Recognition does not look at the length or the checksum, so a damaged file still counts
        // as scrambled and is refused instead of being read as plain text.
        ASSERT_TRUE(BXI_IsScrambledData(file.data(), static_cast<int>(file.size())));
        std::string result = Descramble(file);
        EXPECT_EQ(result != "<refused>", c.read);
    }
}

TEST(ScrambledData, ShortOrForeignTextsArePlain) {
    // The explicit count of 14 keeps the closing zero, which a string built from the literal alone
    // would lose.
    const std::string magic("YMDBJO_EYPOVD\0", 14);
    // The first row is one byte short of a header, 14 + 7 = 21. The second is long enough, 14 + 8
    // = 22, so there only the missing zero byte decides.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"21 bytes beginning with the magic", magic + std::string(7, 'a')},
        {"magic without its zero byte", std::string("YMDBJO_EYPOVDx") + std::string(8, '\0')},
        {"plain XML", "<?xml version=\"1.0\"?><root></root>"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(BXI_IsScrambledData(c.bytes.data(), static_cast<int>(c.bytes.size())));
        EXPECT_EQ(Descramble(c.bytes), "<refused>");
    }
}

TEST(ScrambledData, PythonReadsWhatTheEngineWrites) {
    std::string tool = std::string(BRAXO_DATA_TESTS) + "/scrambled_tool.py";
    if (RunNativeCommand("python3 -c pass") != 0) GTEST_SKIP() << "python3 cannot be run from this build";
    TempFolder folder;
    std::mt19937 random(11);
    // The 300 random bytes behind the XML show that the payload may hold arbitrary bytes, not only
    // text.
    std::string plain = ReadFixture("prog.xml") + RandomBytes(random, 300);
    ASSERT_TRUE(WriteBytes(folder.path() + "/engine.dat", Scramble(plain)));
    ASSERT_EQ(RunNativeCommand("python3 '" + tool + "' descramble '" + folder.path() + "/engine.dat' '" +
                               folder.path() + "/plain.txt'"),
              0);
    EXPECT_EQ(ReadBytes(folder.path() + "/plain.txt"), plain);

    std::string damaged = Scramble(plain);
    // Offset 40 is 18 bytes into the payload, behind the 22-byte header, so the checksum is what
    // catches the change.
    damaged[40] ^= 4;
    ASSERT_TRUE(WriteBytes(folder.path() + "/damaged.dat", damaged));
    EXPECT_EQ(RunNativeCommand("python3 '" + tool + "' descramble '" + folder.path() + "/damaged.dat' '" +
                               folder.path() + "/out.txt' 2>/dev/null"),
              1)
        << "both implementations refuse the same damage";
}

}  // namespace
