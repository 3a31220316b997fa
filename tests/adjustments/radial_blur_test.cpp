// Radial blur: weights, margins and largest radii, the sharp centre, the content area inside
// insets, the guarded Radius 0, and the disc method against the literal per-pixel kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "adjustments/RadialBlur.h"
#include "SampleChecks.h"
#include "adjustments/VignetteDiscolorLightLeak.h"
#include "engine/VectorLanes.h"

using adjcases::fillTestTile;
using testsupport::allFinite;
using testsupport::sameSamples;

namespace {

// Repeats the edge sample outside the tile: with n = 5, index -2 reads 0 and index 7 reads 4. n
// must be at least 1.
int clampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// The circle method as written: an n x n kernel per pixel, every cell summed.
void literalCircle(FlexImage<float>& image, float amount, float falloff, float radius) {
    // Every kernel reads from this copy; reading the image itself would mix in pixels that are
    // already blurred.
    FlexImage<float> copy;
    copyImage(copy, image, true);
    const int W = image.width, H = image.height, C = image.channels;
    // Falloff 0 gives e = 1 and falloff 50 about 3.2. Falloff 100 divides by 0 and gives infinity,
    // which falloffShape turns into a step.
    float e = 1.0f / powf(1.0f - falloff / 100.0f, 1.68f);
    // Integer halves, so the centre falls exactly on a pixel: (30, 23) in a 61 x 47 tile. Its
    // distance is 0, so it stays sharp.
    int cx = W / 2, cy = H / 2;
    // The distance scale is 1.85 times half the diagonal, times radius. For 61 x 47 and radius 1
    // it is about 71, so even the farthest corner, about 38 away, reaches little more than half of
    // it.
    float D = radius * 1.85f * sqrtf((W / 2.0f) * (W / 2.0f) + (H / 2.0f) * (H / 2.0f));
    // The largest blur radius in pixels grows with the longer side: 30 at 1200 and amount 1, about
    // 1.5 for a tile 61 wide.
    float rmax = static_cast<float>(std::max(W, H)) / 1200.0f * 30.0f * amount;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
            float d = sqrtf(dx * dx + dy * dy) / D;
            float s = rmax * falloffShape(d, e);
            // Pixels without blur keep their sample exactly, with no clamping. The negated test
            // also skips a NaN.
            if (!(s > 0.0f)) continue;
            // Rounding up is enough to hold every nonzero weight on the axes, because the next
            // cell, at R + 1, is at least s + 1 away and would weigh 0.
            int R = static_cast<int>(ceilf(s));
            int n = 2 * R + 1;
            std::vector<float> k(static_cast<size_t>(n) * n);
            float sum = 0.0f;
            for (int j = -R; j <= R; j++)
                for (int i = -R; i <= R; i++) {
                    float v = sqrtf(static_cast<float>(i * i + j * j));
                    // Full weight up to distance s, then a linear fall to 0 at s + 1. With s =
                    // 1.525 the cells at distance 0, 1 and 1.41 weigh 1, those at 2 weigh 0.525,
                    // those at 2.24 about 0.29 and the corners at 2.83 nothing.
                    float w = v < s ? 1.0f : (v >= s + 1.0f ? 0.0f : s + 1.0f - v);
                    k[(j + R) * n + (i + R)] = w;
                    sum += w;
                }
            // The centre cell weighs 1, so the sum is at least 1 and the division is defined.
            // Weights are divided before they are applied; dividing the finished total instead
            // would round differently and break a bit-for-bit match.
            for (float& w : k) w /= sum;
            // At most three channels are blurred; a fourth keeps its values.
            for (int c = 0; c < std::min(C, 3); c++) {
                float acc = 0.0f;
                for (int j = -R; j <= R; j++)
                    for (int i = -R; i <= R; i++)
                        acc += k[(j + R) * n + (i + R)] *
                               copy.data[(static_cast<size_t>(clampIndex(y + j, H)) * W +
                                          clampIndex(x + i, W)) * C + c];
                image.data[(static_cast<size_t>(y) * W + x) * C + c] = clampSample(acc);
            }
        }
}

