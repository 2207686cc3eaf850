// The PSSL translator: its semantics, constant-buffer keyword, sampling methods and the bool
// casts of all and any. No compiler can check it here: the golden text was reviewed by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hlsl_test_support.h"
#include "shadertool/translators/pssl_translator.h"

using namespace ShaderTool;
using namespace hlsl_test;

namespace {

// Reads the file in binary mode, so line ends are compared byte for byte on every platform. A file
// that can't be opened gives an empty string, which shows up as a text mismatch in the test, not
// as a read error.
std::string Golden(const char* name) {
    std::ifstream file(std::string(BRAXO_PSSL_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class PSSLTranslatorTest : public ::testing::Test {
protected:
    Translation Run(const ShaderDescription& d, int kind, const std::string& code, uint32_t levels = 0) {
        return Translate(*translator_, d, kind, code, PSSL, levels);
    }
    MessageLog log_;
    // Built with the address of log_, so log_ has to stay declared above it: members are
    // initialised in order of declaration and destroyed in reverse, and the log outlives the
    // translator.
    std::unique_ptr<Translator> translator_{CreateTranslator(PSSL, &log_)};
};

TEST_F(PSSLTranslatorTest, PixelShaderWithTwoTargetsMatchesItsGolden) {
    ShaderDescription d;
    BasicDescription(d);
    // Follows the color output of BasicDescription, which makes it the second render target.
    d.pixelOutputs.Push(BXString("glow"));
    AddConstant(d.pixelConstants, "tint", Float(4));
    AddTexture(d, "diffuse", TEXTURE_KIND_2D);
    Translation t = Run(d, SHADER_KIND_PIXEL,
                        "void main()\n{\n"
                        "    float4 c = sampleTextureLod(texture.diffuse, input.color.xy, 0.0) * constants.tint;\n"
                        "    if (all(c.xyz) || any(c.xy))\n    {\n        c = c * input.face_direction;\n    }\n"
                        "    output.color = c;\n"
                        "    output.glow = sampleTextureGrad(texture.diffuse, input.color.xy, input.color.zw, input.color.zw)"
                        " + sampleTextureLodOffset(texture.diffuse, input.color.xy, 1.0, int2(1, 1));\n"
                        "}\n");
    ASSERT_TRUE(t.ok) << t.log;
    EXPECT_EQ(t.text, Golden("two_targets.pssl"));
}

TEST_F(PSSLTranslatorTest, VertexInputsOperatorsAndRefusals) {
    ShaderDescription d;
    BasicDescription(d);
    AddConstant(d.vertexConstants, "wvp", TypeDescriptor(4, QUALIFIER_CONST, 0, false));
    // Both shaders below begin with these assignments, so each writes the two outputs and differs
    // only in the statements added after them.
    const std::string set = "output.pos = input.position * constants.wvp; output.color = input.position; ";
    // Bit-wise operators are not tied to a level here.
    Translation t = Run(d, SHADER_KIND_VERTEX,
                        "void main() { " + set + "int i = input.instance_id + input.vertex_id; int b = i & 3; }",
                        HLSL11_LOW);
    ASSERT_TRUE(t.ok) << t.log;
    // Each fragment is searched for on its own, so a failure names the one that is missing and
    // prints the whole text. The product of vector and matrix has to become a mul call with the
    // operands in their written order.
    for (const char* fragment :
         {"struct VertexInput\n{\n\tfloat4 position : POSITION;\n\tuint _instance_id : S_INSTANCE_ID;\n"
          "\tuint _vertex_id : S_VERTEX_ID;\n};\n",
          "ConstantBuffer Constants\n{\n\tfloat4x4 _const_wvp;\n};\n", "\tfloat4 pos : S_POSITION;\n",
          "output.pos = mul(input.position, _const_wvp);", "int i = input._instance_id + input._vertex_id;",
          "int b = i & 3;"})
        EXPECT_NE(t.text.find(fragment), std::string::npos) << fragment << "\nin:\n" << t.text;
    EXPECT_EQ(t.text.find("#pragma"), std::string::npos);

    // The same translator runs again after a success. The log is compared whole, which works
    // because Translate clears it first, and the refusal has to leave exactly one message.
    Translation refused = Run(d, SHADER_KIND_VERTEX, "void main() { " + set + "uint u = floatBitsToUint(1.0); }");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.log, "Error: function 'floatBitsToUint' is not supported.\n");
}

}  // namespace
