// Properties every tone and colour adjustment of the catalogue must have: the class table (of
// every adjustment class), neutral strength leaves a tile bit-identical, hostile parameter values
// give finite samples, tiled and threaded renders agree with the whole-picture apply, copies
// compare equal, and a style document restores the mod.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ImageModderMulti.h"
#include "engine/StyleDocument.h"
#include "base/TilePool.h"
#include "AdjustmentCases.h"
#include "SampleChecks.h"

using namespace adjcases;

namespace {

// Looks up the catalogue prototype by type name and hands the caller a new instance to own, so
// tests never alter the shared prototype. An unknown name is recorded as a failure, but EXPECT
// does not stop the function, and the result is then an empty pointer.
std::unique_ptr<ImageMod> freshMod(const Case& c) {
    const ImageMod* proto = prototype(c.typeName);
    EXPECT_NE(proto, nullptr) << c.typeName;
    return std::unique_ptr<ImageMod>(proto ? proto->newInstance() : nullptr);
}

using testsupport::toByte;

// Builds the byte picture from the float test tile. The cast drops the fraction, so 100.7 becomes
// 100, and it is only defined while the tile's samples stay within 0 to 255.
void fillPicture(FlexImage<unsigned char>& picture, int width, int height) {
    FlexImage<float> tile;
    fillTestTile(tile, width, height);
    picture.resize(width, height, 3);
    for (size_t i = 0; i < tile.sampleCount(); i++)
        picture.data[i] = static_cast<unsigned char>(tile.data[i]);
}

// Values a float variable may take from a style document: hostile numbers clamped by its hard
// limits where its flags say so.
std::vector<float> hostileFloats(const ImageModVariable& v) {
    // The variable's own min and max are in the list, so both ends of its range are tried even
    // when no flag clamps to them.
    std::vector<float> raw = {0.0f, -1.0f, -1e6f, 1e6f, 1e30f, -1e30f, 0.5f, 1.0f, 1.99999f,
                              2.0f, 254.95f, 255.0f, v.min, v.max, 1e-30f};
    std::vector<float> out;
    for (float x : raw) {
        // Each end is held only when its own flag is set. With min 0, max 100 and both flags,
        // -1e30 becomes 0 and 1e30 becomes 100; with clampMin alone, 1e30 passes through
        // unchanged. Values that become equal are kept, so the result has 15 entries in every
        // case.
        if (v.clampMin && x < v.min) x = v.min;
        if (v.clampMax && x > v.max) x = v.max;
        out.push_back(x);
    }
    return out;
}

// Read as x y pairs, these give heights outside 0..1, points out of x order (0.8 before 0.3), two
// points sharing one x (a zero-width segment), extreme heights, and a curve of a single point.
const char* const kHostileCurves[] = {
    "0 1.5 1 1.5", "0 -0.5 1 -0.5", "0 0 0.5 1.5 1 0", "0 0 0.8 0.2 0.3 0.9 1 1",
    "0 1 0 0 1 1 1 0", "0 1e6 1 -1e6", "0.5 0.5"};

// Black, white and grey have equal channels, so a division by the spread between channels would
// meet zero. The last two colours have channels outside 0..255, and the first is zero in alpha as
// well.
const ColorRGBA kHostileColors[] = {{0, 0, 0, 0},          {255, 255, 255, 255}, {0, 0, 0, 255},
                                    {127.5f, 127.5f, 127.5f, 255}, {1e6f, -1e6f, 0, 255},
                                    {-50, 300, 128, 255}};

// Every hostile setting of one variable, each applied to a fresh copy of base.
void forEachHostileSetting(const ImageMod& base, int index,
                           const std::function<void(ImageMod&, const std::string&)>& run) {
    // A reference into base, so run must leave base alone and work only on the copy it is given.
    const ImageModVariable& v = *base.variables.theArray[index];
    // A new clone for each setting means one variable differs from base at a time, and one hostile
    // value cannot hide or cause the failure of the next.
    auto fresh = [&]() {
        std::unique_ptr<ImageMod> m(cloneMod(base));
        return m;
    };
    switch (v.kind) {
        case kVariableFloat:
            for (float x : hostileFloats(v)) {
                auto m = fresh();
                var(*m, index).value = x;
                // std::to_string prints six decimals, so 0 and 1e-30 both appear as "value
                // 0.000000" in a failure message.
                run(*m, "value " + std::to_string(x));
            }
            break;
        case kVariableCurve:
            for (const char* text : kHostileCurves) {
                // Every curve meets every offset: 7 curves times 5 offsets make 35 runs for one
                // curve variable.
                for (float offset : {180.0f, 0.0f, 540.0f, 1e6f, -1e6f}) {
                    auto m = fresh();
                    var(*m, index).curve.assign(curveFromText(text));
                    // Set after assign, so the loop's offset is the one in force whatever offset
                    // the parsed curve brought with it.
                    var(*m, index).curve.hueOffset = offset;
                    run(*m, std::string("curve ") + text + " offset " + std::to_string(offset));
                }
            }
            break;
        case kVariableColor:
            for (const ColorRGBA& color : kHostileColors) {
                auto m = fresh();
                var(*m, index).color = color;
                run(*m, "colour " + std::to_string(color.r) + "," + std::to_string(color.g) + "," +
                            std::to_string(color.b) + "," + std::to_string(color.a));
            }
            break;
        case kVariableChoice:
            // Goes one below the valid indices and two beyond them. With 3 options, valid from 0
            // to 2, it tries -1, 0, 1, 2, 3 and 4.
            for (int choice = -1; choice <= v.options.numThings + 1; choice++) {
                auto m = fresh();
                var(*m, index).choiceIndex = choice;
                run(*m, "choice " + std::to_string(choice));
            }
            break;
        // A variable of another kind gets no runs, so a new kind needs its own case here before
        // the hostile test covers it.
        default:
            break;
    }
}

}  // namespace

