// Renderer set-up, frames, textures and render targets against the recording driver: the
// paths Mesa cannot show (old versions, missing extensions, few texture units) and the call
// sequences behind the caches.
#include "gl_fake_fixture.h"

#include "graphics/core/graphics_state.h"
#include "renderer/opengl/gl_capabilities.h"

namespace {

TEST_F(FakeRendererTest, InitialisesFromTheDriversLimits) {
    // The limits and the swap interval must be in place before Start, because Initialize reads
    // them once and the checks below look at what it kept.
    fake.integers[GL_MAX_TEXTURE_SIZE] = 4096;
    fake.integers[GL_MAX_TEXTURE_IMAGE_UNITS] = 4;
    // Above what the renderer uses: the driver offers 16 and maximum_anisotropy is held at 8.
    fake.integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 16;
    BXI_GetGraphicsState().swap_interval = 1;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(renderer.IsReadyToRender());
    EXPECT_EQ(renderer.GetMaximumTextureSize(), 4096);
    EXPECT_EQ(renderer.maximum_anisotropy, 8);
    EXPECT_EQ(renderer.GetFeatureFlags(), RENDERER_FEATURE_INSTANCING | RENDERER_FEATURE_MULTIPLE_RENDER_TARGETS);
    EXPECT_EQ(renderer.GetShaderTargets(), SHADER_TARGET_GLSL31);
    // The line carries the GLSL version chosen for the context, so a 4.5 driver gives 440 and not
    // 450.
    EXPECT_STREQ(renderer.shader_version_line, "#version 440");
    EXPECT_EQ(fake.swap_intervals, std::vector<int32_t>{1});
    // No opengl_version value is set, so the first context attempt uses row 0 of the version
    // table.
    EXPECT_EQ(fake.initialize_indices, std::vector<int32_t>{0});
    // Four texture units are fewer than the eight inputs a shader may ask for. That is reported
    // but does not stop initialisation.
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint,
                            "OpenGL renderer supports 4 bitmap inputs instead of BX_MAX_SHADER_BITMAP_INPUTS (8)."),
              1);
    EXPECT_TRUE(fake.Called(Call("glFrontFace", GL_CW)));
    EXPECT_TRUE(fake.Called(Call("glEnable", GL_BLEND)));
    EXPECT_TRUE(fake.Called(Call("glViewport", 0, 0, 1280, 720)));
    // One framebuffer for render targets and one vertex array are all that set-up creates, which
    // is the count of 2 the shutdown test relies on.
    EXPECT_EQ(fake.live["framebuffer"].size(), 1u);
    EXPECT_EQ(fake.live["vertexarray"].size(), 1u);

    // Without anisotropic filtering the maximum is 0 and no anisotropy is ever set.
    FakeGL plain;
    // This fake lists no anisotropy extension, unlike the default list of Start.
    plain.version = "4.5";
    RendImpOpenGLMulti other(&plain);
    ASSERT_TRUE(other.Initialize(nullptr, nullptr, &video));
    EXPECT_EQ(other.maximum_anisotropy, 0);
    other.Shutdown();
}

// The value is turned into a table row and handed to the context as its starting index. The order
// of the cases matters: 4.6 and 1.5 expect 9 because the 2.1 case before them left that override
// in the renderer, and it outlives Shutdown.
TEST_F(FakeRendererTest, OpenGLVersionValueChoosesTheFirstContextAttempt) {
    struct Case {
        const char* value;
        int32_t index;
    } cases[] = {{"3.3", 5}, {"2.1", 9}, {"4.6", 9}, {"1.5", 9}};  // unknown values keep the last override
    for (const Case& c : cases) {
        fake_opengl_version = c.value;
        // The fake appends to this list at each attempt, so it is emptied to compare one start at
        // a time.
        fake.initialize_indices.clear();
        // The cases that end at 2.1 need framebuffer objects from an extension, or Initialize
        // would fail.
        ASSERT_TRUE(Start("4.5", {"GL_ARB_framebuffer_object"})) << c.value;
        EXPECT_EQ(fake.initialize_indices, std::vector<int32_t>{c.index}) << c.value;
        renderer.Shutdown();
    }
    // A fresh renderer without the value starts at the top of the table.
    RendImpOpenGLMulti fresh(&fake);
    // 4.6 names no row, so it counts as no value, and a new object has no earlier override to fall
    // back on. The index is therefore 0 here and 9 in the loop above.
    fake_opengl_version = "4.6";
    fake.initialize_indices.clear();
    ASSERT_TRUE(fresh.Initialize(nullptr, nullptr, &video));
    EXPECT_EQ(fake.initialize_indices, std::vector<int32_t>{0});
    fresh.Shutdown();
}

