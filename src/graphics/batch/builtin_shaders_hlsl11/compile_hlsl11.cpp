// Compiles the built-in shaders' HLSL with the platform's D3DCompile (a Windows program; run
// under Wine by regenerate.sh) and writes the binary table entries as C++ data.
//
// Usage: compile_hlsl11 <folder of the .hlsl files> <output .inc>
// Each entry is {u32 target 32 (HLSL11), u32 level, u32 size, size bytes of code}; levels 1
// (vs_4_0/ps_4_0), 2 (vs_4_0_level_9_1/ps_4_0_level_9_1) and 4 (vs_5_0/ps_5_0).
#include <windows.h>
#include <d3dcommon.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using D3DCompileFunction = HRESULT(WINAPI*)(const void* data, SIZE_T size, const char* name, const void* defines,
                                            void* include, const char* entry, const char* target, UINT flags1,
                                            UINT flags2, ID3DBlob** code, ID3DBlob** errors);

bool ReadFile(const std::string& path, std::string& text) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return true;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: compile_hlsl11 <hlsl folder> <output .inc>\n");
        return 2;
    }
    D3DCompileFunction compile = nullptr;
    for (int version : {47, 46, 43}) {
        char name[32];
        std::snprintf(name, sizeof(name), "d3dcompiler_%d.dll", version);
        if (HMODULE library = LoadLibraryA(name)) {
            compile = reinterpret_cast<D3DCompileFunction>(GetProcAddress(library, "D3DCompile"));
            if (compile) break;
        }
    }
    if (!compile) {
        std::fprintf(stderr, "no D3DCompile found\n");
        return 1;
    }
    const struct {
        const char* shader;
        const char* symbol;
    } shaders[] = {{"default", "Default"}, {"distance_field", "DistanceField"}};
    const struct {
        uint32_t level;
        const char* suffix;
    } levels[] = {{1, "4_0"}, {2, "4_0_level_9_1"}, {4, "5_0"}};
    const struct {
        const char* stage;
        const char* prefix;
        const char* symbol;
    } stages[] = {{"vertex", "vs_", "Vertex"}, {"pixel", "ps_", "Pixel"}};

    std::string out =
        "// Compiled code of the built-in shaders for HLSL11, made by\n"
        "// src/graphics/builtin_shaders_hlsl11/regenerate.sh from the .hlsl files beside it. Do not edit.\n"
        "// Each entry: u32 target (32), u32 level, u32 size, then the code.\n";
    for (const auto& shader : shaders) {
        for (const auto& stage : stages) {
            std::string path = std::string(argv[1]) + "/" + shader.shader + "." + stage.stage + ".hlsl";
            std::string source;
            if (!ReadFile(path, source)) {
                std::fprintf(stderr, "cannot read %s\n", path.c_str());
                return 1;
            }
            for (const auto& level : levels) {
                const std::string profile = std::string(stage.prefix) + level.suffix;
                ID3DBlob* code = nullptr;
                ID3DBlob* errors = nullptr;
                HRESULT result = compile(source.data(), source.size(), nullptr, nullptr, nullptr, "main",
                                         profile.c_str(), 0, 0, &code, &errors);
                if (FAILED(result) || !code) {
                    std::fprintf(stderr, "%s (%s) failed: %s\n", path.c_str(), profile.c_str(),
                                 errors ? static_cast<const char*>(errors->GetBufferPointer()) : "no message");
                    return 1;
                }
                std::vector<uint8_t> entry;
                PutU32(entry, 32);
                PutU32(entry, level.level);
                PutU32(entry, static_cast<uint32_t>(code->GetBufferSize()));
                const auto* bytes = static_cast<const uint8_t*>(code->GetBufferPointer());
                entry.insert(entry.end(), bytes, bytes + code->GetBufferSize());
                code->Release();
                if (errors) errors->Release();
                char line[128];
                std::snprintf(line, sizeof(line), "\nalignas(4) const unsigned char kHlsl11%s%s%u[%zu] = {",
                              shader.symbol, stage.symbol, level.level, entry.size());
                out += line;
                for (size_t i = 0; i < entry.size(); ++i) {
                    std::snprintf(line, sizeof(line), "%s0x%02x,", i % 16 == 0 ? "\n    " : "", entry[i]);
                    out += line;
                }
                out += "\n};\n";
            }
        }
    }
    FILE* file = std::fopen(argv[2], "wb");
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::fclose(file);
    return 0;
}
