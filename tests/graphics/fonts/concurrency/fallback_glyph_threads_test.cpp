// Two threads measuring UTF-8 text generate fallback glyphs for the same font at once: each
// code point is rendered once and both threads get the same glyph.
#include <thread>
#include <vector>

#include "font_test_env.h"

using font_test::FontTest;

TEST_F(FontTest, TwoThreadsGenerateFallbackGlyphsSafely) {
    UseFallbackFont();
    FontRecord* font = BX_Graphics_LoadFont(PutUtf8Font("u.mft", {'a'}, 16).c_str());
    constexpr int kCount = 40;
    std::vector<FontGlyph*> seen[2];
    auto measure = [&](int who) {
        for (int i = 0; i < kCount; ++i) {
            FontGlyph* glyph = BXI_FindFontGlyph(font, 0x410 + static_cast<uint32_t>(i));
            seen[who].push_back(glyph);
            if (glyph) {
                volatile int advance = glyph->advance;  // what measuring reads
                (void)advance;
            }
        }
    };
    std::thread first(measure, 0), second(measure, 1);
    first.join();
    second.join();
    EXPECT_EQ(BXI_GetGlobalGlyphCount(font), kCount);
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (int i = 0; i < kCount; ++i) {
        ASSERT_NE(seen[0][i], nullptr);
        EXPECT_EQ(seen[0][i], seen[1][i]);
        EXPECT_EQ(seen[0][i]->code_point, 0x410u + i);
    }
}
