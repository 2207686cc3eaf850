// The translation driver: the output log, skipped files, jobs per source and target, the
// capability checks, compiling through a recording compiler, debug files, developer-mode
// up-to-date checks and the reset between files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shader_test_env.h"
#include "shadertool/driver/translation_context.h"
#include "shadertool/driver/translation_driver.h"
#include "shadertool/translators/translator.h"

using namespace ShaderTool;

namespace {

// A compiler stand-in: records every call and answers "<level>:<text>" as the code, or fails
// when told to.
class RecordingCompiler : public Compiler {
public:
    // The text is held as a std::string copy, so a test can still read it after the driver has
    // dropped or reused the buffer it passed in.
    struct Call {
        uint32_t target;
        uint32_t level;
        int32_t kind;
        std::string text;
    };
    // The call is recorded before fail is looked at, so failing calls are counted too. A
    // successful call appends only the level and a colon: levels 1 and 2 written into one buffer
    // leave "1:2:", which shows both the number of compiles and their order.
    bool Compile(uint32_t target, uint32_t level, int32_t kind, const BXString& text, BXByteBuffer& output) override {
        calls->push_back({target, level, kind, text.text ? text.text : ""});
        if (fail) return false;
        std::string code = std::to_string(level) + ":";
        output.WriteBytes(code.data(), static_cast<int>(code.size()));
        return true;
    }
    // Borrowed, not owned. Compile dereferences it without a null check, so it must be set before
    // the first call; InstallCompiler points it at the fixture's calls_.
    std::vector<Call>* calls = nullptr;
    bool fail = false;
};

// Holds no "2.0" on purpose of the job test, which tells this source from b.vertex by that
// constant.
const char* const kVertex = "void main() { output.position = input.position; }\n";
const char* const kPixel = "void main() { output.color = float4(1.0, 0.5, 0.25, 1.0); }\n";

// A Shader XML of version 2.3 with position in and out, one pixel output and the given sources.
std::string ShaderXML(const std::string& sources, const std::string& info = "",
                      const std::string& pixelOutputs = "<node id=\"color\"/>") {
    // The arguments are pasted in unescaped, so each must already be well-formed XML: info lands
    // inside the info array after the version nodes, and sources inside the sources array. The
    // capability test searches for the literal sources tag written here, so its spelling must stay
    // the same in both places.
    return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\"><node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"3\"/>" + info +
           "</array>\n<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\"/></array>\n"
           "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\"/></array>\n"
           "<array id=\"pixel_output\">" + pixelOutputs + "</array>\n<array id=\"sources\">\n" + sources +
           "</array>\n</root>\n";
}

std::string Source(const std::string& kind, const std::string& target, const std::string& file) {
    return "<node type=\"" + kind + "\" target=\"" + target + "\" file=\"" + file + "\"/>\n";
}

class TranslationDriverTest : public shader_test::ShaderToolTest {
protected:
    explicit TranslationDriverTest(bool developerMode = false) : ShaderToolTest(developerMode) {}

    // The context is global and outlives a single test, so it is destroyed here to keep settings,
    // compilers and logs of an earlier test out of this one. The base set-up runs first because
    // Put needs its file environment.
    void SetUp() override {
        ShaderToolTest::SetUp();
        DestroyTranslationContext();
        Put("res://shaders/a.vertex", kVertex);
        Put("res://shaders/a.pixel", kPixel);
    }
    // Runs in the reverse order of SetUp. The context goes first, while the file environment and
    // calls_, which an installed compiler points to, still exist.
    void TearDown() override {
        DestroyTranslationContext();
        ShaderToolTest::TearDown();
    }

