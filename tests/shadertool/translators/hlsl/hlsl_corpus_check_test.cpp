// Every vertex and pixel shader of the corpus that translates for HLSL9, HLSL11 or HLSL12 is
// accepted by the HLSL front end of the reference GLSL/HLSL compiler (glslangValidator -D),
// HLSL9 in its Direct3D 9 compatible mode. The texts are written to a temporary folder and
// checked by one shell loop per target.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "shadertool/translator.h"
#include "support/translate_for_test.h"

using namespace ShaderTool;

namespace {

struct CheckedFile {
    std::string path;
    std::string origin;  // corpus file and stage, for the failure report
};

std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "cannot run: " + command;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
    int status = pclose(pipe);
    if (status != 0) output += "\n(exit status " + std::to_string(status) + ")";
    return output;
}

class HLSLCorpusCheckTest : public shader_test::TranslateForTest {
protected:
    void SetUp() override {
        shader_test::TranslateForTest::SetUp();
        char pattern[] = "/tmp/braxo-hlsl-check.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        RunCommand("rm -rf '" + folder_ + "'");
        shader_test::TranslateForTest::TearDown();
    }

    // Translates every corpus vertex and pixel source for the target and writes the texts that
    // translate; answers them.
    std::vector<CheckedFile> WriteCorpus(uint32_t target, uint32_t levelMask, std::vector<std::string>* refused) {
        std::vector<CheckedFile> files;
        for (const std::string& name : shader_test::CorpusShaderXMLs()) {
            EXPECT_TRUE(LoadCorpus(name)) << name << "\n" << Log();
            if (!(Description().targetMask & target)) continue;
            for (int kind : {SHADER_KIND_VERTEX, SHADER_KIND_PIXEL}) {
                if (!SourceFor(kind, target)) continue;
                shader_test::TranslateOptions options;
                options.levelMask = levelMask;
                shader_test::Translation t = Translate(kind, target, options);
                if (!t.ok) {
                    refused->push_back(name + (kind ? " pixel" : " vertex"));
                    continue;
                }
                if (!written_.insert(t.text).second) continue;  // the same text was checked already
                std::string base = name.substr(0, name.size() - 4);
                std::string path = folder_ + "/" + GetTargetName(target) + "_" + base + (kind ? ".frag" : ".vert");
                std::ofstream(path, std::ios::binary) << t.text;
                files.push_back({path, name + (kind ? " pixel" : " vertex")});
            }
        }
        return files;
    }

    // One glslangValidator run per file (it links several files of one stage into one module),
    // three at a time; answers the report of the failures.
    std::string Check(const std::vector<CheckedFile>& files, const char* extraOptions) {
        std::string checkOne = folder_ + "/check_one.sh";
        std::ofstream(checkOne) << "glslangValidator -D -V -e main -S \"$1\" " << extraOptions
                                << " -o /dev/null \"$2\" > \"$2.log\" 2>&1 || { echo \"FAILED $2\"; cat \"$2.log\"; "
                                   "cat -n \"$2\"; }\n";
        std::string list = folder_ + "/files.txt";
        {
            std::ofstream out(list);
            for (const CheckedFile& file : files) {
                const bool pixel = file.path.size() > 5 && file.path.compare(file.path.size() - 5, 5, ".frag") == 0;
                out << (pixel ? "frag " : "vert ") << file.path << "\n";
            }
        }
        return RunCommand("xargs -P 3 -n 2 sh '" + checkOne + "' < '" + list + "' 2>&1");
    }

    std::string folder_;
    std::set<std::string> written_;
};

TEST_F(HLSLCorpusCheckTest, TranslatedCorpusPassesTheHLSLFrontEnd) {
    ASSERT_EQ(RunCommand("glslangValidator --version > /dev/null 2>&1 && echo yes"), "yes\n")
        << "glslangValidator (glslang-tools) is needed";
    const struct {
        uint32_t target;
        uint32_t levels;
        const char* options;
        std::vector<std::string> refused;  // what the corpus holds on purpose for these targets
    } runs[] = {
        {HLSL9, 0, "--hlsl-dx9-compatible", {"bitwise.xml pixel", "stage_inputs.xml vertex", "unsigned.xml pixel"}},
        {HLSL11, HLSL11_DEFAULT, "", {"unsigned.xml pixel"}},
        {HLSL12, HLSL12_DEFAULT, "", {}},
    };
    for (const auto& run : runs) {
        std::vector<std::string> refused;
        std::vector<CheckedFile> files = WriteCorpus(run.target, run.levels, &refused);
        EXPECT_GE(files.size(), 25u) << GetTargetName(run.target);
        EXPECT_EQ(refused, run.refused) << GetTargetName(run.target);
        EXPECT_EQ(Check(files, run.options), "") << GetTargetName(run.target);
    }
}

// Without a compiler for them, the ray stages (HLSL12) and PSSL are only translated here: every
// corpus source does, but those refused on purpose.
TEST_F(HLSLCorpusCheckTest, RayStagesAndPSSLTranslate) {
    int translated = 0;
    for (const std::string& name : shader_test::CorpusShaderXMLs()) {
        ASSERT_TRUE(LoadCorpus(name)) << name << "\n" << Log();
        for (uint32_t target : {HLSL12, PSSL}) {
            if (!(Description().targetMask & target)) continue;
            for (int kind = 0; kind < SHADER_KIND_COUNT; ++kind) {
                if (!SourceFor(kind, target) || (target == HLSL12 && !IsRayTracingKind(kind))) continue;
                shader_test::TranslateOptions options;
                options.levelMask = target == HLSL12 ? HLSL12_DEFAULT | HLSL12_XBOX_ONE : 0;
                shader_test::Translation t = Translate(kind, target, options);
                // unsigned: floatBitsToUint and unpackUnorm4ToFloat4; ray_closest_hit: a buffer and a
                // texture array on slot 0 would both be t0 in space 1.
                const char* refusal = target == PSSL && name == "unsigned.xml" && kind == SHADER_KIND_PIXEL
                                          ? "Error: function 'floatBitsToUint' is not supported.\n"
                                            "Error: function 'unpackUnorm4ToFloat4' is not supported.\n"
                                      : target == HLSL12 && name == "ray_closest_hit.xml"
                                          ? "Error: buffer 'indices' and texture 'materials' use the same slot 0.\n"
                                          : nullptr;
                EXPECT_EQ(t.ok, !refusal) << name << " " << GetTargetName(target) << "\n" << t.log;
                if (refusal) EXPECT_NE(t.log.find(refusal), std::string::npos) << t.log;
                translated += t.ok;
            }
        }
    }
    EXPECT_GE(translated, 35);
}

}  // namespace
