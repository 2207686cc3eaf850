// Shader records, loading from stage files, uploads, reloading and the renderer restart.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_manager.h"
#include "filesystem/schemes.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/shader_record.h"
#include "shader_test_env.h"

namespace shader_test {
namespace {

using Shaders = ShaderTest;

const char kSources[] = "<node type=\"vertex\" target=\"ALL\" file=\"glow.vs\" />"
                        "<node type=\"pixel\" target=\"ALL\" file=\"glow.ps\" />";

class ShaderFiles : public ShaderTest {
protected:
    explicit ShaderFiles(bool developer_mode = false) : ShaderTest(developer_mode) {}
    void PutGlow(const std::string& extra = "") {
        Put(SCHEME_RES, "shaders/sprites/glow.xml", ShaderXML(extra, kSources));
        Put(SCHEME_RES, "shaders/GLSL21/sprites/glow.vertex", "vertex code");
        Put(SCHEME_RES, "shaders/GLSL21/sprites/glow.pixel", "pixel code");
    }
    void Delete(const std::string& relative) { std::remove((Root(SCHEME_RES) + "/" + relative).c_str()); }
};

TEST_F(Shaders, RecordsAreFoundByNameAndTheTableHoldsOneHundredTwentyEight) {
    bool existed = true;
    ShaderRecord* a = BXI_GetShaderRecord("a.xml", &existed);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(existed);
    EXPECT_EQ(a->cache_mode, 4);
    EXPECT_EQ(BXI_GetShaderRecord("a.xml", &existed), a);
    EXPECT_TRUE(existed);
    EXPECT_STREQ(BXI_GetShaderRecord(nullptr, nullptr)->name, "!NONE");

    // A freed slot below a live record: the live record is still found, not shadowed by a new
    // record in the free slot.
    ShaderRecord* b = BXI_GetShaderRecord("b.xml", nullptr);
    BXI_FreeShaderRecord(a);
    EXPECT_EQ(BXI_GetShaderRecord("b.xml", &existed), b);
    EXPECT_TRUE(existed);
    ShaderRecord* c = BXI_GetShaderRecord("c.xml", &existed);
    EXPECT_FALSE(existed);
    EXPECT_EQ(c, a);  // the free slot is reused for a new name

    for (int i = BXI_GetShaderCount(); i < BX_MAX_SHADERS; ++i) {
        ASSERT_NE(BXI_GetShaderRecord(("fill" + std::to_string(i)).c_str(), nullptr), nullptr);
    }
    EXPECT_EQ(BXI_GetShaderRecord("one too many", nullptr), nullptr);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Failed to load shader 'one too many': Braxo is out of free "
                                                      "shaders."),
              1);
}

TEST_F(ShaderFiles, StageFilesBelowTheTargetFolderAreUploadedWithoutTranslation) {
    PutGlow();
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/sprites/glow.xml");
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(BX_Graphics_IsShaderValid(shader));
    ASSERT_EQ(renderer_.created.size(), 1u);
    EXPECT_EQ(renderer_.created[0].vertex, std::string("vertex code", 12));  // text code ends with a zero
    EXPECT_EQ(renderer_.created[0].pixel, std::string("pixel code", 11));
    EXPECT_EQ(shader->vertex_format, 7);
    EXPECT_EQ(shader->vertex_input_count, 3);
    EXPECT_EQ(shader->vertex_inputs[2].offset, 16);
    EXPECT_EQ(shader->vertex_inputs[1].kind, 2);
    // A second get is the same record and loads nothing.
    EXPECT_EQ(BX_Graphics_GetShader("shaders/sprites/glow.xml"), shader);
    EXPECT_EQ(renderer_.created.size(), 1u);
    EXPECT_TRUE(box_texts_.empty());
}