// The three failures come from successive stages of Initialize: creating the context, selecting
// the version, then probing the extensions. The same renderer object is started each time, so a
// failed start must leave it able to try again.
TEST_F(FakeRendererTest, FailsWithoutContextVersionOrRequiredExtensions) {
    fake.initialize_result = false;
    EXPECT_FALSE(Start());
    // Without a context no GL function may be called, not even to read the version.
    EXPECT_EQ(fake.Count("glGetString"), 0);

    fake.initialize_result = true;
    EXPECT_FALSE(Start("2.0 Fake"));
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "OpenGL renderer version 2.0 is not supported."), 1);
    // A refused version is printed without a popup. The popup belongs to the missing extensions
    // tried next.
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, ""), 0);
    EXPECT_FALSE(fake.ready);  // a failed renderer keeps no context

    // Version 2.1 is accepted, but texture storage does not supply the framebuffer objects the
    // renderer requires.
    EXPECT_FALSE(Start("2.1 Fake", {"GL_ARB_texture_storage"}));
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup,
                            "This device doesn't have required OpenGL features to run this application."),
              1);
    EXPECT_FALSE(renderer.IsReadyToRender());
}

// The clear values, the viewport and the depth range are remembered, and the GL state call is
// skipped when the value is unchanged. The clear itself is still issued each time.
TEST_F(FakeRendererTest, ClearAndViewportGoThroughTheirCaches) {
    ASSERT_TRUE(Start());
    fake.ClearCalls();
    renderer.ClearColor(1, 0.5f, 0.25f, 1);
    renderer.ClearColor(1, 0.5f, 0.25f, 1);
    EXPECT_EQ(fake.Count("glClearColor"), 1);
    // The parenthesis keeps glClearColor and glClearDepth out of this count.
    EXPECT_EQ(fake.Count("glClear("), 2);
    // A change in alpha alone is enough to send the colour again.
    renderer.ClearColor(1, 0.5f, 0.25f, 0);
    EXPECT_EQ(fake.Count("glClearColor"), 2);

    fake.ClearCalls();
    // 1.0 is already the remembered depth after Start, so the first call sets nothing. The change
    // to 0.5 is sent once, and all three calls clear.
    renderer.ClearDepth(1.0f);
    renderer.ClearDepth(0.5f);
    renderer.ClearDepth(0.5f);
    EXPECT_EQ(fake.CallsStartingWith("glClearDepth"), std::vector<std::string>{Call("glClearDepth", 0.5)});
    EXPECT_EQ(fake.Count("glClear("), 3);

    fake.ClearCalls();
    // Same rectangle and range as set during initialisation, so nothing reaches the driver.
    renderer.SetViewport(0, 0, 1280, 720, 0.0f, 1.0f);
    EXPECT_TRUE(fake.calls.empty());
    // The rectangle and the depth range are compared separately: a new near value sends
    // glDepthRange without repeating glViewport.
    renderer.SetViewport(0, 0, 1280, 720, 0.25f, 1.0f);
    EXPECT_EQ(fake.calls, std::vector<std::string>{Call("glDepthRange", 0.25, 1.0)});
}

