/*
 * Resamples a bitmap into another record and spreads colour into transparent pixels. The samplers
 * are layered: the box sampler averages bilinear samples, each of which blends four clamped
 * fetches, so one function settles what lies outside the image. A resize bleeds the source,
 * samples it, then bleeds the result. The source is therefore modified despite its const pointer
 * and must not be in use by another thread meanwhile.
 */
#include "image/image_resize.h"

#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "image/image_loader.h"

namespace {

// Building the word by shifts gives the same value on any byte order and needs no alignment: bytes
// 10, 20, 30, FF in hex become 0xFF302010.
inline uint32_t LoadPixel(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StorePixel(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

inline bool HasAlpha(const BitmapRecord* bitmap) { return (bitmap->flags & BITMAP_FLAG_ALPHA) != 0; }

}  // namespace

uint32_t BXI_FetchPixelClamped(const BitmapRecord* bitmap, int x, int y) {
    const int width = BXI_PixelWidthOf(bitmap), height = BXI_PixelHeightOf(bitmap);
    if (!bitmap->pixels || width <= 0 || height <= 0) return 0;
    // Coordinates are clamped but the fact that they were outside is kept. With width 4, x = 5
    // reads column 3, and its alpha is cleared only if the bitmap has the alpha flag; an opaque
    // image simply repeats its edge.
    bool outside = x < 0 || y < 0 || x >= width || y >= height;
    int cx = x < 0 ? 0 : (x >= width ? width - 1 : x);
    int cy = y < 0 ? 0 : (y >= height ? height - 1 : y);
    uint32_t pixel = LoadPixel(bitmap->pixels + (size_t(cy) * size_t(width) + size_t(cx)) * 4);
    if (outside && HasAlpha(bitmap)) pixel &= 0x00FFFFFFu;
    return pixel;
}

uint32_t BXI_SampleBilinear(const BitmapRecord* bitmap, double u, double v) {
    const double x = BXI_PixelWidthOf(bitmap) * u, y = BXI_PixelHeightOf(bitmap) * v;
    // u and v must not be negative: int() truncates toward zero, so the fraction below would turn
    // negative before its conversion to unsigned.
    const int xi = int(x), yi = int(y);
    const uint32_t p00 = BXI_FetchPixelClamped(bitmap, xi, yi), p10 = BXI_FetchPixelClamped(bitmap, xi + 1, yi);
    const uint32_t p01 = BXI_FetchPixelClamped(bitmap, xi, yi + 1), p11 = BXI_FetchPixelClamped(bitmap, xi + 1, yi + 1);
    // Fractions are scaled to 2048, so the four weights add up to 2048 * 2048 = 2^22, which the
    // shift by 22 divides out. The largest sum, 255 * 2^22, fits in 32 bits. At x = 2.25 and a
    // whole y, fx is 512 and neighbours 100 and 200 give (100 * 1536 + 200 * 512) / 2048 = 125.
    const uint32_t fx = uint32_t((x - xi) * 2048), fy = uint32_t((y - yi) * 2048);
    const uint32_t w00 = (2048 - fx) * (2048 - fy), w10 = fx * (2048 - fy), w01 = (2048 - fx) * fy, w11 = fx * fy;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = ((p00 >> shift) & 0xFF) * w00 + ((p10 >> shift) & 0xFF) * w10 + ((p01 >> shift) & 0xFF) * w01 +
                       ((p11 >> shift) & 0xFF) * w11;
        result |= (sum >> 22) << shift;
    }
    return result;
}

uint32_t BXI_SampleBox(const BitmapRecord* bitmap, double u, double v, double footprint_width,
                       double footprint_height) {
    const int width = BXI_PixelWidthOf(bitmap), height = BXI_PixelHeightOf(bitmap);
    const double x0 = width * u, y0 = height * v;
    double colour[3] = {0, 0, 0}, alpha = 0;
    int samples = 0, opaque = 0;
    // Both ends are included, so a footprint of 3 by 3 normally takes 4 by 4 = 16 samples at
    // one-pixel steps.
    for (double y = y0; y <= y0 + footprint_height; y += 1.0) {
        for (double x = x0; x <= x0 + footprint_width; x += 1.0) {
            uint32_t s = BXI_SampleBilinear(bitmap, x / width, y / height);
            ++samples;
            uint32_t a = s >> 24;
            // A fully transparent sample counts towards coverage but not colour, which keeps its
            // hidden colour out of the edges.
            if (a == 0) continue;
            ++opaque;
            colour[0] += (s & 0xFF) / 255.0;
            colour[1] += ((s >> 8) & 0xFF) / 255.0;
            colour[2] += ((s >> 16) & 0xFF) / 255.0;
            alpha += a / 255.0;
        }
    }
    auto to_byte = [](double value) {
        value = value < 0 ? 0 : (value > 1 ? 1 : value);
        return uint32_t(value * 255);
    };
    // Also guards the divisions below, which would otherwise divide by zero.
    if (opaque == 0) return 0x00FFFFFFu;
    uint32_t result = to_byte(colour[0] / opaque) | to_byte(colour[1] / opaque) << 8 | to_byte(colour[2] / opaque) << 16;
    // Colour is averaged over the visible samples, alpha over all of them. If 8 of 16 samples have
    // alpha 255, alpha is 0.5 * 255, truncated to 127, while colour keeps full strength.
    return result | to_byte(alpha / samples) << 24;
}

// Gives each fully transparent pixel the colour of a visible neighbour so later filtering does not
// mix in unrelated colour. Working in place is sound because a changed pixel keeps alpha 0 and so
// never acts as a source; colour spreads one pixel per call.
int BXI_BleedTransparentPixels(BitmapRecord* bitmap) {
    if (!bitmap || !bitmap->pixels || !HasAlpha(bitmap)) return 0;
    const int width = BXI_PixelWidthOf(bitmap), height = BXI_PixelHeightOf(bitmap);
    int changed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->pixels + (size_t(y) * size_t(width) + size_t(x)) * 4;
            const uint32_t old = LoadPixel(p);
            if ((old >> 24) != 0) continue;
            uint32_t value = old;
            const int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};  // above, right, below, left
            for (int i = 0; i < 4; ++i) {
                uint32_t n = BXI_FetchPixelClamped(bitmap, x + dx[i], y + dy[i]);
                // The last visible neighbour wins, so left takes precedence over below, right and
                // above. Positions outside the image come back with alpha 0 and are passed over.
                if ((n >> 24) != 0) value = n;
            }
            value &= 0x00FFFFFFu;
            if (value != old) {
                StorePixel(p, value);
                ++changed;
            }
        }
    }
    return changed;
}