    // Fetches the context anew on each use instead of keeping a reference, because tests destroy
    // it midway and a stored reference would dangle.
    TranslationContext& C() { return GetTranslationContext(); }
    // Gives a target the base translator, for targets whose own class is not in this build.
    void UseBaseTranslator(uint32_t target) {
        // A reference to the table slot, so the assignment below fills the table itself. A
        // translator already present is kept, which makes the call harmless for targets that have
        // their own class and when repeated.
        Translator*& slot = C().translators[GetTargetIndex(target)];
        if (!slot) slot = new Translator(&C().messageLog);
    }
    // The context's slot holds the compiler, and the returned pointer is only for switching fail
    // later. It is valid until the slot is deleted or another compiler is installed for the same
    // group.
    RecordingCompiler* InstallCompiler(int group) {
        auto* compiler = new RecordingCompiler();
        compiler->calls = &calls_;
        // The slot may be empty, in which case deleting null does nothing.
        delete C().compilers[group];
        C().compilers[group] = compiler;
        return compiler;
    }
    // The defaults describe a first translation to text: no compiling, no levels, and a time of 0,
    // meaning that there was no earlier translation to compare with.
    bool Translate(const std::string& path, uint32_t targets, bool compile = false, uint32_t levels = 0,
                   int32_t upToDateTime = 0) {
        TranslationRequest request;
        request.targetMask = targets;
        request.levelMask = levels;
        request.compile = compile;
        request.upToDateTime = upToDateTime;
        request.prefix = "res://";
        return TranslateShaderXML(BXString(path.c_str()), request, true);
    }
    // An empty log may have a null text, and building a std::string from null is undefined, so
    // null becomes "".
    std::string Output() { return C().outputLog.text.text ? C().outputLog.text.text : ""; }
    // Copies by length rather than up to the first NUL, so the terminator that text targets store
    // in the buffer stays visible to the tests.
    std::string Code(int kind) {
        const BXByteBuffer& b = C().codeBuffers[kind];
        return b.data ? std::string(b.data, static_cast<size_t>(b.length)) : std::string();
    }

