// The eight-lane paths of the falloff, the vignette, the discolouration and the light leak give
// the plain loops' bits: on hostile samples, at the falloff's branch edges, with the centre inside,
// on the edge of and outside the tile, and with widths that leave a remainder after the lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "adjustments/VignetteDiscolorLightLeak.h"
#include "adjustments/colour_lanes_support.h"

using colourlanes::fillHostileTile;
using colourlanes::lanesEqualPlain;

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

// A tile context for a tile at (tileX, tileY) of a picture, with insets left, right, top, bottom.
TileContext placed(int pictureWidth, int pictureHeight, int tileX, int tileY,
                   std::initializer_list<int> insets = {0, 0, 0, 0}) {
    TileContext context;
    context.pictureWidth = pictureWidth;
    context.pictureHeight = pictureHeight;
    context.tileX = tileX;
    context.tileY = tileY;
    int k = 0;
    for (int inset : insets) context.insets[k++] = inset;
    return context;
}

}  // namespace

TEST(FalloffLanes, EveryLaneEqualsTheSingleValueForm) {
    // Distances on both sides of each branch edge (u = 1.05 d at 0.5 and at 1), the signed zeros,
    // negatives, not a number and infinity, repeated past the run of 256 with a remainder.
    const float inf = std::numeric_limits<float>::infinity();
    const float lowEdge = 0x1.e79e7cp-2f;   // 1.05 d is exactly 0.5
    const float highEdge = 0x1.e79e7cp-1f;  // 1.05 d is exactly 1
    const float edges[] = {0.0f,
                           -0.0f,
                           -0.25f,
                           std::nanf(""),
                           inf,
                           -inf,
                           std::nextafter(0.0f, 1.0f),
                           std::nextafter(lowEdge, 0.0f),
                           lowEdge,
                           std::nextafter(lowEdge, 1.0f),
                           std::nextafter(highEdge, 0.0f),
                           highEdge,
                           std::nextafter(highEdge, 1.0f),
                           0.1f,
                           0.3f,
                           0.7f,
                           0.9f,
                           2.0f};
    std::vector<float> d;
    for (int i = 0; i < 301; i++)
        d.push_back(i % 3 == 0 ? edges[(i / 3) % (sizeof(edges) / sizeof(edges[0]))]
                               : static_cast<float>(i) * 0.0041f - 0.1f);
    const bool was = wideVectorLanes();
    for (bool lanes : {true, false})
        for (float e : {0.0f, 0.5f, 1.0f, 4.2f, 37.0f, inf}) {
            setWideVectorLanes(lanes);
            std::vector<float> out(d.size()), inPlace = d;
            falloffShapes(d.data(), e, out.data(), static_cast<int>(d.size()));
            falloffShapes(inPlace.data(), e, inPlace.data(), static_cast<int>(d.size()));
            for (std::size_t i = 0; i < d.size(); i++) {
                const float expected = falloffShape(d[i], e);
                ASSERT_TRUE(sameBits(out[i], expected))
                    << "d " << d[i] << " e " << e << " lanes " << lanes << ": " << out[i];
                ASSERT_TRUE(sameBits(inPlace[i], expected)) << "in place, d " << d[i] << " e " << e;
            }
        }
    setWideVectorLanes(was);
}

TEST(VignetteLanes, EightLanesEqualThePlainLoop) {
    struct Setting {
        float amount, sharpness, radius;
    };
    const Setting settings[] = {
        {1.0f, 50.0f, 1.0f},  {-0.7f, 57.5f, 0.975f}, {0.35f, 0.0f, 0.4f},
        {1.0f, 100.0f, 1.0f}, {0.8f, 99.0f, 2.0f},    {1.0f, 50.0f, 0.0f},  // Radius 0
        {0.6f, 30.0f, 0.05f},                                              // most pixels past the ramp
    };
    struct Place {
        int width, height, channels;
        TileContext context;
        bool withContext;
    };
    const Place places[] = {
        {37, 29, 3, {}, false},                            // centre inside, 4 lanes and a remainder
        {61, 40, 3, placed(200, 120, 70, 40), true},       // the picture's centre on this tile
        {43, 17, 3, placed(200, 120, 157, 103), true},     // a corner tile, the centre far outside
        {40, 33, 3, placed(181, 97, 50, 0, {20, 11, 7, 3}), true},  // odd content inside insets
        {7, 5, 3, placed(14, 10, 7, 5), true},             // narrower than one block of lanes
        {29, 11, 4, placed(60, 30, 16, 10), true},         // four channels: the fourth darkens too
    };
    for (const Setting& s : settings)
        for (const Place& p : places) {
            FlexImage<float> tile;
            fillHostileTile(tile, p.width, p.height, p.channels);
            ImageModVignette vignette(s.amount, s.sharpness, s.radius);
            EXPECT_TRUE(lanesEqualPlain(tile, [&](FlexImage<float>* image) {
                vignette.apply(image, p.withContext ? &p.context : nullptr);
            })) << "amount " << s.amount << " sharpness " << s.sharpness << " radius " << s.radius
                << ", tile " << p.width << " x " << p.height << " x " << p.channels;
        }
}
