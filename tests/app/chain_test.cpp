// The processing chain and the selection of styles and borders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/AppTest.h"
#include "engine/ImageModCompound.h"
#include "services/PlatformFiles.h"
#include "services/UserDefaults.h"
#include "styles/borders/ImageModBorder.h"

using namespace apptest;

namespace {

// Fixture with a running world whose style list is A, B and C. The helpers build extra styles from
// the world's own catalogues and put them in place as the current style; such styles belong to the
// test, not to the world.
class ChainTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The base SetUp has just set styleFolder; the folder, the three files and the user
        // default must be in place before start constructs the world.
        createDirectoryForPath(GrowString(styleFolder.c_str()));
        for (const char* name : {"A.pvf", "B.pvf", "C.pvf"})
            writeFile(styleFolder + name, exposureStyle(0.5f));
        setUserDefaultInt("FiltersVersionInt", 3);
        start();
    }
    // Returns the first entry whose display name or type name matches, so one call can use "Black"
    // and another "Dariz". An unknown name gives nullptr.
    ImageMod* prototype(const GrowArray<ImageMod*>& list, const char* name) {
        for (int i = 0; i < list.numThings; i++)
            if (std::strcmp(list.theArray[i]->displayName.c_str(), name) == 0 ||
                std::strcmp(list.theArray[i]->typeName.c_str(), name) == 0)
                return list.theArray[i];
        return nullptr;
    }
    ImageModBorder* border(const char* name) { return static_cast<ImageModBorder*>(prototype(world->borderCatalog, name)); }
    // A style of clones of the named prototypes (borders by display name).
    ImageModCompound* makeStyle(std::initializer_list<const char*> parts, float amount) {
        // The caller owns the result. The catalogues are searched in the order adjustments,
        // styles, borders, and the parts are clones, so deleting the style leaves the catalogue
        // entries alone.
        ImageModCompound* style = new ImageModCompound(GrowString("Test"));
        for (const char* part : parts) {
            ImageMod* p = prototype(world->adjustmentCatalog, part);
            if (!p) p = prototype(world->styleCatalog, part);
            if (!p) p = prototype(world->borderCatalog, part);
            EXPECT_NE(p, nullptr) << part;
            style->addSubMod(cloneMod(*p));
        }
        style->findVariable(GrowString("Amount"))->value = amount;
        return style;
    }
    std::vector<std::string> chain(bool withBorder) {
        GrowArray<ImageMod*> out;
        out.push(world->styles.theArray[0]);  // emptied first
        world->buildProcessingChain(out, withBorder);
        std::vector<std::string> names;
        // Type names are collected, not display names: the border chosen as "Black" is reported as
        // "Custom Straight".
        for (int i = 0; i < out.numThings; i++) names.push_back(out.theArray[i]->typeName.c_str());
        return names;
    }
    // Makes style current without going through the style list.
    void use(ImageMod* style) {
        // setStyle would restore the stored values and so lose the Amount that makeStyle has set.
        // The world keeps only the bare pointer, so a test must clear currentStyle before it
        // deletes the style.
        world->currentStyle = style;
    }
};

