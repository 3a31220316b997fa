// Silver and Autochrome: the chains by version, Silver's grey-then-tint, Autochrome's blur and
// grain generations.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "LookTestSupport.h"
#include "styles/SilverAutochrome.h"

using looktest::pixelAt;


TEST(Silver, FirstGenerationReTintsAGreyPicture) {
    // At A = 1 the desaturation greys every pixel before the cross colour re-tints it, so each
    // output channel is one rising curve of a single grey value: ordered by red, the pixels are
    // ordered by green and blue too. The result is not grey.
    for (int version : {1, 3}) {
        ImageModSilver look(version);
        FlexImage<float> tile;
        looktest::fillLookTile(tile, 40, 30);
        look.apply(&tile, nullptr);
        std::vector<const float*> pixels;
        for (int i = 0; i < 40 * 30; i++) pixels.push_back(tile.data + i * 3);
        std::sort(pixels.begin(), pixels.end(), [](const float* p, const float* q) {
            return p[0] < q[0] || (p[0] == q[0] && p[1] < q[1]);
        });
        float colour = 0;
        for (size_t i = 1; i < pixels.size(); i++) {
            EXPECT_GE(pixels[i][1], pixels[i - 1][1] - 1e-3f) << version;
            EXPECT_GE(pixels[i][2], pixels[i - 1][2] - 1e-3f) << version;
            colour = std::max(colour, std::fabs(pixels[i][0] - pixels[i][2]));
        }
        EXPECT_GT(colour, 5.0f);
    }
}

TEST(Silver, CurrentGenerationTintsTheBlackAndWhite) {
    // At V = 0 the tint has hue 30 degrees: a mid grey turns orange with green half-way between
    // red and blue; the shadows take the complement.
    ImageModSilver look(2);
    FlexImage<float> tile;
    testsupport::fillColour(tile, 1, 1, 128, 128, 128);
    look.apply(&tile, nullptr);
    const float* p = tile.data;
    EXPECT_GT(p[0], p[1] + 5.0f);
    EXPECT_GT(p[1], p[2] + 5.0f);
    EXPECT_NEAR(p[0] - p[1], p[1] - p[2], 0.5f);
    testsupport::fillColour(tile, 1, 1, 20, 20, 20);
    look.apply(&tile, nullptr);
    p = tile.data;
    EXPECT_GT(p[2], p[0] + 5.0f);
    // Every upper mid-tone of a colourful picture carries the same orange cast.
    looktest::fillLookTile(tile, 40, 30);
    look.apply(&tile, nullptr);
    for (int i = 0; i < 40 * 30; i++) {
        const float* q = tile.data + i * 3;
        float mean = (q[0] + q[1] + q[2]) / 3.0f;
        if (mean > 128.0f && mean < 215.0f) {
            EXPECT_TRUE(q[0] >= q[1] && q[1] >= q[2]) << i;
        }
    }
}

TEST(Autochrome, GenerationsByVersion) {
    // Versions 1, 4 and any other value run the first generation alike; 2 and 3 differ from it
    // and from each other (the blur and the moving grain).
    auto render = [](int version, FlexImage<float>& tile) {
        ImageModAutochrome look(version);
        looktest::fillLookTile(tile, 48, 32);
        look.apply(&tile, nullptr);
    };
    FlexImage<float> v1, v4, v9, v2, v3;
    render(1, v1);
    render(4, v4);
    render(9, v9);
    render(2, v2);
    render(3, v3);
    EXPECT_TRUE(looktest::sameSamples(v1, v4));
    EXPECT_TRUE(looktest::sameSamples(v1, v9));
    EXPECT_FALSE(looktest::sameSamples(v1, v2));
    EXPECT_FALSE(looktest::sameSamples(v2, v3));
}

TEST(Autochrome, VersionThreeBlurSoftensEdges) {
    // A hard vertical edge: version 3 spreads it over several columns, version 2 keeps the grain
    // but not the blur. Compare the step across the edge, averaged over the rows.
    ImageModAutochrome v3(3), v2(2);
    EXPECT_LT(looktest::edgeStep(v3), 0.6f * looktest::edgeStep(v2));
}

TEST(Autochrome, GrainShowsOnAUniformTile) {
    // After the blur the grain still varies a flat grey by several levels, in both generations.
    for (int version : {3, 1}) {
        ImageModAutochrome look(version);
        FlexImage<float> tile;
        testsupport::fillColour(tile, 32, 32, 128, 128, 128);
        look.apply(&tile, nullptr);
        float lo = 255, hi = 0;
        for (int i = 0; i < 32 * 32; i++) {
            lo = std::min(lo, tile.data[i * 3 + 1]);
            hi = std::max(hi, tile.data[i * 3 + 1]);
        }
        EXPECT_GT(hi - lo, 2.0f) << version;
    }
}