// Finds each case in the prototype list by type name and requires its position to lie strictly
// after the previous one. Positions 3, 5, 4 fail at the third case, and a case listed twice fails
// too, because its position does not grow.
TEST(AdjustmentCatalogue, HoldsTheToneAndColourAdjustmentsInOrder) {
    const GrowArray<ImageMod*>& all = allModPrototypes();
    int last = -1;
    for (const Case& c : cases()) {
        int found = -1;
        for (int i = 0; i < all.numThings; i++)
            if (all.theArray[i]->typeName.equals(GrowString(c.typeName))) {
                found = i;
                break;
            }
        // Must stop the test, since found indexes the prototype list below and would be -1 for a
        // missing type.
        ASSERT_GE(found, 0) << c.typeName;
        EXPECT_GT(found, last) << c.typeName << " is out of catalogue order";
        last = found;
        EXPECT_EQ(all.theArray[found]->getModKind(), kModAdjustment);
        // A margin of 0 means the adjustment asks for no pixels around its tile, which is what
        // lets a tiled render equal one apply over the whole picture.
        EXPECT_EQ(all.theArray[found]->getTileMargin(4000, 3000, 1.0f), 0);
    }
}

// Every adjustment class of the one class table, as newInstance() makes it from the catalogue
// prototype; the table's tone and colour rows are exactly the cases above. The catalogue order
// of the rows is checked by NeighbourhoodCatalogue.ClassTableAndCatalogueOrder.
TEST(AdjustmentCatalogue, ClassTable) {
    size_t toneAndColourRows = 0;
    for (const ClassRow& row : classTable()) {
        SCOPED_TRACE(row.type);
        const ImageMod* proto = prototype(row.type);
        ASSERT_NE(proto, nullptr);
        std::unique_ptr<ImageMod> mod(proto->newInstance());
        EXPECT_STREQ(mod->typeName.c_str(), row.type);
        EXPECT_STREQ(mod->displayName.c_str(), row.display);
        EXPECT_EQ(mod->version, row.version);
        EXPECT_EQ(mod->getModKind(), kModAdjustment);
        EXPECT_GT(mod->description.length(), 10);
        // Joining the names into one string checks their number, spelling and order together.
        // Order matters because the tests here address variables by index.
        std::string names;
        for (int i = 0; i < mod->variables.numThings; i++)
            names += (i ? ", " : "") + std::string(mod->variables.theArray[i]->name.c_str());
        EXPECT_EQ(names, row.variables);
        // The stored snapshot equals the current list after construction.
        ASSERT_EQ(mod->storedVariables.numThings, mod->variables.numThings);
        ASSERT_EQ(mod->previewVariables.numThings, mod->variables.numThings);
        for (int i = 0; i < mod->variables.numThings; i++) {
            const ImageModVariable& cur = *mod->variables.theArray[i];
            const ImageModVariable& st = *mod->storedVariables.theArray[i];
            EXPECT_TRUE(cur.equals(st)) << cur.name.c_str();
            // These fields are compared one by one, so the check does not depend on whether equals
            // looks at them.
            EXPECT_EQ(cur.showScaled, st.showScaled);
            EXPECT_EQ(cur.displayMax, st.displayMax);
            EXPECT_EQ(cur.subtype, st.subtype);
            EXPECT_EQ(cur.visible, st.visible);
        }
        if (row.toneAndColour) {
            toneAndColourRows++;
            bool hasCase = false;
            for (const Case& c : cases())
                if (std::string(c.typeName) == row.type) hasCase = true;
            EXPECT_TRUE(hasCase) << "a tone and colour class without a case";
        }
    }
    // The loop shows that each marked row has a case; the equal count catches the reverse. With 3
    // marked rows and 4 cases every row finds its case, yet 4 differs from 3.
    EXPECT_EQ(cases().size(), toneAndColourRows);
}

