// Vertex layouts, buffers, render states and draw preparation against the recording driver.
#include "gl_fake_fixture.h"

#include <cstring>

#include "graphics/core/vertex_format.h"

namespace {

// Each offset is the sum of the sizes before it. Format 15 is 1 + 2 + 4 + 8: 12 bytes of position,
// 4 of colour, 8 of texture coordinates and 12 of normal put the slots at 0, 12, 16 and 24 and
// make the stride 36.
TEST(GLVertexLayout, AttributesFollowTheRendererOrder) {
    struct Case {
        int32_t format;
        std::vector<std::pair<GLuint, GLint>> slots_and_offsets;
        int32_t stride;
    } cases[] = {
        {15, {{0, 0}, {1, 12}, {2, 16}, {4, 24}}, 36},
        {47, {{0, 0}, {1, 12}, {2, 16}, {4, 24}, {5, 36}}, 48},
        {29, {{0, 0}, {2, 12}, {3, 20}, {4, 28}}, 40},  // the second UV before the normal
        {495, {{0, 0}, {1, 12}, {2, 16}, {4, 24}, {5, 36}, {6, 48}, {7, 60}, {8, 64}}, 80},
        {5, {{0, 0}, {2, 12}}, 20},
    };
    for (const Case& c : cases) {
        // Nine is the number of single attribute flags, so a format that sets every one of them
        // still fits.
        GL::VertexAttribute attributes[9];
        int32_t stride = 0;
        int count = BXGL_BuildVertexLayout(c.format, false, attributes, &stride);
        // Stops the test on a wrong count, because the loop below would otherwise index past the
        // expected pairs.
        ASSERT_EQ(size_t(count), c.slots_and_offsets.size()) << c.format;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(attributes[i].slot, c.slots_and_offsets[size_t(i)].first) << c.format;
            EXPECT_EQ(attributes[i].offset, c.slots_and_offsets[size_t(i)].second) << c.format;
        }
        EXPECT_EQ(stride, c.stride) << c.format;
    }
    // Every listed format's attributes fill the shared stride exactly.
    for (int32_t format : {1, 15, 47, 111, 385, 399, 495}) {
        GL::VertexAttribute attributes[9];
        int32_t stride = 0;
        BXGL_BuildVertexLayout(format, true, attributes, &stride);
        // The host lays out its vertices by the shared stride. If the renderer's own sum differed,
        // each vertex after the first would be read from the wrong place.
        EXPECT_EQ(stride, BXI_GetVertexFormatStride(format)) << format;
    }
}

// Slots follow the flag order except for one swapped pair: flag 8 goes to slot 4 and flag 16 to
// slot 3. The lookup used for shader inputs and the layout builder must agree, or a shader would
// read another attribute's data.
TEST(GLVertexLayout, ShaderInputsBindToTheSlotsOfTheLayout) {
    const int32_t flags[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};
    const int slots[] = {0, 1, 2, 4, 3, 5, 6, 7, 8};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(BXGL_GetAttributeSlot(flags[i]), slots[i]) << flags[i];
        GL::VertexAttribute attribute[9];
        // A format with one flag must give exactly one attribute. The call also relies on the
        // stride pointer being optional.
        ASSERT_EQ(BXGL_BuildVertexLayout(flags[i], false, attribute, nullptr), 1);
        EXPECT_EQ(int(attribute[0].slot), slots[i]) << flags[i];
    }
    // Zero, a combination of two flags, a bit above the last flag and a negative value are not
    // single attributes, so none of them has a slot.
    for (int32_t other : {0, 3, 512, -1}) EXPECT_EQ(BXGL_GetAttributeSlot(other), -1) << other;
}

