// Textures and render targets of RendImpOpenGLMulti.
//
// Rules:
// - Storage is made on unit 0, which gets its earlier texture back afterwards.
// - Render-target textures are addressed upside down (top v = 1).
// - A render-target texture with mipmaps gets them regenerated the next time it is bound
//   for sampling, on the unit it is bound to.
#include <cstdlib>

#include "base/report.h"
#include "base/util/maths.h"
#include "image/bitmap_packer.h"
#include "renderer/opengl/gl_capabilities.h"
#include "renderer/opengl/gl_renderer.h"

namespace {

// CreateBitmap passes on only internal_format and type. AllocateStorage derives the pixel format
// again through PixelFormatOf, so a format added to FormatOf needs a matching case there.
struct RenderTargetFormat {
    GLenum internal_format, format, type;
};

// A code without a case gets plain RGB8. The format and type matter even when no pixels are
// supplied, since GL refuses a depth internal format combined with a colour pixel format.
RenderTargetFormat FormatOf(int32_t code) {
    switch (code) {
        case BX_TEXTURE_FORMAT_D16_FLOAT: return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
        case BX_TEXTURE_FORMAT_D24_FLOAT: return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
        case BX_TEXTURE_FORMAT_D32_FLOAT: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
        case BX_TEXTURE_FORMAT_R16_FLOAT: return {GL_R16F, GL_RED, GL_FLOAT};
        case BX_TEXTURE_FORMAT_RGBA16_FLOAT: return {GL_RGBA16F, GL_RGBA, GL_FLOAT};
        case BX_TEXTURE_FORMAT_R32_FLOAT: return {GL_R32F, GL_RED, GL_FLOAT};
        case BX_TEXTURE_FORMAT_RGBA8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        default: return {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE};
    }
}

GLenum PixelFormatOf(GLenum internal_format) {
    switch (internal_format) {
        case GL_RGB8: return GL_RGB;
        case GL_R16F:
        case GL_R32F: return GL_RED;
        case GL_DEPTH_COMPONENT16:
        case GL_DEPTH_COMPONENT24:
        case GL_DEPTH_COMPONENT32F: return GL_DEPTH_COMPONENT;
        default: return GL_RGBA;
    }
}

// Indexed by the cube_side of a render target set. Entries 2 and 3 are negative Y and then
// positive Y, the reverse of GL's own order, so a side cannot be turned into a target by adding it
// to POSITIVE_X.
const GLenum kCubeFaces[6] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
    GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
};

// A side outside 0 to 5 falls back to the positive X face.
GLenum CubeFaceTarget(int32_t face) { return kCubeFaces[(face >= 0 && face < 6) ? face : 0]; }

}  // namespace

// GL fixes a texture's kind at its first bind, so binds, parameters and mipmap generation for it
// must all use this target.
GLenum GL::Texture::Target() const {
    switch (texture_type) {
        case BX_TEXTURE_TYPE_3D: return GL_TEXTURE_3D;
        case BX_TEXTURE_TYPE_CUBE: return GL_TEXTURE_CUBE_MAP;
        default: return GL_TEXTURE_2D;
    }
}

// Skips the GL call when the unit is already active. A direct glActiveTexture elsewhere would
// leave active_unit wrong and make later calls here skip a needed switch.
void RendImpOpenGLMulti::ActivateUnit(int32_t unit) {
    if (unit != active_unit) {
        gl.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        active_unit = unit;
    }
}

// Works like ActivateUnit: framebuffer binds have to go through here so that bound_framebuffer
// matches GL.
void RendImpOpenGLMulti::BindFramebuffer(GLuint framebuffer) {
    if (framebuffer != bound_framebuffer) {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        bound_framebuffer = framebuffer;
    }
}

