// Sample-level helpers of the adjustment tests.
#pragma once

#include <gtest/gtest.h>

#include "AdjustmentCases.h"
#include "engine/StyleDocument.h"
#include "testsupport/Compare.h"
#include "testsupport/Pictures.h"
#include "testsupport/ScratchFolder.h"

namespace adjcases {

using testsupport::allFinite;
using testsupport::sameSamples;
using testsupport::samplesNear;

// True when applying mod (at its neutral strength) leaves a 3- and a 4-channel test tile
// bit-identical, including samples an earlier step left outside 0..255.
inline bool neutralLeavesTilesUnchanged(ImageMod& mod, const TileContext* ctx) {
    for (int channels : {3, 4}) {
        FlexImage<float> tile, before;
        fillTestTile(tile, 23, 9, channels);
        tile.data[10] = -3.5f;
        tile.data[11] = 260.25f;
        tile.data[12] = 255.5f;
        copyImage(before, tile, true);
        mod.apply(&tile, ctx);
        if (!sameSamples(tile, before)) return false;
    }
    return true;
}

// Applies the mod to a one-row image holding the given samples; returns the samples after.
inline std::vector<float> applyToSamples(ImageMod& mod, const std::vector<float>& samples,
                                         int channels = 3) {
    FlexImage<float> image;
    image.resize(static_cast<int>(samples.size()) / channels, 1, channels);
    for (size_t i = 0; i < samples.size(); i++) image.data[i] = samples[i];
    mod.apply(&image, nullptr);
    return std::vector<float>(image.data, image.data + samples.size());
}

// The same through a kernel of the mod or value form.
inline std::vector<float> runOnSamples(const std::function<void(FlexImage<float>*)>& kernel,
                                       const std::vector<float>& samples, int channels = 3) {
    FlexImage<float> image;
    image.resize(static_cast<int>(samples.size()) / channels, 1, channels);
    for (size_t i = 0; i < samples.size(); i++) image.data[i] = samples[i];
    kernel(&image);
    return std::vector<float>(image.data, image.data + samples.size());
}

// Writes the mod alone into a style document, reads it back through the catalogue and checks that
// the read mod equals it, keeps its version and renders a width x height test tile bit for bit alike.
inline void expectStyleDocumentRestores(ImageMod& mod, int width, int height) {
    testsupport::ScratchFolder folder("vv-roundtrip");
    const GrowString path((folder / "mod.pvf").c_str());
    GrowArray<ImageMod*> mods;
    mods.push(&mod);
    ASSERT_TRUE(writeStyleFile(path, mods));
    GrowArray<ImageMod*> read;
    ASSERT_TRUE(readStyleFile(path, read, allModPrototypes()));
    ASSERT_EQ(read.numThings, 1);
    EXPECT_TRUE(read.theArray[0]->equals(mod));
    EXPECT_EQ(read.theArray[0]->version, mod.version);
    FlexImage<float> a, b;
    fillTestTile(a, width, height);
    fillTestTile(b, width, height);
    mod.apply(&a, nullptr);
    read.theArray[0]->apply(&b, nullptr);
    EXPECT_TRUE(sameSamples(a, b));
    deleteModList(read);
}

}  // namespace adjcases
