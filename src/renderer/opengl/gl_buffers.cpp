// Buffers, render states and draws of RendImpOpenGLMulti.
//
// Rules:
// - A vertex buffer holds vertex count x BXI_GetVertexFormatStride bytes, the size the host
//   copies; its attributes lie at their layout offsets inside that stride. A format whose
//   attributes do not fit that stride is refused.
// - Vertex colours arrive as bytes B, G, R, A. Without BGRA vertex attributes the bytes sent
//   to OpenGL are swapped to R, G, B, A in the upload, never in the memory the host writes.
// - Indices are 16-bit.
// - Index-buffer work binds the default vertex array first, so element-buffer bindings made
//   for it never change a vertex buffer's own vertex array.
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "graphics/core/vertex_format.h"
#include "renderer/opengl/gl_capabilities.h"
#include "renderer/opengl/gl_renderer.h"

namespace {

// One possible vertex attribute. The flag is the format bit that selects it, slot is the attribute
// location the shaders see, and bytes is how far it moves the offset of the next attribute.
struct LayoutRow {
    int32_t flag;
    GLuint slot;
    GLint size;
    GLenum type;
    GLboolean normalised;
    int32_t bytes;
};

// The row order is the memory order inside a vertex, so reordering rows moves attributes in every
// buffer. A format with position, colour and the first texture coordinate gives offsets 0, 12 and
// 16 and 24 bytes in total.
const LayoutRow kLayout[9] = {
    {BX_VERTEX_FORMAT_POSITION, 0, 3, GL_FLOAT, GL_FALSE, 12},
    {BX_VERTEX_FORMAT_COLOR, 1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4},
    {BX_VERTEX_FORMAT_TEXTURE_COORDINATE_0, 2, 2, GL_FLOAT, GL_FALSE, 8},
    {BX_VERTEX_FORMAT_TEXTURE_COORDINATE_1, 3, 2, GL_FLOAT, GL_FALSE, 8},
    {BX_VERTEX_FORMAT_NORMAL, 4, 3, GL_FLOAT, GL_FALSE, 12},
    {BX_VERTEX_FORMAT_TANGENT, 5, 3, GL_FLOAT, GL_FALSE, 12},
    {BX_VERTEX_FORMAT_BITANGENT, 6, 3, GL_FLOAT, GL_FALSE, 12},
    {BX_VERTEX_FORMAT_BONE_INDICES, 7, 4, GL_UNSIGNED_BYTE, GL_FALSE, 4},
    {BX_VERTEX_FORMAT_BONE_WEIGHTS, 8, 4, GL_FLOAT, GL_FALSE, 16},
};

struct BlendRow {
    GLenum source_color, destination_color, source_alpha, destination_alpha, color_equation, alpha_equation;
};

// Indexed by the blend mode value. Row 4 computes destination minus source times alpha: 0.8 on the
// target and 0.5 at alpha 0.4 leave 0.6, while alpha is still added. Row 6 adds the product of
// both colours twice, so a source of 0.5 leaves the target unchanged. Row 7 multiplies the target
// by one plus the source.
const BlendRow kBlendModes[8] = {
    {0, 0, 0, 0, 0, 0},
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
    {GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
    {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO, GL_FUNC_ADD, GL_FUNC_ADD},
    {GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD},
    {GL_DST_COLOR, GL_ZERO, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
    {GL_DST_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
    {GL_DST_COLOR, GL_ONE, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, GL_FUNC_ADD},
};

// Indexed directly by the function number that SetDepthFunction has checked to lie in 0 to 7, so
// the order must match the host's numbering.
const GLenum kDepthFunctions[8] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

GLenum AddressMode(int code) {
    switch (code) {
        case BX_TEXTURE_ADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case BX_TEXTURE_ADDRESS_WRAP: return GL_REPEAT;
        case BX_TEXTURE_ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        default: return 0;
    }
}

// Anisotropic filtering is a separate texture parameter in OpenGL and not a filter value, so it
// maps to linear here and SetTextureFilter sets the anisotropy beside it.
GLenum Filter(int code) {
    switch (code) {
        case BX_TEXTURE_FILTER_POINT: return GL_NEAREST;
        case BX_TEXTURE_FILTER_LINEAR:
        case BX_TEXTURE_FILTER_ANISOTROPIC: return GL_LINEAR;
        default: return 0;
    }
}

// Gives the minification filter for textures with mipmaps only. The first word of the OpenGL name
// is the filter inside a level and the last one the filter between levels, so both results blend
// two neighbouring levels.
GLenum MipmapFilter(int code) {
    switch (code) {
        case BX_TEXTURE_FILTER_POINT: return GL_NEAREST_MIPMAP_LINEAR;
        case BX_TEXTURE_FILTER_LINEAR:
        case BX_TEXTURE_FILTER_ANISOTROPIC: return GL_LINEAR_MIPMAP_LINEAR;
        default: return 0;
    }
}

// The byte offset of the colour in a layout, -1 without colour.
int ColorOffset(const GL::VertexBuffer* buffer) {
    // Slot 1 is the colour row of kLayout; the two must change together.
    for (int i = 0; i < buffer->attribute_count; ++i)
        if (buffer->attributes[i].slot == 1) return buffer->attributes[i].offset;
    return -1;
}

}  // namespace

// Walks kLayout in order and packs the attributes whose flag is set without gaps. The caller gives
// room for nine entries, one for each row. The value put in stride_out is the packed size of the
// attributes, which CreateVertexBuffer compares with the real stride; stride_out may be null.
int BXGL_BuildVertexLayout(int32_t format, bool bgra_colours, GL::VertexAttribute out[9], int32_t* stride_out) {
    int count = 0;
    int32_t offset = 0;
    for (const LayoutRow& row : kLayout) {
        if (!(format & row.flag)) continue;
        // OpenGL takes GL_BGRA in place of the component count for normalised unsigned bytes and
        // then reads blue first, which makes the byte swap in UnlockVertexBuffer unnecessary.
        GLint size = row.flag == BX_VERTEX_FORMAT_COLOR && bgra_colours ? GLint(GL_BGRA) : row.size;
        out[count++] = GL::VertexAttribute{row.slot, offset, row.type, size, row.normalised};
        offset += row.bytes;
    }
    if (stride_out) *stride_out = offset;
    return count;
}

// Skips the call when the buffer is already bound. This holds only while code that binds
// GL_ARRAY_BUFFER directly, as MakeBuffer does, also updates bound_array_buffer afterwards.
void RendImpOpenGLMulti::BindArrayBuffer(GLuint name) {
    if (name != bound_array_buffer) {
        gl.glBindBuffer(GL_ARRAY_BUFFER, name);
        bound_array_buffer = name;
    }
}

// The element-buffer binding is part of the vertex array that is bound, so bound_element_buffer
// describes the default vertex array only. Bind the intended vertex array before calling this.
void RendImpOpenGLMulti::BindElementBuffer(GLuint name) {
    if (bound_vertex_array != default_vertex_array) {
        // The binding belongs to the buffer's own vertex array: never cached.
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        return;
    }
    if (name != bound_element_buffer) {
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
        bound_element_buffer = name;
    }
}

// Goes through a member pointer because the renderer picks the vertex array functions itself. The
// cached element buffer needs no reset here, since it belongs to the default vertex array and is
// still true when that one comes back.
void RendImpOpenGLMulti::BindVertexArray(GLuint name) {
    if (name != bound_vertex_array) {
        bind_vertex_array(name);
        bound_vertex_array = name;
    }
}

namespace {

// glGenBuffers, bind, and storage of size bytes.
GLuint MakeBuffer(GLenum target, size_t size, int usage, uint32_t features) {
    // The bind goes straight to OpenGL past the cached bindings, so the caller must store the
    // returned name in the matching bound_ member. For an element buffer the caller must also have
    // bound the default vertex array.
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    gl.glBindBuffer(target, name);
    // Immutable storage fixes the allowed access at creation: the write bit is needed for
    // glMapBufferRange and the dynamic bit for glBufferSubData, so the choice must match the way
    // the lock methods fill the buffer. The usage hint plays no part here.
    if ((features & BXGL_FEATURE_IMMUTABLE_BUFFERS) && gl.glBufferStorage) {
        gl.glBufferStorage(target, GLsizeiptr(size), nullptr,
                           (features & BXGL_FEATURE_BUFFER_MAPPING) ? GL_MAP_WRITE_BIT : GL_DYNAMIC_STORAGE_BIT);
    } else {
        gl.glBufferData(target, GLsizeiptr(size), nullptr, (usage & 4) ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    }
    return name;
}

}  // namespace

// Builds the layout, checks it, creates the storage and then records the attributes in a vertex
// array where the context has them. A negative count or a layout that does not fit gives null; a
// count of zero gives a valid empty buffer.
HeapVertexBuffer* RendImpOpenGLMulti::CreateVertexBuffer(int format, int vertex_count, int usage) {
    if (vertex_count < 0) return nullptr;
    GL::VertexBuffer* buffer = new GL::VertexBuffer;
    int32_t attribute_bytes = 0;
    buffer->attribute_count = BXGL_BuildVertexLayout(
        format, (feature_flags & BXGL_FEATURE_BGRA_VERTEX_FORMAT) != 0, buffer->attributes, &attribute_bytes);
    const int32_t stride = BXI_GetVertexFormatStride(format);
    // With a larger attribute size the last attributes of one vertex would read into the next one.
    // The check comes before any OpenGL object exists, so deleting the struct is enough cleanup.
    if (attribute_bytes > stride) {
        BXI_Print(BX_LOG_ERROR, "OpenGL renderer cannot store vertex format %i: its attributes need %i of %i bytes.",
                  format, int(attribute_bytes), int(stride));
        delete buffer;
        return nullptr;
    }
    buffer->stride = stride;
    // Both factors are widened first, so the product is not computed in 32-bit int.
    buffer->size = size_t(vertex_count) * size_t(stride);
    const bool vertex_arrays = (feature_flags & BXGL_FEATURE_VERTEX_ARRAY_OBJECTS) != 0;
    if (vertex_arrays) generate_vertex_arrays(1, &buffer->vertex_array);
    // Without vertex arrays there is nowhere to keep the attribute setup, so PrepareDraw has to
    // specify it again for each draw.
    buffer->keep_attributes = !vertex_arrays;
    // The new buffer is bound by its creation.
    buffer->name = MakeBuffer(GL_ARRAY_BUFFER, buffer->size, usage, feature_flags);
    bound_array_buffer = buffer->name;
    if (!(feature_flags & BXGL_FEATURE_BUFFER_MAPPING)) {
        // At least one byte is requested so that an empty buffer still asks for a real block. The
        // zero fill gives defined contents to whatever the host leaves unwritten before the first
        // unlock.
        buffer->cpu_copy = static_cast<uint8_t*>(std::calloc(buffer->size ? buffer->size : 1, 1));
        // The second copy exists only where the colour bytes must be swapped, so that the host
        // finds its own byte order again at the next lock.
        if (buffer->attribute_count && ColorOffset(buffer) >= 0 && !(feature_flags & BXGL_FEATURE_BGRA_VERTEX_FORMAT))
            buffer->upload_copy = static_cast<uint8_t*>(std::malloc(buffer->size ? buffer->size : 1));
    }
    // glVertexAttribPointer stores the array buffer bound at that moment into the vertex array.
    // This works because MakeBuffer left the new buffer bound and binding a vertex array does not
    // change GL_ARRAY_BUFFER.
    if (vertex_arrays) {
        BindVertexArray(buffer->vertex_array);
        for (int i = 0; i < buffer->attribute_count; ++i) {
            const GL::VertexAttribute& a = buffer->attributes[i];
            gl.glVertexAttribPointer(a.slot, a.size, a.type, a.normalised, buffer->stride,
                                     reinterpret_cast<const void*>(intptr_t(a.offset)));
            gl.glEnableVertexAttribArray(a.slot);
        }
    }
    buffer->vertex_count = vertex_count;
    buffer->usage = usage;
    buffer->vertex_format = format;
    buffer->locked = false;
    buffer->data = buffer->cpu_copy;
    return buffer;
}

void RendImpOpenGLMulti::FreeVertexBuffer(HeapVertexBuffer* handle) {
    if (!handle) return;
    GL::VertexBuffer* buffer = static_cast<GL::VertexBuffer*>(handle);
    std::free(buffer->cpu_copy);
    std::free(buffer->upload_copy);
    // Deleting a bound buffer resets the OpenGL binding to 0, and the driver may hand out the same
    // name again. A stale cached name would then make BindArrayBuffer skip a bind that is needed.
    if (bound_array_buffer == buffer->name) bound_array_buffer = 0;
    gl.glDeleteBuffers(1, &buffer->name);
    if (buffer->vertex_array) {
        // Deleting the bound vertex array likewise returns OpenGL to vertex array 0, so the cached
        // name follows.
        if (bound_vertex_array == buffer->vertex_array) bound_vertex_array = 0;
        delete_vertex_arrays(1, &buffer->vertex_array);
    }
    delete buffer;
}

// Returns memory for the whole buffer. With mapping the old contents are discarded, so the host
// must write everything again; without mapping it gets the CPU copy, which still holds what was
// written before.
void* RendImpOpenGLMulti::LockVertexBuffer(HeapVertexBuffer* handle) {
    if (!handle) return nullptr;
    GL::VertexBuffer* buffer = static_cast<GL::VertexBuffer*>(handle);
    void* pointer = nullptr;
    if (feature_flags & BXGL_FEATURE_BUFFER_MAPPING) {
        BindArrayBuffer(buffer->name);
        // Mapping a range of length zero is an OpenGL error, so an empty buffer gives null and
        // stays unlocked.
        pointer = buffer->size ? gl.glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(buffer->size),
                                                     GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT)
                               : nullptr;
        // The mapped pointer is kept here so that UnlockVertexBuffer can find the memory and knows
        // that a mapping is open.
        buffer->cpu_copy = static_cast<uint8_t*>(pointer);
    } else {
        pointer = buffer->cpu_copy;
    }
    buffer->locked = pointer != nullptr;
    return pointer;
}

// Swaps colours if needed, then either ends the mapping or sends the whole CPU copy. The swap has
// to come first, because mapped memory may not be touched after glUnmapBuffer.
void RendImpOpenGLMulti::UnlockVertexBuffer(HeapVertexBuffer* handle) {
    if (!handle) return;
    GL::VertexBuffer* buffer = static_cast<GL::VertexBuffer*>(handle);
    const bool mapped = (feature_flags & BXGL_FEATURE_BUFFER_MAPPING) != 0;
    // A value of -1 means no swap: either OpenGL reads the BGRA order itself or the format has no
    // colour.
    const int color = (feature_flags & BXGL_FEATURE_BGRA_VERTEX_FORMAT) ? -1 : ColorOffset(buffer);
    const uint8_t* upload = buffer->cpu_copy;
    if (color >= 0 && buffer->cpu_copy) {
        // Mapped memory is the upload itself; the CPU copy stays as the host wrote it.
        uint8_t* target = mapped ? buffer->cpu_copy : buffer->upload_copy;
        if (target) {
            if (target != buffer->cpu_copy) std::memcpy(target, buffer->cpu_copy, buffer->size);
            for (int i = 0; i < buffer->vertex_count; ++i) {
                // With a stride of 24 and the colour at 12, vertex 2 has its colour at byte 60.
                // Bytes 10, 20, 30, 255 become 30, 20, 10, 255; green and alpha keep their places.
                uint8_t* bytes = target + size_t(i) * size_t(buffer->stride) + size_t(color);
                uint8_t blue = bytes[0];
                bytes[0] = bytes[2];
                bytes[2] = blue;
            }
            upload = target;
        }
    }
    BindArrayBuffer(buffer->name);
    if (mapped) {
        if (buffer->cpu_copy) {
            // Cleared before unmapping so that a second unlock without a lock does not unmap
            // again.
            buffer->cpu_copy = nullptr;
            if (!gl.glUnmapBuffer(GL_ARRAY_BUFFER)) BXI_Print(BX_LOG_WARNING, "OpenGL renderer failed to unmap buffer memory.");
        }
    } else if (upload) {
        gl.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(buffer->size), upload);
    }
    buffer->locked = false;
}

HeapIndexBuffer* RendImpOpenGLMulti::CreateIndexBuffer(int index_count, int usage) {
    if (index_count < 0) return nullptr;
    // MakeBuffer binds the element buffer directly. Were a vertex buffer's own vertex array still
    // bound, that bind would replace its index buffer while its recorded serial stayed the same,
    // and PrepareDraw would draw with the wrong indices.
    BindVertexArray(default_vertex_array);
    static uint64_t next_serial = 0;
    GL::IndexBuffer* buffer = new GL::IndexBuffer;
    // Vertex buffers remember their index buffer by this serial and not by the OpenGL name, since
    // a name can be reused after deletion. Numbering starts at 1 and is shared by all renderer
    // instances.
    buffer->serial = ++next_serial;
    // Two bytes for each index: 36 indices take 72 bytes.
    buffer->size = size_t(index_count) * 2;
    buffer->name = MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer->size, usage, feature_flags);
    bound_element_buffer = buffer->name;
    if (!(feature_flags & BXGL_FEATURE_BUFFER_MAPPING))
        buffer->cpu_copy = static_cast<uint8_t*>(std::calloc(buffer->size ? buffer->size : 1, 1));
    buffer->index_count = index_count;
    buffer->usage = usage;
    buffer->locked = false;
    buffer->data = buffer->cpu_copy;
    return buffer;
}

void RendImpOpenGLMulti::FreeIndexBuffer(HeapIndexBuffer* handle) {
    if (!handle) return;
    GL::IndexBuffer* buffer = static_cast<GL::IndexBuffer*>(handle);
    // Deleting a buffer clears the element binding of the bound vertex array only. With the
    // default one bound, that is exactly the binding bound_element_buffer describes, so resetting
    // the cache below is correct.
    BindVertexArray(default_vertex_array);
    std::free(buffer->cpu_copy);
    if (bound_element_buffer == buffer->name) bound_element_buffer = 0;
    gl.glDeleteBuffers(1, &buffer->name);
    delete buffer;
}

// Follows LockVertexBuffer: mapping discards the old indices and gives null for an empty buffer,
// while the CPU copy keeps its contents between locks.
void* RendImpOpenGLMulti::LockIndexBuffer(HeapIndexBuffer* handle) {
    if (!handle) return nullptr;
    GL::IndexBuffer* buffer = static_cast<GL::IndexBuffer*>(handle);
    BindVertexArray(default_vertex_array);
    void* pointer = nullptr;
    if (feature_flags & BXGL_FEATURE_BUFFER_MAPPING) {
        BindElementBuffer(buffer->name);
        pointer = buffer->size ? gl.glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(buffer->size),
                                                     GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT)
                               : nullptr;
        buffer->cpu_copy = static_cast<uint8_t*>(pointer);
    } else {
        pointer = buffer->cpu_copy;
    }
    buffer->locked = pointer != nullptr;
    return pointer;
}

