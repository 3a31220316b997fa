// Matte and Magazine: which versions share a chain, Matte's grain amount and offset and its
// older tone curve, Magazine's strength at version 3 and its colouring hue.
#include <gtest/gtest.h>

#include "looks_versioned_support.h"
#include "styles/MatteMagazine.h"

TEST(Matte, VersionsThatShareAChain) {
    ImageModMatte matte(4);
    for (float v : {0.0f, 37.5f, -812.25f}) {
        // Versions 1, 2 and 3 differ only in the grain generation (1, 3 and 4); generations 3
        // and 4 of the grain are the same, so versions 2 and 3 agree exactly.
        lookcheck::expectSameForVersions(matte, 2, 3, 1.0f, v);
        lookcheck::expectDifferentForVersions(matte, 1, 2, 1.0f, v);
        // Unknown versions run as version 1.
        lookcheck::expectSameForVersions(matte, 1, 5, 1.0f, v);
        lookcheck::expectSameForVersions(matte, 1, 0, 0.6f, v);
        lookcheck::expectDifferentForVersions(matte, 4, 3, 1.0f, v);
    }
}

TEST(Matte, GrainAmountAndOffset) {
    // At V = 0: u = 300 and the offset is 200 x 300 reduced modulo 10000, that is 0.
    EXPECT_EQ(matteGrainOffset(300.0f), 0.0f);
    EXPECT_FLOAT_EQ(matteGrainOffset(301.5f), 300.0f);
    // The offset keeps the sign of 200 u.
    EXPECT_FLOAT_EQ(matteGrainOffset(-301.5f), -300.0f);
    // Where 30 cos(0.081 x) is not positive the grain amount is 0, else that value.
    for (float v : lookcheck::remixSweep()) {
        const float u = v + 300.0f;
        const float x = u + u;
        const double c = 30.0 * std::cos(0.08105308810215503 * x);
        if (c <= 0.0)
            EXPECT_EQ(matteGrainAmount(x), 0.0f) << v;
        else
            EXPECT_NEAR(matteGrainAmount(x), c, 1e-4) << v;
        EXPECT_LE(std::fabs(matteGrainOffset(u)), 10000.0f);
    }
}

TEST(Matte, GrainFreeWhereItsAmountIsZero) {
    // At a V where the grain amount is 0 the grain step does nothing: the result then does not
    // depend on where the tile lies in the picture.
    float v = 0.0f;
    while (matteGrainAmount((v + 300.0f) * 2.0f) > 0.0f) v += 1.0f;
    ImageModMatte matte(4);
    EXPECT_EQ(lookcheck::applied(matte, 4, 1.0f, v, 30, 20, 500, 400, 0, 0),
              lookcheck::applied(matte, 4, 1.0f, v, 30, 20, 500, 400, 321, 97));
    // With grain the place matters.
    float w = 0.0f;
    while (matteGrainAmount((w + 300.0f) * 2.0f) < 10.0f) w += 1.0f;
    EXPECT_NE(lookcheck::applied(matte, 4, 1.0f, w, 30, 20, 500, 400, 0, 0),
              lookcheck::applied(matte, 4, 1.0f, w, 30, 20, 500, 400, 321, 97));
}

TEST(Matte, OlderToneCurveKeepsItsOrder) {
    for (float v : lookcheck::remixSweep()) {
        const float x = (v + 16.0f) * 3.0f;
        Curve curve = matteOlderToneCurve(x);
        ASSERT_EQ(curve.points.numThings, 3);
        const CurvePoint* p = curve.points.theArray;
        EXPECT_EQ(p[0].x, 0.0f);
        EXPECT_FLOAT_EQ(p[0].y, 0.186957f);
        EXPECT_GE(p[1].x, 0.2f - 1e-6f);
        EXPECT_LE(p[1].x, 0.6f + 1e-6f);
        EXPECT_FLOAT_EQ(p[1].y, 0.204348f);
        EXPECT_EQ(p[2].x, 1.0f);
        EXPECT_GE(p[2].y, 0.9f - 1e-6f);
        EXPECT_LE(p[2].y, 1.0f + 1e-6f);
        EXPECT_FALSE(isIdentityCurve(curve));
        // The table follows the moved points.
        EXPECT_NEAR(curve.table.theArray[255], p[2].y, 1e-5);
    }
}

TEST(Magazine, VersionThreeIsVersionTwoAtSevenTenthsOfTheAmount) {
    ImageModMagazine magazine(3);
    for (float v : {0.0f, 37.5f, -2500.0f})
        for (float a : {1.0f, 0.5f, 0.9f}) {
            const float scaled = static_cast<float>(0.7 * static_cast<double>(a));
            EXPECT_EQ(lookcheck::applied(magazine, 3, a, v), lookcheck::applied(magazine, 2, scaled, v))
                << a << " " << v;
        }
}

TEST(Magazine, OlderVersionsRunTheirOwnChain) {
    ImageModMagazine magazine(3);
    for (float v : {0.0f, 99.0f}) {
        lookcheck::expectSameForVersions(magazine, 1, 4, 1.0f, v);
        lookcheck::expectSameForVersions(magazine, 1, 0, 0.4f, v);
        lookcheck::expectDifferentForVersions(magazine, 1, 2, 1.0f, v);
    }
}

TEST(Magazine, ColouringHueWrapsByWholeTurns) {
    const ColorRGBA base = makeColor(124.0f, 116.0f, 75.0f, 255.0f);
    float baseS, baseV;
    lookcheck::hueOf(base, &baseS, &baseV);
    for (float v : lookcheck::remixSweep()) {
        const float u = static_cast<float>(static_cast<double>(v) + 315.52);
        float s, value;
        const float h = lookcheck::hueOf(magazineColoringColor(u), &s, &value);
        EXPECT_GE(h, 0.0f);
        EXPECT_LT(h, 360.0f);
        // 8 u lies outside 0..360 for almost every V; the colour takes it modulo 360.
        const float wanted = std::fmod(std::fmod(8.0f * u, 360.0f) + 360.0f, 360.0f);
        EXPECT_LT(lookcheck::hueDistance(h, wanted), 0.05f) << v;
        EXPECT_NEAR(s, baseS, 1e-4);
        EXPECT_NEAR(value, baseV, 1e-4);
    }
}