    // Belongs to the fixture, not to the context, so ResetTranslationContext does not empty it;
    // tests clear it by hand before counting calls again.
    std::vector<RecordingCompiler::Call> calls_;
};

// Compares the whole log, so wording, order and blank lines are all fixed. A skipped file returns
// true like a translated one; only a read error returns false.
TEST_F(TranslationDriverTest, OutputLogVerdictsAndSkippedFiles) {
    Put("res://shaders/a.xml", ShaderXML(Source("vertex", "ALL", "a.vertex") + Source("pixel", "ALL", "a.pixel")));
    // The file limits itself to HLSL while the test asks for GLSL21, so no target is left and the
    // file is skipped rather than failed.
    Put("res://shaders/hlsl.xml",
        ShaderXML(Source("vertex", "ALL", "a.vertex") + Source("pixel", "ALL", "a.pixel"),
                  "<node id=\"target\" value=\"HLSL\"/>"));
    Put("res://shaders/plain.xml", "<?xml version=\"1.0\"?>\n<root><array id=\"other\"><node id=\"x\"/></array></root>\n");
    // Has an info array, unlike plain.xml, so it is taken for a Shader XML and then rejected for
    // its version, 2.1.
    Put("res://shaders/bad.xml", "<?xml version=\"1.0\"?>\n<root><array id=\"info\"><node id=\"version\" value=\"2\"/>"
                                 "<node id=\"revision\" value=\"1\"/></array></root>\n");
    struct Case {
        const char* path;
        bool result;
        const char* output;
    };
    const Case cases[] = {
        {"res://shaders/a.xml", true,
         "Translating Shader XML 'res://shaders/a.xml'...\n"
         "Translating vertex shader code of shader source 1...\nTranslating for target 'GLSL21'...\n"
         "Translating pixel shader code of shader source 2...\nTranslating for target 'GLSL21'...\n"
         "\nTranslation SUCCEEDED\n"},
        {"res://shaders/hlsl.xml", true,
         "Translating Shader XML 'res://shaders/hlsl.xml'...\n"
         "No translation targets match the targets specified in the Shader XML.\n\nTranslation SKIPPED\n"},
        {"res://shaders/plain.xml", true,
         "Translating Shader XML 'res://shaders/plain.xml'...\nFile is not a Shader XML file.\n\nTranslation SKIPPED\n"},
        // A missing file is an error, not a file that is skipped.
        {"res://shaders/missing.xml", false,
         "Translating Shader XML 'res://shaders/missing.xml'...\nFailed to read the Shader XML:\n"
         "Error: file does not exist.\n\nTranslation FAILED\n"},
        {"res://shaders/bad.xml", false,
         "Translating Shader XML 'res://shaders/bad.xml'...\nFailed to read the Shader XML:\n"
         "Error: file is of invalid version.\n\nTranslation FAILED\n"},
    };
    for (const Case& c : cases) {
        // Without the reset the log would still hold the text of the case before, and the exact
        // comparison would fail.
        ResetTranslationContext();
        EXPECT_EQ(Translate(c.path, GLSL21), c.result) << c.path;
        EXPECT_EQ(Output(), c.output) << c.path;
        // The failed flag must agree with the return value, so it stays clear for skipped files as
        // well.
        EXPECT_EQ(C().outputLog.failed, !c.result) << c.path;
    }
}

TEST_F(TranslationDriverTest, JobsUseTheSourceWrittenForEachTarget) {
    Put("res://shaders/b.vertex", "void main() { output.position = input.position * 2.0; }\n");
    // Source 1 is for all targets and source 2 for HLSL11 alone, so GLSL21 takes 1 and HLSL11
    // takes 2, the more specific one. Source 3 serves both.
    Put("res://shaders/mixed.xml", ShaderXML(Source("vertex", "ALL", "a.vertex") + Source("vertex", "HLSL11", "b.vertex") +
                                             Source("pixel", "ALL", "a.pixel")));
    // HLSL11 itself has both stages here, but the other targets covered by "ALL" have only a
    // vertex source. The translation is expected to fail even though HLSL11 alone is requested.
    Put("res://shaders/unpaired.xml", ShaderXML(Source("vertex", "ALL", "a.vertex") + Source("pixel", "HLSL11", "a.pixel")));
    UseBaseTranslator(HLSL11);

    EXPECT_TRUE(Translate("res://shaders/mixed.xml", GLSL21 | HLSL11));
    // Searched as one unbroken string, which also fixes the order: jobs follow the sources as
    // numbered from 1 in the file, and the targets of a source follow below its heading.
    EXPECT_NE(Output().find("Translating vertex shader code of shader source 1...\nTranslating for target 'GLSL21'...\n"
                            "Translating vertex shader code of shader source 2...\nTranslating for target 'HLSL11'...\n"
                            "Translating pixel shader code of shader source 3...\nTranslating for target 'GLSL21'...\n"
                            "Translating for target 'HLSL11'...\n"),
              std::string::npos)
        << Output();
    // Only the text target's code reaches the buffers; HLSL11 is compiled and compile is clear.
    EXPECT_NE(Code(SHADER_KIND_VERTEX).find("_in_position"), std::string::npos) << Code(0);
    // The constant occurs only in b.vertex, so its absence shows that source 2, used for HLSL11,
    // did not reach the vertex buffer.
    EXPECT_EQ(Code(SHADER_KIND_VERTEX).find("2.0"), std::string::npos) << Code(0);
    // A bit mask of the stages that have code: 1 for vertex plus 2 for pixel gives 3.
    EXPECT_EQ(C().codeKinds, 3u);

    ResetTranslationContext();
    EXPECT_FALSE(Translate("res://shaders/unpaired.xml", HLSL11));
    EXPECT_NE(Output().find("Error: some targets do not have both vertex and pixel shader source specified.\n"),
              std::string::npos)
        << Output();
}

TEST_F(TranslationDriverTest, CapabilityFindingsGoToTheOutputLog) {
    struct Case {
        const char* extra;  // arrays added to the file
        const char* info;
        const char* pixelOutputs;
        const char* messages;
    };
    // Findings are grouped by target, ESSL20 before GLSL21, and within a target buffers come
    // before pixel outputs. The second case has two 3D textures but expects one message, because
    // the texture check stops at the first bad one.
    const Case cases[] = {
        {"", "", "<node id=\"a\"/><node id=\"b\"/>",
         "Error: target 'ESSL20' does not support multiple pixel outputs.\n"
         "Error: target 'GLSL21' does not support multiple pixel outputs.\n"},
        {"<array id=\"pixel_textures\"><node id=\"v\" type=\"3D\"/><node id=\"w\" type=\"3D\"/></array>", "",
         "<node id=\"color\"/>", "Error: target 'ESSL20' does not support 3D textures.\n"},
        {"<array id=\"buffers\"><node id=\"b\" slot=\"0\" type=\"FLOAT4\"/></array>", "",
         "<node id=\"a\"/><node id=\"b\"/>",
         "Error: target 'ESSL20' does not support buffers.\nError: target 'ESSL20' does not support multiple pixel "
         "outputs.\nError: target 'GLSL21' does not support buffers.\nError: target 'GLSL21' does not support "
         "multiple pixel outputs.\n"},
    };
    for (const Case& c : cases) {
        std::string xml = ShaderXML(Source("vertex", "ALL", "a.vertex") + Source("pixel", "ALL", "a.pixel"), c.info,
                                    c.pixelOutputs);
        // Extra arrays go right before the sources array. The tag must be found, as inserting at
        // npos would throw; an empty extra leaves the file unchanged.
        xml.insert(xml.find("<array id=\"sources\">"), c.extra);
        Put("res://shaders/caps.xml", xml);
        ResetTranslationContext();
        // One unfit target fails the whole request: in the 3D texture case GLSL21 has no finding,
        // yet the result is false.
        EXPECT_FALSE(Translate("res://shaders/caps.xml", ESSL20 | GLSL21)) << c.messages;
        EXPECT_EQ(Output(), std::string("Translating Shader XML 'res://shaders/caps.xml'...\n") + c.messages +
                                "\nTranslation FAILED\n");
        // The check comes before any translating, so even the target without a finding leaves no
        // code.
        EXPECT_EQ(C().codeKinds, 0u);
    }

    // The table itself: each finding names its target; the first bad texture ends the check.
    ShaderDescription d;
    // Group 0 already makes this a ray tracing description, as the first expected message shows.
    d.rayTracingGroup = 0;
    PixelTextureVariable array;
    array.name.Set("t");
    // The array size of -1, as opposed to 0 for a plain texture, makes this a texture array.
    array.type = TypeDescriptor(TEXTURE_KIND_2D, -1);
    d.pixelTextures.Push(array);
    ResetTranslationContext();
    // Called directly rather than through Translate, so the log gets the findings without the
    // heading and verdict lines. The SPIRV call must add nothing to it.
    EXPECT_FALSE(CheckTargetCapabilities(d, C().capabilities[GetTargetIndex(HLSL11)], HLSL11));
    EXPECT_TRUE(CheckTargetCapabilities(d, C().capabilities[GetTargetIndex(SPIRV)], SPIRV));
    EXPECT_EQ(Output(), "Error: target 'HLSL11' does not support ray tracing.\n"
                        "Error: target 'HLSL11' does not support texture arrays.\n");
}

TEST_F(TranslationDriverTest, CompiledTargetsGoThroughTheCompilerOncePerLevel) {
    Put("res://shaders/a.xml", ShaderXML(Source("vertex", "ALL", "a.vertex") + Source("pixel", "ALL", "a.pixel")));
    UseBaseTranslator(HLSL11);
    RecordingCompiler* compiler = InstallCompiler(COMPILER_GROUP_HLSL);

    // Two HLSL11 levels: two compiles per stage, both appended.
    EXPECT_TRUE(Translate("res://shaders/a.xml", HLSL11, true, HLSL11_DEFAULT | HLSL11_LOW)) << Output();
    // Two stages times two levels. The levels of a stage run together, so calls 0 and 1 are vertex
    // and calls 2 and 3 are pixel.
    ASSERT_EQ(calls_.size(), 4u);
    EXPECT_EQ(calls_[0].level, 1u);
    EXPECT_EQ(calls_[1].level, 2u);
    EXPECT_EQ(calls_[0].kind, SHADER_KIND_VERTEX);
    EXPECT_EQ(calls_[2].kind, SHADER_KIND_PIXEL);
    EXPECT_EQ(calls_[0].target, static_cast<uint32_t>(HLSL11));
    EXPECT_NE(calls_[0].text.find("main"), std::string::npos);
    EXPECT_EQ(Code(SHADER_KIND_VERTEX), "1:2:");
    EXPECT_EQ(C().codeKinds, 3u);

    // Only an HLSL12 level: one compile per stage with level 0.
    calls_.clear();
    // The reset clears the results but keeps translators and compilers, so the recording compiler
    // installed above is still in use here.
    ResetTranslationContext();
    EXPECT_TRUE(Translate("res://shaders/a.xml", HLSL11, true, HLSL12_DEFAULT));
    // The level belongs to another target, yet the stages are not skipped: each is compiled once,
    // with 0 in place of a level.
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].level, 0u);

    // A failing compile fails the translation.
    calls_.clear();
    ResetTranslationContext();
    compiler->fail = true;
    EXPECT_FALSE(Translate("res://shaders/a.xml", HLSL11, true, HLSL11_DEFAULT));
    EXPECT_EQ(C().codeKinds, 0u);

    // A text target never asks the compiler; compile clear leaves compiled targets' buffers empty.
    calls_.clear();
    ResetTranslationContext();
    EXPECT_TRUE(Translate("res://shaders/a.xml", GLSL21, true, HLSL11_DEFAULT));
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(C().codeKinds, 3u);
    // The NUL of a text target counts towards the buffer's length.
    EXPECT_EQ(Code(SHADER_KIND_PIXEL).back(), '\0');
    ResetTranslationContext();
    EXPECT_TRUE(Translate("res://shaders/a.xml", HLSL11, false, HLSL11_DEFAULT));
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(C().codeKinds, 0u);

    // No compiler for the group.
    delete C().compilers[COMPILER_GROUP_HLSL];
    // The slot must be nulled after the delete. It is the null that stands for a missing compiler,
    // and a stale pointer would be used by the driver and deleted again later.
    C().compilers[COMPILER_GROUP_HLSL] = nullptr;
    ResetTranslationContext();
    EXPECT_FALSE(Translate("res://shaders/a.xml", HLSL11, true, HLSL11_DEFAULT));
    EXPECT_NE(Output().find("Error: target 'HLSL11' does not have a compiler set up. If this occurred at runtime, most "
                            "likely the target does not support runtime compilation.\n"),
              std::string::npos)
        << Output();
}

