// Properties every neighbourhood, position and output adjustment of the catalogue must have: the
// class table's catalogue order, neutral strength leaves a tile bit-identical, hostile values give
// finite samples, renders with tiles of 64, 100 and 256 give the bytes of one whole-picture tile
// (odd sizes, insets and 12-megapixel pictures included), 1 and 8 threads agree, copies compare
// equal and a style document restores the mod.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "NeighbourhoodCases.h"
#include "SampleChecks.h"
#include "engine/ImageModderMulti.h"
#include "engine/StyleDocument.h"
#include "base/TilePool.h"

using adjcases::allFinite;
using adjcases::ClassRow;
using adjcases::classTable;
using adjcases::expectStyleDocumentRestores;
using adjcases::fillTestTile;
using adjcases::neutralLeavesTilesUnchanged;
using adjcases::prototype;
using adjcases::sameSamples;
using nbcases::Case;
using nbcases::cases;

namespace {

// Makes a new object from the catalogue's prototype, which itself stays unchanged; the caller owns
// the result. An unknown name records a failure and gives null, but does not stop the test, so
// callers that want to stop must assert on the pointer themselves.
std::unique_ptr<ImageMod> freshMod(const char* typeName) {
    const ImageMod* proto = prototype(typeName);
    EXPECT_NE(proto, nullptr) << typeName;
    return std::unique_ptr<ImageMod>(proto ? proto->newInstance() : nullptr);
}

// A photo-like picture: smooth gradients with texture, so blurs and grain have something to act
// on everywhere.
void fillPicture(FlexImage<unsigned char>& picture, int width, int height) {
    picture.resize(width, height, 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char* p = picture.data + (static_cast<size_t>(y) * width + x) * 3;
            // The ramps run from 0 at the first column or row to 255 at the last. Width and height
            // must be at least 2, since the divisors are width - 1 and height - 1.
            p[0] = static_cast<unsigned char>((x * 255) / (width - 1));
            p[1] = static_cast<unsigned char>((y * 255) / (height - 1));
            // Blocks of 7 x 5 pixels alternate between 0 and 180, and the product term adds up to
            // 60, so the sum stays at or below 240 and fits a byte.
            p[2] = static_cast<unsigned char>(((x / 7 + y / 5) % 2) * 180 + (x * y) % 61);
        }
}

// Renders the mod over the picture with the given tile size (a size beyond the picture gives one
// whole-picture tile).
void renderWith(ImageMod& mod, FlexImage<unsigned char>& picture, int tileSize) {
    // The list only borrows the mod: callers keep ownership and render with the same object again.
    GrowArray<ImageMod*> list;
    list.push(&mod);
    ImageModderMulti renderer(false, false, tileSize, 0.5f);
    // The result replaces the picture's own samples, so a caller needing the source again has to
    // refill it.
    renderer.render(list, &picture, 0, 0);
}

// Renders the same picture once as a single tile and then at each of three tile sizes, and
// compares the bytes. Every render starts from a newly filled picture because the previous one was
// overwritten.
void expectTileInvariance(ImageMod& mod, int width, int height, const int insets[4]) {
    FlexImage<unsigned char> whole;
    fillPicture(whole, width, height);
    for (int k = 0; k < 4; k++) whole.insets[k] = insets[k];
    // 1 << 20 is 1048576 pixels, wider and higher than any picture used here, so this render is
    // the one-tile reference.
    renderWith(mod, whole, 1 << 20);
    for (int tileSize : {64, 100, 256}) {
        FlexImage<unsigned char> tiled;
        fillPicture(tiled, width, height);
        for (int k = 0; k < 4; k++) tiled.insets[k] = insets[k];
        renderWith(mod, tiled, tileSize);
        // Index of the first sample that differs, or sampleCount() when none does. The message
        // turns it back into a position: sample 3010 in a picture 1000 wide is pixel 1003, which
        // is (3, 1).
        size_t first = 0;
        while (first < whole.sampleCount() && whole.data[first] == tiled.data[first]) first++;
        EXPECT_EQ(first, whole.sampleCount())
            << mod.typeName.c_str() << " " << width << "x" << height << " tile " << tileSize
            << ": first difference at pixel (" << (first / 3) % width << ", " << (first / 3) / width
            << ")";
    }
}

// Values to try on one float variable: zero, negative, huge, tiny and its own limits.
std::vector<float> hostileFloats(const ImageModVariable& v) {
    std::vector<float> raw = {0.0f, -1.0f, -1e6f, 1e6f, 1e30f, -1e30f, 0.5f, 1.0f,
                              1.99999f, 2.0f, 100.0f, v.min, v.max, 1e-30f};
    std::vector<float> out;
    for (float x : raw) {
        // A value is pulled to a limit only where the variable declares that limit as clamped.
        // With both limits clamped to 0 and 1, for example, -1, -1e6 and -1e30 all become 0, so
        // the list may hold duplicates.
        if (v.clampMin && x < v.min) x = v.min;
        if (v.clampMax && x > v.max) x = v.max;
        out.push_back(x);
    }
    return out;
}

}  // namespace