// Gives a freshly generated texture its storage, sampling state and, if wanted, its pixels. The
// texture's name and texture_type must be set beforehand. Pixels may be null; otherwise they hold
// the full top level, for a cube six faces one after another. With mipmaps_later the smaller
// levels stay unfilled until SetTexture generates them.
void RendImpOpenGLMulti::AllocateStorage(GL::Texture* texture, GLenum internal_format, int width, int height,
                                         int requested_levels, GLenum type, const void* pixels, bool mipmaps_later) {
    const GLenum target = texture->Target();
    const int previous_unit = active_unit;
    ActivateUnit(0);
    // The bind below goes past the cache, so bound_textures[0] still names the texture to put back
    // at the end.
    GL::Texture* previous = bound_textures[0];
    gl.glBindTexture(target, texture->name);

    int levels = BXI_GetMipLevelCount(requested_levels, width, height);
    // Storage cannot hold more levels than the chain down to 1 x 1 has.
    int largest = width > height ? width : height;
    // For 64 x 16 the larger side is halved six times, which gives a chain of 7 levels; a request
    // for more is cut to 7.
    int chain = 1;
    while (largest > 1) {
        largest /= 2;
        ++chain;
    }
    if (levels > chain) levels = chain;

    const GLenum format = PixelFormatOf(internal_format);
    const bool immutable = (feature_flags & BXGL_FEATURE_IMMUTABLE_TEXTURES) && gl.glTexStorage2D;
    if (texture->texture_type == BX_TEXTURE_TYPE_CUBE) {
        // The size of one face in bytes is also the distance between faces. An RGBA8 face of 128 x
        // 128 takes 128 * 128 * 4 = 65536 bytes, so face 2 starts at byte 131072.
        const int component_bytes = (type == GL_UNSIGNED_INT || type == GL_FLOAT) ? 4 : 1;
        const int components = internal_format == GL_RGB8 ? 3 : internal_format == GL_RGBA8 ? 4 : 1;
        const size_t face_bytes = size_t(width) * size_t(height) * size_t(component_bytes * components);
        // For a cube, one glTexStorage2D call allocates all six faces, so it comes before the
        // loop, which then only fills them. Without immutable storage each face needs its own
        // glTexImage2D, even with no pixels.
        if (immutable) gl.glTexStorage2D(GL_TEXTURE_CUBE_MAP, levels, internal_format, width, height);
        for (int face = 0; face < 6; ++face) {
            const uint8_t* face_pixels = pixels ? static_cast<const uint8_t*>(pixels) + face * face_bytes : nullptr;
            if (immutable) {
                if (face_pixels)
                    gl.glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, 0, 0, width, height, format, type,
                                       face_pixels);
            } else {
                gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GLint(internal_format), width, height, 0,
                                format, type, face_pixels);
            }
        }
    } else if (immutable) {
        gl.glTexStorage2D(target, levels, internal_format, width, height);
        if (pixels) gl.glTexSubImage2D(target, 0, 0, 0, width, height, format, type, pixels);
    } else {
        gl.glTexImage2D(target, 0, GLint(internal_format), width, height, 0, format, type, pixels);
    }
    // With 5 levels the maximum becomes 4, which confines both sampling and glGenerateMipmap to
    // levels 0 to 4. It has to be set before the mipmaps are generated.
    if (levels != 1) {
        gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
        if (!mipmaps_later) gl.glGenerateMipmap(target);
    }
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL's default minifying filter reads mipmaps, and a texture with only its top level would be
    // incomplete under it. GL_LINEAR needs level 0 alone.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With no texture cached for unit 0, the new one stays bound there; the cache still says
    // none, so the next SetTexture on unit 0 binds whatever it is asked for.
    if (previous && previous != texture) gl.glBindTexture(previous->Target(), previous->name);
    // Comes after the rebind above, which has to act on unit 0.
    ActivateUnit(previous_unit);
}