TEST_F(FakeRendererTest, TextureFormatsFollowTheContextVersion) {
    struct Case {
        const char* version;
        bool float_formats;
    } cases[] = {{"4.5", true}, {"3.0", true}, {"2.1", false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Start(c.version, {"GL_ARB_framebuffer_object"}));
        // Codes 0 and 9 lie just outside the valid range of 1 to 8 and test both ends.
        for (int code = 0; code <= 9; ++code) {
            // The answer must be the same for a plain texture and for a render target.
            for (uint8_t target : {0, 1}) {
                BitmapCreateParameters parameters = {};
                parameters.format = code;
                parameters.render_target = target;
                // Codes 4 to 6 are the ones that need a 3.0 context. Code 5, for example, is
                // accepted on 3.0 and refused on 2.1, while 3 and 7 are accepted on both.
                bool expected = code >= 1 && code <= 8 && (c.float_formats || code < 4 || code > 6);
                EXPECT_EQ(renderer.IsTextureFormatSupported(&parameters), expected) << c.version << " " << code;
            }
        }
        renderer.Shutdown();
    }
}

TEST_F(FakeRendererTest, ShutdownDeletesWhatInitialisationMadeAndMayInitialiseAgain) {
    ASSERT_TRUE(Start());
    renderer.Shutdown();
    EXPECT_EQ(fake.LiveObjects(), 0u);
    EXPECT_FALSE(renderer.IsReadyToRender());
    ASSERT_TRUE(Start());
    // The second start must create its framebuffer and vertex array again instead of keeping names
    // that the first shutdown deleted.
    EXPECT_EQ(fake.LiveObjects(), 2u);
    renderer.Shutdown();
    EXPECT_EQ(fake.LiveObjects(), 0u);
}

TEST_F(FakeRendererTest, WindowActivationIsForwardedOnlyWhileReady) {
    // Overrides the context's window hook to record what the renderer passes on.
    struct Recording : FakeGL {
        std::vector<bool> activations;
        void SetWindowActive(bool active) override { activations.push_back(active); }
    } context;
    RendImpOpenGLMulti other(&context);
    // Four calls are made in all. This one comes before Initialize and the last one after
    // Shutdown, so the context must see just the two in between.
    other.SetWindowActive(false);
    context.version = "4.5";
    ASSERT_TRUE(other.Initialize(nullptr, nullptr, &video));
    other.SetWindowActive(false);
    other.SetWindowActive(true);
    other.Shutdown();
    other.SetWindowActive(true);
    EXPECT_EQ(context.activations, (std::vector<bool>{false, true}));
}

// ---------------------------------------------------------------------------------------
// Textures and render targets

