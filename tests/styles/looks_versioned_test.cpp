// The versioned looks Matte, Magazine, Instant, Italiano, Dariz, 1983, 1974, 1962 and 1958 as
// a table: names and descriptions, catalogue place and version, newInstance, the tile margins of
// the worked examples, margins that always cover the blur the step makes, and the generic look
// properties over every chain each look has.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adjustments/BlurSharpen.h"
#include "adjustments/RadialBlur.h"
#include "looks_versioned_support.h"
#include "styles/Instant.h"
#include "styles/ItalianoDariz.h"
#include "styles/Look1962_1958.h"
#include "styles/Look1974.h"
#include "styles/Look1983.h"
#include "styles/MatteMagazine.h"

namespace {

using looktest::catalogueIndex;

// One look as the tests expect it. make builds a new object for a given version and hands over
// ownership, so callers wrap the result in a unique_ptr. In each row the version list starts with
// catalogueVersion, runs down to 1 and ends with one number above the known ones: 1962 has 4, 3,
// 2, 1 and then 5.
struct LookRow {
    const char* type;
    const char* display;
    const char* description;
    int catalogueVersion;
    std::function<ImageMod*(int)> make;
    std::vector<int> versions;  // every chain the look has, plus values it does not know
};

// Built on first use and shared by the tests that loop over it. The order of the rows matters:
// ClassTableAndCatalogue requires the catalogue index to rise from one row to the next, so a new
// look belongs at its catalogue place and not simply at the end.
const std::vector<LookRow>& lookRows() {
    static const std::vector<LookRow> rows = {
        {"1958", "1958 Camera",
         "Those nostalgic maroon hues from Christmases decked with cowboy hats and BB guns.", 2,
         [](int v) { return new ImageMod1958(v); }, {2, 1, 3}},
        {"1962", "1962 Camera",
         "Dynamic, high-contrast black and whites from the photojournalism of a bygone era.", 4,
         [](int v) { return new ImageMod1962(v); }, {4, 3, 2, 1, 5}},
        {"1974", "1974 Camera", "Dad's old camera. Faded, tinted, and hip.", 3,
         [](int v) { return new ImageMod1974(v); }, {3, 2, 1, 4}},
        {"1983", "1983 Camera", "Think underground breakdance competition.", 3,
         [](int v) { return new ImageMod1983(v); }, {3, 2, 1, 4}},
        {"Dariz", "Dariz Camera",
         "A toy camera feel with washed-out highlights and old-school vignetting.", 2,
         [](int v) { return new ImageModDariz(v); }, {2, 1, 3}},
        {"Instant", "Instant Camera", "No need to shake this instant-developing film.", 2,
         [](int v) { return new ImageModInstant(v); }, {2, 1, 3}},
        {"Italiano", "Italiano Camera", "Shades of coffee for Tuscan landscapes.", 2,
         [](int v) { return new ImageModItaliano(v); }, {2, 1, 3}},
        {"Magazine", "Magazine Camera", "Rich tones and contrast perfect for glossy pages.", 3,
         [](int v) { return new ImageModMagazine(v); }, {3, 2, 1, 4}},
        {"Matte", "Matte Camera", "Not so glossy.", 4, [](int v) { return new ImageModMatte(v); },
         {4, 3, 2, 1, 5}},
    };
    return rows;
}

}  // namespace