TEST_F(ChainTest, ChainTable) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> parts;
        float amount;
        const char* borderChoice;  // display name in the border list
        std::vector<std::string> withBorder;
        std::vector<std::string> withoutBorder;
    };
    // At an Amount of exactly 1 the sub-mods are listed one by one and the border comes last or is
    // left out. At any other amount here, such as 0.999, the whole compound is the single entry
    // "Test"; its own border then adds no entry, while a different chosen border still follows it.
    // Of two borders in a style, the last one, "Insta", counts.
    const Case cases[] = {
        {"whole style, own border", {"Exposure", "Dariz", "Cinema"}, 1.0f, "Default",
         {"Exposure", "Dariz", "Cinema"}, {"Exposure", "Dariz"}},
        {"whole style, no border", {"Exposure", "Dariz", "Cinema"}, 1.0f, "No Border",
         {"Exposure", "Dariz"}, {"Exposure", "Dariz"}},
        {"whole style, another border", {"Exposure", "Dariz", "Cinema"}, 1.0f, "Black",
         {"Exposure", "Dariz", "Custom Straight"}, {"Exposure", "Dariz"}},
        {"half style, own border", {"Exposure", "Dariz", "Cinema"}, 0.5f, "Default", {"Test"}, {"Test"}},
        {"half style, another border", {"Exposure", "Dariz", "Cinema"}, 0.5f, "Black", {"Test", "Custom Straight"}, {"Test"}},
        {"almost whole", {"Exposure", "Cinema"}, 0.999f, "Default", {"Test"}, {"Test"}},
        {"two borders", {"Cinema", "Exposure", "Insta"}, 1.0f, "Default", {"Exposure", "Insta"}, {"Exposure"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageModCompound* style = makeStyle(c.parts, c.amount);
        use(style);
        world->setBorder(border(c.borderChoice));
        EXPECT_EQ(chain(true), c.withBorder);
        EXPECT_EQ(chain(false), c.withoutBorder);
        // The world lives on into the next case and must not keep a pointer to the deleted style.
        world->currentStyle = nullptr;
        delete style;
    }
}

TEST_F(ChainTest, SharedSubModsAndNestedBordersAndTheEffectiveBorder) {
    // The same mod twice contributes once; a nested compound keeps its border inside it.
    ImageModCompound* style = makeStyle({"Exposure"}, 1.0f);
    ImageMod* exposure = style->subMods.theArray[0];
    // Pushed straight into the list, so the same pointer stands there twice; a clone would be a
    // different mod and would not test the sharing.
    style->subMods.push(exposure);
    ImageModCompound* inner = makeStyle({"Contrast", "Cinema"}, 1.0f);
    // makeStyle names each style "Test"; a name of its own makes the nested one recognisable in
    // the chain.
    inner->setNames(GrowString("Inner"), GrowString("Inner"));
    style->subMods.push(inner);
    use(style);
    world->setBorder(world->styleBorderChoice);
    EXPECT_EQ(chain(true), (std::vector<std::string>{"Exposure", "Inner"}));
    // The effective border is the style's own, found inside the nested compound.
    ASSERT_NE(world->effectiveBorder(), nullptr);
    EXPECT_STREQ(world->effectiveBorder()->displayName.c_str(), "Cinema");
    // The style still contains Cinema, but the explicit choice of no border overrides it.
    world->setBorder(world->noBorderChoice);
    EXPECT_EQ(world->effectiveBorder(), nullptr);
    world->setBorder(border("White Sq"));
    // The very object from the catalogue is expected, not a clone of it.
    EXPECT_EQ(world->effectiveBorder(), border("White Sq"));
    // The style is detached from the world first, then the list is cut from three entries to one,
    // so that deleting the style and inner frees each mod once.
    world->currentStyle = nullptr;
    style->subMods.numThings = 1;  // the duplicate and the inner style are not owned twice
    delete style;
    delete inner;
}

TEST_F(ChainTest, SliderTargetsAndStyleSelection) {
    // An adjustment without a strength of its own.
    const char* noAmount = nullptr;
    // Searches the catalogue for a suitable adjustment instead of relying on a fixed name. The
    // pointer borrows the catalogue entry's string, so that entry must outlive its use.
    for (int i = 0; i < world->adjustmentCatalog.numThings && !noAmount; i++)
        if (!world->adjustmentCatalog.theArray[i]->findVariable(GrowString("Amount")))
            noAmount = world->adjustmentCatalog.theArray[i]->typeName.c_str();
    ASSERT_NE(noAmount, nullptr);
    ImageModCompound* style = makeStyle({"Exposure", "Dariz", noAmount}, 1.0f);
    use(style);
    GrowArray<ImageMod*> targets;
    world->amountSubMods(targets);
    // Of the three sub-mods, the one without an Amount is skipped and the other two keep their
    // order.
    ASSERT_EQ(targets.numThings, 2);
    EXPECT_STREQ(targets.theArray[0]->displayName.c_str(), "Exposure");
    EXPECT_STREQ(targets.theArray[1]->typeName.c_str(), "Dariz");
    ImageModCompound* plain = makeStyle({noAmount}, 1.0f);
    use(plain);
    world->amountSubMods(targets);
    // With no sub-mod to offer an Amount, the style itself becomes the target. The count of 1 also
    // shows that the two earlier targets were replaced.
    ASSERT_EQ(targets.numThings, 1);
    EXPECT_EQ(targets.theArray[0], plain);
    world->currentStyle = nullptr;
    delete style;
    delete plain;

    // Choosing a style restores both styles' stored values and remembers the new one.
    world->setStyle(world->styles.theArray[0]);
    ImageMod* a = world->currentStyle;
    ImageMod* b = world->styles.theArray[1];
    // These values are written directly into the variables and not stored, so a real change of
    // style must bring both back to 1, from 0.2 and 0.3.
    a->findVariable(GrowString("Amount"))->value = 0.2f;
    b->findVariable(GrowString("Amount"))->value = 0.3f;
    // A marker value: if setStyle wrote the default for a style that is already current, the
    // marker would be gone.
    setUserDefaultString("LastFilterName", "untouched");
    world->setStyle(a);  // already current: nothing, not even the user default
    EXPECT_STREQ(userDefaultString("LastFilterName").c_str(), "untouched");
    EXPECT_FLOAT_EQ(a->findVariable(GrowString("Amount"))->value, 0.2f);
    world->setStyle(b);
    EXPECT_FLOAT_EQ(a->findVariable(GrowString("Amount"))->value, 1.0f);
    EXPECT_FLOAT_EQ(b->findVariable(GrowString("Amount"))->value, 1.0f);
    EXPECT_STREQ(userDefaultString("LastFilterName").c_str(), "B");
    // Selecting a style also points the slider at its first sub-mod, here the Exposure read from
    // B.pvf.
    EXPECT_EQ(world->sliderTarget, dynamic_cast<ImageModCompound*>(b)->subMods.theArray[0]);
}

TEST_F(ChainTest, CyclingWrapsAroundAndRequestsTheSlide) {
    struct Step {
        const char* from;
        int direction;
        const char* to;
        int transition;
    } steps[] = {{"B", 1, "C", PVWorldManager::kTransitionNextStyle},
                 {"B", -1, "A", PVWorldManager::kTransitionPreviousStyle},
                 {"C", 1, "A", PVWorldManager::kTransitionNextStyle},
                 {"A", -1, "C", PVWorldManager::kTransitionPreviousStyle}};
    // Each row selects its own starting style, so no row depends on where the last one ended. The
    // expected transitions alternate, so a state left over from the row before cannot pass.
    for (const Step& s : steps) {
        world->selectStyleByName(GrowString(s.from));
        world->cycleStyle(s.direction);
        EXPECT_STREQ(world->currentStyle->typeName.c_str(), s.to) << s.from << " " << s.direction;
        EXPECT_EQ(world->transitionState, s.transition);
    }
    // A single style cycles onto itself, with the slide all the same.
    for (const char* name : {"B.pvf", "C.pvf"}) unlink((styleFolder + name).c_str());
    // The list still holds B and C until it is reloaded; afterwards only A is left.
    world->reloadStyles();
    // Cleared so that the final check sees a slide requested by this cycle and not one from the
    // table.
    world->transitionState = PVWorldManager::kTransitionIdle;
    // Read after the reload, so that the comparison uses the style from the new list.
    ImageMod* only = world->currentStyle;
    world->cycleStyle(1);
    EXPECT_EQ(world->currentStyle, only);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionNextStyle);
}

}  // namespace
