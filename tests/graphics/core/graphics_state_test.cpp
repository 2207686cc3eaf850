// The graphics state through the graphics sub-table: colours, transform, scissor and
// render-target stacks, render states and texture-unit settings, against the recording renderer.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/util/maths.h"
#include "core/api/interface_tables.h"
#include "core/engine_state.h"
#include "graphics/core/display.h"
#include "graphics/graphics_interface.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/core/vertex_buffers.h"
#include "graphics_test_env.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Matrices here are row-major and meant for column vectors, the layout Project multiplies with, so
// the offsets sit in the last column at indices 3, 7 and 11. A transposed layout would put them at
// 12 to 14.
void Translation(float m[16], float x, float y, float z) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    m[3] = x;
    m[7] = y;
    m[11] = z;
}

// m[15] stays 1 so that w is not scaled; with s there too, the division by w would cancel the
// scaling. Scale(m, 1) doubles as the identity matrix below.
void Scale(float m[16], float s) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = s;
    m[15] = 1.0f;
}

// (x, y, z, 1) through m, divided by w.
void Project(const float m[16], float x, float y, float z, float out[2]) {
    // Each row is dotted with the column vector, so whatever the matrix puts into w takes effect
    // in the final division. The caller must pick a point whose w is not zero.
    float v[4] = {x, y, z, 1.0f}, r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = m[row * 4] * v[0] + m[row * 4 + 1] * v[1] + m[row * 4 + 2] * v[2] + m[row * 4 + 3] * v[3];
    out[0] = r[0] / r[3];
    out[1] = r[1] / r[3];
}

using GraphicsTable = GraphicsTest;

// Checks the function table twice: filled directly while no renderer is bound, then as refilled by
// binding. The choice between the two colour setters depends on the renderer's colour order, while
// slots such as PushWorldTransform point to one fixed function.
TEST_F(GraphicsTable, SlotsOfThisAreaAreFilledAndColourSettersFollowTheRenderer) {
    BX_GraphicsInterface table;
    BXI_FillGraphicsInterface(&table);
    // The size is counted in pointers, so adding or removing a table entry changes this number and
    // has to be matched here.
    EXPECT_EQ(sizeof table / sizeof(void*), 133u);
    EXPECT_EQ(table.BX_Graphics_PushWorldTransform, &BX_Graphics_PushWorldTransform);
    EXPECT_EQ(table.BX_Graphics_UnlockVertexBuffer, &BX_Graphics_UnlockVertexBuffer);
    // No renderer yet: B, G, R, A.
    EXPECT_EQ(table.BX_Graphics_SetColor, &BX_Graphics_SetColor);
    EXPECT_EQ(table.BX_Graphics_SetColorWithAlpha, &BX_Graphics_SetColorWithAlpha);

    // The colour order has to be set before BindRenderer, because binding is what reads it when it
    // picks the setters. Order 0 selects the RGBA versions.
    renderer->vertex_color_order = 0;
    BXI_RegisterGraphicsInterfaces();  // as start-up does
    ASSERT_TRUE(BindRenderer());  // binding fills the API tables again
    const BX_GraphicsInterface* bound = BXI_GetInterface()->graphics;
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->BX_Graphics_SetColor, &BX_Graphics_SetColorRGBA);
    EXPECT_EQ(bound->BX_Graphics_SetColorWithAlpha, &BX_Graphics_SetColorWithAlphaRGBA);

    const float r = 1.0f, g = 0.5f, b = 0.0f;
    bound->BX_Graphics_SetColor(&r, &g, &b);
    // 0.5 * 255 = 127.5 is cut to 127 (7F). With red in the lowest byte, the value reads A FF, B
    // 00, G 7F, R FF from the top.
    EXPECT_EQ(BXI_GetGraphicsState().packed_color, 0xFF007FFFu);  // bytes FF 7F 00 FF
    BX_Graphics_SetColor(&r, &g, &b);
    // Calling the plain setter directly still packs blue lowest, even with an RGBA renderer bound.
    // Code that must follow the renderer therefore has to go through the table.
    EXPECT_EQ(BXI_GetGraphicsState().packed_color, 0xFFFF7F00u);  // bytes 00 7F FF FF
    // Setting the colour also rewrites the quad template's vertices; the last of the indices 0 to
    // 3 is sampled.
    EXPECT_EQ(BXI_GetGraphicsState().quad_template[3].color, 0xFFFF7F00u);
}

