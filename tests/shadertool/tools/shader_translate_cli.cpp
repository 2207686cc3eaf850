// shader_translate_cli: translates one Shader XML for the given targets and writes each
// target's texts as <out>/<TARGET>/<name>.<stage>. A test-side tool for the checker scripts
// and by-hand runs; not part of the engine.
//
//   shader_translate_cli [-t TARGET[,TARGET...]] [-l LEVELMASK] [-D NAME=VALUE]... [-E] -o OUT FILE.xml
//
// res:// is the Shader XML's folder, so includes and code files resolve as at run time. The
// tool's output log goes to stderr. Exit status: 0 when every target translated (or the file
// was skipped), 1 when one failed, 2 for bad arguments.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "filesystem/file_api.h"
#include "filesystem/file_system.h"
#include "filesystem/posix_system.h"
#include "filesystem/schemes.h"
#include "shadertool/descriptions/shader_types.h"
#include "shadertool/driver/translation_context.h"
#include "shadertool/driver/translation_driver.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: shader_translate_cli [-t TARGET[,TARGET...]] [-l LEVELMASK] [-D NAME=VALUE]... [-E] -o OUT "
                 "FILE.xml\n");
    return 2;
}

std::string Folder(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string FileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::string targets = "ALL", out, file;
    uint32_t levels = 0;
    bool preprocessOnly = false;
    std::vector<std::string> definitions;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-t" && hasValue) {
            targets = argv[++i];
        } else if (arg == "-o" && hasValue) {
            out = argv[++i];
        } else if (arg == "-l" && hasValue) {
            levels = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (arg == "-D" && hasValue) {
            std::string pair = argv[++i];
            size_t equals = pair.find('=');
            if (equals == std::string::npos) return Usage();
            definitions.push_back(pair.substr(0, equals));
            definitions.push_back(pair.substr(equals + 1));
        } else if (arg == "-E") {
            preprocessOnly = true;
        } else if (!arg.empty() && arg[0] != '-' && file.empty()) {
            file = arg;
        } else {
            return Usage();
        }
    }
    if (file.empty() || out.empty()) return Usage();
    uint32_t mask = 0;
    {
        size_t start = 0;
        while (start <= targets.size()) {
            size_t comma = targets.find(',', start);
            std::string name = targets.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            uint32_t bits = ShaderTool::ParseTargetName(name.c_str());
            if (!bits) {
                std::fprintf(stderr, "unknown target '%s'\n", name.c_str());
                return 2;
            }
            mask |= bits;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }

    BXI_CreateCoreMutexes();
    mkdir(out.c_str(), 0755);
    BXFileSystem::WindowsPOSIXSystem system;
    BXFileSystemState& state = BXI_FileSystemState();
    state.roots[SCHEME_RES].Set(Folder(file).c_str());
    state.systems[SCHEME_RES] = &system;
    state.roots[SCHEME_USER].Set(out.c_str());
    state.systems[SCHEME_USER] = &system;

    const std::string path = "res://" + FileName(file);
    int status = 0;
    for (int bit = 0; bit < ShaderTool::TARGET_COUNT; ++bit) {
        const uint32_t target = 1u << bit;
        if (!(mask & target)) continue;
        ShaderTool::TranslationContext& c = ShaderTool::GetTranslationContext();
        ShaderTool::ResetTranslationContext();
        c.outputPath = BXString::FromFormat("user://%s/", ShaderTool::GetTargetName(target));
        ShaderTool::TranslationRequest request;
        request.prefix = "res://";
        request.targetMask = target;
        request.levelMask = levels;
        request.preprocessOnly = preprocessOnly;
        for (const std::string& text : definitions) request.definitions.Push(BXString(text.c_str()));
        if (!ShaderTool::TranslateShaderXML(BXString(path.c_str()), request, true)) status = 1;
        std::fprintf(stderr, "%s", c.outputLog.text.text ? c.outputLog.text.text : "");
    }
    ShaderTool::DestroyTranslationContext();
    return status;
}
