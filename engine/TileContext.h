// TileContext: where a tile lies in the whole picture. The optional last argument of
// ImageMod::apply; a null context means the image is the whole picture.
#pragma once

struct TileContext {
    int tag = 0;            // the render request's context tag (the application passes 0)
    int pictureWidth = 0;   // width of the whole picture
    int pictureHeight = 0;  // height of the whole picture
    int tileX = 0;          // column of the tile's first pixel in the whole picture
    int tileY = 0;          // row of the tile's first pixel in the whole picture
    int insets[4] = {0, 0, 0, 0};  // the picture's insets: left, right, top, bottom
    float pixelScale = 1.0f;       // the picture's pixelScale
    // The part of the tile whose values after this mod are read again (by the mods after it or by
    // the write-back), in tile pixels: columns [neededX0, neededX1), rows [neededY0, neededY1). A mod
    // may leave the pixels outside it with any value. An empty rectangle (the default) means the
    // whole tile. Whoever hands the context on to other mods' apply must reset it for them.
    int neededX0 = 0, neededY0 = 0, neededX1 = 0, neededY1 = 0;
};

// A rectangle of tile pixels: columns [x0, x1), rows [y0, y1).
struct TileRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool coversWhole(int width, int height) const {
        return x0 <= 0 && y0 <= 0 && x1 >= width && y1 >= height;
    }
};

// The needed part of a tile of the given size: the context's rectangle clipped to the tile, or the
// whole tile without a context or when the rectangle is empty.
inline TileRect neededTileRect(const TileContext* context, int width, int height) {
    TileRect whole{0, 0, width, height};
    if (context == nullptr || context->neededX1 <= context->neededX0 ||
        context->neededY1 <= context->neededY0)
        return whole;
    TileRect r{context->neededX0 > 0 ? context->neededX0 : 0, context->neededY0 > 0 ? context->neededY0 : 0,
               context->neededX1 < width ? context->neededX1 : width,
               context->neededY1 < height ? context->neededY1 : height};
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return whole;
    return r;
}
