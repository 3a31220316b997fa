// Building the processing chain, its border, the slider's targets and the swipe's next style from
// plain data: prototypes of the mod catalogue and hand-made styles, no world manager, no GL.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ProcessingChain.h"
#include "catalogue/ModCatalogue.h"
#include "engine/ImageModCompound.h"
#include "styles/borders/ImageModBorder.h"

namespace {

// The catalogue prototype of that type name, else of that display name; borders only when border
// is set.
ImageMod* prototype(const char* name, bool border = false) {
    const GrowArray<ImageMod*>& all = allModPrototypes();
    for (bool byType : {true, false})
        for (int i = 0; i < all.numThings; i++) {
            ImageMod* p = all.theArray[i];
            if ((p->getModKind() == kModBorder) != border) continue;
            if (std::strcmp((byType ? p->typeName : p->displayName).c_str(), name) == 0) return p;
        }
    ADD_FAILURE() << "no prototype " << name;
    return nullptr;
}

template <class Sentinel>
ImageModBorder* sentinel() {
    const GrowArray<ImageMod*>& all = allModPrototypes();
    for (int i = 0; i < all.numThings; i++)
        if (dynamic_cast<Sentinel*>(all.theArray[i])) return static_cast<ImageModBorder*>(all.theArray[i]);
    ADD_FAILURE() << "no sentinel border";
    return nullptr;
}

// The border list's three kinds of choice: the style's own border, none, or a border of its own.
BorderChoice choose(const char* border) {
    BorderChoice c;
    c.styleBorder = sentinel<ImageModBorderDefault>();
    c.noBorder = sentinel<ImageModBorderNone>();
    if (std::strcmp(border, "Default") == 0)
        c.chosen = c.styleBorder;
    else if (std::strcmp(border, "No Border") == 0)
        c.chosen = c.noBorder;
    else
        c.chosen = static_cast<ImageModBorder*>(prototype(border, true));
    return c;
}

// A style "Test" of clones of the named prototypes (a name in brackets is a border).
std::unique_ptr<ImageModCompound> makeStyle(std::initializer_list<const char*> parts, float amount) {
    auto style = std::make_unique<ImageModCompound>(GrowString("Test"));
    for (const char* part : parts) {
        const bool border = part[0] == '[';
        std::string name = border ? std::string(part + 1, std::strlen(part) - 2) : part;
        if (ImageMod* p = prototype(name.c_str(), border)) style->addSubMod(cloneMod(*p));
    }
    style->findVariable(GrowString("Amount"))->value = amount;
    return style;
}

std::vector<std::string> names(const GrowArray<ImageMod*>& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.numThings; i++) out.push_back(list.theArray[i]->displayName.c_str());
    return out;
}

std::vector<std::string> chain(ImageMod* style, const BorderChoice& borders, bool withBorder) {
    GrowArray<ImageMod*> out;
    out.push(prototype("Exposure"));  // whatever the list held is replaced
    buildProcessingChainOf(style, borders, withBorder, out);
    return names(out);
}