TEST_F(ShaderFiles, CompiledCodeComesFromTheBinFolderWithTheLevelSuffix) {
    Put(SCHEME_RES, "shaders/sprites/glow.xml", ShaderXML("", kSources));
    Put(SCHEME_RES, "shaders/HLSL11/bin/sprites/glow_DEFAULT.vertex", std::string("\x01\x02\x00\x03", 4));
    Put(SCHEME_RES, "shaders/HLSL11/bin/sprites/glow_DEFAULT.pixel", std::string("\x04", 1));
    renderer_.shader_targets = SHADER_TARGET_HLSL11;
    renderer_.shader_profile = 1;
    renderer_.uses_compiled_shaders = true;
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/sprites/glow.xml");
    ASSERT_EQ(renderer_.created.size(), 1u);
    EXPECT_EQ(renderer_.created[0].vertex, std::string("\x01\x02\x00\x03", 4));  // no zero appended
    EXPECT_EQ(renderer_.created[0].pixel, std::string("\x04", 1));
    EXPECT_TRUE(BX_Graphics_IsShaderValid(shader));
}

class ShaderFilesForDeveloper : public ShaderFiles {
protected:
    ShaderFilesForDeveloper() : ShaderFiles(true) {}
};

TEST_F(ShaderFilesForDeveloper, AMissingStageFileNeedsTranslationAndTryAgainReadsTheFilesAgain) {
    PutGlow();
    Delete("shaders/GLSL21/sprites/glow.pixel");
    // The first box: the missing file appears, and the user tries again.
    box_answers_ = {BX_POPUP_TRY_AGAIN};
    before_answer_ = [this] {
        before_answer_ = nullptr;
        Put(SCHEME_RES, "shaders/GLSL21/sprites/glow.pixel", "pixel code");
    };
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/sprites/glow.xml");
    ASSERT_EQ(box_texts_.size(), 1u);
    EXPECT_EQ(box_texts_[0].rfind("Failed to translate shader 'shaders/sprites/glow.xml':\n", 0), 0u) << box_texts_[0];
    EXPECT_TRUE(BX_Graphics_IsShaderValid(shader));
    EXPECT_EQ(renderer_.created.size(), 1u);

    // Continue leaves a record without a program, which binds as the default shader.
    ShaderRecord* missing = BX_Graphics_GetShader("shaders/none.xml");
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(BX_Graphics_IsShaderValid(missing));
    ASSERT_EQ(box_texts_.size(), 2u);
    EXPECT_NE(box_texts_[1].find("Failed to read the Shader XML:\nError: file does not exist."), std::string::npos)
        << box_texts_[1];
}

TEST_F(ShaderFiles, UploadFailuresLeaveARecordWithoutAProgram) {
    Put(SCHEME_RES, "shaders/vertex_only.xml",
        ShaderXML("", "<node type=\"vertex\" target=\"ALL\" file=\"v.vs\" />"));
    Put(SCHEME_RES, "shaders/GLSL21/vertex_only.vertex", "vertex code");
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/vertex_only.xml");
    EXPECT_FALSE(BX_Graphics_IsShaderValid(shader));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Shader 'shaders/vertex_only.xml' does not have required code "
                                                      "generated, maybe it is not targeted for 'GLSL21'?"),
              1);
    PutGlow();
    renderer_.create_shader_result = false;
    shader = BX_Graphics_GetShader("shaders/sprites/glow.xml");
    EXPECT_FALSE(BX_Graphics_IsShaderValid(shader));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Failed to load shader 'shaders/sprites/glow.xml' in renderer."),
              1);
    // Binding a shader that is not uploaded is ignored.
    BX_Graphics_SetShader(shader);
    EXPECT_EQ(BXI_GetBatchRendererState().pending_shader, nullptr);
}