void RendImpOpenGLMulti::UnlockIndexBuffer(HeapIndexBuffer* handle) {
    if (!handle) return;
    GL::IndexBuffer* buffer = static_cast<GL::IndexBuffer*>(handle);
    BindVertexArray(default_vertex_array);
    BindElementBuffer(buffer->name);
    if (feature_flags & BXGL_FEATURE_BUFFER_MAPPING) {
        if (buffer->cpu_copy) {
            buffer->cpu_copy = nullptr;
            if (!gl.glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER))
                BXI_Print(BX_LOG_WARNING, "OpenGL renderer failed to unmap buffer memory.");
        }
    } else if (buffer->cpu_copy) {
        // Indices need no conversion, so the CPU copy goes up as it is, always in full.
        gl.glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(buffer->size), buffer->cpu_copy);
    }
    buffer->locked = false;
}

// Sends only what differs from the cached state. Turning blending off leaves the cached factors
// and equations alone, because OpenGL keeps them too, so returning to the same mode costs a single
// glEnable.
void RendImpOpenGLMulti::SetBlendMode(int mode) {
    const bool enabled = mode != BX_BLEND_MODE_NONE;
    if (enabled != blend_enabled) {
        if (enabled) gl.glEnable(GL_BLEND);
        else gl.glDisable(GL_BLEND);
        blend_enabled = enabled;
        if (!enabled) return;
    }
    if (!enabled) return;
    const BlendRow& row = kBlendModes[(mode >= 0 && mode < 8) ? mode : 0];
    if (row.source_color != blend_source_color || row.destination_color != blend_destination_color ||
        row.source_alpha != blend_source_alpha || row.destination_alpha != blend_destination_alpha)
        gl.glBlendFuncSeparate(row.source_color, row.destination_color, row.source_alpha, row.destination_alpha);
    if (row.color_equation != blend_color_equation || row.alpha_equation != blend_alpha_equation)
        gl.glBlendEquationSeparate(row.color_equation, row.alpha_equation);
    blend_source_color = row.source_color;
    blend_destination_color = row.destination_color;
    blend_source_alpha = row.source_alpha;
    blend_destination_alpha = row.destination_alpha;
    blend_color_equation = row.color_equation;
    blend_alpha_equation = row.alpha_equation;
}