// The byte is the low byte of value * 255 cut towards zero: 0.999 gives 254.745 and so 254, and -1
// gives -255, whose low byte is 1. Values beyond the int range behave as if held at the int
// limits, whose low bytes are FF and 00. A plain C++ cast would be undefined for those and for
// NaN, which has to give 0 here.
TEST(ColorBytes, TruncateWithoutUndefinedBehaviour) {
    struct Case {
        float value;
        uint8_t byte;
    } cases[] = {{0.0f, 0},     {1.0f, 255},      {0.5f, 127},  {0.999f, 254}, {2.0f, 254},  // 510: low byte
                 {-1.0f, 1},    {-0.001f, 0},     {kNaN, 0},    {kInf, 255},   {-kInf, 0},
                 {1e30f, 255},  {-1e30f, 0}};
    for (const Case& c : cases) EXPECT_EQ(BXI_ColorByteFromFloat(c.value), c.byte) << c.value;
}

// Alpha is limited to 0..1 before it is stored and packed, with NaN becoming 0. The colour
// channels are stored as given and wrap when packed, so 3.0 survives in GetColor while its byte
// does not.
TEST_F(GraphicsTest, AlphaIsClampedColourIsNot) {
    struct Case {
        float alpha, stored;
        uint32_t alpha_byte;
    } cases[] = {{0.5f, 0.5f, 127}, {2.0f, 1.0f, 255}, {-1.0f, 0.0f, 0}, {kNaN, 0.0f, 0}};
    for (const Case& c : cases) {
        BX_Graphics_SetAlpha(&c.alpha);
        EXPECT_EQ(BX_Graphics_GetAlpha(), c.stored);
        // Alpha occupies the top byte in both channel orders, so the shift works for either
        // setter.
        EXPECT_EQ(BXI_GetGraphicsState().packed_color >> 24, c.alpha_byte);
    }
    const float rgba[4] = {kNaN, 3.0f, -kInf, 0.25f};
    BX_Graphics_SetColorWithAlpha(rgba);
    float out[4];
    // Only the green channel is compared afterwards; the red one holds NaN, which would fail an
    // equality check even when stored correctly.
    BX_Graphics_GetColor(out);
    EXPECT_EQ(out[1], 3.0f);  // stored as given
    EXPECT_EQ(BXI_GetGraphicsState().packed_color, 0x3F00FD00u);  // A 63, R NaN->0, G 765->FD, B 0
    BX_Graphics_SetColor(nullptr, nullptr, nullptr);                // ignored
    const float depth = 0.25f;
    BX_Graphics_SetDepth(&depth);
    // The depth goes into the quad template's vertices as well, so later quads pick it up without
    // a further call.
    EXPECT_EQ(BXI_GetGraphicsState().quad_template[2].z, 0.25f);
}

