// Hue-region tools, curve tools, shadows and highlights, and the tone curve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "adjustments/CurveAdjustments.h"
#include "adjustments/HueRegion.h"
#include "SampleChecks.h"
#include "adjustments/ShadowsHighlights.h"
#include "adjustments/ToneCurve.h"
#include "adjustments/ContrastSaturation.h"
#include "engine/ColorSpace.h"

using namespace adjcases;

namespace {

const std::vector<float> kPixel = {100, 150, 200};

float hueOf(const float* p) {
    float h, s, v;
    rgbToHsv(&h, &s, &v, p[0], p[1], p[2]);
    return h;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hue-region tools.

TEST(HueTools, AmountZeroAndNeutralSaturationChangeNothing) {
    FlexImage<float> tile;
    fillTestTile(tile, 16, 16);
    std::vector<float> samples(tile.data, tile.data + tile.sampleCount());
    ImageModHueBrightness brightness(defaultHueBrightnessCurve());
    ImageModHueShift shift(defaultHueShiftCurve());
    ImageModSaturationCurve saturation(defaultHueSaturationCurve());
    for (ImageMod* mod : {static_cast<ImageMod*>(&brightness), static_cast<ImageMod*>(&shift),
                          static_cast<ImageMod*>(&saturation)}) {
        mod->variables.theArray[0]->value = 0.0f;
        EXPECT_EQ(applyToSamples(*mod, samples), samples) << mod->typeName.c_str();
    }
    ImageModSelectiveColor selective(makeColor(229, 182, 171));
    selective.variables.theArray[2]->value = 1.0f;
    EXPECT_EQ(applyToSamples(selective, samples), samples);
}

TEST(HueTools, DefaultCurvesActOnReds) {
    // The 0.5 point of the default curves is rounded by the smoothing.
    Curve lift = defaultHueBrightnessCurve(), shift = defaultHueShiftCurve();
    EXPECT_NEAR(curveTableAt(lift.table.theArray, 127.5f), 0.69996f, 1e-4f);
    EXPECT_NEAR(curveTableAt(shift.table.theArray, 127.5f), 0.59998f, 1e-4f);
    EXPECT_EQ(lift.hueOffset, 180.0f);
}

TEST(HueBrightness, WorkedExamples) {
    ImageModHueBrightness mod(defaultHueBrightnessCurve());
    // Grey pixels and pixels whose largest channel is 0 or 255 are unchanged for any curve.
    std::vector<float> kept = {128, 128, 128, 255, 10, 10, 0, 0, 0, 255, 128, 0, 10, 255, 90};
    EXPECT_EQ(applyToSamples(mod, kept), kept);
    // A mid red is lightened by w x 2 (v - 0.5) x 255, w = S (1 - |2 (V - 0.5)|).
    float v = curveTableAt(mod.variables.theArray[1]->curve.table.theArray, 127.5f);
    double V = 128.0 / 255.0;
    float w = static_cast<float>(1.0 - std::fabs(2.0 * (static_cast<float>(V) - 0.5)));
    float d = static_cast<float>(w * 2.0 * (v - 0.5)) * 255.0f;
    EXPECT_TRUE(samplesNear(applyToSamples(mod, {128, 0, 0}), {128 + d, d, d}, 1e-4f));
    EXPECT_NEAR(d, 101.58f, 0.02f);
    // A hue offset larger than the hue plus 360 makes u negative: the first table entry.
    ImageModHueBrightness rotated(curveFromText("0 1 0.2 0.5 1 0.5"));
    rotated.variables.theArray[1]->curve.hueOffset = 600.0f;
    EXPECT_TRUE(samplesNear(applyToSamples(rotated, {128, 0, 0}), {255, 254.0f, 254.0f}, 1e-3f));
    rotated.variables.theArray[1]->curve.hueOffset = 180.0f;  // reads the middle of the table
    float mid = curveTableAt(rotated.variables.theArray[1]->curve.table.theArray, 127.5f);
    float dm = static_cast<float>(w * 2.0 * (mid - 0.5)) * 255.0f;
    EXPECT_TRUE(samplesNear(applyToSamples(rotated, {128, 0, 0}), {128 + dm, dm, dm}, 1e-4f));
}

TEST(HueShift, WorkedExamples) {
    ImageModHueShift flat(curveFromText("0 .5 1 .5"));
    EXPECT_TRUE(samplesNear(applyToSamples(flat, {200, 100, 50, 30, 90, 60}),
                            {200, 100, 50, 30, 90, 60}, 1e-3f));
    std::vector<float> grey = applyToSamples(flat, {77, 77, 77});
    EXPECT_NEAR(grey[0], 77.0f, 1e-4f);
    EXPECT_EQ(grey[0], grey[2]);
    // Curve value 1 with Amount 1 turns the hue by 180 degrees.
    ImageModHueShift half(curveFromText("0 1 1 1"));
    EXPECT_TRUE(samplesNear(applyToSamples(half, {255, 0, 0}), {0, 255, 255}, 1e-3f));
    std::vector<float> turned = applyToSamples(half, {200, 100, 50});
    EXPECT_NEAR(hueOf(turned.data()), std::fmod(hueOf(std::vector<float>{200, 100, 50}.data()) + 180.0f, 360.0f), 1e-3f);
    // Amount 0.5 turns by 90.
    half.variables.theArray[0]->value = 0.5f;
    EXPECT_NEAR(hueOf(applyToSamples(half, {255, 0, 0}).data()), 90.0f, 1e-3f);
}

TEST(HueSaturation, WorkedExamples) {
    // A flat 0.5 curve is very nearly neutral: the factor 1 - 0.000005 x Amount.
    ImageModSaturationCurve flat(curveFromText("0 .5 1 .5"));
    std::vector<float> out = applyToSamples(flat, kPixel);
    float grey = rootMeanSquareGrey(kPixel.data());
    for (int c = 0; c < 3; c++) EXPECT_NEAR(out[c], grey + 0.999995f * (kPixel[c] - grey), 2e-5f);
    // 0.8 at Amount 1 gives about 2.5.
    ImageModSaturationCurve strong(curveFromText("0 .8 1 .8"));
    EXPECT_TRUE(samplesNear(applyToSamples(strong, kPixel), {33.890f, 158.888f, 255.0f}, 0.01f));
    // Curve values 0 and 1: the factors 1 - Amount and 1 + 0.99999 Amount before the mapping.
    ImageModSaturationCurve zero(curveFromText("0 0 1 0"));
    zero.variables.theArray[0]->value = 0.5f;
    ImageModSaturation half(2, 0.5f);
    EXPECT_TRUE(samplesNear(applyToSamples(zero, kPixel), applyToSamples(half, kPixel), 1e-4f));
    // First generation: the luma blend, every channel.
    zero.version = 1;
    zero.variables.theArray[0]->value = 1.0f;
    EXPECT_TRUE(samplesNear(applyToSamples(zero, kPixel), {140.5f, 140.5f, 140.5f}, 1e-4f));
}

TEST(HueSaturation, CurvesAboveOneAreCappedLikeTheSaturationFactor) {
    // A curve above 1.000005 would give a factor of 2 (a division by zero) or more (inverted
    // colours); it acts as the largest factor instead, exactly like a curve at 1.
    FlexImage<float> tile;
    fillTestTile(tile, 16, 16);
    std::vector<float> samples(tile.data, tile.data + tile.sampleCount());
    for (int version : {1, 2}) {
        ImageModSaturationCurve top(curveFromText("0 1 1 1"));
        top.version = version;
        std::vector<float> expected = applyToSamples(top, samples);
        for (const char* text : {"0 1.000005 1 1.000005", "0 1.5 1 1.5", "0 40 1 40"}) {
            ImageModSaturationCurve over(curveFromText(text));
            over.version = version;
            std::vector<float> got = applyToSamples(over, samples);
            EXPECT_EQ(got, expected) << text << " version " << version;
        }
    }
}

TEST(SelectiveSaturation, WorkedExamples) {
    ColorRGBA colour = makeColor(229, 182, 171);
    float hc, sc, vc;
    rgbToHsv(&hc, &sc, &vc, colour.r, colour.g, colour.b);
    auto pixelAt = [&](float degrees) {
        std::vector<float> p(3);
        hsvToRgb(p.data(), hc + degrees, 0.5f, 0.8f);
        return p;
    };
    auto luma = [](const std::vector<float>& p) {
        return static_cast<float>(0.59 * p[1] + 0.3 * p[0] + 0.11 * p[2]);
    };
    ImageModSelectiveColor mod(colour);
    mod.variables.theArray[2]->value = 0.0f;  // Saturation 0: full effect is grey
    // Tolerance 20: full within 36 degrees, half at 45, none beyond 54.
    for (float deg : {0.0f, 30.0f, -30.0f}) {
        std::vector<float> p = pixelAt(deg);
        float L = luma(p);
        EXPECT_TRUE(samplesNear(applyToSamples(mod, p), {L, L, L}, 1e-3f)) << deg;
    }
    {
        std::vector<float> p = pixelAt(45.0f);
        float L = luma(p);
        std::vector<float> expected;
        for (float v : p) expected.push_back(0.5f * L + 0.5f * v);
        EXPECT_TRUE(samplesNear(applyToSamples(mod, p), expected, 0.05f));
    }
    for (float deg : {55.0f, 60.0f, 180.0f}) {
        std::vector<float> p = pixelAt(deg);
        EXPECT_EQ(applyToSamples(mod, p), p) << deg;
    }
    // Tolerance 0: only the colour's exact hue.
    mod.variables.theArray[1]->value = 0.0f;
    std::vector<float> same = {229, 182, 171};
    EXPECT_NE(applyToSamples(mod, same), same);
    std::vector<float> near = pixelAt(1.0f);
    EXPECT_EQ(applyToSamples(mod, near), near);
}

// ---------------------------------------------------------------------------------------------
// Curve tools.

TEST(CurveLookup, EndsAndInterpolation) {
    Curve curve = curveFromText("0 0 0.5 0.9 1 0.3");
    const float* t = curve.table.theArray;
    EXPECT_EQ(curveLookup(curve, 255.0f), t[255]);
    EXPECT_EQ(curveLookup(curve, 400.0f), t[255]);
    EXPECT_EQ(curveLookup(curve, -5.0f), t[0]);
    EXPECT_EQ(curveLookup(curve, std::nanf("")), t[0]);
    EXPECT_NEAR(curveLookup(curve, 254.5f), 0.5f * (t[254] + t[255]), 1e-6f);
    EXPECT_TRUE(isIdentityCurve(identityCurve()));
    EXPECT_FALSE(isIdentityCurve(curveFromText("0 0 0.5 0.5 1 1")));
    EXPECT_FALSE(isIdentityCurve(curveFromText("0 0.01 1 1")));
}

TEST(LuminanceCurve, WorkedExamples) {
    // Identity curve: bit-identical whatever the amount.
    ImageModLuminanceCurve identity(identityCurve(), 0.7f);
    EXPECT_EQ(applyToSamples(identity, {3.25f, 300, -1}), (std::vector<float>{3.25f, 300, -1}));
    // A three-point diagonal is processed; only rounding may move values.
    ImageModLuminanceCurve diagonal(curveFromText("0 0 0.5 0.5 1 1"), 1.0f);
    EXPECT_TRUE(samplesNear(applyToSamples(diagonal, kPixel), kPixel, 1e-3f));
    // Black under a curve lifting 0 becomes that grey; white stays.
    ImageModLuminanceCurve lift(curveFromText("0 0.2 1 1"), 1.0f);
    EXPECT_TRUE(samplesNear(applyToSamples(lift, {0, 0, 0, 255, 255, 255}), {51, 51, 51, 255, 255, 255}, 1e-3f));
    // Raising the luma pushes every channel toward 255 by the same fraction.
    std::vector<float> red = applyToSamples(lift, {255, 0, 0});
    EXPECT_EQ(red[0], 255.0f);
    EXPECT_GT(red[1], 0.0f);
    EXPECT_EQ(red[1], red[2]);
    // Lowering it scales every channel by N / L.
    ImageModLuminanceCurve lower(curveFromText("0 0 1 0.5"), 1.0f);
    std::vector<float> low = applyToSamples(lower, kPixel);
    EXPECT_NEAR(low[1] / low[0], 1.5f, 1e-5f);
    EXPECT_NEAR(low[2] / low[0], 2.0f, 1e-5f);
    // One channel: the sample is the luma, blended by Amount.
    ImageModLuminanceCurve falling(curveFromText("0 1 1 0"), 0.5f);
    EXPECT_NEAR(applyToSamples(falling, {100}, 1)[0], 127.5f, 0.01f);
    // Four channels: the fourth follows the luma too.
    EXPECT_NE(applyToSamples(lower, {100, 150, 200, 80}, 4)[3], 80.0f);
}

TEST(RGBCombinedCurve, WorkedExamples) {
    ImageModRGBCombinedCurve falling(curveFromText("0 1 1 0"), 1.0f);
    EXPECT_TRUE(samplesNear(applyToSamples(falling, {100, 150, 200, 80}, 4), {155, 105, 55, 175}, 0.01f));
    falling.variables.theArray[0]->value = 0.0f;
    EXPECT_EQ(applyToSamples(falling, kPixel), kPixel);
}

TEST(RGBCurves, WorkedExamples) {
    Curve id = identityCurve();
    Curve s = curveFromText("0 0 0.25 0.15 0.75 0.85 1 1");
    // Only the hidden common curve: every colour channel goes through it once, the fourth not.
    ImageModRGBCurves common(id, id, id, s, 1.0f);
    ImageModRGBCombinedCurve combined(s, 1.0f);
    std::vector<float> c4 = applyToSamples(common, {100, 150, 200, 80}, 4);
    std::vector<float> combined4 = applyToSamples(combined, {100, 150, 200, 80}, 4);
    EXPECT_EQ(std::vector<float>(c4.begin(), c4.begin() + 3),
              std::vector<float>(combined4.begin(), combined4.begin() + 3));
    EXPECT_EQ(c4[3], 80.0f);
    // A channel curve and the common curve at Amount 0.5: the input keeps a weight of 0.25.
    Curve up = curveFromText("0 1 1 1");
    ImageModRGBCurves both(up, id, id, up, 0.5f);
    EXPECT_TRUE(samplesNear(applyToSamples(both, {100, 100, 100}), {216.25f, 177.5f, 177.5f}, 1e-3f));
    // Each channel reads its own curve.
    ImageModRGBCurves own(up, id, curveFromText("0 0 1 0"), id, 1.0f);
    EXPECT_TRUE(samplesNear(applyToSamples(own, kPixel), {255, 150, 0}, 1e-3f));
    // Two channels: only those two are curved.
    EXPECT_TRUE(samplesNear(applyToSamples(own, {100, 150}, 2), {255, 150}, 1e-3f));
}

// ---------------------------------------------------------------------------------------------
// Shadows and highlights.

TEST(ShadowsHighlights, SecondGenerationRemapsTheValue) {
    ImageModShadows shadows(2.0f);
    ImageModHighlights highlights;
    struct Row {
        ImageMod* mod;
        const Curve* curve;
        float amount, k;
    };
    const Row rows[] = {{&shadows, &shadows.brightenCurve, 2.0f, 1.0f},
                        {&shadows, &shadows.darkenCurve, 0.0f, 1.0f},
                        {&shadows, &shadows.brightenCurve, 1.5f, 0.5f},
                        {&highlights, &highlights.brightenCurve, 2.0f, 1.0f},
                        {&highlights, &highlights.darkenCurve, 0.4f, 0.6f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mod->typeName.c_str()) + " " + std::to_string(row.amount));
        row.mod->variables.theArray[0]->value = row.amount;
        for (float level : {30.0f, 64.0f, 140.0f, 220.0f}) {
            // A grey pixel stays grey with the new value.
            float v = static_cast<float>(level * (1.0 / 255.0));
            float t = curveTableAt(row.curve->table.theArray, curveTablePosition(v));
            float nv = (v + row.k * (t - v)) * 255.0f;
            EXPECT_TRUE(samplesNear(applyToSamples(*row.mod, {level, level, level}), {nv, nv, nv}, 1e-4f));
        }
        // Hue and saturation are kept; pure red keeps green and blue at 0.
        std::vector<float> red = applyToSamples(*row.mod, {255, 0, 0});
        EXPECT_EQ(red[1], 0.0f);
        EXPECT_EQ(red[2], 0.0f);
        std::vector<float> p = {200, 100, 50};
        std::vector<float> q = applyToSamples(*row.mod, p);
        float h0, s0, v0, h1, s1, v1;
        rgbToHsv(&h0, &s0, &v0, p[0], p[1], p[2]);
        rgbToHsv(&h1, &s1, &v1, q[0], q[1], q[2]);
        EXPECT_NEAR(h1, h0, 1e-3f);
        EXPECT_NEAR(s1, s0, 1e-5f);
        // The fourth channel is left alone.
        EXPECT_EQ(applyToSamples(*row.mod, {200, 100, 50, 77}, 4)[3], 77.0f);
    }
    EXPECT_LT(curveTableAt(shadows.brightenCurve.table.theArray, 40.0f) * 255.0f, 255.0f);
}

TEST(ShadowsHighlights, FirstGenerationMovesAPointOfTheLumaCurve) {
    struct Row {
        bool highlights;
        float amount;
        float level;
        int direction;  // -1 darker, +1 brighter
    };
    const Row rows[] = {{false, 0.0f, 50.0f, -1}, {false, 2.0f, 50.0f, +1}, {false, 0.5f, 60.0f, -1},
                        {true, 0.0f, 200.0f, -1}, {true, 2.0f, 200.0f, +1}, {true, 1.5f, 190.0f, +1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.highlights) + " " + std::to_string(row.amount));
        ImageModShadows shadows(row.amount);
        ImageModHighlights highlights;
        highlights.variables.theArray[0]->value = row.amount;
        ImageMod& mod = row.highlights ? static_cast<ImageMod&>(highlights) : shadows;
        mod.version = 1;
        float out = applyToSamples(mod, {row.level, row.level, row.level})[0];
        if (row.direction < 0)
            EXPECT_LT(out, row.level - 1.0f);
        else
            EXPECT_GT(out, row.level + 1.0f);
        // The luma curve rewrites a fourth channel too.
        EXPECT_NE(applyToSamples(mod, {row.level, row.level, row.level, 90}, 4)[3], 90.0f);
        // Any version but 2 is the first generation.
        std::vector<float> first = applyToSamples(mod, kPixel);
        mod.version = 3;
        EXPECT_EQ(applyToSamples(mod, kPixel), first);
        mod.version = 0;
        EXPECT_EQ(applyToSamples(mod, kPixel), first);
    }
}

