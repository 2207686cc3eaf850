/*
 * Turns the engine's own codes and the device's capability answers into Direct3D numbers, array
 * indices, sizes and pixel bytes. The functions keep no state between calls and make no Direct3D
 * calls, so results depend on the arguments alone. Capability answers become device flags first,
 * and those flags then steer later choices such as the vertex colour format. The index functions
 * and the loops that fill the state arrays must agree on one numbering, so a change to either side
 * has to be made in both.
 */
#include "renderer/d3d11/d3d11_rules.h"

#include <cstring>

#include "base/util/maths.h"
#include "braxo/braxo.h"

namespace {

enum : uint32_t {
    BLEND_ZERO = BXD3D_BLEND_ZERO, BLEND_ONE = BXD3D_BLEND_ONE, BLEND_SRC_COLOR = BXD3D_BLEND_SRC_COLOR,
    BLEND_SRC_ALPHA = BXD3D_BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA = BXD3D_BLEND_INV_SRC_ALPHA,
    BLEND_DEST_COLOR = BXD3D_BLEND_DEST_COLOR, OP_ADD = BXD3D_BLEND_OP_ADD, OP_REV_SUBTRACT = BXD3D_BLEND_OP_REV_SUBTRACT
};

// One row per vertex attribute. The size is the byte width of the format and is what moves the
// offset of the next attribute, so format and size must change together.
struct ElementRule {
    int32_t flag;
    const char* semantic;
    uint32_t index;
    uint32_t format;
    uint32_t size;
};

// In the order of the vertex layout shared with the OpenGL renderer.
const ElementRule kElements[9] = {
    {BX_VERTEX_FORMAT_POSITION, "POSITION", 0, BXD3D_FORMAT_R32G32B32_FLOAT, 12},
    {BX_VERTEX_FORMAT_COLOR, "COLOR", 0, BXD3D_FORMAT_B8G8R8A8_UNORM, 4},
    {BX_VERTEX_FORMAT_TEXTURE_COORDINATE_0, "TEXCOORD", 0, BXD3D_FORMAT_R32G32_FLOAT, 8},
    {BX_VERTEX_FORMAT_TEXTURE_COORDINATE_1, "TEXCOORD", 1, BXD3D_FORMAT_R32G32_FLOAT, 8},
    {BX_VERTEX_FORMAT_NORMAL, "NORMAL", 0, BXD3D_FORMAT_R32G32B32_FLOAT, 12},
    {BX_VERTEX_FORMAT_TANGENT, "TANGENT", 0, BXD3D_FORMAT_R32G32B32_FLOAT, 12},
    {BX_VERTEX_FORMAT_BITANGENT, "BINORMAL", 0, BXD3D_FORMAT_R32G32B32_FLOAT, 12},
    {BX_VERTEX_FORMAT_BONE_INDICES, "BLENDINDICES", 0, BXD3D_FORMAT_R8G8B8A8_UINT, 4},
    {BX_VERTEX_FORMAT_BONE_WEIGHTS, "BLENDWEIGHT", 0, BXD3D_FORMAT_R32G32B32A32_FLOAT, 16},
};

// The fallback code 1 stands for CLAMP among addresses and POINT among filters, so bad codes still
// give a valid array index.
int ValidCode(int code) { return code >= 1 && code <= 3 ? code : 1; }

}  // namespace

uint32_t BXD3D_ComputeDeviceFlags(const BXD3DCapabilityAnswers& answers) {
    uint32_t flags = 0;
    if (answers.d32_depth_stencil) flags |= BXD3D_DEVICE_D32_DEPTH;
    if (answers.bgra_vertex_buffer) flags |= BXD3D_DEVICE_BGRA_VERTEX_COLORS;
    // The driver's answer counts only if the query itself succeeded; otherwise the field says
    // nothing about the driver.
    if (answers.threading_query_ok && answers.concurrent_creates) flags |= BXD3D_DEVICE_CONCURRENT_CREATES;
    // Levels from 10_0 up guarantee full non-power-of-two textures, so the Direct3D 9 options
    // query matters only for the 9_x levels.
    if (answers.feature_level >= BXD3D_LEVEL_10_0 || (answers.d3d9_options_query_ok && answers.full_non_power_of_two))
        flags |= BXD3D_DEVICE_NON_POWER_OF_TWO;
    return flags;
}

int BXD3D_GetThreadingCapabilities(uint32_t device_flags) {
    // Buffer frees and shader creation touch only the device; textures need the context.
    return (device_flags & BXD3D_DEVICE_CONCURRENT_CREATES) ? 6 : 0;
}

