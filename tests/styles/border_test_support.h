// Helpers of the border tests: the float tiles the renderer hands to a border, and a whole-picture
// or tiled application of a border's pixel pass.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/FlexImage.h"
#include "engine/ImageMod.h"
#include "engine/TileContext.h"
#include "testsupport/Compare.h"
#include "testsupport/Pictures.h"

namespace bordertest {

// A 3-channel float copy of an 8-bit picture (insets and pixel scale kept).
inline void toFloat(const FlexImage<unsigned char>& in, FlexImage<float>& out) {
    out.resize(in.width, in.height, 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(in.width) * in.height; i++) {
        for (int c = 0; c < 3; c++) out.data[i * 3 + c] = in.data[i * in.channels + c];
    }
    for (int k = 0; k < 4; k++) out.insets[k] = in.insets[k];
    out.pixelScale = in.pixelScale;
}

inline TileContext contextFor(const FlexImage<float>& picture, int x, int y) {
    TileContext context = testsupport::tileContext(picture.width, picture.height, x, y);
    for (int k = 0; k < 4; k++) context.insets[k] = picture.insets[k];
    context.pixelScale = picture.pixelScale;
    return context;
}

// The mod applied to the picture as one tile with its context.
inline void applyWhole(ImageMod& mod, FlexImage<float>& picture) {
    TileContext context = contextFor(picture, 0, 0);
    mod.apply(&picture, &context);
}

// The mod applied tile by tile (tiles of tileW x tileH, the last ones cut at the edges).
inline void applyTiled(ImageMod& mod, FlexImage<float>& picture, int tileW, int tileH) {
    for (int y0 = 0; y0 < picture.height; y0 += tileH) {
        for (int x0 = 0; x0 < picture.width; x0 += tileW) {
            int w = std::min(tileW, picture.width - x0);
            int h = std::min(tileH, picture.height - y0);
            FlexImage<float> tile(w, h, 3);
            for (int y = 0; y < h; y++) {
                std::copy_n(picture.data + ((static_cast<std::size_t>(y0 + y) * picture.width) + x0) * 3,
                            static_cast<std::size_t>(w) * 3,
                            tile.data + static_cast<std::size_t>(y) * w * 3);
            }
            TileContext context = contextFor(picture, x0, y0);
            mod.apply(&tile, &context);
            for (int y = 0; y < h; y++) {
                std::copy_n(tile.data + static_cast<std::size_t>(y) * w * 3,
                            static_cast<std::size_t>(w) * 3,
                            picture.data + ((static_cast<std::size_t>(y0 + y) * picture.width) + x0) * 3);
            }
        }
    }
}

}  // namespace bordertest
