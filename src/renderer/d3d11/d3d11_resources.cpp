// RendImpDirect3D11: textures and render targets, read-back, vertex and index buffers, input
// layouts, shader objects and their constant buffers.
//
// Rules:
// - Loaded bitmaps are R8G8B8A8 textures; render targets take the format of their code.
// - A buffer's CPU copy always holds the bytes as the program wrote them: colours are swapped
//   for a device without B, G, R, A vertex colours into a separate upload copy, so a later
//   partial rewrite does not mix orders.
// - Only 8-bit colour render targets are read back: their rows are 4 bytes a pixel.
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "graphics/core/vertex_format.h"
#include "image/bitmap_packer.h"
#include "image/image_loader.h"
#include "renderer/d3d11/d3d11_renderer.h"

namespace {

// Takes the pointer by reference and clears it, so a second release of the same field does nothing
// and an already empty field is accepted.
template <typename T>
void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Gives the "%s" in the error messages an empty string when the bitmap or its name is null.
const char* NameOf(const BitmapRecord* bitmap) { return bitmap && bitmap->name ? bitmap->name : ""; }

bool IsCube(const BitmapRecord* bitmap) { return bitmap->texture_type == BX_TEXTURE_TYPE_CUBE; }

// The view shaders sample a texture through: every mip level, as a cube or a 2D texture.
D3D11_SHADER_RESOURCE_VIEW_DESC ShaderViewOf(const BitmapRecord* bitmap, DXGI_FORMAT format) {
    // Zeroing leaves the most detailed level at 0, so the -1 level count below means the whole
    // chain from level 0 down. GenerateMips works through this same view and needs it to cover
    // every level.
    D3D11_SHADER_RESOURCE_VIEW_DESC view = {};
    view.Format = format;
    if (IsCube(bitmap)) {
        view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
        view.TextureCube.MipLevels = UINT(-1);
    } else {
        view.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        view.Texture2D.MipLevels = UINT(-1);
    }
    return view;
}

}  // namespace

// Accepts a partly built texture: the failure paths of CreateBitmap and LoadBitmap rely on empty
// fields being skipped. The struct itself is deleted too, so the caller must drop its own pointer
// afterwards, as FreeBitmap does.
void RendImpDirect3D11::ReleaseTexture(D3D::Texture* texture) {
    if (!texture) return;
    Release(texture->depth_view);
    for (ID3D11RenderTargetView*& view : texture->target_views) Release(view);
    Release(texture->shader_view);
    Release(texture->resource);
    delete texture;
}

bool RendImpDirect3D11::IsTextureFormatSupported(const BitmapCreateParameters* parameters) {
    if (!device || !parameters) return false;
    UINT support = 0;
    if (FAILED(device->CheckFormatSupport(DXGI_FORMAT(BXD3D_GetTextureFormat(parameters->format)), &support)))
        return false;
    // True only when every bit asked for is present, not just one of them.
    auto has = [support](UINT bits) { return (support & bits) == bits; };
    // Any level count other than 1 is taken as a request for mipmaps.
    if (parameters->mip_levels != 1 && !has(D3D11_FORMAT_SUPPORT_MIP)) return false;
    // Depth formats need not be sampleable, because CreateBitmap gives a depth target no shader
    // view. Colour formats must be sampleable even when no render target is asked for.
    if (BXD3D_IsDepthFormatCode(parameters->format)) {
        if (!has(D3D11_FORMAT_SUPPORT_DEPTH_STENCIL)) return false;
    } else {
        if (parameters->render_target && !has(D3D11_FORMAT_SUPPORT_RENDER_TARGET)) return false;
        if (!has(D3D11_FORMAT_SUPPORT_SHADER_SAMPLE)) return false;
    }
    switch (parameters->texture_type) {
    case BX_TEXTURE_TYPE_2D: return has(D3D11_FORMAT_SUPPORT_TEXTURE2D);
    case BX_TEXTURE_TYPE_3D: return has(D3D11_FORMAT_SUPPORT_TEXTURE3D);
    case BX_TEXTURE_TYPE_CUBE: return has(D3D11_FORMAT_SUPPORT_TEXTURECUBE);
    default: return true;
    }
}