// The one class table in catalogue order: every row's class stands at its position in the
// adjustment list, and every neighbourhood case is a row outside the tone and colour ones. What
// newInstance() makes of each class is checked by AdjustmentCatalogue.ClassTable.
TEST(NeighbourhoodCatalogue, ClassTableAndCatalogueOrder) {
    const GrowArray<ImageMod*>& all = allModPrototypes();
    // The catalogue may hold other entries ahead of the adjustments, so the list's start is found
    // by name. It stays -1 when the name is not there, and the assertion below stops the test
    // before it is used as an index.
    int firstAdjustment = -1;
    for (int i = 0; i < all.numThings; i++)
        if (all.theArray[i]->typeName.equals(GrowString("Crop/Straighten"))) {
            firstAdjustment = i;
            break;
        }
    ASSERT_GE(firstAdjustment, 0);
    for (const ClassRow& row : classTable()) {
        SCOPED_TRACE(row.type);
        // Row positions count from 1: position 1 is the entry at firstAdjustment itself. The bound
        // is asserted before the array is read.
        ASSERT_LT(firstAdjustment + row.position - 1, all.numThings);
        const ImageMod* proto = all.theArray[firstAdjustment + row.position - 1];
        EXPECT_STREQ(proto->typeName.c_str(), row.type);
        EXPECT_EQ(proto->getModKind(), kModAdjustment);
    }
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.typeName);
        // found points into the table after the loop has ended, so classTable() must return a
        // reference to storage that lasts, not a temporary.
        const ClassRow* found = nullptr;
        for (const ClassRow& row : classTable())
            if (std::string(row.type) == c.typeName) found = &row;
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_FALSE(found->toneAndColour);
    }
}

// Checks that neutral strength is an exact no-op for every case, in five versions, with and
// without a tile context.
TEST(NeighbourhoodCatalogue, NeutralStrengthLeavesTheTileBitIdentical) {
    // A tile well inside a picture of odd size with unequal insets, so a step that depends on
    // position or on the content area has something to react to.
    TileContext context;
    context.pictureWidth = 3001;
    context.pictureHeight = 1999;
    context.tileX = 640;
    context.tileY = 1200;
    context.insets[0] = 40;
    context.insets[3] = 17;
    for (const Case& c : cases()) {
        for (int version : {1, 2, 3, 4, 5}) {
            SCOPED_TRACE(std::string(c.typeName) + " version " + std::to_string(version));
            auto mod = freshMod(c.typeName);
            ASSERT_TRUE(mod);
            mod->version = version;
            // Typical settings go in first and the neutral strength on top. The reverse order
            // could overwrite the neutral value and test nothing.
            c.typical(*mod);
            c.neutral(*mod);
            // The casts give both list elements the same type; a bare nullptr beside a pointer
            // would not let the loop deduce one.
            for (const TileContext* ctx : {static_cast<const TileContext*>(nullptr),
                                           static_cast<const TileContext*>(&context)})
                EXPECT_TRUE(neutralLeavesTilesUnchanged(*mod, ctx)) << (ctx ? "with a context" : "whole picture");
        }
    }
}

