// Italiano and Dariz: the phases and step amounts of the worked examples, which versions share a
// chain, Italiano's full desaturation at A = 1, Dariz's channel-swap colours.
#include <gtest/gtest.h>

#include "looks_versioned_support.h"
#include "styles/ItalianoDariz.h"

TEST(Italiano, PhaseAndBlurAtVariationZero) {
    EXPECT_EQ(italianoPhase(0.0f), -124.67f);
    EXPECT_NEAR(italianoBlurAmount(italianoPhase(0.0f)), 16.82313f, 2e-5);
}

TEST(Italiano, VersionsOtherThanTwoRunTheChainWithoutBlur) {
    ImageModItaliano italiano(2);
    for (float v : {0.0f, 37.5f, -4000.0f}) {
        lookcheck::expectSameForVersions(italiano, 1, 3, 1.0f, v);
        lookcheck::expectSameForVersions(italiano, 1, 0, 0.5f, v);
        lookcheck::expectDifferentForVersions(italiano, 1, 2, 1.0f, v);
    }
}

TEST(Italiano, FullAmountGreysBeforeTheChannelCurvesColour) {
    // At A = 1 the desaturation leaves only each pixel's luma, so a coloured tile and the grey
    // tile of the same luma come out alike; the colour of the result comes from the channel
    // curves and the final saturation. (The older chain's first-generation grain bends each
    // channel on its own before the desaturation, so this is a property of version 2.)
    ImageModItaliano italiano(2);
    FlexImage<float> colour, grey;
    colour.resize(8, 8, 3);
    grey.resize(8, 8, 3);
    for (int i = 0; i < 64; i++) {
        float* c = colour.data + i * 3;
        c[0] = 200.0f;
        c[1] = 90.0f;
        c[2] = 30.0f;
        const float luma = 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
        for (int k = 0; k < 3; k++) grey.data[i * 3 + k] = luma;
    }
    italiano.apply(&colour, nullptr);
    italiano.apply(&grey, nullptr);
    EXPECT_LT(lookcheck::largestDifference(lookcheck::samplesOf(colour), lookcheck::samplesOf(grey)),
              0.01f);
    // Not grey: the curves give it its coffee colour.
    EXPECT_GT(colour.data[0] - colour.data[2], 2.0f);
}

TEST(Dariz, PhaseAndRadialBlurAtVariationZero) {
    EXPECT_EQ(darizPhase(0.0f), 266.81f);
    // 0.33372271 in the worked example, one unit in the last place from the double-precision
    // cosine term.
    const float r = darizRadialAmount(darizPhase(0.0f));
    EXPECT_NEAR(r, 0.33372271f, 1e-7);
    EXPECT_NEAR(r * 45.0f, 15.017522f, 5e-6);
}

TEST(Dariz, SwapColoursFollowTheAmount) {
    ColorRGBA colors[3];
    darizSwapColors(1.0f, colors);
    const float full[3][3] = {{181.71553f, 52.205475f, 42.400295f},
                              {38.2043f, 156.290329f, 67.985504f},
                              {52.553768f, 70.184723f, 189.193558f}};
    for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(colors[k].r, full[k][0]) << k;
        EXPECT_FLOAT_EQ(colors[k].g, full[k][1]) << k;
        EXPECT_FLOAT_EQ(colors[k].b, full[k][2]) << k;
        EXPECT_EQ(colors[k].a, 255.0f);
    }
    // Near A = 0 the colours approach pure red, green and blue.
    darizSwapColors(1e-6f, colors);
    const float pure[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(colors[k].r, pure[k][0], 1e-3);
        EXPECT_NEAR(colors[k].g, pure[k][1], 1e-3);
        EXPECT_NEAR(colors[k].b, pure[k][2], 1e-3);
    }
}

TEST(Dariz, VersionsOtherThanTwoSkipTheRadialBlur) {
    ImageModDariz dariz(2);
    for (float v : {0.0f, 37.5f, -4000.0f}) {
        lookcheck::expectSameForVersions(dariz, 1, 3, 1.0f, v);
        lookcheck::expectSameForVersions(dariz, 1, 0, 0.5f, v);
    }
    // The radial blur leaves the centre sharp and softens the edges: on a picture of fine
    // detail versions 1 and 2 agree near the centre and differ toward the corners.
    const int w = 120, h = 80;
    auto blurred = lookcheck::applied(dariz, 2, 1.0f, 0.0f, w, h);
    auto sharp = lookcheck::applied(dariz, 1, 1.0f, 0.0f, w, h);
    auto at = [&](const lookcheck::Samples& s, int x, int y, int c) { return s[(y * w + x) * 3 + c]; };
    float centre = 0.0f, corner = 0.0f;
    for (int c = 0; c < 3; c++) {
        centre = std::max(centre, std::fabs(at(blurred, w / 2, h / 2, c) - at(sharp, w / 2, h / 2, c)));
        corner = std::max(corner, std::fabs(at(blurred, 3, 3, c) - at(sharp, 3, 3, c)));
    }
    EXPECT_LT(centre, 0.01f);
    EXPECT_GT(corner, 0.5f);
}