TEST_F(FakeRendererTest, RenderTargetsKeepOrRoundTheirSizeAndAreAddressedUpsideDown) {
    ASSERT_TRUE(Start());
    // With one mip level the size is kept, 300 x 200. A count of 0 asks for mipmaps and rounds
    // each side up to a power of two, which gives 512 x 256 for the second target below.
    TestBitmap flat(300, 200, 1);
    ASSERT_TRUE(renderer.CreateBitmap(&flat.record));
    EXPECT_EQ(flat.record.hardware.texture_width, 300);
    EXPECT_EQ(flat.record.hardware.texture_height, 200);
    // Row 0 of a GL texture is at the bottom, so a rendered image is addressed with top at 1 and
    // bottom at 0.
    EXPECT_FLOAT_EQ(flat.record.hardware.top, 1.0f);
    EXPECT_FLOAT_EQ(flat.record.hardware.bottom, 0.0f);
    EXPECT_TRUE(flat.record.flags & BITMAP_FLAG_RENDER_TARGET);
    // A single level has nothing to generate, so it counts as up to date from the start.
    EXPECT_TRUE(flat.texture()->mipmaps_up_to_date);

    fake.ClearCalls();
    TestBitmap mipmapped(300, 200, 0);
    ASSERT_TRUE(renderer.CreateBitmap(&mipmapped.record));
    // A reference, so the change made by SetRenderTargetRectangle further down is seen through it.
    const BitmapHardwareData& hw = mipmapped.record.hardware;
    EXPECT_EQ(hw.texture_width, 512);
    EXPECT_EQ(hw.texture_height, 256);
    EXPECT_FLOAT_EQ(hw.left, 0.0f);
    EXPECT_FLOAT_EQ(hw.top, 1.0f);
    EXPECT_FLOAT_EQ(hw.right, 300.0f / 512.0f);
    // The image fills 200 of 256 rows counted from the top, so the bottom edge is at 1 - 0.78125 =
    // 0.21875.
    EXPECT_FLOAT_EQ(hw.bottom, 1.0f - 200.0f / 256.0f);
    EXPECT_TRUE(fake.Called(Call("glTexStorage2D", GL_TEXTURE_2D, 5, GL_RGBA8, 512, 256)));
    // Levels count from 0, so five levels end at index 4. Sampling must not reach past the levels
    // that were allocated.
    EXPECT_TRUE(fake.Called(Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 4)));
    EXPECT_EQ(fake.Count("glGenerateMipmap"), 0);  // generated when first sampled
    EXPECT_FALSE(mipmapped.texture()->mipmaps_up_to_date);

    // The rectangle is measured against the allocated 512 x 256: right is 256 / 512 and bottom is
    // 1 - 128 / 256, both 0.5.
    renderer.SetRenderTargetRectangle(&mipmapped.record, 0, 0, 256, 128);
    EXPECT_FLOAT_EQ(hw.top, 1.0f);
    EXPECT_FLOAT_EQ(hw.right, 0.5f);
    EXPECT_FLOAT_EQ(hw.bottom, 0.5f);

    // A 1 x 1 target asked for mipmaps gets no more levels than it can hold.
    fake.ClearCalls();
    TestBitmap tiny(1, 1, 0);
    ASSERT_TRUE(renderer.CreateBitmap(&tiny.record));
    EXPECT_TRUE(fake.Called(Call("glTexStorage2D", GL_TEXTURE_2D, 1, GL_RGBA8, 1, 1)));

    // A volume cannot be created as a render target. The object count is taken first to show that
    // the refusal leaves no texture behind.
    TestBitmap volume(16, 16, 1, BX_TEXTURE_TYPE_3D);
    size_t live = fake.LiveObjects();
    EXPECT_FALSE(renderer.CreateBitmap(&volume.record));
    EXPECT_EQ(fake.LiveObjects(), live);

    // Freed before shutdown, so the zero below covers the bitmaps as well as the renderer's own
    // objects.
    for (TestBitmap* b : {&flat, &mipmapped, &tiny}) renderer.FreeBitmap(&b->record.hardware);
    renderer.Shutdown();
    EXPECT_EQ(fake.LiveObjects(), 0u);
}

// A 4.5 context allocates with glTexStorage2D and a 2.1 context without that extension with
// glTexImage2D. On 2.1 the 32-bit float depth format becomes an integer one, and the 16-bit format
// keeps its size. The unknown code 99 falls back to RGB8.
TEST_F(FakeRendererTest, RenderTargetFormatsAndTheDepthAdapterOfOldContexts) {
    struct Case {
        const char* version;
        int format;
        std::string call;
    } cases[] = {
        {"4.5", BX_TEXTURE_FORMAT_D32_FLOAT, Call("glTexStorage2D", GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT32F, 8, 8)},
        {"4.5", BX_TEXTURE_FORMAT_R16_FLOAT, Call("glTexStorage2D", GL_TEXTURE_2D, 1, GL_R16F, 8, 8)},
        {"4.5", 99, Call("glTexStorage2D", GL_TEXTURE_2D, 1, GL_RGB8, 8, 8)},
        {"2.1", BX_TEXTURE_FORMAT_D32_FLOAT,
         Call("glTexImage2D", GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32, 8, 8, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
              nullptr)},
        {"2.1", BX_TEXTURE_FORMAT_D16_FLOAT,
         Call("glTexImage2D", GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, 8, 8, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
              nullptr)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Start(c.version, {"GL_ARB_framebuffer_object"}));
        fake.ClearCalls();
        TestBitmap target(8, 8, 1, BX_TEXTURE_TYPE_2D, false, c.format);
        ASSERT_TRUE(renderer.CreateBitmap(&target.record));
        EXPECT_TRUE(fake.Called(c.call)) << c.version << " " << c.format;
        // The texture is released while its context is still up, as the next case starts the
        // renderer again.
        renderer.FreeBitmap(&target.record.hardware);
        renderer.Shutdown();
    }
}