bool BXI_CreateImageResized(BitmapRecord* target, const BitmapRecord* source, int width, int height) {
    if (!target) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CreateImageResized bm_target is null.");
        return false;
    }
    if (!source) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CreateImageResized bm_source is null.");
        return false;
    }
    if (!source->pixels) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CreateImageResized bm_source '%s' has no pixels.",
                  source->name ? source->name : "(null)");
        return false;
    }
    if (width < 1 || width > 65534 || height < 1 || height > 65534) return false;
    // The target's old pixels go before the source is read, so the two records must not be the
    // same or share pixel memory.
    std::free(target->pixels);
    target->pixels = BXI_AllocatePixelMemory(width, height);
    if (!target->pixels) return false;
    target->width = target->pixel_width = width;
    target->height = target->pixel_height = height;

    // The bleed changes the source's transparent pixels, as the caller expects of a resize.
    BitmapRecord* writable = const_cast<BitmapRecord*>(source);
    const bool alpha = HasAlpha(source);
    if (alpha) BXI_BleedTransparentPixels(writable);
    // Only the alpha bit is taken from the source. It has to be set before the final bleed, which
    // does nothing on a target without it.
    BXI_SetBitmapFlags(target, BITMAP_FLAG_ALPHA, source->flags);

    const int source_width = BXI_PixelWidthOf(source), source_height = BXI_PixelHeightOf(source);
    if (source_width == width && source_height == height) {
        std::memcpy(target->pixels, source->pixels, size_t(width) * size_t(height) * 4);
    } else {
        const double sx = double(source_width) / width, sy = double(source_height) / height;
        // The ratios are source pixels per target pixel. From 512 to 400 is 1.28, where four
        // neighbours suffice; from 512 to 256 is 2, where bilinear would skip pixels, so the box
        // is used. One axis above 1.5 is enough to choose it.
        const bool bilinear = sx <= 1.5 && sy <= 1.5;
        uint8_t* out = target->pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x, out += 4) {
                const double u = double(x) / width, v = double(y) / height;
                StorePixel(out, bilinear ? BXI_SampleBilinear(source, u, v) : BXI_SampleBox(source, u, v, sx, sy));
            }
        }
    }
    // Sampling produces new transparent pixels, some of them the box sampler's plain white, so the
    // result needs its own pass.
    if (alpha) BXI_BleedTransparentPixels(target);
    return true;
}
