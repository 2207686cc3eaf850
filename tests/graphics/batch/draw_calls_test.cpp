// The drawing entries: geometry, colours, skips, limits and argument checks.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "support/batch_test_env.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"

namespace batch_test {
namespace {

using Draw = BatchTest;

// Passes true where the base fixture defaults to false, so recorder_ is built with developer mode
// on for the ClearDepth test.
class DrawDeveloper : public BatchTest {
protected:
    DrawDeveloper() : BatchTest(true) {}
};

// The three calls share one bitmap and one set of state, so they are collected into a single draw
// of twelve vertices: 0-3 rotated, 4-7 plain, 8-11 sub-bitmap. The checks pick vertices by these
// offsets, so the order of the calls matters. Within a quad, vertex 0 is the top left corner and
// vertex 3 the bottom right.
TEST_F(Draw, QuadGeometryOfTheBitmapCalls) {
    // Odd sizes make the half extents fractional (15.5 and 8.5), which brings the extra half pixel
    // shift of the rotated call into play. The texture area set below starts away from 0 and is
    // 0.5 wide and high, so a missing offset or scale would show.
    TestBitmap bitmap(31, 17);
    bitmap.record.hardware.left = 0.25f;
    bitmap.record.hardware.top = 0.5f;
    bitmap.record.hardware.right = 0.75f;
    bitmap.record.hardware.bottom = 1.0f;
    const float rgba[4] = {0.25f, 0.5f, 0.75f, 0.5f}, depth = 0.25f;
    BX_Graphics_SetColorWithAlpha(rgba);
    BX_Graphics_SetDepth(&depth);
    // Read after the colour is set, so the vertices are compared with the state's own packing
    // rather than with a value worked out here.
    const uint32_t packed = BXI_GetGraphicsState().packed_color;

    float x = 100.0f, y = 50.0f, angle = 0.0f, scale = 1.0f;
    BX_Graphics_DrawBitmapRotated(&bitmap.record, &x, &y, &angle, &scale);
    // The same rectangle as DrawBitmap at (x - w/2, y - h/2), half a pixel left and up for odd sizes.
    float left = x - 15.5f - 0.5f, top = y - 8.5f - 0.5f;
    // The corner is at 100 - 15.5 - 0.5 = 84 and 50 - 8.5 - 0.5 = 41, the exact values checked
    // further down.
    BX_Graphics_DrawBitmap(&bitmap.record, &left, &top);
    // Edges in bitmap pixels, not a position and a size: 4 to 12 and 2 to 10 give an 8 by 8 piece.
    float l = 4, t = 2, r = 12, b = 10;
    BX_Graphics_DrawSubBitmap(&bitmap.record, &x, &y, &l, &t, &r, &b);
    Flush();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    for (int i = 0; i < 4; ++i) {
        const BX_BatchVertex rotated = VertexOf(draws[0], i), plain = VertexOf(draws[0], 4 + i);
        // Positions get a small tolerance because the rotated call reaches the corners by a
        // different calculation; texture coordinates and colours must match exactly.
        EXPECT_NEAR(rotated.x, plain.x, 1e-4f) << i;
        EXPECT_NEAR(rotated.y, plain.y, 1e-4f) << i;
        EXPECT_EQ(rotated.u, plain.u);
        EXPECT_EQ(rotated.v, plain.v);
        EXPECT_EQ(plain.color, packed);
        EXPECT_EQ(rotated.color, packed);
        EXPECT_EQ(plain.z, 0.25f);
    }
    const BX_BatchVertex tl = VertexOf(draws[0], 4), br = VertexOf(draws[0], 7);
    EXPECT_EQ(tl.x, 84.0f);
    EXPECT_EQ(tl.y, 41.0f);
    EXPECT_EQ(br.x, 84.0f + 31.0f);
    EXPECT_EQ(br.y, 41.0f + 17.0f);
    EXPECT_EQ(tl.u, 0.25f);
    EXPECT_EQ(br.v, 1.0f);
    // The sub-bitmap: 1:1 size, texture coordinates mapped into the texture area.
    const BX_BatchVertex stl = VertexOf(draws[0], 8), sbr = VertexOf(draws[0], 11);
    EXPECT_EQ(sbr.x - stl.x, 8.0f);
    EXPECT_EQ(sbr.y - stl.y, 8.0f);
    // Pixel 4 of 31 lies at 0.25 + 0.129 * 0.5, about 0.3145, and pixel 10 of 17 at 0.5 + 0.588 *
    // 0.5, about 0.794.
    EXPECT_FLOAT_EQ(stl.u, 0.25f + 4.0f / 31.0f * 0.5f);
    EXPECT_FLOAT_EQ(sbr.v, 0.5f + 10.0f / 17.0f * 0.5f);
}

TEST_F(Draw, LinesRectanglesAndCallerQuads) {
    TestBitmap bitmap;
    // Halves the texture area in u, so a caller's u of 1 has to arrive as 0.5.
    bitmap.record.hardware.right = 0.5f;
    const float p1[2] = {0, 0}, p2[2] = {10, 0}, same[2] = {3, 3};
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 0.5f};
    // A line whose ends coincide has no direction to widen across. Both calls must collect
    // nothing, at the origin as well as elsewhere, and the flush would bring out anything that
    // was.
    BX_Graphics_DrawBitmapLine(&bitmap.record, p1, p1, 2, 2, red, blue);
    BX_Graphics_DrawBitmapLine(&bitmap.record, same, same, 2, 2, red, blue);
    Flush();
    EXPECT_EQ(Draws().size(), 0u);