TEST_F(FakeRendererTest, LoadedBitmapsGetTheirMipmapsAtOnce) {
    ASSERT_TRUE(Start());
    fake.ClearCalls();
    // The order of the calls matters: storage has to exist before the upload, and the upload must
    // precede glGenerateMipmap, which builds the smaller levels from level 0. Unlike a render
    // target, a loaded image has its final pixels now, so there is no reason to wait for the first
    // sampling.
    TestBitmap image(256, 256, 0, BX_TEXTURE_TYPE_2D, true);
    ASSERT_TRUE(renderer.LoadBitmap(&image.record));
    // Built after the load because the texture name and the pixel address are part of the expected
    // calls.
    std::vector<std::string> expected = {
        Call("glGenTextures", 1),
        Call("glBindTexture", GL_TEXTURE_2D, image.texture()->name),
        Call("glTexStorage2D", GL_TEXTURE_2D, 5, GL_RGBA8, 256, 256),
        Call("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data()),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 4),
        Call("glGenerateMipmap", GL_TEXTURE_2D),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE),
    };
    EXPECT_EQ(fake.calls, expected);
    EXPECT_FALSE(image.record.flags & BITMAP_FLAG_RENDER_TARGET);
    EXPECT_TRUE(image.texture()->mipmaps_up_to_date);
    EXPECT_FLOAT_EQ(image.record.hardware.right, 1.0f);

    // Six faces stacked vertically: face i starts i x 64 rows down.
    fake.ClearCalls();
    // The height of 384 is six times 64, so the storage is 64 x 64 for each face and not the size
    // of the whole bitmap.
    TestBitmap cube(64, 384, 1, BX_TEXTURE_TYPE_CUBE, true);
    ASSERT_TRUE(renderer.LoadBitmap(&cube.record));
    EXPECT_TRUE(fake.Called(Call("glTexStorage2D", GL_TEXTURE_CUBE_MAP, 1, GL_RGBA8, 64, 64)));
    auto uploads = fake.CallsStartingWith("glTexSubImage2D");
    ASSERT_EQ(uploads.size(), 6u);
    // The cube map face constants are consecutive, so face i is the first one plus i. Face 2 reads
    // from byte 2 x 64 x 64 x 4 = 32768.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(uploads[face], Call("glTexSubImage2D", GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 0, 0, 64, 64, GL_RGBA,
                                      GL_UNSIGNED_BYTE, cube.pixels.data() + face * 64 * 64 * 4));
    renderer.FreeBitmap(&image.record.hardware);
    renderer.FreeBitmap(&cube.record.hardware);
}

TEST_F(FakeRendererTest, StorageOnUnitZeroGivesItsTextureBack) {
    ASSERT_TRUE(Start());
    TestBitmap first(16, 16, 1, BX_TEXTURE_TYPE_2D, true);
    ASSERT_TRUE(renderer.LoadBitmap(&first.record));
    renderer.SetTexture(0, first.record.hardware.texture);
    // Leaves unit 3 active, so the load has to switch to unit 0 and back again.
    renderer.SetTexture(3, first.record.hardware.texture);
    fake.ClearCalls();
    TestBitmap second(16, 16, 1, BX_TEXTURE_TYPE_2D, true);
    ASSERT_TRUE(renderer.LoadBitmap(&second.record));
    auto binds = fake.CallsStartingWith("glBindTexture");
    auto units = fake.CallsStartingWith("glActiveTexture");
    // Creating a texture binds it on unit 0. The old texture must be bound there again and unit 3
    // made active, or the renderer's record of bound textures would no longer match the driver and
    // later SetTexture calls would skip binds they need.
    EXPECT_EQ(units, (std::vector<std::string>{Call("glActiveTexture", GL_TEXTURE0), Call("glActiveTexture", GL_TEXTURE0 + 3)}));
    EXPECT_EQ(binds, (std::vector<std::string>{Call("glBindTexture", GL_TEXTURE_2D, second.texture()->name),
                                               Call("glBindTexture", GL_TEXTURE_2D, first.texture()->name)}));
    renderer.FreeBitmap(&first.record.hardware);
    renderer.FreeBitmap(&second.record.hardware);
}

