// The translator factory: one translator class per target, with the per-target settings that
// the classes share a constructor for (bit-wise operators, the renames of the newer languages).
//
// Rules:
// - A target bit without a translator class in this build answers null; so does any value that
//   is not exactly one target bit.
// - Settings are applied here, after construction, and survive Translator::Reset.
#include "shadertool/translators/glsl_translator.h"
#include "shadertool/translators/hlsl11_translator.h"
#include "shadertool/translators/hlsl12_translator.h"
#include "shadertool/translators/hlsl9_translator.h"
#include "shadertool/translators/pssl_translator.h"
#include "shadertool/translators/spirv_translator.h"
#include "shadertool/translators/translator.h"

namespace ShaderTool {

namespace {

// GLSL 1.30 and later have the level-of-detail sampling functions without a texture suffix.
void ApplyGLSL31Settings(Translator& translator) {
    translator.bitwiseAllowed = true;
    translator.AddRename("sampleTextureGrad", "textureGrad");
    translator.AddRename("sampleTextureLod", "textureLod");
    translator.AddRename("sampleTextureLodOffset", "textureLodOffset");
}

}  // namespace

Translator* CreateTranslator(uint32_t target, MessageLog* log) {
    switch (target) {
        case ESSL20: return new ESSL20Translator(log);
        case ESSL30: {
            auto* translator = new ESSL30Translator(log);
            ApplyGLSL31Settings(*translator);
            return translator;
        }
        case GLSL21: return new GLSL21Translator(log);
        case GLSL31: {
            auto* translator = new GLSL31Translator(log);
            ApplyGLSL31Settings(*translator);
            return translator;
        }
        // The HLSL family's settings (semantics, constant-buffer keyword, registers, bit-wise
        // operators, renames) are made by the class constructors.
        case HLSL9: return new HLSL9Translator(log);
        case HLSL11: return new HLSL11Translator(log);
        case HLSL12: return new HLSL12Translator(log);
        case PSSL: return new PSSLTranslator(log);
        case SPIRV: {
            auto* translator = new SPIRVTranslator(log);
            ApplyGLSL31Settings(*translator);
            translator->payloadsDeclared = false;
            translator->pushConstantMode = false;
            translator->AddRename("unpackUnorm4ToFloat4", "unpackUnorm4x8");
            return translator;
        }
        default: return nullptr;
    }
}

}  // namespace ShaderTool
