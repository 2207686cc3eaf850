// The stored local scores: any file bytes, scrambled or plain, go through the XML reader into a
// database, and every node is read as a score. A score never holds more than its record: texts
// end inside their fields, details stay within 188 bytes and the rest of them zero, and the
// points agree with the C library's reading of the same text, clamped to 32 bits.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/data_manager.h"
#include "data/scrambled_data.h"
#include "data/xml_reader.h"
#include "extensions/local_leaderboards.h"
#include "fuzz_support.h"

namespace {

bool EndsInside(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

int32_t ReferencePoints(const char* text) {
    if (!text) return 0;
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void CheckScore(const DMNode* node, uint32_t number) {
    LeaderboardScore score;
    std::memset(&score, 0xA5, sizeof(score));
    BXI_DecodeLocalScore(&score, node, number);
    FuzzCheck(EndsInside(score.player_id, sizeof(score.player_id)));
    FuzzCheck(EndsInside(score.player_name, sizeof(score.player_name)));
    FuzzCheck(score.rank == 0 && score.time == 0);
    FuzzCheck(score.details_length >= 0 && score.details_length <= BX_LEADERBOARD_DETAILS_SIZE);
    for (int i = score.details_length; i < BX_LEADERBOARD_DETAILS_SIZE; ++i) FuzzCheck(score.details[i] == 0);
    FuzzCheck(score.points == ReferencePoints(node->GetValue("points")));
    const char* player = node->GetValue("player");
    FuzzCheck(std::strncmp(score.player_name, player ? player : "", sizeof(score.player_name) - 1) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    if (size > (1u << 16)) return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    int length = static_cast<int>(size);
    // As the XML reader opens a file: scrambled text is descrambled first, and a damaged
    // scrambled file is not read at all.
    char* plain = nullptr;
    if (BXI_IsScrambledData(bytes, length)) {
        plain = BXI_DescrambleData(bytes, length, &length);
        if (!plain) return 0;
        bytes = plain;
    }
    XMLReader reader;
    DMDatabase database(BX_LEADERBOARDS_DB_PATH);
    if (reader.OpenText(bytes, length) && database.ReadXMLBlocks(&reader)) {
        uint32_t number = 0;
        for (int a = 0; a < database.arrays.Count(); ++a)
            for (int n = 0; n < database.arrays[a]->nodes.Count(); ++n) CheckScore(database.arrays[a]->nodes[n], ++number);
    }
    std::free(plain);
    return 0;
}
