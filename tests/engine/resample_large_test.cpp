// Pictures large enough for the resampler to work in bands on the tile pool: the bands give the
// bytes of a single pass, and the same-size mapping copies the source.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/FlexImage.h"
#include "engine/Resample.h"
#include "platform/threads/TilePool.h"

namespace {

void fillNoise(FlexImage<unsigned char>& image, int w, int h, int c) {
    image.resize(w, h, c);
    uint32_t state = 99;
    for (std::size_t i = 0; i < image.sampleCount(); i++) {
        state = state * 1664525u + 1013904223u;
        image.data[i] = static_cast<unsigned char>(state >> 24);
    }
}

bool sameBytes(const FlexImage<unsigned char>& a, const FlexImage<unsigned char>& b) {
    return a.width == b.width && a.height == b.height && a.channels == b.channels &&
           std::equal(a.data, a.data + a.sampleCount(), b.data);
}

TEST(ResampleLarge, SameSizeCopiesTheSourceIntoEveryChannelLayout) {
    for (int sc : {3, 4}) {
        for (int oc : {3, 4}) {
            FlexImage<unsigned char> source;
            fillNoise(source, 701, 499, sc);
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

TEST(ResampleLarge, BandsOnManyThreadsGiveTheBytesOfOneThread) {
    FlexImage<unsigned char> source;
    fillNoise(source, 1203, 907, 3);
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
        EXPECT_TRUE(sameBytes(*one, *many)) << c.w << "x" << c.h << " angle " << c.angle;
        EXPECT_EQ(one->pixelScale, many->pixelScale);
    }
}

}  // namespace