void RendImpOpenGLMulti::SetDepthTest(bool enabled) {
    if (enabled == depth_test) return;
    if (enabled) gl.glEnable(GL_DEPTH_TEST);
    else gl.glDisable(GL_DEPTH_TEST);
    depth_test = enabled;
}

void RendImpOpenGLMulti::SetDepthFunction(int function) {
    if (function < 0 || function > 7) return;
    GLenum value = kDepthFunctions[function];
    if (value != depth_function) {
        gl.glDepthFunc(value);
        depth_function = value;
    }
}

// The mask also governs depth clears: while it is off, glClear leaves the depth buffer as it was.
// With the depth test disabled OpenGL writes no depth from draws, whatever the mask says.
void RendImpOpenGLMulti::SetDepthWrite(bool enabled) {
    if (enabled == depth_write) return;
    gl.glDepthMask(enabled ? GL_TRUE : GL_FALSE);
    depth_write = enabled;
}

// The colour mask applies to glClear as well as to draws, so a colour clear needs it switched on.
void RendImpOpenGLMulti::SetColorWrite(bool enabled) {
    if (enabled == color_write) return;
    GLboolean value = enabled ? GL_TRUE : GL_FALSE;
    gl.glColorMask(value, value, value, value);
    color_write = enabled;
}

