// Shader programs and constants against the recording driver; the texts the renderer hands
// to the driver are also written out for glslangValidator.
#include <cstdio>
#include <fstream>

#include "gl_fake_fixture.h"
#include "gl_test_shader.h"
#include "gl_test_shaders.h"

namespace {

// Fills a record whose names match both kTextured texts once the prefixes are added: Offset has
// count 2 for _const_Offset[2], and Unused is declared in neither text, so its uniform can't be
// found. The order of the vertex inputs matters, since the first test expects Position, Color and
// UV at attribute locations 0, 1 and 2.
TestShader MakeTextured(const TestShaderCode& code) {
    return TestShader(code.vertex, code.pixel,
                      {{"Transform", SHADER_CONSTANTS_VERTEX, SHADER_UPLOAD_MATRIX, 1},
                       {"Offset", SHADER_CONSTANTS_VERTEX, SHADER_UPLOAD_FLOAT4, 2},
                       {"Tint", SHADER_CONSTANTS_PIXEL, SHADER_UPLOAD_FLOAT4, 1},
                       {"Mode", SHADER_CONSTANTS_GENERAL, SHADER_UPLOAD_INT4, 1},
                       {"Unused", SHADER_CONSTANTS_PIXEL, SHADER_UPLOAD_FLOAT4, 1}},
                      {"Base", "Second"},
                      {{"Position", BX_VERTEX_FORMAT_POSITION},
                       {"Color", BX_VERTEX_FORMAT_COLOR},
                       {"UV", BX_VERTEX_FORMAT_TEXTURE_COORDINATE_0}});
}

TEST_F(FakeRendererTest, ShaderProgramBindsInputsOutputsConstantsAndTextures) {
    fake.absent_uniforms = {"_const_Unused"};
    ASSERT_TRUE(Start());
    TestShader shader = MakeTextured(kTexturedModern);
    TestShader current = MakeTextured(kTexturedModern);
    // A second program is made current first, because creating a shader calls glUseProgram to set
    // its sampler units and must then put back whatever was in use.
    ASSERT_TRUE(renderer.CreateShader(&current.record, &current.description, current.code));
    renderer.SetShader(&current.record);
    const GLuint current_program = renderer.current_program;
    // Creating the current shader has already bound the same names and printed the same
    // missing-uniform report, so both logs are cleared to count only what the next CreateShader
    // does.
    fake.ClearCalls();
    reports.Clear();
    ASSERT_TRUE(renderer.CreateShader(&shader.record, &shader.description, shader.code));
    ASSERT_NE(shader.record.renderer_handle, nullptr);
    // The program is the newest name the fake has handed out, which holds only while CreateShader
    // generates no object after the program.
    const GLuint program = fake.next_name - 1;
    for (const char* expected : {"glBindAttribLocation(%u,0,\"_in_Position\")", "glBindAttribLocation(%u,1,\"_in_Color\")",
                                 "glBindAttribLocation(%u,2,\"_in_UV\")", "glBindFragDataLocation(%u,0,\"_out_Color\")",
                                 "glUseProgram(%u)"}) {
        char text[128];
        std::snprintf(text, sizeof(text), expected, program);
        EXPECT_TRUE(fake.Called(text)) << text;
    }
    // Texture input i samples unit i.
    auto samplers = fake.CallsStartingWith("glUniform1i");
    EXPECT_EQ(samplers.size(), 2u);
    EXPECT_EQ(samplers[1].substr(samplers[1].size() - 3), ",1)");
    // Constants keep their listed order within a set, so pixel index 0 is Tint and index 1 is
    // Unused, whose location stays at the initial -1.
    EXPECT_EQ(shader.Constant(SHADER_CONSTANTS_PIXEL, 1).renderer_location, -1);
    EXPECT_NE(shader.Constant(SHADER_CONSTANTS_VERTEX, 0).renderer_location, -1);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint,
                            "OpenGL renderer, uniform 'Unused' was not found in shader 'shaders/test.xml'."),
              1);
    // The program that was current stays current; the shader objects are gone.
    EXPECT_EQ(fake.calls.back(), Call("glUseProgram", current_program));
    EXPECT_EQ(renderer.current_program, current_program);
    EXPECT_TRUE(fake.live["shader"].empty());
    EXPECT_EQ(fake.shader_sources.back().substr(0, 14), "#version 440\n\n");

    renderer.FreeShader(&shader.record);
    // The current shader goes last: freeing it has to clear the renderer's program and shader too,
    // or they would name a deleted program.
    renderer.FreeShader(&current.record);
    EXPECT_EQ(renderer.current_program, 0u);
    EXPECT_EQ(renderer.current_shader, nullptr);
    EXPECT_TRUE(fake.live["program"].empty());
}

