/*
 * Tests a compound, a mod that holds a list of other mods and runs them as one. Applying it sends
 * the tile through the enabled children in order and then mixes the result with the tile's earlier
 * samples by the compound's Amount. Small child mods leave a trace that can be checked: a sample
 * value, a count, a margin or a remembered context. Children are made with new and belong to the
 * compound once added, yet the tests keep raw pointers to them, which stay good while the compound
 * holds them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "engine/ImageModCompound.h"
#include "TestMods.h"
#include "testsupport/Pictures.h"

namespace {

using testmods::BorderMod;
using testmods::CountingMod;
using testmods::MarginMod;
using testmods::SetValueMod;

// A mod that adds a fixed amount to every sample (so the order of children shows).
class AddMod : public ImageMod {
public:
    explicit AddMod(float amount = 1.0f) : ImageMod("Add", "") {
        addVariable(ImageModVariable("Amount", false, false, true, amount, 0, 0, 0, 0));
        storeVariables();
    }
    ImageMod* newInstance() const override { return new AddMod(); }
    void apply(FlexImage<float>* image, const TileContext*) override {
        for (size_t k = 0; k < image->sampleCount(); k++) image->data[k] += variables.theArray[0]->value;
    }
};

// A mod that doubles every sample.
class DoubleMod : public ImageMod {
public:
    // Doubling does not commute with adding: 5 gives 30 when 10 is added first, but 20 when it is
    // doubled first.
    DoubleMod() : ImageMod("Double", "") {}
    ImageMod* newInstance() const override { return new DoubleMod(); }
    void apply(FlexImage<float>* image, const TileContext*) override {
        for (size_t k = 0; k < image->sampleCount(); k++) image->data[k] *= 2.0f;
    }
};

// A look with a "Variation" variable.
class LookMod : public ImageMod {
public:
    explicit LookMod(const char* type = "Look") : ImageMod(type, "") {
        // Amount takes index 0 and the variation index 1, where the variation test looks for it.
        addVariable(ImageModVariable("Amount"));
        addVariable(ImageModVariable(variationName));
        storeVariables();
    }
    ImageMod* newInstance() const override { return new LookMod(typeName.c_str()); }
    int getModKind() const override { return kModLook; }
};

// A mod that remembers the context it was given.
class ContextMod : public ImageMod {
public:
    ContextMod() : ImageMod("Context", "") {}
    ImageMod* newInstance() const override { return new ContextMod(); }
    void apply(FlexImage<float>*, const TileContext* context) override {
        // The pointer is written on every call, so a null context replaces an earlier one, while
        // the copy keeps its last contents. After the call use the pointer only to test for null,
        // since the context it points to may be gone.
        seen = context;
        if (context != nullptr) copy = *context;
    }
    const TileContext* seen = nullptr;
    TileContext copy;  // what the child saw, while the call lasted
};

using testsupport::fillSamples;

void setAmount(ImageModCompound& compound, float amount) {
    compound.variables.theArray[0]->value = amount;
}

TEST(Compound, ConstructorMakesTheAmountVariable) {
    ImageModCompound style("Portrait");
    EXPECT_STREQ(style.typeName.c_str(), "Portrait");
    EXPECT_STREQ(style.displayName.c_str(), "Portrait");
    EXPECT_EQ(style.subMods.numThings, 0);
    EXPECT_STREQ(style.sourcePath.c_str(), "");
    EXPECT_EQ(style.getModKind(), kModCompound);
    ASSERT_EQ(style.variables.numThings, 1);
    const ImageModVariable& amount = *style.variables.theArray[0];
    EXPECT_STREQ(amount.name.c_str(), "Amount");
    EXPECT_STREQ(amount.label.c_str(), "Amount");
    EXPECT_EQ(amount.value, 1.0f);
    EXPECT_EQ(amount.min, 0.0f);
    EXPECT_EQ(amount.max, 1.0f);
    EXPECT_TRUE(amount.clampMin && amount.clampMax && amount.visible);
    EXPECT_EQ(amount.sliderMin, 0.0f);
    EXPECT_EQ(amount.sliderMax, 1.0f);
    EXPECT_TRUE(amount.showScaled);
    EXPECT_EQ(amount.displayMax, 100.0f);
    // Only the current copy carries the display range until the next store.
    EXPECT_FALSE(style.previewVariables.theArray[0]->showScaled);
    EXPECT_FALSE(style.storedVariables.theArray[0]->showScaled);
    // The same object is expected, not a copy, so a change through this pointer reaches the
    // compound's own variable.
    EXPECT_EQ(style.getAmountVariable(), style.variables.theArray[0]);
}

TEST(Compound, ApplyBlendsByAmount) {
    struct Case {
        float amount;
        float expected;
        int applies;
    };
    const Case cases[] = {
        {0.0f, 100.0f, 0},   // untouched, no child runs
        {1.0f, 200.0f, 1},   // exactly the children's output
        {0.5f, 150.0f, 1},   // (1 - a) * before + a * after
        {0.25f, 125.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        std::atomic<int> count{0};
        ImageModCompound style("Style");
        style.addSubMod(new CountingMod(&count));
        style.addSubMod(new SetValueMod(200.0f));
        setAmount(style, c.amount);
        FlexImage<float> tile(3, 2, 3);
        fillSamples(tile, 100.0f);
        style.apply(&tile, nullptr);
        // Exact comparison works because these amounts have exact binary forms: at 0.25 the mix is
        // 75 + 50 = 125.
        for (size_t k = 0; k < tile.sampleCount(); k++) EXPECT_EQ(tile.data[k], c.expected);
        EXPECT_EQ(count.load(), c.applies);
    }
}

TEST(Compound, ApplyRunsEnabledChildrenInOrderAndBlendsAlpha) {
    ImageModCompound style("Style");
    style.addSubMod(new AddMod(10.0f));
    style.addSubMod(new DoubleMod());
    // If this disabled child ran too, the samples would reach 60 instead of 30.
    DoubleMod* skipped = new DoubleMod();
    skipped->enabled = false;
    style.addSubMod(skipped);
    FlexImage<float> tile(2, 2, 4);
    fillSamples(tile, 5.0f);
    style.apply(&tile, nullptr);
    for (size_t k = 0; k < tile.sampleCount(); k++) EXPECT_EQ(tile.data[k], 30.0f);  // (5 + 10) * 2

    setAmount(style, 0.5f);
    fillSamples(tile, 5.0f);
    style.apply(&tile, nullptr);
    for (size_t k = 0; k < tile.sampleCount(); k++) EXPECT_EQ(tile.data[k], 17.5f);  // alpha too
}

// The children get the tile's place unchanged, but the whole tile as needed: what the compound's
// caller needs after it says nothing of what a child must leave for the children after it.
TEST(Compound, PassesTheContextOnWithTheWholeTileNeeded) {
    ImageModCompound style("Style");
    ContextMod* child = new ContextMod();
    style.addSubMod(child);
    TileContext context;
    context.tag = 7;
    context.pictureWidth = 640;
    context.pictureHeight = 480;
    context.tileX = 30;
    context.tileY = 40;
    context.insets[2] = 5;
    context.pixelScale = 2.0f;
    // The caller needs only the pixel at (1, 1) of a 2 x 2 tile. Passed on unchanged, this
    // rectangle would not cover the whole tile and the coversWhole check below would fail.
    context.neededX0 = 1;
    context.neededY0 = 1;
    context.neededX1 = 2;
    context.neededY1 = 2;
    FlexImage<float> tile(2, 2, 3);
    fillSamples(tile, 1.0f);
    style.apply(&tile, &context);
    ASSERT_NE(child->seen, nullptr);
    const TileContext& seen = child->copy;
    EXPECT_EQ(seen.tag, 7);
    EXPECT_EQ(seen.pictureWidth, 640);
    EXPECT_EQ(seen.pictureHeight, 480);
    EXPECT_EQ(seen.tileX, 30);
    EXPECT_EQ(seen.tileY, 40);
    EXPECT_EQ(seen.insets[2], 5);
    EXPECT_EQ(seen.pixelScale, 2.0f);
    const TileRect needed = neededTileRect(&seen, 2, 2);
    EXPECT_TRUE(needed.coversWhole(2, 2));

    // Without a context the compound must not make one up: the child has to see null, which also
    // replaces the pointer left by the first call.
    style.apply(&tile, nullptr);
    EXPECT_EQ(child->seen, nullptr);
}

TEST(Compound, MarginIsTheSumOfAllChildren) {
    ImageModCompound style("Style");
    EXPECT_EQ(style.getTileMargin(1000, 1000, 1.0f), 0);
    style.addSubMod(new MarginMod(3));
    // A disabled child still counts: without its 5 the sum would be 12, not 17.
    MarginMod* disabled = new MarginMod(5);
    disabled->enabled = false;
    style.addSubMod(disabled);
    ImageModCompound* inner = new ImageModCompound("Inner");
    inner->addSubMod(new MarginMod(7));
    inner->addSubMod(new MarginMod(2));
    style.addSubMod(inner);
    // Each child reads its margin around what the one before produced.
    EXPECT_EQ(style.getTileMargin(1000, 1000, 1.0f), 3 + 5 + 7 + 2);
}

TEST(Compound, CopyFromIgnoresOtherKinds) {
    ImageModCompound style("Style");
    style.addSubMod(new SetValueMod(50.0f));
    setAmount(style, 0.3f);
    // This mod also has exactly one variable, so a copy that skipped the check of the kind would
    // overwrite Amount's 0.3 with 10.
    SetValueMod plain(10.0f);
    style.copyFrom(plain);
    EXPECT_STREQ(style.typeName.c_str(), "Style");
    ASSERT_EQ(style.variables.numThings, 1);
    EXPECT_EQ(style.variables.theArray[0]->value, 0.3f);
    EXPECT_EQ(style.subMods.theArray[0]->variables.theArray[0]->value, 50.0f);
}

TEST(Compound, CopyFromCopiesChildrenPairwise) {
    ImageModCompound source("Source");
    source.addSubMod(new SetValueMod(11.0f));
    source.addSubMod(new SetValueMod(22.0f));
    setAmount(source, 0.6f);
    ImageModCompound target("Target");
    // One child against two: only the first pair is copied, so 22 goes nowhere.
    target.addSubMod(new SetValueMod(1.0f));
    target.copyFrom(source);
    ASSERT_EQ(target.subMods.numThings, 1);  // neither lengthened nor shortened
    EXPECT_EQ(target.subMods.theArray[0]->variables.theArray[0]->value, 11.0f);
    EXPECT_STREQ(target.typeName.c_str(), "Source");
    EXPECT_EQ(target.variables.theArray[0]->value, 0.6f);
}

// Styles made here share the type name, an Amount of 1 and enabled children, so they differ only
// in their child values until a test changes more.
std::unique_ptr<ImageModCompound> makeStyle(std::initializer_list<float> values) {
    auto style = std::make_unique<ImageModCompound>("Style");
    for (float v : values) style->addSubMod(new SetValueMod(v));
    return style;
}

TEST(Compound, Equality) {
    auto ab = makeStyle({1, 2});
    EXPECT_TRUE(ab->equals(*makeStyle({1, 2})));
    // A child more or less changes the picture: not equal.
    EXPECT_FALSE(ab->equals(*makeStyle({1, 2, 3})));
    // Asked from both sides, because a comparison that stops at the end of the shorter list would
    // accept it as a prefix.
    EXPECT_FALSE(makeStyle({1, 2, 3})->equals(*ab));
    EXPECT_FALSE(ab->equals(*makeStyle({1, 5})));
    auto disabledChild = makeStyle({1, 2});
    disabledChild->subMods.theArray[1]->enabled = false;
    EXPECT_FALSE(ab->equals(*disabledChild));
    auto otherAmount = makeStyle({1, 2});
    setAmount(*otherAmount, 0.5f);
    EXPECT_FALSE(ab->equals(*otherAmount));
    // Against a mod that is not a compound.
    SetValueMod plain(1.0f);
    EXPECT_FALSE(ab->equals(plain));
    plain.typeName = "Style";
    EXPECT_FALSE(ab->equals(plain));
}

TEST(Compound, FindBorderSearchesFromTheEnd) {
    ImageModCompound style("Style");
    BorderMod* x = new BorderMod("X");
    style.addSubMod(x);
    style.addSubMod(new SetValueMod(1.0f));
    // Y sits inside the last child and X comes first, so finding Y takes a search from the end
    // that goes into nested compounds.
    ImageModCompound* inner = new ImageModCompound("Inner");
    BorderMod* y = new BorderMod("Y");
    inner->addSubMod(y);
    style.addSubMod(inner);
    EXPECT_EQ(style.findBorder(), y);
    // The inner compound has to forget the pointer before the unique_ptr takes it; otherwise Y
    // would be deleted twice.
    inner->subMods.numThings = 0;  // take Y out (ownership passes to the test)
    std::unique_ptr<ImageMod> ownY(y);
    // An inner compound without a border must not end the search: it goes on backwards to X.
    EXPECT_EQ(style.findBorder(), x);
    ImageModCompound empty("Empty");
    EXPECT_EQ(empty.findBorder(), nullptr);
}

TEST(Compound, NewInstanceAndCopyFromMakeAnEqualClone) {
    ImageModCompound source("Film");
    source.sourcePath = "/styles/Film.pvf";
    // Unlike the type name, so the checks can tell that newInstance resets the display name to
    // Film and copyFrom brings this one over.
    source.displayName = "Film Look";
    source.addSubMod(new SetValueMod(30.0f));
    ImageModCompound* inner = new ImageModCompound("Inner");
    inner->addSubMod(new MarginMod(4));
    inner->variables.theArray[0]->value = 0.5f;
    source.addSubMod(inner);
    setAmount(source, 0.7f);

    // newInstance has to build the children itself, since copyFrom fills existing children in
    // pairs and adds none. It keeps their values but starts with an Amount of 1 instead of 0.7.
    std::unique_ptr<ImageMod> fresh(source.newInstance());
    auto* freshCompound = dynamic_cast<ImageModCompound*>(fresh.get());
    ASSERT_NE(freshCompound, nullptr);
    EXPECT_STREQ(fresh->typeName.c_str(), "Film");
    EXPECT_STREQ(fresh->displayName.c_str(), "Film");
    EXPECT_STREQ(fresh->getSourcePath().c_str(), "/styles/Film.pvf");
    EXPECT_EQ(fresh->variables.theArray[0]->value, 1.0f);  // a new compound's own Amount
    ASSERT_EQ(freshCompound->subMods.numThings, 2);
    // The children are clones with their values.
    EXPECT_EQ(freshCompound->subMods.theArray[0]->variables.theArray[0]->value, 30.0f);
    EXPECT_NE(freshCompound->subMods.theArray[0], source.subMods.theArray[0]);

    fresh->copyFrom(source);
    EXPECT_TRUE(fresh->equals(source));
    EXPECT_STREQ(fresh->displayName.c_str(), "Film Look");
    EXPECT_STREQ(fresh->getSourcePath().c_str(), "/styles/Film.pvf");
    // The 4 comes from the mod inside the inner compound, so the clone reaches down two levels.
    EXPECT_EQ(fresh->getTileMargin(100, 100, 1.0f), 4);
}

TEST(Compound, VariationVariablesOfAllChildren) {
    ImageModCompound style("Style");
    LookMod* first = new LookMod("First");
    LookMod* second = new LookMod("Second");
    style.addSubMod(first);
    style.addSubMod(new SetValueMod(1.0f));
    style.addSubMod(second);
    style.addVariable(ImageModVariable(variationName));  // the compound's own are not searched
    GrowArray<ImageModVariable*> found = style.getVariationVariables();
    ASSERT_EQ(found.numThings, 2);
    // The results are pointers to the children's live variables, in child order; the SetValueMod
    // between them adds nothing.
    EXPECT_EQ(found.theArray[0], first->variables.theArray[1]);
    EXPECT_EQ(found.theArray[1], second->variables.theArray[1]);
}

TEST(Compound, StoreAndRestoreReachTheChildren) {
    ImageModCompound style("Style");
    SetValueMod* child = new SetValueMod(10.0f);
    style.addSubMod(child);
    // Takes Amount 1 and the child's 10 as the stored state, together with the display range that
    // the constructor had left out of it.
    style.storeVariables();
    EXPECT_TRUE(style.storedVariables.theArray[0]->showScaled);
    // Both levels change after the store, so restoring only the compound's own variables would
    // leave the child at 99.
    child->variables.theArray[0]->value = 99.0f;
    setAmount(style, 0.1f);
    style.restoreVariables();
    EXPECT_EQ(child->variables.theArray[0]->value, 10.0f);
    EXPECT_EQ(style.variables.theArray[0]->value, 1.0f);
}

}  // namespace