void RendImpOpenGLMulti::SetCullMode(int mode) {
    // The range check relies on none and back being the lowest and highest cull codes.
    if (mode < BX_CULL_MODE_NONE || mode > BX_CULL_MODE_BACK) return;
    const bool enabled = mode != BX_CULL_MODE_NONE;
    if (enabled != cull_enabled) {
        if (enabled) gl.glEnable(GL_CULL_FACE);
        else gl.glDisable(GL_CULL_FACE);
        cull_enabled = enabled;
    }
    // The culled face stays cached while culling is off, since OpenGL keeps it as well.
    if (!enabled) return;
    GLenum face = mode == BX_CULL_MODE_FRONT ? GL_FRONT : GL_BACK;
    if (face != cull_face) {
        gl.glCullFace(face);
        cull_face = face;
    }
}

// The rectangle comes from the top left of the bound target.
void RendImpOpenGLMulti::ApplyScissorBox() {
    // The height of the bound render target is used when there is one, else the window height, or
    // 0 without video.
    const int flip = target_height > 0 ? target_height : (video ? video->height : 0);
    // OpenGL measures from the bottom left, so y is turned over. On a height of 720, a rectangle
    // at y 10 with height 100 starts at 720 - 10 - 100 = 610.
    gl.glScissor(scissor[0], flip - scissor[1] - scissor[3], scissor[2], scissor[3]);
    scissor_flip_height = flip;
}

