// Shader XML files without stage files are translated for the renderer's target: one
// translation per record, the translation error box with Try again, developer-mode reloads
// that skip unchanged sources, and the debug texts below user://shaders.
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <string>

#include "core/engine_state.h"
#include "data/data_manager.h"
#include "filesystem/schemes.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/core/shader_record.h"
#include "shader_test_env.h"

#ifdef _WIN32
#include "windows_backends/platform_calls/dialog_driver.h"
#endif

namespace shader_test {
namespace {

// The file names are relative to the XML's own folder, so each Shader XML that the tests put below
// shaders/ with these nodes reads the same pair of stage files.
const char kSources[] = "<node type=\"vertex\" target=\"ALL\" file=\"tint.vertex\" />"
                        "<node type=\"pixel\" target=\"ALL\" file=\"tint.pixel\" />";
const char kVertex[] = "void main() { output.position = input.position; }\n";
const char kPixel[] = "void main() { output.color = float4(1.0, 0.0, 1.0, 1.0); }\n";
// Declares the output that the pixel sources write as output.color.
const char kOutputs[] = "<array id=\"pixel_output\"><node id=\"color\" /></array>\n";

class ShaderTranslation : public ShaderTest {
protected:
    explicit ShaderTranslation(bool developer_mode = false) : ShaderTest(developer_mode) {}
    // The XML and the vertex source stay the same and correct, so a test that passes its own pixel
    // source decides alone whether the translation succeeds.
    void PutTint(const std::string& pixel = kPixel) {
        Put(SCHEME_RES, "shaders/tint.xml", ShaderXML(kOutputs, kSources));
        Put(SCHEME_RES, "shaders/tint.vertex", kVertex);
        Put(SCHEME_RES, "shaders/tint.pixel", pixel);
    }
    // Sets a file's modification time, seconds from now.
    void Age(const std::string& relative, long seconds) {
        const std::string path = Root(SCHEME_RES) + "/" + relative;
        struct utimbuf times;
        times.actime = times.modtime = std::time(nullptr) + seconds;
        ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
    }
};

// Asks for one file three times: the first request translates it, the second by the same name must
// return the same record and leave one created program, and the third comes after the renderer's
// target has changed.
TEST_F(ShaderTranslation, SourcesAreTranslatedOnceForTheRenderersTarget) {
    PutTint();
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/tint.xml");
    ASSERT_TRUE(BX_Graphics_IsShaderValid(shader)) << (box_texts_.empty() ? "" : box_texts_[0]);
    ASSERT_EQ(renderer_.created.size(), 1u);
    // GLSL21 text for the OpenGL renderer: bound by the "_in_" names, zero-terminated.
    const std::string& vertex = renderer_.created[0].vertex;
    EXPECT_NE(vertex.find("_in_position"), std::string::npos) << vertex;
    EXPECT_NE(vertex.find("void main()"), std::string::npos) << vertex;
    // The size handed to the renderer counts the terminator, so the last character of the recorded
    // code is the zero itself.
    EXPECT_EQ(vertex.back(), '\0');
    EXPECT_NE(renderer_.created[0].pixel.find("gl_FragColor"), std::string::npos) << renderer_.created[0].pixel;
    EXPECT_EQ(shader->vertex_format, 7);
    EXPECT_EQ(BX_Graphics_GetShader("shaders/tint.xml"), shader);
    EXPECT_EQ(renderer_.created.size(), 1u);
    EXPECT_TRUE(box_texts_.empty());

    // The same file for the newer OpenGL target.
    renderer_.shader_targets = SHADER_TARGET_GLSL31;
    // The plain name already has its record, so the file is asked for with its scheme written out.
    // Finding "_out_color" in the last created program shows that it was translated anew and not
    // answered with the GLSL21 one.
    ShaderRecord* glsl31 = BX_Graphics_GetShader("res://shaders/tint.xml");
    ASSERT_TRUE(BX_Graphics_IsShaderValid(glsl31));
    EXPECT_NE(renderer_.created.back().pixel.find("_out_color"), std::string::npos) << renderer_.created.back().pixel;
}

// Outside developer mode, or below the minimum log level, a failed translation is only logged:
// no box, and the shader stays without a program.
TEST_F(ShaderTranslation, TranslationErrorsWithoutTheBoxAreLogged) {
    // Each case lacks one of the conditions for the box: the first has the right level but no
    // developer mode, the second has developer mode but the wrong minimum level.
    const struct {
        bool developer;
        int min_level;
    } cases[] = {{false, BX_LOG_ERROR}, {true, BX_LOG_SYSTEM}};
    int n = 0;
    for (const auto& c : cases) {
        BXI_GetEngineState().developer_mode = c.developer;
        BXI_GetEngineState().min_log_level = c.min_level;
        // Each case gets a name of its own, broken0.xml and then broken1.xml. Under a shared name
        // the second request could be answered by the record of the first, without a translation
        // to fail.
        const std::string name = "shaders/broken" + std::to_string(n++) + ".xml";
        Put(SCHEME_RES, name, ShaderXML(kOutputs, kSources));
        Put(SCHEME_RES, "shaders/tint.vertex", kVertex);
        Put(SCHEME_RES, "shaders/tint.pixel", "void main() { output.color = undefined; }\n");
        ShaderRecord* shader = BX_Graphics_GetShader(name.c_str());
        EXPECT_FALSE(BX_Graphics_IsShaderValid(shader)) << c.developer;
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "Failed to translate shader '" + name + "':\n"), 1)
            << c.developer;
    }
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(renderer_.created.empty());
}

