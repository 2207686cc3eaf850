/*
 * Supplies the behaviour a renderer gets when it overrides nothing: vertex and index buffers kept
 * in heap memory, display-mode queries built on EnumerateDisplayModes, and neutral answers for
 * optional operations. The buffer updates go through the virtual lock and unlock calls, so an
 * implementation that replaces those keeps the copying logic. The second half picks built-in
 * shader code: GetBuiltInShaderCode asks the renderer for its target and profile, then searches a
 * binary or a source table once for each of the two stages. Source headers are turned into target
 * bits and variant levels by the two name lookups, and these are compared for equality.
 */
#include "graphics/core/renderer_implementation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "graphics/core/vertex_format.h"

// Width decides first and height only breaks ties, so 800x600 sorts before 1024x400. Comparing
// instead of subtracting avoids integer overflow.
int BXI_CompareDisplayModesAscending(const DisplayMode* a, const DisplayMode* b) {
    if (a->width != b->width) return a->width < b->width ? -1 : 1;
    if (a->height != b->height) return a->height < b->height ? -1 : 1;
    return 0;
}

int BXI_CompareDisplayModesDescending(const DisplayMode* a, const DisplayMode* b) {
    return BXI_CompareDisplayModesAscending(b, a);
}

// The text comes from strdup, so it is released with free; null is fine when no text was made.
RendererImplementation::~RendererImplementation() { free(display_modes_text); }

int RendererImplementation::GetThreadingCapabilities() { return 0; }
bool RendererImplementation::IsReadyToRender() { return true; }
int RendererImplementation::GetFeatureFlags() { return 0; }

// The list is rebuilt on each call. Enumeration appends, so without the Clear the modes would pile
// up. The base enumeration adds nothing, which makes the answer false.
bool RendererImplementation::IsDisplayModeSupported(int width, int height) {
    display_modes.Clear();
    EnumerateDisplayModes();
    for (int i = 0; i < display_modes.Count(); ++i)
        if (display_modes[i].width == width && display_modes[i].height == height) return true;
    return false;
}

// Produces a sorted list such as "640x480,800x600", or null when there are no modes. The renderer
// owns the returned text, so the caller must not free it.
const char* RendererImplementation::GetDisplayModesText() {
    display_modes.Clear();
    EnumerateDisplayModes();
    DisplayMode* modes = display_modes.Data();
    // std::sort wants a strict "less than", so the three-way result is tested against zero.
    std::sort(modes, modes + display_modes.Count(), [](const DisplayMode& a, const DisplayMode& b) {
        return BXI_CompareDisplayModesAscending(&a, &b) < 0;
    });
    BXString text("");
    for (int i = 0; i < display_modes.Count(); ++i)
        text.AppendFormat("%s%ix%i", i == 0 ? "" : ",", modes[i].width, modes[i].height);
    // The old text goes before the empty-list return, and the pointer is cleared so that neither
    // the destructor nor the next call frees it twice.
    free(display_modes_text);
    display_modes_text = nullptr;
    if (!text.text || !text.text[0]) return nullptr;
    display_modes_text = strdup(text.text);
    return display_modes_text;
}

int RendererImplementation::GetVertexColorOrder() { return 1; }
bool RendererImplementation::SupportsNonPowerOfTwoTextures() { return false; }
bool RendererImplementation::NeedsVerticalProjectionFlip() { return false; }
void RendererImplementation::FinishInitialization() {}
bool RendererImplementation::SetDisplayMode(int, int, bool) { return false; }
void RendererImplementation::SetViewport(int, int, int, int, float, float) {}
bool RendererImplementation::CopyRenderTargetToPixels(BitmapRecord*) { return false; }
bool RendererImplementation::IsTextureFormatSupported(const BitmapCreateParameters*) { return false; }
int RendererImplementation::GetShaderProfile() { return 0; }
int RendererImplementation::GetShaderTargets() { return 0; }
// Reports success without creating anything, so a renderer that has no shader work to do does not
// make shader creation fail.
bool RendererImplementation::CreateShader(ShaderRecord*, const ShaderTool::ShaderDescription*, BXByteBuffer*) {
    return true;
}
void RendererImplementation::FreeShader(ShaderRecord*) {}
void RendererImplementation::SetShader(ShaderRecord*) {}
bool RendererImplementation::IsShaderSupported(ShaderRecord*) { return true; }
void RendererImplementation::BeginDrawing() {}
void RendererImplementation::EndDrawing() {}
void RendererImplementation::ClearDepth(float) {}
const char* RendererImplementation::CallFunction(const char*, const char*) { return nullptr; }
void RendererImplementation::HookO() {}
void RendererImplementation::HookP() {}
void RendererImplementation::DrawIndexedTriangles(HeapVertexBuffer*, int, HeapIndexBuffer*, int, int) {}
void RendererImplementation::DrawIndexedLines(HeapVertexBuffer*, HeapIndexBuffer*, int) {}