bool RendImpOpenGLMulti::SetScissorRectangle(int x, int y, int width, int height) {
    // The height is compared along with the rectangle because the same rectangle needs another box
    // on another target: y 10 and height 100 give 610 on a height of 720 but 146 on 256.
    const int flip = target_height > 0 ? target_height : (video ? video->height : 0);
    if (x != scissor[0] || y != scissor[1] || width != scissor[2] || height != scissor[3] ||
        flip != scissor_flip_height) {
        scissor[0] = x;
        scissor[1] = y;
        scissor[2] = width;
        scissor[3] = height;
        ApplyScissorBox();
    }
    // The box is set before the test is enabled and is kept when DisableScissorRectangle turns the
    // test off, so enabling it again with the same rectangle and height needs no glScissor.
    if (!scissor_enabled) {
        gl.glEnable(GL_SCISSOR_TEST);
        scissor_enabled = true;
    }
    return true;
}

void RendImpOpenGLMulti::DisableScissorRectangle() {
    if (!scissor_enabled) return;
    gl.glDisable(GL_SCISSOR_TEST);
    scissor_enabled = false;
}

// Only records the wishes for the unit. OpenGL keeps these settings in the texture and not in the
// unit, so ApplySamplers sends them at draw time, when the bound textures are known.
void RendImpOpenGLMulti::SetTextureFilter(int unit, int minification, int magnification, int mip) {
    if (unit < 0 || unit >= 8) return;
    Sampler& sampler = samplers[unit];
    const bool anisotropic = minification == BX_TEXTURE_FILTER_ANISOTROPIC ||
                             magnification == BX_TEXTURE_FILTER_ANISOTROPIC || mip == BX_TEXTURE_FILTER_ANISOTROPIC;
    // One request for anisotropy among the three filters is enough. A value of 1 switches it off
    // again, and 0, used when the maximum is 0, tells ApplySamplers not to send the parameter.
    sampler.max_anisotropy = anisotropic ? maximum_anisotropy : (maximum_anisotropy != 0 ? 1 : 0);
    sampler.magnification_filter = Filter(magnification);
    sampler.minification_filter = Filter(minification);
    sampler.minification_filter_mipmaps = MipmapFilter(mip);
}