// Builds a mod from amount and radius, then sets falloff and method by their positions in the
// variable list. Method 0 is the Gaussian-like weighting, 1 the box and 2 the circle.
std::unique_ptr<ImageModRadialBlur> radial(float amount, int method, float radius = 1.0f,
                                           float falloff = 50.0f) {
    auto mod = std::make_unique<ImageModRadialBlur>(amount, radius);
    mod->variables.theArray[1]->value = falloff;
    mod->variables.theArray[3]->choiceIndex = method;
    return mod;
}

}  // namespace

TEST(RadialBlur, WeightLists) {
    GrowArray<float> w;
    // Cleared and refilled by every call, so the same list serves all the cases below.
    gaussianBlurWeights(w, 2.5f);  // R = 3, t = 3.5
    ASSERT_EQ(w.numThings, 7);
    float sum = 0.0f;
    for (int i = 0; i < 7; i++) sum += w[i];
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    // The weights must mirror around the middle exactly, hence EXPECT_EQ and not a tolerance.
    for (int i = 0; i < 3; i++) EXPECT_EQ(w[i], w[6 - i]);
    // o = 1 - 3/3.5 = 0.142857: 0.5 (2o)^2 = 0.040816 before the division by the total.
    float o3 = 1.0f - 3.0f / 3.5f, o2 = 1.0f - 2.0f / 3.5f, o1 = 1.0f - 1.0f / 3.5f;
    // o is 0.143 and 0.429 for the two outer taps, on the lower half of the curve, giving 0.0408
    // and 0.3673 before the division.
    float w3 = 0.5f * (2 * o3) * (2 * o3), w2 = 0.5f * (2 * o2) * (2 * o2);
    // o1 = 0.714 lies above 0.5 and so takes the upper half, measured down from 1: 1 - 0.5 *
    // 0.571^2 = 0.837. The total is then about 3.49, which makes the middle weight about 0.287.
    float w1 = 1.0f - 0.5f * (2 - 2 * o1) * (2 - 2 * o1);
    float total = 2.0f * (w3 + w2 + w1) + 1.0f;
    EXPECT_FLOAT_EQ(w[0], w3 / total);
    EXPECT_FLOAT_EQ(w[3], 1.0f / total);
    // Radius 0 leaves one tap of weight 1, which passes the sample through unchanged.
    gaussianBlurWeights(w, 0.0f);
    ASSERT_EQ(w.numThings, 1);
    EXPECT_EQ(w[0], 1.0f);

    // Five whole taps and two ends of 0.25 make 5.5.
    boxBlurWeights(w, 2.25f);  // R = 3, ends f = 0.25, total 5.5
    ASSERT_EQ(w.numThings, 7);
    EXPECT_FLOAT_EQ(w[0], 0.25f / 5.5f);
    EXPECT_FLOAT_EQ(w[3], 1.0f / 5.5f);
    EXPECT_FLOAT_EQ(w[6], 0.25f / 5.5f);
    boxBlurWeights(w, 3.0f);  // a whole radius: all seven taps alike
    for (int i = 0; i < 7; i++) EXPECT_FLOAT_EQ(w[i], 1.0f / 7.0f);
}

TEST(RadialBlur, MarginsAndLargestRadii) {
    struct Row {
        int width, height, method;
        float amount;
        int margin;
    };
    // Rmax is the longer side / 1200 * 30 * amount, times 1.5 for method 0. Each margin is the
    // whole part of Rmax plus one: 15 gives 16, 22.5 gives 23 and 0 gives 1. The portrait row
    // shows that the longer side counts, not the width.
    const Row rows[] = {
        {1200, 800, 1, 0.5f, 16},  // Rmax 15
        {1200, 800, 0, 0.5f, 23},  // Rmax 22.5
        {1200, 800, 2, 1.0f, 31},  // Rmax 30
        {800, 1200, 0, 1.0f, 46},  // Rmax 45
        {1000, 750, 0, 0.0f, 1},
    };
    for (const Row& row : rows) {
        auto mod = radial(row.amount, row.method);
        EXPECT_EQ(mod->getTileMargin(row.width, row.height, 1.0f), row.margin)
            << row.width << " " << row.method << " " << row.amount;
    }
}