// Logs an error, unlike the two drawing defaults above, which silently draw nothing.
void RendererImplementation::DrawIndexedTrianglesInstanced(HeapVertexBuffer*, int, HeapIndexBuffer*, int, int) {
    const char* name = GetName();
    BXI_Popup(BX_LOG_ERROR, "Renderer '%s' does not support instanced drawing.", name ? name : "");
}

// The unnamed usage argument is ignored here, and the handle keeps its default usage. Both the
// handle and its data belong to the caller until FreeVertexBuffer.
HeapVertexBuffer* RendererImplementation::CreateVertexBuffer(int format, int vertex_count, int) {
    if (vertex_count < 0) return nullptr;
    size_t bytes = static_cast<size_t>(vertex_count) * static_cast<size_t>(BXI_GetVertexFormatStride(format));
    // malloc(0) may return null, so an empty buffer still asks for one byte; null then always
    // means that the allocation failed.
    void* data = malloc(bytes ? bytes : 1);
    if (!data) return nullptr;
    HeapVertexBuffer* buffer = new HeapVertexBuffer;
    buffer->data = data;
    buffer->vertex_count = vertex_count;
    buffer->vertex_format = format;
    return buffer;
}

void RendererImplementation::FreeVertexBuffer(HeapVertexBuffer* buffer) {
    if (!buffer) return;
    free(buffer->data);
    delete buffer;
}

// The lock is a flag, not a counter: after two locks, a single unlock clears it.
void* RendererImplementation::LockVertexBuffer(HeapVertexBuffer* buffer) {
    if (!buffer) return nullptr;
    buffer->locked = true;
    return buffer->data;
}

void RendererImplementation::UnlockVertexBuffer(HeapVertexBuffer* buffer) {
    if (buffer) buffer->locked = false;
}

// Replaces the whole contents, so data must hold vertex_count x stride bytes. Null data copies
// nothing, but the lock and unlock still run.
void RendererImplementation::UpdateVertexBuffer(HeapVertexBuffer* buffer, const void* data) {
    if (!buffer) return;
    void* target = LockVertexBuffer(buffer);
    // A replaced LockVertexBuffer may fail, so its result is checked before copying.
    if (target && data)
        memcpy(target, data,
               static_cast<size_t>(buffer->vertex_count) * BXI_GetVertexFormatStride(buffer->vertex_format));
    UnlockVertexBuffer(buffer);
}

HeapIndexBuffer* RendererImplementation::CreateIndexBuffer(int index_count, int) {
    if (index_count < 0) return nullptr;
    // Indices are 16 bits wide, so 6 indices take 12 bytes.
    size_t bytes = static_cast<size_t>(index_count) * 2;
    void* data = malloc(bytes ? bytes : 1);
    if (!data) return nullptr;
    HeapIndexBuffer* buffer = new HeapIndexBuffer;
    buffer->data = data;
    buffer->index_count = index_count;
    return buffer;
}

void RendererImplementation::FreeIndexBuffer(HeapIndexBuffer* buffer) {
    if (!buffer) return;
    free(buffer->data);
    delete buffer;
}

void* RendererImplementation::LockIndexBuffer(HeapIndexBuffer* buffer) {
    if (!buffer) return nullptr;
    buffer->locked = true;
    return buffer->data;
}

void RendererImplementation::UnlockIndexBuffer(HeapIndexBuffer* buffer) {
    if (buffer) buffer->locked = false;
}

