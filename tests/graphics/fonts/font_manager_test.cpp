// The font table and its counts, fallback glyphs from the global font, glyph checks of texts
// and the font upload queue.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "font_test_env.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "support/report_recorder.h"

using font_test::FontTest;

TEST_F(FontTest, GetFontCountsOnceLoadFontEveryTimeAndBangNamesNever) {
    FontRecord* got = BX_Graphics_GetFont("a.mft");
    ASSERT_NE(got, nullptr);
    // The file does not exist, so the first call reports a failed load but still creates the
    // record. The second call finds it and neither counts nor loads again, which is why one popup
    // is expected below.
    EXPECT_EQ(BX_Graphics_GetFont("a.mft"), got);
    EXPECT_EQ(got->reference_count, 1);
    EXPECT_EQ(got->reserved, 3);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "BX_Graphics_RefreshFont: failed to load font 'a.mft'."), 1);
    BX_Graphics_ReleaseFont(got);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "font 'a.mft' has been released too many times"), 1);
    EXPECT_EQ(got->name, nullptr);
    // Records live in a fixed table, so the pointer still refers to the slot after the release and
    // can be read here.
    EXPECT_EQ(got->glyph_count, 0);  // a freed record reads no glyph

    FontRecord* loaded = BX_Graphics_LoadFont("b.mft");
    BX_Graphics_LoadFont("b.mft");
    EXPECT_EQ(BX_Graphics_GetFont("b.mft"), loaded);
    // Two loads count 2, and the first GetFont for this font adds 1. A further GetFont would add
    // nothing.
    EXPECT_EQ(loaded->reference_count, 3);
    EXPECT_EQ(loaded, got) << "the freed slot is taken again";

    FontRecord* bang = BX_Graphics_GetFont("!shared");
    BX_Graphics_LoadFont("!shared");
    BX_Graphics_GetFont("!shared");
    // A name starting with '!' stays at 1 through a get, a load and another get, so a single
    // release is enough to free it.
    EXPECT_EQ(bang->reference_count, 1);
    BX_Graphics_ReleaseFont(bang);  // counted down like any other: freed
    EXPECT_EQ(bang->name, nullptr);

    // A release below zero resets the count and frees nothing more.
    BX_Graphics_ReleaseFont(bang);
    EXPECT_EQ(bang->reference_count, 0);
    // The name was cleared when the font was freed, so the message shows it as empty quotes.
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "reference count of font '' is less than zero"), 1);
    BX_Graphics_ReleaseFont(nullptr);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "BX_Graphics_ReleaseFont: font is null."), 1);
}

TEST_F(FontTest, TableHoldsThirtyTwoFontsAndReusesFreedSlots) {
    FontRecord* fonts[BX_MAX_FONTS];
    // None of these files exist. A font that failed to load keeps its slot all the same, so the
    // table can be filled without any font data.
    for (int i = 0; i < BX_MAX_FONTS; ++i) {
        fonts[i] = BX_Graphics_LoadFont(("f" + std::to_string(i)).c_str());
        ASSERT_NE(fonts[i], nullptr);
        EXPECT_EQ(fonts[i]->index, i);
    }
    EXPECT_EQ(BX_Graphics_LoadFont("one too many"), nullptr);
    EXPECT_EQ(BX_Graphics_GetFont("one too many"), nullptr);
    // LoadFont and GetFont each report the full table once, which makes two.
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Out of free fonts."), 2);
    BX_Graphics_ReleaseFont(fonts[7]);
    FontRecord* reused = BX_Graphics_LoadFont("new");
    // Slot 7 is the only free one, so the new font must get exactly that record, and the used
    // count is back at 32.
    EXPECT_EQ(reused, fonts[7]);
    EXPECT_STREQ(reused->name, "new");
    EXPECT_EQ(BXI_GetFontUsedCount(), BX_MAX_FONTS);
}

