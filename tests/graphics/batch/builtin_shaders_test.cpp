// The built-in shaders' data: every GLSL and ESSL text passes the reference compiler at the
// version lines the OpenGL renderer uses, and the renderer's lookup finds each target's pair.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/batch/builtin_shaders.h"
#include "graphics/core/renderer_implementation.h"

namespace {

struct Table {
    const char* name;
    const char* const* sources;
};

const Table kTables[] = {{"internal_default", BXI_BuiltInDefaultShaderSources},
                         {"internal_distance_field", BXI_BuiltInDistanceFieldShaderSources}};

// The version lines a target's text is compiled with.
std::vector<std::string> VersionLines(const std::string& target) {
    if (target == "ESSL20") return {"#version 100"};
    if (target == "ESSL30") return {"#version 300 es"};
    if (target == "GLSL21") return {"#version 120"};
    if (target == "GLSL31") {
        return {"#version 140", "#version 150", "#version 330", "#version 400",
                "#version 410", "#version 420", "#version 430", "#version 440"};
    }
    return {};
}

#ifdef BRAXO_GLSLANG
TEST(BuiltInShaders, EveryGlslTextCompilesAtEveryVersionTheRendererUses) {
    char folder[] = "/tmp/braxo_builtin_shaders_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    int checked = 0;
    for (const Table& table : kTables) {
        for (int i = 0; table.sources[i]; ++i) {
            const char* text = table.sources[i];
            const char* newline = strchr(text, '\n');
            ASSERT_NE(newline, nullptr);
            const std::string header(text, newline);
            const std::string target = header.substr(0, header.find(','));
            const bool vertex = i % 2 == 0;
            for (const std::string& version : VersionLines(target)) {
                const std::string path = std::string(folder) + "/shader." + (vertex ? "vert" : "frag");
                std::ofstream(path) << version << "\n\n" << (newline + 1);
                const std::string command = std::string(BRAXO_GLSLANG) + " " + path + " > " + folder + "/out.txt 2>&1";
                const int status = std::system(command.c_str());
                std::ifstream out(std::string(folder) + "/out.txt");
                const std::string messages((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
                EXPECT_EQ(status, 0) << table.name << " " << header << " " << version << ":\n" << messages;
                ++checked;
            }
        }
    }
    // ESSL20 1 + ESSL30 1 + GLSL21 1 + GLSL31 8 versions, two stages, two shaders.
    EXPECT_EQ(checked, 2 * 2 * 11);
    std::system((std::string("rm -rf ") + folder).c_str());
}
#endif

// What the renderers' lookup takes from the tables: a pair for each source target, none for
// the binary targets that ship no code.
TEST(BuiltInShaders, TablesHoldAVertexAndPixelPairPerTarget) {
    const struct {
        const char* const* table;
        int target;
        bool found;
    } cases[] = {
        {BXI_BuiltInDefaultShaderSources, SHADER_TARGET_GLSL21, true},
        {BXI_BuiltInDefaultShaderSources, SHADER_TARGET_GLSL31, true},
        {BXI_BuiltInDefaultShaderSources, SHADER_TARGET_ESSL20, true},
        {BXI_BuiltInDefaultShaderSources, SHADER_TARGET_ESSL30, true},
        {BXI_BuiltInDefaultShaderSources, SHADER_TARGET_HLSL9, false},
        {BXI_BuiltInDistanceFieldShaderSources, SHADER_TARGET_HLSL9, true},
        {BXI_BuiltInDistanceFieldShaderSources, SHADER_TARGET_GLSL31, true},
    };
    for (const auto& c : cases) {
        const char* vertex = BXI_FindBuiltInShaderSource(c.table, 0, c.target, 0);
        const char* pixel = BXI_FindBuiltInShaderSource(c.table, 1, c.target, 0);
        EXPECT_EQ(vertex != nullptr, c.found) << c.target;
        EXPECT_EQ(pixel != nullptr, c.found) << c.target;
        if (vertex && pixel) {
            EXPECT_NE(strstr(vertex, " main("), nullptr);
            EXPECT_EQ(strstr(vertex, "#version"), nullptr);
            EXPECT_NE(strstr(pixel, "_tex_diffuse"), nullptr);
        }
    }
}

// Compiled HLSL11 code for the Direct3D 11 renderer's two levels (and the third level), each a
// DXBC container of the size its entry states.
TEST(BuiltInShaders, BinaryTablesHoldCompiledCodePerLevel) {
    const void* const* tables[] = {BXI_BuiltInDefaultShaderBinaries, BXI_BuiltInDistanceFieldShaderBinaries};
    for (const void* const* table : tables) {
        for (uint32_t level : {1u, 2u, 4u}) {
            for (int stage = 0; stage < 2; ++stage) {
                const uint8_t* entry = BXI_FindBuiltInShaderBinary(table, stage, SHADER_TARGET_HLSL11, level);
                ASSERT_NE(entry, nullptr) << level << " " << stage;
                uint32_t header[3];
                memcpy(header, entry, sizeof(header));
                EXPECT_EQ(header[0], 32u);
                EXPECT_EQ(header[1], level);
                EXPECT_EQ(memcmp(entry + 12, "DXBC", 4), 0);
                uint32_t container_size;
                memcpy(&container_size, entry + 12 + 24, 4);  // the DXBC header's total size
                EXPECT_EQ(container_size, header[2]);
            }
        }
        EXPECT_EQ(BXI_FindBuiltInShaderBinary(table, 0, SHADER_TARGET_HLSL12, 8), nullptr);
    }
}

}  // namespace