// Runs the projection, view and world stacks through the same limits. top is the index of the
// current entry: -1 when empty, 31 when full. A push or pop beyond the limits leaves top alone and
// shows a popup carrying the name of the function that was called.
TEST_F(GraphicsTest, TransformStacksHoldThirtyTwo) {
    struct Stack {
        void(BX_CALL* push)(const float*);
        void(BX_CALL* pop)();
        TransformStack* stack;
        const char* full;
        const char* empty;
    } stacks[] = {
        {BX_Graphics_PushProjectionTransform, BX_Graphics_PopProjectionTransform, &BXI_GetGraphicsState().projection,
         "BX_Graphics_PushProjectionTransform: projection transform stack is full (max size 32), transform not pushed.",
         "BX_Graphics_PopProjectionTransform: called too many times."},
        {BX_Graphics_PushViewTransform, BX_Graphics_PopViewTransform, &BXI_GetGraphicsState().view,
         "BX_Graphics_PushViewTransform: view transform stack is full (max size 32), transform not pushed.",
         "BX_Graphics_PopViewTransform: called too many times."},
        {BX_Graphics_PushWorldTransform, BX_Graphics_PopWorldTransform, &BXI_GetGraphicsState().world,
         "BX_Graphics_PushWorldTransform: world transform stack is full (max size 32), transform not pushed.",
         "BX_Graphics_PopWorldTransform: called too many times."},
    };
    for (const Stack& s : stacks) {
        SCOPED_TRACE(s.full);
        // A null matrix is accepted and takes up an entry like any other, so 32 of them fill the
        // stack.
        for (int i = 0; i < 32; ++i) s.push(nullptr);
        EXPECT_EQ(s.stack->top, 31);
        // Checking for zero before the 33rd push proves that the popup belongs to that push and
        // not to the 32nd, which still fits.
        EXPECT_EQ(reports->Count(ReportRecorder::kPopup, s.full), 0);
        s.push(nullptr);
        EXPECT_EQ(s.stack->top, 31);
        EXPECT_EQ(reports->Count(ReportRecorder::kPopup, s.full), 1);
        // Popping exactly 32 times empties the stack without a report; the extra pop afterwards is
        // the one that has to be refused.
        for (int i = 0; i < 32; ++i) s.pop();
        EXPECT_EQ(s.stack->top, -1);
        EXPECT_EQ(reports->Count(ReportRecorder::kPopup, s.empty), 0);
        s.pop();
        EXPECT_EQ(s.stack->top, -1);
        EXPECT_EQ(reports->Count(ReportRecorder::kPopup, s.empty), 1);
    }
}

// World transforms accumulate, each push storing the previous top times the new matrix, while a
// view push stores its matrix unchanged. The later steps check what is derived from the two tops,
// namely the world-view cache and the view position.
TEST_F(GraphicsTest, WorldPushesMultiplyViewPushesReplace) {
    float a[16], b[16], expected[16], out[16];
    Translation(a, 10, 20, 0);
    Scale(b, 2);
    // The order of the factors matters: translation times scale keeps the offsets 10 and 20,
    // whereas scale times translation would turn them into 20 and 40.
    BXI_MultiplyMatrices(expected, a, b);

    BX_Graphics_PushWorldTransform(a);
    BX_Graphics_PushWorldTransform(b);
    BX_Graphics_PeekWorldTransform(out);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;

    BX_Graphics_PushWorldTransform(nullptr);  // identity, not the previous top
    BX_Graphics_PeekWorldTransform(out);
    float identity[16];
    Scale(identity, 1);
    EXPECT_EQ(memcmp(out, identity, sizeof out), 0);

    BX_Graphics_PushViewTransform(a);
    BX_Graphics_PushViewTransform(b);
    BX_Graphics_PeekViewTransform(out);
    // A byte comparison is possible because the view matrix is copied. The multiplied world matrix
    // above is compared with a float tolerance instead.
    EXPECT_EQ(memcmp(out, b, sizeof out), 0);

    // World-view cache: view top x world top.
    BX_Graphics_PopWorldTransform();
    // The pop leaves two world entries, so the top is matrices[1], the product of a and b. The
    // cache is refreshed explicitly before it is read.
    BXI_UpdateWorldViewCache();
    BXI_MultiplyMatrices(expected, b, BXI_GetGraphicsState().world.matrices[1]);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(BXI_GetGraphicsState().world_view[i], expected[i]);

    // View position: the translation of the inverse view.
    BX_Graphics_PopViewTransform();
    // The view top is now the translation by (10, 20, 0). Its inverse moves by (-10, -20, 0),
    // which is where the viewer stands.
    const float* position = BX_Graphics_GetViewPosition();
    EXPECT_FLOAT_EQ(position[0], -10.0f);
    EXPECT_FLOAT_EQ(position[1], -20.0f);
    BX_Graphics_PopViewTransform();
    position = BX_Graphics_GetViewPosition();
    // With the view stack empty the position falls back to the origin.
    EXPECT_FLOAT_EQ(position[0], 0.0f);
}

