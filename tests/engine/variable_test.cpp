/*
 * Checks how an ImageModVariable is built, compared and copied. Two helpers build the choice and
 * file kinds from the name-only constructor, while the float, curve and color kinds have
 * constructors of their own. The comparison tests start from two equal variables, change one and
 * ask equals() again. The copy test then relies on equals(), and looks separately at the fields
 * that equals() passes over.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/ImageModVariable.h"

namespace {

// Frees the old list first, so a second call replaces the options instead of appending to them.
// The equality cases need this when they give an already filled variable a new list.
void setOptions(ImageModVariable& v, std::initializer_list<const char*> texts) {
    v.options.freeArray();
    for (const char* t : texts) v.options.push(GrowString(t));
}

// The name-only constructor yields a float variable, so the kind is set by hand here; the subtype
// stays at its standard default.
ImageModVariable makeChoice(std::initializer_list<const char*> texts, int index) {
    ImageModVariable v("Method");
    v.kind = kVariableChoice;
    setOptions(v, texts);
    v.choiceIndex = index;
    return v;
}

ImageModVariable makeFile(const char* path) {
    ImageModVariable v("File");
    v.kind = kVariableFile;
    setOptions(v, {"png", "jpg"});
    v.path = path;
    return v;
}

TEST(ModVariable, NameOnlyDefaults) {
    ImageModVariable v("Method");
    EXPECT_EQ(v.getKind(), kVariableFloat);
    EXPECT_EQ(v.getSubtype(), kSubtypeStandard);
    EXPECT_EQ(v.value, 0.0f);
    EXPECT_EQ(v.min, -1000000.0f);
    EXPECT_EQ(v.max, 1000000.0f);
    EXPECT_EQ(v.sliderMin, -1000000.0f);
    EXPECT_EQ(v.sliderMax, 1000000.0f);
    EXPECT_TRUE(v.clampMin);
    EXPECT_TRUE(v.clampMax);
    EXPECT_TRUE(v.visible);
    EXPECT_FALSE(v.showScaled);
    EXPECT_STREQ(v.label.c_str(), "Method");
    EXPECT_STREQ(v.name.c_str(), "Method");
    EXPECT_EQ(v.curve.points.numThings, 2);
    EXPECT_EQ(v.curve.hueOffset, 180.0f);
    EXPECT_STREQ(v.path.c_str(), "");
    EXPECT_EQ(v.choiceIndex, 0);
    EXPECT_EQ(v.color.a, 0.0f);
}

TEST(ModVariable, ConstructorForms) {
    // The five numbers all differ, so a constructor that mixed up two of them would fail here.
    // Their order is value, min, max, sliderMin, sliderMax.
    ImageModVariable f("Amount", false, true, false, 0.25f, -1.0f, 2.0f, -0.5f, 1.5f);
    EXPECT_FALSE(f.clampMin);
    EXPECT_TRUE(f.clampMax);
    EXPECT_FALSE(f.visible);
    EXPECT_EQ(f.value, 0.25f);
    EXPECT_EQ(f.min, -1.0f);
    EXPECT_EQ(f.max, 2.0f);
    EXPECT_EQ(f.sliderMin, -0.5f);
    EXPECT_EQ(f.sliderMax, 1.5f);
    EXPECT_EQ(f.kind, kVariableFloat);
    EXPECT_EQ(f.subtype, kSubtypeStandard);

    // The text holds x y pairs, so this gives three points and index 1 is (0.5, 0.6). The hue
    // offset of 33 differs from the default 180, which shows that it comes from the curve passed
    // in.
    Curve curve = Curve::fromText("0 0.1 0.5 0.6 1 0.9");
    curve.hueOffset = 33.0f;
    ImageModVariable c("Curve", curve);
    EXPECT_EQ(c.kind, kVariableCurve);
    EXPECT_EQ(c.subtype, kSubtypeCurveEditor);
    // Curve and color variables start with a slider range of -1 to 1, not the million either way
    // of the name-only form.
    EXPECT_EQ(c.sliderMin, -1.0f);
    EXPECT_EQ(c.sliderMax, 1.0f);
    EXPECT_EQ(c.curve.points.numThings, 3);
    EXPECT_FLOAT_EQ(c.curve.points.theArray[1].y, 0.6f);
    EXPECT_EQ(c.curve.hueOffset, 33.0f);

    ImageModVariable k("Color", ColorRGBA{10, 20, 30, 40});
    EXPECT_EQ(k.kind, kVariableColor);
    EXPECT_EQ(k.subtype, kSubtypeStandard);
    EXPECT_EQ(k.color.r, 10.0f);
    EXPECT_EQ(k.color.a, 40.0f);
    EXPECT_EQ(k.sliderMin, -1.0f);
}

TEST(ModVariable, Equality) {
    using Change = std::function<void(ImageModVariable&)>;
    struct Case {
        const char* what;
        // A factory rather than a ready variable: each case gets two fresh, separate objects, so a
        // change cannot leak into its partner or into the next case.
        std::function<ImageModVariable()> make;
        Change change;
        bool equal;
    };
    auto amount = [] { return ImageModVariable("Amount", true, true, true, 0.5f, 0, 1, 0, 1); };
    auto curve = [] { return ImageModVariable("Curve", Curve::fromText("0 0 0.5 0.4 1 1")); };
    auto color = [] { return ImageModVariable("Color", ColorRGBA{1, 2, 3, 4}); };
    auto choice = [] { return makeChoice({"Gaussian", "Box"}, 0); };
    // The last field says whether the two still compare equal after the change. Float values
    // compare without a tolerance: 0.5 and 0.5000001 already differ. For curves the points and the
    // hue offset decide, not the table.
    const Case cases[] = {
        {"float: slider range", amount, [](auto& v) { v.sliderMax = 7; }, true},
        {"float: limits, flags, subtype", amount,
         [](auto& v) { v.min = -3; v.clampMax = false; v.subtype = 0; v.visible = false; }, true},
        {"float: value", amount, [](auto& v) { v.value = 0.5000001f; }, false},
        {"float: label", amount, [](auto& v) { v.label = "Strength"; }, false},
        {"float: name", amount, [](auto& v) { v.name = "Amounts"; }, false},
        {"curve: a point", curve, [](auto& v) { v.curve.points.theArray[1].x = 0.6f; }, false},
        {"curve: point count", curve, [](auto& v) { v.curve.parse("0 0 1 1"); }, false},
        {"curve: hue offset", curve, [](auto& v) { v.curve.hueOffset = 0; }, false},
        {"curve: table only", curve, [](auto& v) { v.curve.table.theArray[3] = 9; }, true},
        {"color: alpha", color, [](auto& v) { v.color.a = 5; }, false},
        {"color: value of another kind", color, [](auto& v) { v.value = 5; }, true},
        {"choice: index", choice, [](auto& v) { v.choiceIndex = 1; }, false},
        {"choice: one more option", choice, [](auto& v) { setOptions(v, {"Gaussian", "Box", "Circle"}); }, false},
        {"choice: option text", choice, [](auto& v) { setOptions(v, {"Gaussian", "Boxy"}); }, false},
        {"file: extensions", [] { return makeFile("/a.png"); }, [](auto& v) { setOptions(v, {"tif"}); }, true},
        // A different file gives a different picture, so the path takes part.
        {"file: path", [] { return makeFile("/a.png"); }, [](auto& v) { v.path = "/b.png"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageModVariable a = c.make();
        ImageModVariable b = c.make();
        // Equality before the change proves that a later difference comes from the change alone.
        EXPECT_TRUE(a.equals(b));
        c.change(b);
        EXPECT_EQ(a.equals(b), c.equal);
        // equals() goes by the kind of the object it is called on. No change here alters the kind,
        // so both directions must agree.
        EXPECT_EQ(b.equals(a), c.equal);
    }
}

TEST(ModVariable, EmptyLabelFormsDiffer) {
    // Names and labels compare by count and bytes: no storage differs from one NUL.
    ImageModVariable a("X");
    ImageModVariable b("X");
    a.label = "";
    b.label = "";
    EXPECT_TRUE(a.equals(b));
    // The array now has count 0, while a.label still holds its single NUL.
    b.label.chars.freeArray();
    EXPECT_FALSE(a.equals(b));
}

TEST(ModVariable, OnlyTheFirstKindCounts) {
    ImageModVariable curve("X", Curve::fromText("0 0 1 1"));
    ImageModVariable number("X");
    // The curve variable keeps the default value 0, so the values differ from here on, yet a
    // comparison led by the curve ignores them.
    number.value = 3;
    // a is a curve: the identity curves and hue offsets of both compare equal.
    EXPECT_TRUE(curve.equals(number));
    number.curve.hueOffset = 1;
    EXPECT_FALSE(curve.equals(number));
    // a is a float: values compare.
    EXPECT_FALSE(ImageModVariable("X").equals(number));
}

TEST(ModVariable, AssignCopiesEveryKind) {
    ImageModVariable sources[] = {
        ImageModVariable("Amount", false, true, false, 0.7f, -2, 3, -1, 2),
        ImageModVariable("Curve", Curve::fromText("0 0.2 0.3 0.9 1 0.4")),
        ImageModVariable("Color", ColorRGBA{9, 8, 7, 6}),
        makeChoice({"A", "B", "C"}, 2),
        makeFile("/tmp/x.png"),
    };
    // These settings move away from the constructor defaults, so a field that assign() skipped
    // would show up as a mismatch.
    sources[0].showScaled = true;
    sources[0].displayMin = 0;
    sources[0].displayMax = 100;
    sources[1].curve.hueOffset = 77;
    // Differs from the curve editor subtype that the constructor sets, so the copy must take the
    // subtype from the source and not derive it from the kind.
    sources[1].subtype = kSubtypeHueCurve;
    for (const ImageModVariable& source : sources) {
        // Starts as a float variable with another name, so assign() has to replace the name, label
        // and kind as well as the values.
        ImageModVariable copy("Other");
        copy.assign(source);
        EXPECT_TRUE(copy.equals(source)) << source.name.c_str();
        EXPECT_TRUE(source.equals(copy)) << source.name.c_str();
        // equals() ignores subtype, limits and flags, and looks at options or path just for the
        // kinds that use them, so these fields need checks of their own.
        EXPECT_EQ(copy.kind, source.kind);
        EXPECT_EQ(copy.subtype, source.subtype);
        EXPECT_EQ(copy.showScaled, source.showScaled);
        EXPECT_EQ(copy.displayMax, source.displayMax);
        EXPECT_EQ(copy.clampMin, source.clampMin);
        EXPECT_EQ(copy.visible, source.visible);
        EXPECT_EQ(copy.options.numThings, source.options.numThings);
        EXPECT_STREQ(copy.path.c_str(), source.path.c_str());
        // The curve table has 256 entries after copying whatever the kind, not just for curve
        // variables.
        EXPECT_EQ(copy.curve.table.numThings, 256);
    }
}

}  // namespace