TEST(VersionedLooks, ClassTableAndCatalogue) {
    // Starts below the first possible index, because 1958 stands at index 0 and must still pass
    // the greater-than check.
    int last = -1;
    for (const LookRow& row : lookRows()) {
        SCOPED_TRACE(row.type);
        std::unique_ptr<ImageMod> look(row.make(row.catalogueVersion));
        EXPECT_STREQ(look->typeName.c_str(), row.type);
        EXPECT_STREQ(look->displayName.c_str(), row.display);
        EXPECT_STREQ(look->description.c_str(), row.description);
        EXPECT_EQ(look->getModKind(), kModLook);
        // An ASSERT, since the next lines index theArray directly and must not run for a look with
        // fewer variables.
        ASSERT_EQ(look->variables.numThings, 2);
        EXPECT_STREQ(look->variables.theArray[0]->name.c_str(), "Amount");
        EXPECT_STREQ(look->variables.theArray[1]->name.c_str(), "Variation");
        EXPECT_STREQ(look->storedVariables.theArray[1]->label.c_str(), "Remix");

        // The catalogue holds the look in its place (the rows are in catalogue order) with
        // its catalogue version.
        int index = catalogueIndex(row.type);
        // A negative index has to end the test here, before it is used as a subscript into the
        // prototypes.
        ASSERT_GE(index, 0);
        EXPECT_GT(index, last);
        last = index;
        EXPECT_EQ(allModPrototypes().theArray[index]->version, row.catalogueVersion);
    }
    // Rising order alone would still allow other looks in front or in between, so these lines fix
    // the first two places outright and two pairs as direct neighbours.
    EXPECT_EQ(catalogueIndex("1958"), 0);
    EXPECT_EQ(catalogueIndex("1962"), 1);
    EXPECT_EQ(catalogueIndex("Dariz"), catalogueIndex("Colorcross") + 1);
    EXPECT_EQ(catalogueIndex("Matte"), catalogueIndex("Magazine") + 1);
}

// newInstance and cloneMod are told apart here: the first keeps type and version but goes back to
// Amount 1 and Variation 0, the second must carry the changed values over too.
TEST(VersionedLooks, NewInstanceKeepsTheVersionWithDefaultValues) {
    for (const LookRow& row : lookRows())
        for (int version : row.versions) {
            SCOPED_TRACE(std::string(row.type) + " " + std::to_string(version));
            std::unique_ptr<ImageMod> look(row.make(version));
            // Both values differ from the defaults, so a newInstance that copied them would be
            // caught. They are exact in binary floating point, which lets the clone be compared
            // with EXPECT_EQ.
            look->variables.theArray[0]->value = 0.25f;
            look->variables.theArray[1]->value = -3876.5f;
            std::unique_ptr<ImageMod> fresh(look->newInstance());
            EXPECT_STREQ(fresh->typeName.c_str(), row.type);
            EXPECT_EQ(fresh->version, version);
            EXPECT_EQ(fresh->variables.theArray[0]->value, 1.0f);
            EXPECT_EQ(fresh->variables.theArray[1]->value, 0.0f);
            std::unique_ptr<ImageMod> clone(cloneMod(*look));
            EXPECT_EQ(clone->variables.theArray[1]->value, -3876.5f);
            EXPECT_TRUE(clone->equals(*look));
        }
}