    BX_Graphics_DrawBitmapLine(&bitmap.record, p1, p2, 2, 4, red, blue);
    BX_BatchVertex quad[4] = {{0, 0, 0, 0xFF102030u, 0, 0},
                              {1, 0, 0, 0xFF102030u, 1, 0},
                              {0, 1, 0, 0xFF102030u, 0, 1},
                              {1, 1, 0, 0xFF102030u, 1, 1}};
    BX_Graphics_DrawBitmapQuad(&bitmap.record, quad);
    float x = 1, y = 2, w = 3, h = 4;
    BX_Graphics_DrawRectangle(&x, &y, &w, &h);
    Flush();
    auto draws = Draws();
    // The line (vertices 0-3) and the caller's quad (4-7) share the bitmap's texture and form the
    // first draw.
    ASSERT_EQ(draws.size(), 2u);  // the rectangle is untextured: another texture
    const BX_BatchVertex a = VertexOf(draws[0], 0), b = VertexOf(draws[0], 1), c = VertexOf(draws[0], 2),
                         d = VertexOf(draws[0], 3);
    EXPECT_EQ(a.y, 1.0f);  // p1 - d·1 with d = (0, -1)
    EXPECT_EQ(b.y, -1.0f);
    EXPECT_EQ(c.y, 2.0f);  // width 4 at p2
    EXPECT_EQ(d.y, -2.0f);
    // Colours are packed as alpha, red, green, blue from the high byte down. The alpha of 0.5
    // becomes 127.5 and is cut to 0x7F, not rounded up to 0x80.
    EXPECT_EQ(a.color, 0xFFFF0000u);
    EXPECT_EQ(c.color, 0x7F0000FFu);
    EXPECT_EQ(VertexOf(draws[0], 5).u, 0.5f);  // caller u = 1 mapped into the area
    EXPECT_EQ(VertexOf(draws[0], 5).color, 0xFF102030u);
    EXPECT_EQ(VertexOf(draws[1], 0).u, 0.5f);
    // The far corner is position plus size: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(VertexOf(draws[1], 3).x, 4.0f);
    EXPECT_EQ(VertexOf(draws[1], 3).y, 6.0f);
    EXPECT_EQ(draws[1].textures[0], BXI_GetBatchRendererState().white_texture->hardware.texture);

