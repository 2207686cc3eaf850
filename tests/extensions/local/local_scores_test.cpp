// Reading a stored score node: names, points and details as a hand-edited file may hold them.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_manager.h"
#include "extensions/local_leaderboards.h"

namespace {

// Writes count rising numbers separated by single spaces: Numbers(3, 5) gives "5 6 7".
std::string Numbers(int count, int first) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::to_string(first + i);
    return text;
}

// The bytes that Numbers with the same arguments should decode to. Values wrap at 256: from 100
// on, 188 of them run up to 255 and then from 0 to 31.
std::vector<int> Bytes(int count, int first) {
    std::vector<int> bytes;
    for (int i = 0; i < count; ++i) bytes.push_back((first + i) & 0xFF);
    return bytes;
}

TEST(LocalScoreDecoding, FillsTheRecordFromTheStoredValues) {
    const std::string long_name(70, 'n');
    const std::string numbers_188 = Numbers(188, 100);
    const std::string numbers_189 = Numbers(189, 100);
    // Numbers saturate at the limits of int, and details then keep the low byte: 300 gives 44, -1
    // gives 255, and 99999999999 becomes INT_MAX and gives 255. A leading or doubled space adds a
    // 0, a trailing one adds nothing. A list of 189 numbers is dropped whole instead of being cut
    // to 188, while a name is cut to 63 characters.
    const struct {
        const char* player;
        const char* points;
        const char* data;
        std::string name;
        int expected_points;
        std::vector<int> details;
    } cases[] = {
        {"2024-03-01 18:42", "12450", "1 2 300", "2024-03-01 18:42", 12450, {1, 2, 44}},
        {nullptr, nullptr, nullptr, "", 0, {}},
        {long_name.c_str(), "-7", "", std::string(63, 'n'), -7, {}},
        {"p", " \t+42abc", "5", "p", 42, {5}},
        {"p", "abc", "1  2", "p", 0, {1, 0, 2}},
        {"p", "99999999999", "1 2 ", "p", INT_MAX, {1, 2}},
        {"p", "-99999999999", " 5", "p", INT_MIN, {0, 5}},
        {"p", "2147483647", "-1 256 x 99999999999", "p", INT_MAX, {255, 0, 0, 255}},
        {"p", "1", numbers_188.c_str(), "p", 1, Bytes(188, 100)},
        {"p", "1", numbers_189.c_str(), "p", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data ? c.data : "(no data)").substr(0, 40));
        DMNode node(nullptr);
        // A null in the table leaves the attribute out, which is a different case from an
        // attribute with empty text.
        if (c.player) node.SetValue("player", c.player);
        if (c.points) node.SetValue("points", c.points);
        if (c.data) node.SetValue("data", c.data);
        LeaderboardScore score;
        // Fills the record with a known byte, so any field the decoder leaves untouched shows up
        // below, including the rest of the name behind its terminator.
        std::memset(&score, 0x5A, sizeof(score));
        // The entry number becomes the player id as lowercase hex without a prefix, so 0x2bc reads
        // "2bc".
        BXI_DecodeLocalScore(&score, &node, 0x2bc);

        EXPECT_EQ(std::string(score.player_name), c.name);
        EXPECT_EQ(score.points, c.expected_points);
        EXPECT_STREQ(score.player_id, "2bc");
        EXPECT_EQ(score.rank, 0);
        EXPECT_EQ(score.time, 0);
        // Must end the test on a mismatch, because the loop below uses the decoded length to index
        // the expected bytes.
        ASSERT_EQ(score.details_length, static_cast<int>(c.details.size()));
        for (int i = 0; i < 188; ++i)
            ASSERT_EQ(score.details[i], i < score.details_length ? c.details[static_cast<size_t>(i)] : 0) << i;
        // Nothing of the record is left from before.
        EXPECT_EQ(std::string(score.player_name, sizeof(score.player_name)).find('\x5A'), std::string::npos);
    }
}

}  // namespace
