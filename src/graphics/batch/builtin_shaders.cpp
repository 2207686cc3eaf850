// Data of the built-in shaders; see builtin_shaders.h for the table layout.
#include "graphics/batch/builtin_shaders.h"

#include <cstddef>



// ---------------------------------------------------------------------------------------
// Shader XML descriptions

const char* const BXI_BuiltInDefaultShaderXML = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<root>
	<array id="info">
		<node id="version" value="2" />
		<node id="revision" value="3" />
	</array>
	<array id="vertex_input">
		<node id="position" semantic="POSITION" />
		<node id="color" semantic="COLOR" />
		<node id="texture_coordinate" semantic="TEXTURE_COORDINATE_0" />
	</array>
	<array id="vertex_constants">
		<node id="world_view_proj" type="FLOAT4X4" semantic="WORLD_VIEW_PROJECTION_TRANSFORM" />
	</array>
	<array id="vertex_output">
		<node id="position" type="FLOAT4" semantic="POSITION" />
		<node id="color" type="FLOAT4" semantic="COLOR" />
		<node id="texture_coordinate" type="FLOAT2" semantic="TEXTURE_COORDINATE" />
	</array>
	<array id="pixel_textures">
		<node id="diffuse" type="2D" />
	</array>
	<array id="pixel_output">
		<node id="color" />
	</array>
	<array id="sources">
		<node type="vertex" target="ALL" file="internal_default.vertex" />
		<node type="pixel" target="ALL" file="internal_default.pixel" />
	</array>
</root>
)XML";

// Differs from the default description in its DISTANCE_FIELD tag, its smoothing constant and the
// order of its vertex outputs, where the texture coordinate comes before the colour, as in the
// HLSL structures below. The ids here return in the code with a prefix: smoothing is
// _const_smoothing, diffuse is _tex_diffuse and position is _in_position. Renaming an id therefore
// means renaming it in every source. The code itself is handed over beside this text by
// CreateBuiltInShader, in one buffer per stage.
const char* const BXI_BuiltInDistanceFieldShaderXML = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<root>
	<array id="info">
		<node id="version" value="2" />
		<node id="revision" value="3" />
		<node id="tags" value="DISTANCE_FIELD" />
	</array>
	<array id="vertex_input">
		<node id="position" semantic="POSITION" />
		<node id="color" semantic="COLOR" />
		<node id="texture_coordinate" semantic="TEXTURE_COORDINATE_0" />
	</array>
	<array id="vertex_constants">
		<node id="world_view_proj" type="FLOAT4X4" semantic="WORLD_VIEW_PROJECTION_TRANSFORM" />
	</array>
	<array id="vertex_output">
		<node id="position" type="FLOAT4" semantic="POSITION" />
		<node id="texture_coordinate" type="FLOAT2" semantic="TEXTURE_COORDINATE" />
		<node id="color" type="FLOAT4" semantic="COLOR" />
	</array>
	<array id="pixel_constants">
		<node id="smoothing" type="FLOAT4" />
	</array>
	<array id="pixel_textures">
		<node id="diffuse" type="2D" />
	</array>
	<array id="pixel_output">
		<node id="color" />
	</array>
	<array id="sources">
		<node type="vertex" target="ALL" file="internal_distance_field.vertex" />
		<node type="pixel" target="ALL" file="internal_distance_field.pixel" />
	</array>
</root>
)XML";

// ---------------------------------------------------------------------------------------
// GLSL and ESSL code. Host matrices are row-major for column vectors and reach the shader
// untransposed, so the position is multiplied from the left.