// The counterpart of the neutral test: a mod that did nothing would pass the neutral and tile
// comparisons, so here every case has to change the tile.
TEST(NeighbourhoodCatalogue, TypicalAndStrongestSettingsChangeThePicture) {
    for (const Case& c : cases()) {
        for (auto setting : {c.typical, c.strongest}) {
            SCOPED_TRACE(c.typeName);
            auto mod = freshMod(c.typeName);
            setting(*mod);
            FlexImage<float> tile, before;
            fillTestTile(tile, 41, 29);
            // apply works in place, so the samples are copied beforehand for the comparison.
            copyImage(before, tile, true);
            mod->apply(&tile, nullptr);
            EXPECT_FALSE(sameSamples(tile, before));
            EXPECT_TRUE(allFinite(tile));
        }
    }
}

// Sets one variable at a time to extreme values while the others keep their typical ones, and
// applies the mod under every context. Each output sample has to be finite and within 0 to 255,
// give or take 0.001.
TEST(NeighbourhoodCatalogue, HostileValuesGiveFiniteInRangeSamples) {
    // A tile far inside a large picture, a degenerate content area (insets wider than the
    // picture), and no context at all.
    TileContext inside;
    inside.pictureWidth = 6000;
    inside.pictureHeight = 4000;
    inside.tileX = 3000;
    inside.tileY = 2000;
    TileContext degenerate;
    degenerate.pictureWidth = 30;
    degenerate.pictureHeight = 20;
    // Left and right insets add up to 40 in a picture 30 wide, which leaves -10; top and bottom
    // add up to 20, exactly its height, which leaves 0.
    degenerate.insets[0] = degenerate.insets[1] = 20;
    degenerate.insets[2] = degenerate.insets[3] = 10;
    TileContext thin = degenerate;
    thin.insets[0] = thin.insets[1] = 15;  // content width exactly 0
    const TileContext* contexts[] = {nullptr, &inside, &degenerate, &thin};
    for (const Case& c : cases()) {
        auto typical = freshMod(c.typeName);
        c.typical(*typical);
        for (int version : {1, 2, 3, 4, 5}) {
            typical->version = version;
            for (int index = 0; index < typical->variables.numThings; index++) {
                const ImageModVariable& v = *typical->variables.theArray[index];
                // Each entry writes one hostile value into a variable. The value is captured by
                // copy because the closures run after the loop that made them has ended.
                std::vector<std::function<void(ImageModVariable&)>> settings;
                // Choice variables get indices from -1 to one past the option count, so both sides
                // of the valid range are covered. Colours get all zeros and components far outside
                // 0 to 255. A variable of another kind leaves the list empty and is skipped.
                if (v.kind == kVariableFloat)
                    for (float x : hostileFloats(v)) settings.push_back([x](ImageModVariable& w) { w.value = x; });
                else if (v.kind == kVariableChoice)
                    for (int k = -1; k <= v.options.numThings + 1; k++)
                        settings.push_back([k](ImageModVariable& w) { w.choiceIndex = k; });
                else if (v.kind == kVariableColor)
                    for (ColorRGBA col : {ColorRGBA{0, 0, 0, 0}, ColorRGBA{1e6f, -1e6f, 127.5f, 255}})
                        settings.push_back([col](ImageModVariable& w) { w.color = col; });
                for (auto& set : settings) {
                    // A new copy for each setting, so one hostile value cannot carry over to the
                    // next and typical stays as it was.
                    std::unique_ptr<ImageMod> mod(cloneMod(*typical));
                    set(*mod->variables.theArray[index]);
                    for (const TileContext* ctx : contexts) {
                        // Refilled for each context, since apply has overwritten the previous
                        // tile.
                        FlexImage<float> tile;
                        fillTestTile(tile, 19, 14);
                        mod->apply(&tile, ctx);
                        // The check below is written as a negated range test, so a NaN, for which
                        // both comparisons are false, also counts as out of range.
                        bool inRange = true;
                        for (size_t i = 0; i < tile.sampleCount(); i++)
                            if (!(tile.data[i] >= -0.001f && tile.data[i] <= 255.001f)) inRange = false;
                        EXPECT_TRUE(allFinite(tile) && inRange)
                            << c.typeName << " version " << version << " variable " << index
                            << " value " << mod->variables.theArray[index]->value << " choice "
                            << mod->variables.theArray[index]->choiceIndex;
                    }
                }
            }
        }
    }
}