// At depth 0.5 the default projection maps pixel coordinates straight to clip space: (0, 0) to the
// top left corner (-1, 1) and (1280, 720) to the bottom right (1, -1). The screen centre stays at
// 0 whatever the depth, as the case with 0.1 shows.
TEST_F(GraphicsTest, DefaultProjectionIsPixelExactAtTheDefaultDepth) {
    ASSERT_TRUE(StartRenderer(1280, 720));
    float m[16], p[2];
    BX_Graphics_PeekProjectionTransform(m);  // empty stack: the default projection
    struct Case {
        float x, y, z, px, py;
    } cases[] = {{0, 0, 0.5f, -1, 1}, {1280, 720, 0.5f, 1, -1}, {640, 360, 0.5f, 0, 0}, {640, 360, 0.1f, 0, 0}};
    for (const Case& c : cases) {
        Project(m, c.x, c.y, c.z, p);
        EXPECT_NEAR(p[0], c.px, 1e-5) << c.x << "," << c.y;
        EXPECT_NEAR(p[1], c.py, 1e-5) << c.x << "," << c.y;
    }
    // A smaller depth appears larger.
    Project(m, 1280, 720, 0.25f, p);
    // The right edge lands beyond 1 because a smaller depth spreads points away from the centre.
    EXPECT_GT(p[0], 1.0f);

    // The renderer's pixel offset moves the mapping by that many pixels.
    renderer->pixel_offset[0] = 0.5f;
    renderer->pixel_offset[1] = 0.5f;
    BXI_GetDefaultProjection(m);
    Project(m, 0, 0, 0.5f, p);
    // Clip space is 2 wide over 1280 pixels, so half a pixel is 1/1280, and 1/720 vertically. A
    // positive offset moves the result left and up.
    EXPECT_NEAR(p[0], -1.0f - 1.0f / 1280.0f, 1e-5);
    EXPECT_NEAR(p[1], 1.0f + 1.0f / 720.0f, 1e-5);
}

// Parameters are taken only when the first and third are finite and the first is below the third;
// equal values are refused. A refused call must leave both the stored parameters and the matrix on
// top of the stack untouched.
TEST_F(GraphicsTest, ProjectionParametersNeedFiniteNearBelowFar) {
    BX_Graphics_PushProjectionTransform(nullptr);
    // This points into the live stack, not to a copy, so the comparison in the loop sees the
    // matrix change as soon as it is rebuilt.
    const float* top = BXI_GetGraphicsState().projection.matrices[0];
    float before[16];
    memcpy(before, top, sizeof before);
    struct Case {
        float p0, p1, p2;
        bool taken;
    } cases[] = {{1, 0.5f, 1, false}, {kInf, 0.5f, 10, false}, {0.1f, 0.5f, kInf, false}, {kNaN, 0.5f, 1, false},
                 {2, 0.5f, 1, false}, {0.2f, 0.75f, 2, true}};
    // The accepted case has to come last: the saved matrix is not refreshed, so a refused case
    // after it would wrongly look like a change.
    for (const Case& c : cases) {
        BX_Graphics_SetProjectionParameters(c.p0, c.p1, c.p2);
        float* stored = BXI_GetGraphicsState().projection_parameters;
        // For the NaN case this comparison is false whatever was stored, so the matrix check below
        // carries that case.
        EXPECT_EQ(stored[0] == c.p0 && stored[2] == c.p2, c.taken) << c.p0 << " " << c.p2;
        EXPECT_EQ(memcmp(before, top, sizeof before) != 0, c.taken);  // the top follows the parameters
    }
}

