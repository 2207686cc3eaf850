// Every text the OpenGL-family translators produce is accepted by the reference compiler at
// the version lines the OpenGL renderer puts in front of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coverage_sources.h"
#include "shadertool/descriptions/shader_types.h"
#include "translation_fixture.h"

using namespace ShaderTool;
using namespace translator_test;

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

std::string Stage(int kind) { return kind == SHADER_KIND_VERTEX ? "vert" : "frag"; }

TEST(GLSLReferenceCompiler, AcceptsEveryTranslatedCoverageSource) {
#ifdef _WIN32
    GTEST_SKIP() << "the reference compiler runs in the native build";
#endif
    ASSERT_TRUE(HaveGlslang()) << "glslangValidator (glslang-tools) is required; scripts/setup installs it";
    Translation translation;
    std::vector<CheckJob> jobs;
    int translated = 0;
    for (const CoverageSource& source : CoverageSources()) {
        for (const TargetVersions& target : kTargets) {
            Output out = translation.Run(target.target, source.kind, *source.description, source.code);
            ASSERT_TRUE(out.parsed) << source.name << "\n" << out.log;
            if (source.mustTranslate & target.target) {
                EXPECT_TRUE(out.ok) << source.name << " for " << GetTargetName(target.target) << "\n" << out.log;
            }
            if (!out.ok) continue;
            ++translated;
            // The reference compiler has no GL_EXT_gpu_shader4; those texts are left to the
            // OpenGL driver.
            if (out.text.find("GL_EXT_gpu_shader4") != std::string::npos) {
                EXPECT_EQ(source.name, "textures_pixel") << out.text;
                continue;
            }
            for (const std::string& version : target.versions) {
                std::string name = source.name + "_" + GetTargetName(target.target) + "_" + version;
                for (char& c : name)
                    if (c == ' ') c = '_';
                jobs.push_back({name, Stage(source.kind), version, out.text});
            }
        }
    }
    EXPECT_GT(translated, 30);
    EXPECT_EQ(CheckGlsl(jobs), "");
    // The checker itself rejects a broken text, naming it.
    std::string rejected = CheckGlsl({{"broken_control", "frag", "140", "void main() { gl_FragColor = ; }\n"}});
    EXPECT_NE(rejected.find("broken_control"), std::string::npos) << rejected;
}

}  // namespace