TEST(NeighbourhoodCatalogue, TilesOf64And100And256GiveTheWholePictureOnOddAndEvenSizes) {
    // The thread count is a global setting, so each test that changes it sets 0 again at its end.
    // The checks in between do not return early from the test, so that line is reached.
    setTilePoolThreads(8);
    const int noInsets[4] = {0, 0, 0, 0};
    const int border[4] = {31, 30, 17, 44};  // a photo inside a border of odd widths
    for (const Case& c : cases()) {
        auto mod = freshMod(c.typeName);
        c.typical(*mod);
        expectTileInvariance(*mod, 1000, 750, noInsets);
        expectTileInvariance(*mod, 1001, 751, noInsets);
        // The insets take 61 pixels from each dimension, leaving a content area of 940 x 690 whose
        // centre is not the picture's centre. Adjustments that measure from the centre must then
        // find the same point from every tile.
        expectTileInvariance(*mod, 1001, 751, border);
    }
    setTilePoolThreads(0);
}

TEST(NeighbourhoodCatalogue, TiledRenderAt12MegapixelsGivesTheWholePicture) {
    setTilePoolThreads(8);
    const int noInsets[4] = {0, 0, 0, 0};
    // Pairs a type with the setting it runs at; only three types are used here, as every run
    // renders 12 megapixels four times.
    struct Run {
        const char* type;
        std::function<void(ImageMod&)> set;
    };
    const Run runs[] = {
        {"Blur", [](ImageMod& m) { nbcases::setValue(m, 0, 35.36f); }},  // radius 15
        {"Radial Blur", [](ImageMod& m) { nbcases::setValue(m, 0, 0.2f); }},
        {"Noise", [](ImageMod& m) { nbcases::setValue(m, 0, 30.0f); }},
    };
    for (const Run& run : runs) {
        auto mod = freshMod(run.type);
        run.set(*mod);
        expectTileInvariance(*mod, 4000, 3000, noInsets);
    }
    setTilePoolThreads(0);
}

// A chain of neighbourhood steps whose margins add up to more than half the picture: on one thread
// it is one whole-picture tile; on eight it runs in passes, with the same bytes.
TEST(NeighbourhoodCatalogue, ChainsOfLargeMarginsGiveTheWholePictureInPasses) {
    const int width = 321, height = 239;
    const int border[4] = {9, 12, 5, 20};
    // Owns the mods, while list holds plain pointers to them. Growth of the vector moves the
    // owning pointers but not the mods, so the pointers in list stay valid.
    std::vector<std::unique_ptr<ImageMod>> owned;
    GrowArray<ImageMod*> list;
    for (int i = 0; i < 16; i++) {
        // Radial Blur at i = 3, 7, 11 and 15, Sharpen at 2 and 12 (7 is already taken), Blur at
        // the other ten.
        const char* type = i % 4 == 3 ? "Radial Blur" : i % 5 == 2 ? "Sharpen" : "Blur";
        owned.push_back(freshMod(type));
        // The condition picks out exactly the Blur entries, whose first variable is raised to 100
        // for large margins; the other types keep their defaults.
        if (i % 4 != 3 && i % 5 != 2) nbcases::setValue(*owned.back(), 0, 100.0f);
        list.push(owned.back().get());
    }
    FlexImage<unsigned char> results[2];
    int passes[2] = {0, 0};
    for (int run = 0; run < 2; run++) {
        // Both runs ask for tiles of 64, so the thread count is the only difference between them.
        setTilePoolThreads(run == 0 ? 1 : 8);
        fillPicture(results[run], width, height);
        for (int k = 0; k < 4; k++) results[run].insets[k] = border[k];
        ImageModderMulti renderer(false, false, 64, 0.9f);
        renderer.render(list, &results[run], 0, 0);
        passes[run] = renderer.renderPasses;
    }
    // Set back before the checks, because the fatal size assertion below can leave the test early.
    setTilePoolThreads(0);
    // The pass counts show that the two runs really took different routes; without them, equal
    // bytes could come from the same route taken twice.
    EXPECT_EQ(passes[0], 1);
    EXPECT_GT(passes[1], 1);
    // The sizes must agree before the buffers are compared, otherwise memcmp could read past the
    // shorter one. Samples are single bytes here, so the sample count is also the byte count.
    ASSERT_EQ(results[0].sampleCount(), results[1].sampleCount());
    EXPECT_EQ(std::memcmp(results[0].data, results[1].data, results[0].sampleCount()), 0);
}

