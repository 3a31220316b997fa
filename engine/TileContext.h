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
};
