// What the camera looks share: the class table, the two variables and their snapshot, the
// version rules of newInstance and style documents, the catalogue order, the tile margins of the
// looks that blur, and the generic look properties over every version of each look.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "LookTestSupport.h"
#include "styles/MonoColorcross.h"
#include "styles/PlasticHipster.h"
#include "styles/SaloonWeddingLolo.h"
#include "styles/SilverAutochrome.h"
#include "styles/SkaterPoolside.h"

namespace {

using looktest::catalogueIndex;

// One expected line of the class table. The tests build a look from make, own the result through a
// unique_ptr and compare it with the other fields, so a row is the single place to edit when a
// look's texts or version change.
struct LookRow {
    const char* type;
    const char* display;
    const char* description;
    // Checked twice: against the look that make returns and against the prototype in the
    // catalogue, so the two cannot drift apart unnoticed.
    int catalogueVersion;
    // Each call returns a new object that the caller must delete. Tests change version and values
    // freely without touching the next test's look.
    std::function<ImageMod*()> make;  // as the catalogue builds it
    // The catalogue version comes first. Autochrome's {3, 2, 1, 4}, for example, is its current
    // chain, the two older ones and one unknown value.
    std::vector<int> versions;        // every chain the look has, plus unknown values
};

// The table is built on the first call and lives until the program ends, so the returned reference
// and the row pointers stay valid.
const std::vector<LookRow>& lookRows() {
    static const std::vector<LookRow> rows = {
        {"Autochrome", "Autochrome Camera",
         "One of the first color photo processes from the early 1900s.", 3,
         [] { return new ImageModAutochrome(3); }, {3, 2, 1, 4}},
        {"Colorcross", "Colorcross Camera",
         "Chemical color-swapping straight from the darkroom. ", 2,
         [] { return new ImageModColorcross(1.0f, 0.0f); }, {2, 1}},
        {"Lolo", "Lolo Camera", "Colorful, vibrant photos shot from the hip.", 1,
         [] { return new ImageModLolo(); }, {1, 2}},
        {"Mono", "Mono Camera",
         "Smoothly filtered black and white, for those times when less is more.", 2,
         [] { return new ImageModMono(1.0f, 0.0f); }, {2, 1, 7}},
        {"Poolside", "Poolside Camera", "Lazy days of summer made hazier, softer.", 2,
         [] { return new ImageModPoolside(2); }, {2, 1, 3}},
        {"Silver", "Silver Camera", "Not color, but not quite monochromatic either.", 2,
         [] { return new ImageModSilver(2); }, {2, 1, 5}},
        {"Skater", "Skater Camera", "Skinned knees and noisy photos.", 3,
         [] { return new ImageModSkater(3); }, {3, 2, 1, 4}},
        {"Wedding", "Wedding Camera", "The perfect SLR look for the perfect day.", 1,
         [] { return new ImageModWedding(); }, {1, 3}},
        {"Hipster", "Hipster Camera", "From Brooklyn, with love.", 1,
         [] { return new ImageModHipster(); }, {1, 2}},
        {"Plastic", "Plastic Camera", "The cheapest color camera we could find.", 1,
         [] { return new ImageModPlastic(); }, {1, 2}},
        {"Saloon", "Saloon Camera", "Old-timey fun with a white vignette.", 1,
         [] { return new ImageModSaloon(); }, {1, 4}},
    };
    return rows;
}

}  // namespace

// The texts are compared character by character, which makes details such as the trailing space in
// Colorcross's description part of the expectation.
TEST(LookFamily, ClassTable) {
    for (const LookRow& row : lookRows()) {
        SCOPED_TRACE(row.type);
        std::unique_ptr<ImageMod> look(row.make());
        EXPECT_STREQ(look->typeName.c_str(), row.type);
        EXPECT_STREQ(look->displayName.c_str(), row.display);
        EXPECT_STREQ(look->description.c_str(), row.description);
        EXPECT_EQ(look->version, row.catalogueVersion);
        EXPECT_EQ(look->getModKind(), kModLook);
        EXPECT_TRUE(look->enabled);
    }
}