TEST_F(FakeRendererTest, FailedStagesAndLinksLeaveNothingBehind) {
    ASSERT_TRUE(Start());
    // Only the fragment stage fails, so the vertex shader object may already exist by then and has
    // to be released as well.
    fake.fail_compile_fragment = true;
    TestShader broken = MakeTextured(kTexturedModern);
    EXPECT_FALSE(renderer.CreateShader(&broken.record, &broken.description, broken.code));
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint,
                            "OpenGL renderer failed to compile the fragment shader:\n0:3(1): error: syntax error"),
              1);
    EXPECT_EQ(broken.record.renderer_handle, nullptr);
    EXPECT_EQ(fake.LiveObjects(), 2u);  // the framebuffer and the default vertex array

    fake.fail_compile_fragment = false;
    // The same record is tried again, so the failed compile must have left it fit for another
    // attempt, this time up to the link.
    fake.fail_link = true;
    EXPECT_FALSE(renderer.CreateShader(&broken.record, &broken.description, broken.code));
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "OpenGL renderer failed to link a program:\nerror: fake link failure"),
              1);
    EXPECT_EQ(fake.LiveObjects(), 2u);
}

TEST_F(FakeRendererTest, ConstantsUploadOnceUntilTheHostMarksThemChanged) {
    fake.absent_uniforms = {"_const_Unused"};
    ASSERT_TRUE(Start());
    TestShader shader = MakeTextured(kTexturedModern);
    ASSERT_TRUE(renderer.CreateShader(&shader.record, &shader.description, shader.code));
    renderer.SetShader(&shader.record);
    HeapVertexBuffer* vertices = renderer.CreateVertexBuffer(7, 4, 0);
    HeapIndexBuffer* indices = renderer.CreateIndexBuffer(6, 0);
    // Creating the shader issued glUniform1i calls for the samplers, which would match the
    // glUniform prefix counted below.
    fake.ClearCalls();
    renderer.DrawIndexedTriangles(vertices, 4, indices, 2, 0);
    auto uploads = fake.CallsStartingWith("glUniform");
    ASSERT_EQ(uploads.size(), 4u);  // vertex set, general set, pixel set; the missing one never
    EXPECT_EQ(uploads[0].substr(0, 19), "glUniformMatrix4fv(");
    EXPECT_NE(uploads[1].find(",2,"), std::string::npos);  // the array of two vectors
    EXPECT_EQ(uploads[2].substr(0, 13), "glUniform4iv(");
    EXPECT_EQ(uploads[3].substr(0, 13), "glUniform4fv(");
    EXPECT_TRUE(shader.record.flags & SHADER_FLAG_CONSTANTS_IN_STEP);

    fake.ClearCalls();
    renderer.DrawIndexedTriangles(vertices, 4, indices, 2, 0);
    EXPECT_EQ(fake.Count("glUniform"), 0);
    // A change is marked in two places, the constant's in_step and the record's flag. Only Tint is
    // marked, so the third draw uploads one constant instead of four.
    shader.Constant(SHADER_CONSTANTS_PIXEL, 0).in_step = 0;
    shader.record.flags &= uint8_t(~SHADER_FLAG_CONSTANTS_IN_STEP);
    renderer.DrawIndexedTriangles(vertices, 4, indices, 2, 0);
    EXPECT_EQ(fake.Count("glUniform"), 1);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "uniform 'Unused' was not found"), 1);
    renderer.FreeVertexBuffer(vertices);
    renderer.FreeIndexBuffer(indices);
    renderer.FreeShader(&shader.record);
}