// Each push stores the overlap with the entry below and hands it to the renderer; each pop hands
// over the entry it uncovers. Push and pop stay balanced even for a refused rectangle, since it
// still takes an entry.
TEST_F(GraphicsTest, ScissorStackIntersectsAndRefusesEmptyRectangles) {
    ASSERT_TRUE(StartRenderer(1280, 720));
    // Drops the calls made during start-up, as the whole log is compared further down.
    renderer->ClearLog();
    BX_Graphics_PushScissorRectangle(10, 10, 100, 100);
    BX_Graphics_PushScissorRectangle(50, 60, 100, 100);   // intersection (50, 60)-(110, 110)
    BX_Graphics_PushScissorRectangle(200, 200, 10, 10);   // empty: refused, still an entry
    EXPECT_EQ(BXI_GetGraphicsState().scissor_top, 2);
    BX_Graphics_PopScissorRectangle();                    // back to the intersection
    BX_Graphics_PopScissorRectangle();
    BX_Graphics_PopScissorRectangle();                    // empty: scissor off
    BX_Graphics_PopScissorRectangle();                    // one too many
    std::vector<std::string> expected = {
        "SetScissorRectangle(10, 10, 100, 100)", "SetScissorRectangle(50, 60, 60, 50)",
        "SetScissorRectangle(50, 60, 60, 50)",   "SetScissorRectangle(10, 10, 100, 100)",
        "DisableScissorRectangle()",
    };
    // The intersection appears twice: once from its own push, once when the refused entry above it
    // is popped. The refused push and the surplus pop add no call.
    EXPECT_EQ(renderer->Calls(), expected);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "BX_Graphics_PopScissorRectangle: too many pop operations"), 1);
    EXPECT_EQ(BXI_GetGraphicsState().scissor_top, -1);

    // The stack is empty again here, so 32 pushes fill it exactly and the 33rd is the first to
    // overflow.
    for (int i = 0; i < 32; ++i) BX_Graphics_PushScissorRectangle(0, 0, 10, 10);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "scissor rectangle stack overflow"), 0);
    BX_Graphics_PushScissorRectangle(0, 0, 10, 10);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup,
                             "BX_Graphics_PushScissorRectangle: scissor rectangle stack overflow (32):make sure each "
                             "push operation matches pop in each frame."),
              1);
    EXPECT_EQ(BXI_GetGraphicsState().scissor_top, 31);
}

// A negative origin is moved to 0 and the size shrinks by the part cut off, so x -10 with width
// 100 becomes 0 and 90. The size is capped at the target's full size, whatever the origin. A zero
// or negative width or height returns false and sends nothing.
TEST_F(GraphicsTest, ScissorRectanglesAreClippedAndMappedByTheAutoscale) {
    ASSERT_TRUE(StartRenderer(1920, 1080));
    AutoscaleState& a = BXI_GetAutoscaleState();
    struct Case {
        bool autoscale;
        int x, y, w, h;
        const char* call;  // null: refused
    } cases[] = {
        {false, -10, -20, 100, 100, "SetScissorRectangle(0, 0, 90, 80)"},
        {false, 100, 100, 5000, 5000, "SetScissorRectangle(100, 100, 1920, 1080)"},
        {false, 0, 0, 0, 10, nullptr},
        {false, 0, 0, 10, -1, nullptr},
        {true, 10, 10, 100, 100, "SetScissorRectangle(15, 75, 150, 150)"},  // x1.5, offset y 60
    };
    for (const Case& c : cases) {
        a.enabled = c.autoscale;
        // Scale and offset are set for every case, so those with autoscale off also show that the
        // values are ignored then. With it on, y becomes 10 * 1.5 + 60 = 75 and the sizes 100 *
        // 1.5 = 150.
        a.sx = a.sy = 1.5f;
        a.ox = 0;
        a.oy = 60;
        renderer->ClearLog();
        EXPECT_EQ(BX_Graphics_SetScissorRectangle(c.x, c.y, c.w, c.h), c.call != nullptr);
        if (c.call)
            EXPECT_EQ(renderer->Calls(), std::vector<std::string>{c.call});
        else
            EXPECT_TRUE(renderer->Calls().empty());
    }
}

