/*
 * Stands in for a graphics device by writing calls down instead of drawing. Device calls first go
 * through Log; the ones that set textures, shaders, blending, filters, addressing or the scissor
 * then store the new value, and the draw calls end in RecordDraw, which copies that stored state
 * and the buffer contents into a record. Create and free calls keep sets of the live textures,
 * programs and buffers, from which the live counts are read. One mutex guards the log, the state
 * and the sets. It is not recursive, and Log and NewHandle take it themselves, so callers must not
 * hold it when they call either.
 */
#include "support/recording_renderer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "graphics/core/vertex_format.h"

// The base versions are called by qualified name on purpose: this class's own Free methods erase
// from the set being walked, which would invalidate the loop's iterator.
RecordingRenderer::~RecordingRenderer() {
    // Buffers the engine never freed: release them so a test's leak shows in the live counts,
    // not as an allocator report.
    for (HeapVertexBuffer* b : vertex_buffers_) RendererImplementation::FreeVertexBuffer(b);
    for (HeapIndexBuffer* b : index_buffers_) RendererImplementation::FreeIndexBuffer(b);
}

// Counts the call even under count_only, then formats it and appends the line. Formatting and
// appending happen under one lock, so lines from several threads stay whole. Text beyond 511
// characters is cut off, since vsnprintf keeps room for the terminator.
void RecordingRenderer::Log(const char* format, ...) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++call_count_;
    if (count_only) return;
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    calls_.push_back(text);
}

// Answers a copy taken under the lock, so a test can walk it while other threads go on logging.
// Draws does the same.
std::vector<std::string> RecordingRenderer::Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<RecordingRenderer::Draw> RecordingRenderer::Draws() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return draws_;
}

// The match is on plain text, so "DrawIndexedTriangles" also counts the
// DrawIndexedTrianglesInstanced lines; include the bracket, as in "DrawIndexedTriangles(", to
// count one operation alone.
int RecordingRenderer::CountCalls(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const std::string& c : calls_)
        if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

// To step through repeated calls, pass the previous answer plus one as from. A negative from
// starts at the first line, and one past the end answers -1.
int RecordingRenderer::FindCall(const std::string& prefix, int from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(calls_.size()); ++i)
        if (calls_[i].compare(0, prefix.size(), prefix) == 0) return i;
    return -1;
}

// Forgets only the lines and draw records. The call and draw totals, the bound state and the live
// sets carry on, so draws made after this still record state that was set before it.
void RecordingRenderer::ClearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
    draws_.clear();
}

// The live counts come from the set sizes: a successful create adds an entry and a free removes
// it. Loading into a texture that is still live leaves the count unchanged.
int RecordingRenderer::live_textures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(textures_.size());
}
int RecordingRenderer::live_vertex_buffers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(vertex_buffers_.size());
}
int RecordingRenderer::live_index_buffers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(index_buffers_.size());
}
int RecordingRenderer::live_programs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(programs_.size());
}

void* RecordingRenderer::current_program() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_program_;
}

// Textures and programs share this one counter, which only moves up: the first handle is 0x1010,
// the next 0x1020. A freed value is therefore not handed out again, and a stale handle cannot be
// mistaken for a newer resource.
void* RecordingRenderer::NewHandle() {
    std::lock_guard<std::mutex> lock(mutex_);
    next_handle_ += 16;
    return reinterpret_cast<void*>(next_handle_);
}

// These queries answer from constants or the public configuration members, with no lock and no log
// line, so asking them does not change call_count or the order tests see in the log.
bool RecordingRenderer::IsAvailable() { return true; }
int RecordingRenderer::GetThreadingCapabilities() { return threading_capabilities; }
int RecordingRenderer::GetMaximumTextureSize() { return maximum_texture_size; }
bool RecordingRenderer::IsReadyToRender() { return ready_to_render; }
int RecordingRenderer::GetFeatureFlags() { return feature_flags; }
const char* RecordingRenderer::GetName() { return "Recording"; }
int RecordingRenderer::GetBitmapPixelOrder() { return pixel_order; }
int RecordingRenderer::GetVertexColorOrder() { return vertex_color_order; }
bool RecordingRenderer::NeedsVerticalProjectionFlip() { return vertical_flip; }

