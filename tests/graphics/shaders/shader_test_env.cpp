#include "shader_test_env.h"

#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "core/engine_state.h"
#include "core/log/log.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/core/shader_record.h"
#include "lifecycle/lifecycle.h"
#include "shadertool/driver/translation_context.h"
#include "shadertool/shader_xml/shader_xml_reader.h"

namespace shader_test {

namespace {

ShaderTest* g_test = nullptr;

BXPopupButton RecordingBox(BXPopupButtons buttons, const char* caption, const char* text) {
    g_test->boxes_.push_back({buttons, caption, text});
    g_test->box_texts_.push_back(text);
    if (g_test->before_answer_) g_test->before_answer_();
    if (g_test->box_answers_.empty()) return BX_POPUP_CONTINUE;
    const BXPopupButton answer = g_test->box_answers_.front();
    g_test->box_answers_.erase(g_test->box_answers_.begin());
    return answer;
}

std::string Text(const BXByteBuffer& buffer) { return buffer.data ? std::string(buffer.data, buffer.length) : ""; }

}  // namespace

bool CodeRecordingRenderer::CreateShader(ShaderRecord* shader, const ShaderTool::ShaderDescription* description,
                                         BXByteBuffer* code) {
    created.push_back({shader && shader->name ? shader->name : "", Text(code[0]), Text(code[1])});
    return RecordingRenderer::CreateShader(shader, description, code);
}

std::string ShaderXML(const std::string& extra_arrays, const std::string& sources) {
    return "<?xml version=\"1.0\"?>\n<root>\n"
           "<array id=\"info\"><node id=\"version\" value=\"2\" /><node id=\"revision\" value=\"3\" /></array>\n"
           "<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\" />"
           "<node id=\"color\" semantic=\"COLOR\" /><node id=\"texture_coordinate\" semantic=\"TEXTURE_COORDINATE_0\" />"
           "</array>\n"
           "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\" /></array>\n" +
           extra_arrays + "<array id=\"sources\">" + sources + "</array>\n</root>\n";
}

void ShaderTest::SetUp() {
    FileSystemTest::SetUp();
    BXI_InitializeMainThread();
    BX_FileSystem_AddSearchPath("res://", false);
    g_test = this;
    // What the running host has when a shader fails: its popup policy, logging started, the
    // developer mode of the fixture and the default minimum level.
    BXI_InstallPopupPolicy();
    BXI_GetConsole().started = true;
    BXI_GetEngineState().developer_mode = developer_mode_;
    BXI_GetEngineState().min_log_level = BX_LOG_ERROR;
    BXI_SetPopupSink(RecordingBox);
    BXI_GetRendererState().renderer = &renderer_;  // bound, as the renderer set-up binds it
}

void ShaderTest::TearDown() {
    BXI_ClearShaderQueue();
    // Records are never released while the renderer lives; the tests free theirs so that each
    // starts with an empty table.
    ShaderRecord* table = BXI_GetShaderTable();
    for (int i = 0; i < BXI_GetShaderCount(); ++i) {
        if (table[i].name) BXI_FreeShaderRecord(&table[i]);
    }
    EXPECT_EQ(renderer_.live_programs(), 0);
    // A test that bound one of the freed records leaves no binding to the next test.
    BXI_GetBatchRendererState().pending_shader = nullptr;
    BXI_GetBatchRendererState().bound_shader = nullptr;
    BXI_GetRendererState() = RendererState{};
    // Hooks a test installed as the renderer set-up does.
    BXI_SetBatchHooks(nullptr);
    BXI_SetRendererResourceHooks(nullptr);
    BXI_SetBitmapHostHooks(nullptr);
    ShaderTool::SetBitmapLookup(nullptr);
    BXI_ResetBitmapTable();
    BXI_SetPopupSink(nullptr);
    BXI_SetPopupPolicy(nullptr);
    BXI_GetConsole().started = false;
    BXI_GetEngineState().developer_mode = false;
    g_test = nullptr;
    BXI_FreeAllDatabases();
    BX_Threading_ReleaseMutex(BX_Threading_GetMutex("ShaderTranslator"));  // as renderer shutdown does
    // The translation context lives for the process; each test starts with a fresh one.
    ShaderTool::DestroyTranslationContext();
    FileSystemTest::TearDown();
}

}  // namespace shader_test