// Formats run from 1 to 8 and the support table starts at 0, so format 3 reads entry 2. A render
// target has to be renderable as well as sampleable.
bool RendImpOpenGLMulti::IsTextureFormatSupported(const BitmapCreateParameters* parameters) {
    if (!parameters || parameters->format < 1 || parameters->format > 8) return false;
    const FormatSupport& support = format_support[parameters->format - 1];
    if (!support.sampleable) return false;
    if (!support.renderable && parameters->render_target) return false;
    return true;
}

// Makes an empty texture to draw into. The size may be rounded up, so the bitmap can cover just
// part of the texture, and the hardware data records which part.
bool RendImpOpenGLMulti::CreateBitmap(BitmapRecord* bitmap) {
    if (!bitmap) return false;
    // The count is lowered in the record itself, so has_mipmaps and the storage below agree on a
    // single level.
    if (!(feature_flags & BXGL_FEATURE_MAX_MIPMAP_LEVEL)) bitmap->mip_levels = 1;
    int width = bitmap->width, height = bitmap->height;
    if (bitmap->texture_type == BX_TEXTURE_TYPE_2D) {
        // The exact size is kept only for a single level on hardware that takes sizes other than
        // powers of two.
        if (!(bitmap->mip_levels == 1 && SupportsNonPowerOfTwoTextures())) {
            width = BXI_NextPowerOfTwo(width);
            height = BXI_NextPowerOfTwo(height);
        }
    } else if (bitmap->texture_type != BX_TEXTURE_TYPE_CUBE) {
        return false;
    }
    // Tested before the texture is generated, so there is nothing to release on this return.
    if (width <= 0 || height <= 0) return false;
    GL::Texture* texture = new GL::Texture;
    gl.glGenTextures(1, &texture->name);
    texture->texture_type = bitmap->texture_type;
    texture->has_mipmaps = bitmap->mip_levels != 1;
    texture->not_power_of_two = !BXI_IsPowerOfTwo(width) || !BXI_IsPowerOfTwo(height);
    const RenderTargetFormat format = FormatOf(bitmap->format);
    AllocateStorage(texture, format.internal_format, width, height, bitmap->mip_levels, format.type, nullptr, true);

    BitmapHardwareData& hardware = bitmap->hardware;
    hardware.texture_width = width;
    hardware.texture_height = height;
    hardware.left = 0.0f;
    hardware.top = 1.0f;
    // An 800 x 600 bitmap in a 1024 x 1024 texture gets right = 0.78125 and bottom = 1 - 600 /
    // 1024 = 0.4140625. With v running from 1 down, the bitmap occupies the upper end of the v
    // range.
    hardware.right = float(bitmap->width) / float(width);
    hardware.bottom = 1.0f - float(bitmap->height) / float(height);
    bitmap->flags |= BITMAP_FLAG_RENDER_TARGET;
    hardware.texture = texture;
    hardware.loaded = 1;
    // A texture with mipmaps starts out stale, because AllocateStorage was told to leave them, and
    // its first SetTexture generates them.
    texture->mipmaps_up_to_date = !texture->has_mipmaps;
    return true;
}

