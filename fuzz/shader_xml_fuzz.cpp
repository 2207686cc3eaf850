// The Shader XML reader on arbitrary documents read from memory, types only and with code:
// it ends, stays within its limits, and its description copies and clears cleanly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_dictionary.h"
#include "fuzz_support.h"
#include "shadertool/shader_xml/shader_xml_reader.h"

// Called by libFuzzer once before the first input, while the argument list can still be changed.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzAddDictionary(argc, argv, BRAXO_FUZZ_DICTIONARY);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    if (size < 1 || size > (1u << 16)) return 0;
    using namespace ShaderTool;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    MessageLog log;
    ShaderXMLReader reader(&log);
    // The reader gets a C string, so it sees the document only up to its first NUL.
    bool ok = reader.LoadFromMemory(text.c_str(), (data[0] & 1) != 0);
    const ShaderDescription& d = reader.description;
    FuzzCheck(!ok || !log.failed);
    // Output in the log is accepted only together with the failed mark.
    FuzzCheck(log.failed || !log.hasOutput);
    FuzzCheck(d.vertexInputs.Count() <= MAX_VERTEX_INPUTS);
    FuzzCheck(d.pixelTextures.Count() <= MAX_PIXEL_TEXTURES);
    // These limits are checked even when loading failed, so a partly filled description must keep
    // them too.
    for (int i = 0; i < d.sources.Count(); ++i) {
        FuzzCheck(d.sources[i].kind >= 0 && d.sources[i].kind < SHADER_KIND_COUNT);
        FuzzCheck(d.sources[i].targets != 0 && d.sources[i].targets <= TARGET_ALL);
    }
    for (const ConstantList* list : {&d.vertexConstants, &d.pixelConstants}) {
        // -1 is the one value allowed below the block's start.
        FuzzCheck(list->pushConstantOffset >= -1 && list->pushConstantOffset < PUSH_CONSTANT_BLOCK_SIZE);
        for (int i = 0; i < list->constants.Count(); ++i) FuzzCheck(list->constants[i].size > 0);
    }
    if (d.version == 0) FuzzCheck(d.sources.Count() == 0 && d.vertexInputs.Count() == 0);
    ShaderDescription copy(d);
    FuzzCheck(copy.sources.Count() == d.sources.Count() && copy.version == d.version);
    // Clearing the original while the copy is alive, then destroying the copy on return, would
    // expose storage shared between the two as a double free.
    reader.description.Clear();
    return 0;
}
