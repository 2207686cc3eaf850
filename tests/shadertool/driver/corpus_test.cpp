// The shared corpus: every Shader XML loads, and every source preprocesses and parses for
// every target the file names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shadertool/translator.h"
#include "support/translate_for_test.h"

using namespace ShaderTool;

namespace {

class CorpusTest : public shader_test::TranslateForTest {};

TEST_F(CorpusTest, EveryShaderXMLParsesForEveryTarget) {
    const std::vector<std::string> names = shader_test::CorpusShaderXMLs();
    ASSERT_GE(names.size(), 28u);
    for (const std::string& name : names) {
        ASSERT_TRUE(LoadCorpus(name)) << name << "\n" << Log();
        const ShaderDescription& d = Description();
        ASSERT_GT(d.sources.Count(), 0) << name;
        for (int bit = 0; bit < TARGET_COUNT; ++bit) {
            const uint32_t target = 1u << bit;
            if (!(d.targetMask & target)) continue;
            for (int kind = 0; kind < SHADER_KIND_COUNT; ++kind) {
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
            std::unique_ptr<Translator> exists(CreateTranslator(target, &log_));
            if (!exists) continue;
            for (int kind : {SHADER_KIND_VERTEX, SHADER_KIND_PIXEL}) {
                shader_test::Translation t = Translate(kind, target);
                EXPECT_TRUE(t.ok) << name << " " << GetTargetName(target) << "\n" << t.log;
                EXPECT_NE(t.text.find("main"), std::string::npos) << t.text;
            }
        }
    }
}

}  // namespace