// Creates buffers with and without immutable storage and checks the size, the usage and the
// attribute setup that reach the driver.
TEST_F(FakeRendererTest, VertexBuffersRecordTheirLayoutInTheirVertexArray) {
    ASSERT_TRUE(Start());
    fake.ClearCalls();
    HeapVertexBuffer* buffer = renderer.CreateVertexBuffer(15, 10, 4);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->vertex_count, 10);
    EXPECT_EQ(buffer->vertex_format, 15);
    // Ten vertices of 36 bytes make 360.
    EXPECT_TRUE(fake.Called(Call("glBufferStorage", GL_ARRAY_BUFFER, 360, nullptr, GL_MAP_WRITE_BIT)));
    // Non-null pointers are logged as ptr, so these lines pin down the slot, component count, type
    // and stride, while the offsets 12, 16 and 24 are covered by the layout test above. The colour
    // is four normalised bytes, with GL_BGRA in place of a component count.
    std::vector<std::string> expected = {
        Call("glVertexAttribPointer", 0, 3, GL_FLOAT, 0, 36, nullptr),
        Call("glVertexAttribPointer", 1, GL_BGRA, GL_UNSIGNED_BYTE, 1, 36, reinterpret_cast<void*>(12)),
        Call("glVertexAttribPointer", 2, 2, GL_FLOAT, 0, 36, reinterpret_cast<void*>(16)),
        Call("glVertexAttribPointer", 4, 3, GL_FLOAT, 0, 36, reinterpret_cast<void*>(24)),
    };
    EXPECT_EQ(fake.CallsStartingWith("glVertexAttribPointer"), expected);
    EXPECT_EQ(fake.Count("glEnableVertexAttribArray"), 4);
    renderer.FreeVertexBuffer(buffer);

    // Without immutable buffers the usage picks the hint.
    fake.extensions.clear();
    // glBufferStorage became core in OpenGL 4.4, so 4.3 without extensions has to fall back to
    // glBufferData.
    fake_opengl_version = "4.3";
    // The renderer is shut down first so that the next Start chooses its buffer path anew.
    renderer.Shutdown();
    ASSERT_TRUE(Start("4.5", {}));
    fake.ClearCalls();
    // Both buffers hold three positions of 12 bytes, 36 in total, so the usage hint is the one
    // thing that tells their calls apart: usage 4 expects static, usage 1 dynamic.
    HeapVertexBuffer* fixed = renderer.CreateVertexBuffer(1, 3, 4);
    HeapVertexBuffer* streamed = renderer.CreateVertexBuffer(1, 3, 1);
    EXPECT_TRUE(fake.Called(Call("glBufferData", GL_ARRAY_BUFFER, 36, nullptr, GL_STATIC_DRAW)));
    EXPECT_TRUE(fake.Called(Call("glBufferData", GL_ARRAY_BUFFER, 36, nullptr, GL_DYNAMIC_DRAW)));
    renderer.FreeVertexBuffer(fixed);
    renderer.FreeVertexBuffer(streamed);
    renderer.Shutdown();
    // Counts every kind of object, so anything the renderer made for itself must be gone after
    // Shutdown as well.
    EXPECT_EQ(fake.LiveObjects(), 0u);
}

// The host fills a buffer by the shared stride, whatever the attributes add up to. A buffer sized
// from the attributes alone could be too short for that copy, which the guard bytes and the upload
// check in FakeGL would count.
TEST_F(FakeRendererTest, GameChosenFormatsNeverOverflowTheirBuffers) {
    struct Case {
        const char* version;
        int32_t format;
    } cases[] = {{"4.5", 3}, {"4.5", 5}, {"4.5", 6}, {"2.1", 3}, {"2.1", 5}, {"2.1", 7}, {"4.5", 495}};
    for (const Case& c : cases) {
        // Framebuffer objects entered the core in OpenGL 3.0, so the 2.1 driver has to list them
        // as an extension.
        ASSERT_TRUE(Start(c.version, {"GL_ARB_framebuffer_object"}));
        // Reset for each case, so an overflow is charged to the format that caused it.
        fake.overflows = 0;
        const int count = 50;
        HeapVertexBuffer* buffer = renderer.CreateVertexBuffer(c.format, count, 0);
        ASSERT_NE(buffer, nullptr) << c.format;
        // The host copies count x the shared stride.
        std::vector<uint8_t> data(size_t(count) * size_t(BXI_GetVertexFormatStride(c.format)), 0x5A);
        renderer.UpdateVertexBuffer(buffer, data.data());
        EXPECT_EQ(fake.overflows, 0) << c.version << " format " << c.format;
        renderer.FreeVertexBuffer(buffer);
        renderer.Shutdown();
    }
    // A format whose attributes need more than the shared stride cannot be stored.
    ASSERT_TRUE(Start());
    // Format 13 is 1 + 4 + 8. By the sizes in the layout test its attributes take 12 + 8 + 12 = 32
    // bytes, more than the shared stride allows, so creation returns null and reports it once.
    EXPECT_EQ(renderer.CreateVertexBuffer(13, 4, 0), nullptr);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "OpenGL renderer cannot store vertex format 13"), 1);
}