// Builds an empty texture to draw into, with one target view per face and one shader view, or a
// single depth view for depth formats. The bitmap's hardware data is written only after every
// object exists, so a failure leaves the bitmap as it was.
bool RendImpDirect3D11::CreateBitmap(BitmapRecord* bitmap) {
    if (!device || !bitmap) return false;
    D3D11_TEXTURE2D_DESC description = {};
    int width = bitmap->width, height = bitmap->height;
    // Only 2D targets may get a texture size that differs from the bitmap's; a cube keeps the
    // bitmap's width and height for each face.
    if (bitmap->texture_type == BX_TEXTURE_TYPE_2D) {
        BXD3D_GetRenderTargetSize(bitmap->width, bitmap->height, bitmap->mip_levels, SupportsNonPowerOfTwoTextures(),
                                  &width, &height);
        description.ArraySize = 1;
    } else if (IsCube(bitmap)) {
        description.ArraySize = 6;
        description.MiscFlags = D3D11_RESOURCE_MISC_TEXTURECUBE;
    } else {
        return false;
    }
    if (width <= 0 || height <= 0) return false;
    const bool depth = BXD3D_IsDepthFormatCode(bitmap->format);
    const int levels = BXI_GetMipLevelCount(bitmap->mip_levels, width, height);
    description.Width = UINT(width);
    description.Height = UINT(height);
    description.MipLevels = UINT(levels);
    description.Format = DXGI_FORMAT(BXD3D_GetTextureFormat(bitmap->format));
    description.SampleDesc.Count = 1;
    description.Usage = D3D11_USAGE_DEFAULT;
    // A colour target is drawn to and later sampled, so it carries both bind flags. A depth target
    // is only ever bound as depth.
    description.BindFlags = depth ? D3D11_BIND_DEPTH_STENCIL : (D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET);
    // Added with |= so that the cube flag set above survives.
    if (levels > 1) description.MiscFlags |= D3D11_RESOURCE_MISC_GENERATE_MIPS;
    D3D::Texture* texture = new D3D::Texture;
    if (FAILED(device->CreateTexture2D(&description, nullptr, &texture->resource))) {
        texture->resource = nullptr;
        ReleaseTexture(texture);
        return false;
    }
    if (depth) {
        D3D11_DEPTH_STENCIL_VIEW_DESC view = {};
        view.Format = description.Format;
        view.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
        if (FAILED(device->CreateDepthStencilView(texture->resource, &view, &texture->depth_view))) {
            texture->depth_view = nullptr;
            BXI_Popup(BX_LOG_ERROR, "D3D11 renderer failed to create depth stencil view '%s'.", NameOf(bitmap));
            ReleaseTexture(texture);
            return false;
        }
    } else {
        texture->has_mipmaps = levels > 1;
        // Nothing has been drawn yet, so the lower levels hold no usable content. Starting as
        // stale makes the first SetTexture build them.
        texture->mipmaps_up_to_date = levels == 1;
        // Runs once for a 2D target and six times for a cube. A 2D target therefore has its view
        // in slot 0, which is the slot SetRenderTargets reads for anything that is not a cube.
        for (UINT face = 0; face < description.ArraySize; ++face) {
            D3D11_RENDER_TARGET_VIEW_DESC view = {};
            view.Format = description.Format;
            if (IsCube(bitmap)) {
                view.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
                // Each view covers exactly one array slice, so binding slot 3 draws to face 3
                // alone.
                view.Texture2DArray.FirstArraySlice = face;
                view.Texture2DArray.ArraySize = 1;
            } else {
                view.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
            }
            if (FAILED(device->CreateRenderTargetView(texture->resource, &view, &texture->target_views[face]))) {
                texture->target_views[face] = nullptr;
                BXI_Popup(BX_LOG_ERROR, "D3D11 renderer failed to create render target view '%s'", NameOf(bitmap));
                ReleaseTexture(texture);
                return false;
            }
        }
        const D3D11_SHADER_RESOURCE_VIEW_DESC view = ShaderViewOf(bitmap, description.Format);
        if (FAILED(device->CreateShaderResourceView(texture->resource, &view, &texture->shader_view))) {
            texture->shader_view = nullptr;
            BXI_Popup(BX_LOG_ERROR, "D3D11 renderer failed to create render target shader resource view '%s'.",
                      NameOf(bitmap));
            ReleaseTexture(texture);
            return false;
        }
    }
    BitmapHardwareData& hardware = bitmap->hardware;
    hardware.texture_width = width;
    hardware.texture_height = height;
    hardware.left = 0.0f;
    hardware.top = 0.0f;
    // The used part of the texture as a fraction of its size. A 300 x 200 bitmap in a 512 x 256
    // texture gets right 0.586 and bottom 0.781; when the sizes agree both are 1.
    hardware.right = float(bitmap->width) / float(width);
    hardware.bottom = float(bitmap->height) / float(height);
    bitmap->flags |= BITMAP_FLAG_RENDER_TARGET;
    hardware.texture = texture;
    hardware.loaded = 1;
    return true;
}