TEST(RadialBlur, CentreStaysSharpAndAmountZeroChangesNothing) {
    for (int method : {0, 1, 2}) {
        // An odd and an even width, which both put the centre at column 20.
        for (int w : {41, 40}) {
            FlexImage<float> tile, before;
            fillTestTile(tile, w, 31);
            copyImage(before, tile, true);
            auto mod = radial(1.0f, method, 0.3f);
            mod->apply(&tile, nullptr);
            // Shows that the blur did act on this tile, so the sharp centre below is not just the
            // result of nothing happening.
            EXPECT_FALSE(sameSamples(tile, before));
            const size_t centre = (static_cast<size_t>(15) * w + w / 2) * 3;
            for (int c = 0; c < 3; c++) EXPECT_EQ(tile.data[centre + c], before.data[centre + c]);
            // Amount 0 makes Rmax 0, so no pixel gets a positive radius. The tile is restored from
            // the copy first, since the run above blurred it.
            auto none = radial(0.0f, method);
            copyImage(tile, before, true);
            none->apply(&tile, nullptr);
            EXPECT_TRUE(sameSamples(tile, before));
        }
    }
}

TEST(RadialBlur, RadiusZeroGivesFullStrengthButAtTheCentre) {
    // The distance scale is 0: the centre keeps its value (no 0 / 0), every other pixel takes the
    // largest radius. The result equals a distance scale so small that every other pixel is at
    // full strength.
    for (int method : {0, 1, 2}) {
        FlexImage<float> zero, tiny, before;
        fillTestTile(zero, 33, 27);
        copyImage(tiny, zero, true);
        copyImage(before, zero, true);
        auto a = radial(0.9f, method, 0.0f);
        // With radius 1e-6 the distance scale is about 0.00004, so even a direct neighbour of the
        // centre lies some 25000 scales out, far past the point where the shape reaches 1.
        auto b = radial(0.9f, method, 1e-6f);
        a->apply(&zero, nullptr);
        b->apply(&tiny, nullptr);
        EXPECT_TRUE(allFinite(zero));
        EXPECT_TRUE(sameSamples(zero, tiny)) << method;
        // The centre of 33 x 27 is (16, 13) by integer halves.
        const size_t centre = (static_cast<size_t>(13) * 33 + 16) * 3;
        EXPECT_EQ(zero.data[centre], before.data[centre]);
    }
}

TEST(RadialBlur, CircleMethodEqualsTheLiteralKernelBitForBit) {
    // The switch is global, so its value is saved here and put back on the last line; the checks
    // between are not fatal, so that line is reached.
    const bool wide = wideVectorLanes();
    for (bool lanes8 : {true, false})
    for (float falloff : {0.0f, 50.0f, 100.0f}) {
        // At falloff 100 the blur starts abruptly at about 0.476 of the distance scale. That is
        // some 34 pixels from the centre at radius 1, so only the corners change, and about 14 at
        // radius 0.4.
        for (float radius : {0.4f, 1.0f}) {
            FlexImage<float> fast, plain;
            fillTestTile(fast, 61, 47);
            fillTestTile(plain, 61, 47);
            auto mod = radial(1.0f, 2, radius, falloff);
            setWideVectorLanes(lanes8);
            mod->apply(&fast, nullptr);
            literalCircle(plain, 1.0f, falloff, radius);
            EXPECT_TRUE(sameSamples(fast, plain)) << falloff << " " << radius << " " << lanes8;
        }
    }
    setWideVectorLanes(wide);
}