// The host writes colours as B,G,R,A. Where the driver cannot read that order, the first and third
// bytes trade places on the way out: 10, 20, 30, 40 becomes 30, 20, 10, 40.
TEST_F(FakeRendererTest, ColoursAreSwappedForDriversWithoutBgraAttributes) {
    struct Case {
        const char* version;
        std::vector<std::string> extensions;
        uint8_t sent[4];
    } cases[] = {
        {"4.5", {}, {10, 20, 30, 40}},                             // B,G,R,A attributes
        {"3.0", {}, {30, 20, 10, 40}},                             // mapped memory, swapped
        {"2.1", {"GL_ARB_framebuffer_object"}, {30, 20, 10, 40}},  // CPU copy, swapped on upload
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Start(c.version, c.extensions));
        // Position, colour and one texture coordinate take 12 + 4 + 8 = 24 bytes, so the two
        // colours start at bytes 12 and 36 and the whole buffer is 48 bytes.
        HeapVertexBuffer* buffer = renderer.CreateVertexBuffer(BX_VERTEX_FORMAT_POSITION | BX_VERTEX_FORMAT_COLOR |
                                                                   BX_VERTEX_FORMAT_TEXTURE_COORDINATE_0,
                                                               2, 0);
        ASSERT_NE(buffer, nullptr);
        // Two rounds are needed to catch a swap done in place on the CPU copy. It would look right
        // once, then swap the untouched first vertex back in the second round.
        for (int pass = 0; pass < 2; ++pass) {
            uint8_t* vertices = static_cast<uint8_t*>(renderer.LockVertexBuffer(buffer));
            ASSERT_NE(vertices, nullptr);
            EXPECT_TRUE(buffer->locked);
            // The second pass rewrites only the second vertex: the first keeps what the host wrote.
            for (int v = pass; v < 2; ++v) {
                const uint8_t bgra[4] = {10, 20, 30, 40};
                std::memcpy(vertices + v * 24 + 12, bgra, 4);
            }
            // Applies to the 2.1 case, which locks a CPU copy. Byte 12 must still be the 10 the
            // host wrote, not the 30 that was sent.
            if (pass == 1 && c.version[0] == '2') {
                EXPECT_EQ(vertices[12], 10) << "the CPU copy keeps B,G,R,A";
            }
            renderer.UnlockVertexBuffer(buffer);
            EXPECT_FALSE(buffer->locked);
            // What the driver received last, filled by either an unmap or an upload, so the same
            // check serves each path.
            const std::vector<uint8_t>& sent = fake.buffer_data[static_cast<GL::VertexBuffer*>(buffer)->name];
            // Must hold before the slices below, which would run past the end of a shorter vector.
            ASSERT_EQ(sent.size(), 48u);
            // Starts at the vertex written in this round. FakeGL fills each new mapping with 0xCD,
            // so in the mapped cases the first vertex has no colour left to compare in the second
            // round.
            for (int v = pass; v < 2; ++v)
                EXPECT_EQ(std::vector<uint8_t>(sent.begin() + v * 24 + 12, sent.begin() + v * 24 + 16),
                          std::vector<uint8_t>(c.sent, c.sent + 4))
                    << c.version << " pass " << pass;
        }
        renderer.FreeVertexBuffer(buffer);
        renderer.Shutdown();
    }
}