    // Renderers that want R, G, B, A get the caller's colours exchanged.
    renderer_->ClearLog();
    // Red and blue trade places while alpha and green stay, so 0xFF102030 arrives as 0xFF302010.
    // With no bitmap there is no texture area to map into, so u stays 1; that also shows the
    // earlier call left the caller's array unchanged, or u would now be 0.5.
    renderer_->vertex_color_order = 0;
    BX_Graphics_DrawBitmapQuad(nullptr, quad);
    Flush();
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(VertexOf(Draws()[0], 0).color, 0xFF302010u);
    EXPECT_EQ(VertexOf(Draws()[0], 3).u, 1.0f);
}

TEST_F(Draw, SkipsDrawNothing) {
    TestBitmap ready, loading;
    loading.record.state = BITMAP_STATE_LOADING;
    loading.record.hardware.loaded = 0;
    // Drops whatever setting up the bitmaps reported, so the count below covers the draws alone.
    recorder_->Clear();
    float x = 0, y = 0, w = 5, h = 5;
    BX_Graphics_DrawBitmap(&loading.record, &x, &y);
    const float zero = 0.0f, one = 1.0f;
    // At zero alpha even a ready bitmap and a plain rectangle are skipped.
    BX_Graphics_SetAlpha(&zero);
    BX_Graphics_DrawBitmap(&ready.record, &x, &y);
    BX_Graphics_DrawRectangle(&x, &y, &w, &h);
    Flush();
    EXPECT_EQ(Draws().size(), 0u);
    EXPECT_EQ(recorder_->Entries().size(), 0u);  // skips are silent
    BX_Graphics_SetAlpha(&one);
}

// Bad arguments draw nothing. Missing pointers and negative sizes get a clear line in the log;
// a null bitmap and a value that is not finite are skipped silently (they come from a game's
// per-frame state and would repeat every frame).
TEST_F(Draw, BadArgumentsDrawNothing) {
    TestBitmap bitmap;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float zero = 0, one = 1, minus = -1, bad = nan;
    const float p[2] = {0, 0}, p2[2] = {10, 10}, q[2] = {nan, 1}, colour[4] = {1, 1, 1, 1};
    // The sub-bitmap case passes left 1 and right 0, a width of -1. The DrawTriangles cases cover
    // a negative vertex count and null arrays with positive counts.
    const struct {
        const char* fragment;
        std::function<void()> call;
    } cases[] = {
        {"BX_Graphics_DrawBitmap: argument 2 is null", [&] { BX_Graphics_DrawBitmap(&bitmap.record, &zero, nullptr); }},
        {"BX_Graphics_DrawRectangle: negative size", [&] { BX_Graphics_DrawRectangle(&zero, &zero, &minus, &one); }},
        {"BX_Graphics_DrawSubBitmap: negative size",
         [&] { BX_Graphics_DrawSubBitmap(&bitmap.record, &zero, &zero, &one, &zero, &zero, &one); }},
        {"BX_Graphics_DrawBitmapLine: a point or colour argument is null",
         [&] { BX_Graphics_DrawBitmapLine(&bitmap.record, p, nullptr, 1, 1, colour, colour); }},
        {"BX_Graphics_DrawBitmapQuad: vertices are null", [&] { BX_Graphics_DrawBitmapQuad(nullptr, nullptr); }},
        {"BX_Graphics_DrawLine: argument 3 is null", [&] { BX_Graphics_DrawLine(&zero, &zero, nullptr, &one); }},
        {"BX_Graphics_DrawLineVertices: vertices are null", [&] { BX_Graphics_DrawLineVertices(nullptr); }},
        {"BX_Graphics_DrawTriangles: invalid vertices (-3)", [&] { BX_Graphics_DrawTriangles(nullptr, nullptr, -3, nullptr, 0); }},
        {"BX_Graphics_DrawTriangles: invalid vertices (3) or indices (3)",
         [&] { BX_Graphics_DrawTriangles(nullptr, nullptr, 3, nullptr, 3); }},
    };
    // The reports are cleared for each case but the draw log is not, so a stray draw in one case
    // fails the later ones too. The flush matters because a wrongly accepted quad could otherwise
    // sit in the batch unseen.
    for (const auto& c : cases) {
        recorder_->Clear();
        c.call();
        Flush();
        EXPECT_EQ(Draws().size(), 0u) << c.fragment;
        EXPECT_EQ(recorder_->Count(ReportRecorder::kPrint, c.fragment), 1) << c.fragment;
    }
    const struct {
        const char* what;
        std::function<void()> call;
    } silent[] = {
        {"DrawBitmap null bitmap", [&] { BX_Graphics_DrawBitmap(nullptr, &zero, &zero); }},
        {"DrawBitmap NaN x", [&] { BX_Graphics_DrawBitmap(&bitmap.record, &bad, &zero); }},
        {"DrawRectangle NaN height", [&] { BX_Graphics_DrawRectangle(&zero, &zero, &one, &bad); }},
        {"DrawSubBitmap null bitmap", [&] { BX_Graphics_DrawSubBitmap(nullptr, &zero, &zero, &zero, &zero, &one, &one); }},
        {"DrawBitmapRotated NaN scale", [&] { BX_Graphics_DrawBitmapRotated(&bitmap.record, &zero, &zero, &zero, &bad); }},
        {"DrawBitmapRotated null bitmap", [&] { BX_Graphics_DrawBitmapRotated(nullptr, &zero, &zero, &zero, &one); }},
        {"DrawBitmapLine NaN point", [&] { BX_Graphics_DrawBitmapLine(&bitmap.record, p, q, 1, 1, colour, colour); }},
        {"DrawBitmapLine null bitmap", [&] { BX_Graphics_DrawBitmapLine(nullptr, p, p2, 1, 1, colour, colour); }},
        {"DrawLine NaN end", [&] { BX_Graphics_DrawLine(&zero, &zero, &bad, &one); }},
    };
    for (const auto& c : silent) {
        recorder_->Clear();
        c.call();
        Flush();
        EXPECT_EQ(Draws().size(), 0u) << c.what;
        // Stricter than the loop above: no report of any kind may appear.
        EXPECT_TRUE(recorder_->Entries().empty()) << c.what;
    }
    // An index past the caller's vertices would make the device read past them.
    BX_BatchVertex v[3] = {};
    // Three vertices allow indices 0 to 2, so the 3 in the last place is the first value out of
    // range. No flush is needed here, since DrawTriangles draws at once instead of collecting.
    const uint16_t indices[3] = {0, 1, 3};
    recorder_->Clear();
    BX_Graphics_DrawTriangles(nullptr, v, 3, indices, 3);
    EXPECT_EQ(Draws().size(), 0u);
    EXPECT_EQ(recorder_->Count(ReportRecorder::kPrint, "index 2 refers to vertex 3 of 3"), 1);
}

TEST_F(Draw, TrianglesStreamUpToTheLimitThroughAlternatingBuffers) {
    // One element more than the limit of 16384, so the oversized calls below still pass arrays as
    // long as they claim.
    std::vector<BX_BatchVertex> vertices(16385);
    std::vector<uint16_t> indices(16385);
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].x = static_cast<float>(i);
        // Wraps the last entry to 0, keeping every index within the 16384 vertices of the accepted
        // call.
        indices[i] = static_cast<uint16_t>(i % 16384);
    }
    const int pair = BXI_GetBatchRendererState().streaming_pair;
    // The vertex count is exactly the limit. The index count is 16383, the largest multiple of
    // three within it, giving 5461 triangles.
    BX_Graphics_DrawTriangles(nullptr, vertices.data(), 16384, indices.data(), 16383);
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertex_count, 16384);
    EXPECT_EQ(draws[0].primitive_count, 16383 / 3);
    EXPECT_EQ(VertexOf(draws[0], 16383).x, 16383.0f);
    EXPECT_EQ(draws[0].indices[5], 5);
    // The pair has to change after a streamed draw, so that the next one writes to other buffers
    // than those just used.
    EXPECT_NE(BXI_GetBatchRendererState().streaming_pair, pair);

    BX_Graphics_DrawTriangles(nullptr, vertices.data(), 16385, indices.data(), 3);
    // The indices also run far past the three vertices given, yet the report expected is the one
    // about their number.
    BX_Graphics_DrawTriangles(nullptr, vertices.data(), 3, indices.data(), 16385);
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_EQ(recorder_->Count(ReportRecorder::kPopup, "Too many vertices (16385) for DrawTriangles call. Draw using "
                                                      "vertex and index buffers instead. Maximum is 16384."),
              1);
    EXPECT_EQ(recorder_->Count(ReportRecorder::kPopup, "Too many indices (16385) for DrawTriangles call. Draw using "
                                                      "vertex and index buffers instead. Maximum is 16384."),
              1);
}