// Checks the three variable lists of a freshly built look against the same ranges and defaults,
// then the few display settings in which the preview list differs from the other two.
TEST(LookFamily, AmountAndVariationInEveryList) {
    for (const LookRow& row : lookRows()) {
        SCOPED_TRACE(row.type);
        std::unique_ptr<ImageMod> look(row.make());
        for (const GrowArray<ImageModVariable*>* list :
             {&look->variables, &look->previewVariables, &look->storedVariables}) {
            // Both entries are dereferenced just below, so a list of another length has to end the
            // test here.
            ASSERT_EQ(list->numThings, 2);
            const ImageModVariable& amount = *list->theArray[0];
            const ImageModVariable& variation = *list->theArray[1];
            EXPECT_STREQ(amount.name.c_str(), "Amount");
            EXPECT_EQ(amount.kind, kVariableFloat);
            EXPECT_EQ(amount.value, 1.0f);
            EXPECT_TRUE(amount.clampMin && amount.clampMax);
            EXPECT_EQ(amount.min, 0.0f);
            EXPECT_EQ(amount.max, 1.0f);
            EXPECT_EQ(amount.sliderMin, 0.0f);
            EXPECT_EQ(amount.sliderMax, 1.0f);
            EXPECT_TRUE(amount.visible);
            EXPECT_STREQ(variation.name.c_str(), "Variation");
            EXPECT_EQ(variation.value, 0.0f);
            // Without clamping, the slider's 0 to 100 is no limit on the value: other tests here
            // store 812 and -4871.5 and expect them back unchanged.
            EXPECT_FALSE(variation.clampMin);
            EXPECT_FALSE(variation.clampMax);
            EXPECT_EQ(variation.sliderMin, 0.0f);
            EXPECT_EQ(variation.sliderMax, 100.0f);
            EXPECT_TRUE(variation.visible);
        }
        // The display range and the label are set on the current copy before the snapshot.
        for (const GrowArray<ImageModVariable*>* list : {&look->variables, &look->storedVariables}) {
            EXPECT_TRUE(list->theArray[0]->showScaled);
            EXPECT_EQ(list->theArray[0]->displayMin, 0.0f);
            EXPECT_EQ(list->theArray[0]->displayMax, 100.0f);
            EXPECT_STREQ(list->theArray[1]->label.c_str(), "Remix");
        }
        // The preview list still has the unscaled amount and a label equal to the variable's name.
        // Its variables are therefore separate objects; sharing them with the current list would
        // make these checks contradict the ones above.
        EXPECT_FALSE(look->previewVariables.theArray[0]->showScaled);
        EXPECT_STREQ(look->previewVariables.theArray[1]->label.c_str(), "Variation");
        std::unique_ptr<ImageMod> fresh(look->newInstance());
        GrowArray<ImageModVariable*> variation = fresh->getVariationVariables();
        ASSERT_EQ(variation.numThings, 1);
        // Compares addresses, not values: the returned list must point at the look's own variable,
        // so that a change made through it reaches the look.
        EXPECT_EQ(variation.theArray[0], fresh->variables.theArray[1]);
        // The variable must outlive this call because fresh still holds it, and the entry has to
        // be read before the array is released.
        variation.freeArray();
        EXPECT_EQ(fresh->getAmountVariable(), fresh->variables.theArray[0]);
    }
}