TEST_F(FontTest, FallbackGlyphsAreRenderedOnceAndMatchFreeType) {
    UseFallbackFont();
    FontRecord* font = BX_Graphics_LoadFont(PutUtf8Font("latin.mft", {'A'}, 40).c_str());
    ASSERT_EQ(font->glyph_count, 1);
    ASSERT_EQ(font->height, 40);

    // The font's own glyph is found by code point; a glyph only the fallback supplies is not.
    EXPECT_EQ(BX_Graphics_GetFontGlyph(font, 'A'), &font->glyphs[0]);
    EXPECT_EQ(BX_Graphics_GetFontGlyph(font, 0x416), nullptr);
    EXPECT_EQ(BXI_FindFontGlyph(font, 'A'), &font->glyphs[0]);

    struct Case {
        uint32_t code_point;
        int extra_advance;  // beyond width + 1 at height 40
    } cases[] = {{0x416, 1}, {'B', 1}, {0x3002, 16}, {0xFF0C, 16}};
    // The ideographic full stop 0x3002 and the fullwidth comma 0xFF0C get 16 extra instead of 1. A
    // 'B' rendered 20 wide would advance 20 + 1 + 1 = 22.
    for (const Case& c : cases) {
        FontGlyph* glyph = BXI_FindFontGlyph(font, c.code_point);
        ASSERT_NE(glyph, nullptr) << c.code_point;
        const font_test::Rendering expected = Render(c.code_point, 40);
        EXPECT_EQ(glyph->code_point, c.code_point);
        ASSERT_EQ(glyph->bitmap.width, expected.width) << c.code_point;
        ASSERT_EQ(glyph->bitmap.height, expected.height) << c.code_point;
        EXPECT_EQ(glyph->advance, expected.width + 1 + c.extra_advance) << c.code_point;
        // Render gives the rows above the baseline as top, while y_offset runs down from the top
        // of the line: a top of 30 at height 40 gives 10.
        EXPECT_FLOAT_EQ(glyph->y_offset, 40.0f - expected.top);
        // An empty rendering has no pixels to compare, and the pointers may then be null.
        if (expected.width > 0)
            EXPECT_EQ(std::memcmp(glyph->bitmap.pixels, expected.rgba.data(), expected.rgba.size()), 0) << c.code_point;
        EXPECT_TRUE(glyph->bitmap.hardware.loaded) << "uploaded at once on the main thread";
        EXPECT_EQ(BXI_FindFontGlyph(font, c.code_point), glyph) << "generated once";
    }
    // The font's own 'A' was looked up too but is not counted; only the four generated glyphs are.
    EXPECT_EQ(BXI_GetGlobalGlyphCount(font), 4);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Adding glyph unicode"), 4);

    // Off the main thread the glyph's upload is queued and done by the frame's drain.
    FontGlyph* worker_glyph = nullptr;
    // Joining at once means the main thread reads the result only after the worker is done, and
    // nothing can drain the queue in between.
    std::thread([&] { worker_glyph = BXI_FindFontGlyph(font, 'C'); }).join();
    ASSERT_NE(worker_glyph, nullptr);
    EXPECT_FALSE(worker_glyph->bitmap.hardware.loaded);
    EXPECT_EQ(BXI_GetBitmapUploadQueueCount(), 1);
    BXI_ProcessBitmapResourceQueues();
    EXPECT_TRUE(worker_glyph->bitmap.hardware.loaded);
    EXPECT_NE(worker_glyph->bitmap.pixels, nullptr) << "kept for a renderer restart";
}

TEST_F(FontTest, MissingGlyphWithoutFallbackFontIsReported) {
    // UseFallbackFont is not called here, so there is no face from which to make the missing 'B'.
    FontRecord* font = BX_Graphics_LoadFont(PutUtf8Font("latin.mft", {'A'}, 20).c_str());
    EXPECT_EQ(BXI_FindFontGlyph(font, 'B'), nullptr);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Font 'latin.mft' Missing unicode 66 (0x42) ('B')"), 1);
}