// Works like UpdateVertexBuffer: data must cover the full index_count x 2 bytes, as there is no
// partial update.
void RendererImplementation::UpdateIndexBuffer(HeapIndexBuffer* buffer, const void* data) {
    if (!buffer) return;
    void* target = LockIndexBuffer(buffer);
    if (target && data) memcpy(target, data, static_cast<size_t>(buffer->index_count) * 2);
    UnlockIndexBuffer(buffer);
}

// BXI_GetDefaultProjection adds this offset to its translation; zero leaves the pixel mapping
// unshifted.
void RendererImplementation::GetPixelOffset(float out[2]) {
    out[0] = 0.0f;
    out[1] = 0.0f;
}

bool RendererImplementation::HookA() { return false; }
void RendererImplementation::HookB(float) {}
void RendererImplementation::SetSwapInterval(int) {}

// Stores the rectangle as fractions of the texture size. In a 512 x 512 texture, a 256 x 128
// rectangle at (128, 0) gives left 0.25, right 0.75, top 0 and bottom 0.25.
void RendererImplementation::SetRenderTargetRectangle(BitmapRecord* bitmap, int x, int y, int width, int height) {
    if (!bitmap) return;
    BitmapHardwareData& hw = bitmap->hardware;
    // A texture without a size has no area to map into.
    if (hw.texture_width <= 0 || hw.texture_height <= 0) return;
    float tw = static_cast<float>(hw.texture_width);
    float th = static_cast<float>(hw.texture_height);
    hw.left = static_cast<float>(x) / tw;
    hw.top = static_cast<float>(y) / th;
    // The sum is formed in 64 bits, because x + width could overflow an int.
    hw.right = static_cast<float>(static_cast<int64_t>(x) + width) / tw;
    hw.bottom = static_cast<float>(static_cast<int64_t>(y) + height) / th;
}

int RendererImplementation::HookC(int32_t, int32_t, int32_t, int32_t) { return 0; }
void RendererImplementation::HookD() {}
void RendererImplementation::HookE(int32_t) {}
void RendererImplementation::HookF(int32_t, HeapVertexBuffer*, HeapIndexBuffer*) {}
bool RendererImplementation::HookG(int32_t) { return false; }
int RendererImplementation::HookH(HeapVertexBuffer*, HeapIndexBuffer*, int32_t) { return 0; }
void RendererImplementation::HookI() {}
void RendererImplementation::HookJ() {}
void RendererImplementation::HookK(int32_t) {}
void RendererImplementation::HookL(int32_t, int32_t, int32_t, int32_t, int32_t) {}
bool RendererImplementation::HookM(int32_t) { return false; }
void RendererImplementation::HookN(int32_t) {}
void RendererImplementation::EnumerateDisplayModes() {}

// ---------------------------------------------------------------------------------------
// Built-in shader code

int BXI_GetShaderVariantLevel(const char* word) {
    // The single levels are powers of two from 1 to 32, and "ALL" is their sum, 63. Words must
    // match exactly, including case.
    static const struct {
        const char* name;
        int level;
    } kLevels[] = {{"HLSL11_DEFAULT", 1}, {"HLSL11_LOW", 2},      {"HLSL11_XBOX", 4}, {"HLSL12_DEFAULT", 8},
                   {"HLSL12_XBOX_ONE", 16}, {"HLSL12_XBOX_SX", 32}, {"ALL", 63}};
    if (!word) return 0;
    for (const auto& entry : kLevels)
        if (strcmp(word, entry.name) == 0) return entry.level;
    return 0;
}

int BXI_ParseShaderTargetName(const char* name) {
    // Group names combine their members' bits: "ESSL" is 1 + 2 = 3, "GLSL" is 4 + 8 = 12 and
    // "HLSL" is 16 + 32 + 64 = 112.
    static const struct {
        const char* name;
        int bits;
    } kTargets[] = {{"ESSL", 3},     {"ESSL20", 1},  {"ESSL30", 2},  {"GLSL", 12},   {"GLSL21", 4},
                    {"GLSL31", 8},   {"HLSL", 112},  {"HLSL9", 16},  {"HLSL11", 32}, {"HLSL12", 64},
                    {"PSSL", 128},   {"SPIRV", 256}, {"ALL", 511}};
    if (!name) return 0;
    for (const auto& entry : kTargets)
        if (strcmp(name, entry.name) == 0) return entry.bits;
    return 0;
}