// Uploads the bitmap's pixels into a new texture, then makes the shader view and, for a chain, the
// lower levels. The new pointer replaces hardware.texture without releasing the old one, so an
// earlier texture has to go through FreeBitmap first.
bool RendImpDirect3D11::LoadBitmap(BitmapRecord* bitmap) {
    if (!device || !bitmap || !bitmap->pixels) return false;
    D3D11_TEXTURE2D_DESC description = {};
    description.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    description.SampleDesc.Count = 1;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    // An immutable texture takes its pixels at creation and can't be written again, which suits a
    // single level. With mipmaps the device itself writes the lower levels, and GenerateMips
    // demands both the render target and the shader resource binding.
    if (bitmap->mip_levels == 1) {
        description.Usage = D3D11_USAGE_IMMUTABLE;
    } else {
        description.Usage = D3D11_USAGE_DEFAULT;
        description.BindFlags |= D3D11_BIND_RENDER_TARGET;
        description.MiscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS;
    }
    BitmapHardwareData& hardware = bitmap->hardware;
    ID3D11Texture2D* resource = nullptr;
    HRESULT result = S_OK;
    int levels = 1;
    if (bitmap->texture_type == BX_TEXTURE_TYPE_2D) {
        BitmapPacker packer;
        packer.BeginPacking(bitmap, bitmap->mip_levels == 1 && SupportsNonPowerOfTwoTextures());
        packer.CopyPixels();
        if (!packer.target_pixels || packer.target_width <= 0 || packer.target_height <= 0) {
            // The packer's pixels may be a block of its own or borrowed memory. Only an owned
            // block is freed, here and again after the upload.
            if (packer.owns_pixels) std::free(packer.target_pixels);
            return false;
        }
        const int block_width = packer.target_width, block_height = packer.target_height;
        levels = BXI_GetMipLevelCount(bitmap->mip_levels, block_width, block_height);
        description.Width = UINT(block_width);
        description.Height = UINT(block_height);
        description.MipLevels = UINT(levels);
        description.ArraySize = 1;
        const UINT pitch = UINT(packer.pitch);
        if (levels == 1) {
            const D3D11_SUBRESOURCE_DATA data = {packer.target_pixels, pitch, 0};
            result = device->CreateTexture2D(&description, &data, &resource);
        } else {
            // Initial data would have to describe every level, and only the top one exists. The
            // texture is therefore created empty and level 0 is uploaded separately.
            result = device->CreateTexture2D(&description, nullptr, &resource);
            if (SUCCEEDED(result)) context->UpdateSubresource(resource, 0, nullptr, packer.target_pixels, pitch, 0);
        }
        // Freeing right after the upload is fine: both CreateTexture2D and UpdateSubresource have
        // taken their copy of the pixels when they return.
        if (packer.owns_pixels) std::free(packer.target_pixels);
        if (SUCCEEDED(result)) {
            packer.SetTextureArea(hardware, block_width, block_height);
        }
    } else if (IsCube(bitmap)) {
        // The six faces are stacked vertically in one image. A 64 x 384 image gives 64 x 64 faces
        // with a pitch of 256 and 16384 bytes each, so face 2 starts at byte 32768.
        const int face_width = bitmap->pixel_width, face_height = bitmap->pixel_height / 6;
        if (face_width <= 0 || face_height <= 0) return false;
        levels = BXI_GetMipLevelCount(bitmap->mip_levels, face_width, face_height);
        description.Width = UINT(face_width);
        description.Height = UINT(face_height);
        description.MipLevels = UINT(levels);
        description.ArraySize = 6;
        description.MiscFlags |= D3D11_RESOURCE_MISC_TEXTURECUBE;
        const UINT pitch = UINT(face_width) * 4;
        const size_t face_bytes = size_t(face_height) * pitch;
        if (levels == 1) {
            // Without a chain each face is one subresource, so the array index is the face number.
            D3D11_SUBRESOURCE_DATA faces[6];
            for (int i = 0; i < 6; ++i) faces[i] = D3D11_SUBRESOURCE_DATA{bitmap->pixels + i * face_bytes, pitch, 0};
            result = device->CreateTexture2D(&description, faces, &resource);
        } else {
            result = device->CreateTexture2D(&description, nullptr, &resource);
            // Subresources are numbered face by face, all levels of one face before the next. With
            // 7 levels, the top level of face 2 is subresource 14.
            if (SUCCEEDED(result))
                for (int i = 0; i < 6; ++i)
                    context->UpdateSubresource(resource, UINT(i * levels), nullptr, bitmap->pixels + i * face_bytes,
                                               pitch, 0);
        }
    } else {
        return false;
    }
    if (FAILED(result)) {
        BXI_Popup(BX_LOG_ERROR, "D3D11 renderer failed to create texture '%s'.", NameOf(bitmap));
        if (result == E_OUTOFMEMORY) {
            // The figure is the bitmap's own texture memory, the one allocation known here.
            const size_t bytes = size_t(description.Width) * description.Height * 4 * description.ArraySize;
            // Counts level 0 only and rounds down to whole megabytes: 2048 x 2048 prints 16, a
            // cube with faces of that size 96, and 256 x 256 prints 0.
            BXI_Print(BX_LOG_WARNING, "Out of memory (total %zu MB)", bytes / (1024 * 1024));
        } else if (result == DXGI_ERROR_DEVICE_REMOVED) {
            // The creation result says only that the device is gone; the cause has to be asked
            // from the device.
            BXI_Print(BX_LOG_ERROR, "D3D11 renderer: device removed for reason '%d'",
                      int(device->GetDeviceRemovedReason()));
        }
        return false;
    }
    const D3D11_SHADER_RESOURCE_VIEW_DESC view = ShaderViewOf(bitmap, DXGI_FORMAT_R8G8B8A8_UNORM);
    D3D::Texture* texture = new D3D::Texture;
    // From here the wrapper owns the resource, so releasing the wrapper is enough if the view
    // fails.
    texture->resource = resource;
    if (FAILED(device->CreateShaderResourceView(resource, &view, &texture->shader_view))) {
        texture->shader_view = nullptr;
        BXI_Popup(BX_LOG_ERROR, "D3D11 renderer failed to create shader resource view for texture '%s'.",
                  NameOf(bitmap));
        ReleaseTexture(texture);
        return false;
    }
    // Must follow both the upload of level 0, which the lower levels are computed from, and the
    // creation of the view it works through.
    if (levels > 1) context->GenerateMips(texture->shader_view);
    texture->has_mipmaps = levels > 1;
    texture->mipmaps_up_to_date = true;
    // Clears the mark CreateBitmap may have left on the same record. The complement is computed as
    // an int, hence the cast back to a byte.
    bitmap->flags &= uint8_t(~BITMAP_FLAG_RENDER_TARGET);
    hardware.texture = texture;
    hardware.loaded = 1;
    return true;
}