// Plays back the scripted results, one per call. With initialize_results holding false then true,
// the first call fails, the second succeeds, and later ones succeed because the queue is empty.
// Failed calls are counted in initialize_calls_ too.
bool RecordingRenderer::Initialize(BX_Interface*, BraxoState*, BX_VideoParameters* video) {
    bool result = true;
    {
        // The lock ends with this block because Log below takes the same mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        ++initialize_calls_;
        if (!initialize_results.empty()) {
            result = initialize_results.front();
            initialize_results.pop_front();
        }
    }
    if (video)
        Log("Initialize(%dx%d %s) -> %d", video->width, video->height, video->windowed ? "windowed" : "fullscreen",
            result ? 1 : 0);
    else
        Log("Initialize(null) -> %d", result ? 1 : 0);
    return result;
}

void RecordingRenderer::FinishInitialization() { Log("FinishInitialization()"); }

bool RecordingRenderer::SetDisplayMode(int width, int height, bool windowed) {
    Log("SetDisplayMode(%d, %d, %d)", width, height, windowed ? 1 : 0);
    return false;
}

// Clears the texture, shader and program bindings but leaves the live sets alone, so whatever the
// engine did not free still shows in the live counts. Blend mode, filters, address modes and
// scissor also keep their last values.
void RecordingRenderer::Shutdown() {
    Log("Shutdown()");
    std::lock_guard<std::mutex> lock(mutex_);
    for (void*& t : bound_textures_) t = nullptr;
    bound_shader_ = nullptr;
    current_program_ = nullptr;
}

void RecordingRenderer::SetViewport(int x, int y, int width, int height, float min_depth, float max_depth) {
    Log("SetViewport(%d, %d, %d, %d, %g, %g)", x, y, width, height, min_depth, max_depth);
}

void RecordingRenderer::SetWindowActive(bool active) { Log("SetWindowActive(%d)", active ? 1 : 0); }

// Only the first colour target and its cube side are logged, next to the depth target. A dash
// means either no target or one without a name.
void RecordingRenderer::SetRenderTargets(const RenderTargetSet* targets) {
    if (!targets) {
        Log("SetRenderTargets(null)");
        return;
    }
    Log("SetRenderTargets(%s, %s, side %d)", targets->color[0] && targets->color[0]->name ? targets->color[0]->name : "-",
        targets->depth && targets->depth->name ? targets->depth->name : "-", targets->cube_side[0]);
}

// Fills the bitmap with copy_fill in place of real frame contents. The pixel memory must hold
// pixel_width x pixel_height x 4 bytes: a 2x2 bitmap gets 16 bytes.
bool RecordingRenderer::CopyRenderTargetToPixels(BitmapRecord* bitmap) {
    Log("CopyRenderTargetToPixels(%s)", bitmap && bitmap->name ? bitmap->name : "-");
    if (!bitmap || !bitmap->pixels) return false;
    // Widening the width first makes the whole product size_t, so a large bitmap does not overflow
    // int.
    memset(bitmap->pixels, copy_fill, static_cast<size_t>(bitmap->pixel_width) * bitmap->pixel_height * 4);
    return true;
}

// A format counts as supported unless the test lists it in unsupported_formats. Null parameters
// answer false.
bool RecordingRenderer::IsTextureFormatSupported(const BitmapCreateParameters* parameters) {
    if (!parameters) return false;
    return unsupported_formats.count(parameters->format) == 0;
}

namespace {

// Fills in the hardware fields as if the texture had been made at exactly the bitmap's size. The
// pixel size wins, with the plain size used where it is not positive: pixel_width 0 and width 64
// give a 64 wide texture with right at 1. If both are 0, the texture is 1 wide but right is 0, so
// the used area is empty.
void FillHardware(BitmapRecord* bitmap, void* handle) {
    BitmapHardwareData& hw = bitmap->hardware;
    int w = bitmap->pixel_width > 0 ? bitmap->pixel_width : bitmap->width;
    int h = bitmap->pixel_height > 0 ? bitmap->pixel_height : bitmap->height;
    hw.loaded = 1;
    hw.texture_width = w > 0 ? w : 1;
    hw.texture_height = h > 0 ? h : 1;
    hw.left = 0.0f;
    hw.top = 0.0f;
    hw.right = w > 0 ? 1.0f : 0.0f;
    hw.bottom = h > 0 ? 1.0f : 0.0f;
    hw.texture = handle;
}

}  // namespace

