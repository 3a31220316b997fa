// Geometry and pixels of the border base, the sentinels, the aspect, fill-out and plain borders.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "border_test_support.h"
#include "styles/borders/ImageModBorder.h"
#include "styles/borders/ImageModBorderAspect.h"
#include "styles/borders/ImageModBorderPlain.h"

namespace {

using bordertest::toFloat;
using testsupport::fillColour;
using testsupport::fillFlat;
using testsupport::pixelAt;

// Channels are floats from 0 to 255, alpha included, so these colours compare directly with
// picture samples.
constexpr ColorRGBA kWhite{255.0f, 255.0f, 255.0f, 255.0f};
constexpr ColorRGBA kBlack{0.0f, 0.0f, 0.0f, 255.0f};

// ---- shared steps ----------------------------------------------------------------------------

TEST(BorderGeometry, StraighteningScaleAndSize) {
    // The expected factor is cos a + (longer / shorter) * sin a. At 30 degrees that is 0.8660 +
    // 1.3333 * 0.5 = 1.5327, and both sides are divided by it: 400 / 1.5327 = 260.98 and 300 /
    // 1.5327 = 195.73. The photo keeps its aspect, which is why 90 degrees gives 300 x 225 and not
    // 225 x 300.
    struct Case {
        float angle;
        float scale;   // expected d
        float width;   // straightened size of a 400 x 300 photo
        float height;
        float tolerance;
    } cases[] = {
        {0.0f, 1.0f, 400.0f, 300.0f, 0.0f},
        {180.0f, 1.0f, 400.0f, 300.0f, 1e-3f},
        {90.0f, 4.0f / 3.0f, 300.0f, 225.0f, 1e-3f},
        {45.0f, 1.6499f, 242.44f, 181.83f, 1e-2f},
        {30.0f, 1.5326921f, 260.98f, 195.73f, 1e-2f},
        {10.5f, 1.2262356f, 326.20f, 244.65f, 1e-2f},
    };
    for (const Case& c : cases) {
        float w, h;
        borderStraightenedCroppedSize(400.0f, 300.0f, nullptr, c.angle, &w, &h);
        EXPECT_NEAR(borderStraightenScale(400.0f, 300.0f, c.angle), c.scale, 1e-4f) << c.angle;
        EXPECT_NEAR(w, c.width, c.tolerance) << c.angle;
        EXPECT_NEAR(h, c.height, c.tolerance) << c.angle;
    }
    // Folding of the angle: sign, the half turn and whole turns.
    EXPECT_EQ(borderStraightenScale(400, 300, -30.0f), borderStraightenScale(400, 300, 30.0f));
    // Compared without a tolerance, so the angle has to be folded before a sine or cosine is
    // taken: 180 - 135 = 45 and 370.5 - 360 = 10.5 are exact in float, while the sines of the
    // unfolded angles could differ in their last bits.
    EXPECT_EQ(borderStraightenScale(400, 300, 135.0f), borderStraightenScale(400, 300, 45.0f));
    EXPECT_EQ(borderStraightenScale(400, 300, 370.5f), borderStraightenScale(400, 300, 10.5f));
    // The portrait photo gets the same factor.
    EXPECT_EQ(borderStraightenScale(300, 400, 30.0f), borderStraightenScale(400, 300, 30.0f));
}

TEST(BorderGeometry, CropAndFit) {
    // The first two fractions come off the width and the last two off the height: 400 * (1 - 0.25
    // - 0.25) = 200, while 300 stays whole.
    CropFractions crop{0.25f, 0.25f, 0.0f, 0.0f};
    float w, h;
    borderStraightenedCroppedSize(400.0f, 300.0f, &crop, 0.0f, &w, &h);
    EXPECT_EQ(w, 200.0f);
    EXPECT_EQ(h, 300.0f);

    // Unless the box is exact, the smaller of the two box ratios scales both sides and the result
    // is rounded: 300 x 200.6 in 100 x 100 becomes 100 x 66.87, so 67. The 1 x 100000 strip scales
    // by 0.00037; its width would round to 0 and is raised to 1.
    struct Fit {
        float w, h, boxW, boxH;
        bool exact;
        float canvasW, canvasH;
    } fits[] = {
        {100, 80, 50, 50, false, 50, 40},
        {100, 80, 200, 200, false, 200, 160},  // enlarged
        {300, 200.6f, 100, 100, false, 100, 67},
        {80, 100, 50, 50, false, 40, 50},
        {100, 80, 50, 70, true, 50, 70},       // exact box whatever the aspect
        {1, 100000, 50, 37, false, 1, 37},     // never a canvas without pixels
    };
    for (const Fit& f : fits) {
        float cw, ch;
        borderFitIntoBox(f.w, f.h, f.boxW, f.boxH, f.exact, &cw, &ch);
        EXPECT_EQ(cw, f.canvasW) << f.w << "x" << f.h << " in " << f.boxW << "x" << f.boxH;
        EXPECT_EQ(ch, f.canvasH) << f.w << "x" << f.h << " in " << f.boxW << "x" << f.boxH;
    }
}

// ---- the sentinels -------------------------------------------------------------------------

TEST(BorderSentinels, BaseGeometryAndPlainClones) {
    ImageModBorderNone none(GrowString("No Border"), GrowString("No Border"));
    ImageModBorderDefault def(GrowString("Default Border"), GrowString("Default"));
    for (ImageModBorder* border : {static_cast<ImageModBorder*>(&none), static_cast<ImageModBorder*>(&def)}) {
        EXPECT_EQ(border->getModKind(), kModBorder);
        EXPECT_EQ(border->getStage(), kStageOutput);
        EXPECT_EQ(border->getGeometryKind(), kGeometryBorder);
        EXPECT_EQ(border->findBorder(), border);
        EXPECT_EQ(border->getTileMargin(4000, 3000, 1.0f), 0);
        EXPECT_EQ(border->getAmountVariable(), nullptr);
        EXPECT_EQ(border->getOuterAspect(1.5f), 1.5f);
        EXPECT_EQ(border->getInnerAspect(0.5f), 0.5f);
        float w, h;
        // 1000 * (1 - 0.1 - 0.1) = 800 and 800 * (1 - 0.5) = 400: the bordered size of a sentinel
        // is just the cropped photo.
        CropFractions crop{0.1f, 0.1f, 0.0f, 0.5f};
        border->getBorderedSize(1000, 800, &crop, 0.0f, &w, &h);
        EXPECT_FLOAT_EQ(w, 800.0f);
        EXPECT_FLOAT_EQ(h, 400.0f);

        // The render fills the canvas with the photo and leaves the target's insets alone.
        FlexImage<unsigned char> photo;
        fillColour(photo, 400, 300, 10, 20, 30);
        FlexImage<unsigned char> target(10, 10, 4);
        // A marker that survives only if the sentinel's render leaves this inset unwritten. The
        // aspect borders further down behave differently and set all four to zero.
        target.insets[0] = 3;
        // The render resizes the 10 x 10 target itself: 400 x 300 fits the 200 x 200 box at half
        // size, 200 x 150, and the target's channel count is kept.
        border->renderGeometry(photo, target, 200, 200, nullptr, 0.0f, 0);
        EXPECT_EQ(target.width, 200);
        EXPECT_EQ(target.height, 150);
        EXPECT_EQ(target.channels, 4);
        EXPECT_EQ(target.insets[0], 3);
        EXPECT_EQ(target.insets[1], 0);
        // Samples are interleaved, so column 100 of row 75 starts at (row * width + column) *
        // channels. That is the middle of the canvas, and 10 is the photo's first channel.
        EXPECT_EQ(target.data[(75 * 200 + 100) * 4], 10);

        // A fresh instance is a plain mod of the same type name that changes nothing.
        std::unique_ptr<ImageMod> fresh(border->newInstance());
        // A sentinel's clone is no longer a border: it reports the adjustment kind, so code that
        // needs border geometry has to ask the original.
        EXPECT_EQ(fresh->getModKind(), kModAdjustment);
        EXPECT_STREQ(fresh->typeName.c_str(), border->typeName.c_str());
    }
    EXPECT_STREQ(def.displayName.c_str(), "Default");
}

// ---- aspect borders ------------------------------------------------------------------------

TEST(BorderAspect, LargestRectangleOfTheTurnedAspect) {
    // One side of the photo is kept whole and the other follows from the aspect: 4000 / (16 / 9) =
    // 2250 on the landscape photo, 4000 * 9 / 16 = 2250 on the portrait one. A square photo counts
    // as portrait, 3000 * 9 / 16 = 1687.5 wide. Fractions are allowed here, since this size is not
    // yet a canvas in pixels.
    struct Case {
        const char* name;
        float aspect;
        float w, h;            // photo
        float expectW, expectH;
    } cases[] = {
        {"16:9", 16.0f / 9.0f, 4000, 3000, 4000, 2250},
        {"16:9", 16.0f / 9.0f, 3000, 4000, 2250, 4000},
        {"16:9", 16.0f / 9.0f, 3000, 3000, 1687.5f, 3000},  // a square photo: portrait form
        {"Square", 1.0f, 4000, 3000, 3000, 3000},
        {"Square", 1.0f, 3000, 4000, 3000, 3000},
        {"2.39:1", 2.39f, 4000, 3000, 4000, 1673.64f},
        {"4 by 3", 4.0f / 3.0f, 4000, 3000, 4000, 3000},
    };
    for (const Case& c : cases) {
        ImageModBorderAspect border(GrowString(c.name), c.aspect);
        float w, h;
        border.getBorderedSize(c.w, c.h, nullptr, 0.0f, &w, &h);
        EXPECT_NEAR(w, c.expectW, 0.01f) << c.name << " " << c.w << "x" << c.h;
        EXPECT_NEAR(h, c.expectH, 0.01f) << c.name << " " << c.w << "x" << c.h;
        // An aspect border adds no frame, so its opening and its outer edge share one aspect,
        // whichever way the photo lies.
        EXPECT_EQ(border.getInnerAspect(c.w / c.h), border.getOuterAspect(c.w / c.h));
    }
    // Never adds area, whatever the photo and crop.
    ImageModBorderAspect wide(GrowString("2:1"), 2.0f);
    // The width keeps 0.85 and the height 0.8, so the cropped aspect differs from the photo's and
    // the border has to work from the cropped size.
    CropFractions crop{0.05f, 0.1f, 0.2f, 0.0f};
    // Different steps give 8 widths and 9 heights, 72 photos in all, from 100 x 100 to 4391 x
    // 4796, with very wide and very tall ones among them.
    for (float pw = 100; pw <= 5000; pw += 613) {
        for (float ph = 100; ph <= 5000; ph += 587) {
            float cw, ch, w, h;
            borderStraightenedCroppedSize(pw, ph, &crop, 0.0f, &cw, &ch);
            wide.getBorderedSize(pw, ph, &crop, 0.0f, &w, &h);
            // The factor leaves room for float rounding, less than half a pixel on the largest
            // side here.
            EXPECT_LE(w, cw * 1.0001f);
            EXPECT_LE(h, ch * 1.0001f);
        }
    }
}

TEST(BorderAspect, RenderFillsTheCanvasAndCloneKeepsTheAspect) {
    ImageModBorderAspect border(GrowString("16:9"), 16.0f / 9.0f);
    border.displayName = GrowString("Wide");
    FlexImage<unsigned char> photo;
    fillColour(photo, 400, 300, 50, 60, 70);
    FlexImage<unsigned char> target(10, 10, 4);
    // A leftover inset that the render has to clear, because a canvas filled by the photo has no
    // bands.
    target.insets[2] = 9;
    border.renderGeometry(photo, target, 320, 320, nullptr, 0.0f, 0);
    EXPECT_EQ(target.width, 320);
    EXPECT_EQ(target.height, 180);
    for (int k = 0; k < 4; k++) EXPECT_EQ(target.insets[k], 0);

    std::unique_ptr<ImageMod> fresh(border.newInstance());
    // Unlike the sentinels, an aspect border clones into its own class. The cast is asserted
    // because the checks after it read through the pointer.
    auto* copy = dynamic_cast<ImageModBorderAspect*>(fresh.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->aspect, 16.0f / 9.0f);
    EXPECT_STREQ(copy->displayName.c_str(), "Wide");
    EXPECT_EQ(copy->variables.numThings, 0);
}

// ---- fill-out borders ----------------------------------------------------------------------

TEST(BorderFillout, SizesAndInsets) {
    ImageModBorderFillout border(kWhite);
    // The variables are reached by slot, 0 for the ratio and 1 for the colour, here and in the
    // later tests, so the count is asserted before the first access.
    ASSERT_EQ(border.variables.numThings, 2);
    const ImageModVariable& ratio = *border.variables.theArray[0];
    EXPECT_STREQ(ratio.name.c_str(), "Aspect Ratio");
    EXPECT_EQ(ratio.value, 1.0f);
    EXPECT_EQ(ratio.min, 0.001f);
    EXPECT_EQ(ratio.max, 10.0f);
    EXPECT_TRUE(ratio.clampMin && ratio.clampMax);
    EXPECT_EQ(ratio.subtype, 0);
    EXPECT_STREQ(border.variables.theArray[1]->name.c_str(), "Color");
    EXPECT_EQ(border.variables.theArray[1]->kind, kVariableColor);

    float w, h;
    // The photo keeps its full size and the canvas grows around it: ratio 1 keeps the width of
    // 4000 and raises the height from 3000 to 4000.
    border.getBorderedSize(4000, 3000, nullptr, 0.0f, &w, &h);
    EXPECT_EQ(w, 4000.0f);
    EXPECT_EQ(h, 4000.0f);
    EXPECT_EQ(border.getOuterAspect(0.75f), 1.0f);
    EXPECT_EQ(border.getInnerAspect(0.75f), 0.75f);

    // Insets run left, right, top, bottom. In the first case the photo becomes 1200 x 900 and the
    // 300 spare rows split into 150 and 150. In the second, 1000 * 1200 / 1332 = 900.9 gives 901
    // rows and 299 spare ones; equal bands of 149 leave an opening of 902. In the third the photo
    // is 450 wide on a canvas of 1200, and (1200 - 450) / 2 = 375.
    struct Render {
        float photoW, photoH, ratio, box;
        int canvasW, canvasH;
        int insets[4];
    } renders[] = {
        {4000, 3000, 1.0f, 1200, 1200, 1200, {0, 0, 150, 150}},
        {1332, 1000, 1.0f, 1200, 1200, 1200, {0, 0, 149, 149}},  // photo box 901: odd pixel to the photo
        {3000, 4000, 2.0f, 1200, 1200, 600, {375, 375, 0, 0}},    // never turned to the photo
    };
    for (const Render& r : renders) {
        border.variables.theArray[0]->value = r.ratio;
        FlexImage<unsigned char> photo;
        fillColour(photo, static_cast<int>(r.photoW), static_cast<int>(r.photoH), 1, 2, 3);
        FlexImage<unsigned char> target(10, 10, 4);
        border.renderGeometry(photo, target, r.box, r.box, nullptr, 0.0f, 0);
        EXPECT_EQ(target.width, r.canvasW) << r.photoW << "x" << r.photoH;
        EXPECT_EQ(target.height, r.canvasH) << r.photoW << "x" << r.photoH;
        for (int k = 0; k < 4; k++) EXPECT_EQ(target.insets[k], r.insets[k]) << k;
    }
    border.variables.theArray[0]->value = 2.0f;
    // The height of 4000 is kept and the width becomes 2 * 4000 = 8000, so here the canvas grows
    // sideways.
    border.getBorderedSize(3000, 4000, nullptr, 0.0f, &w, &h);
    EXPECT_EQ(w, 8000.0f);
    EXPECT_EQ(h, 4000.0f);
}

TEST(BorderFillout, ExtremeRatiosStayBounded) {
    ImageModBorderFillout border(kBlack);
    struct Case {
        // The first two values are the ends of the variable's range. The others lie outside it or
        // are not a number, and are written straight into the variable.
        float ratio;
    } cases[] = {{0.001f}, {10.0f}, {0.0f}, {-5.0f}, {1e30f}, {NAN}};
    for (const Case& c : cases) {
        border.variables.theArray[0]->value = c.ratio;
        float w, h;
        border.getBorderedSize(4000, 3000, nullptr, 0.0f, &w, &h);
        // Finiteness needs a check of its own: std::max and std::min return their first argument
        // when the second is NaN, so a NaN height would go unnoticed in the two checks that
        // follow.
        EXPECT_TRUE(std::isfinite(w) && std::isfinite(h)) << c.ratio;
        EXPECT_LE(std::max(w, h), 40000.0f) << c.ratio;
        EXPECT_GT(std::min(w, h), 0.0f) << c.ratio;
        // A tiny box still gives a canvas of at least one pixel each way.
        FlexImage<unsigned char> photo;
        fillColour(photo, 40, 30, 1, 2, 3);
        FlexImage<unsigned char> target(10, 10, 3);
        // With ratio 0.001 a height of 37 leaves 0.037 of a pixel for the width, which has to end
        // as 1 and not as 0.
        border.renderGeometry(photo, target, 37, 37, nullptr, 0.0f, 0);
        EXPECT_GE(target.width, 1) << c.ratio;
        EXPECT_GE(target.height, 1) << c.ratio;
        EXPECT_LE(std::max(target.width, target.height), 37) << c.ratio;
    }
    // The bounded canvas keeps the ratio: 0.001 on 4000 x 3000 asks for 4000 x 4000000 and gets
    // about 33 x 32768.
    border.variables.theArray[0]->value = 0.001f;
    float w, h;
    border.getBorderedSize(4000, 3000, nullptr, 0.0f, &w, &h);
    // Limiting the height scales the width with it, 32768 * 0.001 = 32.768, so the ratio holds
    // even though the canvas is then far narrower than the photo.
    EXPECT_NEAR(w / h, 0.001f, 1e-6f);
    EXPECT_FLOAT_EQ(h, 32768.0f);
    // A small photo is bounded by a multiple of its own longer side.
    border.getBorderedSize(40, 30, nullptr, 0.0f, &w, &h);
    // 40 / 0.001 would ask for 40000 rows; ten times the longer side of 40 allows 400.
    EXPECT_FLOAT_EQ(h, 400.0f);
    // Ordinary ratios are not touched: ratio 10 on a portrait photo is ten times as wide.
    border.variables.theArray[0]->value = 10.0f;
    // 10 * 400 = 4000 is exactly ten times the longer side, so the limit must not cut anything off
    // here.
    border.getBorderedSize(300, 400, nullptr, 0.0f, &w, &h);
    EXPECT_EQ(w, 4000.0f);
    EXPECT_EQ(h, 400.0f);
}

TEST(BorderFillout, PaintsOutsideThePhotoOnly) {
    ImageModBorderFillout border(ColorRGBA{10, 20, 30, 255});
    FlexImage<unsigned char> photo;
    fillColour(photo, 400, 300, 200, 100, 50);
    FlexImage<unsigned char> canvas(10, 10, 3);
    // This step places the photo and sets the insets; the border's paint step comes afterwards.
    // 400 x 300 becomes 120 x 90 on a 120 x 120 canvas, so rows 0 to 14 and 105 to 119 are band.
    border.renderGeometry(photo, canvas, 120, 120, nullptr, 0.0f, 0);
    ASSERT_EQ(canvas.insets[2], 15);
    FlexImage<float> whole, tiled;
    toFloat(canvas, whole);
    toFloat(canvas, tiled);
    bordertest::applyWhole(border, whole);
    // The band edges at rows 15 and 105 are multiples of neither 16 nor 32, so they fall inside
    // tiles, where a position counted from the tile instead of the canvas would show.
    bordertest::applyTiled(border, tiled, 32, 16);
    EXPECT_TRUE(testsupport::sameSamples(whole, tiled));
    // Rows 14 and 105 are the band rows nearest the photo, 15 and 104 the photo's first and last
    // rows, so a band one pixel too wide or too narrow fails.
    EXPECT_EQ(pixelAt(whole, 60, 14)[0], 10.0f);
    EXPECT_EQ(pixelAt(whole, 60, 14)[2], 30.0f);
    EXPECT_EQ(pixelAt(whole, 60, 105)[1], 20.0f);
    EXPECT_EQ(pixelAt(whole, 60, 15)[0], 200.0f);
    EXPECT_EQ(pixelAt(whole, 60, 104)[0], 200.0f);
    // Without a context the tile's own insets say where the photo is.
    FlexImage<float> alone;
    toFloat(canvas, alone);
    border.apply(&alone, nullptr);
    EXPECT_TRUE(testsupport::sameSamples(whole, alone));

    // A clone carries the variables of the border it was made from.
    border.variables.theArray[0]->value = 1.5f;
    std::unique_ptr<ImageMod> fresh(border.newInstance());
    ASSERT_EQ(fresh->variables.numThings, 2);
    // The ratio was changed after construction, so 1.5 shows that the clone takes the current
    // value and not the starting 1.0.
    EXPECT_EQ(fresh->variables.theArray[0]->value, 1.5f);
    EXPECT_EQ(fresh->variables.theArray[1]->color.g, 20.0f);
}

// ---- plain borders -------------------------------------------------------------------------

TEST(BorderPlain, VariablesAndClone) {
    // The last two arguments are thickness, in percent of the photo's shorter side, and rounding.
    // The straight border keeps the 7 it is given; the 12 given to the rounded one has no effect.
    ImageModBorderPlain straight(false, kBlack, 2.0f, 7.0f);
    ImageModBorderPlain rounded(true, kWhite, 1.3f, 12.0f);
    EXPECT_STREQ(straight.typeName.c_str(), "Custom Straight");
    EXPECT_STREQ(rounded.typeName.c_str(), "Custom Rounded");
    ASSERT_EQ(straight.variables.numThings, 3);
    EXPECT_STREQ(straight.variables.theArray[0]->name.c_str(), "Thickness");
    EXPECT_STREQ(straight.variables.theArray[1]->name.c_str(), "Rounding");
    EXPECT_STREQ(straight.variables.theArray[2]->name.c_str(), "Color");
    EXPECT_EQ(straight.variables.theArray[1]->value, 7.0f);
    EXPECT_EQ(rounded.variables.theArray[1]->value, 20.0f);  // a rounded border starts at 20
    // "Rounding" is hidden on the current copy of a straight border only.
    EXPECT_FALSE(straight.variables.theArray[1]->visible);
    // Visibility is kept separately in each of the three variable lists, so hiding an entry in one
    // leaves the other two as they were.
    EXPECT_TRUE(straight.previewVariables.theArray[1]->visible);
    EXPECT_TRUE(straight.storedVariables.theArray[1]->visible);
    EXPECT_TRUE(rounded.variables.theArray[1]->visible);

    straight.displayName = GrowString("Black");
    std::unique_ptr<ImageMod> fresh(straight.newInstance());
    auto* copy = dynamic_cast<ImageModBorderPlain*>(fresh.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->rounded);
    EXPECT_STREQ(copy->displayName.c_str(), "Black");
    EXPECT_EQ(copy->variables.theArray[0]->value, 2.0f);
    EXPECT_EQ(copy->variables.theArray[2]->color.r, 0.0f);
    std::unique_ptr<ImageMod> freshRounded(rounded.newInstance());
    EXPECT_TRUE(dynamic_cast<ImageModBorderPlain*>(freshRounded.get())->rounded);
}

TEST(BorderPlain, WorkedGeometry) {
    ImageModBorderPlain border(false, kWhite, 2.0f, 0.0f);
    float w, h;
    // 2 percent of the shorter side is 3000 * 0.02 = 60, added on all four sides: 4000 + 120 by
    // 3000 + 120.
    border.getBorderedSize(4000, 3000, nullptr, 0.0f, &w, &h);
    EXPECT_EQ(w, 4120.0f);
    EXPECT_EQ(h, 3120.0f);
    // 4120 / 3120 = 1.3205128, and 3120 / 4120 = 0.7572816 for the portrait photo. Bands of equal
    // width pull the outer aspect towards 1, so it cannot stand in for the inner one.
    EXPECT_FLOAT_EQ(border.getOuterAspect(4.0f / 3.0f), 1.3205128f);
    EXPECT_FLOAT_EQ(border.getOuterAspect(0.75f), 0.7572816f);
    EXPECT_EQ(border.getInnerAspect(0.75f), 0.75f);

    FlexImage<unsigned char> photo;
    fillColour(photo, 4000, 3000, 9, 9, 9);
    FlexImage<unsigned char> target(10, 10, 4);
    // The bordered 4120 x 3120 shrinks by 1200 / 4120: the height is 908.7, so 909, and the band
    // is 60 * 1200 / 4120 = 17.48, so 17.
    border.renderGeometry(photo, target, 1200, 1200, nullptr, 0.0f, 0);
    EXPECT_EQ(target.width, 1200);
    EXPECT_EQ(target.height, 909);
    for (int k = 0; k < 4; k++) EXPECT_EQ(target.insets[k], 17);

    // Frame widths from photo and from canvas.
    EXPECT_EQ(ImageModBorderPlain::frameWidthForPhoto(3000, 0.02f), 60);
    EXPECT_EQ(ImageModBorderPlain::frameWidthForCanvas(800, 0.013f), 10);
    // Zero has to stay zero, while a tiny positive thickness is raised to 1: 50 * 0.0001 = 0.005
    // pixel would otherwise round away and the frame would vanish.
    EXPECT_EQ(ImageModBorderPlain::frameWidthForPhoto(3000, 0.0f), 0);
    EXPECT_EQ(ImageModBorderPlain::frameWidthForCanvas(3000, 0.0f), 0);
    EXPECT_EQ(ImageModBorderPlain::frameWidthForPhoto(50, 0.0001f), 1);  // a small thickness: 1 px
    EXPECT_EQ(ImageModBorderPlain::frameWidthForCanvas(50, 0.0001f), 1);

    // Thickness 0: the photo's own size and no band.
    border.variables.theArray[0]->value = 0.0f;
    border.getBorderedSize(4000, 3000, nullptr, 0.0f, &w, &h);
    EXPECT_EQ(w, 4000.0f);
    EXPECT_EQ(h, 3000.0f);
    FlexImage<float> picture(40, 30, 3);
    for (std::size_t i = 0; i < picture.sampleCount(); i++) picture.data[i] = 77.0f;
    bordertest::applyWhole(border, picture);
    for (std::size_t i = 0; i < picture.sampleCount(); i++) ASSERT_EQ(picture.data[i], 77.0f);
}

TEST(BorderPlain, BandsAndRoundedCorners) {
    // "Rounded" on a 1000 x 800 canvas: t = 10, R = 78.
    ImageModBorderPlain border(true, ColorRGBA{250, 240, 230, 255}, 1.3f, 12.0f);
    // The radius comes from the starting rounding of 20, not from the 12 passed in: the opening's
    // shorter side is 800 - 2 * 10 = 780, and 20 percent of its half, 390, is 78.
    FlexImage<float> whole;
    fillFlat(whole, 1000, 800, 3, 100.0f);
    FlexImage<float> tiled;
    fillFlat(tiled, 1000, 800, 3, 100.0f);
    bordertest::applyWhole(border, whole);
    // The corner squares run from 10 to 87, across the tile edge at 64, so an arc is painted in
    // pieces that have to meet without a seam.
    bordertest::applyTiled(border, tiled, 96, 64);
    EXPECT_TRUE(testsupport::sameSamples(whole, tiled));

    const int t = 10, R = 78;
    EXPECT_EQ(pixelAt(whole, 500, t - 1)[0], 250.0f);  // top band
    EXPECT_EQ(pixelAt(whole, 500, t)[0], 100.0f);  // first row of the opening
    // The right band covers columns 990 to 999, so 990 is frame and 989 is the last column of the
    // opening.
    EXPECT_EQ(pixelAt(whole, 1000 - t, 400)[1], 240.0f);  // right band
    EXPECT_EQ(pixelAt(whole, 1000 - t - 1, 400)[1], 100.0f);
    // The corner of the opening lies beyond the arc: frame colour.
    EXPECT_EQ(pixelAt(whole, t, t)[0], 250.0f);
    EXPECT_EQ(pixelAt(whole, 1000 - t - 1, 800 - t - 1)[2], 230.0f);
    // The corner's centre and points well inside the arc stay photo.
    EXPECT_EQ(pixelAt(whole, t + R - 1, t + R - 1)[0], 100.0f);
    // 50 pixels from the centre on both axes is a distance of 70.7, far enough inside 78 to be
    // clear of the soft edge.
    EXPECT_EQ(pixelAt(whole, t + R - 1 - 50, t + R - 1 - 50)[0], 100.0f);
    // On the arc the colour fades in: between photo and frame.
    int x = t + R - 1 - 55, y = t + R - 1 - 55;  // d = 77.78, just inside R
    float v = pixelAt(whole, x, y)[0];
    EXPECT_GT(v, 100.0f);
    EXPECT_LT(v, 250.0f);
}

TEST(BorderPlain, StraightBorderWithRoundingAndFullRounding) {
    // A straight border given a rounding (for instance by a style document) rounds too.
    ImageModBorderPlain straight(false, kWhite, 2.0f, 0.0f);
    FlexImage<float> plain;
    fillFlat(plain, 200, 100, 3, 0.0f);
    bordertest::applyWhole(straight, plain);
    // The canvas's shorter side, 100, sets the band width, and (t, t) is the first pixel of the
    // opening, which stays photo while the rounding is 0.
    int t = ImageModBorderPlain::frameWidthForCanvas(100, 0.02f);
    EXPECT_EQ(pixelAt(plain, t, t)[0], 0.0f);
    // On a straight border this variable is hidden but not ignored: painting still follows its
    // value.
    straight.variables.theArray[1]->value = 40.0f;
    FlexImage<float> roundedCorners;
    fillFlat(roundedCorners, 200, 100, 3, 0.0f);
    bordertest::applyWhole(straight, roundedCorners);
    EXPECT_EQ(pixelAt(roundedCorners, t, t)[0], 255.0f);

    // Rounding 100: the radius is half the opening's shorter side, so the corner squares meet.
    straight.variables.theArray[1]->value = 100.0f;
    FlexImage<float> full;
    fillFlat(full, 200, 100, 3, 0.0f);
    FlexImage<float> fullTiled;
    fillFlat(fullTiled, 200, 100, 3, 0.0f);
    bordertest::applyWhole(straight, full);
    // Tiles of 7 and 9 pixels divide neither side of the canvas evenly, so they cut the arcs in
    // many places and leave partial tiles at the edges.
    bordertest::applyTiled(straight, fullTiled, 7, 9);
    EXPECT_TRUE(testsupport::sameSamples(full, fullTiled));
    // The comparison above shows only that both runs agree. This loop shows that the arc
    // arithmetic still gives real numbers where the corner squares touch.
    for (std::size_t i = 0; i < full.sampleCount(); i++) ASSERT_TRUE(std::isfinite(full.data[i]));
    EXPECT_EQ(pixelAt(full, t, t)[0], 255.0f);
    EXPECT_EQ(pixelAt(full, 100, 50)[0], 0.0f);  // the centre of the opening stays photo
}

}  // namespace
