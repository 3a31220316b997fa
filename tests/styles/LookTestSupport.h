// Properties every camera look must have, as reusable checks over one look and a list of
// versions: Amount 0 leaves the tile bit-identical; a tiled render equals a whole-picture apply;
// hostile Variation values give finite samples and sane margins; one and eight threads give the
// same bytes; a style document written and read back restores the look with its version.
//
// Use from a test: looktest::expectAmountZeroLeavesTileUntouched(ImageModMono(1, 0), {1, 2, 7});
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/ModCatalogue.h"
#include "engine/FlexImage.h"
#include "engine/ImageMod.h"
#include "engine/ImageModderMulti.h"
#include "engine/StyleDocument.h"
#include "engine/TileContext.h"
#include "base/TilePool.h"
#include "testsupport/Compare.h"
#include "testsupport/Pictures.h"
#include "testsupport/ScratchFolder.h"

namespace looktest {

using testsupport::allFinite;
using testsupport::fillPixels;
using testsupport::firstDifference;
using testsupport::pixelAt;
using testsupport::sameSamples;
using testsupport::toByte;

// ---------------------------------------------------------------------------------------------
// Pictures.

// A colourful picture on the 0..255 scale: smooth ramps in every channel, a band of pure
// primaries, black and white patches, so that every tone step and every curve sees the whole
// range. The same (x, y) gives the same sample at any picture size.
inline void samplePixel(int x, int y, float* rgb) {
    rgb[0] = static_cast<float>((x * 7 + y * 3) % 256);
    rgb[1] = static_cast<float>((y * 5 + 40) % 256);
    rgb[2] = static_cast<float>((x * 2 + y * 9 + 128) % 256);
    if (y % 37 < 3) {  // primaries and greys in a band
        int k = (x / 5) % 6;
        const float band[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                  {0, 0, 0},   {255, 255, 255}, {128, 128, 128}};
        for (int c = 0; c < 3; c++) rgb[c] = band[k][c];
    }
}

inline void fillLookTile(FlexImage<float>& tile, int width, int height, int channels = 3) {
    tile.resize(width, height, channels);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float* p = tile.data + (static_cast<size_t>(y) * width + x) * channels;
            float rgb[3];
            samplePixel(x, y, rgb);
            for (int c = 0; c < channels && c < 3; c++) p[c] = rgb[c];
            if (channels == 4) p[3] = static_cast<float>((x + y) % 256);
        }
}

inline void fillLookPicture(FlexImage<unsigned char>& picture, int width, int height) {
    picture.resize(width, height, 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float rgb[3];
            samplePixel(x, y, rgb);
            for (int c = 0; c < 3; c++)
                picture.data[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<unsigned char>(rgb[c]);
        }
}

// ---------------------------------------------------------------------------------------------
// Looks.

// A copy of the look (newInstance, then copyFrom) with the given version, Amount and Variation.
inline std::unique_ptr<ImageMod> lookCopy(const ImageMod& look, int version, float amount,
                                          float variation) {
    std::unique_ptr<ImageMod> copy(cloneMod(look));
    copy->version = version;
    copy->variables.theArray[0]->value = amount;
    copy->variables.theArray[1]->value = variation;
    return copy;
}

inline std::string describe(const ImageMod& look, int version, float variation) {
    return std::string(look.typeName.c_str()) + " version " + std::to_string(version) +
           " variation " + std::to_string(variation);
}

// The Variation values the checks try: the default, remix values of both signs, one far out.
inline const std::vector<float>& typicalVariations() {
    static const std::vector<float> values = {0.0f, 37.5f, -4321.25f, 99.0f};
    return values;
}

// Applies the look to the whole picture at once (no context) and converts it to bytes.
inline std::vector<unsigned char> wholePictureBytes(ImageMod& look, int width, int height) {
    FlexImage<float> whole;
    fillLookTile(whole, width, height);
    look.apply(&whole, nullptr);
    std::vector<unsigned char> bytes(whole.sampleCount());
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = toByte(whole.data[i]);
    return bytes;
}

// Renders the picture through the renderer with the given tile size.
inline std::vector<unsigned char> renderedBytes(ImageMod& look, int width, int height,
                                                int tileSize) {
    FlexImage<unsigned char> picture;
    fillLookPicture(picture, width, height);
    GrowArray<ImageMod*> list;
    list.push(&look);
    ImageModderMulti renderer(false, false, tileSize, 0.5f);
    renderer.render(list, &picture, 0, 0);
    return std::vector<unsigned char>(picture.data, picture.data + picture.sampleCount());
}

// ---------------------------------------------------------------------------------------------
// The checks.

// Amount 0: the tile stays bit-identical whatever the version, the Variation (hostile ones
// included), the channel count, the context and out-of-range samples.
inline void expectAmountZeroLeavesTileUntouched(const ImageMod& look,
                                                std::initializer_list<int> versions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int version : versions)
        for (float v : {0.0f, 37.5f, -4321.25f, 1e30f, nan, inf}) {
            SCOPED_TRACE(describe(look, version, v));
            auto copy = lookCopy(look, version, 0.0f, v);
            for (int channels : {3, 4}) {
                FlexImage<float> tile, before;
                fillLookTile(tile, 29, 17, channels);
                tile.data[4] = -3.5f;
                tile.data[5] = 260.25f;
                copyImage(before, tile, true);
                TileContext context = testsupport::tileContext(200, 150, 40, 30);
                copy->apply(&tile, nullptr);
                EXPECT_TRUE(sameSamples(tile, before)) << channels << " channels, no context";
                copy->apply(&tile, &context);
                EXPECT_TRUE(sameSamples(tile, before)) << channels << " channels, context";
            }
        }
}

