// The family frame and the tone adjustments: exposure, gamma, brightness, contrast,
// luminance contrast, saturation and the composite tools.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "adjustments/CompositeTone.h"
#include "adjustments/ContrastSaturation.h"
#include "adjustments/Dye.h"
#include "adjustments/ExposureAdjustments.h"
#include "SampleChecks.h"
#include "engine/StyleDocument.h"
#include "engine/XmlNode.h"

using namespace adjcases;

namespace {

// The mods of a style document's text, read against the catalogue.
struct ReadDocument {
    // Both lists hold raw pointers that this struct owns; they stay valid only while the
    // ReadDocument lives.
    GrowArray<ImageMod*> mods;
    GrowArray<ImageMod*> registry;
    // Uses EXPECT and not ASSERT, because a fatal assertion returns from the function and
    // GoogleTest does not allow that in a constructor.
    explicit ReadDocument(const std::string& text) {
        XmlNode document;
        EXPECT_TRUE(readXmlText(text.data(), text.size(), document));
        // A failed EXPECT does not stop the constructor, so this return keeps the next line from
        // indexing an empty child list. The lists then stay empty, and a test must check the count
        // before it indexes them.
        if (document.children.numThings == 0) return;
        EXPECT_TRUE(readModsXml(mods, document.children.theArray[0], registry, allModPrototypes()));
    }
    ~ReadDocument() {
        deleteModList(mods);
        deleteModList(registry);
    }
};

// Red 100, green 150, blue 200. Three different values make a swapped channel or a wrong weight
// visible: the luma is 0.3 * 100 + 0.59 * 150 + 0.11 * 200 = 140.5.
const std::vector<float> kPixel = {100, 150, 200};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The frame: versions, preview copies, unclamped constructor arguments.

TEST(AdjustmentFamily, NewInstanceVersions) {
    // Built as version 1 on purpose: starting from 2, the check could not tell a fixed version
    // from a copied one.
    ImageModSaturation saturation(1, 1.0f);
    std::unique_ptr<ImageMod> fresh(saturation.newInstance());
    EXPECT_EQ(fresh->version, 2);  // always the second generation
    ImageModDye dye(1, makeColor(255, 0, 0), 0.0f);
    std::unique_ptr<ImageMod> freshDye(dye.newInstance());
    EXPECT_EQ(freshDye->version, 1);  // the prototype's own
}

// The version on the filter element is 3, yet mods without their own version come out as 1, so the
// document's number must not leak into its mods.
TEST(AdjustmentFamily, DocumentWithoutVersionGivesTheFirstGeneration) {
    ReadDocument doc(
        "<filter version=\"3\"><mod name=\"Saturation\"><var name=\"Amount\" type=\"float\">0"
        "</var></mod><mod name=\"Shadows\"></mod><mod name=\"Saturation\" version=\"2\"><var "
        "name=\"Amount\" type=\"float\">0</var></mod></filter>");
    // Fatal, because the lines below index three entries.
    ASSERT_EQ(doc.mods.numThings, 3);
    EXPECT_EQ(doc.mods.theArray[0]->version, 1);
    EXPECT_EQ(doc.mods.theArray[1]->version, 1);
    EXPECT_EQ(doc.mods.theArray[2]->version, 2);
    // Version 1 greys to the luma 0.59 g + 0.3 r + 0.11 b; version 2 to the root mean square.
    EXPECT_TRUE(samplesNear(applyToSamples(*doc.mods.theArray[0], kPixel), {140.5f, 140.5f, 140.5f}, 1e-4f));
    // The expected grey is a weighted mean of squares: sqrt(0.299 * 100² + 0.587 * 150² + 0.114 *
    // 200²) = sqrt(20757.5), about 144.0746. The tolerance is wider than for the plain luma above.
    EXPECT_TRUE(samplesNear(applyToSamples(*doc.mods.theArray[2], kPixel),
                            {144.0746f, 144.0746f, 144.0746f}, 1e-3f));
}

// A mod carries three parallel lists: variables, storedVariables and previewVariables. Labels and
// display scaling set after a variable was added reach the first two but not the preview list,
// where the label is still the plain name.
TEST(AdjustmentFamily, PreviewCopiesHoldPreviewValuesWithoutTheAfterAddingFields) {
    ImageModContrast contrast(1.0f, 90.0f);
    const ImageModVariable& amount = *contrast.variables.theArray[0];
    const ImageModVariable& previewAmount = *contrast.previewVariables.theArray[0];
    EXPECT_EQ(amount.value, 1.0f);
    // The preview value is separate from the constructor argument: the mod was built with 1.0 and
    // still previews at 1.5.
    EXPECT_EQ(previewAmount.value, 1.5f);
    EXPECT_TRUE(amount.showScaled);
    EXPECT_EQ(amount.displayMax, 100.0f);
    EXPECT_FALSE(previewAmount.showScaled);
    EXPECT_STREQ(contrast.variables.theArray[1]->label.c_str(), "Brightness Origin");
    EXPECT_STREQ(contrast.storedVariables.theArray[1]->label.c_str(), "Brightness Origin");
    EXPECT_STREQ(contrast.previewVariables.theArray[1]->label.c_str(), "Center");
    // Variables are in the constructor's order, which the kernels rely on.
    EXPECT_STREQ(contrast.variables.theArray[0]->name.c_str(), "Amount");
    EXPECT_STREQ(contrast.variables.theArray[1]->name.c_str(), "Center");
}

// Out-of-range arguments are stored as given, so code that builds a mod directly has to pass
// sensible values itself.
TEST(AdjustmentFamily, ConstructorArgumentsAreNotClamped) {
    ImageModContrast contrast(5.0f, 300.0f);
    EXPECT_EQ(contrast.variables.theArray[0]->value, 5.0f);
    EXPECT_EQ(contrast.variables.theArray[1]->value, 300.0f);
    ImageModGammaLegacy gamma(-3.0f);
    EXPECT_EQ(gamma.variables.theArray[0]->value, -3.0f);
    // Compares pointers, not values: the getter must return the variable in the list itself, so
    // that a change made through it reaches the mod.
    EXPECT_EQ(gamma.getAmountVariable(), gamma.variables.theArray[0]);
    ImageModExposure exposure(1.0f);
    EXPECT_EQ(exposure.getAmountVariable(), exposure.variables.theArray[0]);
}

// ---------------------------------------------------------------------------------------------
// Exposure, gamma, brightness.

TEST(Exposure, WorkedExamples) {
    struct Row {
        float amount;
        int method;
        float sample;
        float expected;
    };
    // The first four rows mirror each other: 254.90004 and 0.09996 add up to 255, as do 251.4292
    // and 3.5707 within the tolerance. At the ends of the range both methods agree: Amount 0 gives
    // 0 even for white, and Amount 2 gives 255 even for black.
    const Row rows[] = {
        {0.5f, 0, 255.0f, 254.900040f},   // Standard does not keep white
        {1.5f, 0, 0.0f, 0.09996f},        // nor black
        {1.5f, 1, 0.0f, 3.5707f},         // Lightness lifts black
        {0.5f, 1, 255.0f, 251.4292f},     // and lowers white
        {0.0f, 0, 200.0f, 0.0f},   {2.0f, 0, 10.0f, 255.0f},
        {0.0f, 1, 200.0f, 0.0f},   {2.0f, 1, 10.0f, 255.0f},
        {0.0f, 0, 255.0f, 0.0f},   {2.0f, 1, 0.0f, 255.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("amount " + std::to_string(row.amount) + " method " + std::to_string(row.method) +
                     " sample " + std::to_string(row.sample));
        ImageModExposure exposure(row.amount);
        // The method is the second variable and is picked by its index: 0 is Standard, 1 is
        // Lightness.
        exposure.variables.theArray[1]->choiceIndex = row.method;
        EXPECT_TRUE(samplesNear(applyToSamples(exposure, {row.sample, row.sample, row.sample}),
                                {row.expected, row.expected, row.expected}, 2e-4f));
    }
}

TEST(Exposure, GammaOfTheSecondGenerationIsTheStandardMethodAndOtherIndicesAreStandard) {
    FlexImage<float> tile;
    fillTestTile(tile, 32, 8);
    for (float amount : {0.0f, 0.3f, 0.9f, 1.1f, 1.7f, 2.0f}) {
        SCOPED_TRACE(amount);
        ImageModExposure exposure(amount);
        // A copy of the tile's samples, so every run below starts from the same input.
        std::vector<float> samples(tile.data, tile.data + tile.sampleCount());
        std::vector<float> standard = applyToSamples(exposure, samples);
        ImageModGammaLegacy gamma(amount);
        // Exact equality, not nearness: both classes have to end up with the same arithmetic for
        // the second generation.
        EXPECT_EQ(applyToSamples(gamma, samples), standard);
        // Indices past the known methods and a negative one must fall back to Standard rather than
        // leave the samples untouched.
        for (int method : {2, 5, -1}) {
            exposure.variables.theArray[1]->choiceIndex = method;
            EXPECT_EQ(applyToSamples(exposure, samples), standard);
        }
    }
}

TEST(Exposure, FirstGenerationGammaKeepsBlackAndWhite) {
    // Two amounts on each side of 1, because the exponent is worked out differently below and
    // above it.
    for (float amount : {0.3f, 0.7f, 1.3f, 1.8f}) {
        ImageModGammaLegacy gamma(amount);
        // Set after construction, so the kernel has to look at the version when it is applied.
        gamma.version = 1;
        EXPECT_EQ(applyToSamples(gamma, {0, 255, 0}), (std::vector<float>{0, 255, 0})) << amount;
        // ... and follows its power curves elsewhere.
        float e = amount < 1.0f ? 1.0f / amount : 2.0f - amount;
        // With 0.7 the exponent is 1 / 0.7 = 1.43 and 100 darkens to about 67; with 1.3 it is 0.7
        // and 100 lightens to about 132.
        float expected = 255.0f * std::pow(100.0f / 255.0f, e);
        EXPECT_NEAR(applyToSamples(gamma, {100, 100, 100})[0], expected, 1e-3f);
    }
}

TEST(Brightness, WorkedExamples) {
    struct Row {
        float amount, sample, expected;
    };
    // Below 1 the amount scales the sample: 0.6 * 100 = 60. Above 1 it covers that share of the
    // distance to white: 100 + 0.2 * 155 = 131. The clamp comes first, so 300 counts as 255 and
    // gives 153, and -40 counts as 0 and gives 51.
    const Row rows[] = {
        {0.0f, 200.0f, 0.0f},   {2.0f, 10.0f, 255.0f},  {1.5f, 0.0f, 127.5f},
        {1.5f, 255.0f, 255.0f}, {0.6f, 100.0f, 60.0f},  {1.2f, 100.0f, 131.0f},
        {0.6f, 300.0f, 153.0f},  // inputs outside 0..255 are clamped first
        {1.2f, -40.0f, 51.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("amount " + std::to_string(row.amount) + " sample " + std::to_string(row.sample));
        ImageModBrightness brightness(row.amount);
        EXPECT_NEAR(applyToSamples(brightness, {row.sample, 0, 0})[0], row.expected, 2e-3f);
        // The value form gives the same.
        EXPECT_EQ(runOnSamples([&](FlexImage<float>* im) { applyBrightness(im, row.amount); },
                               {row.sample, 0, 0}),
                  applyToSamples(brightness, {row.sample, 0, 0}));
    }
}

// ---------------------------------------------------------------------------------------------
// Contrast, luminance contrast, saturation.

TEST(Contrast, WorkedExamples) {
    // Amount 0 sets every sample to Center; Amount 2 thresholds at Center.
    ImageModContrast flat(0.0f, 90.0f);
    EXPECT_EQ(applyToSamples(flat, {0, 90, 255, 17.5f, 200, 89}),
              (std::vector<float>{90, 90, 90, 90, 90, 90}));
    ImageModContrast threshold(2.0f, 90.0f);
    // Only a sample exactly at Center keeps its value: 89.5 drops to 0, 90 stays 90 and 90.5 jumps
    // to 255.
    EXPECT_EQ(applyToSamples(threshold, {0, 90, 255, 89.5f, 90.5f, 200}),
              (std::vector<float>{0, 90, 255, 0, 255, 255}));
    // Center 255: the lower branch only.
    ImageModContrast top(0.6f, 255.0f);
    // With Center at 255 no sample lies above it, and the span up to white has zero width. The
    // curve is then a plain power with the amount as exponent: 64 becomes about 111.3.
    std::vector<float> out = applyToSamples(top, {0, 64, 200});
    EXPECT_TRUE(samplesNear(out, {0.0f, 255.0f * std::pow(64.0f / 255.0f, 0.6f),
                                  255.0f * std::pow(200.0f / 255.0f, 0.6f)},
                            1e-3f));
    // Center 0 with a sample of 0: it stays 0.
    for (float a : {0.5f, 1.5f, 2.0f}) {
        // Here the span below Center has zero width, so a division by Center would turn a sample
        // of 0 into NaN. The checks demand a real 0, and a finite result for the sample above.
        ImageModContrast zero(a, 0.0f);
        std::vector<float> z = applyToSamples(zero, {0, 0, 128});
        EXPECT_EQ(z[0], 0.0f) << a;
        EXPECT_TRUE(std::isfinite(z[2]));
    }
}

TEST(LuminanceContrast, WorkedExamples) {
    ImageModLuminanceContrast steep(1.6f, 90.0f);
    // One grey pixel below Center and one above. The channels must stay equal, and an amount above
    // 1 must push both pixels away from 90.
    std::vector<float> grey = applyToSamples(steep, {60, 60, 60, 140, 140, 140});
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
    EXPECT_EQ(grey[3], grey[5]);
    EXPECT_LT(grey[0], 60.0f);
    EXPECT_GT(grey[3], 140.0f);
    // Black and white are fixed points for amounts on both sides of 1, including the upper end.
    // Amount 0, checked next, is the exception and flattens them to Center too.
    for (float a : {0.4f, 1.6f, 2.0f}) {
        ImageModLuminanceContrast lc(a, 90.0f);
        EXPECT_EQ(applyToSamples(lc, {0, 0, 0, 255, 255, 255}),
                  (std::vector<float>{0, 0, 0, 255, 255, 255}))
            << a;
    }
    ImageModLuminanceContrast zero(0.0f, 90.0f);
    EXPECT_EQ(applyToSamples(zero, {0, 0, 0, 255, 255, 255}),
              (std::vector<float>{90, 90, 90, 90, 90, 90}));
    // Center 0 and a black pixel: black stays black.
    ImageModLuminanceContrast centreZero(0.5f, 0.0f);
    EXPECT_EQ(applyToSamples(centreZero, {0, 0, 0}), (std::vector<float>{0, 0, 0}));
    // A coloured pixel keeps its luma relation: brighter than Center gets brighter.
    std::vector<float> colour = applyToSamples(steep, kPixel);
    // The pixel's luma of 140.5 is above 90, so all three channels must rise, including red, which
    // is the lowest at 100.
    for (int c = 0; c < 3; c++) EXPECT_GT(colour[c], kPixel[c]);
}

TEST(Saturation, WorkedExamples) {
    // The version is the first argument and the amount the second; Amount 0 removes all colour,
    // which leaves just the grey that each version computes.
    ImageModSaturation first(1, 0.0f), second(2, 0.0f);
    EXPECT_TRUE(samplesNear(applyToSamples(first, kPixel), {140.5f, 140.5f, 140.5f}, 1e-4f));
    EXPECT_TRUE(samplesNear(applyToSamples(second, kPixel), {144.0746f, 144.0746f, 144.0746f}, 1e-3f));
    // Amount 2 behaves exactly as 1.99999 (the factor is capped).
    for (int version : {1, 2}) {
        // Above 1 the amount becomes a factor of 1 / (2 - amount), which would divide by zero at
        // 2. Stopping at 1.99999 keeps it finite, at about 100000.
        ImageModSaturation two(version, 2.0f), capped(version, 1.99999f);
        FlexImage<float> tile;
        fillTestTile(tile, 16, 16);
        std::vector<float> samples(tile.data, tile.data + tile.sampleCount());
        EXPECT_EQ(applyToSamples(two, samples), applyToSamples(capped, samples)) << version;
    }
    // Results are clamped to 0..255; version 2 leaves a fourth channel alone, version 1 not.
    ImageModSaturation strong2(2, 1.8f), strong1(1, 1.8f);
    // Red 100 lies below the pixel's grey and blue 200 above it, so a strong amount drives them
    // past opposite ends and both clamps are exercised.
    std::vector<float> s2 = applyToSamples(strong2, {100, 150, 200, 77}, 4);
    EXPECT_EQ(s2[3], 77.0f);
    EXPECT_EQ(s2[0], 0.0f);
    EXPECT_EQ(s2[2], 255.0f);
    std::vector<float> s1 = applyToSamples(strong1, {100, 150, 200, 77}, 4);
    EXPECT_NE(s1[3], 77.0f);
}

// ---------------------------------------------------------------------------------------------
// Composite tools.

TEST(ContrastAndSaturation, WorkedExamples) {
    ImageModContrastAndSaturation tool;
    EXPECT_STREQ(tool.displayName.c_str(), "Contrast");
    tool.variables.theArray[1]->value = 40.0f;
    // Amount 1 must return the samples bit for bit, whatever Center is; 40 is used so that the
    // result does not hang on the usual 90.
    EXPECT_EQ(applyToSamples(tool, kPixel), kPixel);  // Amount 1, any Center
    // Amount 2: thresholds at Center, then desaturates with 0.56 (version-1 formula):
    // (50, 100, 200) -> (0, 255, 255), luma 178.5.
    tool.variables.theArray[0]->value = 2.0f;
    tool.variables.theArray[1]->value = 90.0f;
    // With s = 0.56 the result is 0.44 * 178.5 + 0.56 * v: 78.54 for the channel at 0 and 78.54 +
    // 142.8 = 221.34 for those at 255.
    EXPECT_TRUE(samplesNear(applyToSamples(tool, {50, 100, 200}), {78.54f, 221.34f, 221.34f}, 1e-3f));
    // The saturation amount 1 + (a - 1)(-0.44): 1.22 at 0.5 (a factor of 1 / (2 - 1.22) after the
    // saturation's own mapping) and 0.78 at 1.5.
    for (float a : {0.5f, 1.5f}) {
        ImageModContrastAndSaturation t;
        t.variables.theArray[0]->value = a;
        // The expected value is rebuilt from the contrast mod alone followed by the saturation
        // formula, which pins the order: contrast first, then the luma taken from the curved
        // samples.
        ImageModContrast c(a, 90.0f);
        std::vector<float> curved = applyToSamples(c, kPixel);
        float luma = static_cast<float>(0.59 * curved[1] + 0.3 * curved[0] + 0.11 * curved[2]);
        // The directions are opposed: less contrast adds saturation, a factor of 1 / 0.78 or about
        // 1.28 at 0.5, and more contrast takes some away. Amounts below 1 are used as they are, so
        // 0.78 needs no mapping.
        float s = a < 1.0f ? static_cast<float>(1.0 / (2.0 - 1.22f)) : 0.78f;
        std::vector<float> expected;
        // Nothing is clamped here, so the comparison holds only while the results stay within
        // 0..255; other amounts or pixels may need a clamp.
        for (float v : curved) expected.push_back((1.0f - s) * luma + s * v);
        EXPECT_TRUE(samplesNear(applyToSamples(t, kPixel), expected, 1e-3f)) << a;
    }
}

TEST(MultiTool, WorkedExamples) {
    ImageModMultiTool tool;
    FlexImage<float> tile;
    fillTestTile(tile, 16, 16);
    std::vector<float> samples(tile.data, tile.data + tile.sampleCount());
    EXPECT_EQ(applyToSamples(tool, samples), samples);  // 50/50/50
    // Writes exposure, contrast and saturation by position, each on a scale of 0 to 100 where 50
    // changes nothing. Every call sets all three, so no setting is left over from the step before.
    auto setTool = [](ImageMod& m, float e, float c, float s) {
        m.variables.theArray[0]->value = e;
        m.variables.theArray[1]->value = c;
        m.variables.theArray[2]->value = s;
    };
    setTool(tool, 0, 50, 50);
    // ASSERT ends the test at the first wrong sample instead of reporting the same failure for the
    // whole tile.
    for (float v : applyToSamples(tool, samples)) ASSERT_EQ(v, 0.0f);
    setTool(tool, 100, 50, 50);
    for (float v : applyToSamples(tool, samples)) ASSERT_NEAR(v, 255.0f, 1e-3f);
    setTool(tool, 50, 0, 50);
    // Contrast at 0 flattens to 90, so the tool's Center is 90.
    for (float v : applyToSamples(tool, samples)) ASSERT_EQ(v, 90.0f);
    // Saturation 100 is the capped factor of a saturation of Amount 2.
    setTool(tool, 50, 50, 100);
    // Version 1 is the one to compare with: the tool saturates with the first-generation luma
    // formula.
    ImageModSaturation capped(1, 1.99999f);
    EXPECT_EQ(applyToSamples(tool, samples), applyToSamples(capped, samples));
    // A first-generation tool renders exactly like the second.
    setTool(tool, 64, 38, 71);
    // All three settings are off neutral, so a difference between the versions in any one stage
    // would show.
    std::vector<float> second = applyToSamples(tool, samples);
    tool.version = 1;
    EXPECT_EQ(applyToSamples(tool, samples), second);
    // Preview copies hold 60 with the name-only limits; the current copies 50 within 0..100.
    EXPECT_EQ(tool.previewVariables.theArray[0]->value, 60.0f);
    EXPECT_EQ(tool.previewVariables.theArray[0]->max, 1000000.0f);
    // The limit of 100 belongs to the stored copy; the preview copy's 1000000 must not be taken
    // for the tool's real range.
    EXPECT_EQ(tool.storedVariables.theArray[0]->max, 100.0f);
}