TEST_F(FakeRendererTest, FreeingDetachesAndUnbinds) {
    ASSERT_TRUE(Start());
    TestBitmap a(64, 64, 1), b(64, 64, 1), depth(64, 64, 1, BX_TEXTURE_TYPE_2D, false, BX_TEXTURE_FORMAT_D24_FLOAT);
    for (TestBitmap* t : {&a, &b, &depth}) ASSERT_TRUE(renderer.CreateBitmap(&t->record));
    RenderTargetSet set = {};
    // Slot 1 stays empty, so the freed texture has to be found by its own slot and not by counting
    // the filled ones.
    set.color[0] = &a.record;
    set.color[2] = &b.record;
    set.depth = &depth.record;
    renderer.SetRenderTargets(&set);
    renderer.SetTexture(5, b.record.hardware.texture);
    RenderTargetSet back = {};
    // The attachments stay on the framebuffer object while the window is bound, so freeing a
    // texture still has to deal with them.
    renderer.SetRenderTargets(&back);  // the window is bound again
    fake.ClearCalls();
    // Both names are read before the call, because freeing clears the record's texture pointer and
    // texture() would then return null.
    const GLuint name = b.texture()->name;
    const GLuint framebuffer = renderer.render_target_framebuffer;
    renderer.FreeBitmap(&b.record.hardware);
    // GL detaches a deleted texture from the currently bound framebuffer alone. With the window
    // bound, the framebuffer has to be bound, slot 2 emptied and the window restored before the
    // delete. No unbind is sent for unit 5, since deletion resets that binding in the driver and
    // the renderer clears its own entry.
    std::vector<std::string> expected = {
        Call("glBindFramebuffer", GL_FRAMEBUFFER, framebuffer),
        Call("glFramebufferTexture2D", GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + 2, GL_TEXTURE_2D, 0, 0),
        Call("glBindFramebuffer", GL_FRAMEBUFFER, 0),
        Call("glDeleteTextures", name),
    };
    EXPECT_EQ(fake.calls, expected);
    EXPECT_EQ(renderer.bound_textures[5], nullptr);
    EXPECT_EQ(renderer.color_attachments[2].texture, nullptr);
    EXPECT_EQ(b.record.hardware.texture, nullptr);
    EXPECT_EQ(b.record.hardware.loaded, 0);
    // The other attachment of the same framebuffer must be left in place.
    EXPECT_NE(renderer.color_attachments[0].texture, nullptr);
    renderer.FreeBitmap(&a.record.hardware);
    renderer.FreeBitmap(&depth.record.hardware);
    renderer.Shutdown();
    EXPECT_EQ(fake.LiveObjects(), 0u);
}

