// RendImpDirect3D11: vertex and index buffers, input layouts, shader objects and constants.
//
// Rules:
// - Usage bit 0 makes a dynamic buffer written by mapping with discard; bit 2 keeps a CPU copy
//   uploaded at unlock; a buffer with neither cannot be locked.
// - The CPU copy keeps the program's bytes: colours for a device without B, G, R, A vertex
//   colours are swapped into a separate upload copy.
// - Buffer frees and shader creation use only the device (they may run on other threads when
//   the driver creates concurrently); everything that touches the context stays on the main
//   thread.
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "graphics/core/vertex_format.h"
#include "renderer/d3d11/d3d11_renderer.h"

namespace {

template <typename T>
void Release(T*& object) {
    // Null is accepted and the pointer is cleared afterwards, so a second call on the same pointer
    // does nothing. This lets clean-up code run over members that were never created.
    if (object) object->Release();
    object = nullptr;
}

// Creates a buffer of size bytes for the usage bits.
ID3D11Buffer* CreateBuffer(ID3D11Device* device, uint32_t size, int usage, UINT bind, UINT stride) {
    D3D11_BUFFER_DESC description = {};
    description.ByteWidth = size;
    if (usage & BXD3D_USAGE_DYNAMIC) {
        description.Usage = D3D11_USAGE_DYNAMIC;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    } else {
        description.Usage = D3D11_USAGE_DEFAULT;
    }
    description.BindFlags = bind;
    description.StructureByteStride = stride;
    ID3D11Buffer* buffer = nullptr;
    // A size of 0 is refused before the device is asked, so a vertex or index count of 0 ends in
    // the caller's failure popup.
    if (size == 0 || FAILED(device->CreateBuffer(&description, nullptr, &buffer))) return nullptr;
    return buffer;
}

// Writes bytes into the buffer: a dynamic buffer cannot take UpdateSubresource.
void Upload(ID3D11DeviceContext* context, ID3D11Buffer* buffer, int usage, const void* bytes, uint32_t size) {
    if (usage & BXD3D_USAGE_DYNAMIC) {
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        // When mapping fails the upload is dropped and the caller is not told.
        if (FAILED(context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) return;
        std::memcpy(mapped.pData, bytes, size);
        context->Unmap(buffer, 0);
    } else {
        // The null box means the whole buffer, so bytes must cover its full width; size is not
        // used on this path.
        context->UpdateSubresource(buffer, 0, nullptr, bytes, 0, 0);
    }
}

// Locks a buffer: its CPU copy (made on first use), or a dynamic buffer's memory mapped with
// discard; anything else cannot be locked (the popup, null).
template <typename Buffer>
void* LockBuffer(ID3D11DeviceContext* context, Buffer* buffer, const char* failure) {
    // The CPU copy is tested first, so a buffer with both bits (usage 5) is locked through its
    // copy and mapped only in Upload, at unlock.
    if (buffer->usage & BXD3D_USAGE_CPU_COPY) {
        // Zeroed, so bytes the program has not yet written go up as 0. At least one byte is
        // requested, so null can only mean that memory ran out. The copy outlives the unlock, and
        // a later lock may change just a part of it.
        if (!buffer->cpu_copy) buffer->cpu_copy = static_cast<uint8_t*>(std::calloc(buffer->size ? buffer->size : 1, 1));
        if (!buffer->cpu_copy) {
            BXI_Popup(BX_LOG_ERROR, "%s", failure);
            return nullptr;
        }
        buffer->data = buffer->cpu_copy;
        buffer->locked_pointer = buffer->cpu_copy;
        buffer->locked = true;
        return buffer->cpu_copy;
    }
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // The usage is tested before the map, so Map is never tried on a buffer without CPU access.
    // Discard leaves the old contents undefined: the caller has to write everything it will draw
    // from.
    if (!(buffer->usage & BXD3D_USAGE_DYNAMIC) ||
        FAILED(context->Map(buffer->buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        BXI_Popup(BX_LOG_ERROR, "%s", failure);
        return nullptr;
    }
    buffer->locked_pointer = mapped.pData;
    buffer->locked = true;
    return mapped.pData;
}

}  // namespace

HeapVertexBuffer* RendImpDirect3D11::CreateVertexBuffer(int format, int vertex_count, int usage) {
    if (!device || vertex_count < 0) return nullptr;
    const uint32_t stride = uint32_t(BXI_GetVertexFormatStride(format));
    // Worked out in 64 bits so that a large count cannot wrap: 70,000,000 vertices of 64 bytes are
    // 4,480,000,000 bytes, which in 32 bits would become 185,032,704 and give a buffer far too
    // small. Anything above UINT32_MAX is refused instead.
    const uint64_t size = uint64_t(vertex_count) * stride;
    ID3D11Buffer* object = size <= UINT32_MAX ? CreateBuffer(device, uint32_t(size), usage, D3D11_BIND_VERTEX_BUFFER, stride)
                                              : nullptr;
    if (!object) {
        BXI_Popup(BX_LOG_ERROR, "D3D11 renderer failed to create a vertex buffer.");
        return nullptr;
    }
    D3D::VertexBuffer* buffer = new D3D::VertexBuffer;
    buffer->buffer = object;
    buffer->size = uint32_t(size);
    buffer->vertex_count = vertex_count;
    buffer->vertex_format = format;
    buffer->usage = usage;
    return buffer;
}

void RendImpDirect3D11::FreeVertexBuffer(HeapVertexBuffer* handle) {
    if (!handle) return;
    // The handle is cast back to the type CreateVertexBuffer allocated, so that delete works on
    // the whole object. The two copies may still be null, which free accepts.
    D3D::VertexBuffer* buffer = static_cast<D3D::VertexBuffer*>(handle);
    std::free(buffer->cpu_copy);
    std::free(buffer->upload_copy);
    Release(buffer->buffer);
    delete buffer;
}

void* RendImpDirect3D11::LockVertexBuffer(HeapVertexBuffer* handle) {
    if (!context || !handle) return nullptr;
    return LockBuffer(context, static_cast<D3D::VertexBuffer*>(handle), "D3D11 renderer failed to lock a vertex buffer.");
}

void RendImpDirect3D11::UnlockVertexBuffer(HeapVertexBuffer* handle) {
    if (!context || !handle) return;
    D3D::VertexBuffer* buffer = static_cast<D3D::VertexBuffer*>(handle);
    // An unlock without a successful lock stops here; otherwise it would unmap a buffer that is
    // not mapped.
    if (!buffer->locked) return;
    const uint32_t stride = uint32_t(BXI_GetVertexFormatStride(buffer->vertex_format));
    // A negative offset turns the swap off. A device that takes B, G, R, A vertex colours gets -1
    // whatever the format.
    const int color_offset = (device_flags & BXD3D_DEVICE_BGRA_VERTEX_COLORS) ? -1 : BXD3D_GetColorOffset(buffer->vertex_format);
    buffer->locked = false;
    if (buffer->usage & BXD3D_USAGE_CPU_COPY) {
        const uint8_t* bytes = buffer->cpu_copy;
        if (color_offset >= 0) {
            if (!buffer->upload_copy) buffer->upload_copy = static_cast<uint8_t*>(std::malloc(buffer->size ? buffer->size : 1));
            if (buffer->upload_copy) {
                // Swapping inside the CPU copy would turn the colours round again at each unlock,
                // because that copy is kept between locks. The upload copy is filled afresh from
                // it each time and its memory is reused.
                BXD3D_CopySwappingColors(buffer->upload_copy, buffer->cpu_copy, buffer->vertex_count, stride, color_offset);
                bytes = buffer->upload_copy;
            }
        }
        buffer->locked_pointer = nullptr;
        Upload(context, buffer->buffer, buffer->usage, bytes, buffer->size);
        return;
    }
    // Mapped with discard: the memory is the device's, written whole by the program each lock.
    if (color_offset >= 0 && buffer->locked_pointer) {
        uint8_t* mapped = static_cast<uint8_t*>(buffer->locked_pointer);
        // Source and target are the same memory, since no copy is kept here. It has to happen
        // before Unmap, after which the mapped pointer is no longer valid.
        BXD3D_CopySwappingColors(mapped, mapped, buffer->vertex_count, stride, color_offset);
    }
    buffer->locked_pointer = nullptr;
    context->Unmap(buffer->buffer, 0);
}

HeapIndexBuffer* RendImpDirect3D11::CreateIndexBuffer(int index_count, int usage) {
    if (!device || index_count < 0) return nullptr;
    // Indices are 16 bits wide, so 36 indices take 72 bytes. The largest int count gives
    // 4,294,967,294 bytes, which still fits in 32 bits.
    const uint64_t size = uint64_t(index_count) * 2;
    ID3D11Buffer* object =
        size <= UINT32_MAX ? CreateBuffer(device, uint32_t(size), usage, D3D11_BIND_INDEX_BUFFER, 2) : nullptr;
    if (!object) {
        BXI_Popup(BX_LOG_ERROR, "D3D11 renderer failed to create an index buffer.");
        return nullptr;
    }
    D3D::IndexBuffer* buffer = new D3D::IndexBuffer;
    buffer->buffer = object;
    buffer->size = uint32_t(size);
    buffer->index_count = index_count;
    buffer->usage = usage;
    return buffer;
}

void RendImpDirect3D11::FreeIndexBuffer(HeapIndexBuffer* handle) {
    if (!handle) return;
    D3D::IndexBuffer* buffer = static_cast<D3D::IndexBuffer*>(handle);
    std::free(buffer->cpu_copy);
    Release(buffer->buffer);
    delete buffer;
}

void* RendImpDirect3D11::LockIndexBuffer(HeapIndexBuffer* handle) {
    if (!context || !handle) return nullptr;
    return LockBuffer(context, static_cast<D3D::IndexBuffer*>(handle), "D3D11 renderer failed to lock an index buffer.");
}

// Works as the vertex unlock does but without colours to swap, so the CPU copy goes up as it is.
void RendImpDirect3D11::UnlockIndexBuffer(HeapIndexBuffer* handle) {
    if (!context || !handle) return;
    D3D::IndexBuffer* buffer = static_cast<D3D::IndexBuffer*>(handle);
    if (!buffer->locked) return;
    buffer->locked = false;
    buffer->locked_pointer = nullptr;
    if (buffer->usage & BXD3D_USAGE_CPU_COPY)
        Upload(context, buffer->buffer, buffer->usage, buffer->cpu_copy, buffer->size);
    else
        context->Unmap(buffer->buffer, 0);
}

// Builds the vertex shader, the input layout, the pixel shader and the constant buffers in that
// order. The record receives its handle only when all of them exist, so a failure leaves the
// handle as it was.
bool RendImpDirect3D11::CreateShader(ShaderRecord* shader, const ShaderTool::ShaderDescription*, BXByteBuffer* code) {
    if (!device || !shader || !code) return false;
    const char* name = shader->name ? shader->name : "";
    const BXByteBuffer& vertex_code = code[SHADER_STAGE_VERTEX];
    const BXByteBuffer& pixel_code = code[SHADER_STAGE_PIXEL];
    D3D::Program* program = new D3D::Program;
    // Can run after any step, because Release skips members that are still null. Each failing step
    // clears its own pointer first, so nothing left there by the failed call is released.
    auto fail = [program]() {
        Release(program->pixel_constants);
        Release(program->vertex_constants);
        Release(program->pixel_shader);
        Release(program->input_layout);
        Release(program->vertex_shader);
        delete program;
        return false;
    };
    // Missing or empty code counts as a failed shader without asking the device.
    if (!vertex_code.data || vertex_code.length <= 0 ||
        FAILED(device->CreateVertexShader(vertex_code.data, SIZE_T(vertex_code.length), nullptr,
                                          &program->vertex_shader))) {
        program->vertex_shader = nullptr;
        BXI_Print(BX_LOG_WARNING, "D3D11 renderer failed to create vertex shader '%s'.", name);
        return fail();
    }
    // Both arrays hold nine entries, so a vertex format must not produce more elements than that.
    BXD3DInputElement elements[9];
    const int count = BXD3D_BuildInputElements(shader->vertex_format,
                                                (device_flags & BXD3D_DEVICE_BGRA_VERTEX_COLORS) != 0, elements, nullptr);
    D3D11_INPUT_ELEMENT_DESC descriptions[9] = {};
    for (int i = 0; i < count; ++i)
        descriptions[i] = D3D11_INPUT_ELEMENT_DESC{elements[i].semantic, elements[i].semantic_index,
                                                   DXGI_FORMAT(elements[i].format), 0, elements[i].offset,
                                                   D3D11_INPUT_PER_VERTEX_DATA, 0};
    // Direct3D checks the layout against the input signature in the vertex shader's bytecode,
    // which is why that code is passed again here.
    if (FAILED(device->CreateInputLayout(descriptions, UINT(count), vertex_code.data, SIZE_T(vertex_code.length),
                                         &program->input_layout))) {
        program->input_layout = nullptr;
        BXI_Print(BX_LOG_WARNING, "D3D11 renderer failed to create an input layout.");
        return fail();
    }
    if (!pixel_code.data || pixel_code.length <= 0 ||
        FAILED(device->CreatePixelShader(pixel_code.data, SIZE_T(pixel_code.length), nullptr, &program->pixel_shader))) {
        program->pixel_shader = nullptr;
        BXI_Print(BX_LOG_WARNING, "D3D11 renderer failed to create pixel shader '%s'.", name);
        return fail();
    }
    struct ConstantBlock {
        const ShaderConstantSet* set;
        ID3D11Buffer** buffer;
        const char* message;
    } blocks[2] = {
        {&shader->constants[SHADER_CONSTANTS_VERTEX], &program->vertex_constants,
         "D3D11 renderer failed to create a vertex constant buffer."},
        {&shader->constants[SHADER_CONSTANTS_PIXEL], &program->pixel_constants,
         "D3D11 renderer failed to create a pixel constant buffer."},
    };
    // Each stage's buffer holds its own block and then the general one.
    const int32_t general = shader->constants[SHADER_CONSTANTS_GENERAL].values_size;
    for (const ConstantBlock& block : blocks) {
        // A vertex block of 64 bytes with a general block of 32 needs 96. A pixel stage without a
        // block of its own still gets 32 for the general one.
        const int32_t size = (block.set->values_size > 0 ? block.set->values_size : 0) + (general > 0 ? general : 0);
        // A stage with no constants at all gets no buffer, and UploadConstants returns early on a
        // null one.
        if (size < 1) continue;
        D3D11_BUFFER_DESC description = {};
        // Direct3D 11 accepts a constant buffer only when its width is a multiple of 16 bytes.
        description.ByteWidth = BXD3D_GetConstantBufferSize(uint32_t(size));
        description.Usage = D3D11_USAGE_DYNAMIC;
        description.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        if (FAILED(device->CreateBuffer(&description, nullptr, block.buffer))) {
            *block.buffer = nullptr;
            BXI_Print(BX_LOG_ERROR, "%s", block.message);
            return fail();
        }
    }
    shader->renderer_handle = program;
    return true;
}

void RendImpDirect3D11::FreeShader(ShaderRecord* shader) {
    if (!device || !shader || !shader->renderer_handle) return;
    // Cleared so that current_shader does not point to a shader whose program is gone. The context
    // is not touched: it holds its own references to whatever is still bound.
    if (current_shader == shader) current_shader = nullptr;
    D3D::Program* program = static_cast<D3D::Program*>(shader->renderer_handle);
    Release(program->pixel_constants);
    Release(program->vertex_constants);
    Release(program->pixel_shader);
    Release(program->input_layout);
    Release(program->vertex_shader);
    delete program;
    shader->renderer_handle = nullptr;
}

void RendImpDirect3D11::SetShader(ShaderRecord* shader) {
    if (!device) return;
    // Recorded even for null or for a shader without a program. In those cases the stages and
    // layout bound before stay in the pipeline.
    current_shader = shader;
    if (!shader || !shader->renderer_handle) return;
    D3D::Program* program = static_cast<D3D::Program*>(shader->renderer_handle);
    context->VSSetShader(program->vertex_shader, nullptr, 0);
    context->PSSetShader(program->pixel_shader, nullptr, 0);
    context->IASetInputLayout(program->input_layout);
}

// Fills one stage's buffer with its own block followed directly by the general one, the order
// CreateShader sized it for. With 64 and 32 bytes, the general block starts at byte 64. Discard
// drops the old contents, so both blocks are written on every call. The sizes must not have grown
// since the shader was created, or the copies would run past the buffer.
void RendImpDirect3D11::UploadConstants(const ShaderConstantSet* set, const ShaderConstantSet* general,
                                        ID3D11Buffer* buffer) {
    const size_t own = set && set->values && set->values_size > 0 ? size_t(set->values_size) : 0;
    const size_t shared = general && general->values && general->values_size > 0 ? size_t(general->values_size) : 0;
    if (!context || !buffer || own + shared == 0) return;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (FAILED(context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        BXI_Popup(BX_LOG_ERROR, "D3D11 Failed to lock constant buffer.");
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(mapped.pData);
    if (own) std::memcpy(out, set->values, own);
    if (shared) std::memcpy(out + own, general->values, shared);
    context->Unmap(buffer, 0);
}