// A refusal through create_bitmap_result is still logged, but makes no handle and leaves the
// bitmap untouched.
bool RecordingRenderer::CreateBitmap(BitmapRecord* bitmap) {
    Log("CreateBitmap(%s)", bitmap && bitmap->name ? bitmap->name : "-");
    if (!bitmap || !create_bitmap_result) return false;
    void* handle = NewHandle();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        textures_.insert(handle);
    }
    FillHardware(bitmap, handle);
    return true;
}

// Gives the bitmap a live texture and, when asked, keeps its pixels for TexelAt. Like
// CreateBitmap, it obeys create_bitmap_result.
bool RecordingRenderer::LoadBitmap(BitmapRecord* bitmap) {
    Log("LoadBitmap(%s)", bitmap && bitmap->name ? bitmap->name : "-");
    if (!bitmap || !create_bitmap_result) return false;
    void* handle = bitmap->hardware.texture;
    bool known;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The handle is reused only while it is in the live set. FreeBitmap does not clear the
        // handle in the hardware data, so a freed one can come back here and must get a new
        // handle.
        known = handle && textures_.count(handle);
    }
    if (!known) {
        handle = NewHandle();
        std::lock_guard<std::mutex> lock(mutex_);
        textures_.insert(handle);
    }
    FillHardware(bitmap, handle);
    if (!keep_loaded_pixels || !bitmap->pixels) return true;
    TextureImage image;
    image.width = bitmap->hardware.texture_width;
    image.height = bitmap->hardware.texture_height;
    // Reads texture_width x texture_height x 4 bytes, the sizes FillHardware has just set, so the
    // bitmap's pixels must be four bytes each with no padding between rows.
    image.pixels.assign(bitmap->pixels, bitmap->pixels + size_t(image.width) * size_t(image.height) * 4);
    std::lock_guard<std::mutex> lock(mutex_);
    images_[handle] = std::move(image);
    return true;
}

// Picks one texel by truncation, with no filtering, and clamps it to the edge. In a texture 4
// wide, u 0.5 gives column 2, while u 1.0 gives 4, which is pulled back to 3. On false, colour is
// not written.
bool RecordingRenderer::TexelAt(const void* texture, float u, float v, uint32_t* colour) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = images_.find(texture);
    if (found == images_.end() || found->second.pixels.empty() || !textures_.count(const_cast<void*>(texture)))
        return false;
    const TextureImage& image = found->second;
    int x = int(u * float(image.width)), y = int(v * float(image.height));
    x = x < 0 ? 0 : (x >= image.width ? image.width - 1 : x);
    y = y < 0 ? 0 : (y >= image.height ? image.height - 1 : y);
    std::memcpy(colour, image.pixels.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4, 4);
    return true;
}

// Drops the kept pixels along with the texture and clears it from the units it was bound to, so
// later draws do not record a freed handle.
void RecordingRenderer::FreeBitmap(BitmapHardwareData* hardware) {
    Log("FreeBitmap(%p)", hardware ? hardware->texture : nullptr);
    if (!hardware) return;
    std::lock_guard<std::mutex> lock(mutex_);
    images_.erase(hardware->texture);
    textures_.erase(hardware->texture);
    for (void*& t : bound_textures_)
        if (t == hardware->texture) t = nullptr;
}

int RecordingRenderer::GetShaderProfile() { return shader_profile; }
int RecordingRenderer::GetShaderTargets() { return shader_targets; }
bool RecordingRenderer::UsesCompiledShaders() { return uses_compiled_shaders; }

// The description and code are ignored; create_shader_result alone decides the outcome. On success
// the new handle in the record is what SetShader later makes current.
bool RecordingRenderer::CreateShader(ShaderRecord* shader, const ShaderTool::ShaderDescription*, BXByteBuffer*) {
    Log("CreateShader(%s) -> %d", shader && shader->name ? shader->name : "-", create_shader_result ? 1 : 0);
    if (!shader || !create_shader_result) return false;
    void* handle = NewHandle();
    std::lock_guard<std::mutex> lock(mutex_);
    programs_.insert(handle);
    shader->renderer_handle = handle;
    return true;
}