// Holds getTileMargin against results worked out by hand. Apart from Dariz, the blur margins are
// longer side x (blur amount / 100) squared x 0.03, rounded up; Dariz multiplies its radial amount
// by 3000 / 1200 instead.
TEST(VersionedLooks, TileMargins) {
    struct Case {
        const char* type;
        int version;
        float amount;
        float variation;
        int width, height;
        int margin;
    };
    // The margin grows with the square of the blur amount, so half strength needs less than half
    // the margin. Instant at 0.5 has f = 0.125, and 3000 x 0.015625 x 0.03 = 1.41 rounds up to 2,
    // against 6 at full strength. 1962 drops from 2.47 to 0.62, so from 3 to 1.
    const Case cases[] = {
        // Instant version 2 at A = 1: f = 0.25, 3000 x 0.0625 x 0.03 = 5.625. The blur follows A.
        {"Instant", 2, 1.0f, 0.0f, 3000, 2000, 6},
        {"Instant", 2, 0.5f, 0.0f, 3000, 2000, 2},
        {"Instant", 2, 0.0f, 0.0f, 3000, 2000, 0},
        {"Instant", 1, 1.0f, 0.0f, 3000, 2000, 0},
        {"Instant", 3, 1.0f, 0.0f, 3000, 2000, 0},
        // Italiano version 2 at V = 0: x = -124.67, b = 16.82313, 2.547 before rounding up;
        // computed at full strength whatever A is.
        {"Italiano", 2, 1.0f, 0.0f, 3000, 2000, 3},
        {"Italiano", 2, 0.1f, 0.0f, 2000, 3000, 3},
        {"Italiano", 1, 1.0f, 0.0f, 3000, 2000, 0},
        {"Italiano", 3, 1.0f, 0.0f, 3000, 2000, 0},
        // Dariz version 2 at V = 0: r = 0.3337227, s = 15.01752, 3000 / 1200 s = 37.54.
        {"Dariz", 2, 1.0f, 0.0f, 3000, 2000, 38},
        {"Dariz", 2, 0.3f, 0.0f, 3000, 2000, 38},
        {"Dariz", 1, 1.0f, 0.0f, 3000, 2000, 0},
        {"Dariz", 3, 1.0f, 0.0f, 3000, 2000, 0},
        // 1983 version 3 at V = 0: x = -16, b = 22.360033, 4.4997 before rounding up.
        {"1983", 3, 1.0f, 0.0f, 3000, 2000, 5},
        {"1983", 3, 0.2f, 0.0f, 3000, 2000, 5},
        {"1983", 2, 1.0f, 0.0f, 3000, 2000, 0},
        {"1983", 1, 1.0f, 0.0f, 3000, 2000, 0},
        {"1983", 4, 1.0f, 0.0f, 3000, 2000, 0},
        // 1974 version 3 at V = 0: x = 1464, b = 16.966133, 2.59 before rounding up.
        {"1974", 3, 1.0f, 0.0f, 3000, 2000, 3},
        {"1974", 3, 0.4f, 0.0f, 3000, 2000, 3},
        {"1974", 2, 1.0f, 0.0f, 3000, 2000, 0},
        {"1974", 1, 1.0f, 0.0f, 3000, 2000, 0},
        // 1962 version 4 at V = 0: b = 16.575447 at A = 1 (2.47), 8.2877235 at A = 0.5.
        {"1962", 4, 1.0f, 0.0f, 3000, 2000, 3},
        {"1962", 4, 0.5f, 0.0f, 3000, 2000, 1},
        {"1962", 4, 0.0f, 0.0f, 3000, 2000, 0},
        {"1962", 3, 1.0f, 0.0f, 3000, 2000, 0},
        {"1962", 2, 1.0f, 0.0f, 3000, 2000, 0},
        {"1962", 1, 1.0f, 0.0f, 3000, 2000, 0},
        {"1962", 5, 1.0f, 0.0f, 3000, 2000, 0},
        // 1958 version 2 at V = 0: x = 607.92, b = 21.057974, 3.99 before rounding up.
        {"1958", 2, 1.0f, 0.0f, 3000, 2000, 4},
        {"1958", 2, 0.3f, 0.0f, 3000, 2000, 4},
        {"1958", 1, 1.0f, 0.0f, 3000, 2000, 0},
        {"1958", 3, 1.0f, 0.0f, 3000, 2000, 0},
        // Matte and Magazine never read neighbouring pixels.
        {"Matte", 4, 1.0f, 0.0f, 3000, 2000, 0},
        {"Matte", 1, 1.0f, 0.0f, 3000, 2000, 0},
        {"Magazine", 3, 1.0f, 0.0f, 3000, 2000, 0},
        {"Magazine", 1, 1.0f, 0.0f, 3000, 2000, 0},
    };
    for (const Case& c : cases) {
        const int index = catalogueIndex(c.type);
        ASSERT_GE(index, 0) << c.type;
        auto look = looktest::lookCopy(*allModPrototypes().theArray[index], c.version, c.amount,
                                       c.variation);
        EXPECT_EQ(look->getTileMargin(c.width, c.height, 1.0f), c.margin)
            << c.type << " version " << c.version << " amount " << c.amount << " " << c.width
            << " x " << c.height;
        // The pixel scale must have no influence, as the size passed in already settles the
        // margin. Multiplying by it would turn Instant's 5.625 into 16.875 and give 17 instead of
        // 6.
        EXPECT_EQ(look->getTileMargin(c.width, c.height, 3.0f), c.margin) << "pixel scale used";
    }
}

