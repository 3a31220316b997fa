// The eight-lane paths of the falloff, the vignette, the discolouration and the light leak give
// the plain loops' bits: on hostile samples, at the falloff's branch edges, with the centre inside,
// on the edge of and outside the tile, and with widths that leave a remainder after the lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "adjustments/VignetteDiscolorLightLeak.h"
#include "colour_lanes_support.h"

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

TEST(DiscolorLanes, EightLanesEqualThePlainLoop) {
    // Colours toward white, toward black and exactly grey per channel; Scale 2 for a pattern fine
    // enough that neighbouring lanes take different branches of the weight, an Offset and the
    // leak's own settings; tiles in and out of the content area.
    struct Setting {
        ColorRGBA colour;
        float amount, offset, scale, stretch;
    };
    const Setting settings[] = {
        {makeColor(255.0f, 127.0f, 0.0f, 255.0f), 1.0f, 0.0f, 1.0f, 1.0f},
        {makeColor(127.5f, 200.0f, 30.0f, 255.0f), 0.6f, 37.0f, 2.0f, 0.3f},
        {makeColor(0.0f, 127.5f, 255.0f, 255.0f), 0.25f, -12.0f, 1.6f, 1.9f},
        {makeColor(241.97f, 135.89f, 109.2f, 255.0f), 0.8027f, 248.75f, 1.45f, 0.1984f},
    };
    const TileContext inside = placed(300, 200, 128, 64, {10, 12, 8, 4});
    const TileContext plainPicture = placed(90, 70, 37, 21);
    for (const Setting& s : settings)
        for (const TileContext* context : {static_cast<const TileContext*>(nullptr), &inside, &plainPicture}) {
            FlexImage<float> tile;
            fillHostileTile(tile, 53, 13);
            ImageModDiscolor discolor(s.colour, s.amount, s.offset, s.scale, s.stretch);
            EXPECT_TRUE(lanesEqualPlain(tile, [&](FlexImage<float>* image) { discolor.apply(image, context); }))
                << "colour " << s.colour.r << " " << s.colour.g << " " << s.colour.b << " scale "
                << s.scale;
        }
    // The light leak runs the same kernel; four channels keep the plain loop.
    ImageModLightleak leak;
    for (int channels : {3, 4}) {
        FlexImage<float> tile;
        fillHostileTile(tile, 45, 11, channels);
        EXPECT_TRUE(lanesEqualPlain(tile, [&](FlexImage<float>* image) { leak.apply(image, &inside); }))
            << channels;
    }
}