TEST_F(TranslationDriverTest, DebugFilesGoBelowTheOutputPathInTheirOwnFolders) {
    Put("res://shaders/sprite.xml", ShaderXML(Source("vertex", "ALL", "a.vertex") + Source("pixel", "ALL", "a.pixel")));
    // Sources given inline instead of by file. The folder name contains a dot, to tell cutting the
    // last component's extension from cutting at some other dot of the path.
    Put("res://shaders/v1.2/sprite.xml", ShaderXML("<node type=\"vertex\"><![CDATA[" + std::string(kVertex) +
                                                 "]]></node><node type=\"pixel\"><![CDATA[" + kPixel + "]]></node>"));
    UseBaseTranslator(HLSL11);
    // Set before translating, and kept by the reset, so it holds for the second file as well.
    C().outputPath.Set("user://shaders/");

    EXPECT_TRUE(Translate("res://shaders/sprite.xml", HLSL11)) << Output();
    EXPECT_NE(Get("user://shaders/shaders/sprite.vertex").find("main"), std::string::npos);
    EXPECT_NE(Get("user://shaders/shaders/sprite.pixel").find("main"), std::string::npos);
    EXPECT_TRUE(files_->folders.count(shader_test::NativePath("user://shaders/shaders"))) << "folder not made";
    EXPECT_EQ(C().codeKinds, 0u);  // compiled target without compile: the debug file only

    // Only the last component's extension is cut; the text goes out without its NUL.
    ResetTranslationContext();
    EXPECT_TRUE(Translate("res://shaders/v1.2/sprite.xml", GLSL21)) << Output();
    const std::string pixel = Code(SHADER_KIND_PIXEL);
    // Must stop the test here, because size() - 1 below would wrap around for an empty string.
    ASSERT_FALSE(pixel.empty());
    EXPECT_EQ(Get("user://shaders/shaders/v1.2/sprite.pixel"), pixel.substr(0, pixel.size() - 1));
}

