/*
 * Checks the behaviour ImageMod gives every mod: naming, defaults, looking variables up, storing
 * and restoring, cloning, equality and copying. A mod keeps its variables in three parallel
 * arrays, current, preview and stored, and much of what is tested is that the same index in each
 * holds a separate object. SampleMod supplies a filled mod, while the plain ImageMod objects show
 * what the base class does alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/ImageMod.h"
#include "TestMods.h"

namespace {

// A mod with a few variables of different kinds, built like an adjustment.
class SampleMod : public ImageMod {
public:
    // The order of the addVariable calls fixes the indices the tests use: 0 is the colour, 1 the
    // amount and 2 the curve. Reordering them would break the tests that reach into theArray by
    // number.
    SampleMod() : ImageMod("Sample", "Sample Display") {
        addVariable(ImageModVariable("Color", ColorRGBA{1, 2, 3, 255}));
        ImageModVariable* amount =
            addVariable(ImageModVariable("Amount", true, true, true, 0.5f, 0, 1, 0, 1));
        // The returned pointer is the current copy only, so this flag does not reach the copies
        // addVariable has already made. The storeVariables call that ends the constructor brings
        // the stored set into line with it.
        amount->showScaled = true;
        addVariable(ImageModVariable("Curve", Curve::fromText("0 0 0.5 0.6 1 1")));
        description = "A sample";
        storeVariables();
    }
    // Without this override a new instance would be a plain ImageMod, and the dynamic_cast in
    // CloneAndEquality would fail. The caller owns the result.
    ImageMod* newInstance() const override { return new SampleMod(); }
};

TEST(ModBase, SetNames) {
    ImageMod mod;
    mod.setNames("Exposure", "");
    // An empty display name falls back to the type name, so a mod named this way still has
    // something to show.
    EXPECT_STREQ(mod.typeName.c_str(), "Exposure");
    EXPECT_STREQ(mod.displayName.c_str(), "Exposure");
    mod.setNames("Contrast Saturation", "Contrast");
    EXPECT_STREQ(mod.typeName.c_str(), "Contrast Saturation");
    EXPECT_STREQ(mod.displayName.c_str(), "Contrast");
}

TEST(ModBase, BaseDefaults) {
    ImageMod mod("Plain", "");
    EXPECT_TRUE(mod.enabled);
    EXPECT_EQ(mod.version, 1);
    EXPECT_EQ(mod.getStage(), kStageOrdinary);
    EXPECT_EQ(mod.getModKind(), kModAdjustment);
    EXPECT_EQ(mod.getGeometryKind(), kGeometryNone);
    EXPECT_FALSE(mod.isGeometry());
    EXPECT_EQ(mod.getTileMargin(4000, 3000, 1.0f), 0);
    EXPECT_EQ(mod.getFirstVariable(), nullptr);
    EXPECT_EQ(mod.findBorder(), nullptr);
    EXPECT_STREQ(mod.getSourcePath().c_str(), "");
    EXPECT_EQ(mod.getVariationVariables().numThings, 0);
    // The base apply must leave the tile as it is, and must accept a null second argument. All 2 x
    // 2 x 3 = 12 samples start at 7, so a changed one stands out.
    FlexImage<float> tile(2, 2, 3);
    for (size_t k = 0; k < tile.sampleCount(); k++) tile.data[k] = 7.0f;
    mod.apply(&tile, nullptr);
    for (size_t k = 0; k < tile.sampleCount(); k++) EXPECT_EQ(tile.data[k], 7.0f);
}

TEST(ModBase, AddVariableMakesThreeCopies) {
    ImageMod mod("Plain", "");
    ImageModVariable temporary("Amount", true, true, true, 0.5f, 0, 1, 0, 1);
    ImageModVariable* current = mod.addVariable(temporary);
    ASSERT_EQ(mod.variables.numThings, 1);
    ASSERT_EQ(mod.previewVariables.numThings, 1);
    ASSERT_EQ(mod.storedVariables.numThings, 1);
    EXPECT_EQ(current, mod.variables.theArray[0]);
    EXPECT_NE(current, &temporary);
    EXPECT_NE(mod.variables.theArray[0], mod.previewVariables.theArray[0]);
    EXPECT_NE(mod.variables.theArray[0], mod.storedVariables.theArray[0]);
    EXPECT_TRUE(mod.previewVariables.theArray[0]->equals(*current));
    // Writing through the returned pointer changes the current copy alone. The preview copy, the
    // stored copy and the caller's temporary all stay at 0.5.
    current->value = 0.9f;
    EXPECT_EQ(mod.previewVariables.theArray[0]->value, 0.5f);
    EXPECT_EQ(mod.storedVariables.theArray[0]->value, 0.5f);
    EXPECT_EQ(temporary.value, 0.5f);
    // Clearing gives up the arrays themselves as well as their contents: the capacity drops to 0
    // and the array pointer becomes null.
    mod.clearVariables();
    EXPECT_EQ(mod.variables.numThings, 0);
    EXPECT_EQ(mod.variables.maxThings, 0);
    EXPECT_EQ(mod.storedVariables.theArray, nullptr);
}

TEST(ModBase, FindsAmountAndVariation) {
    SampleMod sample;
    EXPECT_EQ(sample.getAmountVariable(), sample.variables.theArray[1]);
    EXPECT_EQ(sample.getFirstVariable(), sample.variables.theArray[0]);

    // With no variable called Amount the lookup gives null; it does not fall back to the first
    // variable.
    ImageMod noAmount("Plain", "");
    noAmount.addVariable(ImageModVariable("Strength"));
    EXPECT_EQ(noAmount.getAmountVariable(), nullptr);

    // Only the variable named by the variationName constant counts, not the one spelled
    // "Variation". The result holds the mod's own current variable at index 1, not a copy, so an
    // edit through it changes the mod.
    ImageMod look("Look", "");
    look.addVariable(ImageModVariable("Amount"));
    look.addVariable(ImageModVariable(variationName));
    look.addVariable(ImageModVariable("Variation"));
    GrowArray<ImageModVariable*> found = look.getVariationVariables();
    ASSERT_EQ(found.numThings, 1);
    EXPECT_EQ(found.theArray[0], look.variables.theArray[1]);
}

// The amount goes 0.5, then 0.8 (stored), then 0.1, and restoring gives 0.8 again. The red value
// returns from 99 to 1 because storing and restoring cover the whole set, not just the variable
// last edited.
TEST(ModBase, StoreAndRestore) {
    SampleMod mod;
    mod.variables.theArray[1]->value = 0.8f;
    mod.storeVariables();
    mod.variables.theArray[1]->value = 0.1f;
    mod.variables.theArray[0]->color.r = 99;
    mod.restoreVariables();
    EXPECT_EQ(mod.variables.theArray[1]->value, 0.8f);
    EXPECT_EQ(mod.variables.theArray[0]->color.r, 1.0f);
    // A change made to a stored variable is what restore brings back.
    mod.storedVariables.theArray[1]->value = 0.3f;
    mod.restoreVariables();
    EXPECT_EQ(mod.variables.theArray[1]->value, 0.3f);
    // The stored copies stay distinct objects.
    EXPECT_NE(mod.variables.theArray[1], mod.storedVariables.theArray[1]);
}

TEST(ModBase, CloneAndEquality) {
    using Change = std::function<void(ImageMod&)>;
    struct Case {
        const char* what;
        Change change;
        bool equal;
    };
    // Equality covers the enabled flag, version, type name, and the number and contents of the
    // current variables. Display name, description, attributes, slider range, and the preview and
    // stored copies may differ between equal mods.
    const Case cases[] = {
        {"nothing", [](ImageMod&) {}, true},
        {"enabled", [](ImageMod& m) { m.enabled = false; }, false},
        {"version", [](ImageMod& m) { m.version = 2; }, false},
        {"a value", [](ImageMod& m) { m.variables.theArray[1]->value = 0.6f; }, false},
        {"a colour", [](ImageMod& m) { m.variables.theArray[0]->color.g = 5; }, false},
        {"a curve point", [](ImageMod& m) { m.variables.theArray[2]->curve.points.theArray[1].y = 0; }, false},
        {"a variable more", [](ImageMod& m) { m.addVariable(ImageModVariable("Extra")); }, false},
        {"type name", [](ImageMod& m) { m.typeName = "Other"; }, false},
        {"display name", [](ImageMod& m) { m.displayName = "Shown"; }, true},
        {"description", [](ImageMod& m) { m.description = "Changed"; }, true},
        {"a preview value", [](ImageMod& m) { m.previewVariables.theArray[1]->value = 0.2f; }, true},
        {"a stored value", [](ImageMod& m) { m.storedVariables.theArray[1]->value = 0.2f; }, true},
        {"an attribute", [](ImageMod& m) { m.attrNames.push("k"); m.attrValues.push("v"); }, true},
        {"a slider range", [](ImageMod& m) { m.variables.theArray[1]->sliderMax = 5; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new original and clone, so one change cannot affect the next
        // row.
        SampleMod original;
        std::unique_ptr<ImageMod> clone(cloneMod(original));
        EXPECT_NE(dynamic_cast<SampleMod*>(clone.get()), nullptr);
        EXPECT_TRUE(clone->equals(original));
        c.change(*clone);
        EXPECT_EQ(clone->equals(original), c.equal);
        // Equality is asked both ways because a one-sided comparison could miss a difference: in
        // the "a variable more" row, a loop over the original's three variables alone would never
        // reach the fourth.
        EXPECT_EQ(original.equals(*clone), c.equal);
    }
}

// The current, preview and stored amounts are 0.75, 0.25 and 0.5, all different, so filling one
// array from another would show. The target is of another class and still equals the source
// afterwards, so equality does not depend on the class.
TEST(ModBase, CopyFromCopiesEverythingWhateverTheClass) {
    SampleMod source;
    source.enabled = false;
    source.version = 3;
    source.attrNames.push("key");
    source.attrValues.push("value");
    source.variables.theArray[1]->value = 0.75f;
    source.previewVariables.theArray[1]->value = 0.25f;

    testmods::MarginMod target(4);
    target.copyFrom(source);
    EXPECT_STREQ(target.typeName.c_str(), "Sample");
    EXPECT_STREQ(target.displayName.c_str(), "Sample Display");
    EXPECT_STREQ(target.description.c_str(), "A sample");
    EXPECT_FALSE(target.enabled);
    EXPECT_EQ(target.version, 3);
    ASSERT_EQ(target.variables.numThings, 3);
    ASSERT_EQ(target.previewVariables.numThings, 3);
    ASSERT_EQ(target.storedVariables.numThings, 3);
    EXPECT_EQ(target.variables.theArray[1]->value, 0.75f);
    EXPECT_EQ(target.previewVariables.theArray[1]->value, 0.25f);
    EXPECT_EQ(target.storedVariables.theArray[1]->value, 0.5f);
    EXPECT_NE(target.variables.theArray[1], source.variables.theArray[1]);
    ASSERT_EQ(target.attrValues.numThings, 1);
    EXPECT_STREQ(target.attrValues.theArray[0].c_str(), "value");
    EXPECT_TRUE(target.equals(source));
}

// The base newInstance carries over only the type name, which also becomes the display name.
// Variables, version 4 and the disabled state stay behind. Comparing typeid demands exactly
// ImageMod, where a dynamic_cast would accept a derived class too.
TEST(ModBase, BaseNewInstanceIsAPlainMod) {
    ImageMod vignette("Vignette", "");
    vignette.addVariable(ImageModVariable("Amount"));
    vignette.version = 4;
    vignette.enabled = false;
    std::unique_ptr<ImageMod> fresh(vignette.newInstance());
    EXPECT_EQ(typeid(*fresh), typeid(ImageMod));
    EXPECT_STREQ(fresh->typeName.c_str(), "Vignette");
    EXPECT_STREQ(fresh->displayName.c_str(), "Vignette");
    EXPECT_EQ(fresh->variables.numThings, 0);
    EXPECT_TRUE(fresh->enabled);
    EXPECT_EQ(fresh->version, 1);
}

}  // namespace