class ShaderTranslationForDeveloper : public ShaderTranslation {
protected:
    ShaderTranslationForDeveloper() : ShaderTranslation(true) {}
};

// Follows one shader through a failed translation, a corrected source and a second attempt, then a
// second shader whose stage files do not exist.
TEST_F(ShaderTranslationForDeveloper, TranslationErrorsShowTheToolsOutputAndTryAgainReadsTheSourceAgain) {
    PutTint("void main() { output.color = undefined; }\n");
    // One scripted answer: the first box gets Try again, and the later box for lost.xml gets
    // Continue because the answers have run out.
    box_answers_ = {BX_POPUP_TRY_AGAIN};
    before_answer_ = [this] {
        before_answer_ = nullptr;
        Put(SCHEME_RES, "shaders/tint.pixel", kPixel);
    };
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/tint.xml");
    ASSERT_EQ(box_texts_.size(), 1u);
    // The error box with Cancel, Try again and Continue.
    EXPECT_EQ(boxes_[0].buttons, BX_POPUP_BUTTONS_CANCEL_TRY_CONTINUE);
    EXPECT_EQ(boxes_[0].caption, "BRAXO - Error");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with this heading.
    EXPECT_EQ(box_texts_[0].rfind("Failed to translate shader 'shaders/tint.xml':\nTranslating Shader XML "
                                  "'shaders/tint.xml'...\n",
                                  0),
              0u)
        << box_texts_[0];
    EXPECT_NE(box_texts_[0].find("error: undeclared identifier 'undefined'."), std::string::npos) << box_texts_[0];
    EXPECT_NE(box_texts_[0].find("\nTranslation FAILED\n"), std::string::npos);
    EXPECT_TRUE(BX_Graphics_IsShaderValid(shader));
    // The failed attempt created no program; the only one comes from the corrected source.
    EXPECT_EQ(renderer_.created.size(), 1u);

    // A source file that cannot be read fails the shader with the reader's message, although
    // the tool finds nothing left to translate.
    Put(SCHEME_RES, "shaders/lost.xml", ShaderXML(kOutputs, "<node type=\"vertex\" target=\"ALL\" file=\"gone.vs\" />"
                                                            "<node type=\"pixel\" target=\"ALL\" file=\"gone.ps\" />"));
    ShaderRecord* lost = BX_Graphics_GetShader("shaders/lost.xml");
    EXPECT_FALSE(BX_Graphics_IsShaderValid(lost));
    ASSERT_EQ(box_texts_.size(), 2u);
    // Both stage files are missing; the message is checked for the vertex file, which the XML
    // names first.
    EXPECT_NE(box_texts_[1].find("Failed to read Shader XML sources:\nError: failed to open or read shader source "
                                 "file 'shaders/gone.vs'."),
              std::string::npos)
        << box_texts_[1];
}

#ifdef _WIN32
// The system's own box (no recording sink): it offers Cancel, Try again and Continue and no OK,
// and Try again pressed as a user would reads the corrected source.
TEST_F(ShaderTranslationForDeveloper, TheSystemBoxOffersTryAgain) {
    BXI_SetPopupSink(nullptr);
    PutTint("void main() { output.color = undefined; }\n");
    bool buttons = false;
    // The driver must be waiting before the shader is asked for, because that request does not
    // return until the box has been answered.
    DialogDriver driver("BRAXO - Error", [&](HWND box) {
        buttons = GetDlgItem(box, IDCANCEL) && GetDlgItem(box, IDTRYAGAIN) && GetDlgItem(box, IDCONTINUE) &&
                  !GetDlgItem(box, IDOK);
        // The corrected source has to be in place before the button is pressed, or the new attempt
        // would read the broken one again.
        Put(SCHEME_RES, "shaders/tint.pixel", kPixel);
        DialogDriver::Press(box, IDTRYAGAIN);
    });
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/tint.xml");
    // The callback writes to the local buttons flag, so the driver is joined before its results
    // are read.
    driver.Join();
    EXPECT_TRUE(driver.found());
    EXPECT_TRUE(buttons);
    EXPECT_TRUE(BX_Graphics_IsShaderValid(shader));
    EXPECT_EQ(renderer_.created.size(), 1u);
}
#endif