TEST_F(TranslationDriverTest, PreprocessingErrorSkipsTheSourcesOtherTargets) {
    // The #if has no #endif, so preprocessing fails before any target is reached.
    Put("res://shaders/broken.pixel", "#if 1\nvoid main() { }\n");
    Put("res://shaders/broken.xml", ShaderXML(Source("vertex", "ALL", "a.vertex") + Source("pixel", "ALL", "broken.pixel")));
    EXPECT_FALSE(Translate("res://shaders/broken.xml", GLSL21 | GLSL31));
    const std::string out = Output();
    const std::string skip = "Error: parsing the source failed, skipping rest of the targets...\n";
    ASSERT_NE(out.find(skip), std::string::npos) << out;
    // The first and the last match are the same, so the message appears once even though two
    // targets were requested.
    EXPECT_EQ(out.find(skip), out.rfind(skip));
    // The search starts at source 2 because the vertex source before it is rightly translated for
    // GLSL31.
    EXPECT_EQ(out.find("Translating for target 'GLSL31'...", out.find("shader source 2")), std::string::npos) << out;
    // The vertex stage still translated for both targets.
    EXPECT_EQ(C().codeKinds, 1u);
}

TEST_F(TranslationDriverTest, ResetLeavesNothingOfTheFormerFile) {
    Put("res://shaders/a.xml", ShaderXML(Source("vertex", "ALL", "a.vertex") + Source("pixel", "ALL", "a.pixel")));
    Put("res://shaders/b.pixel", "void main() { output.color = float4(0.0, 1.0, 0.0, 1.0); }\n");
    Put("res://shaders/b.xml", ShaderXML(Source("vertex", "ALL", "a.vertex") + Source("pixel", "ALL", "b.pixel"),
                                         "<node id=\"tags\" value=\"B\"/>"));
    // The reference run: b.xml in a context that has seen no other file. Its log and code are
    // compared below with a run that follows a.xml and a reset.
    ASSERT_TRUE(Translate("res://shaders/b.xml", GLSL21 | GLSL31));
    const std::string freshOutput = Output();
    const std::string freshVertex = Code(SHADER_KIND_VERTEX), freshPixel = Code(SHADER_KIND_PIXEL);

    DestroyTranslationContext();
    ASSERT_TRUE(Translate("res://shaders/a.xml", GLSL21 | GLSL31));
    ResetTranslationContext();
    // These are checked before the next translation, which would fill them again and hide anything
    // left behind.
    EXPECT_TRUE(C().jobs.Count() == 0 && C().codeKinds == 0 && C().reader.description.sources.Count() == 0);
    ASSERT_TRUE(Translate("res://shaders/b.xml", GLSL21 | GLSL31));
    EXPECT_EQ(Output(), freshOutput);
    EXPECT_EQ(Code(SHADER_KIND_VERTEX), freshVertex);
    EXPECT_EQ(Code(SHADER_KIND_PIXEL), freshPixel);
    EXPECT_STREQ(C().reader.description.tags, "B");
}