namespace {

// GLSL 1.20 / ESSL 1.00 family: attribute, varying, gl_FragColor.
#define BX_VERTEX_120                                                              \
    "attribute vec4 _in_position;\n"                                               \
    "attribute vec4 _in_color;\n"                                                  \
    "attribute vec2 _in_texture_coordinate;\n"                                     \
    "uniform mat4 _const_world_view_proj;\n"                                       \
    "varying vec4 _vary_color;\n"                                                  \
    "varying vec2 _vary_texture_coordinate;\n"                                     \
    "void main()\n"                                                                \
    "{\n"                                                                          \
    "    gl_Position = vec4(_in_position.xyz, 1.0) * _const_world_view_proj;\n"    \
    "    _vary_color = _in_color;\n"                                               \
    "    _vary_texture_coordinate = _in_texture_coordinate;\n"                     \
    "}\n"

// Multiplies colour and texel component by component: colour (1, 0.5, 0, 1) with texel (0.5, 0.5,
// 1, 0.5) gives (0.5, 0.25, 0, 0.5), and a white texel leaves the colour as it is. The varyings
// are matched to BX_VERTEX_120 by name and type, so the two have to change together. There is no
// precision statement here, because the same text also serves desktop GLSL; the ESSL entries put
// one in front.
#define BX_DEFAULT_PIXEL_120                                                       \
    "varying vec4 _vary_color;\n"                                                  \
    "varying vec2 _vary_texture_coordinate;\n"                                     \
    "uniform sampler2D _tex_diffuse;\n"                                            \
    "void main()\n"                                                                \
    "{\n"                                                                          \
    "    gl_FragColor = _vary_color * texture2D(_tex_diffuse, _vary_texture_coordinate);\n" \
    "}\n"

#define BX_DISTANCE_FIELD_PIXEL_120                                                \
    "varying vec4 _vary_color;\n"                                                  \
    "varying vec2 _vary_texture_coordinate;\n"                                     \
    "uniform sampler2D _tex_diffuse;\n"                                            \
    "uniform vec4 _const_smoothing;\n"                                             \
    "void main()\n"                                                                \
    "{\n"                                                                          \
    "    vec4 texel = texture2D(_tex_diffuse, _vary_texture_coordinate);\n"        \
    "    texel.a = smoothstep(0.5 - _const_smoothing.x, 0.5 + _const_smoothing.x, texel.a);\n" \
    "    gl_FragColor = _vary_color * texel;\n"                                    \
    "}\n"

// GLSL 1.40 and later / ESSL 3.00 family: in, out, texture, a named pixel output.
#define BX_VERTEX_140                                                              \
    "in vec4 _in_position;\n"                                                      \
    "in vec4 _in_color;\n"                                                         \
    "in vec2 _in_texture_coordinate;\n"                                            \
    "uniform mat4 _const_world_view_proj;\n"                                       \
    "out vec4 _vary_color;\n"                                                      \
    "out vec2 _vary_texture_coordinate;\n"                                         \
    "void main()\n"                                                                \
    "{\n"                                                                          \
    "    gl_Position = vec4(_in_position.xyz, 1.0) * _const_world_view_proj;\n"    \
    "    _vary_color = _in_color;\n"                                               \
    "    _vary_texture_coordinate = _in_texture_coordinate;\n"                     \
    "}\n"

// The same product as BX_DEFAULT_PIXEL_120 in the newer syntax. ESSL 3.00 has no gl_FragColor, so
// the result goes to a declared output, whose name is the XML's pixel output id "color" with the
// prefix _out_. The inputs have to match the outputs of BX_VERTEX_140 by name and type.
#define BX_DEFAULT_PIXEL_140                                                       \
    "in vec4 _vary_color;\n"                                                       \
    "in vec2 _vary_texture_coordinate;\n"                                          \
    "uniform sampler2D _tex_diffuse;\n"                                            \
    "out vec4 _out_color;\n"                                                       \
    "void main()\n"                                                                \
    "{\n"                                                                          \
    "    _out_color = _vary_color * texture(_tex_diffuse, _vary_texture_coordinate);\n" \
    "}\n"

// Uses the same formula as BX_DISTANCE_FIELD_PIXEL_120, and the two must stay alike, or text edges
// would differ between language levels. A wider band softens the edge: with smoothing.x = 0.25 the
// edges are 0.25 and 0.75, and alpha 0.625 lies three quarters of the way between them, which
// gives 0.84375.
#define BX_DISTANCE_FIELD_PIXEL_140                                                \
    "in vec4 _vary_color;\n"                                                       \
    "in vec2 _vary_texture_coordinate;\n"                                          \
    "uniform sampler2D _tex_diffuse;\n"                                            \
    "uniform vec4 _const_smoothing;\n"                                             \
    "out vec4 _out_color;\n"                                                       \
    "void main()\n"                                                                \
    "{\n"                                                                          \
    "    vec4 texel = texture(_tex_diffuse, _vary_texture_coordinate);\n"          \
    "    texel.a = smoothstep(0.5 - _const_smoothing.x, 0.5 + _const_smoothing.x, texel.a);\n" \
    "    _out_color = _vary_color * texel;\n"                                      \
    "}\n"

// ESSL gives floats no default precision in the pixel stage, so a pixel shader declaring a float
// without this line does not compile. It has to stand before the first such declaration, hence its
// place ahead of the pixel code in the tables. Vertex shaders have a default and go without it.
#define BX_ESSL_PRECISION "precision mediump float;\n"

// Direct3D 9 style HLSL of the distance-field shader.
#define BX_DISTANCE_FIELD_VERTEX_HLSL9                                             \
    "float4x4 _const_world_view_proj;\n"                                           \
    "struct VertexInput\n"                                                         \
    "{\n"                                                                          \
    "    float3 position : POSITION;\n"                                            \
    "    float4 color : COLOR0;\n"                                                 \
    "    float2 texture_coordinate : TEXCOORD0;\n"                                 \
    "};\n"                                                                         \
    "struct VertexOutput\n"                                                        \
    "{\n"                                                                          \
    "    float4 position : POSITION;\n"                                            \
    "    float2 texture_coordinate : TEXCOORD0;\n"                                 \
    "    float4 color : COLOR0;\n"                                                 \
    "};\n"                                                                         \
    "VertexOutput main(VertexInput input)\n"                                       \
    "{\n"                                                                          \
    "    VertexOutput output;\n"                                                   \
    "    output.position = mul(float4(input.position, 1.0), _const_world_view_proj);\n" \
    "    output.texture_coordinate = input.texture_coordinate;\n"                  \
    "    output.color = input.color;\n"                                            \
    "    return output;\n"                                                         \
    "}\n"

// Inputs are matched to the vertex stage by semantic: TEXCOORD0 and COLOR0 are the ones
// VertexOutput writes. The position is left out because this stage does not use it. The texture is
// fixed to sampler register 0, while the smoothing constant has no fixed register and has to be
// found by name. Multiplying two float4 values in HLSL works per component, so the result equals
// that of the GLSL versions.
#define BX_DISTANCE_FIELD_PIXEL_HLSL9                                              \
    "sampler2D _tex_diffuse : register(s0);\n"                                     \
    "float4 _const_smoothing;\n"                                                   \
    "struct PixelInput\n"                                                          \
    "{\n"                                                                          \
    "    float2 texture_coordinate : TEXCOORD0;\n"                                 \
    "    float4 color : COLOR0;\n"                                                 \
    "};\n"                                                                         \
    "float4 main(PixelInput input) : COLOR0\n"                                     \
    "{\n"                                                                          \
    "    float4 texel = tex2D(_tex_diffuse, input.texture_coordinate);\n"          \
    "    texel.a = smoothstep(0.5 - _const_smoothing.x, 0.5 + _const_smoothing.x, texel.a);\n" \
    "    return input.color * texel;\n"                                            \
    "}\n"

}  // namespace

