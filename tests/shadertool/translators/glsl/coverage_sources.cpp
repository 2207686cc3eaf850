/*
 * Builds interface descriptions and pairs them with BXSL texts, giving a list of shaders to
 * translate target by target. Small helpers make the descriptions, raw strings hold the longer
 * shaders, and CoverageSources joins the two with a stage and a mask of targets. The names a text
 * reads through input, output, constants and texture must exist in its paired description, so the
 * two have to change together.
 */
#include "coverage_sources.h"

using namespace ShaderTool;

namespace translator_test {

namespace {

// Targets are bits joined with |. SPIRV is in the set too, so an entry with this mask must
// translate for all five targets.
constexpr uint32_t kGLSLFamily = ESSL20 | ESSL30 | GLSL21 | GLSL31 | SPIRV;
// Leaves out ESSL20 and GLSL21, which refuse bit-wise operators and input.instance_id and have no
// separately named pixel outputs.
constexpr uint32_t kNewer = ESSL30 | GLSL31 | SPIRV;

// release() empties the unique_ptr, so the shared_ptr becomes the sole owner and the description
// is deleted with its last copy.
std::shared_ptr<ShaderDescription> Shared(std::unique_ptr<ShaderDescription> d) { return std::shared_ptr<ShaderDescription>(d.release()); }

// Serves both lit sources: the vertex outputs declared here are what the pixel text reads as
// input.normal, input.uv and input.fog. The integer constant options is there for the pixel text's
// comparison with 1.
std::shared_ptr<ShaderDescription> LitMesh() {
    auto d = NewDescription();
    AddVertexInput(*d, "position", 1, Float(4));
    AddVertexInput(*d, "uv", 4, Float(2));
    AddVertexInput(*d, "normal", 8, Float(3));
    AddVertexOutput(*d, "position", Float(4), VERTEX_OUTPUT_POSITION);
    AddVertexOutput(*d, "normal", Float(3), VERTEX_OUTPUT_TEXTURE_COORDINATE);
    AddVertexOutput(*d, "uv", Float(2), VERTEX_OUTPUT_TEXTURE_COORDINATE);
    AddVertexOutput(*d, "fog", Float(1), VERTEX_OUTPUT_TEXTURE_COORDINATE);
    AddConstant(d->vertexConstants, "world", Matrix(4));
    AddConstant(d->vertexConstants, "world_view_projection", Matrix(4));
    AddConstant(d->vertexConstants, "fog_range", Float(4));
    AddConstant(d->pixelConstants, "light_direction", Float(4));
    AddConstant(d->pixelConstants, "light_color", Float(4));
    AddConstant(d->pixelConstants, "options", Int(4));
    AddTexture(*d, "diffuse", TEXTURE_KIND_2D);
    AddPixelOutput(*d, "color");
    return Shared(std::move(d));
}

// Gives an integer vertex input whose components index a matrix array, so a constant is indexed
// with values known only at run time.
std::shared_ptr<ShaderDescription> Skinned() {
    auto d = NewDescription();
    AddVertexInput(*d, "position", 1, Float(4));
    AddVertexInput(*d, "bones", 128, Int(4));
    AddVertexInput(*d, "weights", 256, Float(4));
    AddVertexOutput(*d, "position", Float(4), VERTEX_OUTPUT_POSITION);
    AddVertexOutput(*d, "weight", Float(4), VERTEX_OUTPUT_COLOR);
    // The third argument is the array size: GLSL prints this type as a mat4 with [8], so valid
    // bone indices are 0 to 7.
    AddConstant(d->vertexConstants, "palette", TypeDescriptor(4, 0, 8, false));
    AddConstant(d->vertexConstants, "view_projection", Matrix(4));
    AddPixelOutput(*d, "color");
    return Shared(std::move(d));
}

// SpriteDescription already has the 2D texture diffuse; with volume and sky added, kTextures can
// sample all three kinds.
std::shared_ptr<ShaderDescription> Textures() {
    auto d = SpriteDescription();
    AddTexture(*d, "volume", TEXTURE_KIND_3D);
    AddTexture(*d, "sky", TEXTURE_KIND_CUBE);
    return Shared(std::move(d));
}

std::shared_ptr<ShaderDescription> TwoTargets() {
    auto d = SpriteDescription();
    AddPixelOutput(*d, "glow");
    return Shared(std::move(d));
}

// No bit-wise operator appears here, which lets GLSL21 stay in this source's mask, while the
// global array weights keeps ESSL20 out. The compound assignments run once on an int and once on a
// float: k goes 3, 4, 3, 6, 3 with m at 1, and f goes 1, 3, 2, 6, 3. The if on an int and the
// numeric arguments of all and any need a conversion to bool in GLSL.
const char* const kLanguage = R"(
struct Light
{
    float3 direction;
    float intensity;
};

float weights[3] = { 0.25, 0.5, 0.25 };

float shade(Light light, float3 normal);
float shade(float3 normal) { return max(dot(normal, float3(0.0, 0.0, 1.0)), 0.0); }
float shade(Light light, float3 normal) { return light.intensity * saturate(dot(normal, -light.direction)); }

int count_bits(int value)
{
    int count = 0;
    for (int i = 0; i < 8; ++i)
    {
        if (value - (value / 2) * 2 == 1)
            count++;
        else if (value == 0)
            break;
        else
            continue;
        value = value / 2;
    }
    return count;
}

void main()
{
    Light light;
    light.direction = normalize(float3(0.5, -0.5, 1.0));
    light.intensity = 1.5;
    float3 normal = normalize(float3(input.uv, 1.0));
    float total = shade(light, normal) + shade(normal);
    float local[2] = { 1.0, 2.0 };
    int k = 3;
    int m = k % 2;
    m %= 2;
    k += m;
    k -= 1;
    k *= 2;
    k /= 2;
    float f = 1;
    f += 2.0;
    f -= 1;
    f *= 3.0;
    f /= 2.0;
    int j = 0;
    while (j < 4)
    {
        j++;
        if (j == 2)
            continue;
        total += weights[j - 1] * local[j % 2];
    }
    do
    {
        --j;
    } while (j > 0);
    if (k)
        total = total * 0.5;
    if (total > 100.0)
        discard;
    bool flag = !(total < 1.0) && (k != 2 || m == 0);
    float picked = flag ? total : -total;
    float2 v2 = float2(abs(picked), acos(0.5)) + asin(0.5);
    float3 v3 = float3(atan(0.5), atan2(1.0, 2.0), ceil(1.5)) * clamp(picked, 0.0, 1.0);
    float3 c = cross(v3, float3(0.0, 1.0, 0.0)) + degrees(v3) + radians(v3);
    float d = distance(v2, float2(1.0, 1.0)) + dot(v3, c) + exp(0.5) + exp2(1.0) + floor(2.5) + frac(2.5);
    d += length(v3) + log(2.0) + log2(4.0) + min(d, 1.0) + pow(2.0, 3.0) + rsqrt(4.0) + sign(-2.0);
    float3 r = reflect(v3, normal) + lerp(v3, c, 0.5) + lerp(v3, c, v3);
    float s = smoothstep(0.0, 1.0, d) + sqrt(4.0) + step(0.5, d) + sin(d) + cos(d) + tan(d);
    float4 w = float4(r, s + float(count_bits(k)) + float(+k) + float(-k));
    float4 swizzled = w.wzyx + w.xxyy;
    swizzled.xy = swizzled.yx;
    float3x3 m3 = float3x3(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
    float3 rotated = r * m3;
    rotated *= m3;
    if (all(swizzled) || any(int3(k, m, j)))
        swizzled.x = 0.0;
    output.color = swizzled * input.color + float4(rotated, total);
}
)";

// Worked through: 12 & 10 is 8 and 12 ^ 10 is 6, so c starts at 14. It then becomes -15, -30, -8
// (the right shift keeps the sign), 248, 249 and 250, and d is 1000 >> 1, or 500.
const char* const kBitwise = R"(
void main()
{
    int a = 12;
    int b = 10;
    int c = (a & b) | (a ^ b);
    c = ~c;
    c <<= 1;
    c >>= 2;
    c &= 255;
    c |= 1;
    c ^= 3;
    int d = (c << 2) >> 1;
    output.color = input.color * float(d);
}
)";

// The offset has as many components as the texture has dimensions, int2 for diffuse and int3 for
// volume; sky has no offset call because GLSL offers none for cube maps. The level-of-detail calls
// keep ESSL20 out of the mask.
const char* const kTextures = R"(
void main()
{
    float4 a = sampleTexture(texture.diffuse, input.uv);
    float4 b = sampleTextureGrad(texture.diffuse, input.uv, float2(0.1, 0.0), float2(0.0, 0.1));
    float4 c = sampleTextureLod(texture.diffuse, input.uv, 1.0);
    float4 d = sampleTextureLodOffset(texture.diffuse, input.uv, 0.0, int2(1, -1));
    float3 direction = float3(input.uv, 1.0);
    float4 e = sampleTexture(texture.sky, direction) + sampleTextureLod(texture.sky, direction, 2.0);
    float4 f = sampleTexture(texture.volume, direction) + sampleTextureGrad(texture.volume, direction, direction, direction);
    float4 g = sampleTextureLodOffset(texture.volume, direction, 1.0, int3(0, 1, 0));
    output.color = a + b + c + d + e + f + g;
}
)";

}  // namespace