class DeveloperModeTranslationTest : public TranslationDriverTest {
protected:
    DeveloperModeTranslationTest() : TranslationDriverTest(true) {}
    // The base set-up destroys the context, so the two flags must be set after it or they would be
    // lost. The sources are put again with times: the XML 100, vertex 200 and pixel 300.
    void SetUp() override {
        TranslationDriverTest::SetUp();
        C().checkUpToDate = true;
        C().preprocessor.recordTimes = true;
        Put("res://shaders/a.xml", ShaderXML(Source("vertex", "ALL", "a.vertex") + Source("pixel", "ALL", "a.pixel")),
            100);
        Put("res://shaders/a.vertex", kVertex, 200);
        Put("res://shaders/a.pixel", kPixel, 300);
    }
};

TEST_F(DeveloperModeTranslationTest, UpToDateSourcesAreSkippedUnlessAnotherChanged) {
    const std::string upToDate = "Shader source is up to date, skipping translation...\n";
    // Nothing newer than the last translation.
    EXPECT_TRUE(Translate("res://shaders/a.xml", GLSL21, false, 0, 300)) << Output();
    // The newest time is reported although nothing was translated: the larger of 200 and 300.
    EXPECT_EQ(C().newestSourceTime, 300);
    EXPECT_EQ(C().codeKinds, 0u);
    const std::string out = Output();
    EXPECT_NE(out.find(upToDate), std::string::npos);
    // Different first and last matches mean at least two messages, one for the vertex job and one
    // for the pixel job.
    EXPECT_NE(out.find(upToDate), out.rfind(upToDate)) << "once per job";

    // The pixel source changed: the vertex source is translated again in a second pass.
    ResetTranslationContext();
    // With 250 the vertex source at 200 is skipped at first, while the pixel source at 300 is
    // newer and gets translated. That change then forces the vertex source through as well, so
    // both stages have code.
    EXPECT_TRUE(Translate("res://shaders/a.xml", GLSL21, false, 0, 250)) << Output();
    EXPECT_EQ(C().codeKinds, 3u);
    EXPECT_EQ(C().newestSourceTime, 300);
    EXPECT_NE(Output().find("Changes or target dependent code was detected, translating up-to-date shader sources...\n"
                            "Translating vertex shader code of shader source 1...\n"),
              std::string::npos)
        << Output();
    // The second pass must not leave the check switched off for the next file.
    EXPECT_TRUE(C().checkUpToDate);

    // A first translation (no earlier time) translates everything.
    ResetTranslationContext();
    // The check is still on from SetUp; it is the time of 0 that keeps any source from being
    // skipped.
    EXPECT_TRUE(Translate("res://shaders/a.xml", GLSL21));
    EXPECT_EQ(C().codeKinds, 3u);
    EXPECT_EQ(Output().find(upToDate), std::string::npos);
}

}  // namespace
