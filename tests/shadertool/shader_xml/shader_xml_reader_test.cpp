// The Shader XML reader against in-memory files: info, definitions, the interface arrays,
// sources, line numbers and the combination rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_manager.h"
#include "shader_test_env.h"
#include "shadertool/shader_xml/shader_xml_reader.h"

using namespace ShaderTool;

namespace {

std::string Xml(const std::string& arrays) { return "<?xml version=\"1.0\"?>\n<root>\n" + arrays + "</root>\n"; }

std::string Array(const std::string& id, const std::string& nodes) {
    return "<array id=\"" + id + "\">\n" + nodes + "</array>\n";
}

// Defaults to version 2.4, which the reader stores as 0x20004. Further info nodes such as targets
// or a feature level go in through the last argument and land in the same array.
std::string Info(int major = 2, int revision = 4, const std::string& more = "") {
    return Array("info", "<node id=\"version\" value=\"" + std::to_string(major) + "\"/>\n<node id=\"revision\" value=\"" +
                             std::to_string(revision) + "\"/>\n" + more);
}

// Neither node names a target, so both sources apply to all targets.
const char* const kVertexPixel =
    "<node type=\"vertex\"><![CDATA[void main() {}]]></node>\n"
    "<node type=\"pixel\"><![CDATA[void main() {}]]></node>\n";

std::string Sources(const std::string& nodes = kVertexPixel) { return Array("sources", nodes); }

// Neither the description nor the log is emptied by Read. A test that reads more than once clears
// both itself, otherwise entries and messages of the earlier read would still be there.
class ShaderXMLReaderTest : public shader_test::ShaderToolTest {
protected:
    explicit ShaderXMLReaderTest(bool developerMode = false) : ShaderToolTest(developerMode) {}

    // Loads a Shader XML from res:// the way the translation context does.
    bool Read(const std::string& xml, bool typesOnly = false, const std::string& path = "res://shaders/test.xml") {
        Put(path, xml);
        // All tests reuse one path by default, so a database loaded from the previous text has to
        // go before the new text is looked up.
        BXI_UnloadDatabase(path.c_str());
        reader_.SetFile(path.c_str(), BXI_GetDatabase(path.c_str()));
        return reader_.ReadAll(typesOnly);
    }
    std::string Log() const { return log_.text.text ? log_.text.text : ""; }