void RecordingRenderer::FreeShader(ShaderRecord* shader) {
    Log("FreeShader(%s)", shader && shader->name ? shader->name : "-");
    if (!shader) return;
    std::lock_guard<std::mutex> lock(mutex_);
    programs_.erase(shader->renderer_handle);
    // This comparison needs the record's handle, so it must come before the handle is cleared
    // below.
    if (shader->renderer_handle && shader->renderer_handle == current_program_) current_program_ = nullptr;
    shader->renderer_handle = nullptr;
    if (bound_shader_ == shader) bound_shader_ = nullptr;
}

// The bound record and the current program can differ. After a record with a program and then one
// without, a draw reports the second record as its shader but the first one's program. Null
// likewise clears only the record.
void RecordingRenderer::SetShader(ShaderRecord* shader) {
    Log("SetShader(%s)", shader && shader->name ? shader->name : "-");
    std::lock_guard<std::mutex> lock(mutex_);
    bound_shader_ = shader;
    if (shader && shader->renderer_handle) current_program_ = shader->renderer_handle;
}

void RecordingRenderer::BeginFrame(int value) { Log("BeginFrame(%d)", value); }
void RecordingRenderer::BeginDrawing() { Log("BeginDrawing()"); }
void RecordingRenderer::EndDrawing() { Log("EndDrawing()"); }
void RecordingRenderer::Present() { Log("Present()"); }
void RecordingRenderer::ClearColor(float r, float g, float b, float a) { Log("ClearColor(%g, %g, %g, %g)", r, g, b, a); }
void RecordingRenderer::ClearDepth(float depth) { Log("ClearDepth(%g)", depth); }

bool RecordingRenderer::SetScissorRectangle(int x, int y, int width, int height) {
    Log("SetScissorRectangle(%d, %d, %d, %d)", x, y, width, height);
    std::lock_guard<std::mutex> lock(mutex_);
    scissor_enabled_ = true;
    scissor_[0] = x;
    scissor_[1] = y;
    scissor_[2] = width;
    scissor_[3] = height;
    return true;
}

// The rectangle itself stays stored, so later draw records still carry the old numbers; check
// scissor_enabled before reading them.
void RecordingRenderer::DisableScissorRectangle() {
    Log("DisableScissorRectangle()");
    std::lock_guard<std::mutex> lock(mutex_);
    scissor_enabled_ = false;
}

void RecordingRenderer::SetBlendMode(int mode) {
    Log("SetBlendMode(%d)", mode);
    std::lock_guard<std::mutex> lock(mutex_);
    blend_mode_ = mode;
}

// A unit outside 0 to 7 is logged but not stored, as the state arrays have eight entries.
// SetTextureAddressMode and SetTexture follow the same rule.
void RecordingRenderer::SetTextureFilter(int unit, int minification, int magnification, int mip) {
    Log("SetTextureFilter(%d, %d, %d, %d)", unit, minification, magnification, mip);
    if (unit < 0 || unit >= 8) return;
    std::lock_guard<std::mutex> lock(mutex_);
    filters_[unit][0] = minification;
    filters_[unit][1] = magnification;
    filters_[unit][2] = mip;
}

void RecordingRenderer::SetTextureAddressMode(int unit, int u, int v, int w) {
    Log("SetTextureAddressMode(%d, %d, %d, %d)", unit, u, v, w);
    if (unit < 0 || unit >= 8) return;
    std::lock_guard<std::mutex> lock(mutex_);
    address_[unit][0] = u;
    address_[unit][1] = v;
    address_[unit][2] = w;
}

// The depth, colour write and cull settings go to the log only. Draw records do not hold them, so
// tests must look for them among the calls.
void RecordingRenderer::SetDepthTest(bool enabled) { Log("SetDepthTest(%d)", enabled ? 1 : 0); }
void RecordingRenderer::SetDepthFunction(int function) { Log("SetDepthFunction(%d)", function); }
void RecordingRenderer::SetDepthWrite(bool enabled) { Log("SetDepthWrite(%d)", enabled ? 1 : 0); }
void RecordingRenderer::SetColorWrite(bool enabled) { Log("SetColorWrite(%d)", enabled ? 1 : 0); }
void RecordingRenderer::SetCullMode(int mode) { Log("SetCullMode(%d)", mode); }