// Uploads a bitmap's pixels as RGBA8, whatever its format field says. A 2D bitmap goes through the
// packer, which may change its size, while a cube's pixels are used as they lie. Each failure
// after the texture is generated deletes it again and leaves the hardware data without it.
bool RendImpOpenGLMulti::LoadBitmap(BitmapRecord* bitmap) {
    if (!bitmap || !bitmap->pixels) return false;
    if (bitmap->texture_type != BX_TEXTURE_TYPE_2D && bitmap->texture_type != BX_TEXTURE_TYPE_CUBE) return false;
    if (!(feature_flags & BXGL_FEATURE_MAX_MIPMAP_LEVEL)) bitmap->mip_levels = 1;
    GL::Texture* texture = new GL::Texture;
    gl.glGenTextures(1, &texture->name);
    texture->texture_type = bitmap->texture_type;
    texture->has_mipmaps = bitmap->mip_levels != 1;
    BitmapHardwareData& hardware = bitmap->hardware;
    if (bitmap->texture_type == BX_TEXTURE_TYPE_2D) {
        BitmapPacker packer;
        // The second argument is the same condition under which CreateBitmap keeps an exact size.
        packer.BeginPacking(bitmap, bitmap->mip_levels == 1 && SupportsNonPowerOfTwoTextures());
        packer.CopyPixels();
        if (!packer.target_pixels || packer.target_width <= 0 || packer.target_height <= 0) {
            if (packer.owns_pixels) std::free(packer.target_pixels);
            gl.glDeleteTextures(1, &texture->name);
            delete texture;
            return false;
        }
        const int block_width = packer.target_width, block_height = packer.target_height;
        texture->not_power_of_two = !BXI_IsPowerOfTwo(block_width) || !BXI_IsPowerOfTwo(block_height);
        AllocateStorage(texture, GL_RGBA8, block_width, block_height, bitmap->mip_levels, GL_UNSIGNED_BYTE,
                        packer.target_pixels, false);
        // GL has taken its copy by the time AllocateStorage returns. The block is freed only if
        // the packer owns it; otherwise it belongs to someone else.
        if (packer.owns_pixels) std::free(packer.target_pixels);
        packer.SetTextureArea(hardware, block_width, block_height);
    } else {
        // The faces are stacked in one tall image: 256 x 1536 pixels give six faces of 256 x 256,
        // which matches the face distance AllocateStorage uses.
        const int face_height = bitmap->pixel_height / 6;
        if (bitmap->pixel_width <= 0 || face_height <= 0) {
            gl.glDeleteTextures(1, &texture->name);
            delete texture;
            return false;
        }
        AllocateStorage(texture, GL_RGBA8, bitmap->pixel_width, face_height, bitmap->mip_levels, GL_UNSIGNED_BYTE,
                        bitmap->pixels, false);
    }
    bitmap->flags &= uint8_t(~BITMAP_FLAG_RENDER_TARGET);
    hardware.texture = texture;
    hardware.loaded = 1;
    texture->mipmaps_up_to_date = true;
    return true;
}

