// Colour adjustments: the simple colour tools, colouring by method, colour temperature, dye,
// split tone, colour correction and RGB swap.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "adjustments/ColorTemperature.h"
#include "adjustments/ColorizeMethod.h"
#include "adjustments/Dye.h"
#include "SampleChecks.h"
#include "adjustments/SimpleColor.h"
#include "adjustments/SplitToneCorrection.h"

using namespace adjcases;

namespace {

// The luma of this pixel is 0.3 * 100 + 0.59 * 150 + 0.11 * 200 = 140.5, its largest sample is 200
// and its mean is 150. The dye, split tone and swap expectations below are built from these three
// numbers, so changing a sample here means working them all out again.
const std::vector<float> kPixel = {100, 150, 200};

// The curve text is a list of x y pairs, and the curve is read at the pixel's luma. A height y
// gives the strength k = (2y - 1) * amount, so .5 means no effect, .25 gives -0.5 and .55 gives
// 0.1 at amount 1. The version is left at its default, which behaves as version 2.
ImageModColorizeCurve colouring(const char* curve, ColorRGBA colour, int method, float amount) {
    return ImageModColorizeCurve(curveFromText(curve), colour, method, amount);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Simple colour tools.

TEST(SimpleColour, WorkedExamples) {
    const ColorRGBA red = makeColor(255, 0, 0);
    // mod points at a local object declared in the test and does not own it, so those objects have
    // to outlive the table.
    struct Row {
        const char* what;
        ImageMod* mod;
        std::vector<float> in, out;
        float tolerance;
    };
    // Colorize adds the colour's component minus the mean of its three components, times Amount,
    // then clamps. Red has mean 85, so the offsets are 170 and -85: a grey of 100 becomes 270,
    // clamped to 255, and 15 at Amount 1, or 185 and 57.5 at Amount 0.5.
    ImageModColorize colorize1(red), colorize05(red), colorize01(red);
    colorize1.variables.theArray[0]->value = 1.0f;
    colorize05.variables.theArray[0]->value = 0.5f;
    colorize01.variables.theArray[0]->value = 0.1f;
    // Left at its starting Amount, which makes it give the same result as Colorize at 0.1: 100 +
    // 17 and 100 - 8.5.
    ImageModWhiteBalance white(red);  // Amount 0.1
    // Tint moves each sample toward the colour by Amount: at 0.5 the red sample goes from 100 to
    // (100 + 255) / 2 = 177.5.
    ImageModTint tint05(red), tint1(red);
    tint05.variables.theArray[0]->value = 0.5f;
    tint1.variables.theArray[0]->value = 1.0f;
    // A filter component below 127.5 scales the sample down and one above it moves the sample
    // toward 255. With component 127, 150 becomes 150 * (1 - 0.5 / 127.5) = 149.41; with 128, 200
    // becomes 200 + 55 * 0.5 / 127.5 = 200.22.
    ImageModColorFilter filterA(makeColor(255, 127, 127), 1.0f), filterB(makeColor(0, 255, 128), 1.0f);
    ImageModColorBalance balance;
    // Entry 0 is Amount and the entries after it are the channel offsets. At 0.5 the offsets 100
    // and -50 add 50 and -25, so 200 becomes 250 and 10 becomes -15, clamped to 0; blue keeps its
    // zero offset.
    balance.variables.theArray[0]->value = 0.5f;
    balance.variables.theArray[1]->value = 100.0f;
    balance.variables.theArray[2]->value = -50.0f;
    // A grey colour has equal components, so its offsets are zero whatever the Amount. What
    // remains visible is the clamp: 300 becomes 255 and -5 becomes 0.
    ImageModColorize grey(makeColor(90, 90, 90));
    grey.variables.theArray[0]->value = 0.7f;
    const std::vector<Row> rows = {
        {"colorize 1", &colorize1, {100, 100, 100}, {255, 15, 15}, 1e-4f},
        {"colorize 0.5", &colorize05, {100, 100, 100}, {185, 57.5f, 57.5f}, 1e-4f},
        {"white balance 0.1", &white, {100, 100, 100}, {117, 91.5f, 91.5f}, 1e-4f},
        {"colorize 0.1", &colorize01, {100, 100, 100}, {117, 91.5f, 91.5f}, 1e-4f},
        {"tint 0.5", &tint05, kPixel, {177.5f, 75, 100}, 1e-4f},
        {"tint 1", &tint1, kPixel, {255, 0, 0}, 0.0f},
        {"filter 255,127,127", &filterA, kPixel, {255, 149.41176f, 199.21568f}, 1e-4f},
        {"filter 0,255,128", &filterB, kPixel, {0, 255, 200.21568f}, 1e-4f},
        {"balance", &balance, {200, 10, 30}, {250, 0, 30}, 0.0f},
        {"grey colorize", &grey, {0, 128, 255, 300, -5, 42}, {0, 128, 255, 255, 0, 42}, 0.0f},
    };
    for (const Row& row : rows)
        EXPECT_TRUE(samplesNear(applyToSamples(*row.mod, row.in), row.out, row.tolerance)) << row.what;
}

TEST(SimpleColour, AmountZeroZeroOffsetsAndTheFourthChannel) {
    const ColorRGBA red = makeColor(255, 0, 0);
    // Samples outside 0..255 are included so that a neutral setting which still clamped would fail
    // the exact comparison.
    std::vector<float> wild = {100, 150, 200, 300, -4, 255.5f};
    // Colorize and Tint are used here as built, so the comparison below also pins their starting
    // Amount to one that has no effect. White Balance starts at 0.1 and has to be set to 0 by
    // hand.
    ImageModColorize colorize(red);
    ImageModTint tint(red);
    ImageModColorFilter filter(red, 0.0f);
    ImageModWhiteBalance white(red);
    white.variables.theArray[0]->value = 0.0f;
    ImageModColorBalance balance;  // offsets 0 at Amount 1
    // The casts give the braced list a single element type; pointers to different classes would
    // not let the loop deduce one.
    for (ImageMod* mod : {static_cast<ImageMod*>(&colorize), static_cast<ImageMod*>(&tint),
                          static_cast<ImageMod*>(&filter), static_cast<ImageMod*>(&white),
                          static_cast<ImageMod*>(&balance)})
        EXPECT_EQ(applyToSamples(*mod, wild), wild) << mod->typeName.c_str();
    // Four channels: Colorize, Tint, Balance and White Balance keep the fourth sample; the
    // colour filter treats it with component 255.
    colorize.variables.theArray[0]->value = 1.0f;
    tint.variables.theArray[0]->value = 1.0f;
    white.variables.theArray[0]->value = 1.0f;
    // The balance already has Amount 1 but zero offsets, so it needs a non-zero offset to have an
    // effect on the colour samples while the fourth is checked.
    balance.variables.theArray[1]->value = 50.0f;
    filter.variables.theArray[0]->value = 1.0f;
    for (ImageMod* mod : {static_cast<ImageMod*>(&colorize), static_cast<ImageMod*>(&tint),
                          static_cast<ImageMod*>(&white), static_cast<ImageMod*>(&balance)})
        EXPECT_EQ(applyToSamples(*mod, {100, 150, 200, 80}, 4)[3], 80.0f) << mod->typeName.c_str();
    // Component 255 at full Amount moves the sample all the way up: 80 + (255 - 80) = 255.
    EXPECT_EQ(applyToSamples(filter, {100, 150, 200, 80}, 4)[3], 255.0f);
    // A component of 127 or 128 changes the channel by about 0.4 %.
    ImageModColorFilter near(makeColor(127, 128, 127.5f), 1.0f);
    // The three components lie just below, just above and exactly on the turning point 127.5, so
    // the expected samples are about 199.22, 200.22 and an untouched 200.
    std::vector<float> n = applyToSamples(near, {200, 200, 200});
    EXPECT_NEAR(n[0], 200.0f * (1.0f - 0.5f / 127.5f), 1e-3f);
    EXPECT_NEAR(n[1], 200.0f + 55.0f * 0.5f / 127.5f, 1e-3f);
    EXPECT_EQ(n[2], 200.0f);
}

// ---------------------------------------------------------------------------------------------
// Colouring by method.

TEST(ColorizeCurve, MethodsWorkedExamples) {
    // The mean of brown is 63.33, so Colorize at k = 1 adds 63.67, -0.33 and -63.33, which turns a
    // grey of 100 into the 163.67, 99.67 and 36.67 expected below.
    const ColorRGBA brown = makeColor(127, 63, 0);
    struct Row {
        const char* what;
        const char* curve;  // "0 1 1 1" gives k = Amount, "0 0 1 0" gives k = -Amount
        ColorRGBA colour;
        int method;
        float amount;
        std::vector<float> in, out;
        float tolerance;
    };
    // A negative k works with the complement in Tint and Multiply: tinting by brown at -1 ends at
    // 255 - 127 = 128, 192 and 255, and multiplying by red at -1 removes red and keeps the others.
    // Balance adds k times the colour, so at -0.5 the samples 50, 100, 150 become -50, clamped to
    // 0, then 50 and 125. Screen with component 127.5 lifts 200 by half of the remaining 55, to
    // 227.5.
    const std::vector<Row> rows = {
        {"colorize k 1", "0 1 1 1", brown, 0, 1.0f, {100, 100, 100}, {163.6667f, 99.6667f, 36.6667f}, 1e-3f},
        {"tint k 1", "0 1 1 1", brown, 1, 1.0f, kPixel, {127, 63, 0}, 0.0f},
        {"tint k -1", "0 0 1 0", brown, 1, 1.0f, kPixel, {128, 192, 255}, 0.0f},
        {"filter 127.5", "0 1 1 1", makeColor(127.5f, 255, 0), 2, 1.0f, kPixel, {100, 255, 0}, 0.0f},
        {"balance k -0.5", "0 .25 1 .25", makeColor(200, 100, 50), 4, 1.0f, {50, 100, 150}, {0, 50, 125}, 1e-4f},
        {"multiply k -1", "0 0 1 0", makeColor(255, 0, 0), 6, 1.0f, kPixel, {0, 150, 200}, 0.0f},
        {"screen k 1", "0 1 1 1", makeColor(255, 0, 127.5f), 5, 1.0f, kPixel, {255, 150, 227.5f}, 1e-3f},
        {"outside 1..6 is colorize", "0 1 1 1", brown, 9, 1.0f, {100, 100, 100}, {163.6667f, 99.6667f, 36.6667f}, 1e-3f},
        {"negative index", "0 1 1 1", brown, -2, 1.0f, {100, 100, 100}, {163.6667f, 99.6667f, 36.6667f}, 1e-3f},
    };
    for (const Row& row : rows) {
        // A fresh object for each row keeps settings from leaking between cases.
        ImageModColorizeCurve mod = colouring(row.curve, row.colour, row.method, row.amount);
        EXPECT_TRUE(samplesNear(applyToSamples(mod, row.in), row.out, row.tolerance)) << row.what;
    }
}

TEST(ColorizeCurve, ClampingAndZeroStrength) {
    const ColorRGBA brown = makeColor(127, 63, 0);
    // A sample above 255 from an earlier step with a small k (luma 160 under a flat 0.55: 0.1):
    // Tint, Screen and Dye keep it above 255; Colorize, Filter, Balance and Multiply clamp it.
    const bool clamps[] = {true, false, true, false, true, false, true};
    // The method numbers are 0 Colorize, 1 Tint, 2 Filter, 3 Dye, 4 Balance, 5 Screen and 6
    // Multiply, and clamps is indexed by them. At k = 0.1, Tint moves 300 to 300 + 0.1 * (127 -
    // 300) = 282.7, which stays above 255. Multiply comes to about 285 before its clamp cuts it to
    // 255.
    for (int method = 0; method < 7; method++) {
        ImageModColorizeCurve mod = colouring("0 .55 1 .55", brown, method, 1.0f);
        float r = applyToSamples(mod, {300, 100, 100})[0];
        if (clamps[method])
            EXPECT_EQ(r, 255.0f) << method;
        else
            EXPECT_GT(r, 255.0f) << method;
        // Amount 0 changes nothing, whatever the method.
        ImageModColorizeCurve off = colouring("0 1 1 1", brown, method, 0.0f);
        // The curve is at full height here, so the zero strength comes from Amount alone; 300 and
        // -7 show that no clamp runs either.
        EXPECT_EQ(applyToSamples(off, {300, 100, -7}), (std::vector<float>{300, 100, -7})) << method;
    }
    // The filter with k = 0 does nothing at all, not even clamping.
    ImageModColorizeCurve zero = colouring("0 .5 1 .5", brown, 2, 1.0f);
    // Here Amount is 1 and the curve's height of .5 makes the strength zero, the other way to
    // reach k = 0.
    EXPECT_EQ(applyToSamples(zero, {300, 100, -7}), (std::vector<float>{300, 100, -7}));
    // The catalogue curve: black and white get k = 0, nothing gets more than about 0.133.
    ImageModColorizeCurve catalogue = colouring("0 .5 .5 .6 1 .5", brown, 1, 1.0f);
    // Lumas 0 and 255 fall on the curve's ends, where the height is .5 and k is 0. Tint with brown
    // would visibly change both pixels at any other strength, so exact equality checks the ends of
    // the table.
    EXPECT_EQ(applyToSamples(catalogue, {0, 0, 0, 255, 255, 255}),
              (std::vector<float>{0, 0, 0, 255, 255, 255}));
    // The table peaks at 0.566666, below the .6 of the middle point, so the curve does not pass
    // through that point. The strongest k is therefore 2 * 0.566666 - 1, about 0.133.
    float peak = 0.0f;
    const Curve& region = catalogue.variables.theArray[0]->curve;
    for (int i = 0; i < 256; i++) peak = std::max(peak, region.table.theArray[i]);
    EXPECT_NEAR(peak, 0.566666f, 1e-4f);
}

TEST(ColorizeCurve, DyeMethodFollowsTheVersion) {
    const ColorRGBA red = makeColor(255, 0, 0);
    // Method 3 is Dye. The flat curve of height 1 makes k equal to 1 at any luma, so the result
    // can be compared exactly with a standalone dye at full amount.
    ImageModColorizeCurve first = colouring("0 1 1 1", red, 3, 1.0f);
    first.version = 1;
    ImageModDye legacy(1, red, 1.0f), dye(2, red, 1.0f);
    EXPECT_EQ(applyToSamples(first, kPixel), applyToSamples(legacy, kPixel));
    // The version is left alone here, and the match with dye version 2 pins the default.
    ImageModColorizeCurve second = colouring("0 1 1 1", red, 3, 1.0f);
    EXPECT_EQ(applyToSamples(second, kPixel), applyToSamples(dye, kPixel));
    // Coloring always uses the second-generation dye, whatever its own version.
    ImageModColorizeNoCurve basic(red);
    // Without a curve the variables are colour, amount and method at entries 0, 1 and 2. The curve
    // form has its curve at entry 0, which shifts those three to entries 1, 2 and 3.
    basic.variables.theArray[1]->value = 1.0f;
    basic.variables.theArray[2]->choiceIndex = 3;
    basic.version = 1;
    EXPECT_EQ(applyToSamples(basic, kPixel), applyToSamples(dye, kPixel));
}

TEST(ColorizeNoCurve, UsesItsOwnVariablesWithoutWritingTheMember) {
    ImageModColorizeNoCurve basic(makeColor(127, 63, 0));
    // All three settings differ from the ones the object was built with, so a result computed from
    // the inner member's own values would not match the reference.
    basic.variables.theArray[0]->color = makeColor(0, 100, 255);
    basic.variables.theArray[1]->value = 0.4f;
    basic.variables.theArray[2]->choiceIndex = 1;  // Tint
    // A curve of height 1 across the range gives k = Amount for any luma, which is what colouring
    // without a curve has to reproduce.
    ImageModColorizeCurve reference = colouring("0 1 1 1", makeColor(0, 100, 255), 1, 0.4f);
    FlexImage<float> tile;
    fillTestTile(tile, 16, 16);
    std::vector<float> samples(tile.data, tile.data + tile.sampleCount());
    EXPECT_EQ(applyToSamples(basic, samples), applyToSamples(reference, samples));
    // The member keeps the values it was built with.
    const ImageModColorizeCurve& member = basic.colorize;
    // The blue set above is 255 while the member still holds the 0 from construction. apply may
    // run on several tiles at once through one object, so writing settings into the member during
    // a call would be a data race.
    EXPECT_EQ(member.variables.theArray[1]->color.b, 0.0f);
    EXPECT_EQ(member.variables.theArray[2]->value, 0.5f);
    EXPECT_EQ(member.variables.theArray[3]->choiceIndex, 0);
    EXPECT_EQ(member.version, 2);
    // An amount above the member's limit is limited to 1.
    basic.variables.theArray[1]->value = 3.0f;
    // Unlimited, a tint of 3 would overshoot the colour, so a match with amount 1 shows the limit
    // at work.
    ImageModColorizeCurve full = colouring("0 1 1 1", makeColor(0, 100, 255), 1, 1.0f);
    EXPECT_EQ(applyToSamples(basic, samples), applyToSamples(full, samples));
}

TEST(ColorizeNoCurve, ConcurrentTilesGiveTheSingleThreadedResult) {
    // One object is shared by all the threads below, so any state that apply changed inside it
    // could disturb another tile's result.
    ImageModColorizeNoCurve basic(makeColor(200, 30, 90));
    basic.variables.theArray[1]->value = 0.8f;
    basic.variables.theArray[2]->choiceIndex = 5;
    const int tiles = 16;
    std::vector<FlexImage<float>> images(tiles), expected(tiles);
    // The expected tiles are finished on this thread before any worker starts. Each pair is filled
    // alike, and the width grows with i so that the tiles have different row lengths.
    for (int i = 0; i < tiles; i++) {
        fillTestTile(images[i], 40 + i, 30);
        fillTestTile(expected[i], 40 + i, 30);
        basic.apply(&expected[i], nullptr);
    }
    std::vector<std::thread> workers;
    // The shared counter hands out tile numbers. The atomic increment returns each number once, so
    // no two threads work on the same image and the settings object is all they share.
    std::atomic<int> next{0};
    for (int t = 0; t < 8; t++)
        workers.emplace_back([&] {
            for (int i = next++; i < tiles; i = next++) basic.apply(&images[i], nullptr);
        });
    // The joins must come before the comparison, since the workers write into images and hold
    // references to these locals.
    for (std::thread& w : workers) w.join();
    for (int i = 0; i < tiles; i++) EXPECT_TRUE(sameSamples(images[i], expected[i])) << i;
}

// ---------------------------------------------------------------------------------------------
// Colour temperature.

TEST(ColorTemperature, TempMethodOffsets) {
    // The offset is the light's component minus the mean of the three. At amount 1 the mean of
    // 255, 180.46 and 116.68 is 184.05, which gives 70.95, -3.59 and -67.37. The amount chooses
    // the light and does not scale the offset again: at 0.5 the full difference 255 - 226.87 =
    // 28.13 is added.
    struct Row {
        float amount;
        float light[3];
        float offset[3];
    };
    const Row rows[] = {
        {1.0f, {255, 180.46f, 116.68f}, {70.95f, -3.58f, -67.37f}},
        {0.5f, {255, 224.98f, 200.64f}, {28.13f, -1.89f, -26.24f}},
        {-0.5f, {192.86f, 212.60f, 255}, {-27.29f, -7.55f, 34.85f}},
        {-1.0f, {177.15f, 202.60f, 255}, {-34.43f, -8.98f, 43.42f}},
        {0.01f, {255, 255, 251.67f}, {1.11f, 1.11f, -2.22f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.amount);
        float light[3];
        temperatureLightColor(row.amount, light);
        // The light is checked apart from the finished pixel, so a failure tells whether the light
        // or its use is wrong. The table holds two decimals, hence the tolerances of about 0.01.
        EXPECT_TRUE(samplesNear({light[0], light[1], light[2]}, {row.light[0], row.light[1], row.light[2]}, 0.01f));
        ImageModColorTemperature mod;
        mod.variables.theArray[0]->value = row.amount;
        mod.variables.theArray[1]->choiceIndex = 4;
        EXPECT_TRUE(samplesNear(applyToSamples(mod, {100, 100, 100}),
                                {100 + row.offset[0], 100 + row.offset[1], 100 + row.offset[2]}, 0.011f));
    }
}

TEST(ColorTemperature, OtherMethods) {
    ImageModColorTemperature mod;
    // All the cases below share one object, so each group has to set amount, method and version
    // before it applies anything; otherwise it runs with the previous group's settings.
    auto set = [&](float a, int method, int version) {
        mod.variables.theArray[0]->value = a;
        mod.variables.theArray[1]->choiceIndex = method;
        mod.version = version;
    };
    // Colour balance: a mid-grey gains D x |A|; black and white are unchanged.
    set(0.5f, 1, 2);
    // At amount 0.5 the mid-grey gains 55, 32.5 and 0, half of a full shift of 110, 65 and 0.
    EXPECT_TRUE(samplesNear(applyToSamples(mod, {127.5f, 127.5f, 127.5f, 0, 0, 0, 255, 255, 255}),
                            {182.5f, 160, 127.5f, 0, 0, 0, 255, 255, 255}, 1e-3f));
    // Colorize, second generation: about (+61.1, 0, -61.1) at luma 127.5; black and white kept.
    set(1.0f, 0, 2);
    EXPECT_TRUE(samplesNear(applyToSamples(mod, {127.5f, 127.5f, 127.5f, 0, 0, 0, 255, 255, 255}),
                            {188.6f, 127.5f, 66.4f, 0, 0, 0, 255, 255, 255}, 0.1f));
    // Kept so that the first generation can be shown to differ on the same pixel at the same
    // amount.
    std::vector<float> second = applyToSamples(mod, kPixel);
    // First generation: the complement (255, 128, 0) at strength about 0.833.
    set(1.0f, 0, 1);
    // The complement's mean is 127.67, so red gains 0.833 * (255 - 127.67), about 106.1, and ends
    // at 233.6. Green gains about 0.3 and blue loses about 106.4.
    EXPECT_TRUE(samplesNear(applyToSamples(mod, {127.5f, 127.5f, 127.5f}), {233.6f, 127.8f, 21.1f}, 0.2f));
    EXPECT_NE(applyToSamples(mod, kPixel), second);
    // RGB curves change nothing on one or two channels, and leave no identity elsewhere.
    set(0.7f, 2, 2);
    EXPECT_EQ(applyToSamples(mod, {10, 200}, 2), (std::vector<float>{10, 200}));
    EXPECT_EQ(applyToSamples(mod, {10, 200, 30}, 1), (std::vector<float>{10, 200, 30}));
    // A positive amount warms the picture: red rises and blue falls.
    std::vector<float> warmer = applyToSamples(mod, {128, 128, 128});
    EXPECT_GT(warmer[0], 128.0f);
    EXPECT_LT(warmer[2], 128.0f);
    // RGB curves 2 at 0.3: 70 % of the picture and 30 % of the curved one.
    FlexImage<float> tile;
    fillTestTile(tile, 16, 16);
    std::vector<float> samples(tile.data, tile.data + tile.sampleCount());
    // Both signs are tried. The full-strength result of the same sign serves as the reference, so
    // the check covers the blend and not the shape of the curves.
    for (float sign : {1.0f, -1.0f}) {
        set(sign, 3, 2);
        std::vector<float> full = applyToSamples(mod, samples);
        set(0.3f * sign, 3, 2);
        std::vector<float> part = applyToSamples(mod, samples);
        std::vector<float> expected;
        // For this method the size of the amount is a mixing weight: a sample of 100 that the full
        // curve takes to 120 has to end at 0.7 * 100 + 0.3 * 120 = 106.
        for (size_t i = 0; i < samples.size(); i++) expected.push_back(0.7f * samples[i] + 0.3f * full[i]);
        EXPECT_TRUE(samplesNear(part, expected, 1e-3f)) << sign;
    }
    // Amount 0 leaves everything, and an unknown method does nothing.
    for (int method = -1; method < 7; method++) {
        for (int version : {1, 2}) {
            set(0.0f, method, version);
            EXPECT_EQ(applyToSamples(mod, samples), samples);
        }
    }
    set(0.5f, 5, 2);
    // The amount is non-zero here, so it is the method number 5 that leaves the picture alone.
    EXPECT_EQ(applyToSamples(mod, samples), samples);
}

// ---------------------------------------------------------------------------------------------
// Dye.

TEST(Dye, WorkedExamples) {
    struct Row {
        ColorRGBA colour;
        std::vector<float> second, first;
    };
    // The second generation scales the colour to the pixel's largest sample: 200 * 212.9 / 255 =
    // 166.98. The first scales to the luma 140.5 and also weakens the colour's saturation by about
    // 0.449: for red the other samples are 140.5 * (1 - 0.449) = 77.41, not 0. Grey has no
    // saturation to weaken, so there the two differ just in brightness.
    const Row rows[] = {
        {makeColor(255, 0, 0), {200, 0, 0}, {140.5f, 77.41f, 77.41f}},
        {makeColor(255, 212.9f, 178.5f), {200, 166.98f, 140}, {140.5f, 130.08f, 121.57f}},
        {makeColor(128, 128, 128), {200 * 128 / 255.0f, 200 * 128 / 255.0f, 200 * 128 / 255.0f},
         {140.5f * 128 / 255.0f, 140.5f * 128 / 255.0f, 140.5f * 128 / 255.0f}},
        {makeColor(0, 0, 0), {0, 0, 0}, {0, 0, 0}},
        {makeColor(255, 255, 255), {200, 200, 200}, {140.5f, 140.5f, 140.5f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.colour.r) + "," + std::to_string(row.colour.g));
        ImageModDye second(2, row.colour, 1.0f), first(1, row.colour, 1.0f);
        EXPECT_TRUE(samplesNear(applyToSamples(second, kPixel), row.second, 0.01f));
        EXPECT_TRUE(samplesNear(applyToSamples(first, kPixel), row.first, 0.01f));
        // Half strength averages the pixel and the dyed pixel; a fourth channel is kept.
        ImageModDye half(2, row.colour, 0.5f);
        // With red, the first sample becomes (100 + 200) / 2 = 150 and the second (150 + 0) / 2 =
        // 75.
        std::vector<float> h = applyToSamples(half, {100, 150, 200, 66}, 4);
        for (int c = 0; c < 3; c++) EXPECT_NEAR(h[c], 0.5f * (kPixel[c] + row.second[c]), 0.01f);
        EXPECT_EQ(h[3], 66.0f);
    }
    ImageModDye off(1, makeColor(255, 0, 0), 0.0f);
    EXPECT_EQ(applyToSamples(off, {300, -2, 5}), (std::vector<float>{300, -2, 5}));
}

// ---------------------------------------------------------------------------------------------
// Split tone, colour correction, RGB swap.

TEST(SplitTone, WorkedExamples) {
    // The luma picks a point between the two colours. For 140.5 the position is 140.5 / 255 =
    // 0.551, so green is 24.42 + 0.551 * (220.67 - 24.42) = 132.55. At half amount the result is
    // the average with the original: (150 + 132.55) / 2 = 141.27.
    const ColorRGBA dark = makeColor(0, 24.415525f, 101.20623f);
    const ColorRGBA light = makeColor(255, 220.66708f, 107.36842f);
    ImageModSplitTone full(dark, light, 1.0f), half(dark, light, 0.5f);
    EXPECT_TRUE(samplesNear(applyToSamples(full, kPixel), {140.5f, 132.55f, 104.60f}, 0.01f));
    EXPECT_TRUE(samplesNear(applyToSamples(half, kPixel), {120.25f, 141.27f, 152.30f}, 0.01f));
    // Black and white land exactly on the dark and light colours, which checks the two ends of the
    // blend.
    EXPECT_TRUE(samplesNear(applyToSamples(full, {0, 0, 0, 255, 255, 255}),
                            {0, 24.415525f, 101.20623f, 255, 220.66708f, 107.36842f}, 1e-3f));
    EXPECT_EQ(applyToSamples(full, {100, 150, 200, 9}, 4)[3], 9.0f);
    // One channel: the sample is the luma and moves toward the colours' red components.
    EXPECT_NEAR(applyToSamples(full, {100}, 1)[0], 100.0f, 1e-3f);
}

TEST(ColorCorrection, WorkedExamples) {
    const ColorRGBA grey = makeColor(128, 128, 128), black = makeColor(0, 0, 0);
    // Grey colours (the default black ones too) keep in-range samples and clamp the others.
    ImageModColorCorrector neutral(black, grey, black, 1.0f);
    EXPECT_EQ(applyToSamples(neutral, {0, 128.5f, 255, 300, -4, 17}), (std::vector<float>{0, 128.5f, 255, 255, 0, 17}));
    // The colours are given as shadows, midtones and highlights. Grey in the other two slots is
    // neutral, so the result comes from the shadow colour alone: black gains 0.6 * 255 = 153 of
    // blue.
    ImageModColorCorrector blueShadows(makeColor(0, 0, 255), grey, grey, 1.0f);
    EXPECT_TRUE(samplesNear(applyToSamples(blueShadows, {0, 0, 0}), {0, 0, 153}, 1e-3f));
    // White loses 0.3 * 255 = 76.5 in green and blue, which leaves 178.5, while red stays at the
    // upper limit.
    ImageModColorCorrector redHighlights(grey, grey, makeColor(255, 0, 0), 1.0f);
    EXPECT_TRUE(samplesNear(applyToSamples(redHighlights, {255, 255, 255}), {255, 178.5f, 178.5f}, 0.1f));
    EXPECT_EQ(applyToSamples(redHighlights, {255, 255, 255, 42}, 4)[3], 42.0f);
}

TEST(RGBSwap, WorkedExamples) {
    const ColorRGBA r = makeColor(255, 0, 0), g = makeColor(0, 255, 0), b = makeColor(0, 0, 255);
    const ColorRGBA white = makeColor(255, 255, 255), black = makeColor(0, 0, 0);
    struct Row {
        const char* what;
        ColorRGBA red, green, blue;
        std::vector<float> out;
    };
    // Each input channel is spread over the output by its colour, and channels that share an
    // output are averaged. With all three red, the red output is (100 + 150 + 200) / 3 = 150 and
    // not a clamped 450; green and blue receive nothing and become 0. All black gives 0
    // throughout.
    const Row rows[] = {
        {"identity", r, g, b, {100, 150, 200}},
        {"red and green exchanged", g, r, b, {150, 100, 200}},
        {"all white", white, white, white, {150, 150, 150}},
        {"all red", r, r, r, {150, 0, 0}},
        {"all black", black, black, black, {0, 0, 0}},
    };
    for (const Row& row : rows) {
        ImageModRGBSwap mod(row.red, row.green, row.blue);
        EXPECT_TRUE(samplesNear(applyToSamples(mod, kPixel), row.out, 1e-3f)) << row.what;
    }
    // The neutral test compares all four components: an identity mix with another alpha runs
    // the mix (which is the identity up to rounding).
    ImageModRGBSwap identity(r, g, b);
    // The values 300 and -1 tell the two routes apart: the neutral route returns them as they are,
    // while the mix clamps, so 300 comes out as 255 once the alpha differs.
    std::vector<float> odd = {3.25f, 300, -1};
    EXPECT_EQ(applyToSamples(identity, odd), odd);
    ImageModRGBSwap alpha(makeColor(255, 0, 0, 128), g, b);
    EXPECT_EQ(applyToSamples(alpha, odd)[1], 255.0f);
}
