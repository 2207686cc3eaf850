// The shared shader corpus through the OpenGL-family translators: every source translates
// unless the corpus lists it as refused on purpose for that target, and every translated text
// is accepted by the reference compiler at the version lines the OpenGL renderer uses.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shadertool/descriptions/shader_types.h"
#include "support/translate_for_test.h"
#include "translation_fixture.h"

using namespace ShaderTool;

namespace {

struct TargetVersions {
    uint32_t target;
    std::vector<std::string> versions;
};

const TargetVersions kTargets[] = {
    {ESSL20, {"100"}},
    {ESSL30, {"300 es"}},
    {GLSL21, {"120"}},
    {GLSL31, {"140", "150", "330", "400", "410", "420", "430", "440"}},
};

// What the driver's capability check refuses before any translation.
bool Capable(const ShaderDescription& d, uint32_t target) {
    bool older = target == ESSL20 || target == GLSL21;
    if (d.buffers.Count() > 0 || d.rayTracingGroup != -1) return false;
    if (older && d.pixelOutputs.Count() > 1) return false;
    for (int i = 0; i < d.pixelTextures.Count(); ++i) {
        if (d.pixelTextures[i].type.arraySize != 0) return false;
        if (target == ESSL20 && d.pixelTextures[i].type.textureKind == TEXTURE_KIND_3D) return false;
    }
    return true;
}

// The corpus files refused on purpose, with the target that refuses them.
const std::set<std::pair<std::string, uint32_t>> kRefused = {
    {"textures_2d.xml", ESSL20},    {"textures_cube.xml", ESSL20}, {"matrices.xml", ESSL20},
    {"bitwise.xml", ESSL20},        {"bitwise.xml", GLSL21},       {"unsigned.xml", ESSL20},
    {"unsigned.xml", ESSL30},       {"unsigned.xml", GLSL21},      {"unsigned.xml", GLSL31},
    {"global_arrays.xml", ESSL20},  {"stage_inputs.xml", ESSL20},  {"stage_inputs.xml", GLSL21},
};

class GLSLCorpusTest : public shader_test::TranslateForTest {};

TEST_F(GLSLCorpusTest, EveryTranslatedSourcePassesTheReferenceCompiler) {
#ifdef _WIN32
    GTEST_SKIP() << "the reference compiler runs in the native build";
#endif
    ASSERT_TRUE(translator_test::HaveGlslang()) << "glslangValidator (glslang-tools) is required";
    std::vector<translator_test::CheckJob> jobs;
    std::set<std::pair<std::string, uint32_t>> seenRefusals;
    int translated = 0;
    for (const std::string& file : shader_test::CorpusShaderXMLs()) {
        ASSERT_TRUE(LoadCorpus(file)) << file << "\n" << Log();
        for (const TargetVersions& target : kTargets) {
            if (!(Description().targetMask & target.target) || !Capable(Description(), target.target)) continue;
            for (int kind = SHADER_KIND_VERTEX; kind <= SHADER_KIND_PIXEL; ++kind) {
                if (!SourceFor(kind, target.target)) continue;
                log_.Clear();
                shader_test::Translation out = Translate(kind, target.target);
                bool refused = kRefused.count({file, target.target}) > 0;
                std::string what = file + " " + GetShaderKindName(kind) + " for " + GetTargetName(target.target);
                if (!out.ok) {
                    // A refusal is a translator message, never a front-end one.
                    EXPECT_TRUE(refused) << what << "\n" << out.log;
                    EXPECT_EQ(out.log.find(") error: "), std::string::npos) << what << "\n" << out.log;
                    seenRefusals.insert({file, target.target});
                    continue;
                }
                ++translated;
                // The reference compiler has no GL_EXT_gpu_shader4: the GLSL21 texts that need it
                // are compiled by the OpenGL driver (tests/shadertool/gl_driver, Windows build).
                if (target.target == GLSL21 && out.text.find("GL_EXT_gpu_shader4") != std::string::npos) continue;
                for (const std::string& version : target.versions) {
                    std::string name = file.substr(0, file.size() - 4) + "_" + GetShaderKindName(kind) + "_" +
                                       GetTargetName(target.target) + "_" + version.substr(0, 3);
                    jobs.push_back({name, kind == SHADER_KIND_VERTEX ? "vert" : "frag", version, out.text});
                }
            }
        }
    }
    EXPECT_EQ(seenRefusals, kRefused);
    EXPECT_GT(translated, 80);
    EXPECT_EQ(translator_test::CheckGlsl(jobs), "");
}

}  // namespace