int BXD3D_GetMaximumTextureSize(uint32_t feature_level) {
    // The level constants grow with capability, so less-than works as a range test: 9_1 and 9_2
    // stop here, 9_3 at the next test.
    if (feature_level < BXD3D_LEVEL_9_3) return 2048;
    if (feature_level < BXD3D_LEVEL_10_0) return 4096;
    return 16384;
}

int BXD3D_GetShaderProfile(uint32_t feature_level) { return feature_level < BXD3D_LEVEL_10_0 ? 2 : 1; }

uint32_t BXD3D_GetMaximumAnisotropy(uint32_t feature_level) { return feature_level == BXD3D_LEVEL_9_1 ? 2 : 8; }

const char* BXD3D_GetFeatureLevelName(uint32_t feature_level) {
    switch (feature_level) {
    case BXD3D_LEVEL_9_1: return "9_1";
    case BXD3D_LEVEL_9_2: return "9_2";
    case BXD3D_LEVEL_9_3: return "9_3";
    case BXD3D_LEVEL_10_0: return "10_0";
    case BXD3D_LEVEL_10_1: return "10_1";
    case BXD3D_LEVEL_11_0: return "11_0";
    case BXD3D_LEVEL_11_1: return "11_1";
    default: return "";
    }
}

int BXD3D_GetRasterizerIndex(int cull_code, bool scissor) {
    // The states lie in two groups of three, without and then with scissor. BACK (2) with scissor
    // gives 3 + 2 = 5, the last slot.
    if (cull_code < BX_CULL_MODE_NONE || cull_code > BX_CULL_MODE_BACK) return -1;
    return (scissor ? 3 : 0) + cull_code;
}

int BXD3D_GetCullMode(int cull_code) {
    switch (cull_code) {
    case BX_CULL_MODE_NONE: return BXD3D_CULL_NONE;
    case BX_CULL_MODE_FRONT: return BXD3D_CULL_FRONT;
    case BX_CULL_MODE_BACK: return BXD3D_CULL_BACK;
    default: return 0;
    }
}

uint32_t BXD3D_GetFilter(int combination) {
    // Row order follows the three bits of the combination. Linear minification, point
    // magnification and linear mipmaps give 4 + 0 + 1 = 5, which is
    // MIN_LINEAR_MAG_POINT_MIP_LINEAR.
    static const uint32_t kFilters[8] = {
        BXD3D_FILTER_MIN_MAG_MIP_POINT,           BXD3D_FILTER_MIN_MAG_POINT_MIP_LINEAR,
        BXD3D_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT, BXD3D_FILTER_MIN_POINT_MAG_MIP_LINEAR,
        BXD3D_FILTER_MIN_LINEAR_MAG_MIP_POINT,    BXD3D_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR,
        BXD3D_FILTER_MIN_MAG_LINEAR_MIP_POINT,    BXD3D_FILTER_MIN_MAG_MIP_LINEAR};
    return combination >= 0 && combination < 8 ? kFilters[combination] : 0;
}

uint32_t BXD3D_GetAddressMode(int address_code) {
    switch (ValidCode(address_code)) {
    case BX_TEXTURE_ADDRESS_WRAP: return BXD3D_ADDRESS_WRAP;
    case BX_TEXTURE_ADDRESS_MIRROR: return BXD3D_ADDRESS_MIRROR;
    default: return BXD3D_ADDRESS_CLAMP;
    }
}

int BXD3D_GetAddressIndex(int u, int v, int w) {
    // A three-digit number in base 3 with u as the highest digit. Codes 2, 3, 1 give 9 + 6 + 0 =
    // 15; CreateStateObjects takes the number apart again in the same order.
    return 9 * (ValidCode(u) - 1) + 3 * (ValidCode(v) - 1) + (ValidCode(w) - 1);
}

int BXD3D_GetFilterCombination(int minification, int magnification, int mip) {
    minification = ValidCode(minification);
    magnification = ValidCode(magnification);
    mip = ValidCode(mip);
    // Direct3D has one anisotropic filter for minification, magnification and mipmaps together, so
    // a single anisotropic code decides for all three.
    if (minification == BX_TEXTURE_FILTER_ANISOTROPIC || magnification == BX_TEXTURE_FILTER_ANISOTROPIC ||
        mip == BX_TEXTURE_FILTER_ANISOTROPIC)
        return -1;
    return 4 * (minification - 1) + 2 * (magnification - 1) + (mip - 1);
}