TEST(ChainBuilding, StyleAmountAndBorderChoiceDecideTheChain) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> parts;
        float amount;
        const char* border;
        std::vector<std::string> withBorder, withoutBorder;
    };
    const Case cases[] = {
        {"whole, own border",
         {"Exposure", "Dariz", "[Cinema]"},
         1.0f,
         "Default",
         {"Exposure", "Dariz Camera", "Cinema"},
         {"Exposure", "Dariz Camera"}},
        {"whole, no border",
         {"Exposure", "[Cinema]", "Dariz"},
         1.0f,
         "No Border",
         {"Exposure", "Dariz Camera"},
         {"Exposure", "Dariz Camera"}},
        {"whole, another border",
         {"[Cinema]", "Exposure"},
         1.0f,
         "White Sq",
         {"Exposure", "White Sq"},
         {"Exposure"}},
        {"whole, two borders: the last is its own",
         {"[Cinema]", "Exposure", "[Insta]"},
         1.0f,
         "Default",
         {"Exposure", "Insta"},
         {"Exposure"}},
        {"whole, no border of its own", {"Exposure"}, 1.0f, "Default", {"Exposure"}, {"Exposure"}},
        {"just below whole: one mod", {"Exposure", "[Cinema]"}, 0.999f, "Default", {"Test"}, {"Test"}},
        {"half, another border", {"Exposure", "[Cinema]"}, 0.5f, "White Sq", {"Test", "White Sq"}, {"Test"}},
        {"above whole: one mod", {"Exposure"}, 1.001f, "No Border", {"Test"}, {"Test"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto style = makeStyle(c.parts, c.amount);
        const BorderChoice borders = choose(c.border);
        EXPECT_EQ(chain(style.get(), borders, true), c.withBorder);
        EXPECT_EQ(chain(style.get(), borders, false), c.withoutBorder);
    }
}

TEST(ChainBuilding, SharedSubModsNestedStylesPlainModsAndNoSelection) {
    // The same sub-mod twice contributes once; a nested compound is one entry that keeps its
    // border, which is still the style's own border for "Default".
    auto style = makeStyle({"Exposure"}, 1.0f);
    ImageMod* exposure = style->subMods.theArray[0];
    style->subMods.push(exposure);
    auto inner = makeStyle({"Contrast", "[Cinema]"}, 1.0f);
    inner->setNames(GrowString("Inner"), GrowString("Inner"));
    style->subMods.push(inner.get());
    const BorderChoice own = choose("Default");
    EXPECT_EQ(chain(style.get(), own, true), (std::vector<std::string>{"Exposure", "Inner"}));
    ImageModBorder* effective = effectiveBorderOf(style.get(), own);
    ASSERT_NE(effective, nullptr);
    EXPECT_STREQ(effective->displayName.c_str(), "Cinema");
    style->subMods.numThings = 1;  // the duplicate and the inner style are not owned twice

    // A mod that is not a compound is applied as it is, whatever its Amount.
    std::unique_ptr<ImageMod> plain(cloneMod(*prototype("Exposure")));
    plain->findVariable(GrowString("Amount"))->value = 1.0f;
    EXPECT_EQ(chain(plain.get(), choose("White Sq"), true),
              (std::vector<std::string>{"Exposure", "White Sq"}));
    EXPECT_EQ(effectiveBorderOf(plain.get(), own), nullptr);

    // No style: an empty chain and no border of its own; no border list yet: no border at all.
    EXPECT_TRUE(chain(nullptr, choose("White Sq"), true).empty());
    EXPECT_EQ(effectiveBorderOf(nullptr, own), nullptr);
    EXPECT_EQ(effectiveBorderOf(nullptr, choose("White Sq")), choose("White Sq").chosen);
    EXPECT_EQ(chain(plain.get(), BorderChoice(), true), (std::vector<std::string>{"Exposure"}));
    EXPECT_EQ(effectiveBorderOf(plain.get(), BorderChoice()), nullptr);
}

TEST(ChainBuilding, SliderTargetsAreTheSubModsWithAnAmount) {
    const char* noAmount = nullptr;
    const GrowArray<ImageMod*>& all = allModPrototypes();
    for (int i = 0; i < all.numThings && !noAmount; i++)
        if (all.theArray[i]->getModKind() == kModAdjustment &&
            !all.theArray[i]->findVariable(GrowString("Amount")))
            noAmount = all.theArray[i]->typeName.c_str();
    ASSERT_NE(noAmount, nullptr);

    GrowArray<ImageMod*> targets;
    targets.push(prototype("Exposure"));  // replaced
    auto style = makeStyle({"Exposure", noAmount, "Dariz"}, 0.5f);
    amountSubModsOf(style.get(), targets);
    EXPECT_EQ(names(targets), (std::vector<std::string>{"Exposure", "Dariz Camera"}));

    auto without = makeStyle({noAmount}, 1.0f);
    amountSubModsOf(without.get(), targets);
    ASSERT_EQ(targets.numThings, 1);
    EXPECT_EQ(targets.theArray[0], without.get());

    amountSubModsOf(nullptr, targets);
    EXPECT_EQ(targets.numThings, 0);
}

TEST(ChainBuilding, SwipesWrapAroundTheStyleListAndFindStylesByName) {
    auto a = makeStyle({"Exposure"}, 1.0f), b = makeStyle({"Exposure"}, 1.0f),
         c = makeStyle({"Exposure"}, 1.0f);
    a->setNames(GrowString("A"), GrowString("A"));
    b->setNames(GrowString("B"), GrowString("B"));
    c->setNames(GrowString("C"), GrowString("C"));
    GrowArray<ImageMod*> styles;
    for (ImageMod* s : {(ImageMod*)a.get(), (ImageMod*)b.get(), (ImageMod*)c.get()}) styles.push(s);
    auto stranger = makeStyle({"Exposure"}, 1.0f);
    struct Case {
        ImageMod* current;
        int direction, index;
    } cases[] = {
        {b.get(), 1, 2},
        {b.get(), -1, 0},
        {c.get(), 1, 0},
        {a.get(), -1, 2},
        {b.get(), 4, 2},
        {b.get(), -4, 0},
        {b.get(), 0, 1},
        {a.get(), INT_MAX, 1},
        {a.get(), INT_MIN, 1},
        {c.get(), INT_MIN, 0},
        // A current style outside the list (or none) counts as the first.
        {stranger.get(), 1, 1},
        {stranger.get(), -1, 2},
        {nullptr, 2, 2},
    };
    for (const Case& k : cases)
        EXPECT_EQ(cycledStyleIndex(styles, k.current, k.direction), k.index)
            << (k.current ? k.current->typeName.c_str() : "none") << " " << k.direction;
    EXPECT_EQ(cycledStyleIndex(GrowArray<ImageMod*>(), a.get(), 1), -1);

    // The first style of the name, matched exactly.
    auto secondB = makeStyle({"Exposure"}, 1.0f);
    secondB->setNames(GrowString("B"), GrowString("B"));
    styles.push(secondB.get());
    EXPECT_EQ(findStyleNamed(styles, GrowString("B")), b.get());
    EXPECT_EQ(findStyleNamed(styles, GrowString("b")), nullptr);
    EXPECT_EQ(findStyleNamed(styles, GrowString("")), nullptr);
}

}  // namespace