namespace {

// Copying the bytes avoids a misaligned read when p is not on a 4-byte boundary. The value is
// taken in the machine's own byte order.
uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// Expects exactly one target bit. A combination such as 32 + 64 equals none of these and would be
// treated as a source target.
bool IsBinaryTarget(int target) {
    return target == SHADER_TARGET_HLSL11 || target == SHADER_TARGET_HLSL12 || target == SHADER_TARGET_PSSL ||
           target == SHADER_TARGET_SPIRV;
}

// Token `index` of the header line (up to its first line feed), split at ','.
BXString HeaderToken(const char* text, int index) {
    // Only the header line is copied and split, so commas in the shader code after it cannot be
    // taken for separators. Text without a line feed counts as header to its end.
    const char* end = strchr(text, '\n');
    size_t length = end ? static_cast<size_t>(end - text) : strlen(text);
    BXString header;
    header.text = static_cast<char*>(malloc(length + 1));
    if (!header.text) return BXString();
    memcpy(header.text, text, length);
    header.text[length] = 0;
    return header.GetToken(index, ",");
}

}  // namespace

// first chooses the stage, 0 for vertex and 1 for pixel, while i walks over whole pairs. The walk
// ends at the first pair with a null member, so a half-filled pair also ends the table.
const uint8_t* BXI_FindBuiltInShaderBinary(const void* const* table, int first, uint32_t target, uint32_t profile) {
    if (!table) return nullptr;
    for (int i = 0; table[i] && table[i + 1]; i += 2) {
        const uint8_t* entry = static_cast<const uint8_t*>(table[i + first]);
        if (ReadU32(entry) == target && ReadU32(entry + 4) == profile) return entry;
    }
    return nullptr;
}

// Both header words must match by value, not by shared bits. An entry starting "GLSL21," fits
// target 4, while one starting "GLSL," yields 12 and does not.
const char* BXI_FindBuiltInShaderSource(const char* const* table, int first, int target, int profile) {
    if (!table) return nullptr;
    for (int i = 0; table[i] && table[i + 1]; i += 2) {
        const char* entry = table[i + first];
        BXString name = HeaderToken(entry, 0);
        BXString variant = HeaderToken(entry, 1);
        if (BXI_ParseShaderTargetName(name.text) != target) continue;
        if (BXI_GetShaderVariantLevel(variant.text) != profile) continue;
        // The result points into the table entry and begins with the line feed itself. A matching
        // entry without one has no code, so the search goes on.
        const char* code = strchr(entry, '\n');
        if (code) return code;
    }
    return nullptr;
}

// code must point at two buffers. The stage number serves both as the position within a table pair
// and as the buffer index.
bool RendererImplementation::GetBuiltInShaderCode(const char* const* source_table, const void* const* binary_table,
                                                  BXByteBuffer* code) {
    if (!code) return false;
    int target = GetShaderTargets();
    int profile = GetShaderProfile();
    bool found[2] = {false, false};
    for (int stage = 0; stage < 2; ++stage) {
        if (IsBinaryTarget(target)) {
            const uint8_t* entry = BXI_FindBuiltInShaderBinary(binary_table, stage, static_cast<uint32_t>(target),
                                                               static_cast<uint32_t>(profile));
            // A missing stage does not stop the loop, so one buffer may have been filled although
            // the result is false.
            if (!entry) continue;
            // The size sits at byte 8, after target and profile, and the code starts at byte 12.
            uint32_t size = ReadU32(entry + 8);
            code[stage].WriteBytes(entry + 12, static_cast<int>(size));
            found[stage] = true;
        } else {
            const char* text = BXI_FindBuiltInShaderSource(source_table, stage, target, profile);
            if (!text) continue;
            // The extra byte writes the terminating zero, so the buffer's contents can be read as
            // a C string.
            code[stage].WriteBytes(text, static_cast<int>(strlen(text)) + 1);
            found[stage] = true;
        }
    }
    return found[0] && found[1];
}
