// Saloon, Wedding and Lolo: one chain for every version, Saloon's white vignette and lifted
// blacks under a warm dye, Wedding's darkening vignette, Lolo's warm mid-tones.
#include <gtest/gtest.h>

#include "LookTestSupport.h"
#include "styles/SaloonWeddingLolo.h"

using looktest::pixelAt;

TEST(SaloonWeddingLolo, EveryVersionRunsTheSameChain) {
    for (float v : {0.0f, 42.0f, -3000.5f}) {
        looktest::expectSameOutputForVersions(ImageModSaloon(), {1, 2, 7, 0}, 0.8f, v);
        looktest::expectSameOutputForVersions(ImageModWedding(), {1, 2, 7, 0}, 0.8f, v);
        looktest::expectSameOutputForVersions(ImageModLolo(), {1, 2, 7, 0}, 0.8f, v);
    }
}

TEST(Saloon, WhiteVignetteLiftedBlacksAndWarmDye) {
    ImageModSaloon look;
    // Mid grey: the negative vignette adds light toward the corners, the dye warms it.
    FlexImage<float> tile;
    testsupport::fillColour(tile, 60, 40, 120, 120, 120);
    look.apply(&tile, nullptr);
    const float* centre = pixelAt(tile, 30, 20);
    const float* corner = pixelAt(tile, 0, 0);
    for (int c = 0; c < 3; c++) EXPECT_GT(corner[c], centre[c] + 10.0f) << c;
    EXPECT_GT(centre[0], centre[1]);
    EXPECT_GT(centre[1], centre[2]);

    // Black: the luminance curve starts at 0.19085, so black at the centre (where the vignette
    // does nothing) is lifted to luma 0.19085 * 255 = 48.7 before the dye and the saturation
    // recolour it into a warm dark grey.
    testsupport::fillColour(tile, 61, 41, 0, 0, 0);
    look.apply(&tile, nullptr);
    centre = pixelAt(tile, 30, 20);
    const float luma = 0.3f * centre[0] + 0.59f * centre[1] + 0.11f * centre[2];
    EXPECT_GT(luma, 35.0f);
    EXPECT_LT(luma, 55.0f);
    EXPECT_GT(centre[0], centre[2]);

    // The corners whiten with the picture, not the tile: a tile from the middle of a large
    // picture stays darker than the picture's corner tile.
    TileContext context;
    context.pictureWidth = 600;
    context.pictureHeight = 400;
    FlexImage<float> middle, cornerTile;
    testsupport::fillColour(middle, 20, 20, 120, 120, 120);
    testsupport::fillColour(cornerTile, 20, 20, 120, 120, 120);
    context.tileX = 290;
    context.tileY = 190;
    look.apply(&middle, &context);
    context.tileX = 0;
    context.tileY = 0;
    look.apply(&cornerTile, &context);
    EXPECT_GT(pixelAt(cornerTile, 0, 0)[0], pixelAt(middle, 0, 0)[0] + 10.0f);
}

TEST(Wedding, VignetteDarkensTheCorners) {
    ImageModWedding look;
    FlexImage<float> tile;
    testsupport::fillColour(tile, 60, 40, 150, 150, 150);
    look.apply(&tile, nullptr);
    EXPECT_LT(pixelAt(tile, 0, 0)[1], pixelAt(tile, 30, 20)[1] - 5.0f);
    // Without the vignette's place in the picture every pixel would be alike: along a row the
    // samples fall off symmetrically from the centre.
    EXPECT_NEAR(pixelAt(tile, 10, 20)[0], pixelAt(tile, 50, 20)[0], 1e-3);
}

TEST(Lolo, WarmsTheMidTones) {
    ImageModLolo look;
    FlexImage<float> tile;
    testsupport::fillColour(tile, 8, 8, 128, 128, 128);
    look.apply(&tile, nullptr);
    const float* p = pixelAt(tile, 4, 4);
    EXPECT_GT(p[0], p[2] + 5.0f);
    EXPECT_GE(p[1], p[2]);
    // No step depends on the place: a corner equals the centre.
    for (int c = 0; c < 3; c++) EXPECT_EQ(pixelAt(tile, 0, 0)[c], p[c]);
}