// Entries come in pairs, the vertex stage before the pixel stage, one pair per language. Each
// entry is a single string joined from neighbouring literals: a header line naming the language,
// then the code. The commas between entries matter, since a missing one would silently join two
// shaders into one string. The null at the end is needed because the table is passed on as a bare
// pointer with no count.
const char* const BXI_BuiltInDefaultShaderSources[] = {
    "ESSL20,NONE,\n" BX_VERTEX_120,
    "ESSL20,NONE,\n" BX_ESSL_PRECISION BX_DEFAULT_PIXEL_120,
    "ESSL30,NONE,\n" BX_VERTEX_140,
    "ESSL30,NONE,\n" BX_ESSL_PRECISION BX_DEFAULT_PIXEL_140,
    "GLSL21,NONE,\n" BX_VERTEX_120,
    "GLSL21,NONE,\n" BX_DEFAULT_PIXEL_120,
    "GLSL31,NONE,\n" BX_VERTEX_140,
    "GLSL31,NONE,\n" BX_DEFAULT_PIXEL_140,
    nullptr,
};

// The GLSL and ESSL entries reuse the default shader's vertex code, so an edit to BX_VERTEX_120 or
// BX_VERTEX_140 reaches both shaders, in two entries of each table. Only the pixel stage differs.
// This table also carries an HLSL9 pair, with a vertex shader of its own that writes its outputs
// in the order its pixel shader reads them.
const char* const BXI_BuiltInDistanceFieldShaderSources[] = {
    "ESSL20,NONE,\n" BX_VERTEX_120,
    "ESSL20,NONE,\n" BX_ESSL_PRECISION BX_DISTANCE_FIELD_PIXEL_120,
    "ESSL30,NONE,\n" BX_VERTEX_140,
    "ESSL30,NONE,\n" BX_ESSL_PRECISION BX_DISTANCE_FIELD_PIXEL_140,
    "GLSL21,NONE,\n" BX_VERTEX_120,
    "GLSL21,NONE,\n" BX_DISTANCE_FIELD_PIXEL_120,
    "GLSL31,NONE,\n" BX_VERTEX_140,
    "GLSL31,NONE,\n" BX_DISTANCE_FIELD_PIXEL_140,
    "HLSL9,NONE,\n" BX_DISTANCE_FIELD_VERTEX_HLSL9,
    "HLSL9,NONE,\n" BX_DISTANCE_FIELD_PIXEL_HLSL9,
    nullptr,
};