TEST_F(ShaderTranslation, TargetsTheFileDoesNotNameLeaveNoCode) {
    std::string xml = ShaderXML(kOutputs, kSources);
    const std::string revision = "<node id=\"revision\" value=\"3\" />";
    // Inserts the target node directly behind the revision node. The search text must match the
    // node in ShaderXML's output to the letter, or the insertion point is meaningless.
    xml.insert(xml.find(revision) + revision.size(), "<node id=\"target\" value=\"HLSL\" />");
    // Puts correct stage files in place, so the target list is the only reason for the missing
    // code.
    PutTint();
    Put(SCHEME_RES, "shaders/hlsl_only.xml", xml);
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/hlsl_only.xml");
    EXPECT_FALSE(BX_Graphics_IsShaderValid(shader));
    EXPECT_TRUE(box_texts_.empty());
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "Shader 'shaders/hlsl_only.xml' does not have required code "
                                                      "generated, maybe it is not targeted for 'GLSL21'?"),
              1);
}

class ShaderTranslationDeveloper : public ShaderTranslation {
protected:
    ShaderTranslationDeveloper() : ShaderTranslation(true) {}
    void SetUp() override {
        // The base set-up comes first, since Put needs the temporary folders. The translation is
        // initialised last, when developer.xml is already there.
        ShaderTranslation::SetUp();
        Put(SCHEME_RES, "developer.xml",
            "<?xml version=\"1.0\"?>\n<root><array id=\"PARAMETERS\"><node id=\"DEVELOPER\" debug_shaders=\"true\" "
            "/></array></root>\n");
        ASSERT_TRUE(BXI_InitializeShaderTranslation());
    }
};

TEST_F(ShaderTranslationDeveloper, ReloadSkipsUnchangedSourcesAndRebuildsChangedOnes) {
    PutTint();
    // Fixed ages make the comparison independent of how fast the test runs: all three files start
    // 100 seconds old, and the changed one later becomes 10 seconds old. That is 90 seconds newer,
    // where two quick writes could fall into the same second.
    Age("shaders/tint.xml", -100);
    Age("shaders/tint.vertex", -100);
    Age("shaders/tint.pixel", -100);
    ShaderRecord* shader = BX_Graphics_GetShader("shaders/tint.xml");
    ASSERT_TRUE(BX_Graphics_IsShaderValid(shader));
    EXPECT_GT(shader->source_time, 0u);
    // The translated texts are written below user://shaders, in the shader's folders.
    EXPECT_NE(fs_test::ReadNativeFile(Root(SCHEME_USER) + "/shaders/shaders/tint.vertex").find("_in_position"),
              std::string::npos);
    EXPECT_TRUE(fs_test::NativeExists(Root(SCHEME_USER) + "/shaders/shaders/tint.pixel"));

    // Bound before the reloads, so that the last check can see whether the rebuilt shader is still
    // the pending one.
    BX_Graphics_SetShader(shader);
    void* program = shader->renderer_handle;
    const uint32_t time = shader->source_time;
    // False means that nothing was rebuilt: the program handle, the source time and the number of
    // created programs all stay as they were.
    EXPECT_FALSE(BX_Graphics_ReloadShader(shader));
    EXPECT_EQ(shader->renderer_handle, program);
    EXPECT_EQ(shader->source_time, time);
    EXPECT_EQ(renderer_.created.size(), 1u);
    EXPECT_TRUE(BX_Graphics_IsShaderValid(shader));

    // One source changed: both stages are built again and the bound shader is rebound.
    Put(SCHEME_RES, "shaders/tint.pixel", "void main() { output.color = float4(0.0, 1.0, 0.0, 1.0); }\n");
    Age("shaders/tint.pixel", -10);
    // Clears the call log but not the list of created programs, so the rebuilt program is entry 1
    // behind the original entry 0.
    renderer_.ClearLog();
    EXPECT_TRUE(BX_Graphics_ReloadShader(shader));
    ASSERT_EQ(renderer_.created.size(), 2u);
    EXPECT_NE(renderer_.created[1].vertex.find("_in_position"), std::string::npos);
    EXPECT_NE(renderer_.created[1].pixel.find("vec4(0.0f, 1.0f, 0.0f, 1.0f)"), std::string::npos) << renderer_.created[1].pixel;
    EXPECT_GT(shader->source_time, time);
    // Two programs have been created but one is alive, so the reload freed the old one.
    EXPECT_EQ(renderer_.live_programs(), 1);
    EXPECT_EQ(BXI_GetBatchRendererState().pending_shader, shader);
}

}  // namespace
}  // namespace shader_test