// A render in tiles of 64, 100 and 256 pixels gives the bytes of one apply to the whole
// picture, on an even and an odd picture size.
inline void expectTiledRenderMatchesWholePicture(const ImageMod& look,
                                                 std::initializer_list<int> versions,
                                                 float amount = 1.0f) {
    struct Size {
        int width, height;
    };
    for (int version : versions)
        for (float v : {0.0f, -4321.25f}) {
            auto copy = lookCopy(look, version, amount, v);
            for (Size size : {Size{320, 240}, Size{301, 203}}) {
                std::vector<unsigned char> expected =
                    wholePictureBytes(*copy, size.width, size.height);
                for (int tileSize : {64, 100, 256}) {
                    std::vector<unsigned char> tiled =
                        renderedBytes(*copy, size.width, size.height, tileSize);
                    long at = firstDifference(tiled, expected);
                    EXPECT_EQ(at, -1) << describe(look, version, v) << ", " << size.width << " x "
                                      << size.height << ", tiles of " << tileSize
                                      << ", first difference at pixel " << (at / 3) % size.width
                                      << ", " << (at / 3) / size.width;
                }
            }
        }
}

// One worker and eight workers give the same bytes.
inline void expectSameBytesForOneAndEightThreads(const ImageMod& look,
                                                 std::initializer_list<int> versions) {
    for (int version : versions) {
        SCOPED_TRACE(describe(look, version, 37.5f));
        auto copy = lookCopy(look, version, 0.8f, 37.5f);
        setTilePoolThreads(1);
        std::vector<unsigned char> one = renderedBytes(*copy, 333, 221, 64);
        setTilePoolThreads(8);
        std::vector<unsigned char> eight = renderedBytes(*copy, 333, 221, 64);
        setTilePoolThreads(0);
        EXPECT_EQ(firstDifference(one, eight), -1);
    }
}

// Variation not a number, infinite or huge: every sample stays finite, the margin stays within
// the picture, and a render through the renderer ends.
inline void expectHostileVariationGivesFiniteSamples(const ImageMod& look,
                                                     std::initializer_list<int> versions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int version : versions)
        for (float v : {nan, inf, -inf, 1e30f, -1e30f, 3.4e38f, -1e9f}) {
            for (float amount : {1.0f, 0.37f}) {
                SCOPED_TRACE(describe(look, version, v) + " amount " + std::to_string(amount));
                auto copy = lookCopy(look, version, amount, v);
                int margin = copy->getTileMargin(4000, 3000, 1.0f);
                EXPECT_GE(margin, 0);
                EXPECT_LE(margin, 4000);
                FlexImage<float> tile;
                fillLookTile(tile, 31, 23);
                copy->apply(&tile, nullptr);
                EXPECT_TRUE(allFinite(tile)) << "no context";
                fillLookTile(tile, 31, 23);
                TileContext context = testsupport::tileContext(4000, 3000, 1999, 7);
                copy->apply(&tile, &context);
                EXPECT_TRUE(allFinite(tile)) << "with context";
            }
            auto copy = lookCopy(look, version, 1.0f, v);
            renderedBytes(*copy, 90, 70, 32);
        }
}