// A value goes to the renderer only when it differs from the cached one, so the cases build on
// each other and their order matters. The bool and int setters accept different codes: 10, 12 and
// 13 are bool, 11 and 14 are int.
TEST_F(GraphicsTest, RenderStatesAreCachedAndOnlySupportedCodesApplied) {
    ASSERT_TRUE(StartRenderer());
    struct Case {
        char kind;  // 'b' or 'i'
        int code, value;
        const char* call;    // renderer call expected, null none
        const char* popup;   // popup expected, null none
    } cases[] = {
        {'b', 10, 1, "SetDepthTest(1)", nullptr},
        {'b', 10, 1, nullptr, nullptr},  // same value: nothing
        {'b', 10, 0, "SetDepthTest(0)", nullptr},
        {'b', 12, 1, "SetDepthWrite(1)", nullptr},
        {'b', 13, 0, "SetColorWrite(0)", nullptr},
        {'i', 11, 3, "SetDepthFunction(3)", nullptr},
        {'i', 14, 2, "SetCullMode(2)", nullptr},
        {'b', 11, 1, nullptr, "BX_Graphics_SetRenderStateb: (11, true) state not supported with this method."},
        {'i', 10, 7, nullptr, "BX_Graphics_SetRenderStatei: (10, 7) state not supported with this method."},
        {'b', 40, 1, nullptr, "BX_Graphics_SetRenderStateb: (40, true) state not supported with this method."},
        {'i', -5, 1, nullptr, "BX_Graphics_SetRenderStatei: (-5, 1) state not supported with this method."},
    };
    for (const Case& c : cases) {
        // Log and reports start empty for each case, while the cached states deliberately carry
        // over to the next one.
        renderer->ClearLog();
        reports->Clear();
        if (c.kind == 'b')
            BX_Graphics_SetRenderStateb(c.code, c.value != 0);
        else
            BX_Graphics_SetRenderStatei(c.code, c.value);
        EXPECT_EQ(renderer->Calls().size(), c.call ? 1u : 0u) << c.code;
        if (c.call) EXPECT_EQ(renderer->Calls()[0], c.call);
        // Cases without a popup search for a text that no report contains, which lets one line
        // cover both outcomes.
        EXPECT_EQ(reports->Count(ReportRecorder::kPopup, c.popup ? c.popup : "\x01"), c.popup ? 1 : 0);
    }
    // Unsupported codes in range keep their value; codes outside 0..31 are not cached.
    EXPECT_TRUE(BX_Graphics_GetRenderStateb(11));
    // Code 10 was set to 0 as a bool and to 7 as an int. Both setters keep separate values, so
    // neither overwrites the other.
    EXPECT_EQ(BX_Graphics_GetRenderStatei(10), 7);
    EXPECT_FALSE(BX_Graphics_GetRenderStateb(40));
    EXPECT_EQ(BX_Graphics_GetRenderStatei(-5), 0);

    // The float value is stored and can be read back although the popup is shown.
    BX_Graphics_SetRenderStatef(20, 1.5f);
    EXPECT_EQ(BX_Graphics_GetRenderStatef(20), 1.5f);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "SetRenderStatef (20, 1.5) state not supported with this method."),
              1);

    // A new frame clears the flags: the same value reaches the renderer again.
    BXI_ClearRenderStateFlags();
    renderer->ClearLog();
    BX_Graphics_SetRenderStatei(14, 2);
    EXPECT_EQ(renderer->Calls(), std::vector<std::string>{"SetCullMode(2)"});
}