// Seven requests may cause just the eight calls listed. The full log is compared, so one redundant
// state change fails the test.
TEST_F(FakeRendererTest, BlendModesSetFactorsAndEquationsThroughTheCache) {
    ASSERT_TRUE(Start());
    fake.ClearCalls();
    renderer.SetBlendMode(BX_BLEND_MODE_NONE);
    renderer.SetBlendMode(BX_BLEND_MODE_NONE);
    // Enabling and setting the factors is enough here, because the equation is already
    // GL_FUNC_ADD.
    renderer.SetBlendMode(BX_BLEND_MODE_ALPHA);
    renderer.SetBlendMode(BX_BLEND_MODE_ALPHA);
    // Changes the factors to GL_SRC_ALPHA and GL_ONE and reverses the colour equation. The
    // additive mode after it shares those factors, so it sends nothing but the equation.
    renderer.SetBlendMode(BX_BLEND_MODE_SUBTRACTIVE);
    renderer.SetBlendMode(BX_BLEND_MODE_ADDITIVE);
    // An unknown mode leaves blending enabled and sends zero for the factors and the equations.
    renderer.SetBlendMode(99);
    std::vector<std::string> expected = {
        Call("glDisable", GL_BLEND),
        Call("glEnable", GL_BLEND),
        Call("glBlendFuncSeparate", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE),
        Call("glBlendFuncSeparate", GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE),
        Call("glBlendEquationSeparate", GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD),
        Call("glBlendEquationSeparate", GL_FUNC_ADD, GL_FUNC_ADD),
        Call("glBlendFuncSeparate", 0, 0, 0, 0),
        Call("glBlendEquationSeparate", 0, 0),
    };
    EXPECT_EQ(fake.calls, expected);
}

// The setters run in sequence and the complete log is compared, so requests that repeat the
// current state must leave no trace. The first LESS and the first depth write of true send
// nothing, which shows that the cache starts with the values OpenGL starts with.
TEST_F(FakeRendererTest, DepthCullColourAndScissorStatesChangeOnlyWhenNew) {
    ASSERT_TRUE(Start());
    fake.ClearCalls();
    renderer.SetDepthTest(true);
    renderer.SetDepthTest(true);
    renderer.SetDepthFunction(BX_DEPTH_FUNCTION_LESS);
    renderer.SetDepthFunction(BX_DEPTH_FUNCTION_GREATER_EQUAL);
    // No call is expected for this value; GL_GEQUAL stays the last depth function sent.
    renderer.SetDepthFunction(8);
    renderer.SetDepthWrite(true);
    renderer.SetDepthWrite(false);
    renderer.SetColorWrite(false);
    renderer.SetColorWrite(false);
    // Sends the enable alone, since back faces are already the ones culled. After FRONT and NONE,
    // the same request needs both the enable and glCullFace.
    renderer.SetCullMode(BX_CULL_MODE_BACK);
    renderer.SetCullMode(BX_CULL_MODE_FRONT);
    renderer.SetCullMode(BX_CULL_MODE_NONE);
    renderer.SetCullMode(BX_CULL_MODE_BACK);
    // The window has 720 rows, so the box starts 720 - 20 - 50 = 650 rows from the bottom. The
    // test expects the box to be sent before scissoring is enabled.
    renderer.SetScissorRectangle(10, 20, 100, 50);
    renderer.SetScissorRectangle(10, 20, 100, 50);
    renderer.DisableScissorRectangle();
    renderer.DisableScissorRectangle();
    std::vector<std::string> expected = {
        Call("glEnable", GL_DEPTH_TEST),
        Call("glDepthFunc", GL_GEQUAL),
        Call("glDepthMask", 0),
        Call("glColorMask", 0, 0, 0, 0),
        Call("glEnable", GL_CULL_FACE),
        Call("glCullFace", GL_FRONT),
        Call("glDisable", GL_CULL_FACE),
        Call("glEnable", GL_CULL_FACE),
        Call("glCullFace", GL_BACK),
        Call("glScissor", 10, 650, 100, 50),
        Call("glEnable", GL_SCISSOR_TEST),
        Call("glDisable", GL_SCISSOR_TEST),
    };
    EXPECT_EQ(fake.calls, expected);
}