TEST(NeighbourhoodCatalogue, WholePictureRenderEqualsThePlainApply) {
    // Without insets the context of a single whole tile changes nothing: the renderer's result is
    // the byte form of apply without a context. One and eight threads give the same bytes.
    const int width = 203, height = 151;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.typeName);
        auto mod = freshMod(c.typeName);
        c.typical(*mod);
        FlexImage<unsigned char> original;
        fillPicture(original, width, height);
        FlexImage<float> plain;
        plain.resize(width, height, 3);
        // Every byte value is exact as a float, so both routes start from identical samples.
        for (size_t i = 0; i < plain.sampleCount(); i++) plain.data[i] = original.data[i];
        mod->apply(&plain, nullptr);
        for (int threads : {1, 8}) {
            setTilePoolThreads(threads);
            FlexImage<unsigned char> picture;
            fillPicture(picture, width, height);
            // One thread renders a single whole-picture tile; eight threads ask for tiles of 32,
            // so the comparison covers tiling as well as threading.
            renderWith(*mod, picture, threads == 1 ? 1 << 20 : 32);
            // The cast below truncates rather than rounds: 127.9 becomes 127. The renderer must
            // convert to bytes the same way for this to hold.
            bool same = true;
            for (size_t i = 0; i < plain.sampleCount(); i++)
                if (picture.data[i] != static_cast<unsigned char>(plain.data[i])) same = false;
            EXPECT_TRUE(same) << threads << " threads";
        }
        setTilePoolThreads(0);
    }
}

TEST(NeighbourhoodCatalogue, CopiesCompareEqualAndStyleDocumentsRestoreThem) {
    std::vector<const char*> types;
    for (const Case& c : cases()) types.push_back(c.typeName);
    // Three types that are not neighbourhood cases but should copy and store alike. They have no
    // typical settings, so they are tested with their defaults apart from the path set below.
    for (const char* t : {"Crop/Straighten", "Output Size", "Watermark"}) types.push_back(t);
    for (const char* type : types) {
        SCOPED_TRACE(type);
        auto mod = freshMod(type);
        for (const Case& c : cases())
            if (std::string(c.typeName) == type) c.typical(*mod);
        // Gives the copy and the style document a text value to carry as well as numbers.
        if (std::string(type) == "Watermark") mod->variables.theArray[0]->path = "/tmp/logo.png";
        // A version set by hand has to survive copying rather than fall back to the one a new
        // object starts with.
        if (std::string(type) == "Noise") mod->version = 3;
        std::unique_ptr<ImageMod> copy(cloneMod(*mod));
        EXPECT_TRUE(copy->equals(*mod));
        EXPECT_EQ(copy->version, mod->version);
        expectStyleDocumentRestores(*mod, 33, 21);
    }
}