// ---------------------------------------------------------------------------------------
// Compiled code: HLSL11 at levels 1, 2 and 4 (regenerated by builtin_shaders_hlsl11/regenerate.sh).
// No compiler for HLSL12, PSSL or the target 512 exists here, and no renderer of this engine
// selects them, so they have no entries.

namespace {
#include "graphics/batch/builtin_shaders_hlsl11.inc"
}  // namespace

// Vertex and pixel code alternate for levels 1, 2 and 4, six entries before the closing null. The
// line breaks do not follow the pairs: the level 2 vertex code ends the first row and its pixel
// code begins the second. These arrays come from the included file, so editing the shader text
// above does not change them; they have to be regenerated to stay in step.
const void* const BXI_BuiltInDefaultShaderBinaries[] = {
    kHlsl11DefaultVertex1, kHlsl11DefaultPixel1, kHlsl11DefaultVertex2,
    kHlsl11DefaultPixel2,  kHlsl11DefaultVertex4, kHlsl11DefaultPixel4,
    nullptr,
};

// Keeps the same order of stages and levels as the default shader's table, because both are read
// through the same call in CreateBuiltInShader. A change to the smoothing formula has to reach
// this compiled code as well as the GLSL, ESSL and HLSL9 text.
const void* const BXI_BuiltInDistanceFieldShaderBinaries[] = {
    kHlsl11DistanceFieldVertex1, kHlsl11DistanceFieldPixel1, kHlsl11DistanceFieldVertex2,
    kHlsl11DistanceFieldPixel2,  kHlsl11DistanceFieldVertex4, kHlsl11DistanceFieldPixel4,
    nullptr,
};