// Clearing the handle at the end makes a second call on the same hardware data harmless.
void RendImpDirect3D11::FreeBitmap(BitmapHardwareData* hardware) {
    if (!hardware || !hardware->texture) return;
    D3D::Texture* texture = static_cast<D3D::Texture*>(hardware->texture);
    // A view the renderer still remembers as bound must not outlive its texture there.
    bool unbind = false;
    // Compares all six face views with all four bound slots. The null test matters: unused faces
    // and unused slots are both null and would otherwise count as a match.
    for (ID3D11RenderTargetView* view : texture->target_views)
        for (ID3D11RenderTargetView* bound : bound_color_views) unbind |= view && view == bound;
    if (texture->depth_view && texture->depth_view == bound_depth_view) unbind = true;
    if (unbind) {
        // An empty set selects the back buffer and its depth buffer. One match replaces the whole
        // set, including other targets that are still alive.
        const RenderTargetSet back_buffer = {};
        SetRenderTargets(&back_buffer);
    }
    ReleaseTexture(texture);
    hardware->texture = nullptr;
    hardware->loaded = 0;
}

// Resolves up to four colour bitmaps and a depth bitmap to views and binds them together. A null
// set, or one whose first colour has no texture, selects the back buffer.
void RendImpDirect3D11::SetRenderTargets(const RenderTargetSet* targets) {
    if (!context) return;
    ID3D11RenderTargetView* views[4] = {};
    ID3D11DepthStencilView* depth_view = nullptr;
    for (int i = 0; targets && i < 4; ++i) {
        BitmapRecord* bitmap = targets->color[i];
        D3D::Texture* texture = bitmap ? static_cast<D3D::Texture*>(bitmap->hardware.texture) : nullptr;
        if (!texture) continue;
        int face = 0;
        // A side outside 0 to 5 falls back to face 0, which keeps the index within the six views.
        if (IsCube(bitmap)) face = targets->cube_side[i] >= 0 && targets->cube_side[i] < 6 ? targets->cube_side[i] : 0;
        views[i] = texture->target_views[face];
        // The levels are marked stale on binding, whether or not anything is drawn. SetTexture
        // rebuilds them when the texture is next sampled.
        if (texture->has_mipmaps) texture->mipmaps_up_to_date = false;
    }
    if (targets && targets->depth && targets->depth->hardware.texture)
        depth_view = static_cast<D3D::Texture*>(targets->depth->hardware.texture)->depth_view;
    // Colour slot 0 decides. Without it the requested depth view is dropped as well, so a depth
    // bitmap alone can't be a target.
    if (!views[0]) {
        views[0] = back_buffer_view;
        depth_view = depth_buffer_view;
    }
    // All four slots are passed each time, so the null ones unbind whatever an earlier call left
    // there.
    context->OMSetRenderTargets(4, views, depth_view);
    // These are plain pointers without a reference of their own, which is why FreeBitmap checks
    // them before it releases a texture.
    for (int i = 0; i < 4; ++i) bound_color_views[i] = views[i];
    bound_depth_view = depth_view;
}