TEST_F(FakeRendererTest, RenderTargetSetsAttachOnlyWhatChanged) {
    ASSERT_TRUE(Start());
    TestBitmap color(32, 32, 1), cube(32, 32, 1, BX_TEXTURE_TYPE_CUBE), depth(32, 32, 1, BX_TEXTURE_TYPE_2D, false,
                                                                                BX_TEXTURE_FORMAT_D16_FLOAT);
    for (TestBitmap* t : {&color, &cube, &depth}) ASSERT_TRUE(renderer.CreateBitmap(&t->record));
    fake.ClearCalls();
    RenderTargetSet set = {};
    set.color[0] = &color.record;
    set.color[1] = &cube.record;
    // The side numbers of a set do not follow the order of the GL face constants, where offset 2
    // is positive Y.
    set.cube_side[1] = 2;  // the negative Y face
    set.depth = &depth.record;
    renderer.SetRenderTargets(&set);
    // Repeating the same set attaches nothing and binds nothing, but the draw buffer list is sent
    // again, hence one bind and two glDrawBuffers calls below.
    renderer.SetRenderTargets(&set);
    auto attachments = fake.CallsStartingWith("glFramebufferTexture2D");
    std::vector<std::string> expected = {
        Call("glFramebufferTexture2D", GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.texture()->name, 0),
        Call("glFramebufferTexture2D", GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + 1, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
             cube.texture()->name, 0),
        Call("glFramebufferTexture2D", GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth.texture()->name, 0),
    };
    EXPECT_EQ(attachments, expected);
    EXPECT_EQ(fake.Count("glBindFramebuffer"), 1);
    EXPECT_EQ(fake.Count("glDrawBuffers"), 2);

    // An empty first slot means the window, whatever else the set holds.
    fake.ClearCalls();
    RenderTargetSet window = {};
    window.depth = &depth.record;
    // The depth and second colour entries are there to be ignored: binding the window is the one
    // call allowed, with no attachment and no draw buffer list.
    window.color[1] = &color.record;
    renderer.SetRenderTargets(&window);
    EXPECT_EQ(fake.calls, std::vector<std::string>{Call("glBindFramebuffer", GL_FRAMEBUFFER, 0)});
    for (TestBitmap* t : {&color, &cube, &depth}) renderer.FreeBitmap(&t->record.hardware);
}

// Rendering into a mipmapped target makes its smaller levels stale, and they are rebuilt when the
// texture is next set for sampling. The test follows the up-to-date mark through creation, first
// sampling, rendering and second sampling.
TEST_F(FakeRendererTest, MipmappedTargetIsRegeneratedOnTheUnitItIsBoundTo) {
    ASSERT_TRUE(Start());
    TestBitmap target(64, 64, 0), other(16, 16, 1, BX_TEXTURE_TYPE_2D, true);
    ASSERT_TRUE(renderer.CreateBitmap(&target.record));
    ASSERT_TRUE(renderer.LoadBitmap(&other.record));
    // The target is new and its levels were not yet made, so this first use generates them.
    renderer.SetTexture(3, target.record.hardware.texture);
    EXPECT_TRUE(target.texture()->mipmaps_up_to_date);
    renderer.SetTexture(0, other.record.hardware.texture);  // unit 0 is now the active one
    RenderTargetSet set = {};
    set.color[0] = &target.record;
    // Attaching the texture as a target is enough to mark it stale, with no draw needed.
    renderer.SetRenderTargets(&set);
    EXPECT_FALSE(target.texture()->mipmaps_up_to_date);
    RenderTargetSet back = {};
    renderer.SetRenderTargets(&back);
    fake.ClearCalls();
    // No bind is needed, but glGenerateMipmap works on the active unit. Without the switch to unit
    // 3 it would rebuild the other texture, which sits on unit 0.
    renderer.SetTexture(3, target.record.hardware.texture);  // already bound on unit 3
    EXPECT_EQ(fake.calls, (std::vector<std::string>{Call("glActiveTexture", GL_TEXTURE0 + 3),
                                                    Call("glGenerateMipmap", GL_TEXTURE_2D)}));
    EXPECT_TRUE(target.texture()->mipmaps_up_to_date);
    // A null texture leaves the unit as it is.
    fake.ClearCalls();
    renderer.SetTexture(3, nullptr);
    // Bound, active and up to date, so setting it again must cost no call at all. Had the null
    // call cleared the unit, a bind would show up here.
    renderer.SetTexture(3, target.record.hardware.texture);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(renderer.bound_textures[3], target.texture());
    renderer.FreeBitmap(&target.record.hardware);
    renderer.FreeBitmap(&other.record.hardware);
}

}  // namespace