TEST(AdjustmentCatalogue, NeutralStrengthLeavesTheTileBitIdentical) {
    for (const Case& c : cases()) {
        for (int version : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(std::string(c.typeName) + " version " + std::to_string(version));
            auto mod = freshMod(c);
            ASSERT_TRUE(mod);
            // Version 0 in the list stands for the version the new instance already has; the other
            // numbers replace it.
            if (version) mod->version = version;
            c.typical(*mod);
            // Applied after the typical settings, so the neutral strength alone has to cancel the
            // adjustment while the other variables keep their typical values.
            c.neutral(*mod);
            EXPECT_TRUE(neutralLeavesTilesUnchanged(*mod, nullptr));
        }
    }
}

TEST(AdjustmentCatalogue, TypicalStrengthChangesThePicture) {
    // The typical settings of the other tests really act, so their checks are not vacuous.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.typeName);
        auto mod = freshMod(c);
        c.typical(*mod);
        FlexImage<float> tile, before;
        fillTestTile(tile, 23, 9);
        // The copy has to be taken before apply, which writes its result into the tile itself.
        copyImage(before, tile, true);
        mod->apply(&tile, nullptr);
        EXPECT_FALSE(sameSamples(tile, before));
    }
}

TEST(AdjustmentCatalogue, HostileValuesGiveFiniteSamples) {
    for (const Case& c : cases()) {
        // Two starting points are used because a hostile value may do little while the strength is
        // at its default. The typical settings are known to act from
        // TypicalStrengthChangesThePicture.
        auto defaults = freshMod(c);
        auto typical = freshMod(c);
        c.typical(*typical);
        for (ImageMod* base : {defaults.get(), typical.get()}) {
            for (int version : {1, 2, 3, 4, 5}) {
                // Set on the base before the hostile settings are made, as each of them starts
                // from a clone of it.
                base->version = version;
                for (int index = 0; index < base->variables.numThings; index++) {
                    forEachHostileSetting(*base, index, [&](ImageMod& mod, const std::string& what) {
                        FlexImage<float> tile;
                        fillTestTile(tile, 19, 14);
                        mod.apply(&tile, nullptr);
                        EXPECT_TRUE(allFinite(tile))
                            << c.typeName << " version " << version << " variable " << index
                            << " " << what;
                    });
                }
            }
        }
    }
}

