// Every vertex and pixel shader of the corpus that translates for HLSL9, HLSL11 or HLSL12 is
// accepted by the HLSL front end of the reference GLSL/HLSL compiler (glslangValidator -D),
// HLSL9 in its Direct3D 9 compatible mode, HLSL12 also at the console levels with their root
// signature attribute switched on. The texts are written to a temporary folder and checked by
// one shell loop per target. The ray stages have no compiler here: golden texts at the console
// level, reviewed by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "shadertool/translators/translator.h"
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
    std::vector<CheckedFile> WriteCorpus(uint32_t target, uint32_t levelMask, std::vector<std::string>* refused,
                                         const char* mustHave) {
        std::vector<CheckedFile> files;
        written_.clear();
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
                EXPECT_NE(t.text.find(mustHave), std::string::npos) << name << "\n" << t.text;
                if (!written_.insert(t.text).second) continue;  // the same text was checked already
                std::string base = name.substr(0, name.size() - 4);
                std::string path = folder_ + "/" + GetTargetName(target) + "_" + std::to_string(levelMask) + "_" + base +
                                   (kind ? ".frag" : ".vert");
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
    // The console levels add the root signature and its attribute, which the check sees with the
    // console's macro defined (the front end only warns of the attribute it does not know).
    const char* const kRootSignature = "\n[RootSignature(ROOT_SIGNATURE)]\n";
    const struct {
        uint32_t target;
        uint32_t levels;
        const char* options;
        std::vector<std::string> refused;  // what the corpus holds on purpose for these targets
        const char* mustHave;              // in every text
    } runs[] = {
        {HLSL9, 0, "--hlsl-dx9-compatible", {"bitwise.xml pixel", "stage_inputs.xml vertex", "unsigned.xml pixel"}, "main"},
        {HLSL11, HLSL11_DEFAULT, "", {"unsigned.xml pixel"}, "main"},
        {HLSL12, HLSL12_DEFAULT, "", {}, "main"},
        {HLSL12, HLSL12_XBOX_ONE, "-D__XBOX_ONE", {}, kRootSignature},
        {HLSL12, HLSL12_XBOX_SX, "-D__XBOX_SCARLETT", {}, kRootSignature},
    };
    for (const auto& run : runs) {
        std::vector<std::string> refused;
        std::vector<CheckedFile> files = WriteCorpus(run.target, run.levels, &refused, run.mustHave);
        const std::string what = std::string(GetTargetName(run.target)) + " " + GetLevelName(run.levels);
        EXPECT_GE(files.size(), 25u) << what;
        EXPECT_EQ(refused, run.refused) << what;
        EXPECT_EQ(Check(files, run.options), "") << what;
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

std::string ReadGolden(const std::string& name) {
    std::ifstream file(std::string(BRAXO_HLSL_GOLDEN_DIR) + "/corpus_xbox_one/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A console-level text without what the console levels add: the root signature definition in
// front (and the empty lines after it) and the attribute block before the entry point.
std::string WithoutRootSignature(std::string text) {
    const std::string attribute =
        "#if defined(__XBOX_ONE) || defined(__XBOX_SCARLETT)\n\n[RootSignature(ROOT_SIGNATURE)]\n\n#endif\n\n";
    size_t at = text.find(attribute);
    if (at != std::string::npos) text.erase(at, attribute.size());
    if (text.compare(0, 23, "#define ROOT_SIGNATURE ") == 0) {
        size_t end = 0;
        while (end < text.size()) {  // the definition's lines end with a backslash but its last
            size_t next = text.find('\n', end);
            if (next == std::string::npos) break;
            const bool continued = next > 0 && text[next - 1] == '\\';
            end = next + 1;
            if (!continued) break;
        }
        while (end < text.size() && text[end] == '\n') ++end;
        text.erase(0, end);
    }
    return text;
}

// The corpus's ray stages at the console levels, against texts reviewed by hand (no compiler
// here takes DirectX ray tracing: the reference compiler's HLSL front end has no acceleration
// structure type). HLSL12_XBOX_SX writes what HLSL12_XBOX_ONE writes; without a console level
// the text is the same without the root signature and its attribute.
TEST_F(HLSLCorpusCheckTest, RayStagesAtTheConsoleLevelsMatchTheirGoldens) {
    const struct {
        const char* file;
        int kind;
        const char* golden;
    } cases[] = {
        {"ray_generation.xml", SHADER_KIND_RGEN, "ray_generation.rgen"},
        {"ray_closest_hit_own_slots.xml", SHADER_KIND_RCHIT, "ray_closest_hit_own_slots.rchit"},
        {"ray_miss.xml", SHADER_KIND_RMISS, "ray_miss.rmiss"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(LoadCorpus(c.file)) << c.file << "\n" << Log();
        const std::string golden = ReadGolden(c.golden);
        ASSERT_NE(golden, "") << c.golden;
        shader_test::TranslateOptions options;
        options.levelMask = HLSL12_XBOX_ONE;
        shader_test::Translation one = Translate(c.kind, HLSL12, options);
        ASSERT_TRUE(one.ok) << c.file << "\n" << one.log;
        EXPECT_EQ(one.text, golden) << c.file;
        options.levelMask = HLSL12_XBOX_SX;
        EXPECT_EQ(Translate(c.kind, HLSL12, options).text, one.text) << c.file;
        options.levelMask = HLSL12_DEFAULT;
        shader_test::Translation plain = Translate(c.kind, HLSL12, options);
        EXPECT_EQ(plain.text.find("ROOT_SIGNATURE"), std::string::npos) << c.file;
        EXPECT_EQ(plain.text, WithoutRootSignature(golden)) << c.file;
    }
}

}  // namespace