TEST_F(FontTest, FontHasGlyphsSkipsTagsAndGeneratesNothing) {
    UseFallbackFont();
    FontRecord* utf8 = BX_Graphics_LoadFont(PutUtf8Font("u.mft", {'a', 'b', '|'}, 20).c_str());
    // An 8-bit font: 256 glyphs by byte value, only "a" and "|" with pixels.
    font_test::Bytes latin;
    latin.Raw("QEL_Font_v7").U8(0).Text("LATIN-1").I32(16).I32(20).I32(22).F32(0).F32(0).F32(1).I32(256);
    // All 256 records exist in this font, so a glyph counts as present only if it has a size. That
    // is why "ab" passes for the UTF-8 font and fails for this one.
    for (int i = 0; i < 256; ++i) {
        latin.I32(i).F32(0).I16(0).I16(3).U8(0);
        if (i == 'a' || i == '|') {
            latin.I16(1).I16(1).Raw(std::string("\xff\xff\xff\xff", 4));
        } else {
            latin.I16(0).I16(0);
        }
    }
    Put(SCHEME_RES, "l.mft", latin.data);
    FontRecord* eight = BX_Graphics_LoadFont("l.mft");
    ASSERT_EQ(eight->glyph_count, 256);
    ASSERT_EQ(eight->utf8, 0);

    struct Case {
        const char* text;
        bool utf8_result, latin_result;
    } cases[] = {
        {"a|zz|a", true, true},      // the code point without a glyph is inside a tag
        {"a||a", true, true},        // "||" is a bar, which both fonts have
        {"a a\n\ta", true, true},    // blanks and line breaks need no glyph
        {"a|unclosed z", true, true},
        {"az", false, false},
        {"ab", true, false},
        {nullptr, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BX_Graphics_FontHasGlyphs(utf8, c.text), c.utf8_result) << (c.text ? c.text : "null");
        EXPECT_EQ(BX_Graphics_FontHasGlyphs(eight, c.text), c.latin_result) << (c.text ? c.text : "null");
    }
    // A null text passes because nothing in it can be missing, but a null font has no glyphs to
    // offer.
    EXPECT_FALSE(BX_Graphics_FontHasGlyphs(nullptr, "a"));
    EXPECT_EQ(BXI_GetGlobalGlyphCount(utf8), 0) << "checking generates nothing";
    // A fallback glyph generated earlier counts.
    EXPECT_FALSE(BX_Graphics_FontHasGlyphs(utf8, "a\xd0\x96"));
    // The bytes D0 96 decode to 0x416. The check before this call fails although the fallback font
    // could supply the glyph, and the same check passes once the glyph has been made.
    BXI_FindFontGlyph(utf8, 0x416);
    EXPECT_TRUE(BX_Graphics_FontHasGlyphs(utf8, "a\xd0\x96"));
}

TEST_F(FontTest, AtlasUploadFromAWorkerIsQueuedOnceAndDoneByTheFrame) {
    FontRecord* font = BX_Graphics_LoadFont(PutUtf8Font("u.mft", {'a', 'b'}, 20).c_str());
    ASSERT_TRUE(font->atlas.hardware.loaded) << "packed and uploaded when loaded on the main thread";
    // The first call queues the upload. The second finds the font still waiting, since only the
    // main thread drains the queue, and logs that instead of adding it again.
    std::thread([&] {
        BXI_RecreateFontAtlas(font);
        BXI_RecreateFontAtlas(font);
    }).join();
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Font 'u.mft' already exists in upload queue, not adding twice."), 1);
    EXPECT_FALSE(font->atlas.hardware.loaded);
    BXI_ProcessBitmapResourceQueues();
    EXPECT_TRUE(font->atlas.hardware.loaded);
    EXPECT_EQ(font->atlas.state, BITMAP_STATE_READY);
    EXPECT_EQ(font->busy, 0);
    // A glyph has no texture of its own but refers to the atlas's, so it must point to the new one
    // after the upload.
    EXPECT_EQ(font->glyphs[1].bitmap.hardware.texture, font->atlas.hardware.texture);
    EXPECT_EQ(renderer_->live_textures(), 1) << "the old atlas texture was freed by the frame";
    // The calls logged by the uploads above have to go, so that only those made by the release are
    // counted.
    renderer_->ClearLog();
    BX_Graphics_ReleaseFont(font);
    EXPECT_EQ(renderer_->live_textures(), 0);
    // The atlas and both glyphs hold the same texture; freeing it through each of them would give
    // three calls.
    EXPECT_EQ(renderer_->CountCalls("FreeBitmap"), 1) << "the glyphs' shared texture is freed once";
}