    // Declaration order matters here: the reader is given the address of the log, and d_ refers to
    // a member of the reader, so each has to come after the one it uses.
    MessageLog log_;
    ShaderXMLReader reader_{&log_};
    ShaderDescription& d_ = reader_.description;
};

// A file without an info array is accepted but yields nothing: version 0 and no sources. Version
// 2.1 is refused. The same text is then read as 2.4 and as 2.3 to show that the version changes
// what "constants" means.
TEST_F(ShaderXMLReaderTest, VersionsDecideWhatIsRead) {
    EXPECT_TRUE(Read(Xml(Sources())));
    EXPECT_EQ(d_.version, 0u);
    EXPECT_EQ(d_.sources.Count(), 0) << "without info nothing else is read";
    EXPECT_EQ(Log(), "");

    d_.Clear();
    EXPECT_FALSE(Read(Xml(Info(2, 1) + Sources())));
    EXPECT_EQ(Log(), "Error: file is of invalid version.\n");
    EXPECT_TRUE(log_.failed);

    // 2.4: "definitions" and "constants" are two arrays; 2.3: "constants" are the definitions.
    const std::string both = Array("definitions", "<node id=\"N\" value=\"3\"/>\n") +
                             Array("constants", "<node id=\"g\" type=\"FLOAT4\"/>\n") + Sources();
    d_.Clear();
    log_.Clear();
    ASSERT_TRUE(Read(Xml(Info(2, 4) + both))) << Log();
    // The major number sits in the upper 16 bits and the revision in the lower, so 2 and 4 give
    // 0x20004.
    EXPECT_EQ(d_.version, 0x20004u);
    ASSERT_EQ(d_.definitions.Count(), 1);
    EXPECT_STREQ(d_.definitions[0].name.text, "N");
    EXPECT_EQ(d_.definitions[0].kind, DEFINITION_INT);
    ASSERT_EQ(d_.constants.constants.Count(), 1);
    EXPECT_STREQ(d_.constants.constants[0].name.text, "g");

    d_.Clear();
    // The node 'g' has a type but no value. That is fine for a shader constant and an error for a
    // definition, so the message shows which of the two the reader took it for.
    ASSERT_FALSE(Read(Xml(Info(2, 3) + both)));
    EXPECT_EQ(Log(), "Error: definition / general constant 'g' does not have 'value' attribute.\n")
        << "version 2.3 reads \"constants\" as definitions";
}

// The result is a bit mask in which 0 means the list is invalid. All targets are 511 and the HLSL
// group is 112, so "~HLSL" is 511 - 112 = 399. "GLSL,HLSL11" is 12 + 32 = 44.
TEST_F(ShaderXMLReaderTest, TargetLists) {
    struct Case {
        const char* text;
        uint32_t mask;
    };
    // Names are case-sensitive and are not trimmed, so one space after a comma spoils the whole
    // list. A single trailing comma is accepted, but an empty name in the middle or a lone comma
    // is not. The "~" form cannot be combined with a further name.
    const Case cases[] = {{"~HLSL", 399},       {"GLSL,HLSL11", 44}, {"GLSL, HLSL11", 0}, {"GLSL,", 12},
                          {"", 511},            {"ALL", 511},        {"~HLSL,GLSL", 0},   {"GLSL,,HLSL", 0},
                          {"~NOPE", 0},         {"HLSL9,SPIRV", 272}, {"glsl", 0},        {",", 0}};
    for (const Case& c : cases) EXPECT_EQ(ShaderXMLReader::ParseTargetList(c.text), c.mask) << c.text;
    // A missing attribute means the same as an empty one: all targets.
    EXPECT_EQ(ShaderXMLReader::ParseTargetList(nullptr), 511u);
}

// A feature level selects the targets only if none are named. Level 4 is refused on its own, yet
// next to an explicit HLSL12 even level 9 passes and the mask is just the 64 of that target.
TEST_F(ShaderXMLReaderTest, InfoTargetsAndFeatureLevels) {
    struct Case {
        std::string infoNodes;
        bool ok;
        uint32_t mask;
        const char* log;
    };
    const Case cases[] = {
        {"<node id=\"target\" value=\"~HLSL\"/>", true, 399, ""},
        {"<node id=\"target\" value=\"GLSL, HLSL11\"/>", false, 0, "Error: info array has invalid target(s).\n"},
        {"", true, 511, ""},
        {"<node id=\"feature_level\" value=\"2\"/>", true, 442, ""},
        {"<node id=\"feature_level\" value=\"3\"/>", true, 320, ""},
        {"<node id=\"feature_level\" value=\"4\"/>", false, 0, "Error: info array has invalid feature level.\n"},
        {"<node id=\"target\" value=\"HLSL12\"/><node id=\"feature_level\" value=\"9\"/>", true, 64, ""},
    };
    for (const Case& c : cases) {
        d_.Clear();
        log_.Clear();
        EXPECT_EQ(Read(Xml(Info(2, 4, c.infoNodes) + Sources())), c.ok) << c.infoNodes;
        // The mask is only defined for a successful read, so the 0 in the failing rows is a filler
        // and is not compared.
        if (c.ok) EXPECT_EQ(d_.targetMask, c.mask) << c.infoNodes;
        EXPECT_EQ(Log(), c.log) << c.infoNodes;
    }
}

// Each node is checked by itself first and the set of semantics as a whole afterwards. POSITION
// with TEXTURE_COORDINATE_0 passes the first check and fails the second, so both variables have
// already been added when the error comes.
TEST_F(ShaderXMLReaderTest, VertexInputs) {
    // Builds one node per semantic and names them v0, v1 and so on, which is why the faulty second
    // node appears as 'v1' in the message.
    auto inputs = [](const std::vector<std::string>& semantics) {
        std::string nodes;
        for (size_t i = 0; i < semantics.size(); ++i)
            nodes += "<node id=\"v" + std::to_string(i) + "\" semantic=\"" + semantics[i] + "\"/>\n";
        return Array("vertex_input", nodes);
    };
    struct Case {
        std::vector<std::string> semantics;
        bool ok;
        int added;
        const char* log;
    };
    // One more than the limit of 9. The number is checked before any node is read, so nothing is
    // added.
    const std::vector<std::string> ten(10, "POSITION");
    // After the invalid SPEED, the valid COLOR is not added and the format error is still
    // reported, giving one variable and two messages. An empty array is an invalid format too,
    // although a file without the array reads fine.
    const Case cases[] = {
        {{"POSITION", "COLOR", "TEXTURE_COORDINATE_0"}, true, 3, ""},
        {{"POSITION", "TEXTURE_COORDINATE_0"}, false, 2, "Error: vertex input format is invalid.\n"},
        {ten, false, 0, "Error: too many vertex input variables, the maximum is 9.\n"},
        {{"POSITION", "4_BONE_INDICES", "4_BONE_WEIGHTS"}, true, 3, ""},
        {{"POSITION", "SPEED", "COLOR"}, false, 1,
         "Error: vertex input variable 'v1' has invalid semantic.\nError: vertex input format is invalid.\n"},
        {{}, false, 0, "Error: vertex input format is invalid.\n"},
    };
    for (const Case& c : cases) {
        d_.Clear();
        log_.Clear();
        EXPECT_EQ(Read(Xml(Info() + inputs(c.semantics) + Sources())), c.ok) << c.log;
        EXPECT_EQ(d_.vertexInputs.Count(), c.added) << c.log;
        EXPECT_EQ(Log(), c.log);
    }
    d_.Clear();
    ASSERT_TRUE(Read(Xml(Info() + inputs({"POSITION", "COLOR", "TEXTURE_COORDINATE_0", "4_BONE_INDICES", "4_BONE_WEIGHTS", "NORMAL", "TANGENT", "BITANGENT"}) + Sources()))) << Log();
    // Vertex inputs carry no type attribute, so the type follows from the semantic.
    // 4_BONE_INDICES, the fourth input, becomes a constant vector of four ints, and
    // TEXTURE_COORDINATE_0 becomes a vector of two.
    const VertexInputVariable& bones = d_.vertexInputs[3];
    EXPECT_EQ(bones.semantic, 128);
    EXPECT_EQ(bones.type.baseType, BASE_TYPE_INT);
    EXPECT_EQ(bones.type.vectorSize, 4);
    EXPECT_EQ(bones.type.qualifiers, QUALIFIER_CONST);
    EXPECT_EQ(d_.vertexInputs[2].type.vectorSize, 2);
}

TEST_F(ShaderXMLReaderTest, ConstantsAndPushConstantOffsets) {
    struct Case {
        std::string node;
        bool ok;
        // Size in bytes of the first constant, array included. 0 means there is nothing to check.
        int32_t size;
        int32_t arraySize;
        const char* log;
    };
    // Counts may name a definition, but only an integer one: LIGHTS gives 3, while SCALE is a
    // float and is refused as a count.
    const std::string definitions = Array("definitions", "<node id=\"LIGHTS\" value=\"3\"/>\n<node id=\"SCALE\" value=\"1.5\"/>\n");
    // A FLOAT4 takes 16 bytes, so four of them take 64. A FLOAT3X3 takes 64 as well, the same as
    // one FLOAT4X4, and three FLOAT4X4 take 192. An array size of 0 means no count was given. A
    // given count must be above 0 and fit its integer type.
    const Case cases[] = {
        {"<node id=\"c\" type=\"FLOAT3\"/>", false, 0, 0, "Error: constant variable (vertex_constants) 'c' has invalid type.\n"},
        {"<node id=\"c\" type=\"FLOAT4\" count=\"4\"/>", true, 64, 4, ""},
        {"<node id=\"c\" type=\"FLOAT3X3\"/>", true, 64, 0, ""},
        {"<node id=\"c\" type=\"FLOAT4X4\" count=\"LIGHTS\" semantic=\"WORLD_TRANSFORM\"/>", true, 192, 3, ""},
        {"<node id=\"c\" type=\"INT4\" count=\"SCALE\"/>", false, 0, 0, "Error: constant variable (vertex_constants) 'c' has invalid count.\n"},
        {"<node id=\"c\" type=\"FLOAT4\" count=\"0\"/>", false, 0, 0, "Error: constant variable (vertex_constants) 'c' has invalid count.\n"},
        {"<node id=\"c\" type=\"FLOAT4\" count=\"99999999999\"/>", false, 0, 0, "Error: constant variable (vertex_constants) 'c' has invalid count.\n"},
        {"<node id=\"c\" type=\"FLOAT4\" semantic=\"EYE\"/>", false, 0, 0, "Error: constant variable (vertex_constants) 'c' has invalid semantic.\n"},
        {"<node id=\"_c\" type=\"FLOAT4\"/>", false, 0, 0, "Error: constant variable (vertex_constants) id starts with an underscore.\n"},
        {"<node type=\"FLOAT4\"/>", false, 0, 0, "Error: constant variable (vertex_constants) does not have 'id' attribute.\n"},
        {"<node id=\"c\" type=\"FLOAT4\"/><node id=\"c\" type=\"FLOAT4\"/>", false, 16, 0, "Error: shader constant with name 'c' already exists.\n"},
    };
    for (const Case& c : cases) {
        d_.Clear();
        log_.Clear();
        EXPECT_EQ(Read(Xml(Info() + definitions + Array("vertex_constants", c.node + "\n") + Sources())), c.ok) << c.node;
        EXPECT_EQ(Log(), c.log) << c.node;
        // The row with the duplicate name fails but still has a size, because the first 'c' was
        // added before the second one was refused.
        if (c.size) {
            ASSERT_GE(d_.vertexConstants.constants.Count(), 1) << c.node;
            EXPECT_EQ(d_.vertexConstants.constants[0].size, c.size) << c.node;
            EXPECT_EQ(d_.vertexConstants.constants[0].type.arraySize, c.arraySize) << c.node;
        }
    }

    struct Offsets {
        const char* vertexCount;
        const char* pixelCount;
        int32_t vertexOffset, pixelOffset;
    };
    // Vertex and pixel constants share 128 bytes of push constants, vertex first, and -1 means not
    // placed there. Counts 4 and 4 fill 64 + 64 exactly, so pixel starts at 64. With 9 the vertex
    // block needs 144 bytes and is left out, which puts pixel at 0. With 4 and 5 the total is 64 +
    // 80 = 144, so pixel is left out.
    const Offsets offsets[] = {{"4", "4", 0, 64}, {"9", "4", -1, 0}, {"4", "5", 0, -1}, {nullptr, "8", -1, 0}, {"8", nullptr, 0, -1}};
    for (const Offsets& o : offsets) {
        d_.Clear();
        std::string arrays;
        if (o.vertexCount) arrays += Array("vertex_constants", std::string("<node id=\"v\" type=\"FLOAT4\" count=\"") + o.vertexCount + "\"/>\n");
        if (o.pixelCount) arrays += Array("pixel_constants", std::string("<node id=\"p\" type=\"FLOAT4\" count=\"") + o.pixelCount + "\"/>\n");
        ASSERT_TRUE(Read(Xml(Info() + arrays + Sources()))) << Log();
        EXPECT_EQ(d_.vertexConstants.pushConstantOffset, o.vertexOffset);
        EXPECT_EQ(d_.pixelConstants.pushConstantOffset, o.pixelOffset);
        // These files declare no general constants, so that block has no offset either.
        EXPECT_EQ(d_.constants.pushConstantOffset, -1);
    }
}

// The semantic index counts the earlier outputs of the same semantic. "uv" gets 0 and "n" gets 1
// because NORMAL shares the counter of the texture coordinates, while "tint" starts again at 0
// with a counter of its own.
TEST_F(ShaderXMLReaderTest, VertexOutputsCountTheirSemantics) {
    ASSERT_TRUE(Read(Xml(Info() +
                         Array("vertex_output",
                               "<node id=\"pos\" type=\"FLOAT4\" semantic=\"POSITION\"/>\n"
                               "<node id=\"uv\" type=\"FLOAT2\" semantic=\"TEXTURE_COORDINATE\"/>\n"
                               "<node id=\"n\" type=\"FLOAT3\" semantic=\"NORMAL\"/>\n"
                               "<node id=\"tint\" type=\"FLOAT4\" semantic=\"COLOR\"/>\n") +
                         Sources())))
        << Log();
    ASSERT_EQ(d_.vertexOutputs.Count(), 4);
    EXPECT_EQ(d_.vertexOutputs[1].semantic, VERTEX_OUTPUT_TEXTURE_COORDINATE);
    EXPECT_EQ(d_.vertexOutputs[1].semanticIndex, 0);
    EXPECT_EQ(d_.vertexOutputs[2].semantic, VERTEX_OUTPUT_TEXTURE_COORDINATE) << "NORMAL counts as a texture coordinate";
    EXPECT_EQ(d_.vertexOutputs[2].semanticIndex, 1);
    EXPECT_EQ(d_.vertexOutputs[3].semanticIndex, 0);

    d_.Clear();
    // The second POSITION is a fault, and the bad type of 'c' behind it is still reported. The
    // remaining nodes are checked for their messages only.
    EXPECT_FALSE(Read(Xml(Info() +
                          Array("vertex_output",
                                "<node id=\"a\" type=\"FLOAT4\" semantic=\"POSITION\"/>\n"
                                "<node id=\"b\" type=\"FLOAT4\" semantic=\"POSITION\"/>\n"
                                "<node id=\"c\" type=\"TEXTURE\"/>\n") +
                          Sources())));
    EXPECT_EQ(Log(),
              "Error: multiple vertex output variables with semantic 'POSITION' exist.\n"
              "Error: vertex output variable 'c' has invalid type.\n");
    EXPECT_EQ(d_.vertexOutputs.Count(), 1) << "nothing is added after the first failing node";
}

// Every row must fail with exactly the expected text, so a row also fixes how many faults are
// reported. A texture with a bad address mode and a bad filter reports only the address mode, the
// first one found.
TEST_F(ShaderXMLReaderTest, PixelTexturesBuffersImagesAndPayloads) {
    struct Case {
        std::string arrays;
        const char* log;
    };
    // Names are unique within textures and within pixel outputs, and slots within textures and
    // within buffers. A buffer or a ray payload must have a slot, whereas a pixel texture may go
    // without one. Payload types may be names of the shader's own, but not with a leading
    // underscore. The "input" flag takes "1" as well as "TRUE".
    const Case cases[] = {
        {Array("pixel_textures", "<node id=\"t\" type=\"2D\" slot=\"-1\"/>\n"), "Error: pixel texture variable 't' has invalid slot.\n"},
        // General constants share "constants" with each stage's own.
        {Array("vertex_constants", "<node id=\"k\" type=\"FLOAT4\"/>\n") + Array("constants", "<node id=\"k\" type=\"INT4\"/>\n"),
         "Error: shader constant with name 'k' already exists.\n"},
        {Array("pixel_constants", "<node id=\"k\" type=\"FLOAT4\"/>\n") + Array("constants", "<node id=\"k\" type=\"FLOAT4\"/>\n"),
         "Error: shader constant with name 'k' already exists.\n"},
        {Array("pixel_textures", "<node id=\"t\" type=\"2DX\"/>\n"), "Error: pixel texture variable 't' has invalid type.\n"},
        {Array("pixel_textures", "<node id=\"t\" type=\"2D\" address_u=\"REPEAT\" filter_min=\"BAD\"/>\n"),
         "Error: pixel texture variable 't' has invalid address mode.\n"},
        {Array("pixel_textures", "<node id=\"t\" type=\"2D\" filter_mip=\"CUBIC\"/>\n"),
         "Error: pixel texture variable 't' has invalid filter mode.\n"},
        {Array("pixel_textures", "<node id=\"t\" type=\"2D\" source=\"white\"/>\n"),
         "Error: pixel texture variable 't' has invalid source.\n"},
        {Array("pixel_textures", "<node id=\"a\" type=\"2D\" slot=\"1\"/>\n<node id=\"b\" type=\"3D\" slot=\"1\"/>\n"),
         "Error: pixel texture 'b' has already used slot.\n"},
        {Array("pixel_textures", "<node id=\"a\" type=\"2D\"/>\n<node id=\"a\" type=\"3D\"/>\n"),
         "Error: pixel texture with name 'a' already exists.\n"},
        {Array("pixel_textures", "<node id=\"a\" type=\"2D[]\"/>\n"),
         "Error: the type of pixel texture variable 'a' is array, which is not supported with pixel shaders\n"},
        {Array("pixel_output", "<node id=\"color\"/>\n<node id=\"color\"/>\n<node value=\"x\"/>\n"),
         "Error: pixel output with name 'color' already exists.\nError: pixel output variable does not have 'id' attribute.\n"},
        {Array("buffers", "<node id=\"b\" type=\"FLOAT4\"/>\n"), "Error: buffer variable 'b' has invalid slot.\n"},
        {Array("buffers", "<node id=\"b\" slot=\"0\" type=\"IMAGE\"/>\n"), "Error: buffer variable 'b' has invalid type.\n"},
        {Array("buffers", "<node id=\"b\" slot=\"0\" type=\"UINT4[]\"/>\n<node id=\"c\" slot=\"0\" type=\"INDEX\"/>\n"),
         "Error: buffer 'c' has already used slot.\n"},
        {Array("images", "<node id=\"i\" type=\"3D\"/>\n"), "Error: image variable 'i' has invalid type.\n"},
        {Array("ray_payloads", "<node id=\"p\" slot=\"0\" type=\"_Hidden\"/>\n"), "Error: ray payload variable 'p' has invalid type.\n"},
        {Array("ray_payloads", "<node id=\"p\" type=\"FLOAT4\"/>\n"), "Error: ray payload variable 'p' has invalid slot.\n"},
        {Array("ray_payloads", "<node id=\"p\" slot=\"0\" type=\"FLOAT4\" input=\"1\"/>\n<node id=\"q\" slot=\"1\" type=\"UINT2\" input=\"TRUE\"/>\n"),
         "Error: only one input ray payload variable may be defined.\n"},
        {Array("definitions", "<node id=\"_X\" value=\"1\"/>\n"), "Error: definition / general constant id starts with an underscore.\n"},
    };
    for (const Case& c : cases) {
        d_.Clear();
        log_.Clear();
        EXPECT_FALSE(Read(Xml(Info() + c.arrays + Sources()))) << c.arrays;
        EXPECT_EQ(Log(), c.log) << c.arrays;
    }

    d_.Clear();
    log_.Clear();
    // The accepted counterparts of the rows above, read to see how the attributes end up in the
    // descriptions.
    ASSERT_TRUE(Read(Xml(Info() +
                         Array("pixel_textures",
                               "<node id=\"t\" type=\"CUBE\" slot=\"2\" address_u=\"WRAP\" address_w=\"MIRROR\" "
                               "filter_mag=\"ANISOTROPIC\"/>\n") +
                         Array("buffers", "<node id=\"idx\" slot=\"0\" type=\"INDEX[]\"/>\n<node id=\"u\" slot=\"1\" type=\"UINT2\"/>\n"
                                          "<node id=\"img\" slot=\"2\" type=\"IMAGE2D[]\"/>\n<node id=\"one\" slot=\"3\" type=\"IMAGE2D\"/>\n") +
                         Array("images", "<node id=\"out\" type=\"2D\"/>\n") + Sources())))
        << Log();
    const PixelTextureVariable& texture = d_.pixelTextures[0];
    EXPECT_EQ(texture.type.textureKind, TEXTURE_KIND_CUBE);
    EXPECT_EQ(texture.slot, 2);
    EXPECT_EQ(texture.addressU, 2);
    // 0 stands for an address mode that was not given, so address_v stays apart from the WRAP and
    // MIRROR of its neighbours.
    EXPECT_EQ(texture.addressV, 0);
    EXPECT_EQ(texture.addressW, 3);
    EXPECT_EQ(texture.filterMag, 3);
    // INDEX describes the three vertex indices of a triangle as a vector of three uints, with a
    // flag to tell it from an ordinary UINT3. The "[]" shows as an array size of -1, meaning an
    // array without a fixed length.
    const TypeDescriptor& index = d_.buffers[0].type;
    EXPECT_EQ(index.baseType, BASE_TYPE_UINT);
    EXPECT_EQ(index.vectorSize, 3);
    EXPECT_EQ(index.isIndexTriple, 1);
    EXPECT_EQ(index.isBufferElement, 1);
    EXPECT_EQ(index.arraySize, -1);
    EXPECT_EQ(d_.buffers[1].type.vectorSize, 2);
    // IMAGE2D: a float without vector or matrix size, the array marker in the qualifiers word.
    ASSERT_EQ(d_.buffers.Count(), 4);
    for (int i : {2, 3}) {
        const TypeDescriptor& image = d_.buffers[i].type;
        EXPECT_EQ(image.baseType, BASE_TYPE_FLOAT) << i;
        EXPECT_EQ(image.vectorSize, 0) << i;
        EXPECT_EQ(image.matrixSize, 0) << i;
        EXPECT_EQ(image.arraySize, 0) << i;
        EXPECT_EQ(image.qualifiers, i == 2 ? -1 : 0) << i;
    }
    EXPECT_EQ(d_.images[0].type.imageKind, 0);
    // The image kind of "2D" is 0, so validity must not be judged by the kind being non-zero.
    EXPECT_TRUE(d_.images[0].type.IsValid());
}

// One stage may have several sources as long as their targets do not overlap, with one exception
// that depends on order: a source for all targets may be followed by one for a specific target.
// The other way round is an error, and so are two sources for all targets.
TEST_F(ShaderXMLReaderTest, SourceCombinations) {
    auto source = [](const char* type, const char* target) {
        return std::string("<node type=\"") + type + "\" target=\"" + target + "\"><![CDATA[void main() {}]]></node>\n";
    };
    const std::string rayInfo = "<node id=\"ray_tracing_group\" value=\"0\"/>";
    struct Case {
        std::string info;
        std::string nodes;
        bool ok;
        const char* log;
    };
    // GLSL and "GLSL31,HLSL" collide because GLSL31 belongs to the GLSL group. Sources are
    // numbered from 1 in the messages, and each faulty one is reported. A source needs either
    // CDATA or a file, not both and not neither. Ray tracing stages demand ray_tracing_group in
    // the info array, and the other stages forbid it.
    const Case cases[] = {
        {"", source("vertex", "ALL") + source("vertex", "ALL"), false, "Error: multiple vertex shader sources target all targets.\n"},
        {"", source("vertex", "ALL") + source("vertex", "HLSL11") + source("pixel", "ALL"), true, ""},
        {"", source("vertex", "HLSL11") + source("vertex", "ALL"), false, "Error: multiple vertex shader sources target the same target.\n"},
        {"", source("pixel", "GLSL") + source("pixel", "GLSL31,HLSL"), false, "Error: multiple pixel shader sources target the same target.\n"},
        {rayInfo, source("vertex", "ALL") + source("rgen", "ALL"), false,
         "Error: 'ray_tracing_group' must be set in 'info' array for ray tracing shaders, and must not be set for non "
         "ray tracing shaders.\n"},
        {"", source("vertex", "ALL") + source("rgen", "SPIRV"), false,
         "Error: 'ray_tracing_group' must be set in 'info' array for ray tracing shaders, and must not be set for non "
         "ray tracing shaders.\n"},
        {rayInfo, source("rgen", "ALL") + source("rmiss", "ALL"), false,
         "Error: incompatible shader types 'rmiss' and 'rgen' in the same Shader XML.\n"},
        {"", source("geometry", "ALL") + source("pixel", "GLSL , HLSL"), false,
         "Error: shader source 1 has invalid type.\nError: shader source 2 has invalid target(s).\n"},
        {"", "<node type=\"vertex\"/>\n<node type=\"pixel\" file=\"p.bxsl\"><![CDATA[x]]></node>\n", false,
         "Error: shader source 1 does not define source code.\nError: shader source 2 defines both file and CDATA.\n"},
        {"", "<node type=\"vertex\" file=\"missing.bxsl\"/>\n", false,
         "Error: failed to open or read shader source file 'res://shaders/missing.bxsl'.\n"},
    };
    for (const Case& c : cases) {
        d_.Clear();
        log_.Clear();
        // This flag belongs to the reader and not to the description, so d_.Clear() leaves it set.
        // Without the reset, a row with a ray tracing group would make the next row without one
        // look as if it had it.
        reader_.rayTracingGroupGiven = false;
        EXPECT_EQ(Read(Xml(Info(2, 4, c.info) + Sources(c.nodes))), c.ok) << c.nodes;
        EXPECT_EQ(Log(), c.log) << c.nodes;
    }
}

// Here a texture needs a slot, which is optional for pixel shaders, and may be of an array type,
// which is refused there. The hit and miss stages also need a payload marked as input and may not
// use general constants.
TEST_F(ShaderXMLReaderTest, RayTracingFilesNeedSlotsAndAnInputPayload) {
    const std::string info = Info(2, 4, "<node id=\"ray_tracing_group\" value=\"1\"/>");
    struct Case {
        std::string arrays;
        const char* kind;
        const char* log;
    };
    const Case cases[] = {
        {Array("pixel_textures", "<node id=\"t\" type=\"2D[]\"/>\n"), "rchit",
         "Error: pixel texture variable 't' does not have slot specified (required for ray tracing shaders).\n"},
        {Array("ray_payloads", "<node id=\"p\" slot=\"0\" type=\"Hit\"/>\n"), "rmiss",
         "Error: an input ray payload variable must be defined for 'rchit' and 'rmiss' shaders.\n"},
        {Array("constants", "<node id=\"g\" type=\"FLOAT4\"/>\n"), "rchit",
         "Error: constants are not allowed in 'rchit' and 'rmiss' shaders.\n"},
        {Array("pixel_textures", "<node id=\"t\" type=\"2D[]\" slot=\"3\"/>\n") +
             Array("ray_payloads", "<node id=\"p\" slot=\"5\" type=\"Hit\" input=\"true\"/>\n"),
         "rchit", ""},
    };
    for (const Case& c : cases) {
        d_.Clear();
        log_.Clear();
        reader_.rayTracingGroupGiven = false;
        std::string source = std::string("<node type=\"") + c.kind + "\"><![CDATA[void main() {}]]></node>\n";
        // A row is expected to succeed exactly when its log is empty, so the table needs no
        // separate result column.
        EXPECT_EQ(Read(Xml(info + c.arrays + Sources(source))), std::string(c.log).empty()) << c.arrays;
        EXPECT_EQ(Log(), c.log) << c.arrays;
    }
    // The checks from here on look at what the last row, the only successful one, left in the
    // description.
    EXPECT_EQ(d_.rayTracingGroup, 1);
    // The stage mask has one bit per shader kind, set at the kind's own number.
    EXPECT_EQ(d_.stageMask, 1u << SHADER_KIND_RCHIT);
    EXPECT_STREQ(d_.rayPayloads[0].type.name, "Hit");
}

TEST_F(ShaderXMLReaderTest, CdataLinesAndCodeFiles) {
    // Line 40 opens the CDATA section; its text starts with a line feed and an empty line.
    std::string head = "<?xml version=\"1.0\"?>\n<root>\n" + Info();
    int lines = 0;
    // Counts the line feeds instead of assuming a number, so the test survives a change of the
    // helpers. With the present ones it is 6: two lines from the head and four from the info
    // array.
    for (char c : head) lines += c == '\n';
    std::string padding(static_cast<size_t>(39 - lines - 1), '\n');
    std::string xml = head + padding +
                      "<array id=\"sources\">\n"
                      "<node type=\"vertex\"><![CDATA[\n"
                      "\n"
                      "    void main() {}\n"
                      "]]></node>\n"
                      "<!-- <node type=\"pixel\" file=\"ignored\"/> -->\n"
                      "<node type=\"pixel\" target=\"GLSL\" file=\"code/p.bxsl\"/>\n"
                      "</array>\n</root>\n";
    Put("res://shaders/code/p.bxsl", "float4 x;\n");
    ASSERT_TRUE(Read(xml)) << Log();
    ASSERT_EQ(d_.sources.Count(), 2);
    EXPECT_EQ(d_.sources[0].line, 42);
    EXPECT_STREQ(d_.sources[0].code.text, "    void main() {}\n");
    EXPECT_STREQ(d_.sources[0].file.text, "res://shaders/test.xml");
    EXPECT_EQ(d_.sources[1].line, 1);
    EXPECT_STREQ(d_.sources[1].file.text, "res://shaders/code/p.bxsl");
    EXPECT_STREQ(d_.sources[1].code.text, "float4 x;\n");
    EXPECT_EQ(d_.sources[1].targets, 12u);
    // Vertex is bit 0 and pixel is bit 1.
    EXPECT_EQ(d_.stageMask, 3u);

    // Types only: no code, no file, line 0.
    d_.Clear();
    // Reads the same text, so the only difference to the results above comes from the flag.
    ASSERT_TRUE(Read(xml, true)) << Log();
    ASSERT_EQ(d_.sources.Count(), 2);
    EXPECT_STREQ(d_.sources[1].file.text, "");
    EXPECT_STREQ(d_.sources[1].code.text, "");
    EXPECT_EQ(d_.sources[1].line, 0);

    // An array the raw scan does not recognise (id not first) leaves the lines at 1, no overrun.
    d_.Clear();
    ASSERT_TRUE(Read("<?xml version=\"1.0\"?>\n<root>\n" + Info() + "<array name=\"x\" id=\"sources\">\n\n\n" +
                     kVertexPixel + "</array>\n</root>\n"))
        << Log();
    ASSERT_EQ(d_.sources.Count(), 2);
    EXPECT_EQ(d_.sources[0].line, 1);
    EXPECT_EQ(d_.sources[1].line, 1);

    // A short read of a code file fails like a missing one.
    d_.Clear();
    log_.Clear();
    // The file has 10 bytes and the read delivers 9. The reader has to compare the two instead of
    // passing on code that lacks its end.
    Put("res://shaders/code/p.bxsl", "float4 x;\n").shortRead = true;
    EXPECT_FALSE(Read(xml));
    EXPECT_EQ(Log(), "Error: failed to open or read shader source file 'res://shaders/code/p.bxsl'.\n");
}

// The first fault stops the adding but not the checking. 'c' and 'e' are valid and still left out,
// because they follow '_b'. The node without an id gets two messages, one for the id and one for
// its type, and appears as '?' in the second.
TEST_F(ShaderXMLReaderTest, FaultyNodesAreAllReportedAndNoneAddedAfterThem) {
    EXPECT_FALSE(Read(Xml(Info() +
                          Array("vertex_output",
                                "<node id=\"a\" type=\"FLOAT4\"/>\n"
                                "<node id=\"_b\" type=\"FLOAT4\"/>\n"
                                "<node id=\"c\" type=\"FLOAT4\"/>\n"
                                "<node type=\"FLOAT9\"/>\n"
                                "<node id=\"e\" type=\"FLOAT4\"/>\n") +
                          Sources())));
    EXPECT_EQ(Log(),
              "Error: vertex output variable id starts with an underscore.\n"
              "Error: vertex output variable does not have 'id' attribute.\n"
              "Error: vertex output variable '?' has invalid type.\n");
    ASSERT_EQ(d_.vertexOutputs.Count(), 1);
    EXPECT_STREQ(d_.vertexOutputs[0].name.text, "a");
    EXPECT_EQ(d_.sources.Count(), 0) << "a failing array ends the read";
}

// The mode is a constructor argument, and TEST_F default-constructs its fixture, so developer mode
// needs a class of its own.
class ShaderXMLDefinitionFilesTest : public ShaderXMLReaderTest {
protected:
    ShaderXMLDefinitionFilesTest() : ShaderXMLReaderTest(true) {}
};

// An included file is merged at the place of its node. The node itself leaves a definition "_file"
// holding the path as written, so the order is B, _file, A, C, and the file's B goes into the B
// that already exists.
TEST_F(ShaderXMLDefinitionFilesTest, IncludedDefinitionFiles) {
    Put("res://shaders/lib/defs.xml",
        Xml(Array("definitions", "<node id=\"A\" value=\"2.5\"/>\n<node id=\"B\" value=\"true\"/>\n<node id=\"A\" value=\"7\"/>\n")));
    ASSERT_TRUE(Read(Xml(Info() +
                         Array("definitions",
                               "<node id=\"B\" value=\"x\"/>\n<node file=\"lib/defs.xml\"/>\n<node id=\"C\" value=\"0x10\"/>\n") +
                         Sources())))
        << Log();
    ASSERT_EQ(d_.definitions.Count(), 4);
    EXPECT_STREQ(d_.definitions[0].name.text, "B");
    EXPECT_STREQ(d_.definitions[0].value.text, "true") << "a later definition replaces the value";
    EXPECT_EQ(d_.definitions[0].kind, DEFINITION_TEXT) << "and keeps the kind";
    EXPECT_STREQ(d_.definitions[1].name.text, "_file");
    EXPECT_STREQ(d_.definitions[1].value.text, "lib/defs.xml");
    EXPECT_STREQ(d_.definitions[2].name.text, "A");
    EXPECT_STREQ(d_.definitions[2].value.text, "7");
    // A is first 2.5 and then 7. The value is replaced but the kind stays that of the first
    // definition, so it is a float although 7 alone would be an int.
    EXPECT_EQ(d_.definitions[2].kind, DEFINITION_FLOAT);
    EXPECT_EQ(d_.definitions[3].kind, DEFINITION_INT);

    struct Case {
        const char* nodes;
        const char* log;
    };
    // Files for the failing rows: one that includes a further file, and one that has only a
    // "constants" array and no "definitions".
    Put("res://shaders/lib/nested.xml", Xml(Array("definitions", "<node file=\"defs.xml\"/>\n")));
    Put("res://shaders/lib/old.xml", Xml(Array("constants", "<node id=\"A\" value=\"1\"/>\n")));
    const Case cases[] = {
        {"<node file=\"lib/nested.xml\"/>", "Error: definition / general constant files are not allowed outside Shader XMLs.\n"},
        {"<node file=\"lib/none.xml\"/>", "Error: definition / general constant file path 'res://shaders/lib/none.xml' does not exist.\n"},
        {"<node file=\"lib/old.xml\"/>", ""},
        {"<node id=\"Q\"/>", "Error: definition / general constant 'Q' does not have 'value' attribute.\n"},
    };
    for (const Case& c : cases) {
        d_.Clear();
        log_.Clear();
        // All four rows fail. For lib/old.xml the false result is the only sign, as nothing is
        // written to the log.
        EXPECT_FALSE(Read(Xml(Info() + Array("definitions", std::string(c.nodes) + "\n") + Sources()))) << c.nodes;
        EXPECT_EQ(Log(), c.log) << c.nodes;
    }
}

// Text from memory goes through the same reading as a file, here with version 2.2 and types only.
// The path set beforehand must survive, and the reader must not be left holding a database once
// the call returns.
TEST_F(ShaderXMLReaderTest, LoadFromMemoryReadsTypesAndRefusesBadText) {
    const std::string xml = Xml(Info(2, 2, "<node id=\"tags\" value=\"sprite\"/>") +
                                Array("vertex_input", "<node id=\"position\" semantic=\"POSITION\"/>\n") + Sources());
    reader_.path.Set("res://keep.xml");
    ASSERT_TRUE(reader_.LoadFromMemory(xml.c_str(), true)) << Log();
    EXPECT_EQ(d_.version, 0x20002u);
    EXPECT_STREQ(d_.tags, "sprite");
    EXPECT_EQ(d_.sources.Count(), 2);
    EXPECT_EQ(reader_.database, nullptr);
    EXPECT_STREQ(reader_.path.text, "res://keep.xml");

    // Faulty text is reported through a popup instead of the message log. The last two differ from
    // the first two in kind: a well-formed root without any arrays, and text that is no XML. The
    // recorder is cleared each time, so the count of 1 holds for each text by itself.
    for (const char* bad : {"", "<a>", "<root></root>", "not xml at all"}) {
        recorder_.Clear();
        EXPECT_FALSE(reader_.LoadFromMemory(bad, true)) << bad;
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPopup, "XML database file loaded from memory is invalid!"), 1) << bad;
    }
    // A null text is refused by the return value. Whether a popup appears is left open here.
    EXPECT_FALSE(reader_.LoadFromMemory(nullptr, true));
}

}  // namespace
