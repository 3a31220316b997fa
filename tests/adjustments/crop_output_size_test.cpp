// Crop/Straighten and Output Size: the crop tool's parameters and the output size's reconcile
// rule, step by step on one object.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "adjustments/CropOutputSize.h"
#include "SampleChecks.h"

using adjcases::fillTestTile;
using testsupport::sameSamples;

// The rows share one object, so each expected result builds on the state the row before left, and
// reordering them breaks the table. A size that changed to a positive value wins and the others
// drop to 0: entering Height 800 clears the initial Width of 1200. When Width 500 and Longest Side
// 2000 arrive together, the longest side wins.
TEST(OutputSize, ReconcileSequence) {
    ImageModSize size;
    struct Step {
        const char* what;
        float setWidth, setHeight, setMax;  // NAN: not touched by the user
        float width, height, maxSide;       // after the apply
    };
    // NAN rather than 0 marks an untouched field, because 0 and negative numbers are real entries
    // here.
    const float keep = NAN;
    const Step steps[] = {
        {"fresh", keep, keep, keep, 1200, 0, 0},
        {"height entered", keep, 800, keep, 0, 800, 0},
        {"longest side and width entered", 500, keep, 2000, 0, 0, 2000},
        {"longest side cleared", keep, keep, 0, 0, 0, 0},
        {"all zero, unchanged", keep, keep, keep, 0, 0, 0},
        {"negative width", -50, keep, keep, 0, 0, 0},
        {"width again", 640, keep, keep, 640, 0, 0},
        {"nothing changed: the positive one stays", keep, keep, keep, 640, 0, 0},
    };
    FlexImage<float> tile, before;
    fillTestTile(tile, 9, 7);
    copyImage(before, tile, true);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // NaN is unequal to itself, so this self-comparison fails only for a field marked keep.
        if (s.setWidth == s.setWidth) size.variables.theArray[0]->value = s.setWidth;
        if (s.setHeight == s.setHeight) size.variables.theArray[1]->value = s.setHeight;
        if (s.setMax == s.setMax) size.variables.theArray[2]->value = s.setMax;
        size.apply(&tile, nullptr);
        EXPECT_EQ(size.variables.theArray[0]->value, s.width);
        EXPECT_EQ(size.variables.theArray[1]->value, s.height);
        EXPECT_EQ(size.variables.theArray[2]->value, s.maxSide);
        // The remembered values must equal the reconciled ones, not the raw entry: after Width -50
        // both are 0, so the next apply sees no leftover change.
        EXPECT_EQ(size.lastWidth, s.width);
        EXPECT_EQ(size.lastHeight, s.height);
        EXPECT_EQ(size.lastMaxSide, s.maxSide);
        EXPECT_EQ(size.variables.theArray[3]->value, 85.0f);  // Quality untouched
    }
    // Every step was given this tile, yet only the parameters may change.
    EXPECT_TRUE(sameSamples(tile, before));
}

// A clone takes over the current values but not the remembered ones, which start again at 1200 and
// 0.
TEST(OutputSize, ACopyComparesWithTheConstructorsValues) {
    ImageModSize size;
    size.variables.theArray[1]->value = 900.0f;
    size.apply(nullptr, nullptr);
    std::unique_ptr<ImageMod> copy(cloneMod(size));
    auto* c = static_cast<ImageModSize*>(copy.get());
    EXPECT_EQ(c->lastWidth, 1200.0f);
    EXPECT_EQ(c->lastHeight, 0.0f);
    // Its first apply sees Height changed (0 -> 900) and keeps it.
    c->apply(nullptr, nullptr);
    EXPECT_EQ(c->variables.theArray[1]->value, 900.0f);
    // Width also differs from its remembered value (1200 against 0), but a change to zero does not
    // displace the positive Height.
    EXPECT_EQ(c->variables.theArray[0]->value, 0.0f);
}

// Whichever thread reconciles first, the outcome is the same: Longest Side 3000 clears Width, and
// later passes find nothing changed. The values are read only after every join.
TEST(OutputSize, ConcurrentAppliesAgree) {
    ImageModSize size;
    size.variables.theArray[2]->value = 3000.0f;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&size] {
            for (int i = 0; i < 200; i++) size.apply(nullptr, nullptr);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(size.variables.theArray[2]->value, 3000.0f);
    EXPECT_EQ(size.variables.theArray[0]->value, 0.0f);
    EXPECT_EQ(size.variables.theArray[1]->value, 0.0f);
}

// The two variable lists describe the same slots differently: slot 2 has another label, and slot
// 3, Quality, is hidden in one and visible in the other.
TEST(OutputSizeAndCrop, FieldsStagesAndGeometry) {
    ImageModSize size;
    EXPECT_EQ(size.getStage(), 2);
    EXPECT_EQ(size.getGeometryKind(), 2);
    const ImageModVariable& longest = *size.variables.theArray[2];
    EXPECT_STREQ(longest.label.c_str(), "Longest Side");
    EXPECT_STREQ(size.previewVariables.theArray[2]->label.c_str(), "Maximum Side");
    EXPECT_TRUE(longest.clampMin);
    EXPECT_FALSE(longest.clampMax);
    EXPECT_EQ(longest.subtype, kSubtypeNumericEntry);
    EXPECT_EQ(longest.sliderMax, 100000.0f);
    EXPECT_FALSE(size.variables.theArray[3]->visible);
    EXPECT_TRUE(size.previewVariables.theArray[3]->visible);

    ImageModCrop crop;
    EXPECT_EQ(crop.getStage(), 0);
    EXPECT_EQ(crop.getGeometryKind(), 1);
    // The slider starts at -15 although the value itself may go up to 180, so the two ranges are
    // separate.
    EXPECT_EQ(crop.variables.theArray[0]->sliderMin, -15.0f);
    EXPECT_EQ(crop.variables.theArray[0]->max, 180.0f);
    EXPECT_FALSE(crop.variables.theArray[1]->visible);
    EXPECT_EQ(crop.variables.theArray[5]->options.numThings, 10);
    EXPECT_STREQ(crop.variables.theArray[5]->options.theArray[9].c_str(), "2.39:1");
    EXPECT_EQ(crop.variables.theArray[6]->kind, kVariableButton);
    EXPECT_EQ(crop.variables.theArray[6]->subtype, kSubtypeActionButton);
    EXPECT_EQ(crop.variables.theArray[7]->subtype, kSubtypeCancelButton);
    FlexImage<float> tile, before;
    fillTestTile(tile, 9, 7);
    copyImage(before, tile, true);
    // As with the output size, apply leaves the samples as they were.
    crop.apply(&tile, nullptr);
    EXPECT_TRUE(sameSamples(tile, before));
}