int BXD3D_GetSamplerIndex(int minification, int magnification, int mip, int u, int v, int w) {
    const int combination = BXD3D_GetFilterCombination(minification, magnification, mip);
    const int address = BXD3D_GetAddressIndex(u, v, w);
    // The anisotropic block starts at 8 x 27 = 216 and ends at 242. Ordinary filters stay below
    // it: all linear with all CLAMP is 7 x 27 + 0 = 189.
    if (combination < 0) return BXD3D_FILTER_COMBINATIONS * BXD3D_ADDRESS_COMBINATIONS + address;
    return combination * BXD3D_ADDRESS_COMBINATIONS + address;
}

bool BXD3D_GetBlendDescription(int mode, BXD3DBlendDescription* out) {
    // On false, out is left untouched.
    if (mode < 1 || mode > 8 || !out) return false;
    // Starts from the alpha mode, and the cases below change only what differs. Except for NONE,
    // the modes keep these alpha factors, so the target's alpha becomes source alpha squared plus
    // its old alpha.
    BXD3DBlendDescription d = {true, BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA, OP_ADD, BLEND_SRC_ALPHA, BLEND_ONE, OP_ADD};
    switch (mode) {
    case BX_BLEND_MODE_ALPHA: break;
    case BX_BLEND_MODE_ADDITIVE: d.destination = BLEND_ONE; break;
    case BX_BLEND_MODE_NONE:
        d.enable = false;
        d.source = BLEND_ONE;
        d.destination = BLEND_ZERO;
        d.source_alpha = BLEND_ONE;
        d.destination_alpha = BLEND_ZERO;
        break;
    // Reverse subtract takes the source from the target: target 0.8, source 0.5 and alpha 0.5 give
    // 0.8 - 0.25 = 0.55.
    case BX_BLEND_MODE_SUBTRACTIVE:
        d.destination = BLEND_ONE;
        d.operation = OP_REV_SUBTRACT;
        break;
    // Only the colour factors change in the multiply modes, because Direct3D does not accept
    // colour factors for the alpha channel.
    case BX_BLEND_MODE_MULTIPLY:
        d.source = BLEND_DEST_COLOR;
        d.destination = BLEND_ZERO;
        break;
    // Source x target is added twice, giving 2 x source x target. A source of 0.5 therefore leaves
    // the target unchanged, darker values darken it and brighter ones lighten it.
    case BX_BLEND_MODE_MULTIPLY_2X:
        d.source = BLEND_DEST_COLOR;
        d.destination = BLEND_SRC_COLOR;
        break;
    // Gives target x (1 + source), so a black source changes nothing.
    case BX_BLEND_MODE_MULTIPLY_ADDITIVE:
        d.source = BLEND_DEST_COLOR;
        d.destination = BLEND_ONE;
        break;
    default:  // 8: premultiplied alpha
        d.source = BLEND_ONE;
        d.destination = BLEND_INV_SRC_ALPHA;
        break;
    }
    *out = d;
    return true;
}

uint32_t BXD3D_GetDepthComparison(int depth_function) {
    if (depth_function < BX_DEPTH_FUNCTION_NEVER || depth_function > BX_DEPTH_FUNCTION_ALWAYS)
        return BXD3D_COMPARISON_LESS;
    // Adding works because the Direct3D comparison values run without gaps from NEVER (1) to
    // ALWAYS (8), in the same order as the codes.
    return BXD3D_COMPARISON_NEVER + uint32_t(depth_function);
}

uint32_t BXD3D_GetTextureFormat(int format_code) {
    switch (format_code) {
    case BX_TEXTURE_FORMAT_D16_FLOAT: return BXD3D_FORMAT_D16_UNORM;
    case BX_TEXTURE_FORMAT_D24_FLOAT: return BXD3D_FORMAT_D24_UNORM_S8_UINT;
    case BX_TEXTURE_FORMAT_D32_FLOAT: return BXD3D_FORMAT_D32_FLOAT;
    case BX_TEXTURE_FORMAT_R16_FLOAT: return BXD3D_FORMAT_R16_FLOAT;
    case BX_TEXTURE_FORMAT_RGBA16_FLOAT: return BXD3D_FORMAT_R16G16B16A16_FLOAT;
    case BX_TEXTURE_FORMAT_R32_FLOAT: return BXD3D_FORMAT_R32_FLOAT;
    // Colour textures store blue first, which is why read-back has to exchange bytes.
    case BX_TEXTURE_FORMAT_RGBA8: return BXD3D_FORMAT_B8G8R8A8_UNORM;
    case BX_TEXTURE_FORMAT_RGB8: return BXD3D_FORMAT_B8G8R8X8_UNORM;
    default: return BXD3D_FORMAT_UNKNOWN;
    }
}