TEST_F(ShaderFiles, ReloadBuildsAnewReleasesTheOldProgramAndRebinds) {
    PutGlow();
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/sprites/glow.xml");
    ASSERT_TRUE(BX_Graphics_IsShaderValid(shader));
    BX_Graphics_SetShader(shader);
    void* old_program = shader->renderer_handle;
    Put(SCHEME_RES, "shaders/GLSL21/sprites/glow.pixel", "new pixel code");
    renderer_.ClearLog();
    EXPECT_TRUE(BX_Graphics_ReloadShader(shader));
    EXPECT_NE(shader->renderer_handle, old_program);
    EXPECT_EQ(renderer_.created.back().pixel, std::string("new pixel code", 15));
    EXPECT_EQ(renderer_.CountCalls("FreeShader(shaders/sprites/glow.xml)"), 1);
    EXPECT_EQ(renderer_.live_programs(), 1);
    EXPECT_EQ(BXI_GetBatchRendererState().pending_shader, shader);
    EXPECT_EQ(shader->vertex_format, 7);

    // A reload that fails answers false; the old program is released, not leaked.
    Delete("shaders/GLSL21/sprites/glow.pixel");
    EXPECT_FALSE(BX_Graphics_ReloadShader(shader));
    EXPECT_FALSE(BX_Graphics_IsShaderValid(shader));
    EXPECT_EQ(renderer_.live_programs(), 0);
    EXPECT_STREQ(shader->name, "shaders/sprites/glow.xml");
}

// A reload hands the shader to the batch renderer's rebind hook (which binds it again when it
// is the pending or bound one), whether the new build succeeded or not, and flushes first.
TEST_F(ShaderFiles, ReloadGoesToTheBatchThroughItsHooks) {
    static std::vector<std::string> calls;
    calls.clear();
    BXBatchHooks hooks{};
    hooks.flush = [] { calls.push_back("flush"); };
    hooks.rebind_shader = [](ShaderRecord* shader) { calls.push_back(std::string("rebind ") + shader->name); };
    BXI_SetBatchHooks(&hooks);
    PutGlow();
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/sprites/glow.xml");
    ASSERT_TRUE(BX_Graphics_IsShaderValid(shader));
    calls.clear();
    EXPECT_TRUE(BX_Graphics_ReloadShader(shader));
    EXPECT_EQ(calls, (std::vector<std::string>{"flush", "rebind shaders/sprites/glow.xml"}));
    Delete("shaders/GLSL21/sprites/glow.pixel");
    calls.clear();
    EXPECT_FALSE(BX_Graphics_ReloadShader(shader));
    EXPECT_EQ(calls, (std::vector<std::string>{"flush", "rebind shaders/sprites/glow.xml"}));
    // Nothing to reload: the batch is left alone.
    calls.clear();
    EXPECT_FALSE(BX_Graphics_ReloadShader(nullptr));
    EXPECT_TRUE(calls.empty());
}

// The batch renderer brought up on the recording renderer, so shaders are drawn with.
class ShaderFilesDrawn : public ShaderFiles {
protected:
    void SetUp() override {
        ShaderFiles::SetUp();
        BXI_ResetGraphicsState();
        BXI_InstallBatchRendererHooks();
        BXI_InitializeBatchRenderer();
        BXI_PushBaseRenderTarget();
        BXI_BeginBatchFrame();
    }
    void TearDown() override {
        BXI_EndBatchFrame();
        BXI_ReleaseBatchRendererResources();
        BXI_FreeBatchRendererBuffers();
        BXI_ResetGraphicsState();
        ShaderFiles::TearDown();
    }
    // The program one untextured quad is drawn with; null when the renderer has none in use.
    void* DrawnProgram() {
        renderer_.ClearLog();
        const BX_BatchVertex quad[4] = {};
        BXI_BatchAppendQuad(nullptr, quad);
        BXI_FlushBatchRenderer();
        const std::vector<RecordingRenderer::Draw> draws = renderer_.Draws();
        EXPECT_EQ(draws.size(), 1u);
        return draws.empty() ? nullptr : draws.back().program;
    }
};