TEST(ShadowsHighlights, FirstGenerationCurveHasTheFourControlPoints) {
    // Each Amount moves one point of (0, 0), (0.25, 0.25), (0.5, 0.5), (0.75, 0.75), (1, 1) by
    // 0.25 |a - 1|: the Shadows point down (a < 1) or left (a > 1), the Highlights point right
    // (a < 1) or up (a > 1). The mod gives exactly the luma curve through those four points.
    struct Row {
        bool highlights;
        float amount;
        float points[8];
    };
    const Row rows[] = {
        {false, 0.0f, {0, 0, 0.25f, 0.0f, 0.5f, 0.5f, 1, 1}},
        {false, 0.5f, {0, 0, 0.25f, 0.125f, 0.5f, 0.5f, 1, 1}},
        {false, 1.5f, {0, 0, 0.125f, 0.25f, 0.5f, 0.5f, 1, 1}},
        {false, 2.0f, {0, 0, 0.0f, 0.25f, 0.5f, 0.5f, 1, 1}},
        {true, 0.0f, {0, 0, 0.5f, 0.5f, 1.0f, 0.75f, 1, 1}},
        {true, 0.5f, {0, 0, 0.5f, 0.5f, 0.875f, 0.75f, 1, 1}},
        {true, 1.5f, {0, 0, 0.5f, 0.5f, 0.75f, 0.875f, 1, 1}},
        {true, 2.0f, {0, 0, 0.5f, 0.5f, 0.75f, 1.0f, 1, 1}},
    };
    std::vector<float> samples;
    for (int v = 0; v <= 255; v += 5) samples.insert(samples.end(), {float(v), float(v), float(v)});
    samples.insert(samples.end(), {200, 30, 90, 10, 250, 60, 63.75f, 63.75f, 63.75f, 191.25f, 191.25f, 191.25f});
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.highlights ? "Highlights " : "Shadows ") + std::to_string(row.amount));
        ImageModShadows shadows(row.amount);
        ImageModHighlights highlights;
        highlights.variables.theArray[0]->value = row.amount;
        ImageMod& mod = row.highlights ? static_cast<ImageMod&>(highlights) : shadows;
        mod.version = 1;
        GrowArray<CurvePoint> points;
        for (int k = 0; k < 4; k++) {
            CurvePoint p;
            p.x = row.points[2 * k];
            p.y = row.points[2 * k + 1];
            points.push(p);
        }
        Curve curve;
        curve.setPoints(points);
        std::vector<float> expected = samples;
        for (size_t i = 0; i < expected.size(); i += 3) applyLuminanceCurveToPixel(3, &expected[i], curve, 1.0f);
        EXPECT_EQ(applyToSamples(mod, samples), expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Tone curve.

TEST(ToneCurve, FallingLineExamples) {
    struct Row {
        int method;
        float amount;
        std::vector<float> in, out;
    };
    const std::vector<Row> rows = {
        {0, 1.0f, {100, 150, 200}, {155, 105, 55}},
        {2, 1.0f, {100, 150, 200}, {27.5f, 41.25f, 55}},
        {3, 1.0f, {100, 150, 200}, {55, 105, 155}},
        {0, 0.5f, {100, 150, 200}, {127.5f, 127.5f, 127.5f}},
        {2, 0.5f, {100, 150, 200}, {27.5f, 41.25f, 55}},
        {3, 0.5f, {100, 150, 200}, {55, 105, 155}},
        {3, 1.0f, {255, 0, 0}, {255, 0, 0}},
        {3, 1.0f, {200, 50, 50}, {205, 55, 55}},
        {2, 1.0f, {51, 51, 51}, {204, 204, 204}},
        {3, 1.0f, {51, 51, 51}, {204, 204, 204}},
        {7, 1.0f, {100, 150, 200}, {155, 105, 55}},   // outside 0..3: RGB
        {-1, 1.0f, {100, 150, 200}, {155, 105, 55}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("method " + std::to_string(row.method) + " amount " + std::to_string(row.amount));
        ImageModToneCurve mod(curveFromText("0 1 1 0"));
        mod.variables.theArray[0]->value = row.amount;
        mod.variables.theArray[2]->choiceIndex = row.method;
        EXPECT_TRUE(samplesNear(applyToSamples(mod, row.in), row.out, 0.02f));
    }
    // Luminance is the luminance curve's apply.
    ImageModToneCurve tone(curveFromText("0 1 1 0"));
    tone.variables.theArray[2]->choiceIndex = 1;
    tone.variables.theArray[0]->value = 0.6f;
    ImageModLuminanceCurve luminance(curveFromText("0 1 1 0"), 0.6f);
    EXPECT_EQ(applyToSamples(tone, {100, 150, 200, 80}, 4), applyToSamples(luminance, {100, 150, 200, 80}, 4));
}

TEST(ToneCurve, NeutralCurvesAndTheFourthChannel) {
    std::vector<float> samples = {100, 150, 200, 80, 3, 260, 40, 7};
    for (int method = 0; method < 4; method++) {
        SCOPED_TRACE(method);
        ImageModToneCurve identity(identityCurve());
        identity.variables.theArray[2]->choiceIndex = method;
        EXPECT_EQ(applyToSamples(identity, samples, 4), samples);
        // A curve of one point (or none) also changes nothing.
        ImageModToneCurve single(curveFromText("0 1 1 0"));
        single.variables.theArray[2]->choiceIndex = method;
        single.variables.theArray[1]->curve.points.numThings = 1;
        EXPECT_EQ(applyToSamples(single, samples, 4), samples);
        ImageModToneCurve off(curveFromText("0 1 1 0"));
        off.variables.theArray[0]->value = 0.0f;
        off.variables.theArray[2]->choiceIndex = method;
        EXPECT_EQ(applyToSamples(off, samples, 4), samples);
        // The fourth channel: RGB and Luminance curve it, Value and Lightness leave it.
        ImageModToneCurve falling(curveFromText("0 1 1 0"));
        falling.variables.theArray[2]->choiceIndex = method;
        float fourth = applyToSamples(falling, {100, 150, 200, 80}, 4)[3];
        if (method >= 2)
            EXPECT_EQ(fourth, 80.0f);
        else
            EXPECT_NE(fourth, 80.0f);
    }
}