void RecordingRenderer::SetTexture(int unit, void* texture) {
    Log("SetTexture(%d, %p)", unit, texture);
    if (unit < 0 || unit >= 8) return;
    std::lock_guard<std::mutex> lock(mutex_);
    bound_textures_[unit] = texture;
}

// Completes the record its caller began, adding buffer contents and current state under one lock
// so that no other thread's state change lands halfway. The data is copied because the engine may
// rewrite or free the buffers after the draw.
void RecordingRenderer::RecordDraw(Draw draw, HeapVertexBuffer* vertices, HeapIndexBuffer* indices,
                                   int index_count) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++draw_count_;
    if (count_only) return;
    if (vertices && vertices->data && vertices->vertex_count > 0) {
        // Copies the whole buffer, using the buffer's own vertex count and not the count passed to
        // the draw, which may be smaller.
        size_t bytes = static_cast<size_t>(vertices->vertex_count) * BXI_GetVertexFormatStride(vertices->vertex_format);
        const uint8_t* p = static_cast<const uint8_t*>(vertices->data);
        draw.vertices.assign(p, p + bytes);
    }
    if (indices && indices->data && index_count > 0) {
        int first = draw.first_index < 0 ? 0 : draw.first_index;
        int end = first + index_count;
        // Keeps the copy inside the buffer. Two triangles from index 6 ask for 6 up to 12; if the
        // buffer has 10 indices, only the four from 6 to 9 are recorded. A start past the end
        // records none.
        if (end > indices->index_count) end = indices->index_count;
        const uint16_t* p = static_cast<const uint16_t*>(indices->data);
        if (first < end) draw.indices.assign(p + first, p + end);
    }
    memcpy(draw.textures, bound_textures_, sizeof draw.textures);
    draw.shader = bound_shader_;
    draw.program = current_program_;
    draw.blend_mode = blend_mode_;
    memcpy(draw.filters, filters_, sizeof draw.filters);
    memcpy(draw.address, address_, sizeof draw.address);
    draw.scissor_enabled = scissor_enabled_;
    memcpy(draw.scissor, scissor_, sizeof draw.scissor);
    draws_.push_back(std::move(draw));
}

// Each triangle uses three indices, so the index count handed on is triangle_count x 3. The
// instances field stays 0 for a draw that is not instanced.
void RecordingRenderer::DrawIndexedTriangles(HeapVertexBuffer* vertices, int vertex_count, HeapIndexBuffer* indices,
                                             int triangle_count, int first_index) {
    Log("DrawIndexedTriangles(%d, %d, %d)", vertex_count, triangle_count, first_index);
    Draw draw;
    draw.kind = "triangles";
    draw.vertex_count = vertex_count;
    draw.primitive_count = triangle_count;
    draw.first_index = first_index;
    RecordDraw(std::move(draw), vertices, indices, triangle_count * 3);
}

// Each line uses two indices, starting from the first in the buffer. No vertex count is passed in,
// so the record takes the buffer's.
void RecordingRenderer::DrawIndexedLines(HeapVertexBuffer* vertices, HeapIndexBuffer* indices, int line_count) {
    Log("DrawIndexedLines(%d)", line_count);
    Draw draw;
    draw.kind = "lines";
    draw.vertex_count = vertices ? vertices->vertex_count : 0;
    draw.primitive_count = line_count;
    RecordDraw(std::move(draw), vertices, indices, line_count * 2);
}

void RecordingRenderer::DrawIndexedTrianglesInstanced(HeapVertexBuffer* vertices, int vertex_count,
                                                      HeapIndexBuffer* indices, int triangle_count,
                                                      int instance_count) {
    Log("DrawIndexedTrianglesInstanced(%d, %d, %d)", vertex_count, triangle_count, instance_count);
    // Without the instancing feature bit the call is handed to the base class, and no "instanced"
    // record is made here.
    if (!(feature_flags & RENDERER_FEATURE_INSTANCING)) {
        RendererImplementation::DrawIndexedTrianglesInstanced(vertices, vertex_count, indices, triangle_count,
                                                              instance_count);
        return;
    }
    Draw draw;
    draw.kind = "instanced";
    draw.vertex_count = vertex_count;
    draw.primitive_count = triangle_count;
    draw.instances = instance_count;
    // The indices are recorded once, however many instances there are: 2 triangles drawn 100 times
    // give 6 indices, instances 100, and one more in draw_count.
    RecordDraw(std::move(draw), vertices, indices, triangle_count * 3);
}

