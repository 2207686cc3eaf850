// The rules the Direct3D 11 renderer selects by, kept free of Windows headers so that they are
// checked natively: limits per feature level, device flags, the tables of the fixed state
// objects (rasterizer, sampler, blend, depth), texture formats, input elements, sizes of
// render targets and constant buffers, the scissor rectangle, and the byte work of read-back
// and vertex-colour swapping.
//
// Values of Direct3D and DXGI enumerations are written as numbers here; the renderer checks
// each against its SDK name at compile time.
#pragma once

#include <cstddef>
#include <cstdint>

// Feature levels (D3D_FEATURE_LEVEL values).
enum : uint32_t {
    BXD3D_LEVEL_9_1 = 0x9100,
    BXD3D_LEVEL_9_2 = 0x9200,
    BXD3D_LEVEL_9_3 = 0x9300,
    BXD3D_LEVEL_10_0 = 0xa000,
    BXD3D_LEVEL_10_1 = 0xa100,
    BXD3D_LEVEL_11_0 = 0xb000,
    BXD3D_LEVEL_11_1 = 0xb100,
};

// Device flags.
enum : uint32_t {
    BXD3D_DEVICE_D32_DEPTH = 1,
    BXD3D_DEVICE_BGRA_VERTEX_COLORS = 2,
    BXD3D_DEVICE_CONCURRENT_CREATES = 4,
    BXD3D_DEVICE_NON_POWER_OF_TWO = 8,
};

// DXGI formats used by the renderer (DXGI_FORMAT values).
enum : uint32_t {
    BXD3D_FORMAT_UNKNOWN = 0,
    BXD3D_FORMAT_R32G32B32A32_FLOAT = 2,
    BXD3D_FORMAT_R32G32B32_FLOAT = 6,
    BXD3D_FORMAT_R16G16B16A16_FLOAT = 10,
    BXD3D_FORMAT_R32G32_FLOAT = 16,
    BXD3D_FORMAT_R8G8B8A8_UNORM = 28,
    BXD3D_FORMAT_R8G8B8A8_UINT = 30,
    BXD3D_FORMAT_D32_FLOAT = 40,
    BXD3D_FORMAT_R32_FLOAT = 41,
    BXD3D_FORMAT_D24_UNORM_S8_UINT = 45,
    BXD3D_FORMAT_R16_FLOAT = 54,
    BXD3D_FORMAT_D16_UNORM = 55,
    BXD3D_FORMAT_R16_UINT = 57,
    BXD3D_FORMAT_B8G8R8A8_UNORM = 87,
    BXD3D_FORMAT_B8G8R8X8_UNORM = 88,
};

// D3D11_FILTER values of the filter combinations, D3D11_TEXTURE_ADDRESS_MODE, D3D11_CULL_MODE,
// D3D11_COMPARISON_FUNC, D3D11_BLEND and D3D11_BLEND_OP values.
enum : uint32_t {
    BXD3D_FILTER_MIN_MAG_MIP_POINT = 0x00,
    BXD3D_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x01,
    BXD3D_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x04,
    BXD3D_FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x05,
    BXD3D_FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
    BXD3D_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
    BXD3D_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    BXD3D_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    BXD3D_FILTER_ANISOTROPIC = 0x55,
    BXD3D_ADDRESS_WRAP = 1,
    BXD3D_ADDRESS_MIRROR = 2,
    BXD3D_ADDRESS_CLAMP = 3,
    BXD3D_CULL_NONE = 1,
    BXD3D_CULL_FRONT = 2,
    BXD3D_CULL_BACK = 3,
    BXD3D_COMPARISON_NEVER = 1,
    BXD3D_COMPARISON_LESS = 2,
    BXD3D_COMPARISON_ALWAYS = 8,
    BXD3D_BLEND_ZERO = 1,
    BXD3D_BLEND_ONE = 2,
    BXD3D_BLEND_SRC_COLOR = 3,
    BXD3D_BLEND_SRC_ALPHA = 5,
    BXD3D_BLEND_INV_SRC_ALPHA = 6,
    BXD3D_BLEND_DEST_COLOR = 9,
    BXD3D_BLEND_OP_ADD = 1,
    BXD3D_BLEND_OP_REV_SUBTRACT = 3,
};

// What the device answered to the capability queries.
struct BXD3DCapabilityAnswers {
    uint32_t feature_level;
    bool d32_depth_stencil;         // D32_FLOAT supports DEPTH_STENCIL
    bool bgra_vertex_buffer;        // B8G8R8A8_UNORM supports IA_VERTEX_BUFFER
    bool threading_query_ok;        // the THREADING feature query succeeded
    bool concurrent_creates;        // ... with DriverConcurrentCreates
    bool d3d9_options_query_ok;     // the D3D9_OPTIONS feature query succeeded
    bool full_non_power_of_two;     // ... with FullNonPow2TextureSupport
};

uint32_t BXD3D_ComputeDeviceFlags(const BXD3DCapabilityAnswers& answers);
int BXD3D_GetThreadingCapabilities(uint32_t device_flags);
int BXD3D_GetMaximumTextureSize(uint32_t feature_level);
// 2 (HLSL11_LOW) on the 9_x levels, 1 (HLSL11_DEFAULT) above.
int BXD3D_GetShaderProfile(uint32_t feature_level);
uint32_t BXD3D_GetMaximumAnisotropy(uint32_t feature_level);
// "9_1" ... "11_1"; the empty text for other levels.
const char* BXD3D_GetFeatureLevelName(uint32_t feature_level);