void RendImpOpenGLMulti::SetTextureAddressMode(int unit, int u, int v, int w) {
    if (unit < 0 || unit >= 8) return;
    samplers[unit].wrap_s = AddressMode(u);
    samplers[unit].wrap_t = AddressMode(v);
    samplers[unit].wrap_r = AddressMode(w);
}

// Brings each bound texture into line with the settings of its unit. As the values live in the
// texture, one bound to two units with different settings ends up with those of the higher unit.
void RendImpOpenGLMulti::ApplySamplers() {
    for (int unit = 0; unit < 8; ++unit) {
        GL::Texture* texture = bound_textures[unit];
        if (!texture) continue;
        const Sampler& sampler = samplers[unit];
        const GLenum target = texture->Target();
        auto apply = [&](GLenum parameter, GLint value, auto& applied) {
            // The texture remembers what was last sent to it, so an unchanged value costs neither
            // a unit switch nor an OpenGL call. The unit is made active first because
            // glTexParameteri acts on the texture bound there.
            if (GLint(applied) == value) return;
            ActivateUnit(unit);
            gl.glTexParameteri(target, parameter, value);
            applied = decltype(applied)(value);
        };
        apply(GL_TEXTURE_MAG_FILTER, GLint(sampler.magnification_filter), texture->magnification_filter);
        // A texture without mipmaps must not get a mipmap filter: OpenGL would treat it as
        // incomplete and not sample its image.
        apply(GL_TEXTURE_MIN_FILTER,
              GLint(texture->has_mipmaps ? sampler.minification_filter_mipmaps : sampler.minification_filter),
              texture->minification_filter);
        if (sampler.max_anisotropy > 0) apply(GL_TEXTURE_MAX_ANISOTROPY_EXT, sampler.max_anisotropy, texture->max_anisotropy);
        // Where the context cannot repeat textures whose sides are not powers of two, the
        // requested wrap mode is overridden with clamping.
        const bool clamp = texture->not_power_of_two && !(feature_flags & BXGL_FEATURE_NPOT_ADDRESSING);
        apply(GL_TEXTURE_WRAP_S, GLint(clamp ? GL_CLAMP_TO_EDGE : sampler.wrap_s), texture->wrap_s);
        apply(GL_TEXTURE_WRAP_T, GLint(clamp ? GL_CLAMP_TO_EDGE : sampler.wrap_t), texture->wrap_t);
        texture->wrap_r = sampler.wrap_r;
    }
}

