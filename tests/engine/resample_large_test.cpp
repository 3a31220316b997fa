// Pictures large enough for the resampler to work in bands on the tile pool: the bands give the
// bytes of a single pass, and the same-size mapping copies the source.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/FlexImage.h"
#include "engine/Resample.h"
#include "base/TilePool.h"
#include "testsupport/Compare.h"
#include "testsupport/Pictures.h"

namespace {

using testsupport::fillNoise;
using testsupport::samePixels;

TEST(ResampleLarge, SameSizeCopiesTheSourceIntoEveryChannelLayout) {
    for (int sc : {3, 4}) {
        for (int oc : {3, 4}) {
            FlexImage<unsigned char> source;
            fillNoise(source, 701, 499, sc, 99);
            FlexImage<unsigned char> out(10, 10, oc);
            resampleImage(source, 701, 499, nullptr, 0.0f, nullptr, &out);
            ASSERT_EQ(out.width, 701);
            ASSERT_EQ(out.height, 499);
            bool same = true;
            for (std::size_t k = 0; k < 701u * 499u; k++)
                for (int c = 0; c < std::min(sc, oc); c++) same = same && out.data[k * oc + c] == source.data[k * sc + c];
            if (oc == 4 && sc == 3)
                for (std::size_t k = 0; k < 701u * 499u; k++) same = same && out.data[k * 4 + 3] == 255;
            EXPECT_TRUE(same) << sc << " -> " << oc << " channels";
        }
    }
}

// A 4-channel output that the resampler allocates gets the alpha of one that already had the size
// (opaque, or the source's) on every path: the plain copy that writes the alpha itself, sampled
// sizes large and small, insets, no inner area, a mapping that is not finite, a source with alpha;
// and the same colours where the whole output is drawn (elsewhere the colours are left unset).
TEST(ResampleLarge, NewFourChannelOutputsEqualReadyOnes) {
    const CropFractions nanCrop{std::nanf(""), 0.0f, 0.0f, 0.0f};
    const int insets[4] = {30, 20, 10, 40};
    const int noInner[4] = {400, 400, 0, 0};
    const struct {
        int sc, w, h;
        const CropFractions* crop;
        const int* insets;
    } cases[] = {{3, 701, 499, nullptr, nullptr}, {4, 701, 499, nullptr, nullptr}, {3, 650, 460, nullptr, nullptr},
                 {3, 90, 60, nullptr, nullptr},   {3, 701, 499, nullptr, insets},  {3, 701, 499, nullptr, noInner},
                 {3, 701, 499, &nanCrop, nullptr}, {4, 300, 200, nullptr, insets}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sc << " channels -> " << c.w << "x" << c.h);
        FlexImage<unsigned char> source;
        fillNoise(source, 701, 499, c.sc, 99);
        FlexImage<unsigned char> ready(c.w, c.h, 4), fresh(10, 10, 4);
        resampleImage(source, c.w, c.h, c.crop, 0.0f, c.insets, &ready);
        resampleImage(source, c.w, c.h, c.crop, 0.0f, c.insets, &fresh);
        ASSERT_EQ(fresh.width, c.w);
        ASSERT_EQ(fresh.height, c.h);
        bool sameAlpha = true;
        for (std::size_t k = 0; k < static_cast<std::size_t>(c.w) * c.h; k++)
            sameAlpha = sameAlpha && fresh.data[k * 4 + 3] == ready.data[k * 4 + 3];
        EXPECT_TRUE(sameAlpha);
        if (c.insets == nullptr && c.crop == nullptr) {
            EXPECT_TRUE(samePixels(fresh, ready));
        }
    }
}

TEST(ResampleLarge, BandsOnManyThreadsGiveTheBytesOfOneThread) {
    FlexImage<unsigned char> source;
    fillNoise(source, 1203, 907, 3, 99);
    const CropFractions crop{0.05f, 0.1f, 0.02f, 0.07f};
    const struct {
        int w, h;
        const CropFractions* crop;
        float angle;
    } cases[] = {{1203, 907, nullptr, 0.0f}, {931, 700, nullptr, 0.0f}, {1500, 1100, &crop, 0.0f},
                 {1000, 800, nullptr, 7.5f}, {1203, 907, &crop, 0.0f}};
    for (const auto& c : cases) {
        setTilePoolThreads(1);
        std::unique_ptr<FlexImage<unsigned char>> one(resampleImage(source, c.w, c.h, c.crop, c.angle, nullptr, nullptr));
        setTilePoolThreads(8);
        std::unique_ptr<FlexImage<unsigned char>> many(resampleImage(source, c.w, c.h, c.crop, c.angle, nullptr, nullptr));
        setTilePoolThreads(0);
        EXPECT_TRUE(samePixels(*one, *many)) << c.w << "x" << c.h << " angle " << c.angle;
        EXPECT_EQ(one->pixelScale, many->pixelScale);
    }
}

}  // namespace
