// The BXSL front end on arbitrary sources: the shader kind from the first byte, then parsing
// with a fixed description into one reused context. It ends, never trusts a deep tree, reports
// every failure, and frees every tree on reuse. A source that parses is then translated by
// every translator the factory makes; a translator that refuses says why in the log.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "shadertool/front_end/parse_context.h"
#include "shadertool/translators/translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ShaderTool;
    if (size < 1 || size > (1u << 16)) return 0;
    static MessageLog log;
    static ParseContext context(&log);
    static ShaderDescription description = [] {
        ShaderDescription d;
        d.version = 0x20004;
        d.pixelOutputs.Push(BXString("color"));
        VertexOutputVariable uv;
        uv.name.Set("uv");
        uv.type = TypeDescriptor(BASE_TYPE_FLOAT, 2, 0, 0, false);
        d.vertexOutputs.Push(uv);
        PixelTextureVariable diffuse;
        diffuse.name.Set("diffuse");
        diffuse.type = TypeDescriptor(TEXTURE_KIND_2D, 0);
        d.pixelTextures.Push(diffuse);
        RayPayloadVariable hit;
        hit.name.Set("hit");
        hit.type = TypeDescriptor(BASE_TYPE_FLOAT, 4, 0, 0, false);
        d.rayPayloads.Push(hit);
        return d;
    }();
    std::string code(reinterpret_cast<const char*>(data) + 1, size - 1);
    ShaderSource source;
    source.file.Set("fuzz.bxsl");
    source.code.Set(code.c_str());
    source.line = 1;
    source.kind = data[0] % SHADER_KIND_COUNT;
    log.Clear();
    bool ok = context.Parse(description, source);
    FuzzCheck(ok == !log.failed);
    FuzzCheck(!ok || context.root != nullptr);
    // A chain of unary operators is reduced in one go after its operand, so a failed parse may
    // hold nodes past the limit; they are freed from the flat node list, never walked. A tree
    // that is accepted stays within the limit.
    if (ok)
        for (int i = 0; i < context.nodes.Count(); ++i) FuzzCheck(context.nodes[i]->depth <= MAX_TREE_DEPTH);
    if (ok) {
        static Translator* translators[TARGET_COUNT] = {};
        for (int index = 0; index < TARGET_COUNT; ++index) {
            const uint32_t target = 1u << index;
            if (!translators[index]) translators[index] = CreateTranslator(target, &log);
            Translator* translator = translators[index];
            if (!translator) continue;
            log.Clear();
            translator->Reset();
            translator->target = target;
            translator->description = &description;
            translator->levelMask = HLSL11_DEFAULT | HLSL12_DEFAULT;
            translator->shaderKind = source.kind;
            translator->descriptionVersion = description.version;
            translator->PrepareShaderInterface(description);
            translator->TranslateRoot(*context.root);
            if (translator->ok) {
                translator->WriteInterfaceDeclarations(description);
                translator->WriteHeader();
                translator->JoinHeaderAndBody();
            }
            FuzzCheck(translator->ok || log.failed);
            translator->Reset();
        }
    }
    context.Reset();
    return 0;
}