bool BXD3D_IsDepthFormatCode(int format_code) {
    // A range test, so the depth codes must stay adjacent with no colour format between them.
    return format_code >= BX_TEXTURE_FORMAT_D16_FLOAT && format_code <= BX_TEXTURE_FORMAT_D32_FLOAT;
}

int BXD3D_BuildInputElements(int32_t vertex_format, bool bgra_colors, BXD3DInputElement out[9],
                             uint32_t* stride_out) {
    int count = 0;
    uint32_t offset = 0;
    for (const ElementRule& rule : kElements) {
        if (!(vertex_format & rule.flag)) continue;
        uint32_t format = rule.format;
        // Without BGRA vertex support the layout declares red first, so the colour bytes must be
        // swapped to match, as BXD3D_CopySwappingColors does.
        if (rule.flag == BX_VERTEX_FORMAT_COLOR && !bgra_colors) format = BXD3D_FORMAT_R8G8B8A8_UNORM;
        out[count++] = BXD3DInputElement{rule.semantic, rule.index, format, offset};
        // Position, colour and the first texture coordinate get offsets 0, 12 and 16, with a
        // stride of 24. All nine attributes add up to 88.
        offset += rule.size;
    }
    if (stride_out) *stride_out = offset;
    return count;
}

int BXD3D_GetColorOffset(int32_t vertex_format) {
    if (!(vertex_format & BX_VERTEX_FORMAT_COLOR)) return -1;
    // Position is the only attribute ahead of colour in kElements, and it takes 12 bytes.
    // Reordering that table would invalidate this result.
    return (vertex_format & BX_VERTEX_FORMAT_POSITION) ? 12 : 0;
}

void BXD3D_GetRenderTargetSize(int width, int height, int mip_levels, bool non_power_of_two, int* texture_width,
                               int* texture_height) {
    // With mipmaps or without the device flag, an 800 x 600 target gets a 1024 x 1024 texture, so
    // callers must tell target size and texture size apart.
    if (mip_levels == 1 && non_power_of_two) {
        *texture_width = width;
        *texture_height = height;
        return;
    }
    *texture_width = BXI_NextPowerOfTwo(width);
    *texture_height = BXI_NextPowerOfTwo(height);
}

uint32_t BXD3D_GetConstantBufferSize(uint32_t block_size) {
    // The result is a multiple of 16, as Direct3D requires, and always larger than the block: 20
    // bytes give 32, and so do exactly 16.
    return block_size == 0 ? 0 : (block_size / 16 + 1) * 16;
}

BXD3DRectangle BXD3D_GetScissorRectangle(int x, int y, int width, int height) {
    // Right and bottom use the unclamped origin, so clipping the left edge does not shift the
    // right one: x = -10 with width 50 gives 0 to 40.
    return BXD3DRectangle{x < 0 ? 0 : x, y < 0 ? 0 : y, x + width, y + height};
}

bool BXD3D_CanReadBackFormat(int format_code) {
    return format_code == BX_TEXTURE_FORMAT_RGBA8 || format_code == BX_TEXTURE_FORMAT_RGB8;
}

void BXD3D_ConvertReadBackPixels(uint8_t* out, const uint8_t* rows, uint32_t row_pitch, int width, int height,
                                 bool opaque) {
    for (int y = 0; y < height; ++y) {
        // Source rows may carry padding, so each row starts from row_pitch instead of following on
        // from the last pixel.
        const uint8_t* source = rows + size_t(y) * row_pitch;
        uint8_t* target = out + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            // The buffers must not overlap. In place, this write would destroy the blue byte
            // before it is read two lines below.
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = opaque ? 255 : source[3];
            source += 4;
            target += 4;
        }
    }
}

void BXD3D_CopySwappingColors(uint8_t* out, const uint8_t* source, int count, uint32_t stride, int color_offset) {
    // Equal pointers mean swapping in place; the copy is then skipped because memcpy does not
    // allow overlapping ranges.
    if (out != source) std::memcpy(out, source, size_t(count) * stride);
    // A negative offset, as BXD3D_GetColorOffset gives for formats without colour, leaves a plain
    // copy.
    if (color_offset < 0) return;
    for (int i = 0; i < count; ++i) {
        uint8_t* color = out + size_t(i) * stride + size_t(color_offset);
        const uint8_t first = color[0];
        color[0] = color[2];
        color[2] = first;
    }
}
