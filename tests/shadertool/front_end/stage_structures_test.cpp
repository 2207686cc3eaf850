// The stage interface as shader code sees it: input, output, constants, textures and payloads
// from the Shader XML description.
#include <gtest/gtest.h>

#include <string>

#include "shadertool/front_end/parse_context.h"

using namespace ShaderTool;

namespace {

// Builds a small shader interface and parses one-line shaders against it, comparing the whole
// message log with the expected text. Description supplies the variables of the vertex, pixel and
// ray stages, and the test alters copies of it to remove the pixel outputs or add a general
// constant. Parse wraps the code in a ShaderSource and runs it through the fixture's one
// ParseContext, which writes to the log that Log returns. Because the log is cleared at the start
// of each parse, Log has to be read before the next one.
ShaderDescription Description(uint32_t version) {
    ShaderDescription d;
    d.version = version;
    VertexInputVariable position;
    position.name.Set("position");
    position.type = TypeDescriptor(BASE_TYPE_FLOAT, 4, QUALIFIER_CONST, 0, false);
    d.vertexInputs.Push(position);
    for (const char* name : {"pos", "uv"}) {
        VertexOutputVariable output;
        output.name.Set(name);
        // Names beginning with 'p' get four components and others two, so pos is a float4 and uv a
        // float2.
        output.type = TypeDescriptor(BASE_TYPE_FLOAT, name[0] == 'p' ? 4 : 2, 0, 0, false);
        d.vertexOutputs.Push(output);
    }
    ConstantVariable wvp;
    wvp.name.Set("wvp");
    wvp.type = TypeDescriptor(4, QUALIFIER_CONST, 0, false);
    d.vertexConstants.constants.Push(wvp);
    d.pixelOutputs.Push(BXString("color"));
    PixelTextureVariable diffuse;
    diffuse.name.Set("diffuse");
    diffuse.type = TypeDescriptor(TEXTURE_KIND_2D, 0);
    d.pixelTextures.Push(diffuse);
    RayPayloadVariable hit;
    hit.name.Set("hit");
    // The type is given only by name. The shader code has to declare struct Hit itself, otherwise
    // the payload variable is reported as invalid at main.
    hit.type = TypeDescriptor("Hit", 0, 0);
    d.rayPayloads.Push(hit);
    return d;
}

class StageStructuresTest : public ::testing::Test {
protected:
    bool Parse(const ShaderDescription& description, const std::string& code, int kind) {
        log_.Clear();
        ShaderSource source;
        source.file.Set("s.bxsl");
        source.code.Set(code.c_str());
        // Numbering starts at 1, so positions in the code read (1:column), while messages about
        // the stage as a whole carry (0:0).
        source.line = 1;
        source.kind = kind;
        return context_.Parse(description, source);
    }
    std::string Log() const { return log_.text.text; }

    // Declared before context_, which receives its address: members are built in this order and
    // destroyed in reverse, so the log outlives the context.
    MessageLog log_;
    ParseContext context_{&log_};
};

TEST_F(StageStructuresTest, StageVariablesAndMessages) {
    // The version decides how constants are reached: with 0x20004 the code writes constants.wvp,
    // with 0x20002 plain wvp, and there the name 'constants' is undeclared.
    const ShaderDescription v24 = Description(0x20004);
    const ShaderDescription v22 = Description(0x20002);
    ShaderDescription noOutputs = Description(0x20004);
    noOutputs.pixelOutputs.Clear();
    ShaderDescription general = Description(0x20004);
    ConstantVariable time;
    time.name.Set("time");
    time.type = TypeDescriptor(BASE_TYPE_FLOAT, 4, QUALIFIER_CONST, 0, false);
    general.constants.constants.Push(time);
    // Kind 0 is the vertex stage and 1 the pixel stage. Kind 3 sees ray_payloads and
    // input.dispatch_id but has no input.ray_length.
    struct Case {
        const ShaderDescription* description;
        int kind;
        const char* code;
        const char* log;
    };
    // Operator errors point at the operator, and one bad name can cause several. In "output.pos =
    // constants.wvp[0]" the unknown name at column 28 also fails '[]' at 41 and then '=' at 26.
    // Writing output.uv.x alone is enough for uv to count as set.
    const Case cases[] = {
        {&v24, 0, "void main() { output.pos = input.position * constants.wvp; }",
         "s.bxsl(0:0) error: vertex shader output 'uv' is not set.\n"},
        {&v24, 0, "void main() { output.pos = input.position * constants.wvp; output.uv.x = 1.0; int i = input.vertex_id; }", ""},
        {&v22, 0, "void main() { output.pos = input.position * wvp; output.uv = float2(0.0, 0.0); }", ""},
        {&v22, 0, "void main() { output.pos = constants.wvp[0]; output.uv = float2(0.0, 0.0); }",
         "s.bxsl(1:28) error: undeclared identifier 'constants'.\ns.bxsl(1:41) error: no operator '[]' matches the "
         "operands.\ns.bxsl(1:26) error: no operator '=' matches the operands.\n"},
        {&v24, 1, "void main() { output.color = sampleTexture(texture.diffuse, input.uv) * input.face_direction; }", ""},
        {&v24, 1, "void main() { input.uv = float2(0.0, 0.0); output.color = float4(0.0, 0.0, 0.0, 1.0); }",
         "s.bxsl(1:24) error: expression must be a modifiable l-value.\n"},
        {&v24, 1, "void main() { input.face_direction = 1.0; }", "s.bxsl(1:36) error: expression must be a modifiable l-value.\n"},
        {&noOutputs, 1, "void main() { }", "s.bxsl(0:0) error: at least one pixel output variable must be declared.\n"},
        // General constants are members of "constants" in the vertex and pixel stages too.
        {&general, 0, "void main() { output.pos = input.position * constants.wvp * constants.time.x; output.uv.x = 1.0; }", ""},
        {&general, 1, "void main() { output.color = constants.time; }", ""},
        {&v24, 1, "void main() { output.color = constants.time; }",
         "s.bxsl(1:39) error: '_Constants' has no member 'time'.\ns.bxsl(1:28) error: no operator '=' matches the operands.\n"},
        {&v24, 3, "struct Hit { float4 c; }; void main() { float l = input.ray_length; }",
         "s.bxsl(1:56) error: '_Input' has no member 'ray_length'.\ns.bxsl(1:49) error: no operator '=' matches the "
         "operands.\n"},
        {&v24, 3, "void main() { uint3 d = input.dispatch_id; }",
         "s.bxsl(1:10) error: can not declare ray payload variable 'hit' as its type 'Hit' is invalid.\n"},
        {&v24, 3, "struct Hit { float4 color; }; void main() { ray_payloads.hit.color = float4(1.0, 1.0, 1.0, 1.0); }", ""},
        {&v24, 1, "float buffers; void main() { output.color = float4(0.0, 0.0, 0.0, 0.0); }",
         "s.bxsl(1:7) error: symbol 'buffers' already has a declaration.\n"},
    };
    for (const Case& c : cases) {
        bool ok = Parse(*c.description, c.code, c.kind);
        EXPECT_EQ(Log(), c.log) << c.code;
        // A row with an expected message must also make Parse return false, and a row without one
        // must return true.
        EXPECT_EQ(ok, std::string(c.log).empty()) << c.code;
    }
}

}  // namespace