// The renderer, like the OpenGL one, drops its program in use when that program is freed; a
// reload frees the old program of a shader whose record stays bound, so the next draw must
// hand the record over again for its new program to run.
TEST_F(ShaderFilesDrawn, ADrawAfterReloadingTheBoundOrPendingShaderRunsItsNewProgram) {
    struct Case {
        const char* what;
        bool drawn_before;  // bound (drawn with) rather than only pending
        bool reload_fails;  // then the default shader draws
    };
    const Case cases[] = {
        {"bound", true, false},
        {"pending", false, false},
        {"bound, failed reload", true, true},
    };
    PutGlow();
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/sprites/glow.xml");
    ASSERT_TRUE(BX_Graphics_IsShaderValid(shader));
    ShaderRecord* default_shader = BXI_GetBatchRendererState().default_shader;
    ASSERT_NE(default_shader, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutGlow();
        if (!shader->renderer_handle) ASSERT_TRUE(BX_Graphics_ReloadShader(shader));
        BX_Graphics_SetShader(nullptr);
        EXPECT_EQ(DrawnProgram(), default_shader->renderer_handle);
        BX_Graphics_SetShader(shader);
        if (c.drawn_before) EXPECT_EQ(DrawnProgram(), shader->renderer_handle);
        if (c.reload_fails) {
            Delete("shaders/GLSL21/sprites/glow.pixel");
        } else {
            Put(SCHEME_RES, "shaders/GLSL21/sprites/glow.pixel", std::string("changed pixel code ") + c.what);
        }
        EXPECT_EQ(BX_Graphics_ReloadShader(shader), !c.reload_fails);
        void* expected = c.reload_fails ? default_shader->renderer_handle : shader->renderer_handle;
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(DrawnProgram(), expected);
        EXPECT_EQ(renderer_.current_program(), expected);
    }
}

// After a renderer restart every .xml shader gets a program again, even one whose source time
// says it is up to date.
TEST_F(ShaderFiles, ShadersGetTheirProgramsBackAfterARendererRestart) {
    PutGlow();
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/sprites/glow.xml");
    ASSERT_TRUE(BX_Graphics_IsShaderValid(shader));
    shader->source_time = 12345;
    BXI_ReleaseShaderPrograms();
    EXPECT_EQ(renderer_.live_programs(), 0);
    EXPECT_FALSE(BX_Graphics_IsShaderValid(shader));
    EXPECT_EQ(shader->source_time, 0u);
    BXI_ReloadShadersAfterRendererInit();
    EXPECT_TRUE(BX_Graphics_IsShaderValid(shader));
    EXPECT_EQ(renderer_.live_programs(), 1);
    EXPECT_EQ(shader->vertex_format, 7);  // the description kept from before
}