// Common setup of the draw methods: pending shader constants, vertex and index bindings, then
// samplers. It returns false when a buffer is null, and the caller then draws nothing.
bool RendImpOpenGLMulti::PrepareDraw(GL::VertexBuffer* vertices, GL::IndexBuffer* indices) {
    if (!vertices || !indices) return false;
    // The flag marks constants already uploaded, so draws between two changes send them once.
    // Whatever changes the constants has to clear it.
    if (current_shader && !(current_shader->flags & SHADER_FLAG_CONSTANTS_IN_STEP)) {
        UploadConstants(&current_shader->constants[SHADER_CONSTANTS_VERTEX]);
        UploadConstants(&current_shader->constants[SHADER_CONSTANTS_GENERAL]);
        UploadConstants(&current_shader->constants[SHADER_CONSTANTS_PIXEL]);
        current_shader->flags |= SHADER_FLAG_CONSTANTS_IN_STEP;
    }
    if (vertices->keep_attributes) {
        BindVertexArray(default_vertex_array);
        // Must come before the loop, because each glVertexAttribPointer call takes its data from
        // the array buffer bound at that time.
        BindArrayBuffer(vertices->name);
        for (int i = 0; i < vertices->attribute_count; ++i) {
            const GL::VertexAttribute& a = vertices->attributes[i];
            gl.glVertexAttribPointer(a.slot, a.size, a.type, a.normalised, vertices->stride,
                                     reinterpret_cast<const void*>(intptr_t(a.offset)));
            gl.glEnableVertexAttribArray(a.slot);
        }
        BindElementBuffer(indices->name);
    } else {
        BindVertexArray(vertices->vertex_array);
        // The vertex array keeps its element buffer between draws, so binding is needed only when
        // this vertex buffer was last drawn with another index buffer. BindElementBuffer stores it
        // in the vertex array bound just above.
        if (indices->serial != vertices->element_buffer) {
            BindElementBuffer(indices->name);
            vertices->element_buffer = indices->serial;
        }
    }
    ApplySamplers();
    return true;
}