// Covers three outcomes in turn: writes off gives a popup and no clear, writes on clears, and a
// colour target without depth skips the clear silently. The call log is kept throughout, so the
// count stays at 1 after the last step.
TEST_F(DrawDeveloper, ClearDepthNeedsDepthWritesAndADepthTarget) {
    BX_Graphics_ClearDepth(1.0f);
    EXPECT_EQ(renderer_->CountCalls("ClearDepth("), 0);
    EXPECT_EQ(recorder_->Count(ReportRecorder::kPopup, "BX_Graphics_ClearDepth: Depth writes are disabled, calling "
                                                      "ClearDepth() has no effect. Enable depth writes first."),
              1);
    BX_Graphics_SetRenderStateb(BX_RENDER_STATE_DEPTH_WRITE, true);
    BX_Graphics_ClearDepth(1.0f);
    EXPECT_EQ(renderer_->CountCalls("ClearDepth(1)"), 1);
    TestBitmap target;
    BXI_GetGraphicsState().bound_targets.color[0] = &target.record;  // a colour target, no depth
    recorder_->Clear();
    BX_Graphics_ClearDepth(1.0f);
    EXPECT_EQ(renderer_->CountCalls("ClearDepth("), 1);
    EXPECT_EQ(recorder_->Entries().size(), 0u);
    // The bound set points at a local bitmap; left in place, it would dangle in the shared state
    // once the test ends.
    BXI_GetGraphicsState().bound_targets.color[0] = nullptr;

    // Clears flush first: a quad collected before the clear is drawn before it.
    TestBitmap bitmap;
    float x = 0;
    BX_Graphics_DrawBitmap(&bitmap.record, &x, &x);
    // The quad is still only collected at this point, so a draw found in the emptied log must come
    // from the flush inside ClearScreen.
    renderer_->ClearLog();
    BX_Graphics_ClearScreen(0.25f, 0.5f, 1.0f);
    const int draw = renderer_->FindCall("DrawIndexedTriangles(");
    // ClearScreen takes three components, and the renderer receives 1 as the alpha.
    const int clear = renderer_->FindCall("ClearColor(0.25, 0.5, 1, 1)");
    // Checked first because the order test alone would also pass if the draw were missing and its
    // position negative.
    EXPECT_GE(draw, 0);
    EXPECT_GT(clear, draw);
}

}  // namespace
}  // namespace batch_test