// The settings are stored per unit, and batch_state_changed is raised only when a stored value
// really differs. The test resets the flag by hand between steps, because the setters do not lower
// it.
TEST_F(GraphicsTest, TextureUnitSettingsTakeMagnificationFirst) {
    GraphicsState& s = BXI_GetGraphicsState();
    s.batch_state_changed = false;
    BX_Graphics_SetTextureFilter(2, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_ANISOTROPIC, BX_TEXTURE_FILTER_ANISOTROPIC);
    EXPECT_EQ(s.texture_filter[2][0], BX_TEXTURE_FILTER_POINT);        // magnification
    EXPECT_EQ(s.texture_filter[2][1], BX_TEXTURE_FILTER_ANISOTROPIC);  // minification
    EXPECT_EQ(s.texture_filter[2][2], BX_TEXTURE_FILTER_LINEAR);       // mip: never anisotropic
    EXPECT_TRUE(s.batch_state_changed);
    s.batch_state_changed = false;
    // Linear equals what the anisotropic mip filter was turned into, so comparing with the stored
    // value finds no difference.
    BX_Graphics_SetTextureFilter(2, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_ANISOTROPIC, BX_TEXTURE_FILTER_LINEAR);
    EXPECT_FALSE(s.batch_state_changed);  // no change
    BX_Graphics_SetTextureAddressMode(7, 2, 3, 1);
    EXPECT_TRUE(s.batch_state_changed);
    EXPECT_EQ(s.texture_address[7][1], 3);
    // Units run from 0 to 7. The flag is still raised from unit 7 at this point, so it is lowered
    // again before the blend mode is tested.
    BX_Graphics_SetTextureFilter(8, 1, 1, 1);  // no such unit: ignored
    BX_Graphics_SetTextureAddressMode(-1, 1, 1, 1);
    s.batch_state_changed = false;
    BX_Graphics_SetBlendMode(BX_BLEND_MODE_ADDITIVE);
    EXPECT_TRUE(s.batch_state_changed);
    EXPECT_EQ(BX_Graphics_GetBlendMode(), BX_BLEND_MODE_ADDITIVE);
}

// Builds a record on the stack without creating a texture. The name is borrowed, so the string
// must outlive the record and must not be written through it. loaded decides whether the target
// can be bound.
BitmapRecord MakeTarget(const char* name, int w, int h, bool loaded) {
    BitmapRecord b{};
    b.name = const_cast<char*>(name);
    b.width = w;
    b.height = h;
    b.flags = BITMAP_FLAG_RENDER_TARGET;
    b.texture_type = BX_TEXTURE_TYPE_2D;
    b.hardware.loaded = loaded ? 1 : 0;
    b.hardware.texture_width = w;
    b.hardware.texture_height = h;
    return b;
}

// Pushing a target binds it, sets the viewport to its size and pushes one projection and one world
// transform, which the matching pop removes again. The base entry from StartRenderer stands for
// the screen and cannot be popped.
TEST_F(GraphicsTest, RenderTargetStackBindsAndPopsTransforms) {
    ASSERT_TRUE(StartRenderer(1280, 720));
    BitmapRecord target = MakeTarget("target", 256, 128, true);
    renderer->ClearLog();
    BX_Graphics_PushRenderTarget(&target);
    EXPECT_EQ(renderer->Calls(),
              (std::vector<std::string>{"SetRenderTargets(target, -, side 0)", "SetViewport(0, 0, 256, 128, 0, 1)"}));
    EXPECT_EQ(BX_Graphics_PeekRenderTarget(), &target);
    int w = 0, h = 0;
    BX_Graphics_GetRenderTargetSize(&w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 128);
    EXPECT_EQ(BXI_GetGraphicsState().projection.top, 0);
    EXPECT_EQ(BXI_GetGraphicsState().world.top, 0);

    // The same target with another cube side is not bound again.
    renderer->ClearLog();
    // The remaining members are zeroed, so this set differs from the bound one in the cube side
    // alone, and that does not count as a change.
    RenderTargetSet same{};
    same.color[0] = &target;
    same.cube_side[0] = 3;
    BXI_SetRenderTargets(&same);
    EXPECT_TRUE(renderer->Calls().empty());

    renderer->ClearLog();
    BX_Graphics_PopRenderTarget();
    EXPECT_EQ(renderer->Calls(),
              (std::vector<std::string>{"SetRenderTargets(-, -, side 0)", "SetViewport(0, 0, 1280, 720, 0, 1)"}));
    BX_Graphics_GetRenderTargetSize(&w, &h);
    EXPECT_EQ(w, 1280);

    // Only the base entry left: the popup, and still one world and one projection popped.
    BX_Graphics_PushWorldTransform(nullptr);
    BX_Graphics_PushProjectionTransform(nullptr);
    BX_Graphics_PopRenderTarget();
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "BX_Graphics_PopRenderTarget: Render target stack is empty!"), 1);
    EXPECT_EQ(BXI_GetGraphicsState().world.top, -1);
    EXPECT_EQ(BXI_GetGraphicsState().projection.top, -1);
    EXPECT_EQ(BXI_GetGraphicsState().render_targets.Count(), 1);
}

