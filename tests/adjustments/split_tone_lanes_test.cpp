// Split Tone, Color Correction and RGB Swap in eight lanes give the plain loops' bits on hostile
// samples, for the catalogue's and the looks' colours, with widths that leave a remainder after
// the lanes; four-channel tiles keep the plain loops and their fourth channel.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "adjustments/SplitToneCorrection.h"
#include "colour_lanes_support.h"

using colourlanes::fillHostileTile;
using colourlanes::lanesEqualPlain;

// One mod per case serves every width and channel count, so a kernel that kept something from one
// tile to the next could show up as a mismatch in a later combination.
TEST(SplitToneCorrectionLanes, EightLanesEqualThePlainLoop) {
    struct Case {
        const char* name;
        // Returns a raw pointer that the caller owns; the loop below puts it in a unique_ptr. A
        // std::function is needed because one case captures a colour.
        std::function<ImageMod*()> make;
    };
    // Captured by value further down, because the factory runs later, inside the loop.
    const ColorRGBA black = makeColor(0.0f, 0.0f, 0.0f, 255.0f);
    const Case cases[] = {
        {"split tone", [] {
             return new ImageModSplitTone(makeColor(0.0f, 24.415525f, 101.20623f, 255.0f),
                                          makeColor(255.0f, 220.66708f, 107.36842f, 255.0f), 1.0f);
         }},
        {"split tone, part amount", [] {
             return new ImageModSplitTone(makeColor(30.0f, 0.0f, 60.0f, 255.0f),
                                          makeColor(250.0f, 240.0f, 200.0f, 255.0f), 0.37f);
         }},
        {"colour correction", [] {
             return new ImageModColorCorrector(makeColor(195.96164f, 218.00476f, 244.14894f, 255.0f),
                                               makeColor(240.15872f, 208.20779f, 199.07895f, 255.0f),
                                               makeColor(239.65714f, 240.15872f, 208.55891f, 255.0f),
                                               1.0f);
         }},
        {"colour correction, black, part amount",
         [black] { return new ImageModColorCorrector(black, black, black, 0.45f); }},
        {"colour correction, strong", [] {
             // Each colour has one channel at 255 and the others at 0, so the channels are pulled
             // apart as far as they go.
             return new ImageModColorCorrector(makeColor(0.0f, 0.0f, 255.0f, 255.0f),
                                               makeColor(255.0f, 0.0f, 0.0f, 255.0f),
                                               makeColor(0.0f, 255.0f, 0.0f, 255.0f), 0.8f);
         }},
        {"rgb swap", [] {
             return new ImageModRGBSwap(makeColor(255.0f, 61.965008f, 0.0f, 255.0f),
                                        makeColor(22.949917f, 255.0f, 0.0f, 255.0f),
                                        makeColor(0.0f, 13.770218f, 255.0f, 255.0f));
         }},
        {"rgb swap, channels exchanged", [] {
             // In the case above the colours lean to red, green and blue in turn. Here they lean
             // to blue, red and green, so a kernel that mixed up two channels cannot pass by
             // symmetry.
             return new ImageModRGBSwap(makeColor(0.0f, 0.0f, 255.0f, 255.0f),
                                        makeColor(255.0f, 0.0f, 0.0f, 255.0f),
                                        makeColor(0.0f, 200.0f, 40.0f, 255.0f));
         }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ImageMod> mod(c.make());
        // 37 is four groups of eight and 5 left over, 8 is exactly one group, 3 never fills a
        // group, and 64 is eight groups with no remainder.
        for (int width : {37, 8, 3, 64})
            for (int channels : {3, 4}) {
                // Built and filled anew for each combination, so no result of an earlier run
                // becomes the next input.
                FlexImage<float> tile;
                fillHostileTile(tile, width, 6, channels);
                EXPECT_TRUE(lanesEqualPlain(tile, [&](FlexImage<float>* image) { mod->apply(image, nullptr); }))
                    << c.name << ", width " << width << ", " << channels << " channels";
            }
    }
}