void RendImpOpenGLMulti::DrawIndexedTriangles(HeapVertexBuffer* vertices, int, HeapIndexBuffer* indices,
                                              int triangle_count, int first_index) {
    if (!PrepareDraw(static_cast<GL::VertexBuffer*>(vertices), static_cast<GL::IndexBuffer*>(indices))) return;
    // With an element buffer bound, the last argument is a byte offset: first index 30 starts at
    // byte 60. The index is widened before doubling so that large values do not overflow int.
    gl.glDrawElements(GL_TRIANGLES, triangle_count * 3, GL_UNSIGNED_SHORT,
                      reinterpret_cast<const void*>(intptr_t(first_index) * 2));
}

void RendImpOpenGLMulti::DrawIndexedLines(HeapVertexBuffer* vertices, HeapIndexBuffer* indices, int line_count) {
    if (!PrepareDraw(static_cast<GL::VertexBuffer*>(vertices), static_cast<GL::IndexBuffer*>(indices))) return;
    // Two indices for each line, read from the start of the index buffer: 12 lines use 24 indices.
    gl.glDrawElements(GL_LINES, line_count * 2, GL_UNSIGNED_SHORT, nullptr);
}

void RendImpOpenGLMulti::DrawIndexedTrianglesInstanced(HeapVertexBuffer* vertices, int, HeapIndexBuffer* indices,
                                                       int triangle_count, int instance_count) {
    if (!PrepareDraw(static_cast<GL::VertexBuffer*>(vertices), static_cast<GL::IndexBuffer*>(indices))) return;
    // Draws from index 0, as there is no first-index parameter. The attributes have no
    // per-instance step, so each instance reads the same vertices and only the shader can tell
    // them apart.
    gl.glDrawElementsInstanced(GL_TRIANGLES, triangle_count * 3, GL_UNSIGNED_SHORT, nullptr, instance_count);
}