// Rasterizer states: 3 cull codes x scissor off/on.
constexpr int BXD3D_RASTERIZER_STATE_COUNT = 6;
// Index of the state for a cull code and scissor setting; -1 for a cull code outside 0..2.
int BXD3D_GetRasterizerIndex(int cull_code, bool scissor);
// D3D11_CULL_MODE of a cull code (NONE 1, FRONT 2, BACK 3); 0 for other codes.
int BXD3D_GetCullMode(int cull_code);

// Samplers: 8 filter combinations x 27 address combinations, then 27 anisotropic ones.
constexpr int BXD3D_FILTER_COMBINATIONS = 8;
constexpr int BXD3D_ADDRESS_COMBINATIONS = 27;
constexpr int BXD3D_SAMPLER_COUNT = BXD3D_FILTER_COMBINATIONS * BXD3D_ADDRESS_COMBINATIONS + BXD3D_ADDRESS_COMBINATIONS;
// D3D11_FILTER of a filter combination 0..7 (bit 2 linear minification, bit 1 linear
// magnification, bit 0 linear mipmaps).
uint32_t BXD3D_GetFilter(int combination);
// D3D11_TEXTURE_ADDRESS_MODE of an address code; CLAMP for codes outside 1..3.
uint32_t BXD3D_GetAddressMode(int address_code);
// The address combination of three address codes. Codes outside 1..3 count as CLAMP.
int BXD3D_GetAddressIndex(int u, int v, int w);
// The filter combination of three filter codes (POINT 1, LINEAR 2); -1 when any code is
// ANISOTROPIC. Codes outside 1..3 count as POINT.
int BXD3D_GetFilterCombination(int minification, int magnification, int mip);
// Index into the renderer's sampler array (filter samplers first, then the anisotropic ones).
int BXD3D_GetSamplerIndex(int minification, int magnification, int mip, int u, int v, int w);

// Blend states: modes 1 to 8.
constexpr int BXD3D_BLEND_MODES = 9;  // rows 0..8; row 0 has no state
struct BXD3DBlendDescription {
    bool enable;
    uint32_t source, destination, operation;                    // D3D11_BLEND / D3D11_BLEND_OP values
    uint32_t source_alpha, destination_alpha, operation_alpha;
};
// False for a mode outside 1..8.
bool BXD3D_GetBlendDescription(int mode, BXD3DBlendDescription* out);

// D3D11_COMPARISON_FUNC of a depth function code (code + 1; LESS for other codes).
uint32_t BXD3D_GetDepthComparison(int depth_function);

// DXGI format of a texture format code (1..8); UNKNOWN for other codes.
uint32_t BXD3D_GetTextureFormat(int format_code);
bool BXD3D_IsDepthFormatCode(int format_code);

// One input element of a vertex format.
struct BXD3DInputElement {
    const char* semantic;
    uint32_t semantic_index;
    uint32_t format;  // DXGI format
    uint32_t offset;
};
// Elements of a vertex format in the order of the flags 1, 2, 4, 16, 8, 32, 64, 128, 256 with
// accumulated offsets; answers the count. stride_out (optional) gets the sum of their sizes.
int BXD3D_BuildInputElements(int32_t vertex_format, bool bgra_colors, BXD3DInputElement out[9],
                             uint32_t* stride_out);
// Byte offset of the colour inside a vertex of the format; -1 without COLOR.
int BXD3D_GetColorOffset(int32_t vertex_format);

// Texture size of a 2D render target: kept when exact sizes are allowed (one level and
// non-power-of-two support), otherwise each side rounded up to a power of two.
void BXD3D_GetRenderTargetSize(int width, int height, int mip_levels, bool non_power_of_two, int* texture_width,
                               int* texture_height);
// Size of the constant buffer of a constant block: (size / 16 + 1) x 16; 0 for an empty block.
uint32_t BXD3D_GetConstantBufferSize(uint32_t block_size);

struct BXD3DRectangle {
    int32_t left, top, right, bottom;
};
// {max(x, 0), max(y, 0), x + width, y + height}, top-left origin.
BXD3DRectangle BXD3D_GetScissorRectangle(int x, int y, int width, int height);

// Whether a render target of the format code can be read back into R, G, B, A pixels: only the
// 8-bit colour formats (RGBA8, RGB8) have 4-byte B, G, R, A pixels.
bool BXD3D_CanReadBackFormat(int format_code);
// Copies width x height pixels from rows of row_pitch bytes into packed R, G, B, A rows; with
// opaque the alpha byte becomes 255.
void BXD3D_ConvertReadBackPixels(uint8_t* out, const uint8_t* rows, uint32_t row_pitch, int width, int height,
                                 bool opaque);
// Copies count vertices of stride bytes from source to out, exchanging the first and third
// byte of the 4-byte colour at color_offset in each (B, G, R, A <-> R, G, B, A).
void BXD3D_CopySwappingColors(uint8_t* out, const uint8_t* source, int count, uint32_t stride, int color_offset);
