// Helpers of the HLSL and PSSL translator tests: descriptions built in code, and one
// translation run the way the driver runs it (parse, reset, prepare, print the root, write the
// interface and the header, join header and body).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "shadertool/front_end/parse_context.h"
#include "shadertool/translators/translator.h"

namespace hlsl_test {

struct Translation {
    bool ok = false;
    std::string text;  // header, "\n", body (body alone without a header)
    std::string log;
};

// Parses code as a shader of the kind and translates it with the translator.
Translation Translate(ShaderTool::Translator& translator, const ShaderTool::ShaderDescription& description, int kind,
                      const std::string& code, uint32_t target, uint32_t levelMask = 0);

ShaderTool::TypeDescriptor Float(int vectorSize, int arraySize = 0);
ShaderTool::TypeDescriptor Int(int vectorSize);

// Builders of description entries.
void AddVertexInput(ShaderTool::ShaderDescription& d, const char* name, int32_t flag, const ShaderTool::TypeDescriptor& type);
void AddVertexOutput(ShaderTool::ShaderDescription& d, const char* name, int32_t semantic, int32_t index,
                     const ShaderTool::TypeDescriptor& type);
void AddConstant(ShaderTool::ConstantList& list, const char* name, const ShaderTool::TypeDescriptor& type);
void AddTexture(ShaderTool::ShaderDescription& d, const char* name, int32_t kind, int32_t slot = -1, int32_t arraySize = 0);
void AddBuffer(ShaderTool::ShaderDescription& d, const char* name, const ShaderTool::TypeDescriptor& type, int32_t slot);
void AddPayload(ShaderTool::ShaderDescription& d, const char* name, const ShaderTool::TypeDescriptor& type, int32_t slot,
                bool input);

// A version 2.4 description with a position input, the outputs pos (POSITION) and color (COLOR0),
// one pixel output "color" and no constants or textures.
void BasicDescription(ShaderTool::ShaderDescription& d);

}  // namespace hlsl_test