TEST_F(ShaderFiles, TagsUserValuesAndTextureInputs) {
    std::string xml = ShaderXML("<array id=\"pixel_textures\"><node id=\"noise\" type=\"2D\" address_u=\"WRAP\" "
                                "filter_min=\"POINT\" /></array>\n"
                                "<array id=\"user\"><node id=\"speed\" value=\"2.5\" /></array>\n",
                                kSources);
    const std::string revision = "<node id=\"revision\" value=\"3\" />";
    xml.insert(xml.find(revision) + revision.size(), "<node id=\"tags\" value=\"GLOW SOFT\" />");
    Put(SCHEME_RES, "shaders/tagged.xml", xml);
    Put(SCHEME_RES, "shaders/GLSL21/tagged.vertex", "v");
    Put(SCHEME_RES, "shaders/GLSL21/tagged.pixel", "p");
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/tagged.xml");
    ASSERT_TRUE(BX_Graphics_IsShaderValid(shader));
    EXPECT_STREQ(BX_Graphics_GetShaderTags(shader), "GLOW SOFT");
    EXPECT_TRUE(BX_Graphics_ShaderHasTag(shader, "SOFT"));
    EXPECT_FALSE(BX_Graphics_ShaderHasTag(shader, "GLO"));
    EXPECT_FALSE(BX_Graphics_ShaderHasTag(nullptr, "SOFT"));
    EXPECT_STREQ(BX_Graphics_GetShaderUserValue(shader, "speed"), "2.5");
    EXPECT_EQ(BX_Graphics_GetShaderUserValue(shader, "other"), nullptr);
    EXPECT_EQ(BX_Graphics_GetShaderUserValue(shader, nullptr), nullptr);
    ASSERT_EQ(shader->texture_input_count, 1);
    EXPECT_STREQ(shader->texture_inputs[0].name, "noise");
    EXPECT_EQ(shader->texture_inputs[0].address[0], BX_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(shader->texture_inputs[0].address[1], 0);
    EXPECT_EQ(shader->texture_inputs[0].filter[1], BX_TEXTURE_FILTER_POINT);
}

// A 1x1 uncompressed 32-bit TGA, top-left origin.
std::string TinyTGA() {
    const unsigned char bytes[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0x28, 0x10, 0x20, 0x30, 0xFF};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// A pixel texture's "source" names its default bitmap, found through the lookup that the
// renderer set-up installs; with nothing installed the same file is refused.
TEST_F(ShaderFiles, ATextureSourceNamesTheDefaultBitmap) {
    Put(SCHEME_RES, "noise.tga", TinyTGA());
    const std::string xml =
        ShaderXML("<array id=\"pixel_textures\"><node id=\"noise\" type=\"2D\" source=\"noise.tga\" /></array>\n",
                  kSources);
    for (const char* name : {"shaders/plain.xml", "shaders/textured.xml"}) {
        Put(SCHEME_RES, name, xml);
        const std::string stem = std::string("shaders/GLSL21/") + (name + 8);
        Put(SCHEME_RES, stem.substr(0, stem.size() - 4) + ".vertex", "v");
        Put(SCHEME_RES, stem.substr(0, stem.size() - 4) + ".pixel", "p");
    }
    ShaderRecord* plain = BX_Graphics_GetShader("shaders/plain.xml");
    EXPECT_FALSE(BX_Graphics_IsShaderValid(plain));
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "pixel texture variable 'noise' has invalid source."), 1);

    BXI_InstallBatchRendererHooks();
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/textured.xml");
    ASSERT_TRUE(BX_Graphics_IsShaderValid(shader));
    ASSERT_EQ(shader->texture_input_count, 1);
    BitmapRecord* bitmap = shader->texture_inputs[0].default_bitmap;
    ASSERT_NE(bitmap, nullptr);
    EXPECT_STREQ(bitmap->name, "noise.tga");
    EXPECT_EQ(bitmap->width, 1);
    EXPECT_TRUE(bitmap->hardware.loaded);
}

TEST_F(Shaders, BuiltInShadersFromABadTextReportAndKeepNoProgram) {
    BXByteBuffer code[5];
    code[0].WriteString("v");
    code[1].WriteString("p");
    ShaderRecord* shader = BXI_CreateShaderFromMemory("internal_broken", "<root>", code);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->renderer_handle, nullptr);
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Failed to translate shader 'internal_broken':\n"), 1);
    EXPECT_TRUE(renderer_.created.empty());
}

}  // namespace
}  // namespace shader_test

namespace shader_test {
namespace {

class ShaderDeveloper : public ShaderTest {
protected:
    ShaderDeveloper() : ShaderTest(true) {}
};

// debug_shaders in developer mode opens user://shaders for translated texts: "1" and "t..."
// only.
TEST_F(ShaderDeveloper, DebugShadersMakesTheOutputFolderForTrueAndOne) {
    const struct {
        const char* value;
        bool folder;
    } cases[] = {{"true", true}, {"1", true}, {"yes", false}, {"0", false}};
    for (const auto& c : cases) {
        fs_test::RemoveTree(Root(SCHEME_USER) + "/shaders");
        BXI_UnloadDatabase("res://developer.xml");
        Put(SCHEME_RES, "developer.xml",
            std::string("<?xml version=\"1.0\"?>\n<root><array id=\"PARAMETERS\"><node id=\"DEVELOPER\" "
                        "debug_shaders=\"") +
                c.value + "\" /></array></root>\n");
        EXPECT_TRUE(BXI_InitializeShaderTranslation());
        EXPECT_EQ(fs_test::NativeExists(Root(SCHEME_USER) + "/shaders"), c.folder) << c.value;
    }
}

}  // namespace
}  // namespace shader_test
