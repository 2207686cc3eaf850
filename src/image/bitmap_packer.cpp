/*
 * Prepares four-byte-per-pixel bitmaps for textures, either singly with an optional border or
 * together in one atlas. For a single bitmap, BeginPacking settles the border and target size,
 * CopyPixels produces the pixels and calls FillBorders, and SetTextureArea turns the same border
 * into texture coordinates, so they run in that order on one packer. The atlas path first searches
 * for a size with a dry shelf walk, then repeats that walk to copy pixels and store coordinates in
 * the bitmaps.
 */
#include "image/bitmap_packer.h"

#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "base/util/maths.h"
#include "image/image_loader.h"
#include "image/image_resize.h"

namespace {

// A side of this size needs no border: the texture is exactly or nearly a power of two.
bool SideNeedsNoBorder(int side) {
    // Two border pixels would push such a side past its power of two: 1023 + 2 is 1025, which
    // rounds up to 2048.
    return (side >= 1024 && BXI_IsPowerOfTwo(side)) || (side >= 1023 && BXI_IsPowerOfTwo(side + 1));
}

// The shelf walk shared by the size search and the placement: place(index, x, y) for each
// bitmap; false as soon as one does not fit W x H.
template <typename Place>
bool WalkShelves(BitmapRecord** bitmaps, int count, int shelf_height, int width, int height, Place place) {
    // Bitmaps keep 2 pixels from the edges and from each other, and every shelf has the height of
    // the tallest. With width 64, shelf height 10 and two bitmaps 30 wide, x goes from 2 to 34;
    // the second would need 34 + 30 + 2 = 66, so it starts a new shelf at x 2, y 14.
    int x = 2, y = 2;
    for (int i = 0; i < count; ++i) {
        if (y + shelf_height + 2 > height) return false;
        place(i, x, y);
        x += BXI_PixelWidthOf(bitmaps[i]) + 2;
        // This check comes after place() has run, so a callback that writes pixels needs a size
        // that already passed a dry walk.
        if (x > width) return false;
        if (i + 1 < count && x + BXI_PixelWidthOf(bitmaps[i + 1]) + 2 > width) {
            y += shelf_height + 2;
            x = 2;
        }
    }
    return true;
}

}  // namespace

// Changes the bitmap itself as well as the packer: a missing pixel size is filled in from the
// logical size, and pack_mode may be replaced. CopyPixels later reads both from the bitmap.
void BitmapPacker::BeginPacking(BitmapRecord* bitmap, bool keep) {
    source = bitmap;
    keep_size = keep;
    if (!bitmap) {
        BXI_Popup(BX_LOG_WARNING, "BitmapPacker::BeginPacking got null bitmap pointer. This should never happen.");
        return;
    }
    if (!bitmap->pixels)
        BXI_Popup(BX_LOG_WARNING, "BitmapPacker::BeginPacking bitmap '%s' has no pixels. This should never happen.",
                  bitmap->name ? bitmap->name : "NULL");
    if (bitmap->pixel_width == 0 || bitmap->pixel_height == 0) {
        bitmap->pixel_width = bitmap->width;
        bitmap->pixel_height = bitmap->height;
    }
    const int pw = bitmap->pixel_width, ph = bitmap->pixel_height;
    if ((bitmap->name && std::strstr(bitmap->name, "textures/")) || (BXI_IsPowerOfTwo(pw) && BXI_IsPowerOfTwo(ph)))
        bitmap->pack_mode = NO_PADDING;
    // Without alpha a transparent border has no meaning, so the edge pixels are repeated instead.
    if (!(bitmap->flags & BITMAP_FLAG_ALPHA) && bitmap->pack_mode == PAD_TRANSPARENT) bitmap->pack_mode = PAD_EXPAND;
    border_x = border_y = bitmap->pack_mode <= 2 ? 1 : 0;
    if (SideNeedsNoBorder(pw)) border_x = 0;
    if (SideNeedsNoBorder(ph)) border_y = 0;
    if (border_x == 0 && border_y == 0) bitmap->pack_mode = NO_PADDING;
    target_width = pw + 2 * border_x;
    target_height = ph + 2 * border_y;
    // A 100x60 bitmap with a border on both axes becomes 102x62, and 128x64 once rounded up. With
    // keep set it stays 102x62.
    if (!keep) {
        target_width = BXI_NextPowerOfTwo(target_width);
        target_height = BXI_NextPowerOfTwo(target_height);
    }
    owns_pixels = false;
    target_pixels = nullptr;
}