// The scissor rectangle is given from the top left of the bound target: OpenGL's box is
// flipped by the height of that target, and moves along when the target changes.
TEST_F(FakeRendererTest, ScissorBoxIsFlippedByTheBoundTargetsHeight) {
    ASSERT_TRUE(Start());
    TestBitmap target(256, 256, 1);
    // The flag has to be set before CreateBitmap, which reads the record to build the texture.
    target.record.flags |= BITMAP_FLAG_RENDER_TARGET;
    ASSERT_TRUE(renderer.CreateBitmap(&target.record));
    RenderTargetSet set = {};
    set.color[0] = &target.record;
    RenderTargetSet back = {};
    fake.ClearCalls();
    renderer.SetRenderTargets(&set);
    // On 256 rows the box starts at 256 - 20 - 50 = 186; on the window's 720 rows the same
    // rectangle starts at 650. A cache that compared the rectangle without the target height would
    // skip the second and third boxes.
    renderer.SetScissorRectangle(10, 20, 100, 50);
    renderer.SetRenderTargets(&back);  // the window again: the same rectangle on 720 rows
    renderer.SetScissorRectangle(10, 20, 100, 50);
    renderer.DisableScissorRectangle();
    renderer.SetRenderTargets(&set);  // disabled: the box follows at the next rectangle
    renderer.SetScissorRectangle(10, 20, 100, 50);
    const std::vector<std::string> expected = {
        Call("glScissor", 10, 186, 100, 50),
        Call("glScissor", 10, 650, 100, 50),
        Call("glScissor", 10, 186, 100, 50),
    };
    EXPECT_EQ(fake.CallsStartingWith("glScissor("), expected);
    // The window is bound again before the bitmap is freed, so the renderer does not keep a freed
    // texture as its target.
    renderer.SetRenderTargets(&back);
    renderer.FreeBitmap(&target.record.hardware);
}