// Goes through three refusals and then a valid target: a bitmap without the render-target flag, a
// cube side outside 0..5, and a target whose texture is not loaded. The log is cleared once, so
// the empty-log check covers all three refusals together.
TEST_F(GraphicsTest, RenderTargetsThatCannotBeBound) {
    ASSERT_TRUE(StartRenderer());
    BitmapRecord plain{};
    plain.name = const_cast<char*>("plain");
    BitmapRecord unloaded = MakeTarget("unloaded", 64, 64, false);
    BitmapRecord cube = MakeTarget("cube", 64, 64, true);
    cube.texture_type = BX_TEXTURE_TYPE_CUBE;

    renderer->ClearLog();
    RenderTargetSet set{};
    set.color[0] = &plain;  // not a render target: refused silently
    BXI_SetRenderTargets(&set);
    set.color[0] = &cube;
    set.cube_side[0] = 6;
    BXI_SetRenderTargets(&set);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup, "BXI_SetRenderTargets: invalid cube map side specified."), 1);
    set.color[0] = &unloaded;  // no texture yet: marked unbound, nothing reaches the renderer
    set.cube_side[0] = 0;
    BXI_SetRenderTargets(&set);
    EXPECT_TRUE(BXI_GetGraphicsState().targets_unbound);
    EXPECT_TRUE(renderer->Calls().empty());
    set.color[0] = &cube;
    set.cube_side[0] = 5;
    BXI_SetRenderTargets(&set);
    // Binding a loaded target clears the mark left by the unloaded one. Side 5 is the highest that
    // is accepted.
    EXPECT_FALSE(BXI_GetGraphicsState().targets_unbound);
    EXPECT_EQ(renderer->CountCalls("SetRenderTargets(cube, -, side 5)"), 1);
}

TEST_F(GraphicsTest, RendererPassThroughAndLimits) {
    // Must be asked before StartRenderer, as 2048 is the fallback used while no renderer can
    // answer.
    EXPECT_EQ(BX_Graphics_GetMaximumTextureSize(), 2048);  // no renderer bound
    ASSERT_TRUE(StartRenderer());
    renderer->maximum_texture_size = 1024;
    renderer->feature_flags = 3;
    EXPECT_EQ(BX_Graphics_GetMaximumTextureSize(), 1024);
    EXPECT_EQ(BX_Graphics_GetFeatureFlags(), 3);
    BitmapCreateParameters p{};
    p.format = BX_TEXTURE_FORMAT_D32_FLOAT;
    EXPECT_FALSE(BX_Graphics_IsTextureFormatSupported(&p));
    p.format = BX_TEXTURE_FORMAT_RGBA8;
    EXPECT_TRUE(BX_Graphics_IsTextureFormatSupported(&p));

    int w = 3000, h = 0;
    // Both dimensions are forced into 1..1024, so 3000 becomes 1024 and 0 becomes 1. The popup
    // shows the values from before the clamping.
    BXI_ClampBitmapDimensions("BX_Graphics_CreateBitmap", "big", &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(reports->Count(ReportRecorder::kPopup,
                             "BX_Graphics_CreateBitmap: bitmap 'big' has too large dimension(s) (3000, 0), each "
                             "dimension is clamped to 1024."),
              1);

    BX_Graphics_SetVsync(1);
    EXPECT_EQ(renderer->last_swap_interval(), 1);
    // The feature list is one string of words separated by spaces. With DISABLE_VSYNC among them,
    // the next request is not passed on and the interval keeps its earlier value of 1.
    SetFeatures("NO_SOUND DISABLE_VSYNC");
    BX_Graphics_SetVsync(0);
    EXPECT_EQ(renderer->last_swap_interval(), 1);
}

}  // namespace