TEST(RadialBlur, CircleLeavesTheFourthChannel) {
    FlexImage<float> tile, before;
    fillTestTile(tile, 30, 30, 4);
    copyImage(before, tile, true);
    auto mod = radial(1.0f, 2, 0.3f);
    mod->apply(&tile, nullptr);
    // Set once a first-channel sample changes, which proves the blur ran and that the untouched
    // fourth channel means something.
    bool changed = false;
    for (int i = 0; i < 900; i++) {
        ASSERT_EQ(tile.data[i * 4 + 3], before.data[i * 4 + 3]);
        if (tile.data[i * 4] != before.data[i * 4]) changed = true;
    }
    EXPECT_TRUE(changed);
}

TEST(RadialBlur, ContentAreaInsideInsetsSetsTheCentre) {
    // A 60 x 40 picture with a border of 20 on the left: the content is 40 x 40 with its centre at
    // (40, 20). That pixel stays sharp; the picture's own centre (30, 20) is blurred.
    TileContext context;
    context.pictureWidth = 60;
    context.pictureHeight = 40;
    context.insets[0] = 20;
    FlexImage<float> tile, before;
    fillTestTile(tile, 60, 40);
    copyImage(before, tile, true);
    // The small radius gives a distance scale of about 2.6 for the 40 x 40 content, so the
    // picture's own centre, 10 pixels from the content's, is far enough out for full blur. Rmax is
    // 40 / 1200 * 30 = 1.
    auto mod = radial(1.0f, 1, 0.05f);
    mod->apply(&tile, &context);
    // Reads the third channel and assumes a picture 60 pixels wide with three channels.
    auto at = [](const FlexImage<float>& im, int x, int y) { return im.data[(y * 60 + x) * 3 + 2]; };
    EXPECT_EQ(at(tile, 40, 20), at(before, 40, 20));
    EXPECT_NE(at(tile, 30, 20), at(before, 30, 20));
    // An empty content area (no width left inside the insets) leaves the tile alone.
    context.insets[1] = 40;
    // The insets now take 20 + 40 = 60, the whole width. The tile is restored first, because the
    // first apply changed it.
    copyImage(tile, before, true);
    mod->apply(&tile, &context);
    EXPECT_TRUE(sameSamples(tile, before));
}

TEST(RadialBlur, FalloffShape) {
    // Falloff 0: e = 1, the shape is 1.05 d up to 1. Falloff 100: a step at u = 0.5.
    EXPECT_FLOAT_EQ(falloffShape(0.2f, 1.0f), 0.5f * 2.1f * 0.2f);
    // 1.05 * 0.7 = 0.735 lies above 0.5, so the upper half of the curve applies; with e = 1 it
    // still comes to 0.735, so the two halves join in one straight line.
    EXPECT_FLOAT_EQ(falloffShape(0.7f, 1.0f), 1.0f - 0.5f * (2.0f - 2.0f * 1.05f * 0.7f));
    EXPECT_EQ(falloffShape(2.0f, 1.0f), 1.0f);
    // 1 / 0 gives infinity in IEEE floats, the same exponent that falloff 100 produces in the
    // blur.
    const float inf = 1.0f / powf(0.0f, 1.68f);
    // 1.05 * 0.47 = 0.4935 is just below 0.5 and 1.05 * 0.48 = 0.504 just above, so the two values
    // straddle the step.
    EXPECT_EQ(falloffShape(0.47f, inf), 0.0f);
    EXPECT_EQ(falloffShape(0.48f, inf), 1.0f);
    EXPECT_EQ(falloffShape(0.0f, 3.0f), 0.0f);
    EXPECT_EQ(falloffShape(-1.0f, 3.0f), 0.0f);
}