// A style document holding the look, written and read back against the registry, gives a look
// of the same type and version, equal to the original, that renders the same samples.
inline void expectDocumentRestoresLook(const ImageMod& look, std::initializer_list<int> versions,
                                       const GrowArray<ImageMod*>& registry = allModPrototypes()) {
    testsupport::ScratchFolder scratch("vv-look-roundtrip");
    const std::string path = scratch / "look.pvf";
    for (int version : versions) {
        SCOPED_TRACE(describe(look, version, 61.25f));
        auto copy = lookCopy(look, version, 0.625f, 61.25f);
        GrowArray<ImageMod*> mods;
        mods.push(copy.get());
        ASSERT_TRUE(writeStyleFile(GrowString(path.c_str()), mods));
        GrowArray<ImageMod*> read;
        ASSERT_TRUE(readStyleFile(GrowString(path.c_str()), read, registry));
        ASSERT_EQ(read.numThings, 1);
        ImageMod* back = read.theArray[0];
        EXPECT_STREQ(back->typeName.c_str(), look.typeName.c_str());
        EXPECT_EQ(back->getModKind(), kModLook);
        EXPECT_EQ(back->version, version);
        EXPECT_TRUE(back->equals(*copy));
        EXPECT_EQ(back->getTileMargin(3000, 2000, 1.0f), copy->getTileMargin(3000, 2000, 1.0f));
        FlexImage<float> a, b;
        fillLookTile(a, 23, 13);
        fillLookTile(b, 23, 13);
        copy->apply(&a, nullptr);
        back->apply(&b, nullptr);
        EXPECT_TRUE(sameSamples(a, b));
        deleteModList(read);
    }
}

// All five checks.
inline void expectLookProperties(const ImageMod& look, std::initializer_list<int> versions) {
    expectAmountZeroLeavesTileUntouched(look, versions);
    expectTiledRenderMatchesWholePicture(look, versions);
    expectSameBytesForOneAndEightThreads(look, versions);
    expectHostileVariationGivesFiniteSamples(look, versions);
    expectDocumentRestoresLook(look, versions);
}

// The position of the type's first prototype in the catalogue, -1 when it has none.
inline int catalogueIndex(const char* type) {
    const GrowArray<ImageMod*>& all = allModPrototypes();
    for (int i = 0; i < all.numThings; i++)
        if (all.theArray[i]->typeName.equals(GrowString(type))) return i;
    return -1;
}

// The mean step in green across a vertical edge (40 to its left, 210 to its right) in the middle
// of a 400 x 40 tile cut from the middle of a 3000 x 2000 picture.
inline float edgeStep(ImageMod& look) {
    FlexImage<float> tile;
    fillPixels(tile, 400, 40, 3, [](int x, int, float* p) { p[0] = p[1] = p[2] = x < 200 ? 40.0f : 210.0f; });
    TileContext context = testsupport::tileContext(3000, 2000, 1300, 980);
    look.apply(&tile, &context);
    float step = 0;
    for (int y = 0; y < 40; y++) step += pixelAt(tile, 200, y)[1] - pixelAt(tile, 199, y)[1];
    return step / 40;
}

// The look under several versions renders the same samples as under the first.
inline void expectSameOutputForVersions(const ImageMod& look, std::initializer_list<int> versions,
                                        float amount, float variation) {
    FlexImage<float> first;
    bool haveFirst = false;
    for (int version : versions) {
        auto copy = lookCopy(look, version, amount, variation);
        FlexImage<float> tile;
        fillLookTile(tile, 40, 30);
        copy->apply(&tile, nullptr);
        if (!haveFirst) {
            copyImage(first, tile, true);
            haveFirst = true;
        } else {
            EXPECT_TRUE(sameSamples(tile, first)) << describe(look, version, variation);
        }
    }
}

}  // namespace looktest