// Detaches the texture from the render-target framebuffer, deletes it and clears each cache entry
// that points to it. A second call finds a null handle and returns.
void RendImpOpenGLMulti::FreeBitmap(BitmapHardwareData* hardware) {
    if (!hardware || !hardware->texture) return;
    GL::Texture* texture = static_cast<GL::Texture*>(hardware->texture);
    hardware->loaded = 0;
    const GLuint remembered = bound_framebuffer;
    // GL detaches a deleted texture by itself only from the framebuffer bound at the time, so it
    // is done by hand here. The caches compare pointers, and a later GL::Texture could get the
    // same address; a leftover entry would make SetRenderTargets skip attaching it.
    for (int i = 0; i < 4; ++i) {
        if (color_attachments[i].texture != texture) continue;
        BindFramebuffer(render_target_framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        color_attachments[i] = ColorAttachment{nullptr, 0};
    }
    if (depth_attachment == texture) {
        BindFramebuffer(render_target_framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        depth_attachment = nullptr;
    }
    BindFramebuffer(remembered);
    gl.glDeleteTextures(1, &texture->name);
    // GL unbinds a deleted texture from its units, so the cache has to forget it too, or
    // SetTexture could skip binding a new texture at the same address.
    for (GL::Texture*& bound : bound_textures)
        if (bound == texture) bound = nullptr;
    delete texture;
    hardware->texture = nullptr;
}

// Colour target 0 decides: without it drawing goes to the default framebuffer, even if other
// colour targets or a depth target are given. The attachments then stay on the render-target
// framebuffer, and the caches still describe them for the next call.
void RendImpOpenGLMulti::SetRenderTargets(const RenderTargetSet* targets) {
    // A height of 0 stands for the default framebuffer.
    const int32_t height = targets && targets->color[0] ? targets->color[0]->hardware.texture_height : 0;
    if (height != target_height) {
        target_height = height;
        // An enabled scissor box keeps its place on the new target.
        if (scissor_enabled) ApplyScissorBox();
    }
    if (!targets || !targets->color[0]) {
        BindFramebuffer(context->GetDefaultFramebuffer());
        return;
    }
    BindFramebuffer(render_target_framebuffer);
    GLenum draw_buffers[4];
    for (int i = 0; i < 4; ++i) {
        BitmapRecord* bitmap = targets->color[i];
        GL::Texture* texture = bitmap ? static_cast<GL::Texture*>(bitmap->hardware.texture) : nullptr;
        const int32_t face = targets->cube_side[i];
        // The face is compared too, since drawing the six sides of one cube changes only the face.
        if (texture != color_attachments[i].texture || face != color_attachments[i].face) {
            GLenum target = texture && texture->texture_type == BX_TEXTURE_TYPE_CUBE ? CubeFaceTarget(face) : GL_TEXTURE_2D;
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, target, texture ? texture->name : 0, 0);
            color_attachments[i] = ColorAttachment{texture, face};
        }
        // Done even when the attachment has not changed, because drawing into the top level again
        // makes the smaller levels outdated once more.
        if (texture && texture->has_mipmaps) texture->mipmaps_up_to_date = false;
        draw_buffers[i] = texture ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    // The draw buffer list is state of the bound framebuffer, so it is set after BindFramebuffer.
    // Outputs mapped to GL_NONE are discarded.
    gl.glDrawBuffers(4, draw_buffers);
    GL::Texture* depth = targets->depth ? static_cast<GL::Texture*>(targets->depth->hardware.texture) : nullptr;
    if (depth != depth_attachment) {
        // A cube used for depth is attached by its positive X face; cube_side applies to colour
        // targets only.
        GLenum target = depth && depth->texture_type == BX_TEXTURE_TYPE_CUBE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : GL_TEXTURE_2D;
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, depth ? depth->name : 0, 0);
        depth_attachment = depth;
    }
}

// Sets the part of the texture that the bitmap shows, with y counted down from v = 1. In a 512 x
// 512 texture, x 0, y 128, width 256 and height 128 give left 0, top 0.75, right 0.5 and bottom
// 0.5.
void RendImpOpenGLMulti::SetRenderTargetRectangle(BitmapRecord* bitmap, int x, int y, int width, int height) {
    if (!bitmap) return;
    BitmapHardwareData& hardware = bitmap->hardware;
    if (hardware.texture_width <= 0 || hardware.texture_height <= 0) return;
    const float texture_width = float(hardware.texture_width), texture_height = float(hardware.texture_height);
    hardware.left = float(x) / texture_width;
    hardware.top = 1.0f - float(y) / texture_height;
    // Added in 64 bits, so a large x plus width cannot overflow an int.
    hardware.right = float(int64_t(x) + width) / texture_width;
    hardware.bottom = 1.0f - float(int64_t(y) + height) / texture_height;
}

// The handle is the GL::Texture pointer stored in the hardware data. A null handle does not unbind
// anything; the unit keeps its texture.
void RendImpOpenGLMulti::SetTexture(int unit, void* handle) {
    if (!handle || unit < 0 || unit >= 8) return;
    GL::Texture* texture = static_cast<GL::Texture*>(handle);
    if (bound_textures[unit] != texture) {
        ActivateUnit(unit);
        gl.glBindTexture(texture->Target(), texture->name);
        bound_textures[unit] = texture;
    }
    // Stands outside the bind test, so a texture that stayed bound while it was drawn into is
    // refreshed too. Several passes into one target cost a single generation, at the next
    // SetTexture.
    if (!texture->mipmaps_up_to_date) {
        // The texture may already be bound on this unit while another unit is active.
        ActivateUnit(unit);
        gl.glGenerateMipmap(texture->Target());
        texture->mipmaps_up_to_date = true;
    }
}