void BitmapPacker::CopyPixels() {
    pitch = target_width * 4;
    if (!source) return;
    const int pw = source->pixel_width, ph = source->pixel_height;
    // Equal sizes imply no border, so the source's memory is borrowed, not copied. owns_pixels
    // tells the two cases apart: borrowed memory must not be freed through the packer and must
    // outlive its use here.
    if (target_width == pw && target_height == ph) {
        target_pixels = source->pixels;
        owns_pixels = false;
        return;
    }
    // Cleared, so that the texture outside the image and its border holds no stray bytes.
    target_pixels = static_cast<uint8_t*>(std::calloc(size_t(target_width) * size_t(target_height), 4));
    // A source without pixels still yields a cleared, owned buffer; only a failed allocation
    // leaves target_pixels null.
    if (!target_pixels || !source->pixels) {
        if (!target_pixels) BXI_Print(BX_LOG_WARNING, "BitmapTexturePacker unable to get target pixel memory.\n");
        owns_pixels = target_pixels != nullptr;
        return;
    }
    owns_pixels = true;
    for (int row = 0; row < ph; ++row)
        std::memcpy(target_pixels + (size_t(border_y + row) * size_t(target_width) + size_t(border_x)) * 4,
                    source->pixels + size_t(row) * size_t(pw) * 4, size_t(pw) * 4);
    if (border_x || border_y) FillBorders(source->pack_mode);
}

// A request of 1 is returned as is, and zero or less means the full count. Halving stops once
// either side is 16 or less: 256x256 passes 128, 64, 32 and 16, giving 5 levels. The full count is
// at least 2, even for tiny images.
int BXI_GetMipLevelCount(int requested, int width, int height) {
    if (requested == 1) return 1;
    int levels = 1;
    for (;;) {
        ++levels;
        width /= 2;
        height /= 2;
        if (width <= 16 || height <= 16) break;
    }
    if (requested > 0 && requested < levels) levels = requested;
    return levels;
}

// The border is left out of the area: 100 pixels with a border of 1 in a block 128 wide run from
// 1/128 to 101/128. Needs a source and non-zero block sizes.
void BitmapPacker::SetTextureArea(BitmapHardwareData& hardware, int32_t block_width, int32_t block_height) const {
    hardware.texture_width = block_width;
    hardware.texture_height = block_height;
    // The area covers the pixel memory, which is the size the packer copied.
    hardware.left = float(border_x) / float(block_width);
    hardware.top = float(border_y) / float(block_height);
    hardware.right = float(border_x + source->pixel_width) / float(block_width);
    hardware.bottom = float(border_y + source->pixel_height) / float(block_height);
}

void BitmapPacker::FillBorders(int mode) {
    if (!source || !target_pixels || (mode != PAD_EXPAND && mode != PAD_TRANSPARENT)) return;
    const int pw = source->pixel_width, ph = source->pixel_height;
    const size_t stride = size_t(target_width) * 4;
    auto at = [&](int x, int y) { return target_pixels + size_t(y) * stride + size_t(x) * 4; };
    const int bordered_height = ph + 2 * border_y;
    // Rows go before columns: the column pass covers the bordered height and so copies the new
    // rows' ends into the corners.
    if (border_y) {
        std::memcpy(at(border_x, 0), at(border_x, 1), size_t(pw) * 4);
        std::memcpy(at(border_x, ph + 1), at(border_x, ph), size_t(pw) * 4);
    }
    if (border_x) {
        for (int y = 0; y < bordered_height; ++y) {
            std::memcpy(at(0, y), at(1, y), 4);
            std::memcpy(at(pw + 1, y), at(pw, y), 4);
        }
    }
    // Only alpha is cleared. The border keeps the edge colour, so filtering across the edge fades
    // out without blending in black.
    if (mode != PAD_TRANSPARENT) return;
    if (border_y) {
        for (int x = 0; x < target_width; ++x) {
            at(x, 0)[3] = 0;
            at(x, ph + 1)[3] = 0;
        }
    }
    if (border_x) {
        for (int y = 0; y < bordered_height; ++y) {
            at(0, y)[3] = 0;
            at(pw + 1, y)[3] = 0;
        }
    }
}