TEST(AdjustmentCatalogue, TiledRendersMatchTheWholePictureForOneAndEightThreads) {
    const int width = 97, height = 61;
    // Every case at its typical setting, and once more with each option of each choice.
    std::vector<std::pair<std::unique_ptr<ImageMod>, std::string>> configs;
    for (const Case& c : cases()) {
        auto typical = freshMod(c);
        c.typical(*typical);
        for (int index = 0; index < typical->variables.numThings; index++) {
            const ImageModVariable& v = var(*typical, index);
            if (v.kind != kVariableChoice) continue;
            // Option 0 gets no configuration of its own; it is covered where the typical settings,
            // added after this loop, select it.
            for (int option = 1; option < v.options.numThings; option++) {
                std::unique_ptr<ImageMod> m(cloneMod(*typical));
                var(*m, index).choiceIndex = option;
                configs.emplace_back(std::move(m), std::string(c.typeName) + " option " + std::to_string(option));
            }
        }
        // Moved only after the loop, which still clones typical and holds a reference to one of
        // its variables.
        configs.emplace_back(std::move(typical), c.typeName);
    }
    for (auto& [mod, what] : configs) {
        SCOPED_TRACE(what);
        // Whole picture, no context.
        FlexImage<unsigned char> original;
        fillPicture(original, width, height);
        FlexImage<float> whole;
        whole.resize(width, height, 3);
        // The floats come from the byte picture, not from the test tile, so both paths start from
        // the same whole numbers. A fraction kept on one side only could change the final
        // rounding.
        for (size_t i = 0; i < whole.sampleCount(); i++) whole.data[i] = original.data[i];
        mod->apply(&whole, nullptr);
        std::vector<unsigned char> expected(whole.sampleCount());
        for (size_t i = 0; i < whole.sampleCount(); i++) expected[i] = toByte(whole.data[i]);

        GrowArray<ImageMod*> list;
        // The list only borrows the pointer; configs keeps ownership. The same object serves the
        // whole-picture apply and both renders, so an apply that left state behind could show up
        // as a difference.
        list.push(mod.get());
        for (int threads : {1, 8}) {
            setTilePoolThreads(threads);
            FlexImage<unsigned char> picture;
            // Filled again for each thread count, because render overwrites the picture with its
            // result.
            fillPicture(picture, width, height);
            ImageModderMulti renderer(false, false, 16, 0.5f);
            renderer.render(list, &picture, 0, 0);
            // Compares all 97 x 61 x 3 = 17751 bytes with no tolerance, so a single sample off by
            // one level fails.
            EXPECT_EQ(std::memcmp(picture.data, expected.data(), expected.size()), 0)
                << threads << " threads";
        }
        // The thread count is set outside any renderer and would otherwise stay at 8 for the code
        // that runs next.
        setTilePoolThreads(0);
    }
}

TEST(AdjustmentCatalogue, CopiesCompareEqualAndRenderAlike) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.typeName);
        auto mod = freshMod(c);
        c.typical(*mod);
        // Set before the copy is made, so the version check below shows that the copy follows the
        // source's version.
        mod->version = 1;
        std::unique_ptr<ImageMod> copy(mod->newInstance());
        copy->copyFrom(*mod);
        EXPECT_TRUE(copy->equals(*mod));
        // Asked in both directions, since each object runs its own equals and one could accept
        // what the other rejects.
        EXPECT_TRUE(mod->equals(*copy));
        EXPECT_EQ(copy->version, 1);
        FlexImage<float> a, b;
        fillTestTile(a, 17, 11);
        fillTestTile(b, 17, 11);
        mod->apply(&a, nullptr);
        copy->apply(&b, nullptr);
        EXPECT_TRUE(sameSamples(a, b));
        // A change of a compared value breaks the equality.
        if (var(*copy, 0).kind == kVariableFloat) {
            // 0.125 is exact in binary, so 1.5 becomes exactly 1.625 and the change is not lost to
            // rounding at ordinary values. Mods whose first variable is not a float skip this
            // check.
            var(*copy, 0).value += 0.125f;
            EXPECT_FALSE(copy->equals(*mod));
        }
    }
}

TEST(AdjustmentCatalogue, StyleDocumentRestoresTheMod) {
    for (const Case& c : cases()) {
        for (int version : {0, 1, 3}) {
            SCOPED_TRACE(std::string(c.typeName) + " version " + std::to_string(version));
            auto mod = freshMod(c);
            c.typical(*mod);
            // As above, 0 keeps the instance's own version, so the document is tried with that one
            // and with two set explicitly.
            if (version) mod->version = version;
            expectStyleDocumentRestores(*mod, 13, 7);
        }
    }
}