namespace {

// The separable methods as written: per pixel the weight list of its own radius, taps clamped to
// the tile, each pass read from a copy, then every sample clamped.
void literalSeparable(FlexImage<float>& image, float amount, float falloff, float radius,
                      int method, const TileContext* context) {
    const int W = image.width, H = image.height, C = image.channels;
    // The centre is subtracted from tile columns and rows below, so it is in tile coordinates and
    // may lie outside the tile.
    ContentFrame frame = contentFrame(image, context);
    float e = 1.0f / powf(1.0f - falloff / 100.0f, 1.68f);
    float hw = frame.width / 2.0f, hh = frame.height / 2.0f;
    float D = radius * 1.85f * sqrtf(hw * hw + hh * hh);
    // The Gaussian-like method uses a largest radius 1.5 times that of the box.
    float a = method == 0 ? amount * 1.5f : amount;
    float rmax = static_cast<float>(std::max(frame.width, frame.height)) / 1200.0f * 30.0f * a;
    // The radius of each pixel is worked out once and used by both passes, so a pixel is blurred
    // equally far in both directions.
    std::vector<float> s(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float dx = static_cast<float>(x - frame.centreX), dy = static_cast<float>(y - frame.centreY);
            float dist = sqrtf(dx * dx + dy * dy);
            // The centre is handled apart: with a distance scale of 0 the quotient would be 0 / 0.
            s[y * W + x] = dist == 0.0f ? 0.0f : rmax * falloffShape(dist / D, e);
        }
    // Pass 0 blurs along rows and pass 1 along columns. Each pass takes a new copy, so the second
    // reads the finished output of the first and never its own.
    for (int pass = 0; pass < 2; pass++) {
        FlexImage<float> copy;
        copyImage(copy, image, true);
        GrowArray<float> w;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                float r = s[y * W + x];
                if (!(r > 0.0f)) continue;
                if (method == 0)
                    gaussianBlurWeights(w, r);
                else
                    boxBlurWeights(w, r);
                // The lists have an odd length, so tap k = half falls on the pixel itself.
                int half = w.numThings / 2;
                // Unlike the circle method, this one blurs every channel, the fourth included.
                for (int c = 0; c < C; c++) {
                    float acc = 0.0f;
                    for (int k = 0; k < w.numThings; k++) {
                        int xx = pass == 0 ? clampIndex(x - half + k, W) : x;
                        int yy = pass == 0 ? y : clampIndex(y - half + k, H);
                        acc += w[k] * copy.data[(static_cast<size_t>(yy) * W + xx) * C + c];
                    }
                    image.data[(static_cast<size_t>(y) * W + x) * C + c] = acc;
                }
            }
    }
    // Clamping waits until both passes are done and covers pixels that were not blurred too.
    // Clamping after the first pass could change what the second one reads.
    for (size_t i = 0; i < image.sampleCount(); i++) image.data[i] = clampSample(image.data[i]);
}

}  // namespace

TEST(RadialBlur, SeparableMethodsEqualTheLiteralPassesBitForBit) {
    const bool wide = wideVectorLanes();
    TileContext context = testsupport::tileContext(900, 700, 610, 20);
    context.insets[0] = 13;
    context.insets[2] = 8;
    for (int method : {0, 1}) {
        // Without a context the tile is the whole picture and the centre lies inside it; with one,
        // the distances follow the content area of a much larger picture.
        for (const TileContext* ctx : {static_cast<const TileContext*>(nullptr),
                                       static_cast<const TileContext*>(&context)}) {
            for (int channels : {3, 4}) {
                for (float falloff : {0.0f, 50.0f, 100.0f}) {
                    // Both tiles get the same fill, one for the mod and one for the literal
                    // passes, as each works in place.
                    FlexImage<float> fast, plain;
                    fillTestTile(fast, 67, 53, channels);
                    fillTestTile(plain, 67, 53, channels);
                    auto mod = radial(1.0f, method, 0.5f, falloff);
                    setWideVectorLanes(channels == 3);  // four-lane runs with four channels
                    mod->apply(&fast, ctx);
                    literalSeparable(plain, 1.0f, falloff, 0.5f, method, ctx);
                    EXPECT_TRUE(sameSamples(fast, plain))
                        << method << " " << (ctx != nullptr) << " " << channels << " " << falloff;
                }
            }
        }
    }
    setWideVectorLanes(wide);
}