bool BXI_PackBitmaps(BitmapRecord* atlas, BitmapRecord** bitmaps, int count, int maximum_width, int maximum_height) {
    if (maximum_width > 8192) maximum_width = 8192;
    if (maximum_height > 8192) maximum_height = 8192;
    // Arguments are checked before the atlas is touched, so bad input leaves it as it was. Past
    // this point its old pixels and name are freed, even if packing then fails.
    if (!atlas || !bitmaps || count <= 0) return false;
    for (int i = 0; i < count; ++i)
        if (!bitmaps[i]) return false;

    std::free(atlas->pixels);
    std::free(atlas->name);
    BXI_InitializeBitmapRecord(atlas, "atlas");
    atlas->mip_levels = 1;
    atlas->depth = 1;
    atlas->format = BX_TEXTURE_FORMAT_RGBA8;
    atlas->texture_type = BX_TEXTURE_TYPE_2D;
    atlas->pack_mode = NO_PADDING;

    int shelf_height = 0;
    double area = 0, power_area = 0;
    for (int i = 0; i < count; ++i) {
        const int w = BXI_PixelWidthOf(bitmaps[i]), h = BXI_PixelHeightOf(bitmaps[i]);
        if (h > shelf_height) shelf_height = h;
        area += double(w) * h;
        power_area += double(BXI_NextPowerOfTwo(w)) * BXI_NextPowerOfTwo(h);
    }

    // Starts at four times the largest permitted area, so the first size that fits is accepted.
    double best_area = 2.0 * maximum_width * 2.0 * maximum_height;
    int best_w = 2 * maximum_width, best_h = 2 * maximum_height;
    bool found = false;
    auto nothing = [](int, int, int) {};
    // Each round tries sides from 2^(k-5) to 2^k, so the first covers 32 to 1024. A later round
    // runs only when nothing has fitted yet.
    for (int k = 10; k <= 12 && !found; ++k) {
        for (int he = k - 5; he <= k; ++he) {
            for (int we = k - 5; we <= k; ++we) {
                const int w = 1 << we, h = 1 << he;
                const double candidate = double(w) * h;
                if (w > maximum_width || h > maximum_height || candidate > best_area) continue;
                // Among equal areas the squarer one wins: 512x512 replaces 1024x256. An equal
                // ratio also replaces, so 512x1024, tried after 1024x512, is taken if it fits.
                if (candidate == best_area) {
                    double ratio = double(w < h ? w : h) / (w < h ? h : w);
                    double best_ratio = double(best_w < best_h ? best_w : best_h) / (best_w < best_h ? best_h : best_w);
                    if (ratio < best_ratio) continue;
                }
                if (!WalkShelves(bitmaps, count, shelf_height, w, h, nothing)) continue;
                BXI_PrintDebug("Fits into %dx%d (%.2f full)", w, h, area / candidate);
                best_area = candidate;
                best_w = w;
                best_h = h;
                found = true;
            }
        }
    }
    if (!found) {
        BXI_Popup(BX_LOG_WARNING,
                  "BXI_PackBitmaps unable to find large enough atlas size for %d bitmaps (first bm size %dx%d). All "
                  "bitmaps need to fit into %dx%d atlas for 100%% cross-platform compatibility.",
                  count, bitmaps[0]->width, bitmaps[0]->height, maximum_width, maximum_height);
        return false;
    }

    atlas->width = atlas->pixel_width = best_w;
    atlas->height = atlas->pixel_height = best_h;
    BXI_PrintDebug("Choosing %dx%d, packing pixels... (ratio %.2f vs single images)", best_w, best_h,
                   power_area / best_area);
    atlas->pixels = static_cast<uint8_t*>(std::calloc(size_t(best_w) * size_t(best_h), 4));
    if (!atlas->pixels) return false;
    // Same arguments as the successful dry walk, so the positions match and the result needs no
    // check. A bitmap without pixels still gets its coordinates, over a cleared area.
    WalkShelves(bitmaps, count, shelf_height, best_w, best_h, [&](int i, int x, int y) {
        BitmapRecord* b = bitmaps[i];
        const int w = BXI_PixelWidthOf(b), h = BXI_PixelHeightOf(b);
        if (b->pixels)
            for (int row = 0; row < h; ++row)
                std::memcpy(atlas->pixels + (size_t(y + row) * size_t(best_w) + size_t(x)) * 4,
                            b->pixels + size_t(row) * size_t(w) * 4, size_t(w) * 4);
        b->hardware.left = float(x) / best_w;
        b->hardware.top = float(y) / best_h;
        b->hardware.right = float(x + w) / best_w;
        b->hardware.bottom = float(y + h) / best_h;
    });
    BXI_PrintDebug("Successfully packed %d bitmaps into %dx%d atlas.", count, best_w, best_h);
    return true;
}

// Tolerates a difference of up to 3 in each channel byte; a single larger one ends the comparison.
// Logical and pixel sizes must both agree, which also keeps the loop within both buffers.
bool BitmapPixelsMatch(const BitmapRecord* a, const BitmapRecord* b) {
    if (!a || !b || !a->pixels || !b->pixels) {
        BXI_Print(BX_LOG_WARNING, "BitmapPixelsMatch got bad parameters.");
        return false;
    }
    if (a->width != b->width || a->height != b->height) return false;
    const int w = BXI_PixelWidthOf(a), h = BXI_PixelHeightOf(a);
    if (w != BXI_PixelWidthOf(b) || h != BXI_PixelHeightOf(b)) return false;
    const size_t bytes = size_t(w) * size_t(h) * 4;
    uint64_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        int d = int(a->pixels[i]) - int(b->pixels[i]);
        if (d < 0) d = -d;
        if (d > 3) return false;
        sum += uint64_t(d);
    }
    if (sum > 0) BXI_Print(BX_LOG_INFO, "Total difference is %d units", int(double(sum) / 255.5 * 255.0));
    return true;
}
