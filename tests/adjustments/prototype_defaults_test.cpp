// A catalogue prototype and the object its newInstance() makes hold the same variables, field by
// field: the interface shows the prototype, a document or a copy starts from newInstance(), so
// a default that one of them writes differently would show one setting and render another.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "catalogue/ModCatalogue.h"
#include "engine/ImageMod.h"

namespace {

// Gives an empty string when the values agree, otherwise a fragment ending in "; " so that
// fragments can be strung together.
std::string floatsDiffer(const char* field, float a, float b) {
    // Bitwise: NaN against NaN is the same default, 0 against -0 is not.
    if (std::memcmp(&a, &b, sizeof a) == 0) return "";
    // to_string prints six decimals, so two values that differ only in their last bits can appear
    // as the same number in the message; the difference is still real.
    return std::string(field) + " " + std::to_string(a) + " against " + std::to_string(b) + "; ";
}

// Every field of two variables that differs, as text (empty when none does).
std::string differences(const ImageModVariable& a, const ImageModVariable& b) {
    std::string out;
    // Both helpers append to out by reference and add nothing when the fields agree, so out stays
    // empty for equal variables.
    auto flag = [&](const char* field, bool x, bool y) {
        if (x != y) out += std::string(field) + " differs; ";
    };
    // Names the field and quotes both texts, so a failure shows what each side holds.
    auto text = [&](const char* field, const GrowString& x, const GrowString& y) {
        if (!sameStringBytes(x, y))
            out += std::string(field) + " \"" + x.c_str() + "\" against \"" + y.c_str() + "\"; ";
    };
    text("name", a.name, b.name);
    text("label", a.label, b.label);
    text("path", a.path, b.path);
    // Kind, subtype and choice index are reported by name only, without their values.
    if (a.kind != b.kind) out += "kind; ";
    if (a.subtype != b.subtype) out += "subtype; ";
    if (a.choiceIndex != b.choiceIndex) out += "choice index; ";
    flag("visible", a.visible, b.visible);
    flag("clampMin", a.clampMin, b.clampMin);
    flag("clampMax", a.clampMax, b.clampMax);
    flag("showScaled", a.showScaled, b.showScaled);
    out += floatsDiffer("value", a.value, b.value);
    out += floatsDiffer("min", a.min, b.min);
    out += floatsDiffer("max", a.max, b.max);
    out += floatsDiffer("sliderMin", a.sliderMin, b.sliderMin);
    out += floatsDiffer("sliderMax", a.sliderMax, b.sliderMax);
    out += floatsDiffer("displayMin", a.displayMin, b.displayMin);
    out += floatsDiffer("displayMax", a.displayMax, b.displayMax);
    out += floatsDiffer("red", a.color.r, b.color.r);
    out += floatsDiffer("green", a.color.g, b.color.g);
    out += floatsDiffer("blue", a.color.b, b.color.b);
    out += floatsDiffer("alpha", a.color.a, b.color.a);
    out += floatsDiffer("hue offset", a.curve.hueOffset, b.curve.hueOffset);
    // The counts are compared first because the loop indexes both arrays up to the first one's
    // length. Unequal counts are reported on their own, without comparing elements.
    if (a.curve.points.numThings != b.curve.points.numThings) {
        out += "curve point count; ";
    } else {
        for (int i = 0; i < a.curve.points.numThings; i++) {
            out += floatsDiffer("curve x", a.curve.points.theArray[i].x, b.curve.points.theArray[i].x);
            out += floatsDiffer("curve y", a.curve.points.theArray[i].y, b.curve.points.theArray[i].y);
        }
    }
    // The curve's table is compared separately from its points, so equal points with tables that
    // differ still count as a difference.
    if (a.curve.table.numThings != b.curve.table.numThings) {
        out += "curve table size; ";
    } else {
        for (int i = 0; i < a.curve.table.numThings; i++)
            out += floatsDiffer("curve table", a.curve.table.theArray[i], b.curve.table.theArray[i]);
    }
    // Options are compared by position, so the same options in another order are reported.
    if (a.options.numThings != b.options.numThings) {
        out += "option count; ";
    } else {
        for (int i = 0; i < a.options.numThings; i++)
            text("option", a.options.theArray[i], b.options.theArray[i]);
    }
    return out;
}

// Compares two variable lists in order. Comparing the text with an empty string makes a failure
// print every differing field at once instead of only the first.
void expectSameList(const char* list, const GrowArray<ImageModVariable*>& prototype,
                    const GrowArray<ImageModVariable*>& made) {
    // Guards the indexing below. A fatal assertion returns from this helper only, so the caller
    // still goes on to the other lists.
    ASSERT_EQ(made.numThings, prototype.numThings) << list;
    for (int i = 0; i < prototype.numThings; i++)
        EXPECT_EQ(differences(*prototype.theArray[i], *made.theArray[i]), "")
            << list << " variable " << i << " (" << prototype.theArray[i]->name.c_str() << ")";
}

// The two border sentinels inherit the base newInstance(): a plain mod with the same names and
// the same (empty) variable lists, not a border.
bool keepsTheBaseNewInstance(const ImageMod& prototype) {
    // Matched by exact type name: renaming either sentinel would put it under the ordinary kind
    // check.
    return prototype.typeName.equals(GrowString("No Border")) ||
           prototype.typeName.equals(GrowString("Default Border"));
}

}  // namespace

TEST(PrototypeDefaults, NewInstanceMakesWhatTheCatalogueShows) {
    const GrowArray<ImageMod*>& all = allModPrototypes();
    // An empty catalogue would otherwise pass without a single comparison.
    ASSERT_GT(all.numThings, 0);
    for (int m = 0; m < all.numThings; m++) {
        const ImageMod& prototype = *all.theArray[m];
        // Both names are traced, so a failure can be placed even where entries share a type name.
        SCOPED_TRACE(std::string(prototype.typeName.c_str()) + " / " + prototype.displayName.c_str());
        // newInstance() hands over ownership, so the object is freed at the end of each turn of
        // the loop.
        std::unique_ptr<ImageMod> made(prototype.newInstance());
        // Fatal for the whole test, since every check below dereferences the object.
        ASSERT_TRUE(made);
        EXPECT_STREQ(made->typeName.c_str(), prototype.typeName.c_str());
        EXPECT_STREQ(made->displayName.c_str(), prototype.displayName.c_str());
        EXPECT_STREQ(made->description.c_str(), prototype.description.c_str());
        // Version and enabled state are not variables, so the list comparison would not notice a
        // difference in them.
        EXPECT_EQ(made->version, prototype.version);
        EXPECT_EQ(made->enabled, prototype.enabled);
        // The two sentinels are expected to come back as plain adjustments, whatever kind the
        // prototype itself reports.
        if (keepsTheBaseNewInstance(prototype))
            EXPECT_EQ(made->getModKind(), kModAdjustment);
        else
            EXPECT_EQ(made->getModKind(), prototype.getModKind());
        // The three lists are held separately, so each is compared under its own label; a default
        // may be right in one and wrong in another.
        expectSameList("current", prototype.variables, made->variables);
        expectSameList("preview", prototype.previewVariables, made->previewVariables);
        expectSameList("stored", prototype.storedVariables, made->storedVariables);
    }
}