std::vector<CoverageSource> CoverageSources() {
    // Five entries share this one object, so it must suit vertex and pixel texts alike, and a
    // change made through one entry reaches the others.
    auto sprite = Shared(SpriteDescription());
    auto lit = LitMesh();
    auto skinned = Skinned();
    auto textures = Textures();
    auto twoTargets = TwoTargets();
    // Rows follow the field order of CoverageSource. skinned_vertex indexes the palette both
    // through a local int4 and straight from input.bones.z, so both ways of reading the integer
    // input get printed.
    std::vector<CoverageSource> sources = {
        {"sprite_vertex", SHADER_KIND_VERTEX, kGLSLFamily, sprite,
         "void main() { output.position = input.position; output.color = input.color; output.uv = input.uv; }"},
        {"sprite_pixel", SHADER_KIND_PIXEL, kGLSLFamily, sprite,
         "void main() { output.color = input.color * sampleTexture(texture.diffuse, input.uv); }"},
        {"lit_vertex", SHADER_KIND_VERTEX, kGLSLFamily, lit,
         "void main()\n{\n    float4 world_position = input.position * constants.world;\n"
         "    output.position = input.position * constants.world_view_projection;\n"
         "    output.normal = normalize((float4(input.normal, 0.0) * constants.world).xyz);\n"
         "    output.uv = input.uv;\n"
         "    output.fog = saturate((world_position.z - constants.fog_range.x) / constants.fog_range.y);\n}\n"},
        {"lit_pixel", SHADER_KIND_PIXEL, kGLSLFamily, lit,
         "void main()\n{\n    float light = max(dot(normalize(input.normal), -constants.light_direction.xyz), 0.0);\n"
         "    float4 color = sampleTexture(texture.diffuse, input.uv) * constants.light_color * light;\n"
         "    if (constants.options.x == 1)\n        color.rgb = lerp(color.rgb, float3(0.5, 0.5, 0.5), input.fog);\n"
         "    output.color = color * input.face_direction;\n    if (!input.is_front_facing)\n        output.color.a = 0.0;\n}\n"},
        {"skinned_vertex", SHADER_KIND_VERTEX, kGLSLFamily, skinned,
         "void main()\n{\n    int4 bones = input.bones;\n    float4 position = input.position * constants.palette[bones.x] * "
         "input.weights.x;\n"
         "    position += input.position * constants.palette[bones.y] * input.weights.y;\n"
         "    position += input.position * constants.palette[input.bones.z] * input.weights.z;\n"
         "    output.position = position * constants.view_projection;\n    output.weight = input.weights;\n}\n"},
        {"instancing_vertex", SHADER_KIND_VERTEX, kNewer, sprite,
         "void main() { float shift = float(input.instance_id) + float(input.vertex_id); output.position = "
         "input.position + float4(shift, 0.0, 0.0, 0.0); output.color = input.color; output.uv = input.uv; }"},
        {"language_pixel", SHADER_KIND_PIXEL, GLSL21 | GLSL31 | ESSL30 | SPIRV, sprite, kLanguage},
        {"bitwise_pixel", SHADER_KIND_PIXEL, kNewer, sprite, kBitwise},
        {"textures_pixel", SHADER_KIND_PIXEL, ESSL30 | GLSL21 | GLSL31 | SPIRV, textures, kTextures},
        {"two_targets_pixel", SHADER_KIND_PIXEL, kNewer, twoTargets,
         "void main() { output.color = input.color; output.glow = sampleTexture(texture.diffuse, input.uv) * 2.0; }"},
    };
    return sources;
}

}  // namespace translator_test