TEST(AdjustmentCatalogue, PreviewValues) {
    // Preview copies differ from the current ones exactly where a preview value is given.
    struct FloatPreview {
        const char* type;
        int index;
        float value;
    };
    // Lists only the previews that differ, keyed by type name and variable index. A float without
    // a row must preview its current value, so a new preview value needs a row here.
    const FloatPreview floats[] = {
        {"Exposure", 0, 1.5f},   {"Contrast", 0, 1.5f},     {"Saturation", 0, 1.5f},
        {"Luminance Contrast", 0, 1.5f}, {"Shadows", 0, 1.75f}, {"Highlights", 0, 0.25f},
        {"Brightness", 0, 1.5f}, {"Colorize Temperature", 0, 0.2f}, {"Split Tone", 0, 1.0f},
        {"Color Balance", 1, 127.0f}, {"Gamma", 0, 1.5f},   {"Multi Tool", 0, 60.0f},
        {"Multi Tool", 1, 60.0f}, {"Multi Tool", 2, 60.0f}, {"Tint", 0, 0.5f},
        {"Colorize", 0, 0.5f},   {"Color Filter", 0, 0.5f}, {"Dye", 0, 0.5f},
        {"Contrast Saturation", 0, 1.5f},
    };
    struct ColorPreview {
        const char* type;
        int index;
        ColorRGBA color;
    };
    const ColorPreview colors[] = {
        {"Colorize Curve", 1, {127, 63, 0, 255}},
        {"Color Correction", 1, {195.96164f, 218.00476f, 244.14894f, 255}},
        {"Color Correction", 2, {240.15872f, 208.20779f, 199.07895f, 255}},
        {"Color Correction", 3, {239.65714f, 240.15872f, 208.55891f, 255}},
        {"RGB Swap", 0, {255, 61.965008f, 0, 255}},
        {"RGB Swap", 1, {22.949917f, 255, 0, 255}},
        {"RGB Swap", 2, {0, 13.770218f, 255, 255}},
    };
    struct CurvePreview {
        const char* type;
        int index;
        float x1, y1;  // the second control point of the preview curve
    };
    const CurvePreview curves[] = {
        {"Tone Curve", 1, 0.130435f, 0.069565f}, {"RGB Curve", 1, 0.130435f, 0.069565f},
        {"Curves", 1, 0.130435f, 0.069565f},     {"RGB Curves", 0, 0.049451f, 0.211538f},
        {"RGB Curves", 1, 0.193989f, 0.150273f}, {"RGB Curves", 2, 0.137978f, 0.386612f},
    };
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.typeName);
        auto mod = freshMod(c);
        for (int i = 0; i < mod->variables.numThings; i++) {
            const ImageModVariable& cur = *mod->variables.theArray[i];
            const ImageModVariable& pre = *mod->previewVariables.theArray[i];
            // Checked first because the branch below is chosen by the current variable's kind and
            // then reads the same fields from the preview.
            EXPECT_EQ(cur.kind, pre.kind);
            EXPECT_TRUE(cur.name.equals(pre.name));
            if (cur.kind == kVariableFloat) {
                float expected = cur.value;
                // Starts from the current value and lets a matching row replace it. For "Multi
                // Tool", indices 0, 1 and 2 expect 60, and any other index expects its own current
                // value.
                for (const FloatPreview& f : floats)
                    if (std::string(f.type) == c.typeName && f.index == i) expected = f.value;
                EXPECT_EQ(pre.value, expected) << cur.name.c_str();
            } else if (cur.kind == kVariableColor) {
                ColorRGBA expected = cur.color;
                for (const ColorPreview& p : colors)
                    if (std::string(p.type) == c.typeName && p.index == i) expected = p.color;
                EXPECT_EQ(pre.color.r, expected.r) << cur.name.c_str();
                EXPECT_EQ(pre.color.g, expected.g) << cur.name.c_str();
                EXPECT_EQ(pre.color.b, expected.b) << cur.name.c_str();
                EXPECT_EQ(pre.color.a, expected.a) << cur.name.c_str();
            } else if (cur.kind == kVariableCurve) {
                bool listed = false;
                for (const CurvePreview& p : curves) {
                    if (std::string(p.type) != c.typeName || p.index != i) continue;
                    listed = true;
                    // Stops the test on a wrong count before the second point is read from the
                    // array.
                    ASSERT_EQ(pre.curve.points.numThings, 4);
                    EXPECT_EQ(pre.curve.points.theArray[1].x, p.x1);
                    EXPECT_EQ(pre.curve.points.theArray[1].y, p.y1);
                }
                // Without a row the preview curve must equal the current one point by point; the
                // count is asserted first so the loop cannot run past the shorter list.
                if (!listed) {
                    ASSERT_EQ(pre.curve.points.numThings, cur.curve.points.numThings);
                    for (int k = 0; k < cur.curve.points.numThings; k++) {
                        EXPECT_EQ(pre.curve.points.theArray[k].x, cur.curve.points.theArray[k].x);
                        EXPECT_EQ(pre.curve.points.theArray[k].y, cur.curve.points.theArray[k].y);
                    }
                }
            } else if (cur.kind == kVariableChoice) {
                // Choices have no preview table: the preview must select the same option as the
                // current variable.
                EXPECT_EQ(pre.choiceIndex, cur.choiceIndex);
                EXPECT_EQ(pre.options.numThings, cur.options.numThings);
            }
        }
    }
}
