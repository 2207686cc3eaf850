// RendImpDirect3D11: the fixed state objects (made once at initialisation, then selected),
// the lazily rebuilt depth-stencil state, and drawing.
#include <cfloat>
#include <cstdio>

#include "base/report.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/vertex_format.h"
#include "renderer/d3d11/d3d11_error_codes.h"
#include "renderer/d3d11/d3d11_renderer.h"

namespace {

// The uint32_t parameters convert both enumerations to one type, so values of unrelated
// enumerations can be compared in a constant expression.
constexpr bool Same(uint32_t a, uint32_t b) { return a == b; }

// Takes the pointer by reference and clears it, so a second call on the same pointer does nothing.
// Null is accepted.
template <typename T>
void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

// The portable tables write these values as numbers.
static_assert(Same(BXD3D_FILTER_MIN_MAG_MIP_POINT, D3D11_FILTER_MIN_MAG_MIP_POINT) &&
                  Same(BXD3D_FILTER_MIN_MAG_POINT_MIP_LINEAR, D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR) &&
                  Same(BXD3D_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT, D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT) &&
                  Same(BXD3D_FILTER_MIN_POINT_MAG_MIP_LINEAR, D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR) &&
                  Same(BXD3D_FILTER_MIN_LINEAR_MAG_MIP_POINT, D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT) &&
                  Same(BXD3D_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR, D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR) &&
                  Same(BXD3D_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT) &&
                  Same(BXD3D_FILTER_MIN_MAG_MIP_LINEAR, D3D11_FILTER_MIN_MAG_MIP_LINEAR) &&
                  Same(BXD3D_FILTER_ANISOTROPIC, D3D11_FILTER_ANISOTROPIC),
              "filters");
// BXD3D_GetDepthComparison computes the comparisons by adding to NEVER, so checking NEVER and
// ALWAYS pins both ends of that range.
static_assert(Same(BXD3D_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_WRAP) &&
                  Same(BXD3D_ADDRESS_MIRROR, D3D11_TEXTURE_ADDRESS_MIRROR) &&
                  Same(BXD3D_ADDRESS_CLAMP, D3D11_TEXTURE_ADDRESS_CLAMP) && Same(BXD3D_CULL_NONE, D3D11_CULL_NONE) &&
                  Same(BXD3D_CULL_FRONT, D3D11_CULL_FRONT) && Same(BXD3D_CULL_BACK, D3D11_CULL_BACK) &&
                  Same(BXD3D_COMPARISON_NEVER, D3D11_COMPARISON_NEVER) &&
                  Same(BXD3D_COMPARISON_LESS, D3D11_COMPARISON_LESS) &&
                  Same(BXD3D_COMPARISON_ALWAYS, D3D11_COMPARISON_ALWAYS),
              "addresses, culling, comparisons");
// CreateStateObjects casts these numbers straight to D3D11_BLEND and D3D11_BLEND_OP, so a mismatch
// would otherwise select a wrong factor silently.
static_assert(Same(BXD3D_BLEND_ZERO, D3D11_BLEND_ZERO) && Same(BXD3D_BLEND_ONE, D3D11_BLEND_ONE) &&
                  Same(BXD3D_BLEND_SRC_COLOR, D3D11_BLEND_SRC_COLOR) &&
                  Same(BXD3D_BLEND_SRC_ALPHA, D3D11_BLEND_SRC_ALPHA) &&
                  Same(BXD3D_BLEND_INV_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA) &&
                  Same(BXD3D_BLEND_DEST_COLOR, D3D11_BLEND_DEST_COLOR) &&
                  Same(BXD3D_BLEND_OP_ADD, D3D11_BLEND_OP_ADD) &&
                  Same(BXD3D_BLEND_OP_REV_SUBTRACT, D3D11_BLEND_OP_REV_SUBTRACT),
              "blending");

// Creates 6 rasterizer states, 243 samplers, one depth-stencil state and 16 blend states, binding
// none of them. The first failure is reported with the settings that caused it and ends the
// function with false; objects made before it stay in their members. The device and feature_level
// must be set beforehand, and so must the depth settings, since the depth-stencil state is built
// from their current values.
bool RendImpDirect3D11::CreateStateObjects() {
    char detail[256];
    for (int scissor = 0; scissor < 2; ++scissor) {
        for (int cull = BX_CULL_MODE_NONE; cull <= BX_CULL_MODE_BACK; ++cull) {
            D3D11_RASTERIZER_DESC description = {};
            description.FillMode = D3D11_FILL_SOLID;
            description.CullMode = D3D11_CULL_MODE(BXD3D_GetCullMode(cull));
            // Triangles wound clockwise on screen count as front faces, which decides what the
            // front and back cull codes remove.
            description.FrontCounterClockwise = FALSE;
            // Has to be set explicitly, because the zeroed description would switch depth clipping
            // off.
            description.DepthClipEnable = TRUE;
            description.ScissorEnable = scissor ? TRUE : FALSE;
            // A reference to the array slot, so creation writes straight into it. The slot comes
            // from the same function that selects the state later, which keeps both numberings
            // equal.
            ID3D11RasterizerState*& state = rasterizer_states[BXD3D_GetRasterizerIndex(cull, scissor != 0)];
            HRESULT result;
            // With the 11.1 device the state is made through the newer interface, then stored as
            // the base interface so that the array holds one type. Fields not copied here keep
            // their zero values.
            if (device1) {
                D3D11_RASTERIZER_DESC1 description1 = {};
                description1.FillMode = description.FillMode;
                description1.CullMode = description.CullMode;
                description1.FrontCounterClockwise = description.FrontCounterClockwise;
                description1.DepthClipEnable = description.DepthClipEnable;
                description1.ScissorEnable = description.ScissorEnable;
                ID3D11RasterizerState1* state1 = nullptr;
                result = device1->CreateRasterizerState1(&description1, &state1);
                if (SUCCEEDED(result)) {
                    // QueryInterface adds a reference for the slot, so releasing state1 afterwards
                    // leaves the slot as the one owner. Its result replaces the creation result,
                    // so a failed query reaches the same error branch.
                    result = state1->QueryInterface(__uuidof(ID3D11RasterizerState), reinterpret_cast<void**>(&state));
                    state1->Release();
                }
            } else {
                result = device->CreateRasterizerState(&description, &state);
            }
            if (FAILED(result)) {
                state = nullptr;
                std::snprintf(detail, sizeof(detail), "CullMode = %i\nScissorEnable = %i", int(description.CullMode),
                              scissor);
                ReportError(BXD3D_ERROR_CREATE_RASTERIZER_STATE, result, detail);
                return false;
            }
        }
    }

    // Runs one step past the filter combinations: step 8 is the anisotropic block, which lands at
    // index 216 and up, where BXD3D_GetSamplerIndex looks for it.
    for (int filter = 0; filter <= BXD3D_FILTER_COMBINATIONS; ++filter) {
        const bool anisotropic = filter == BXD3D_FILTER_COMBINATIONS;
        for (int address = 0; address < BXD3D_ADDRESS_COMBINATIONS; ++address) {
            D3D11_SAMPLER_DESC description = {};
            description.Filter = D3D11_FILTER(anisotropic ? BXD3D_FILTER_ANISOTROPIC : BXD3D_GetFilter(filter));
            // Reverses BXD3D_GetAddressIndex, adding 1 because codes start at 1. Address 15 gives
            // 15 / 9 + 1 = 2 for U, 15 / 3 % 3 + 1 = 3 for V and 15 % 3 + 1 = 1 for W.
            description.AddressU = D3D11_TEXTURE_ADDRESS_MODE(BXD3D_GetAddressMode(address / 9 + 1));
            description.AddressV = D3D11_TEXTURE_ADDRESS_MODE(BXD3D_GetAddressMode(address / 3 % 3 + 1));
            description.AddressW = D3D11_TEXTURE_ADDRESS_MODE(BXD3D_GetAddressMode(address % 3 + 1));
            description.MipLODBias = 0.0f;
            // Only the anisotropic filter reads this value, so the others leave it at 0.
            description.MaxAnisotropy = anisotropic ? BXD3D_GetMaximumAnisotropy(feature_level) : 0;
            description.ComparisonFunc = D3D11_COMPARISON_NEVER;
            description.MinLOD = 0.0f;
            // Sets no upper limit on the mipmap level, so the whole chain of a texture can be
            // used. The zeroed default would hold sampling at the largest level.
            description.MaxLOD = FLT_MAX;
            ID3D11SamplerState*& sampler = samplers[filter * BXD3D_ADDRESS_COMBINATIONS + address];
            const HRESULT result = device->CreateSamplerState(&description, &sampler);
            if (FAILED(result)) {
                sampler = nullptr;
                std::snprintf(detail, sizeof(detail), "Filter = %i\nAddressU/V/W = %i/%i/%i\nMaxAnisotropy = %u",
                              int(description.Filter), int(description.AddressU), int(description.AddressV),
                              int(description.AddressW), unsigned(description.MaxAnisotropy));
                ReportError(BXD3D_ERROR_CREATE_SAMPLER_STATE, result, detail);
                return false;
            }
        }
    }

    if (!CreateDepthStencilState(&depth_stencil_state)) return false;
    // The state now matches the depth members, so PrepareDraw leaves it alone until one of the
    // depth setters clears this flag.
    depth_state_valid = true;

    // Direct3D keeps the colour write mask inside the blend state, so each mode is made twice:
    // column 0 with writing off and column 1 with it on. SetBlendMode picks the column from
    // color_write.
    for (int write = 0; write < 2; ++write) {
        for (int mode = 1; mode < BXD3D_BLEND_MODES; ++mode) {
            BXD3DBlendDescription rule;
            // The answer needs no check, because the loop stays within modes 1 to 8 and rule is
            // therefore always filled.
            BXD3D_GetBlendDescription(mode, &rule);
            D3D11_BLEND_DESC description = {};
            description.AlphaToCoverageEnable = FALSE;
            // With independent blending off, the entry for render target 0 applies to all bound
            // targets, so filling that one is enough.
            description.IndependentBlendEnable = FALSE;
            D3D11_RENDER_TARGET_BLEND_DESC& target = description.RenderTarget[0];
            target.BlendEnable = rule.enable ? TRUE : FALSE;
            target.SrcBlend = D3D11_BLEND(rule.source);
            target.DestBlend = D3D11_BLEND(rule.destination);
            target.BlendOp = D3D11_BLEND_OP(rule.operation);
            target.SrcBlendAlpha = D3D11_BLEND(rule.source_alpha);
            target.DestBlendAlpha = D3D11_BLEND(rule.destination_alpha);
            target.BlendOpAlpha = D3D11_BLEND_OP(rule.operation_alpha);
            // A mask of 0 holds back alpha as well as the three colours. Depth writing is governed
            // separately by the depth-stencil state.
            target.RenderTargetWriteMask = write ? D3D11_COLOR_WRITE_ENABLE_ALL : 0;
            const HRESULT result = device->CreateBlendState(&description, &blend_states[mode][write]);
            if (FAILED(result)) {
                blend_states[mode][write] = nullptr;
                std::snprintf(detail, sizeof(detail), mode <= 2 ? "Blend = %i\nColor write = %s" : "Blend = %i\nColor = %s",
                              mode, write ? "true" : "false");
                ReportError(BXD3D_ERROR_CREATE_BLEND_STATE, result, detail);
                return false;
            }
        }
    }
    return true;
}

// Builds a state from depth_test, depth_write and depth_function as they stand. The caller owns
// the object in out; on failure the error is reported and out is null.
bool RendImpDirect3D11::CreateDepthStencilState(ID3D11DepthStencilState** out) {
    D3D11_DEPTH_STENCIL_DESC description = {};
    description.DepthEnable = depth_test ? TRUE : FALSE;
    description.DepthWriteMask = depth_write ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO;
    description.DepthFunc = D3D11_COMPARISON_FUNC(BXD3D_GetDepthComparison(depth_function));
    // Stencil testing stays off, so the reference value 0 passed when the state is bound has no
    // effect.
    description.StencilEnable = FALSE;
    const HRESULT result = device->CreateDepthStencilState(&description, out);
    if (FAILED(result)) {
        *out = nullptr;
        char detail[64];
        std::snprintf(detail, sizeof(detail), "DepthFunc = %i", int(description.DepthFunc));
        ReportError(BXD3D_ERROR_CREATE_DEPTH_STENCIL_STATE, result, detail);
        return false;
    }
    return true;
}

// Creates the new state before letting go of the old one, so a failure leaves the previous state
// both owned and bound.
void RendImpDirect3D11::RebuildDepthStencilState() {
    ID3D11DepthStencilState* state = nullptr;
    if (CreateDepthStencilState(&state)) {
        Release(depth_stencil_state);
        depth_stencil_state = state;
        context->OMSetDepthStencilState(depth_stencil_state, 0);
    }
    // Set after a failure too, so a refused description is reported once and not again at each
    // draw. The next attempt follows the next change of a depth setting.
    depth_state_valid = true;
}

// The cull mode is not kept in this class. The scissor functions ask the graphics state for it
// because they have to select a rasterizer state that combines both settings.
int RendImpDirect3D11::CurrentCullMode() { return BX_Graphics_GetRenderStatei(BX_RENDER_STATE_CULL_MODE); }

void RendImpDirect3D11::SetCullMode(int mode) {
    if (!context) return;
    const int index = BXD3D_GetRasterizerIndex(mode, scissor_enabled);
    // Culling and scissoring share one Direct3D object, so the index also carries the current
    // scissor setting. An unknown mode leaves the bound state as it is.
    if (index >= 0) context->RSSetState(rasterizer_states[index]);
}

bool RendImpDirect3D11::SetScissorRectangle(int x, int y, int width, int height) {
    if (!device) return false;
    // Remembered so that a later SetCullMode picks from the scissor group and does not switch the
    // scissor off.
    scissor_enabled = true;
    const int index = BXD3D_GetRasterizerIndex(CurrentCullMode(), true);
    // An unknown cull mode falls back to no culling, so the scissor still takes effect.
    context->RSSetState(rasterizer_states[index >= 0 ? index : BXD3D_GetRasterizerIndex(BX_CULL_MODE_NONE, true)]);
    const BXD3DRectangle rectangle = BXD3D_GetScissorRectangle(x, y, width, height);
    // Direct3D wants edges here, not a width and height; BXD3D_GetScissorRectangle has already
    // done the sum.
    const D3D11_RECT rect = {LONG(rectangle.left), LONG(rectangle.top), LONG(rectangle.right), LONG(rectangle.bottom)};
    context->RSSetScissorRects(1, &rect);
    return true;
}

void RendImpDirect3D11::DisableScissorRectangle() {
    if (!device) return;
    const int index = BXD3D_GetRasterizerIndex(CurrentCullMode(), false);
    // Choosing a state without ScissorEnable is enough. The rectangle stays set in the context but
    // is ignored.
    context->RSSetState(rasterizer_states[index >= 0 ? index : BXD3D_GetRasterizerIndex(BX_CULL_MODE_NONE, false)]);
    scissor_enabled = false;
}

// Looks up the ready-made sampler for the unit's filter and address codes together. Bad codes were
// mapped to valid ones by the index function, so the index stays within 0 to 242; the unit number
// must already have been checked by the caller.
void RendImpDirect3D11::ApplySampler(int unit) {
    const Unit& u = units[unit];
    const int index = BXD3D_GetSamplerIndex(u.filter[0], u.filter[1], u.filter[2], u.address[0], u.address[1],
                                            u.address[2]);
    // Without a context or a sampler nothing is bound, but the codes stay stored in the unit for
    // the next call.
    if (context && samplers[index]) context->PSSetSamplers(UINT(unit), 1, &samplers[index]);
}

// A Direct3D sampler joins filtering and addressing, so this stores its half and ApplySampler
// combines it with the addresses already set for the unit.
void RendImpDirect3D11::SetTextureFilter(int unit, int minification, int magnification, int mip) {
    if (unit < 0 || unit >= 8) return;
    units[unit].filter[0] = minification;
    units[unit].filter[1] = magnification;
    units[unit].filter[2] = mip;
    ApplySampler(unit);
}

// The counterpart of SetTextureFilter: it replaces the addresses and keeps the unit's filters.
// Units outside 0 to 7 are ignored.
void RendImpDirect3D11::SetTextureAddressMode(int unit, int u, int v, int w) {
    if (unit < 0 || unit >= 8) return;
    units[unit].address[0] = u;
    units[unit].address[1] = v;
    units[unit].address[2] = w;
    ApplySampler(unit);
}

void RendImpDirect3D11::SetBlendMode(int mode) {
    if (!context || mode < 1 || mode >= BXD3D_BLEND_MODES) return;
    ID3D11BlendState* state = blend_states[mode][color_write ? 1 : 0];
    // None of the modes uses the blend factor, so null is enough, and the full mask lets every
    // sample through.
    if (state) context->OMSetBlendState(state, nullptr, 0xFFFFFFFFu);
}

// Write access is part of the blend state, so the current mode is selected again to switch
// columns. Without a context only the flag is recorded, and a later SetBlendMode honours it.
void RendImpDirect3D11::SetColorWrite(bool enabled) {
    color_write = enabled;
    SetBlendMode(BX_Graphics_GetBlendMode());
}

// Only marks the state as stale. The object is rebuilt at the next draw, so several depth changes
// between two draws cost one rebuild, and an unchanged value costs none.
void RendImpDirect3D11::SetDepthTest(bool enabled) {
    if (enabled == depth_test) return;
    depth_test = enabled;
    depth_state_valid = false;
}

void RendImpDirect3D11::SetDepthWrite(bool enabled) {
    if (enabled == depth_write) return;
    depth_write = enabled;
    depth_state_valid = false;
}

// Has no test for an equal value, so each call leads to a rebuild at the next draw. Codes out of
// range are stored as given and become LESS when the state is built.
void RendImpDirect3D11::SetDepthFunction(int function) {
    depth_function = function;
    depth_state_valid = false;
}

// Brings depth state, shader constants and buffers up to date before a draw. The draw functions
// have already checked the context and both pointers, and the buffers must be this renderer's own
// kind because the casts below are unchecked.
void RendImpDirect3D11::PrepareDraw(HeapVertexBuffer* vertices, HeapIndexBuffer* indices) {
    if (!depth_state_valid) RebuildDepthStencilState();
    if (current_shader && current_shader->renderer_handle) {
        D3D::Program* program = static_cast<D3D::Program*>(current_shader->renderer_handle);
        ShaderConstantSet& vertex_set = current_shader->constants[SHADER_CONSTANTS_VERTEX];
        ShaderConstantSet& pixel_set = current_shader->constants[SHADER_CONSTANTS_PIXEL];
        ShaderConstantSet& general_set = current_shader->constants[SHADER_CONSTANTS_GENERAL];
        // A stage without a constant buffer is skipped. The general constants go into the buffers
        // of both stages, each stage reading its own at slot 0.
        if (program->vertex_constants) {
            UploadConstants(&vertex_set, &general_set, program->vertex_constants);
            context->VSSetConstantBuffers(0, 1, &program->vertex_constants);
        }
        if (program->pixel_constants) {
            UploadConstants(&pixel_set, &general_set, program->pixel_constants);
            context->PSSetConstantBuffers(0, 1, &program->pixel_constants);
        }
        // Marked only after both uploads, because the general set feeds both buffers and must not
        // count as done after the first.
        for (ShaderConstantSet* set : {&vertex_set, &pixel_set, &general_set})
            for (int i = 0; i < set->count; ++i) set->entries[i].in_step = 1;
        current_shader->flags |= SHADER_FLAG_CONSTANTS_IN_STEP;
    }
    D3D::VertexBuffer* vertex_buffer = static_cast<D3D::VertexBuffer*>(vertices);
    D3D::IndexBuffer* index_buffer = static_cast<D3D::IndexBuffer*>(indices);
    // The stride must agree with the offsets of the input layout, or the attributes of each vertex
    // after the first would be read from the wrong place.
    const UINT stride = UINT(BXI_GetVertexFormatStride(vertices->vertex_format));
    const UINT offset = 0;
    context->IASetVertexBuffers(0, 1, &vertex_buffer->buffer, &stride, &offset);
    // Indices are 16 bits wide, so a draw can address vertices 0 to 65535 at most.
    context->IASetIndexBuffer(index_buffer->buffer, DXGI_FORMAT_R16_UINT, 0);
}

void RendImpDirect3D11::DrawIndexedTriangles(HeapVertexBuffer* vertices, int, HeapIndexBuffer* indices,
                                             int triangle_count, int first_index) {
    // An empty draw returns before PrepareDraw, so pending depth and constant changes wait for the
    // next real draw.
    if (!context || !vertices || !indices || triangle_count <= 0) return;
    PrepareDraw(vertices, indices);
    // Set at each draw, because line and triangle drawing share the context and either may have
    // run last.
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // first_index counts indices, not triangles, and a negative one becomes 0. Two triangles from
    // first_index 6 read indices 6 to 11.
    context->DrawIndexed(UINT(triangle_count) * 3, UINT(first_index > 0 ? first_index : 0), 0);
}

void RendImpDirect3D11::DrawIndexedLines(HeapVertexBuffer* vertices, HeapIndexBuffer* indices, int line_count) {
    if (!context || !vertices || !indices || line_count <= 0) return;
    PrepareDraw(vertices, indices);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
    // Each line takes its own pair of indices, starting at index 0, so 10 lines read 20 indices.
    // Connected lines must repeat the shared vertex.
    context->DrawIndexed(UINT(line_count) * 2, 0, 0);
}

void RendImpDirect3D11::DrawIndexedTrianglesInstanced(HeapVertexBuffer* vertices, int, HeapIndexBuffer* indices,
                                                      int triangle_count, int instance_count) {
    if (!context || !vertices || !indices || triangle_count <= 0 || instance_count <= 0) return;
    PrepareDraw(vertices, indices);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // The index count is per instance: 5 triangles in 3 instances read the same 15 indices three
    // times. PrepareDraw binds a single vertex buffer, so the shader has to tell instances apart
    // by other means, such as the instance number.
    context->DrawIndexedInstanced(UINT(triangle_count) * 3, UINT(instance_count), 0, 0, 0);
}
