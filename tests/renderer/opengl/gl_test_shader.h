// A shader record with its constants, texture inputs and description, as the host builds
// them, for the renderer's shader tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "graphics/core/shader_record.h"
#include "shadertool/descriptions/shader_description.h"

struct TestConstant {
    const char* name;
    int set;          // SHADER_CONSTANTS_*
    int upload_kind;  // SHADER_UPLOAD_*
    int count;
};

// The record holds plain pointers into entries and values and to the caller's name strings, none
// of them copied. The strings must outlive the object, and a copied TestShader would carry a
// record that still points into the first one's vectors.
class TestShader {
public:
    ShaderRecord record = {};
    ShaderTool::ShaderDescription description;
    BXByteBuffer code[SHADER_STAGE_COUNT];

    TestShader(const std::string& vertex, const std::string& pixel, std::vector<TestConstant> constants,
               std::vector<const char*> textures, std::vector<std::pair<const char*, int>> inputs,
               std::vector<const char*> outputs = {"Color"}) {
        record.name = const_cast<char*>("shaders/test.xml");
        SetCode(code[SHADER_STAGE_VERTEX], vertex);
        SetCode(code[SHADER_STAGE_PIXEL], pixel);
        for (int set = 0; set < 3; ++set) {
            int count = 0;
            for (const TestConstant& c : constants) count += c.set == set;
            // The set is counted first so the vectors reach their final size before data() is
            // taken; growing them later would leave the record with stale pointers.
            entries[set].resize(size_t(count));
            // Each constant gets a slot of 64 floats, 256 bytes, enough for four 4x4 matrices. Two
            // constants give 128 floats and a values_size of 512, and the second value starts at
            // float 64.
            values[set].assign(size_t(count) * 64, 0.0f);
            ShaderConstantSet& s = record.constants[set];
            s.count = count;
            s.entries = entries[set].data();
            s.values = reinterpret_cast<uint8_t*>(values[set].data());
            s.values_size = count * 64 * 4;
            int i = 0;
            for (const TestConstant& c : constants) {
                if (c.set != set) continue;
                ShaderConstant& e = entries[set][size_t(i)];
                e.name = const_cast<char*>(c.name);
                e.value = values[set].data() + i * 64;
                e.count = int16_t(c.count);
                e.upload_kind = c.upload_kind;
                // No uniform has been looked up yet; -1 is also what OpenGL returns for a name it
                // can't find.
                e.renderer_location = -1;
                ++i;
            }
        }
        for (size_t i = 0; i < textures.size(); ++i) record.texture_inputs[i].name = const_cast<char*>(textures[i]);
        record.texture_input_count = int16_t(textures.size());
        for (auto& input : inputs) {
            ShaderTool::VertexInputVariable variable;
            variable.name.Set(input.first);
            variable.semantic = input.second;
            description.vertexInputs.Push(variable);
            // Semantics are bits, so the format becomes the union of all inputs.
            record.vertex_format |= input.second;
        }
        for (const char* output : outputs) description.pixelOutputs.Push(BXString(output));
    }

    ShaderConstant& Constant(int set, int index) { return entries[set][size_t(index)]; }
    float* Value(int set, int index) { return values[set].data() + index * 64; }

private:
    static void SetCode(BXByteBuffer& buffer, const std::string& text) { buffer.WriteString(text.c_str()); }

    std::vector<ShaderConstant> entries[3];
    std::vector<float> values[3];
};
