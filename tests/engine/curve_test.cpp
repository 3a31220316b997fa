/*
 * Checks the curve type, which turns a few control points into a table of 256 values, entry j
 * standing for the input j / 255. Points come from a text, a list or the identity builder; their
 * ends are normalised and the table is computed from them. The hue offset travels beside the
 * points and is 180 unless set. Points can also be edited directly, but the table follows only
 * after update().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Curve.h"
#include "engine/ImageModVariable.h"

namespace {

// The ASSERT leaves only this helper, not the calling test; it keeps the loop from indexing past a
// shorter point list.
void expectPoints(const Curve& curve, const std::vector<CurvePoint>& expected) {
    ASSERT_EQ(curve.points.numThings, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_FLOAT_EQ(curve.points.theArray[i].x, expected[i].x) << "point " << i;
        EXPECT_FLOAT_EQ(curve.points.theArray[i].y, expected[i].y) << "point " << i;
    }
}

TEST(Curve, ParsesAndNormalisesTexts) {
    struct Case {
        const char* text;
        std::vector<CurvePoint> points;
    };
    const Case cases[] = {
        {"0 0 1 1", {{0, 0}, {1, 1}}},
        {"", {{0, 0}, {1, 1}}},
        {"0.5 0.5", {{0, 0.5f}, {1, 1}}},                 // one point: x set to 0, (1, 1) appended
        {"0.2 0.1 0.8 0.9", {{0, 0.1f}, {1, 0.9f}}},      // end points moved to x 0 and 1
        {"0 0 0.5 0.7 1", {{0, 0}, {1, 0.7f}}},           // the unpaired last number is dropped
        {"0 1 0.25 1 0.5 0 0.75 0 1 0", {{0, 1}, {0.25f, 1}, {0.5f, 0}, {0.75f, 0}, {1, 0}}},
        {"  0\t0\n0.5  1 1 0 ", {{0, 0}, {0.5f, 1}, {1, 0}}},  // any run of blanks separates
        {"x 0.3 1 1", {{0, 0.3f}, {1, 1}}},                   // no number reads as 0
    };
    // Numbers are read in pairs and the ends are adjusted afterwards. "0 0 0.5 0.7 1" gives the
    // pairs (0, 0) and (0.5, 0.7), drops the single 1, and then moves the last point to x 1, which
    // leaves (1, 0.7).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Curve curve = Curve::fromText(c.text);
        expectPoints(curve, c.points);
        EXPECT_EQ(curve.table.numThings, 256);
        EXPECT_EQ(curve.hueOffset, 180.0f);
    }
}

TEST(Curve, IdentityTableIsTheDiagonal) {
    Curve curve = Curve::fromText("0 0 1 1");
    ASSERT_EQ(curve.table.numThings, 256);
    for (int j = 0; j < 256; j++) EXPECT_NEAR(curve.table.theArray[j], j / 255.0, 1e-6) << j;
    EXPECT_FLOAT_EQ(curve.table.theArray[128], 0.50196081f);
    EXPECT_EQ(curve.table.theArray[255], 1.0f);
    EXPECT_EQ(curve.table.theArray[0], 0.0f);

    // The default curve (a variable's) is the same identity.
    Curve byDefault;
    expectPoints(byDefault, {{0, 0}, {1, 1}});
    EXPECT_EQ(byDefault.hueOffset, 180.0f);
    // Compared exactly, without a tolerance: the default table must have the same values as the
    // one computed from text.
    for (int j = 0; j < 256; j++) EXPECT_EQ(byDefault.table.theArray[j], curve.table.theArray[j]);
}

TEST(Curve, TentIsRoundedAndSymmetric) {
    Curve tent = Curve::fromText("0 0 0.5 1 1 0");
    const float* t = tent.table.theArray;
    EXPECT_NEAR(t[0], 0.0f, 1e-6);
    EXPECT_NEAR(t[255], 0.0f, 1e-5);
    float peak = 0;
    for (int j = 1; j < 255; j++) {
        EXPECT_LT(t[j], 1.0f) << j;
        EXPECT_GT(t[j], 0.0f) << j;
        peak = std::fmax(peak, t[j]);
    }
    // The tip at x 0.5 lies at 127.5 in table steps, between two entries. Entry j therefore
    // mirrors entry 255 - j, and 127 and 128 share the highest value.
    for (int j = 0; j < 128; j++) EXPECT_NEAR(t[j], t[255 - j], 1e-5) << j;
    // The peak is rounded off to about 2/3, at entries 127 and 128.
    EXPECT_NEAR(t[127], 0.66666f, 1e-5);
    EXPECT_EQ(t[127], t[128]);
    EXPECT_EQ(peak, t[127]);
}

TEST(Curve, IdentityWithInnerPoints) {
    // The argument counts inner points only, spaced evenly: 3 gives x at 1/4, 2/4 and 3/4 between
    // the two ends.
    expectPoints(Curve::identity(3), {{0, 0}, {0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.75f}, {1, 1}});
    expectPoints(Curve::identity(0), {{0, 0}, {1, 1}});
    Curve three = Curve::identity(3);
    for (int j = 0; j < 256; j++) EXPECT_NEAR(three.table.theArray[j], j / 255.0, 1e-5) << j;
}

TEST(Curve, SetPointsNormalisesAndKeepsHueOffset) {
    struct Case {
        std::vector<CurvePoint> in;
        std::vector<CurvePoint> out;
    };
    const Case cases[] = {
        {{}, {{0, 0}, {1, 1}}},
        {{{0.3f, 0.7f}}, {{0, 0.7f}, {1, 1}}},
        {{{0.1f, 0.2f}, {0.5f, 0.5f}, {0.9f, 0.3f}}, {{0, 0.2f}, {0.5f, 0.5f}, {1, 0.3f}}},
    };
    for (const Case& c : cases) {
        Curve curve;
        // A value other than the default 180 shows that setPoints replaces points and table but
        // leaves the offset alone. parse on an existing curve does the same below, whereas
        // fromText starts a new curve with 180.
        curve.hueOffset = 42.0f;
        GrowArray<CurvePoint> in;
        for (const CurvePoint& p : c.in) in.push(p);
        curve.setPoints(in);
        expectPoints(curve, c.out);
        EXPECT_EQ(curve.hueOffset, 42.0f);
        EXPECT_EQ(curve.table.numThings, 256);
    }

    Curve parsed;
    parsed.hueOffset = 10.0f;
    parsed.parse("0 1 1 0");
    expectPoints(parsed, {{0, 1}, {1, 0}});
    EXPECT_EQ(parsed.hueOffset, 10.0f);
    EXPECT_NEAR(parsed.table.theArray[0], 1.0f, 1e-6);
    EXPECT_NEAR(parsed.table.theArray[255], 0.0f, 1e-6);
}

TEST(Curve, TableIsNotClampedAndExtrapolates) {
    // Drawn above 1 and below 0: the table follows it.
    Curve curve = Curve::fromText("0 -0.5 1 1.5");
    EXPECT_NEAR(curve.table.theArray[0], -0.5f, 1e-6);
    EXPECT_NEAR(curve.table.theArray[255], 1.5f, 1e-5);
    // Unsorted points give a finite table that follows the forward-only segment search.
    Curve unsorted = Curve::fromText("0 0 0.8 1 0.2 0 1 1");
    // The x values 0, 0.8, 0.2, 1 run backwards in the middle, so only finite entries are asked
    // for, not a particular shape.
    for (int j = 0; j < 256; j++) EXPECT_TRUE(std::isfinite(unsorted.table.theArray[j])) << j;
}

TEST(Curve, CopiesAreIndependent) {
    Curve a = Curve::fromText("0 0 0.5 0.8 1 1");
    a.hueOffset = 90.0f;
    Curve b;
    // assign copies points, table and offset with exact capacities, so later edits of a do not
    // reach b.
    b.assign(a);
    EXPECT_EQ(b.points.numThings, 3);
    EXPECT_EQ(b.points.maxThings, 3);
    EXPECT_EQ(b.table.maxThings, 256);
    EXPECT_EQ(b.hueOffset, 90.0f);
    a.points.theArray[1].y = 0.1f;
    // Writing to a point does not touch the table; this call recomputes it.
    a.update();
    EXPECT_FLOAT_EQ(b.points.theArray[1].y, 0.8f);
    EXPECT_NE(a.table.theArray[128], b.table.theArray[128]);
}

TEST(Curve, ReadsNumbersInTheCLocale) {
    EXPECT_EQ(readCNumber("1.5"), 1.5);
    EXPECT_EQ(readCNumber("abc"), 0.0);
    EXPECT_EQ(readCNumber("2.25xyz"), 2.25);
    const char* end = nullptr;
    // The second argument receives the place where reading stopped, here the blank after 3.5, so a
    // caller can tell whether text is left over.
    readCNumber("3.5 rest", &end);
    EXPECT_STREQ(end, " rest");
}

}  // namespace