// The base class allocates the buffer; this adds it to the live set so that FreeVertexBuffer will
// accept it. Under refuse_buffers the attempt is logged and null comes back.
HeapVertexBuffer* RecordingRenderer::CreateVertexBuffer(int format, int vertex_count, int usage) {
    Log("CreateVertexBuffer(%d, %d, %d)", format, vertex_count, usage);
    if (refuse_buffers) return nullptr;
    HeapVertexBuffer* buffer = RendererImplementation::CreateVertexBuffer(format, vertex_count, usage);
    if (buffer) {
        std::lock_guard<std::mutex> lock(mutex_);
        vertex_buffers_.insert(buffer);
    }
    return buffer;
}

void RecordingRenderer::FreeVertexBuffer(HeapVertexBuffer* buffer) {
    Log("FreeVertexBuffer(%d)", buffer ? buffer->vertex_count : -1);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The entry goes before the memory does. Were it erased afterwards, another thread could
        // be given the same address in between and lose its new entry. Null is never in the set,
        // so it stops here.
        if (!vertex_buffers_.erase(buffer)) return;  // not ours: a double free shows as a missing log entry
    }
    RendererImplementation::FreeVertexBuffer(buffer);
}

// Locking is only logged and passed on to the base class; a null buffer shows as -1 in the log.
void* RecordingRenderer::LockVertexBuffer(HeapVertexBuffer* buffer) {
    Log("LockVertexBuffer(%d)", buffer ? buffer->vertex_count : -1);
    return RendererImplementation::LockVertexBuffer(buffer);
}

void RecordingRenderer::UnlockVertexBuffer(HeapVertexBuffer* buffer) {
    Log("UnlockVertexBuffer(%d)", buffer ? buffer->vertex_count : -1);
    RendererImplementation::UnlockVertexBuffer(buffer);
}

HeapIndexBuffer* RecordingRenderer::CreateIndexBuffer(int index_count, int usage) {
    Log("CreateIndexBuffer(%d, %d)", index_count, usage);
    if (refuse_buffers) return nullptr;
    HeapIndexBuffer* buffer = RendererImplementation::CreateIndexBuffer(index_count, usage);
    if (buffer) {
        std::lock_guard<std::mutex> lock(mutex_);
        index_buffers_.insert(buffer);
    }
    return buffer;
}

void RecordingRenderer::FreeIndexBuffer(HeapIndexBuffer* buffer) {
    Log("FreeIndexBuffer(%d)", buffer ? buffer->index_count : -1);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Same order as in FreeVertexBuffer: only a buffer in the live set goes on to the base
        // class, and it leaves the set first.
        if (!index_buffers_.erase(buffer)) return;
    }
    RendererImplementation::FreeIndexBuffer(buffer);
}

void* RecordingRenderer::LockIndexBuffer(HeapIndexBuffer* buffer) {
    Log("LockIndexBuffer(%d)", buffer ? buffer->index_count : -1);
    return RendererImplementation::LockIndexBuffer(buffer);
}

void RecordingRenderer::UnlockIndexBuffer(HeapIndexBuffer* buffer) {
    Log("UnlockIndexBuffer(%d)", buffer ? buffer->index_count : -1);
    RendererImplementation::UnlockIndexBuffer(buffer);
}

// Copies the configured offset without logging it.
void RecordingRenderer::GetPixelOffset(float out[2]) {
    out[0] = pixel_offset[0];
    out[1] = pixel_offset[1];
}

// The value is also kept for last_swap_interval, which answers -1 until the first call.
void RecordingRenderer::SetSwapInterval(int interval) {
    Log("SetSwapInterval(%d)", interval);
    swap_interval_ = interval;
}

// Pushes the test's modes, in their order, onto the base class's list, the one display_mode_count
// reads.
void RecordingRenderer::EnumerateDisplayModes() {
    for (const DisplayMode& m : modes) display_modes.Push(m);
}
