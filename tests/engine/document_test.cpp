/*
 * Checks how a list of mods is written as a style document and read back, including damaged,
 * oversized and deeply nested input. Writing goes from the mods to an XmlNode tree and then to
 * text; reading goes from text to a tree, and from its first element, which must be "filter", to
 * mods made from named prototypes. Those prototypes come from a catalogue or from "submod"
 * elements in the document, which are collected in a registry. The tests keep output, registry and
 * catalogue as separate lists and delete each of them. The last group does the same through real
 * files in a scratch folder.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/ImageModCompound.h"
#include "engine/StyleDocument.h"
#include "TestMods.h"
#include "testsupport/Files.h"
#include "testsupport/ScratchFolder.h"

namespace {

// A mod with one variable of every kind, built like an adjustment of the second generation.
class EverythingMod : public ImageMod {
public:
    // The order of the addVariable calls must match the enum below, which is used as an index into
    // variables. Strength and Loose differ only in the second flag: with it the value 7 is cut to
    // 1, without it 7 stays.
    EverythingMod() : ImageMod("Everything", "") {
        addVariable(ImageModVariable("Strength", true, true, true, 0.5f, 0, 1, 0, 1));
        addVariable(ImageModVariable("Loose", true, false, true, 0.5f, 0, 1, 0, 1));
        addVariable(ImageModVariable("Curve", Curve::fromText("0 0 0.5 0.6 1 1")));
        ImageModVariable hue("Hue", Curve::fromText("0 0.5 1 0.5"));
        hue.subtype = kSubtypeHueCurve;
        addVariable(hue);
        addVariable(ImageModVariable("Tint", ColorRGBA{10, 20, 30, 40}));
        ImageModVariable method("Method");
        method.kind = kVariableChoice;
        // "Gaussian" is listed twice so that a test can see which of two equal options is chosen
        // when reading.
        method.options.push("Gaussian");
        method.options.push("Box");
        method.options.push("Gaussian");
        addVariable(method);
        ImageModVariable file("File");
        file.kind = kVariableFile;
        file.options.push("png");
        file.path = "/default.png";
        addVariable(file);
        ImageModVariable button("Apply");
        button.kind = kVariableButton;
        button.subtype = kSubtypeActionButton;
        addVariable(button);
        // Set to something other than 1, so that the tests can see a document without a version
        // attribute replace it with 1.
        version = 2;
        storeVariables();
    }
    // Makes a new object of this same class, so mods read from a document can be cast back to
    // EverythingMod.
    ImageMod* newInstance() const override { return new EverythingMod(); }

    ImageModVariable& var(int i) { return *variables.theArray[i]; }
};

// Positions of the variables in EverythingMod, in the order its constructor adds them.
enum { kStrength, kLoose, kCurve, kHue, kTint, kMethod, kFile, kApply };

// The catalogue the tests read against.
struct Catalogue {
    // These names are what the documents below refer to: "Everything", "X" and "Set". The
    // prototypes belong to this object and are deleted with it, so it has to outlive the reads
    // that use them.
    Catalogue() {
        list.push(new EverythingMod());
        list.push(new ImageMod("X", ""));
        list.push(new testmods::SetValueMod(200.0f, "Set"));
    }
    ~Catalogue() { deleteModList(list); }
    GrowArray<ImageMod*> list;
};

// Writes the children and not the document node itself, which is only a holder for the top-level
// elements.
std::string written(const XmlNode& document) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    for (int i = 0; i < document.children.numThings; i++) document.children.theArray[i].write(stream, 0);
    // With open_memstream, buffer and size are certain to be current only after a flush or close,
    // so the stream is closed before they are used. The buffer then belongs to the caller and is
    // released with free.
    fclose(stream);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

std::string documentOf(const GrowArray<ImageMod*>& mods) {
    XmlNode document;
    buildStyleDocument(mods, document);
    return written(document);
}

// Reads a document's text the way the application does; the mods go to out.
struct ReadResult {
    // Stays false until the text has been parsed. It can then be true with no mods at all, when
    // there is no element or the first one is not a filter, so tests check the count as well.
    bool ok = false;
    GrowArray<ImageMod*> mods;
    GrowArray<ImageMod*> registry;
    // The mods read and the prototypes made from "submod" elements are separate objects, so both
    // lists are deleted.
    ~ReadResult() {
        deleteModList(mods);
        deleteModList(registry);
    }
    ImageMod& at(int i) { return *mods.theArray[i]; }
};

void readText(const std::string& text, const Catalogue& catalogue, ReadResult& result) {
    XmlNode document;
    result.ok = readXmlText(text.data(), text.size(), document);
    if (!result.ok || document.children.numThings == 0) return;
    // Only the first top-level element is looked at; anything in front of the filter hides it.
    const XmlNode& filter = document.children.theArray[0];
    if (!filter.tag.equals("filter")) return;
    result.ok = readModsXml(result.mods, filter, result.registry, catalogue.list);
}

// One "mod" element of Everything holding the given children.
std::string everythingWith(const std::string& children, const std::string& modAttributes =
                                                            " version=\"2\" enabled=\"1\"") {
    // The attributes are inserted as they stand, so they must begin with a blank. The default
    // gives version 2 and an enabled mod.
    return "<filter version=\"3\">\n  <mod name=\"Everything\"" + modAttributes + ">\n" + children +
           "  </mod>\n</filter>\n";
}

TEST(StyleDocument, WritesACompoundExactly) {
    ImageModCompound style("S");
    style.variables.theArray[0]->value = 0.5f;
    style.addSubMod(new ImageMod("X", ""));
    GrowArray<ImageMod*> list;
    list.push(&style);
    // A compound appears twice: "submod" carries what it is made of, and "mod" places it in the
    // list with its own values, here the Amount of 0.5. The mod X appears only inside the
    // definition.
    EXPECT_EQ(documentOf(list),
              "<filter version=\"3\">\n"
              "  <submod name=\"S\">\n"
              "    <mod name=\"X\" version=\"1\" enabled=\"1\"></mod>\n"
              "  </submod>\n"
              "  <mod name=\"S\" version=\"1\" enabled=\"1\">\n"
              "    <var name=\"Amount\" type=\"float\">0.500000</var>\n"
              "  </mod>\n"
              "</filter>\n");

    GrowArray<ImageMod*> empty;
    EXPECT_EQ(documentOf(empty), "<filter version=\"3\"></filter>\n");
}

TEST(StyleDocument, WritesEveryKindOfVariable) {
    // A mod on the stack; the list below only points to it, so deleteModList must not be called on
    // that list.
    EverythingMod mod;
    mod.var(kCurve).curve.parse("0 0 1 1");
    mod.var(kHue).curve.hueOffset = 90.0f;
    mod.var(kMethod).choiceIndex = 1;
    mod.enabled = false;
    // attrNames and attrValues run in parallel: entry i of one belongs to entry i of the other, so
    // both need a push.
    mod.attrNames.push("note");
    mod.attrValues.push("a \"quoted\" <value>");
    GrowArray<ImageMod*> list;
    list.push(&mod);
    // Only a curve of the hue subtype gets a hueOffset attribute, a colour is written without its
    // fourth component, and the button comes out as type "unknown" with no text. Quotes and angle
    // brackets in the attribute value become entities.
    EXPECT_EQ(documentOf(list),
              "<filter version=\"3\">\n"
              "  <mod name=\"Everything\" version=\"2\" enabled=\"0\">\n"
              "    <var name=\"Strength\" type=\"float\">0.500000</var>\n"
              "    <var name=\"Loose\" type=\"float\">0.500000</var>\n"
              "    <var name=\"Curve\" type=\"curve\">0.000000 0.000000 1.000000 1.000000 </var>\n"
              "    <var name=\"Hue\" type=\"curve\" hueOffset=\"90.000000\">"
              "0.000000 0.500000 1.000000 0.500000 </var>\n"
              "    <var name=\"Tint\" type=\"color\">10.000000 20.000000 30.000000 </var>\n"
              "    <var name=\"Method\" type=\"choice\">Box</var>\n"
              "    <var name=\"File\" type=\"file\">/default.png</var>\n"
              "    <var name=\"Apply\" type=\"unknown\"></var>\n"
              "    <attr name=\"note\">a &quot;quoted&quot; &lt;value&gt;</attr>\n"
              "  </mod>\n"
              "</filter>\n");
    mod.var(kMethod).choiceIndex = 7;  // outside the options: empty text
    EXPECT_NE(documentOf(list).find("type=\"choice\"></var>"), std::string::npos);
}

TEST(StyleDocument, RoundTripRestoresTheMods) {
    Catalogue catalogue;
    EverythingMod* mod = new EverythingMod();
    mod->version = 5;
    mod->enabled = false;
    mod->var(kStrength).value = 0.123456789f;
    // Outside the range 0 to 1, but this variable has no upper clamp, so the value must survive
    // the trip.
    mod->var(kLoose).value = 7.25f;
    mod->var(kCurve).curve.parse("0 0.1 0.3 0.4 0.7 0.9 1 0.8");
    mod->var(kCurve).curve.hueOffset = 45.0f;  // not a hue curve: comes back as 180
    mod->var(kHue).curve.hueOffset = 90.0f;
    // The fourth component is not written; the 99 comes back as 255.
    mod->var(kTint).color = ColorRGBA{1.5f, 2.5f, 3.5f, 99.0f};
    mod->var(kMethod).choiceIndex = 1;
    mod->var(kFile).path = "/photos/My \"Mark\" <1>.png";
    mod->attrNames.push("Author");
    mod->attrValues.push("Ann & Bob <ab@example.org>");

    ImageModCompound* style = new ImageModCompound("My Style");
    style->variables.theArray[0]->value = 0.25f;
    style->addSubMod(new testmods::SetValueMod(42.0f, "Set"));
    ImageModCompound* inner = new ImageModCompound("Inner");
    inner->addSubMod(new ImageMod("X", ""));
    // A compound inside a compound needs its own "submod" element, which explains the two registry
    // entries expected below.
    style->addSubMod(inner);

    GrowArray<ImageMod*> list;
    list.push(mod);
    list.push(style);
    std::string text = documentOf(list);

    ReadResult result;
    readText(text, catalogue, result);
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.mods.numThings, 2);
    EverythingMod* back = dynamic_cast<EverythingMod*>(result.mods.theArray[0]);
    // Stops here if the cast failed, because every check below uses the pointer.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->version, 5);
    EXPECT_FALSE(back->enabled);
    EXPECT_FLOAT_EQ(back->var(kStrength).value, 0.123457f);  // six decimals
    // 7.25 has an exact binary value and fits into six decimals, so it can be compared without a
    // tolerance, unlike Strength above.
    EXPECT_EQ(back->var(kLoose).value, 7.25f);
    EXPECT_TRUE(back->var(kCurve).curve.points.numThings == 4);
    EXPECT_FLOAT_EQ(back->var(kCurve).curve.points.theArray[2].y, 0.9f);
    EXPECT_EQ(back->var(kCurve).curve.hueOffset, 180.0f);
    EXPECT_EQ(back->var(kHue).curve.hueOffset, 90.0f);
    EXPECT_EQ(back->var(kTint).color.r, 1.5f);
    EXPECT_EQ(back->var(kTint).color.b, 3.5f);
    EXPECT_EQ(back->var(kTint).color.a, 255.0f);
    EXPECT_EQ(back->var(kMethod).choiceIndex, 1);
    EXPECT_STREQ(back->var(kFile).path.c_str(), "/photos/My \"Mark\" <1>.png");
    ASSERT_EQ(back->attrNames.numThings, 1);
    EXPECT_STREQ(back->attrValues.theArray[0].c_str(), "Ann & Bob <ab@example.org>");
    // The table is rebuilt from the points read.
    Curve expected = Curve::fromText("0 0.1 0.3 0.4 0.7 0.9 1 0.8");
    for (int j = 0; j < 256; j++)
        EXPECT_EQ(back->var(kCurve).curve.table.theArray[j], expected.table.theArray[j]) << j;

    // The compound: a registry prototype and a clone with its Amount from the "mod" element.
    auto* styleBack = dynamic_cast<ImageModCompound*>(result.mods.theArray[1]);
    ASSERT_NE(styleBack, nullptr);
    EXPECT_STREQ(styleBack->typeName.c_str(), "My Style");
    EXPECT_EQ(styleBack->variables.theArray[0]->value, 0.25f);
    ASSERT_EQ(styleBack->subMods.numThings, 2);
    EXPECT_EQ(styleBack->subMods.theArray[0]->variables.theArray[0]->value, 42.0f);
    auto* innerBack = dynamic_cast<ImageModCompound*>(styleBack->subMods.theArray[1]);
    ASSERT_NE(innerBack, nullptr);
    ASSERT_EQ(innerBack->subMods.numThings, 1);
    EXPECT_STREQ(innerBack->subMods.theArray[0]->typeName.c_str(), "X");
    EXPECT_EQ(result.registry.numThings, 2);  // Inner and My Style
    EXPECT_TRUE(styleBack->equals(*style));

    // Writing what was read gives the same document.
    EXPECT_EQ(documentOf(result.mods), text);
    // These mods were allocated by the test and are freed here; the ones read back belong to
    // result.
    deleteModList(list);
}

TEST(StyleDocument, ModAttributes) {
    Catalogue catalogue;
    struct Case {
        const char* attributes;
        bool enabled;
        int version;
    };
    const Case cases[] = {
        {"", true, 1},  // no version: the first formulas, whatever the constructor sets
        {" enabled=\"0\"", false, 1},
        {" enabled=\"true\"", false, 1},  // reads as 0
        {" enabled=\"1\" version=\"3\"", true, 3},
        {" version=\"2.9\"", true, 2},  // truncated
        {" version=\"-4\"", true, -4},
        {" version=\"1e30\" enabled=\"2\"", true, 2147483647},
        {" version=\"-1e30\"", true, -2147483647 - 1},
        {" version=\"nan\" enabled=\"nan\"", true, 1},  // not numbers: as if absent
        {" version=\"inf\" enabled=\"-inf\"", true, 1},
        {" alias=\"Other\" version=\"4\"", true, 4},
    };
    // The attributes replace the defaults of everythingWith, and the constructor's version 2 never
    // shows through. Values that are too large, such as 1e30, end at the limits of int, since
    // converting such a number directly would be undefined. Numbers that are not finite count as
    // absent: version 1 and enabled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ReadResult result;
        readText(everythingWith("", c.attributes), catalogue, result);
        ASSERT_TRUE(result.ok);
        ASSERT_EQ(result.mods.numThings, 1);
        EXPECT_EQ(result.at(0).enabled, c.enabled);
        EXPECT_EQ(result.at(0).version, c.version);
    }
}

TEST(StyleDocument, VariableValues) {
    Catalogue catalogue;
    struct Case {
        const char* var;
        int index;
        // A function per row lets each case look at the field its type changes: value, colour,
        // choice, path or curve.
        std::function<void(ImageModVariable&)> check;
    };
    // Makes a check for one expected value. The inner lambda captures v by value because it runs
    // long after this call has returned and the parameter is gone.
    auto value = [](float v) { return [v](ImageModVariable& x) { EXPECT_EQ(x.value, v); }; };
    auto points = [](int n) { return [n](ImageModVariable& x) { EXPECT_EQ(x.curve.points.numThings, n); }; };
    // A row that expects the constructor's value shows that the text was refused: 0.5 for the
    // floats, 10, 20, 30, 40 for Tint and 3 points for Curve. The type attribute decides which
    // field is written, not the kind of the variable, so a colour can be stored in Loose. Clamping
    // comes before the check against the range of float: 1e300 becomes 1 in Strength, but is
    // refused in Loose, which has no upper clamp.
    const Case cases[] = {
        {"<var name=\"Strength\" type=\"float\">0.25</var>", kStrength, value(0.25f)},
        {"<var name=\"Strength\" type=\"float\">7</var>", kStrength, value(1.0f)},    // clampMax
        {"<var name=\"Strength\" type=\"float\">-3</var>", kStrength, value(0.0f)},   // clampMin
        {"<var name=\"Loose\" type=\"float\">7</var>", kLoose, value(7.0f)},          // no clampMax
        // A text that is not one whole number keeps the value, as nan does.
        {"<var name=\"Loose\" type=\"float\">abc</var>", kLoose, value(0.5f)},
        {"<var name=\"Loose\" type=\"float\"></var>", kLoose, value(0.5f)},
        {"<var name=\"Loose\" type=\"float\">  </var>", kLoose, value(0.5f)},
        {"<var name=\"Loose\" type=\"float\">1,5</var>", kLoose, value(0.5f)},
        {"<var name=\"Loose\" type=\"float\">2.5e1x</var>", kLoose, value(0.5f)},
        {"<var name=\"Loose\" type=\"float\">0.25 0.75</var>", kLoose, value(0.5f)},
        {"<var name=\"Loose\" type=\"float\">2.5e1</var>", kLoose, value(25.0f)},
        {"<var name=\"Loose\" type=\"float\">0.125000</var>", kLoose, value(0.125f)},
        {"<var name=\"Loose\" type=\"float\">+3</var>", kLoose, value(3.0f)},
        {"<var name=\"Loose\" type=\"float\">0.250000  \r\n</var>", kLoose, value(0.25f)},
        {"<var name=\"Strength\" type=\"float\">abc</var>", kStrength, value(0.5f)},  // not clamped to 0
        {"<var name=\"Loose\" type=\"float\">nan</var>", kLoose, value(0.5f)},        // kept
        {"<var name=\"Loose\" type=\"float\">-inf</var>", kLoose, value(0.5f)},
        {"<var name=\"Loose\" type=\"float\">1e999</var>", kLoose, value(0.5f)},
        {"<var name=\"Loose\" type=\"float\">1e300</var>", kLoose, value(0.5f)},      // beyond float
        {"<var name=\"Loose\" type=\"float\">1e30</var>", kLoose, value(1e30f)},
        {"<var name=\"Strength\" type=\"float\">1e300</var>", kStrength, value(1.0f)}, // clamped first
        {"<var name=\"Strength\" type=\"float\">nan</var>", kStrength, value(0.5f)},
        {"<var name=\"Loose\" type=\"choice\">3</var>", kLoose, value(0.5f)},         // kind not consulted
        {"<var name=\"Loose\" type=\"color\">1 2 3</var>", kLoose,
         [](ImageModVariable& x) { EXPECT_EQ(x.color.g, 2.0f); EXPECT_EQ(x.value, 0.5f); }},
        {"<var name=\"Loose\" type=\"weird\">3</var>", kLoose, value(0.5f)},
        {"<var name=\"Loose\">3</var>", kLoose, value(0.5f)},                           // no type
        {"<var type=\"float\">3</var>", kLoose, value(0.5f)},                           // no name
        {"<var name=\"loose\" type=\"float\">3</var>", kLoose, value(0.5f)},            // exact bytes
        {"<var name=\"Loose\" type=\"float\" name=\"Strength\">0.75</var>", kLoose, value(0.75f)},
        {"<var name=\"Method\" type=\"choice\">Box</var>", kMethod,
         [](ImageModVariable& x) { EXPECT_EQ(x.choiceIndex, 1); }},
        {"<var name=\"Method\" type=\"choice\">Gaussian</var>", kMethod,  // the last match
         [](ImageModVariable& x) { EXPECT_EQ(x.choiceIndex, 2); }},
        {"<var name=\"Method\" type=\"choice\">Circle</var>", kMethod,
         [](ImageModVariable& x) { EXPECT_EQ(x.choiceIndex, 0); }},
        {"<var name=\"File\" type=\"file\">/a b/c.png</var>", kFile,
         [](ImageModVariable& x) { EXPECT_STREQ(x.path.c_str(), "/a b/c.png"); }},
        {"<var name=\"Tint\" type=\"color\">1 2 3 4 5</var>", kTint,
         [](ImageModVariable& x) { EXPECT_EQ(x.color.r, 1.0f); EXPECT_EQ(x.color.b, 3.0f); EXPECT_EQ(x.color.a, 255.0f); }},
        {"<var name=\"Tint\" type=\"color\">1 2</var>", kTint,
         [](ImageModVariable& x) { EXPECT_EQ(x.color.r, 10.0f); EXPECT_EQ(x.color.a, 40.0f); }},
        {"<var name=\"Tint\" type=\"color\">1 nan 3</var>", kTint,
         [](ImageModVariable& x) { EXPECT_EQ(x.color.r, 10.0f); }},
        {"<var name=\"Tint\" type=\"color\">1 abc 3</var>", kTint,
         [](ImageModVariable& x) { EXPECT_EQ(x.color.r, 10.0f); EXPECT_EQ(x.color.g, 20.0f); }},
        {"<var name=\"Curve\" type=\"curve\">0 0 0.5 x 1 1</var>", kCurve, points(3)},
        {"<var name=\"Hue\" type=\"curve\" hueOffset=\"3,5\">0 0 1 1</var>", kHue,
         [](ImageModVariable& x) { EXPECT_EQ(x.curve.hueOffset, 180.0f); }},
        {"<var name=\"Tint\" type=\"color\">1 2 3 nan</var>", kTint,  // the fourth is ignored
         [](ImageModVariable& x) { EXPECT_EQ(x.color.r, 1.0f); }},
        {"<var name=\"Curve\" type=\"curve\">0.2 0.3</var>", kCurve, points(3)},  // one pair: default
        {"<var name=\"Curve\" type=\"curve\">0.2 0.3 0.8 0.9 0.5</var>", kCurve,  // unchanged ends
         [](ImageModVariable& x) {
             // The five numbers make two pairs and a spare one that is dropped.
             ASSERT_EQ(x.curve.points.numThings, 2);
             // The ends stay at 0.2 and 0.8. Curve::fromText would have moved them to 0 and 1, so
             // a document does not go through the same normalising.
             EXPECT_FLOAT_EQ(x.curve.points.theArray[0].x, 0.2f);
             EXPECT_FLOAT_EQ(x.curve.points.theArray[1].x, 0.8f);
             EXPECT_EQ(x.curve.hueOffset, 180.0f);
         }},
        {"<var name=\"Curve\" type=\"curve\">0 0 0.5 inf 1 1</var>", kCurve, points(3)},
        {"<var name=\"Curve\" type=\"curve\">0 0 1 1 nan</var>", kCurve, points(2)},  // unpaired
        {"<var name=\"Hue\" type=\"curve\" hueOffset=\"30\">0 0 1 1</var>", kHue,
         [](ImageModVariable& x) { EXPECT_EQ(x.curve.hueOffset, 30.0f); }},
        {"<var name=\"Hue\" type=\"curve\" hueOffset=\"\">0 0 1 1</var>", kHue,
         [](ImageModVariable& x) { EXPECT_EQ(x.curve.hueOffset, 180.0f); }},
        {"<var name=\"Hue\" type=\"curve\" hueOffset=\"nan\">0 0 1 1</var>", kHue,
         [](ImageModVariable& x) { EXPECT_EQ(x.curve.hueOffset, 180.0f); }},
        // Fewer than two pairs keep the points but not the hue offset.
        {"<var name=\"Hue\" type=\"curve\" hueOffset=\"30\">0.2 0.3</var>", kHue,
         [](ImageModVariable& x) { EXPECT_EQ(x.curve.hueOffset, 30.0f); EXPECT_EQ(x.curve.points.numThings, 2); }},
        {"<var name=\"Hue\" type=\"curve\" hueOffset=\"-45.5\"></var>", kHue,
         [](ImageModVariable& x) { EXPECT_EQ(x.curve.hueOffset, -45.5f); }},
    };
    // Every case reads into a new result with its own mod, so one row cannot influence the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.var);
        ReadResult result;
        readText(everythingWith(std::string("    ") + c.var + "\n"), catalogue, result);
        ASSERT_TRUE(result.ok);
        ASSERT_EQ(result.mods.numThings, 1);
        c.check(*result.at(0).variables.theArray[c.index]);
    }
}

TEST(StyleDocument, CurvesOverTheLimitKeepTheirValue) {
    Catalogue catalogue;
    // The limit itself is accepted and one more pair is refused; the last size is far beyond both.
    for (int pairs : {kMaxStyleCurvePoints, kMaxStyleCurvePoints + 1, 100000}) {
        std::ostringstream text;
        // Writes x evenly spaced from 0 to 1 with a constant y. The division is done in double,
        // because with integers every x but the last would be 0.
        for (int i = 0; i < pairs; i++) text << (i / double(pairs - 1)) << " 0.5 ";
        ReadResult result;
        readText(everythingWith("<var name=\"Curve\" type=\"curve\">" + text.str() + "</var>"),
                 catalogue, result);
        ASSERT_TRUE(result.ok);
        // 3 is the number of points the constructor gives the curve, so a refused text leaves the
        // variable unchanged instead of cutting the list at the limit.
        int expected = pairs <= kMaxStyleCurvePoints ? pairs : 3;
        EXPECT_EQ(result.at(0).variables.theArray[kCurve]->curve.points.numThings, expected);
    }
}

TEST(StyleDocument, FreeAttributes) {
    Catalogue catalogue;
    ReadResult result;
    readText(everythingWith("    <attr name=\"a\">1</attr>\n    <attr name=\"b\">2</attr>\n"
                            "    <attr name=\"a\">3</attr>\n    <attr>4</attr>\n"
                            "    <other name=\"a\">5</other>\n"),
             catalogue, result);
    ASSERT_EQ(result.mods.numThings, 1);
    ImageMod& mod = result.at(0);
    // Five elements leave three attributes. The second "a" overwrites the first, the element
    // without a name is stored under an empty one, and the "other" element is passed over.
    ASSERT_EQ(mod.attrNames.numThings, 3);
    EXPECT_STREQ(mod.attrNames.theArray[0].c_str(), "a");
    EXPECT_STREQ(mod.attrValues.theArray[0].c_str(), "3");  // replaced in place
    EXPECT_STREQ(mod.attrValues.theArray[1].c_str(), "2");
    EXPECT_STREQ(mod.attrNames.theArray[2].c_str(), "");
    EXPECT_STREQ(mod.attrValues.theArray[2].c_str(), "4");
}

TEST(StyleDocument, PrototypesAndSubmods) {
    Catalogue catalogue;
    // Unknown names are skipped; a submod shadows the catalogue; the last of two submods wins.
    const std::string text =
        "<filter version=\"3\">\n"
        "  <mod name=\"Nobody\" version=\"1\" enabled=\"1\"></mod>\n"
        "  <mod version=\"1\"></mod>\n"
        "  <submod name=\"S\">\n"
        "    <mod name=\"X\"></mod>\n"
        "  </submod>\n"
        "  <submod name=\"S\">\n"
        "    <mod name=\"Set\"></mod>\n"
        "    <mod name=\"X\"></mod>\n"
        "  </submod>\n"
        "  <mod name=\"S\"><var name=\"Amount\" type=\"float\">0.4</var></mod>\n"
        "  <submod name=\"Set\"></submod>\n"
        "  <mod name=\"Set\"></mod>\n"
        "  <junk name=\"X\"></junk>\n"
        "</filter>\n";
    ReadResult result;
    readText(text, catalogue, result);
    ASSERT_TRUE(result.ok);
    // Four "mod" elements stand directly in the filter; the unknown name and the missing name are
    // skipped without making the read fail.
    ASSERT_EQ(result.mods.numThings, 2);
    auto* s = dynamic_cast<ImageModCompound*>(result.mods.theArray[0]);
    ASSERT_NE(s, nullptr);
    // The first definition of "S" has one sub-mod and the second has two, so the count tells which
    // one was used.
    EXPECT_EQ(s->subMods.numThings, 2);  // the second "S"
    EXPECT_FLOAT_EQ(s->variables.theArray[0]->value, 0.4f);
    auto* shadow = dynamic_cast<ImageModCompound*>(result.mods.theArray[1]);
    // The catalogue's "Set" is not a compound, so the cast succeeds only for a mod made from the
    // document's definition.
    ASSERT_NE(shadow, nullptr);  // the file's own "Set" shadows the catalogue's
    EXPECT_EQ(shadow->subMods.numThings, 0);
    // Both definitions of "S" and the one of "Set" are kept; the replaced "S" stays in the
    // registry and is deleted with it.
    EXPECT_EQ(result.registry.numThings, 3);
}

// Each text is parsed and written back, so the expected string shows the tree that was built. The
// reader keeps one current element: a start tag opens a child of it, an end tag closes it whatever
// name it bears, and a run of text replaces the text it had. In the self-closing case v is
// therefore still open when w arrives, and w becomes its child.
TEST(StyleDocument, TreeReaderQuirks) {
    struct Case {
        const char* what;
        const char* text;
        const char* expected;  // the tree written back
    };
    const Case cases[] = {
        {"text only for the current element", "<a>\n  <b>x y </b>\n  <c></c>\n</a>",
         "<a>\n  <b>x y </b>\n  <c></c>\n</a>\n"},
        {"a later run replaces the text", "<a>one<b></b>two</a>", "<a>\n  <b></b>\ntwo\n</a>\n"},
        {"self-closing tag stays open, stray quote", "<a><v x=\"1\"/><w></w></a>",
         "<a>\n  <v x=\"1&quot;\">\n    <w></w>\n  </v>\n</a>\n"},
        {"a name ending in / opens nothing", "<a><v/ x=\"1\"></a>", "<a x=\"1\"></a>\n"},
        {"end tags are not compared", "<a><b></c><d></d></x>", "<a>\n  <b></b>\n  <d></d>\n</a>\n"},
        {"too many end tags", "</a></a><b></b>", "<b></b>\n"},
        {"'>' in a run dropped except last", "<a>1>2></a>", "<a>12&gt;</a>\n"},
        {"'<' dropped inside a tag", "<a x=\"<1\">t</a>", "<a x=\"1\">t</a>\n"},
        {"entities decoded, '&' literal", "<a x=\"&quot;&lt;&gt;&amp;\">&lt;&amp;lt;</a>",
         "<a x=\"&quot;&lt;&gt;&amp;\">&lt;&amp;lt;</a>\n"},
        {"attribute without value", "<a x y=>t</a>", "<a x=\"\" y=\"\">t</a>\n"},
        {"quotes group blanks", "<a x=\"1 2\"\ty=\"3\"\n>t</a>", "<a x=\"1 2\" y=\"3\">t</a>\n"},
        {"unterminated tag", "<a x=\"1\"", "<a x=\"1\"></a>\n"},
        {"carriage returns", "<a>\r\n  <b>t</b>\r\n</a>\r\n", "<a>\n  <b>t</b>\n\r\n\n</a>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlNode document;
        std::string text(c.text);
        ASSERT_TRUE(readXmlText(text.data(), text.size(), document));
        EXPECT_EQ(written(document), c.expected);
    }
    // NUL bytes are dropped.
    const std::string withNul("<a x=\"1\0\">t\0u</a>", 17);
    // The string above is built with an explicit length of 17, since it would otherwise end at the
    // first of its two NULs. One stands in an attribute value and one in the text.
    XmlNode document;
    ASSERT_TRUE(readXmlText(withNul.data(), withNul.size(), document));
    EXPECT_EQ(written(document), "<a x=\"1\">tu</a>\n");
}

// Builds the expected output from nextToken alone and compares it with what the reader makes of
// the same tag, so both must keep the same rules for blanks and quotes.
TEST(StyleDocument, TagTokensFollowNextToken) {
    // The reader splits a tag the way GrowString::nextToken splits a text.
    const char* tags[] = {"mod name=\"Color Balance\" version=\"1\"", "v  a=\"x\"  b=\"y z\"\t\tc",
                          "t a=\"unbalanced b=c", "t \"a b\"=\"c\" d", "t a=\"1\"\"2 3\" e"};
    for (const char* tag : tags) {
        SCOPED_TRACE(tag);
        GrowString source(tag);
        GrowString name = GrowString::nextToken(source);
        std::string expected = std::string("<") + name.c_str();
        // The first token was the tag name; the rest are attributes. Trailing blanks can leave
        // characters but no token, and the break ends the loop in that case.
        while (source.length() > 0) {
            GrowString token = GrowString::nextToken(source);
            if (token.length() == 0) break;
            std::string t = token.c_str();
            size_t eq = t.find('=');
            std::string key = eq == std::string::npos ? t : t.substr(0, eq);
            // The first and last characters after '=' are dropped without a look at what they are,
            // and fewer than two give an empty value. For x="1"/ this removes the opening quote
            // and the slash and leaves 1 with a quote behind it, as in the self-closing case
            // above.
            std::string value = eq == std::string::npos || t.size() - eq - 1 < 2
                                    ? ""
                                    : t.substr(eq + 2, t.size() - eq - 3);
            XmlNode one;
            // The attribute is written through an element without a name, so that the expected
            // text gets its entities from the same writer as the real one.
            one.addChild("", "")->addAttribute(key.c_str(), value.c_str());
            std::string w = written(one);  // "< key=\"value\"></>" with entities
            // Takes the part between '<' and the first '>', which is a blank and the attribute. A
            // '>' inside the value has become an entity by then, so the first one found ends the
            // tag.
            expected += w.substr(1, w.find('>') - 1);
        }
        expected += "></" + std::string(name.c_str()) + ">\n";
        XmlNode document;
        // The tag is never closed in the input; the reader still keeps the element, and the writer
        // adds the end tag.
        std::string text = std::string("<") + tag + ">";
        ASSERT_TRUE(readXmlText(text.data(), text.size(), document));
        EXPECT_EQ(written(document), expected);
    }
}

TEST(StyleDocument, DocumentsThatHoldNoMods) {
    Catalogue catalogue;
    const std::string mod = "<mod name=\"Set\"></mod>";
    const char* texts[] = {
        "<?xml version=\"1.0\"?>\n<filter version=\"3\"><mod name=\"Set\"></mod></filter>",
        "<!-- comment -->\n<filter version=\"3\"><mod name=\"Set\"></mod></filter>",
        "<filters><mod name=\"Set\"></mod></filters>",
        "", "   \n\t", "just text", "<>", "<<<>>>",
    };
    // In the first two texts the prolog or the comment comes before the filter, so the filter is
    // not the first element, and "filters" is not an exact match. Only the number of mods is
    // checked, not whether the reading succeeded.
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ReadResult result;
        readText(text, catalogue, result);
        EXPECT_EQ(result.mods.numThings, 0);
    }
    // The first top-level element is the filter: later ones are not read.
    ReadResult two;
    readText("<filter></filter><filter>" + mod + "</filter>", catalogue, two);
    EXPECT_EQ(two.mods.numThings, 0);
}

TEST(StyleDocument, CarriageReturnsStillRead) {
    Catalogue catalogue;
    std::string text =
        "<filter version=\"3\">\r\n  <mod name=\"Everything\" version=\"2\" enabled=\"1\">\r\n"
        "    <var name=\"Loose\" type=\"float\">0.750000</var>\r\n  </mod>\r\n</filter>\r\n";
    ReadResult result;
    readText(text, catalogue, result);
    ASSERT_EQ(result.mods.numThings, 1);
    // The carriage returns lie in the text between the elements, so neither the structure nor the
    // value is affected by them.
    EXPECT_EQ(result.at(0).variables.theArray[kLoose]->value, 0.75f);
}

// ---- hostile documents ----------------------------------------------------------------------

TEST(StyleDocument, DeepNestingIsRejectedQuickly) {
    Catalogue catalogue;
    for (int depth : {kMaxStyleElementDepth, kMaxStyleElementDepth + 1, 200000}) {
        SCOPED_TRACE(depth);
        std::string text;
        // The elements are left open, so each one lies inside the one before and the depth equals
        // the number of tags.
        for (int i = 0; i < depth; i++) text += "<a>";
        XmlNode document;
        bool ok = readXmlText(text.data(), text.size(), document);
        EXPECT_EQ(ok, depth <= kMaxStyleElementDepth);
        // A refused text leaves the document without children and not with the part read so far.
        EXPECT_EQ(document.children.numThings, ok ? 1 : 0);
    }
    // Deep submods inside a filter: over the limit the style loads without mods.
    std::string nested = "<filter version=\"3\">";
    for (int i = 0; i < 100; i++) nested += "<submod name=\"S\">";
    nested += "<mod name=\"Set\"></mod>";
    ReadResult result;
    readText(nested, catalogue, result);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.mods.numThings, 0);
}

TEST(StyleDocument, CompoundNestingThroughPrototypesIsBounded) {
    Catalogue catalogue;
    // Every level clones the one before: nesting grows by one per submod while the elements
    // stay shallow.
    for (int levels : {kMaxStyleNesting - 1, kMaxStyleNesting + 5}) {
        SCOPED_TRACE(levels);
        std::string text = "<filter version=\"3\"><submod name=\"L0\"><mod name=\"Set\"></mod></submod>";
        for (int i = 1; i < levels; i++)
            text += "<submod name=\"L" + std::to_string(i) + "\"><mod name=\"L" +
                    std::to_string(i - 1) + "\"></mod></submod>";
        // Only the outermost compound is used in the filter, so a successful read gives exactly
        // one mod.
        text += "<mod name=\"L" + std::to_string(levels - 1) + "\"></mod></filter>";
        ReadResult result;
        readText(text, catalogue, result);
        EXPECT_EQ(result.ok, levels < kMaxStyleNesting);
        EXPECT_EQ(result.mods.numThings, result.ok ? 1 : 0);
    }
}

TEST(StyleDocument, DoublingSubmodChainsAreBounded) {
    Catalogue catalogue;
    // Level i holds two clones of level i - 1: 2^n mods from a few hundred bytes.
    // Four levels (4 x 8 mods and their compounds) are inside the cost budget.
    for (int levels : {4, 40}) {
        // D0 holds one "Set" and every further level doubles it: D3 holds 8 and brings 1 + 2 + 4 +
        // 8 = 15 compounds with it. With 40 levels the last one would hold 2 to the power of 39
        // mods.
        SCOPED_TRACE(levels);
        std::string text = "<filter version=\"3\"><submod name=\"D0\"><mod name=\"Set\"></mod></submod>";
        for (int i = 1; i < levels; i++) {
            std::string previous = "<mod name=\"D" + std::to_string(i - 1) + "\"></mod>";
            text += "<submod name=\"D" + std::to_string(i) + "\">" + previous + previous + "</submod>";
        }
        for (int k = 0; k < 4; k++) text += "<mod name=\"D" + std::to_string(levels - 1) + "\"></mod>";
        text += "</filter>";
        // A generous time limit: the long chain has to be refused before its clones are made,
        // since building them would take far longer and exhaust memory. The steady clock is not
        // affected by changes of the system time.
        auto start = std::chrono::steady_clock::now();
        ReadResult result;
        readText(text, catalogue, result);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 10.0);
        if (levels == 4) {
            ASSERT_TRUE(result.ok);
            EXPECT_EQ(result.mods.numThings, 4);
        } else {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.mods.numThings, 0);
        }
    }
}

// The cost budget: many mods, or a few whose margins reach far, are refused though they are inside
// every count limit; a compound's clones cost their sub-mods each time.
TEST(StyleDocument, DocumentsOverTheCostBudgetAreRefused) {
    // A prototype list of its own, because the cost cases need a mod whose margin can be set from
    // the document.
    GrowArray<ImageMod*> prototypes;
    prototypes.push(new ImageMod("X", ""));
    prototypes.push(new testmods::MarginMod(0, "Margin"));
    const long long plain = kStyleCostAdjustment;
    auto mods = [](const char* element, long long count) {
        std::string text;
        for (long long i = 0; i < count; i++) text += element;
        return text;
    };
    const std::string margin = "<mod name=\"Margin\"><var name=\"Margin\" type=\"float\">40</var></mod>";
    // Cost of one Margin mod at 40: the basic cost, the margin itself and its square divided by
    // the constant, rounded down by the integer division. It has to agree with the reader's
    // calculation, or the counts below miss the limit.
    const long long marginCost = plain + 40 + 40 * 40 / kStyleCostTouchedPerPoint;
    const std::string compound = "<submod name=\"S\"><mod name=\"X\"></mod><mod name=\"X\"></mod></submod>";
    struct Case {
        std::string body;
        bool ok;
    };
    // Dividing the budget by the cost of one mod and rounding down gives the largest count that
    // fits; one more must be refused. The definition of S costs nothing by itself, only its clones
    // do. A margin of 1e9 has the square 1e18, which is beyond 32 bits, so the sum needs a wider
    // type.
    const Case cases[] = {
        {mods("<mod name=\"X\"></mod>", kMaxStyleCost / plain), true},
        {mods("<mod name=\"X\"></mod>", kMaxStyleCost / plain + 1), false},
        {mods(margin.c_str(), kMaxStyleCost / marginCost), true},
        {mods(margin.c_str(), kMaxStyleCost / marginCost + 1), false},
        // Each clone of S costs its blend and two X.
        {compound + mods("<mod name=\"S\"></mod>", kMaxStyleCost / (kStyleCostCompound + 2 * plain)), true},
        {compound + mods("<mod name=\"S\"></mod>", kMaxStyleCost / (kStyleCostCompound + 2 * plain) + 1), false},
        // A margin no picture could need is bounded like any other.
        {"<mod name=\"Margin\"><var name=\"Margin\" type=\"float\">1e9</var></mod>", false},
    };
    for (const Case& c : cases) {
        // Some bodies repeat an element many times, so only the beginning is shown when a case
        // fails.
        SCOPED_TRACE(c.body.substr(0, 120));
        XmlNode document;
        const std::string text = "<filter version=\"3\">" + c.body + "</filter>";
        ASSERT_TRUE(readXmlText(text.data(), text.size(), document));
        GrowArray<ImageMod*> output, registry;
        EXPECT_EQ(readModsXml(output, document.children.theArray[0], registry, prototypes), c.ok);
        // For an accepted document the cost counted over the finished mods must agree with the
        // limit the reader applied while building them.
        if (c.ok) EXPECT_LE(styleCostOf(output), kMaxStyleCost);
        else EXPECT_EQ(output.numThings, 0);
        deleteModList(output);
        // The registry is deleted in the refused cases too, since definitions may have been stored
        // in it before the budget ran out.
        deleteModList(registry);
    }
    deleteModList(prototypes);
}

TEST(StyleDocument, TooManyElementsOrBytes) {
    std::string many;
    // The loop runs up to and including the limit, which makes one element too many. They stand
    // side by side, so the depth limit plays no part.
    for (int i = 0; i <= kMaxStyleElements; i++) many += "<a></a>";
    XmlNode document;
    EXPECT_FALSE(readXmlText(many.data(), many.size(), document));
    EXPECT_EQ(document.children.numThings, 0);
    std::string attributes = "<a";
    // Attributes without a value, again one more than allowed, all in a single tag.
    for (int i = 0; i <= kMaxStyleAttributes; i++) attributes += " x";
    attributes += ">";
    EXPECT_FALSE(readXmlText(attributes.data(), attributes.size(), document));
    // Only blanks, so nothing but the size, one byte over the limit, can be the reason for the
    // refusal.
    std::string big(kMaxStyleDocumentBytes + 1, ' ');
    EXPECT_FALSE(readXmlText(big.data(), big.size(), document));
}

TEST(StyleDocument, MangledDocumentsReadSafely) {
    // Random edits of a real document: every result reads, builds and writes without fault.
    Catalogue catalogue;
    EverythingMod mod;
    ImageModCompound style("S");
    style.addSubMod(new testmods::SetValueMod(1.0f, "Set"));
    GrowArray<ImageMod*> list;
    list.push(&mod);
    list.push(&style);
    const std::string original = documentOf(list);
    // Both mods live on the stack, so the list just forgets them and does not delete them.
    list.numThings = 0;
    const char pieces[] = "<>\"=/ \n\r\t&;0.5e9nanfiltermodsubmodvarattr";
    // A fixed start value, so the edits do not depend on the time of the run.
    unsigned seed = 12345;
    // A simple linear generator. Unsigned arithmetic wraps around by definition, and the lowest 8
    // bits are shifted away because they repeat in very short cycles with this kind of generator.
    // The comma first updates seed and then yields 24 bits of it.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffffff; };
    for (int round = 0; round < 3000; round++) {
        std::string text = original;
        int edits = 1 + next() % 8;
        // Stops when an edit has removed everything, since the remainder by a size of 0 is
        // undefined.
        for (int e = 0; e < edits && !text.empty(); e++) {
            size_t at = next() % text.size();
            switch (next() % 4) {
            // The array also holds the closing NUL of the literal, and the - 1 keeps it out of the
            // choice. Most of the pieces are characters with a meaning in the format or letters of
            // its names and numbers.
            case 0: text.insert(at, 1, pieces[next() % (sizeof pieces - 1)]); break;
            case 1: text.erase(at, 1 + next() % 8); break;
            case 2: text.insert(at, text.substr(next() % text.size(), next() % 64)); break;
            default: text[at] = static_cast<char>(next() % 256); break;
            }
        }
        ReadResult result;
        readText(text, catalogue, result);
        // Whether the read succeeded is not asked, since an edited text may rightly be refused.
        // Whatever mods it did produce must keep the rules for values: finite numbers, a full
        // table and at least two points.
        for (int i = 0; i < result.mods.numThings; i++) {
            ImageMod& m = result.at(i);
            for (int v = 0; v < m.variables.numThings; v++) {
                const ImageModVariable& x = *m.variables.theArray[v];
                ASSERT_TRUE(std::isfinite(x.value));
                ASSERT_TRUE(std::isfinite(x.curve.hueOffset));
                ASSERT_EQ(x.curve.table.numThings, 256);
                ASSERT_GE(x.curve.points.numThings, 2);
            }
        }
        // The text is thrown away; the point is that writing gets through every mod that was read.
        documentOf(result.mods);
    }
}

// ---- files ------------------------------------------------------------------------------------

class StyleFiles : public ::testing::Test {
protected:
    // Counts what lies in the scratch folder, which shows whether a write left a temporary file
    // behind.
    size_t entries() { return testsupport::listFolder(dir).size(); }
    // Must be declared before dir: members are initialised in this order, and dir asks the folder
    // for its path. Every test gets a new fixture object and with it a folder object of its own.
    testsupport::ScratchFolder scratch{"vv-documents"};
    const std::string dir = scratch.path();
};

TEST_F(StyleFiles, WriteAndReadBack) {
    Catalogue catalogue;
    GrowArray<ImageMod*> mods;
    mods.push(new testmods::SetValueMod(12.0f, "Set"));
    ImageModCompound* style = new ImageModCompound("S");
    style->addSubMod(new ImageMod("X", ""));
    mods.push(style);
    const std::string path = dir + "/Mine.pvf";
    {
        std::ofstream old(path);
        // The file exists before the write, so the test covers replacing; the braces close the
        // stream first.
        old << "old contents";
    }
    ASSERT_TRUE(writeStyleFile(path.c_str(), mods));
    EXPECT_EQ(testsupport::readFile(path), documentOf(mods));
    EXPECT_EQ(entries(), 1u);  // no temporary left behind
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask can only be read by setting it, so it is set to 0 and put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // The finished file has the mode of any newly created one, for example 0644 with a mask of
    // 022, and not a narrower one from a temporary file.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

    GrowArray<ImageMod*> back;
    ASSERT_TRUE(readStyleFile(path.c_str(), back, catalogue.list));
    ASSERT_EQ(back.numThings, 2);
    // equals compares type and values of separate objects; the mods read back are new ones and
    // need their own deletion below.
    EXPECT_TRUE(back.theArray[0]->equals(*mods.theArray[0]));
    EXPECT_TRUE(back.theArray[1]->equals(*mods.theArray[1]));
    deleteModList(back);
    deleteModList(mods);
}

TEST_F(StyleFiles, FailedWritesReportAndKeepTheOldFile) {
    GrowArray<ImageMod*> mods;
    mods.push(new ImageMod("X", ""));
    // The folder does not exist.
    EXPECT_FALSE(writeStyleFile((dir + "/missing/a.pvf").c_str(), mods));
    // The target is a folder with contents: the rename fails, the folder stays.
    std::filesystem::create_directory(dir + "/taken.pvf");
    // The entry inside matters: a file cannot be renamed over a folder, and the check below shows
    // that the folder was not emptied either.
    std::ofstream(dir + "/taken.pvf/keep") << "x";
    EXPECT_FALSE(writeStyleFile((dir + "/taken.pvf").c_str(), mods));
    EXPECT_TRUE(std::filesystem::exists(dir + "/taken.pvf/keep"));
    // Only the folder itself is counted, so the failed writes left no temporary file next to it.
    EXPECT_EQ(entries(), 1u);
    EXPECT_FALSE(writeStyleFile("", mods));

    // The device fills up while writing: the old file stays whole.
    const std::string path = dir + "/full.pvf";
    ASSERT_TRUE(writeStyleFile(path.c_str(), mods));
    const std::string before = testsupport::readFile(path);
    GrowArray<ImageMod*> many;
    // Each of these mods takes a line of 47 bytes, about 94,000 in all, which is well over the
    // limit of 4096 set below.
    for (int i = 0; i < 2000; i++) many.push(new ImageMod("X", ""));
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, and so the process may raise the soft
    // one again afterwards.
    small.rlim_cur = 4096;
    // Passing the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that writeStyleFile can report.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool wrote = writeStyleFile(path.c_str(), many);
    // The limit holds for the whole process, so it is lifted before any result is checked or
    // another file is touched.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(testsupport::readFile(path), before);
    // The folder "taken.pvf" and the old "full.pvf"; the part written before the failure has been
    // removed.
    EXPECT_EQ(entries(), 2u);
    deleteModList(many);
    deleteModList(mods);
}

TEST_F(StyleFiles, UnreadableFiles) {
    Catalogue catalogue;
    XmlNode document;
    // Left over from an earlier use: a failed read must clear the tree, or the caller could take
    // the old element for the contents of the file.
    document.addChild("stale", "");
    EXPECT_FALSE(readXmlTree((dir + "/none.pvf").c_str(), document));
    EXPECT_EQ(document.children.numThings, 0);
    // On Linux a folder can be opened for reading and only the read itself fails, so checking the
    // open alone would not be enough.
    EXPECT_FALSE(readXmlTree(dir.c_str(), document));  // a folder
    GrowArray<ImageMod*> mods;
    EXPECT_FALSE(readStyleFile((dir + "/none.pvf").c_str(), mods, catalogue.list));
    EXPECT_EQ(mods.numThings, 0);
    // Over the size limit.
    {
        std::ofstream big(dir + "/big.pvf", std::ios::binary);
        std::string block(1 << 20, ' ');
        // Running up to and including the quotient writes one block more than fits into the limit,
        // so the file is over it whether or not the limit is a multiple of the block size.
        for (size_t i = 0; i <= kMaxStyleDocumentBytes / block.size(); i++) big << block;
    }
    EXPECT_FALSE(readXmlTree((dir + "/big.pvf").c_str(), document));
}

}  // namespace
