// Grain: the value noise, the generations, the whole-picture coordinates and the guarded
// conversions of huge offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "adjustments/Grain.h"
#include "SampleChecks.h"

using adjcases::allFinite;
using adjcases::fillTestTile;
using adjcases::sameSamples;
using testsupport::tileContext;

TEST(ValueNoise, LatticeValuesAtIntegerPoints) {
    struct Row {
        float x, y, h;
    };
    for (Row row : {Row{0, 0, -0.2817910f}, Row{1, 0, -0.6364480f}, Row{0, 1, -0.4605811f},
                    Row{1, 1, -0.0812440f}}) {
        EXPECT_NEAR(valueNoise(row.x, row.y), row.h, 1e-6f) << row.x << " " << row.y;
    }
    // Between lattice points it stays within -1..1 and moves smoothly.
    float last = valueNoise(10000.0f, 10000.0f);
    for (int i = 1; i <= 2000; i++) {
        float v = valueNoise(10000.0f + i * 0.01f, 10000.0f + i * 0.007f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
        ASSERT_LT(std::fabs(v - last), 0.2f);
        last = v;
    }
    // Coordinates far beyond the int range are held at its end (no undefined conversion).
    EXPECT_TRUE(std::isfinite(valueNoise(1e12f, 3e30f)));
    EXPECT_EQ(valueNoise(1e12f, 5.0f), valueNoise(4e12f, 5.0f));
}

TEST(ValueNoise, TheFirstCallsFromManyThreadsAgree) {
    std::vector<float> results(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([t, &results] { results[t] = valueNoise(12.345f, 67.891f); });
    for (auto& th : threads) th.join();
    for (float r : results) EXPECT_EQ(r, results[0]);
}

TEST(Grain, VersionsAndInstances) {
    ImageModNoise noise(25.0f, 20.0f, 0.0f);
    EXPECT_EQ(noise.version, 4);
    for (int version : {1, 2, 3, 7}) {
        noise.version = version;
        std::unique_ptr<ImageMod> clone(noise.newInstance());
        EXPECT_EQ(clone->version, version);
    }
    // Versions 3 and 4 give the same picture; 0, 1 and 5 the first generation's.
    auto render = [](int version) {
        ImageModNoise mod(60.0f, 20.0f, 3.0f);
        mod.version = version;
        FlexImage<float> tile;
        fillTestTile(tile, 40, 30);
        mod.apply(&tile, nullptr);
        return std::vector<float>(tile.data, tile.data + tile.sampleCount());
    };
    EXPECT_EQ(render(3), render(4));
    EXPECT_EQ(render(0), render(1));
    EXPECT_EQ(render(5), render(1));
    EXPECT_NE(render(2), render(4));
    EXPECT_NE(render(1), render(2));
}

TEST(Grain, MidToneWeights) {
    // Version 2 leaves black and white alone (w = 0); versions 3 and 4 move them by sqrt(0.3) of a
    // mid-tone's shift. Scale 100 makes the grain one uniform shift, so pixels compare directly.
    FlexImage<float> tile;
    tile.resize(3, 1, 3);
    const float in[9] = {0, 0, 0, 255, 255, 255, 127.5f, 127.5f, 127.5f};
    for (int version : {2, 3}) {
        for (int i = 0; i < 9; i++) tile.data[i] = in[i];
        ImageModNoise noise(100.0f, 100.0f, 0.0f);
        noise.version = version;
        noise.apply(&tile, nullptr);
        const float mid = tile.data[6] - 127.5f;
        ASSERT_NE(mid, 0.0f);
        if (version == 2) {
            EXPECT_EQ(tile.data[0], 0.0f);
            EXPECT_EQ(tile.data[3], 255.0f);
        } else {
            // One of black and white moves by sqrt(0.3) of the mid-tone's shift, the other is
            // held by the clamp.
            const float moved = mid > 0 ? tile.data[0] : tile.data[3] - 255.0f;
            EXPECT_NEAR(moved, mid * std::sqrt(0.3f), 1e-3f);
        }
    }
}

TEST(Grain, ScaleHundredIsAUniformShift) {
    ImageModNoise noise(50.0f, 100.0f, 0.0f);
    FlexImage<float> tile;
    tile.resize(64, 48, 3);
    for (size_t i = 0; i < tile.sampleCount(); i++) tile.data[i] = 100.0f;
    noise.apply(&tile, nullptr);
    for (size_t i = 0; i < tile.sampleCount(); i++) ASSERT_EQ(tile.data[i], tile.data[0]);
    EXPECT_NE(tile.data[0], 100.0f);
    noise.version = 1;  // the gamma bend of the first generation, also uniform
    for (size_t i = 0; i < tile.sampleCount(); i++) tile.data[i] = 100.0f;
    noise.apply(&tile, nullptr);
    for (size_t i = 0; i < tile.sampleCount(); i++) ASSERT_EQ(tile.data[i], tile.data[0]);
}

TEST(Grain, TilesWithContextsGiveTheWholePicturesGrain) {
    for (int version : {1, 2, 4}) {
        ImageModNoise noise(70.0f, 10.0f, 7.0f);
        noise.version = version;
        FlexImage<float> whole;
        fillTestTile(whole, 90, 70);
        FlexImage<float> original;
        copyImage(original, whole, true);
        noise.apply(&whole, nullptr);
        // A 30 x 20 tile at (41, 33) of the same picture.
        FlexImage<float> tile;
        tile.resize(30, 20, 3);
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 30; x++)
                for (int c = 0; c < 3; c++)
                    tile.data[(y * 30 + x) * 3 + c] = original.data[((y + 33) * 90 + x + 41) * 3 + c];
        TileContext context = tileContext(90, 70, 41, 33);
        noise.apply(&tile, &context);
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 30; x++)
                for (int c = 0; c < 3; c++)
                    ASSERT_EQ(tile.data[(y * 30 + x) * 3 + c], whole.data[((y + 33) * 90 + x + 41) * 3 + c]);
    }
}

TEST(Grain, OffsetAndTagSlideThePattern) {
    // B = 10000 + k (50 tag - Offset) 50: Offset 50 with tag 1 equals Offset 0 with tag 0.
    ImageModNoise a(50.0f, 20.0f, 50.0f), b(50.0f, 20.0f, 0.0f);
    FlexImage<float> ta, tb;
    fillTestTile(ta, 30, 20);
    fillTestTile(tb, 30, 20);
    TileContext tagged;
    tagged.tag = 1;
    tagged.pictureWidth = 30;
    tagged.pictureHeight = 20;
    a.apply(&ta, &tagged);
    b.apply(&tb, nullptr);
    EXPECT_TRUE(sameSamples(ta, tb));
}

TEST(Grain, HugeOffsetsStayDefined) {
    for (float offset : {1e9f, -1e9f, 3e38f, -3e38f}) {
        for (int version : {1, 4}) {
            ImageModNoise noise(80.0f, 0.0f, offset);
            noise.version = version;
            FlexImage<float> tile;
            fillTestTile(tile, 20, 10);
            TileContext context = tileContext(8000, 6000, 7900, 5900);
            context.tag = 2000000000;
            noise.apply(&tile, &context);
            EXPECT_TRUE(allFinite(tile)) << offset;
        }
    }
}
