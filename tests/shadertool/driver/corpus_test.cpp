// The shared corpus: every Shader XML loads, and every source preprocesses and parses for
// every target the file names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shadertool/translators/translator.h"
#include "support/translate_for_test.h"

using namespace ShaderTool;

namespace {

// Gives the shared fixture its own suite name. A successful LoadCorpus or LoadText must come
// first, as Parse and Translate work on the file loaded last.
class CorpusTest : public shader_test::TranslateForTest {};

TEST_F(CorpusTest, EveryShaderXMLParsesForEveryTarget) {
    const std::vector<std::string> names = shader_test::CorpusShaderXMLs();
    // An empty or wrongly located corpus would make the loops below pass without checking
    // anything, so a minimum count is required.
    ASSERT_GE(names.size(), 28u);
    for (const std::string& name : names) {
        ASSERT_TRUE(LoadCorpus(name)) << name << "\n" << Log();
        const ShaderDescription& d = Description();
        ASSERT_GT(d.sources.Count(), 0) << name;
        for (int bit = 0; bit < TARGET_COUNT; ++bit) {
            const uint32_t target = 1u << bit;
            if (!(d.targetMask & target)) continue;
            for (int kind = 0; kind < SHADER_KIND_COUNT; ++kind) {
                // Stages outside the mask are skipped, and so is a stage that has no source for
                // this target; neither counts as a failure.
                if (!(d.stageMask & (1u << kind)) || !SourceFor(kind, target)) continue;
                EXPECT_TRUE(Parse(kind, target)) << name << " " << GetTargetName(target) << " "
                                                 << GetShaderKindName(kind) << "\n" << Log();
            }
        }
    }
}

}  // namespace

namespace {

// The two built-ins are the first smoke test of every translator this build has.
TEST_F(CorpusTest, BuiltInsTranslateForEveryTarget) {
    for (const char* name : {"internal_default.xml", "internal_distance_field.xml"}) {
        ASSERT_TRUE(LoadCorpus(name)) << Log();
        for (int bit = 0; bit < TARGET_COUNT; ++bit) {
            const uint32_t target = 1u << bit;
            // The translator is created only to learn whether this build has one for the target;
            // null skips it, and Translate is asked for the real work.
            std::unique_ptr<Translator> exists(CreateTranslator(target, &log_));
            if (!exists) continue;
            for (int kind : {SHADER_KIND_VERTEX, SHADER_KIND_PIXEL}) {
                shader_test::Translation t = Translate(kind, target);
                EXPECT_TRUE(t.ok) << name << " " << GetTargetName(target) << "\n" << t.log;
                // A translation could report success with no text, so the entry point is looked
                // for as well.
                EXPECT_NE(t.text.find("main"), std::string::npos) << t.text;
            }
        }
    }
}

}  // namespace

namespace {

// Generated stress sources of about 2k and 10k lines, many functions and about a thousand
// definitions, translate: the 2k source for every target this build has, the 10k one for the
// OpenGL renderer's newer target.
std::string StressSource(int lines, std::string* definitions) {
    std::string code;
    int functions = 0;
    // Each function takes 8 lines, the blank one included. For 2000 lines the loop ends after 249
    // functions, f0 to f248; main then adds one call line per function, so the source is somewhat
    // longer than asked.
    for (int written = 0; written + 8 < lines; written += 8, ++functions) {
        code += "float f" + std::to_string(functions) + "(float2 p, float k)\n{\n\tfloat s = k * D" +
                std::to_string(functions % 1000) + ";\n\tfor (int i = 0; i < 3; i++)\n\t\ts += dot(p, float2(1.0, " +
                std::to_string(functions % 9) + ".5));\n\treturn clamp(s, 0.0, 1.0);\n}\n\n";
    }
    code += "void main()\n{\n\tfloat a = 0.0;\n";
    for (int i = 0; i < functions; ++i) code += "\ta += f" + std::to_string(i) + "(input.uv, a);\n";
    code += "\toutput.color = float4(a, a, a, 1.0);\n}\n";
    // Defines D0 to D999, matching the remainder used above: f1000 reads D0 again.
    for (int i = 0; i < 1000; ++i)
        *definitions += "<node id=\"D" + std::to_string(i) + "\" value=\"" + std::to_string(i % 10) + ".25\"/>";
    return code;
}

TEST_F(CorpusTest, GeneratedStressSourcesTranslate) {
    for (int lines : {2000, 10000}) {
        std::string definitions;
        // Has to run before the XML is put together, because it also fills definitions.
        const std::string code = StressSource(lines, &definitions);
        const std::string xml =
            "<?xml version=\"1.0\"?>\n<root>\n<array id=\"info\"><node id=\"version\" value=\"2\"/><node id=\"revision\" "
            "value=\"4\"/></array>\n<array id=\"definitions\">" + definitions + "</array>\n"
            "<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\"/></array>\n"
            "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\"/>"
            "<node id=\"uv\" type=\"FLOAT2\"/></array>\n<array id=\"pixel_output\"><node id=\"color\"/></array>\n"
            "<array id=\"sources\"><node type=\"vertex\" file=\"v.bxsl\"/><node type=\"pixel\" file=\"p.bxsl\"/></array>\n"
            "</root>\n";
        ASSERT_TRUE(LoadText(xml, {{"v.bxsl", "void main() { output.position = input.position; output.uv = "
                                              "input.position.xy; }\n"},
                                   {"p.bxsl", code}}))
            << Log();
        for (int bit = 0; bit < TARGET_COUNT; ++bit) {
            const uint32_t target = 1u << bit;
            std::unique_ptr<Translator> exists(CreateTranslator(target, &log_));
            // The 10000-line source runs only for GLSL31; the smaller one runs for each target
            // with a translator.
            if (!exists || (lines > 2000 && target != GLSL31)) continue;
            shader_test::Translation t = Translate(SHADER_KIND_PIXEL, target);
            EXPECT_TRUE(t.ok) << lines << " lines, " << GetTargetName(target) << "\n" << t.log.substr(0, 2000);
            // The last function must survive translation: 2000 / 8 - 2 is 248 and 10000 / 8 - 2 is
            // 1248, the highest numbers StressSource writes.
            EXPECT_NE(t.text.find("f" + std::to_string(lines / 8 - 2) + "("), std::string::npos);
        }
    }
}

}  // namespace