// Binds a texture for the pixel shader. A null handle, or a depth target, which has no shader
// view, empties the slot.
void RendImpDirect3D11::SetTexture(int unit, void* handle) {
    if (!context || unit < 0 || unit >= 8) return;
    D3D::Texture* texture = static_cast<D3D::Texture*>(handle);
    ID3D11ShaderResourceView* view = texture ? texture->shader_view : nullptr;
    // Mipmaps are rebuilt here rather than after drawing, so a target bound several times between
    // two uses costs one rebuild. Binding it again to another unit costs none.
    if (texture && view && texture->has_mipmaps && !texture->mipmaps_up_to_date) {
        context->GenerateMips(view);
        texture->mipmaps_up_to_date = true;
    }
    context->PSSetShaderResources(UINT(unit), 1, &view);
}

// Copies the target into a staging texture the CPU can map, then converts its rows into the
// bitmap's pixels. Only subresource 0 is read: the top level, and for a cube the first face.
bool RendImpDirect3D11::CopyRenderTargetToPixels(BitmapRecord* bitmap) {
    if (!device || !bitmap || !bitmap->hardware.texture) return false;
    // Other formats have rows of other widths: reading 4 bytes a pixel would pass the mapping.
    if (!BXD3D_CanReadBackFormat(bitmap->format)) {
        BXI_Print(BX_LOG_WARNING, "D3D11 renderer cannot read back render target '%s' of format %i.", NameOf(bitmap),
                  int(bitmap->format));
        return false;
    }
    D3D::Texture* texture = static_cast<D3D::Texture*>(bitmap->hardware.texture);
    if (!texture->resource) return false;
    D3D11_TEXTURE2D_DESC description = {};
    // Starting from the source's own description keeps size, format, levels and array size equal,
    // as CopyResource requires.
    texture->resource->GetDesc(&description);
    description.Usage = D3D11_USAGE_STAGING;
    description.BindFlags = 0;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    // A staging texture can't have bind flags, and mipmap generation depends on them, so that flag
    // must go. Only the cube flag may stay.
    description.MiscFlags &= D3D11_RESOURCE_MISC_TEXTURECUBE;
    ID3D11Texture2D* copy = nullptr;
    if (FAILED(device->CreateTexture2D(&description, nullptr, &copy))) return false;
    context->CopyResource(copy, texture->resource);
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Without the do-not-wait flag, Map blocks until the GPU has finished the copy, so each
    // read-back can stall the frame.
    if (FAILED(context->Map(copy, 0, D3D11_MAP_READ, 0, &mapped))) {
        Release(copy);
        return true;
    }
    ImageLoaderImp* loader = BXI_GetImageLoader();
    int width = bitmap->width, height = bitmap->height;
    if (loader) {
        // The old pixels are released before a new block is allocated at the bitmap's size.
        // Without a loader the existing block, if there is one, is written over.
        if (bitmap->pixels) loader->FreeImagePixels(bitmap);
        loader->AllocateImagePixels(bitmap, width, height);
    }
    // The image may be smaller than its texture, never larger.
    if (width > int(description.Width)) width = int(description.Width);
    if (height > int(description.Height)) height = int(description.Height);
    bool copied = false;
    if (bitmap->pixels && width > 0 && height > 0) {
        // RowPitch is passed separately because the driver may pad rows: 100 pixels take 400
        // bytes, yet the mapped rows can lie further apart.
        BXD3D_ConvertReadBackPixels(bitmap->pixels, static_cast<const uint8_t*>(mapped.pData), mapped.RowPitch, width,
                                    height, bitmap->format == BX_TEXTURE_FORMAT_RGB8);
        copied = true;
    }
    // The mapped pointer is invalid from here on, so the conversion has to be finished before this
    // call.
    context->Unmap(copy, 0);
    Release(copy);
    return copied;
}