TEST_F(FakeRendererTest, ShadersNeedTheirTextureUnits) {
    fake.integers[GL_MAX_TEXTURE_IMAGE_UNITS] = 4;
    ASSERT_TRUE(Start());
    TestShader shader = MakeTextured(kTexturedModern);
    // Only the count is changed, as the support check needs no compiled program. Eight inputs
    // exceed the four units; four inputs use them all and still pass.
    shader.record.texture_input_count = 8;
    EXPECT_FALSE(renderer.IsShaderSupported(&shader.record));
    shader.record.texture_input_count = 4;
    EXPECT_TRUE(renderer.IsShaderSupported(&shader.record));
}

TEST_F(FakeRendererTest, PixelOutputsGetLocationsOnlyWithMultipleRenderTargets) {
    fake_opengl_version = "3.0";
    ASSERT_TRUE(Start());
    TestShader shader = MakeTextured(kTexturedLegacy);
    ASSERT_TRUE(renderer.CreateShader(&shader.record, &shader.description, shader.code));
    // The legacy text writes gl_FragColor, so it has no named output to bind even though the
    // description lists Color; the three attribute bindings are still made.
    EXPECT_EQ(fake.Count("glBindFragDataLocation"), 0);
    EXPECT_EQ(fake.Count("glBindAttribLocation"), 3);
    EXPECT_EQ(fake.shader_sources.back().substr(0, 14), "#version 120\n\n");
    renderer.FreeShader(&shader.record);
}

// Writes the text the renderer compiles for each version line of the table, for the
// glslangValidator check that runs after this suite.
TEST_F(FakeRendererTest, WritesTheCompiledTextsForTheValidator) {
#ifdef BRAXO_GL_SHADER_DUMP_DIR
    CreateDirectoryA(BRAXO_GL_SHADER_DUMP_DIR, nullptr);
    struct Case {
        const char* version;
        const TestShaderCode* code;
        const char* line;
    } cases[] = {{"2.1", &kTexturedLegacy, "#version 120"}, {"3.0", &kTexturedLegacy, "#version 120"},
                 {"3.1", &kTexturedModern, "#version 140"}, {"3.2", &kTexturedModern, "#version 150"},
                 {"3.3", &kTexturedModern, "#version 330"}, {"4.4", &kTexturedModern, "#version 440"}};
    for (const Case& c : cases) {
        fake_opengl_version = c.version;
        // A 2.1 context has framebuffer objects only through this extension; from 3.0 they are
        // part of core OpenGL.
        ASSERT_TRUE(Start("4.5", {"GL_ARB_framebuffer_object"}));
        fake.shader_sources.clear();
        TestShader shader = MakeTextured(*c.code);
        ASSERT_TRUE(renderer.CreateShader(&shader.record, &shader.description, shader.code));
        ASSERT_EQ(fake.shader_sources.size(), 2u);
        const char* stages[2] = {"vert", "frag"};
        for (int stage = 0; stage < 2; ++stage) {
            EXPECT_EQ(fake.shader_sources[stage].compare(0, std::strlen(c.line), c.line), 0) << c.version;
            // The extension tells glslangValidator which stage it reads. Both families are named
            // textured, so the version keeps the files apart, as in textured_2.1.vert and
            // textured_3.1.vert.
            std::string path = std::string(BRAXO_GL_SHADER_DUMP_DIR) + "/" + c.code->name + "_" + c.version + "." +
                               stages[stage];
            std::ofstream(path, std::ios::binary) << fake.shader_sources[stage];
        }
        renderer.FreeShader(&shader.record);
        // Each version needs a fresh Start, so the renderer is shut down before the next round.
        renderer.Shutdown();
    }
#else
    GTEST_SKIP() << "glslangValidator is not installed";
#endif
}

}  // namespace