// Separates newInstance, which resets both values and may or may not keep the version, from
// cloneMod, which keeps everything. Poolside set to the unknown version 5 yields a new instance at
// 5, while Saloon set to 2 yields one at 1.
TEST(LookFamily, NewInstanceVersionRules) {
    struct Case {
        std::function<ImageMod*()> make;
        // Written to the look after construction, so the test sees whether newInstance follows the
        // current field or falls back to a fixed version.
        int setVersion;
        int expected;
    };
    const Case cases[] = {
        {[] { return new ImageModAutochrome(3); }, 3, 3},
        {[] { return new ImageModSkater(3); }, 1, 1},
        {[] { return new ImageModPoolside(2); }, 5, 5},
        {[] { return new ImageModSilver(2); }, 1, 1},
        {[] { return new ImageModMono(1, 0); }, 1, 1},
        {[] { return new ImageModColorcross(1, 0); }, 3, 3},
        // The looks without a version argument always come out at version 1.
        {[] { return new ImageModSaloon(); }, 2, 1},
        {[] { return new ImageModWedding(); }, 2, 1},
        {[] { return new ImageModLolo(); }, 3, 1},
        {[] { return new ImageModPlastic(); }, 2, 1},
        {[] { return new ImageModHipster(); }, 2, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ImageMod> look(c.make());
        SCOPED_TRACE(look->typeName.c_str());
        look->version = c.setVersion;
        // Both values differ from the defaults 1 and 0, so a newInstance that copied them would be
        // caught. 812 also lies beyond the slider, so a clone that limited it would fail.
        look->variables.theArray[0]->value = 0.25f;
        look->variables.theArray[1]->value = 812.0f;
        std::unique_ptr<ImageMod> fresh(look->newInstance());
        EXPECT_EQ(fresh->version, c.expected);
        EXPECT_EQ(fresh->variables.theArray[0]->value, 1.0f);
        EXPECT_EQ(fresh->variables.theArray[1]->value, 0.0f);
        // A clone copies the values and the version too.
        std::unique_ptr<ImageMod> clone(cloneMod(*look));
        EXPECT_EQ(clone->version, c.setVersion);
        EXPECT_EQ(clone->variables.theArray[1]->value, 812.0f);
        EXPECT_TRUE(clone->equals(*look));
    }
}

// Requires the positions to rise from one name to the next but not to be adjacent, so other
// entries may stand between looks.
TEST(LookFamily, CatalogueHoldsTheLooksInOrder) {
    const char* order[] = {"Autochrome", "Colorcross", "Lolo",  "Mono",    "Poolside", "Silver",
                           "Skater",     "Wedding",    "Hipster", "Plastic", "Saloon"};
    // Starting at -1 lets the first look sit at index 0 and still pass the strict comparison.
    int last = -1;
    for (const char* type : order) {
        int index = catalogueIndex(type);
        // The index is used to read the prototype array below, so a negative one must stop the
        // test.
        ASSERT_GE(index, 0) << type;
        EXPECT_GT(index, last) << type << " is out of catalogue order";
        last = index;
        // A borrowed pointer into the shared catalogue; it must be neither deleted nor changed
        // here.
        const ImageMod* proto = allModPrototypes().theArray[index];
        EXPECT_EQ(proto->getModKind(), kModLook);
        for (const LookRow& row : lookRows())
            if (std::string(row.type) == type) {
                EXPECT_EQ(proto->version, row.catalogueVersion);
            }
    }
    // The looks come before the first adjustment.
    EXPECT_LT(catalogueIndex("Saloon"), catalogueIndex("Exposure"));
}

// The blurring rows fit 0.03 times the longer side times (b / 100) squared, rounded up. Autochrome
// at 12000 x 9000 gives 360 * 0.16865582^2 = 10.24, hence 11. Skater at half amount has half the b
// and so a quarter of 2.6588, which is 0.66, hence 1.
TEST(LookFamily, TileMargins) {
    struct Case {
        std::function<ImageMod*()> make;
        // Set on the finished look, which is why the rows for Autochrome versions 1, 2 and 4 can
        // all start from the constructor argument 3.
        int version;
        float amount;
        float variation;
        int width, height;
        int margin;
    };
    const Case cases[] = {
        // Autochrome version 3 at V = 0: b = 16.865582, 3000 f^2 0.03 = 2.56.
        {[] { return new ImageModAutochrome(3); }, 3, 1.0f, 0.0f, 3000, 2000, 3},
        {[] { return new ImageModAutochrome(3); }, 3, 1.0f, 0.0f, 2000, 3000, 3},
        // Not scaled by A: computed at full strength.
        {[] { return new ImageModAutochrome(3); }, 3, 0.2f, 0.0f, 3000, 2000, 3},
        {[] { return new ImageModAutochrome(3); }, 3, 1.0f, 0.0f, 12000, 9000, 11},
        {[] { return new ImageModAutochrome(3); }, 2, 1.0f, 0.0f, 3000, 2000, 0},
        {[] { return new ImageModAutochrome(3); }, 1, 1.0f, 0.0f, 3000, 2000, 0},
        {[] { return new ImageModAutochrome(3); }, 4, 1.0f, 0.0f, 3000, 2000, 0},
        // Skater version 3 at V = 0: k = 21.484703, b = 17.187763, 2.6588 before rounding up.
        {[] { return new ImageModSkater(3); }, 3, 1.0f, 0.0f, 3000, 2000, 3},
        // Skater's blur follows A: b^2 shrinks with it, and A = 0 blurs nothing.
        {[] { return new ImageModSkater(3); }, 3, 0.5f, 0.0f, 3000, 2000, 1},
        {[] { return new ImageModSkater(3); }, 3, 0.0f, 0.0f, 3000, 2000, 0},
        {[] { return new ImageModSkater(3); }, 3, 1.0f, 0.0f, 12000, 9000, 11},
        {[] { return new ImageModSkater(3); }, 2, 1.0f, 0.0f, 3000, 2000, 0},
        {[] { return new ImageModSkater(3); }, 1, 1.0f, 0.0f, 3000, 2000, 0},
        {[] { return new ImageModPoolside(2); }, 2, 1.0f, 0.0f, 3000, 2000, 0},
        {[] { return new ImageModSilver(2); }, 2, 1.0f, 0.0f, 3000, 2000, 0},
        {[] { return new ImageModPlastic(); }, 1, 1.0f, 0.0f, 3000, 2000, 0},
        {[] { return new ImageModMono(1, 0); }, 2, 1.0f, 0.0f, 3000, 2000, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ImageMod> look(c.make());
        // The margin has to follow the version field as it stands at the call, not the one given
        // to the constructor.
        look->version = c.version;
        look->variables.theArray[0]->value = c.amount;
        look->variables.theArray[1]->value = c.variation;
        EXPECT_EQ(look->getTileMargin(c.width, c.height, 1.0f), c.margin)
            << look->typeName.c_str() << " version " << c.version << " amount " << c.amount
            << " " << c.width << " x " << c.height;
        // The pixel scale is never used.
        EXPECT_EQ(look->getTileMargin(c.width, c.height, 0.25f), c.margin);
    }
}

// A margin smaller than the blur's reach would leave pixels near a tile's edge without the
// neighbours they need. The expected radius comes from the blur adjustment itself, so a change to
// its formula shows up here.
TEST(LookFamily, MarginAlwaysCoversTheBlurTheStepMakes) {
    // The look's margin against the radius the blur adjustment itself reports for the same
    // amount, over many picture sizes and remix values.
    for (float v : {0.0f, 13.0f, -250.5f, 4999.0f, 77.7f})
        for (int side = 10; side <= 9000; side = side * 5 / 4 + 1) {
            ImageModAutochrome autochrome(3);
            autochrome.variables.theArray[1]->value = v;
            // The height is smaller than the width at every size tried, so the width is the longer
            // side. The widths run 10, 13, 17, 22 and so on.
            int margin = autochrome.getTileMargin(side, side / 2 + 1, 1.0f);
            // The sum is formed in double and then narrowed to float. This is the phase for the
            // cosine below, 170.21 at v = 0.
            float x = static_cast<float>(static_cast<double>(v) + 170.21);
            ImageMod* blur = nullptr;
            for (int i = 0; i < allModPrototypes().numThings; i++)
                if (allModPrototypes().theArray[i]->typeName.equals(GrowString("Blur")))
                    blur = allModPrototypes().theArray[i];
            ASSERT_NE(blur, nullptr);
            // The entry found belongs to the catalogue, so the amount is set on a new instance and
            // the shared prototype keeps its own value.
            std::unique_ptr<ImageMod> step(blur->newInstance());
            // The amount swings between 13 and 19. At v = 0 the cosine is about 0.28853, giving
            // 16.8656, the b quoted in the tile margin cases.
            step->variables.theArray[0]->value =
                static_cast<float>(16.0f + 3.0f * std::cos(0.029405306921233818 * x));
            // The look may ask for more than the blur needs but not for less, so this is not an
            // equality.
            EXPECT_GE(margin, step->getTileMargin(side, side / 2 + 1, 1.0f)) << side << " " << v;
        }
}

// Writes a small document by hand, since the missing version attribute is the point of its first
// entry, and reads it back against the catalogue's prototypes.
TEST(LookFamily, DocumentRulesForVersionAndVariation) {
    testsupport::ScratchFolder scratch("vv-look-family");
    const std::string path = scratch / "looks.pvf";
    // A remix value far outside the slider range is stored and read back unchanged; a look
    // stored without a version reads as version 1 and runs the first generation.
    const char* text =
        "<filter version=\"3\">\n"
        "  <mod name=\"Autochrome\" enabled=\"1\">\n"
        "    <var name=\"Amount\" type=\"float\">1.000000</var>\n"
        "    <var name=\"Variation\" type=\"float\">-4871.500000</var>\n"
        "  </mod>\n"
        "  <mod name=\"Autochrome\" version=\"3\" enabled=\"1\">\n"
        "    <var name=\"Variation\" type=\"float\">7250.250000</var>\n"
        "  </mod>\n"
        "</filter>\n";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    // Closing flushes the buffered text, so the file is complete before it is read.
    fclose(f);
    GrowArray<ImageMod*> read;
    ASSERT_TRUE(readStyleFile(GrowString(path.c_str()), read, allModPrototypes()));
    ASSERT_EQ(read.numThings, 2);
    EXPECT_EQ(read.theArray[0]->version, 1);
    // Both stored values, -4871.5 and 7250.25, are exact in binary floating point, so the
    // comparison needs no tolerance.
    EXPECT_EQ(read.theArray[0]->variables.theArray[1]->value, -4871.5f);
    // The margin shows which chain runs: a zero margin means the version 3 blur is not in play.
    EXPECT_EQ(read.theArray[0]->getTileMargin(3000, 2000, 1.0f), 0);
    EXPECT_EQ(read.theArray[1]->version, 3);
    EXPECT_EQ(read.theArray[1]->variables.theArray[1]->value, 7250.25f);
    // Holds for any remix value, because the blur amount does not fall below 13; at 3000 pixels
    // that still gives 90 * 0.13^2 = 1.5 before rounding up.
    EXPECT_GT(read.theArray[1]->getTileMargin(3000, 2000, 1.0f), 0);
    // The list holds plain pointers to the looks that were read, so they are released explicitly.
    deleteModList(read);
}

TEST(LookFamily, GenericPropertiesOfEveryLookAndVersion) {
    for (const LookRow& row : lookRows()) {
        SCOPED_TRACE(row.type);
        std::unique_ptr<ImageMod> look(row.make());
        for (int version : row.versions) {
            // Versions are passed one at a time, and the same look object serves all versions of
            // its row in turn.
            looktest::expectLookProperties(*look, {version});
        }
    }
}

// Unknown version values are included, so they too must run a chain that alters the tile and not
// fall through to doing nothing.
TEST(LookFamily, EveryLookChangesThePicture) {
    // So that the generic checks above are not vacuous.
    for (const LookRow& row : lookRows()) {
        std::unique_ptr<ImageMod> look(row.make());
        for (int version : row.versions) {
            // The values stay as constructed, so each version runs at full amount and variation 0.
            look->version = version;
            FlexImage<float> tile, before;
            looktest::fillLookTile(tile, 24, 16);
            // The copy needs samples of its own, because apply changes the tile in place; with
            // shared samples the comparison below would find no difference.
            copyImage(before, tile, true);
            look->apply(&tile, nullptr);
            EXPECT_FALSE(looktest::sameSamples(tile, before)) << row.type << " " << version;
        }
    }
}