TEST_F(FakeRendererTest, SamplerSettingsReachBoundTexturesAtTheNextDraw) {
    // The limit is above the 8 expected below, so that value is the renderer's choice and not the
    // driver's maximum.
    fake.integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 16;
    ASSERT_TRUE(Start());
    TestBitmap mipmapped(64, 64, 0, BX_TEXTURE_TYPE_2D, true), flat(64, 64, 1, BX_TEXTURE_TYPE_2D, true);
    ASSERT_TRUE(renderer.LoadBitmap(&mipmapped.record));
    ASSERT_TRUE(renderer.LoadBitmap(&flat.record));
    HeapVertexBuffer* vertices = renderer.CreateVertexBuffer(7, 4, 0);
    HeapIndexBuffer* indices = renderer.CreateIndexBuffer(6, 0);
    renderer.SetTexture(0, mipmapped.record.hardware.texture);
    renderer.SetTexture(1, flat.record.hardware.texture);
    renderer.SetTextureFilter(0, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT, BX_TEXTURE_FILTER_POINT);
    renderer.SetTextureAddressMode(0, BX_TEXTURE_ADDRESS_WRAP, BX_TEXTURE_ADDRESS_MIRROR, BX_TEXTURE_ADDRESS_CLAMP);
    renderer.SetTextureFilter(1, BX_TEXTURE_FILTER_ANISOTROPIC, BX_TEXTURE_FILTER_LINEAR, BX_TEXTURE_FILTER_LINEAR);
    // Clearing after the setters leaves just the calls made by the draw itself, which is where the
    // settings have to be applied.
    fake.ClearCalls();
    renderer.DrawIndexedTriangles(vertices, 4, indices, 2, 0);
    // Unit 0 gets its filters and two wrap modes; the third address mode has no counterpart on a
    // 2D texture. Unit 1 asks for linear filters it already has, so its anisotropy is the one
    // parameter sent. Point filtering still expects linear blending between mip levels.
    std::vector<std::string> expected = {
        Call("glActiveTexture", GL_TEXTURE0),  // unit 1 was the active one after binding
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT),
        Call("glActiveTexture", GL_TEXTURE0 + 1),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 8),
    };
    // Units may be handled in any order, so the log is not compared as a sequence. Seven calls in
    // total, with each of the seven distinct texts present, leaves no room for an extra one.
    EXPECT_EQ(fake.CallsStartingWith("glTexParameteri").size() + fake.Count("glActiveTexture"), expected.size());
    EXPECT_EQ(fake.Count("glTexParameteri") + fake.Count("glActiveTexture"), int(expected.size()));
    for (const std::string& call : expected) EXPECT_TRUE(fake.Called(call)) << call;

    // Nothing changed: the next draw applies nothing and binds nothing.
    fake.ClearCalls();
    renderer.DrawIndexedTriangles(vertices, 4, indices, 2, 0);
    // Two triangles use six indices. The null pointer is an offset of zero into the bound index
    // buffer.
    EXPECT_EQ(fake.calls, std::vector<std::string>{Call("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr)});
    renderer.FreeVertexBuffer(vertices);
    renderer.FreeIndexBuffer(indices);
    renderer.FreeBitmap(&mipmapped.record.hardware);
    renderer.FreeBitmap(&flat.record.hardware);
}

// Draws twice with the same buffers and once with another index buffer, to show what is sent again
// in each mode. Vertex array objects are core from OpenGL 3.0, so the 2.1 case works without them.
TEST_F(FakeRendererTest, DrawsWithAndWithoutVertexArrayObjects) {
    struct Case {
        const char* version;
        std::vector<std::string> extensions;
        bool vertex_arrays;
    } cases[] = {{"4.5", {}, true}, {"2.1", {"GL_EXT_framebuffer_object"}, false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Start(c.version, c.extensions));
        HeapVertexBuffer* vertices = renderer.CreateVertexBuffer(7, 4, 0);
        HeapIndexBuffer* indices = renderer.CreateIndexBuffer(6, 0);
        HeapIndexBuffer* other = renderer.CreateIndexBuffer(6, 0);
        fake.ClearCalls();
        renderer.DrawIndexedTriangles(vertices, 4, indices, 2, 0);
        renderer.DrawIndexedTriangles(vertices, 4, indices, 2, 0);
        renderer.DrawIndexedLines(vertices, other, 3);
        const GLuint index_name = static_cast<GL::IndexBuffer*>(indices)->name;
        if (c.vertex_arrays) {
            // The element binding lives in the buffer's vertex array.
            const GLuint array = static_cast<GL::VertexBuffer*>(vertices)->vertex_array;
            // One bind serves all three draws, and the attribute pointers were stored in the
            // vertex array when the buffer was created.
            EXPECT_EQ(fake.Count("glBindVertexArray"), 1);
            EXPECT_EQ(fake.Count("glVertexAttribPointer"), 0);
            // FakeGL notes the element buffer under the vertex array bound at that moment, so this
            // also shows that the array was bound before the index buffer.
            EXPECT_EQ(fake.vertex_array_elements[array], static_cast<GL::IndexBuffer*>(other)->name);
            // One for the first draw and one for the switch to the other index buffer; the
            // repeated draw binds nothing.
            EXPECT_EQ(fake.Count("glBindBuffer"), 2);
        } else {
            EXPECT_EQ(fake.Count("glBindVertexArray"), 0);
            // Nothing stores the pointers in this mode, so even the repeated draw sets them again:
            // three draws times three attributes.
            EXPECT_EQ(fake.Count("glVertexAttribPointer"), 9);  // three attributes per draw
            EXPECT_TRUE(fake.Called(Call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, index_name)));
        }
        // Three lines of two indices and two triangles of three both come to six indices, so the
        // primitive type is what differs.
        EXPECT_EQ(fake.CallsStartingWith("glDrawElements"),
                  (std::vector<std::string>{Call("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr),
                                            Call("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr),
                                            Call("glDrawElements", GL_LINES, 6, GL_UNSIGNED_SHORT, nullptr)}));
        renderer.FreeVertexBuffer(vertices);
        renderer.FreeIndexBuffer(indices);
        renderer.FreeIndexBuffer(other);
        renderer.Shutdown();
        EXPECT_EQ(fake.LiveObjects(), 0u) << c.version;
    }
}

// A driver may give a new buffer the name of a deleted one. If the renderer compared names and
// kept the old binding after the free, it would take the new buffer for bound and draw without
// binding it.
TEST_F(FakeRendererTest, AnIndexBufferWithAReusedNameIsBoundAgain) {
    fake.reuse_names = true;
    ASSERT_TRUE(Start());
    HeapVertexBuffer* vertices = renderer.CreateVertexBuffer(7, 4, 0);
    HeapIndexBuffer* first = renderer.CreateIndexBuffer(6, 0);
    renderer.DrawIndexedTriangles(vertices, 4, first, 2, 0);
    const GLuint name = static_cast<GL::IndexBuffer*>(first)->name;
    renderer.FreeIndexBuffer(first);
    HeapIndexBuffer* second = renderer.CreateIndexBuffer(6, 0);
    // Makes sure the case under test really occurs. FakeGL hands out the most recently deleted
    // name first, so nothing may be deleted between the free and this creation.
    ASSERT_EQ(static_cast<GL::IndexBuffer*>(second)->name, name);
    fake.ClearCalls();
    renderer.DrawIndexedTriangles(vertices, 4, second, 2, 0);
    EXPECT_TRUE(fake.Called(Call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, name)));
    renderer.FreeVertexBuffer(vertices);
    renderer.FreeIndexBuffer(second);
}

// Start gets 4.5 in both rounds, so fake_opengl_version is what decides. Below 3.1 the instanced
// draw must send no instanced call, and the feature flag must tell callers so beforehand.
TEST_F(FakeRendererTest, InstancedDrawsNeedOpenGL31) {
    for (const char* version : {"3.1", "3.0"}) {
        fake_opengl_version = version;
        ASSERT_TRUE(Start("4.5"));
        HeapVertexBuffer* vertices = renderer.CreateVertexBuffer(7, 4, 0);
        HeapIndexBuffer* indices = renderer.CreateIndexBuffer(6, 0);
        fake.ClearCalls();
        renderer.DrawIndexedTrianglesInstanced(vertices, 4, indices, 2, 5);
        // Looks at the minor digit, which is enough to tell 3.1 from 3.0.
        bool instancing = version[2] == '1';
        EXPECT_EQ(fake.Count("glDrawElementsInstanced"), instancing ? 1 : 0) << version;
        // Comparing the masked value with 1 works because the instancing flag is the lowest bit.
        EXPECT_EQ(renderer.GetFeatureFlags() & RENDERER_FEATURE_INSTANCING, instancing ? 1 : 0) << version;
        if (instancing) {
            // Two triangles give six indices, and the last argument is the number of instances, 5.
            EXPECT_TRUE(fake.Called(Call("glDrawElementsInstanced", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, 5)));
        }
        renderer.FreeVertexBuffer(vertices);
        renderer.FreeIndexBuffer(indices);
        renderer.Shutdown();
    }
}

}  // namespace