// A look has to ask for at least as many extra pixels as its blur step reads. With fewer, pixels
// at a tile's edge would be blurred from incomplete surroundings and neighbouring tiles would not
// match.
TEST(VersionedLooks, MarginCoversTheBlurTheStepMakes) {
    // Each look's margin against the margin the blur adjustment itself reports for the same
    // step at full strength, over picture sizes and remix values.
    struct Case {
        std::function<ImageMod*()> make;
        std::function<ImageMod*(float v)> step;  // the blur step at A = 1
    };
    // Instant ignores the remix value, as its blur is fixed at 25 and 58. The others derive the
    // amount from v through the look's own functions; 1974 adds 1464 first, which agrees with x =
    // 1464 at V = 0 in TileMargins.
    const Case cases[] = {
        {[] { return new ImageModInstant(2); }, [](float) { return new ImageModBlur(25.0f, 58.0f); }},
        {[] { return new ImageModItaliano(2); },
         [](float v) { return new ImageModBlur(italianoBlurAmount(italianoPhase(v)), 80.0f); }},
        {[] { return new ImageModDariz(2); },
         [](float v) { return new ImageModRadialBlur(darizRadialAmount(darizPhase(v)), 1.26f); }},
        {[] { return new ImageMod1983(3); },
         [](float v) { return new ImageModBlur(look1983BlurAmount(look1983Phase(v)), 80.0f); }},
        {[] { return new ImageMod1974(3); },
         [](float v) { return new ImageModBlur(look1974BlurAmount(v + 1464.0f), 100.0f); }},
        {[] { return new ImageMod1962(4); },
         [](float v) { return new ImageModBlur(look1962BlurAmount(1.0f, v), 100.0f); }},
        {[] { return new ImageMod1958(2); },
         [](float v) { return new ImageModBlur(look1958BlurAmount(look1958Phase(v)), 70.0f); }},
    };
    for (const Case& c : cases)
        for (float v : {0.0f, 13.0f, -250.5f, 4999.0f, 77.7f, -4444.4f})
            for (int side = 10; side <= 12000; side = side * 5 / 4 + 1) {
                // The long side grows by about a quarter each round (10, 13, 17, 22, 28 and so
                // on), so the rounding up is tried at many sizes. The height is two thirds of it
                // plus 1, which is 7 for a side of 10.
                std::unique_ptr<ImageMod> look(c.make());
                // Only Variation is set. Amount stays at its default of 1, the strength the step
                // is built for.
                look->variables.theArray[1]->value = v;
                std::unique_ptr<ImageMod> step(c.step(v));
                // At least, not equal: a margin that is too large only costs extra pixels, while
                // one that is too small changes the result.
                EXPECT_GE(look->getTileMargin(side, side * 2 / 3 + 1, 1.0f),
                          step->getTileMargin(side, side * 2 / 3 + 1, 1.0f))
                    << look->typeName.c_str() << " " << side << " V " << v;
            }
}

TEST(VersionedLooks, GenericPropertiesOfEveryLookAndVersion) {
    for (const LookRow& row : lookRows()) {
        SCOPED_TRACE(row.type);
        std::unique_ptr<ImageMod> look(row.make(row.catalogueVersion));
        // The object made with the catalogue version serves for the whole row; the version to
        // check is handed over separately, one per call.
        for (int version : row.versions) looktest::expectLookProperties(*look, {version});
    }
}

TEST(VersionedLooks, EveryChainChangesThePicture) {
    // So that the generic checks are not vacuous, at full and at a small strength.
    for (const LookRow& row : lookRows()) {
        std::unique_ptr<ImageMod> look(row.make(row.catalogueVersion));
        for (int version : row.versions)
            for (float amount : {1.0f, 0.3f}) {
                FlexImage<float> before;
                looktest::fillLookTile(before, 40, 28);
                // Some sample must move by more than 1, even at strength 0.3. Version numbers the
                // look does not know are in the list as well, so they too must lead to a chain
                // with an effect and not leave the picture as it was.
                EXPECT_GT(lookcheck::largestDifference(
                              lookcheck::applied(*look, version, amount, 37.5f),
                          lookcheck::samplesOf(before)),
                          1.0f)
                    << row.type << " " << version << " amount " << amount;
            }
    }
}
