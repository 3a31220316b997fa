// Blur and Sharpen: radii and margins, neutral settings, the blend, the sharpen kernel and the
// 2-D filter, and the fast row loops against a plain loop of the same arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "adjustments/BlurSharpen.h"
#include "SampleChecks.h"
#include "engine/ImageModderMulti.h"
#include "engine/VectorLanes.h"

using adjcases::fillTestTile;
using testsupport::sameSamples;

namespace {

// Taps beyond the border reuse the border sample: with n = 5, index -2 reads 0 and index 6 reads
// 4. An n of 0 would give -1 for a non-negative i, so the image must not be empty.
int clampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// The blur written out as plainly as possible: weights, a row buffer per row, a column buffer per
// column, taps clamped, the vertical result clamped, then the Mix blend.
void plainSeparableBlur(FlexImage<float>& image, float amount, float mix, int method, int W, int H) {
    // The radius scales with the square of Amount and the longer side of W x H, which is the size
    // of the whole picture and may be larger than the image passed in. Amount 25 on 1000 x 800
    // with method 0 gives 0.0625 x 1000 x 0.02 x 1.5 = 1.875, so R = 2 and five taps.
    float a = amount / 100.0f;
    float f = a * a * static_cast<float>(std::max(W, H)) * 0.02f;
    if (method == 0) f = f * 1.5f;
    int R = static_cast<int>(ceilf(f));
    float m = mix / 100.0f;
    float t = f + 1.0f;
    std::vector<float> w;
    // The weights depend on the distance from the centre. For method 0 with f = 1.875 and t =
    // 2.875, distances 0, 1 and 2 weigh 1, about 0.758 and about 0.185, a smooth S-shaped
    // fall-off. The other branch, with f = 1.25 and t = 2.25, gives 1, 1 and 0.25: a box whose
    // outermost tap carries the fractional part. With f = 0 both leave a single weight of 1.
    for (int d = -R; d <= R; d++) {
        float ad = static_cast<float>(std::abs(d));
        float x;
        if (method == 0) {
            float u = ad / t;
            float o = 1.0f - u;
            x = u > 1.0f ? 0.0f
                         : (o <= 0.0f ? 0.0f
                                      : (o < 0.5f ? 0.5f * ((2 * o) * (2 * o))
                                                  : (o >= 1.0f ? 1.0f
                                                               : 1.0f - 0.5f * ((2 - 2 * o) * (2 - 2 * o)))));
        } else {
            x = ad < f ? 1.0f : (ad >= t ? 0.0f : t - ad);
        }
        w.push_back(x);
    }
    // Dividing by the sum keeps flat areas at their level. The sum runs from -R to R, and since
    // float addition depends on its order, changing that order could break the bit-for-bit
    // comparison.
    float sum = 0.0f;
    for (float x : w) sum += x;
    for (float& x : w) x /= sum;
    FlexImage<float> input;
    // The blend at the end needs the unblurred samples, which the two passes below overwrite in
    // place.
    copyImage(input, image, true);
    const int w0 = image.width, h0 = image.height, C = image.channels;
    std::vector<float> row(static_cast<size_t>(w0) * C), col(static_cast<size_t>(h0));
    for (int y = 0; y < h0; y++) {
        // The row is copied first because the taps to the left of x would otherwise read samples
        // this pass has already blurred.
        for (int i = 0; i < w0 * C; i++) row[i] = image.data[static_cast<size_t>(y) * w0 * C + i];
        for (int x = 0; x < w0; x++)
            for (int c = 0; c < C; c++) {
                float acc = 0.0f;
                for (int d = -R; d <= R; d++) acc += w[d + R] * row[clampIndex(x + d, w0) * C + c];
                image.data[(static_cast<size_t>(y) * w0 + x) * C + c] = acc;
            }
    }
    for (int x = 0; x < w0; x++)
        for (int c = 0; c < C; c++) {
            // The vertical pass reads the output of the horizontal one, again through a copy, so
            // that the taps above y are not yet blurred vertically.
            for (int y = 0; y < h0; y++) col[y] = image.data[(static_cast<size_t>(y) * w0 + x) * C + c];
            for (int y = 0; y < h0; y++) {
                float acc = 0.0f;
                for (int d = -R; d <= R; d++) acc += w[d + R] * col[clampIndex(y + d, h0)];
                image.data[(static_cast<size_t>(y) * w0 + x) * C + c] = clampSample(acc);
            }
        }
    // At Mix 100 the blurred samples stay as they are; below that, the blend works on blurred
    // values that were already clamped.
    if (m < 1.0f)
        for (size_t i = 0; i < image.sampleCount(); i++)
            image.data[i] = clampSample(m * image.data[i] + (1.0f - m) * input.data[i]);
}

// Applies the kernel as laid out, without mirroring it, normalising it or clamping the result. Tap
// l reads column x - kw / 2 + l, so a width of 5 covers offsets -2 to 2. dst must be a different
// image from src, because it is resized first and written while src is still being read.
void plainConvolve(const FlexImage<float>& src, const std::vector<float>& k, int kw, int kh,
                   FlexImage<float>& dst) {
    dst.resize(src.width, src.height, src.channels);
    for (int y = 0; y < src.height; y++)
        for (int x = 0; x < src.width; x++)
            for (int c = 0; c < src.channels; c++) {
                float acc = 0.0f;
                for (int r = 0; r < kh; r++)
                    for (int l = 0; l < kw; l++)
                        acc += k[r * kw + l] *
                               src.data[(static_cast<size_t>(clampIndex(y - kh / 2 + r, src.height)) *
                                             src.width +
                                         clampIndex(x - kw / 2 + l, src.width)) *
                                            src.channels +
                                        c];
                dst.data[(static_cast<size_t>(y) * src.width + x) * src.channels + c] = acc;
            }
}

}  // namespace

TEST(Blur, RadiusAndMarginWorkedExamples) {
    struct Row {
        float amount;
        int method;
        int width, height;
        float f;
        int radius;
    };
    const Row rows[] = {
        {25.0f, 0, 1000, 800, 1.875f, 2},   // the default blur
        {25.0f, 1, 1000, 800, 1.25f, 2},    // the same with "Box"
        {0.01f, 2, 10, 10, 0.000000002f, 1},  // any Amount above 0 gives at least 1
        {100.0f, 0, 4000, 3000, 120.0f, 120},
        {0.0f, 0, 4000, 3000, 0.0f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.amount);
        // Starting at -1 makes the check below fail if blurRadius leaves f unwritten, also in the
        // row where the expected value is 0.
        float f = -1.0f;
        EXPECT_EQ(blurRadius(row.amount, row.method, row.width, row.height, &f), row.radius);
        // The tolerance would accept 0 for the 0.000000002 row, so there the radius of 1 is the
        // real check. Near 120 neighbouring floats are further apart than 1e-6, so that row needs
        // exactly 120; the next float up would round up to a radius of 121.
        EXPECT_NEAR(f, row.f, 1e-6f);
        ImageModBlur blur(row.amount, 100.0f);
        blur.variables.theArray[2]->choiceIndex = row.method;
        EXPECT_EQ(blur.getTileMargin(row.width, row.height, 1.0f), row.radius);
    }
}

TEST(Blur, MarginIsNeverShortOfTheKernelRadius) {
    // Sizes and amounts where a margin computed in another order than the kernel's came out one
    // pixel short; the tiled render then showed seams.
    struct Pair {
        int width;
        float amount;
    };
    // Both pairs put f almost on a whole number: 0.3977 x 0.3977 x 843 x 0.03 is about 4.0000002
    // and 0.5981 x 0.5981 x 1025 x 0.03 about 11.000001. Float rounding therefore decides between
    // 4 and 5, or 11 and 12, and the margin has to round the same way as the kernel.
    for (Pair p : {Pair{843, 39.77f}, Pair{1025, 59.81f}}) {
        ImageModBlur blur(p.amount, 100.0f);
        float f;
        int R = blurRadius(p.amount, 0, p.width, 400, &f);
        EXPECT_EQ(R, static_cast<int>(ceilf(f)));
        EXPECT_EQ(blur.getTileMargin(p.width, 400, 1.0f), R);
        // Tiled against whole through the renderer.
        FlexImage<unsigned char> whole, tiled;
        for (auto* pic : {&whole, &tiled}) {
            pic->resize(p.width, 400, 3);
            // Neighbouring samples differ strongly in this repeating pattern, so a tap that reads
            // the wrong pixel at a tile border is likely to change the output bytes.
            for (size_t i = 0; i < pic->sampleCount(); i++)
                pic->data[i] = static_cast<unsigned char>((i * 7919) % 251);
        }
        GrowArray<ImageMod*> list;
        list.push(&blur);
        ImageModderMulti one(false, false, 1 << 20, 0.5f), many(false, false, 50, 0.5f);
        one.render(list, &whole, 0, 0);
        many.render(list, &tiled, 0, 0);
        EXPECT_EQ(memcmp(whole.data, tiled.data, whole.sampleCount()), 0) << p.width;
    }
}

TEST(Blur, NeutralSettingsAndUnknownMethodLeaveTheImage) {
    struct Row {
        float amount, mix;
        int method;
    };
    // Amount 0 and Mix 0 are the two neutral settings; the methods 3 and -1 lie just outside the
    // known 0 to 2 and must do nothing even at full Mix.
    for (Row row : {Row{0, 100, 0}, Row{0, 100, 2}, Row{50, 0, 0}, Row{50, 0, 1}, Row{50, 0, 2},
                    Row{50, 100, 3}, Row{50, 100, -1}}) {
        ImageModBlur blur(row.amount, row.mix);
        blur.variables.theArray[2]->choiceIndex = row.method;
        FlexImage<float> tile, before;
        fillTestTile(tile, 30, 20);
        copyImage(before, tile, true);
        blur.apply(&tile, nullptr);
        EXPECT_TRUE(sameSamples(tile, before)) << row.amount << " " << row.mix << " " << row.method;
    }
}

TEST(Blur, SeparableMethodsEqualThePlainLoopBitForBit) {
    // The lane setting outlives this test, so it is saved here and put back at the end. The check
    // in the loop is an EXPECT, which does not return on failure, so the restoring line is still
    // reached.
    const bool wide = wideVectorLanes();
    for (bool lanes8 : {true, false})
    for (int method : {0, 1})
        for (float amount : {25.0f, 61.3f, 100.0f})
            for (float mix : {100.0f, 50.0f, 80.0f})
                for (int channels : {3, 4}) {
                    SCOPED_TRACE(testing::Message() << method << " " << amount << " " << mix << " " << channels);
                    FlexImage<float> fast, plain;
                    // A row of 77 pixels holds 231 or 308 samples, neither a multiple of eight, so
                    // eight-lane loops also meet a remainder. The amounts give radii from 1 to 3
                    // at this size.
                    fillTestTile(fast, 77, 45, channels);
                    fillTestTile(plain, 77, 45, channels);
                    ImageModBlur blur(amount, mix);
                    blur.variables.theArray[2]->choiceIndex = method;
                    setWideVectorLanes(lanes8);
                    blur.apply(&fast, nullptr);
                    plainSeparableBlur(plain, amount, mix, method, 77, 45);
                    EXPECT_TRUE(sameSamples(fast, plain)) << "eight lanes " << lanes8;
                }
    setWideVectorLanes(wide);
}

TEST(Blur, MixFiftyIsTheMeanOfBlurredAndInput) {
    FlexImage<float> input, full, half;
    fillTestTile(input, 40, 30);
    copyImage(full, input, true);
    copyImage(half, input, true);
    ImageModBlur blurFull(40.0f, 100.0f), blurHalf(40.0f, 50.0f);
    blurFull.apply(&full, nullptr);
    blurHalf.apply(&half, nullptr);
    for (size_t i = 0; i < input.sampleCount(); i++)
        ASSERT_FLOAT_EQ(half.data[i], clampSample(0.5f * full.data[i] + 0.5f * input.data[i]));
}

TEST(Blur, RadiusComesFromTheWholePicture) {
    // A 20 x 20 tile of a 2000 x 2000 picture blurs with R = ceil(0.0625 x 2000 x 0.03) = 4, the
    // same tile as its own picture with R = 1.
    ImageModBlur blur(25.0f, 100.0f);
    FlexImage<float> small, tile, expect;
    fillTestTile(small, 20, 20);
    copyImage(tile, small, true);
    copyImage(expect, small, true);
    TileContext context;
    context.pictureWidth = context.pictureHeight = 2000;
    context.tileX = context.tileY = 500;
    blur.apply(&tile, &context);
    // The plain loop gets the 20 x 20 samples but the 2000 x 2000 picture size, so the radius
    // follows the picture while taps past the tile's edge still repeat the tile's own border
    // samples.
    plainSeparableBlur(expect, 25.0f, 100.0f, 0, 2000, 2000);
    EXPECT_TRUE(sameSamples(tile, expect));
    // Without a context the tile counts as the whole picture, and the smaller radius must give a
    // different result.
    blur.apply(&small, nullptr);
    EXPECT_FALSE(sameSamples(small, tile));
}

TEST(Blur, CircleMethodIsADiscThroughTheTwoDimensionalFilter) {
    FlexImage<float> tile, plain, filtered;
    fillTestTile(tile, 31, 23);
    copyImage(plain, tile, true);
    ImageModBlur blur(40.0f, 70.0f);
    blur.variables.theArray[2]->choiceIndex = 2;
    blur.apply(&tile, nullptr);
    // f = 0.16 x 31 x 0.02 = 0.0992, R = 1: the centre weight 1, the four edge neighbours at
    // distance 1 weigh t - 1 = 0.0992, the corners t - 1.414 < 0 ... 0.
    float f = 0.4f * 0.4f * 31.0f * 0.02f, t = f + 1.0f;
    std::vector<float> k(9, 0.0f);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            float v = sqrtf(static_cast<float>(dx * dx + dy * dy));
            k[(dy + 1) * 3 + dx + 1] = v < f ? 1.0f : (v >= t ? 0.0f : t - v);
        }
    // These two checks confirm the hand-worked kernel before it is used: sqrt(2) is beyond t =
    // 1.0992, so the corners weigh 0. The sum is 1 + 4 x 0.0992 = 1.3968, leaving about 0.716 for
    // the centre.
    EXPECT_FLOAT_EQ(k[4], 1.0f);
    EXPECT_FLOAT_EQ(k[0], 0.0f);
    float sum = 0.0f;
    for (float x : k) sum += x;
    for (float& x : k) x /= sum;
    plainConvolve(plain, k, 3, 3, filtered);
    // Here the filtered value enters the blend unclamped and the clamp comes once, after it,
    // unlike in the separable methods. The comparison is exact, so the order of the arithmetic
    // matters.
    for (size_t i = 0; i < plain.sampleCount(); i++)
        ASSERT_EQ(tile.data[i], clampSample(0.7f * filtered.data[i] + (1.0f - 0.7f) * plain.data[i]));
}

TEST(ConvolveImage, MatchesThePlainLoopAndKeepsTheDestinationsChannels) {
    FlexImage<float> src, fast, plain;
    fillTestTile(src, 45, 19, 3);
    std::vector<float> k(5 * 3);
    // The weights run from -0.05 to 0.09 and sum to about 0.3. Being asymmetric and not
    // normalised, they would expose a mirrored or transposed kernel, or a hidden division by the
    // sum.
    for (size_t i = 0; i < k.size(); i++) k[i] = 0.01f * static_cast<float>(i) - 0.05f;
    convolveImage(src, k.data(), 5, 3, fast);  // unset channel count: 3
    plainConvolve(src, k, 5, 3, plain);
    EXPECT_TRUE(sameSamples(fast, plain));

    // A 4-channel destination keeps its fourth samples (255 from its allocation).
    FlexImage<float> four;
    four.channels = 4;
    convolveImage(src, k.data(), 5, 3, four);
    ASSERT_EQ(four.channels, 4);
    for (int i = 0; i < 45 * 19; i++) {
        ASSERT_EQ(four.data[i * 4 + 3], 255.0f);
        ASSERT_EQ(four.data[i * 4 + 1], plain.data[i * 3 + 1]);
    }

    // A 1 x 1 image with a normalised kernel gives the pixel itself.
    FlexImage<float> one, out;
    one.resize(1, 1, 3);
    one.data[0] = 17.0f, one.data[1] = 200.0f, one.data[2] = 3.0f;
    // The weights sum to exactly 1 and are zero or powers of two. With each of the nine taps
    // clamped to the single pixel, the sums are exact and can be compared with EXPECT_EQ.
    const float box[9] = {0.25f, 0.125f, 0.0625f, 0.0625f, 0.0f, 0.125f, 0.25f, 0.0625f, 0.0625f};
    convolveImage(one, box, 3, 3, out);
    EXPECT_EQ(out.data[0], 17.0f);
    EXPECT_EQ(out.data[1], 200.0f);
    EXPECT_EQ(out.data[2], 3.0f);
}

TEST(Sharpen, KernelSizeAndMarginFollowThePixelScale) {
    struct Row {
        float scale;
        int r;
    };
    ImageModSharpen sharpen;
    for (Row row : {Row{1.0f, 1}, Row{0.5f, 1}, Row{0.2f, 3}, Row{2.0f, 1}, Row{0.0f, 1}}) {
        EXPECT_EQ(sharpen.getTileMargin(100, 100, row.scale), row.r) << row.scale;
        // The kernel: n x n - 1 in the centre, -1 elsewhere.
        FlexImage<float> tile, plain, filtered;
        fillTestTile(tile, 21, 17);
        copyImage(plain, tile, true);
        // The margin takes the scale as an argument, but apply reads it from the image, so both
        // have to be given the same value.
        tile.pixelScale = row.scale;
        sharpen.apply(&tile, nullptr);
        int n = 2 * row.r + 1;
        std::vector<float> k(n * n, -1.0f);
        // The weights sum to zero, so flat areas add nothing. Radius 1 gives n = 3 and a centre of
        // 8; radius 3, at scale 0.2, gives n = 7 and a centre of 48.
        k[row.r * n + row.r] = static_cast<float>(n * n - 1);
        plainConvolve(plain, k, n, n, filtered);
        for (size_t i = 0; i < plain.sampleCount(); i++)
            ASSERT_EQ(tile.data[i], clampSample(plain.data[i] + 0.06f * filtered.data[i]));
    }
}

TEST(Sharpen, FlatAreasStayAndResultsAreClamped) {
    ImageModSharpen sharpen;
    sharpen.variables.theArray[0]->value = 100.0f;
    std::vector<float> flat(3 * 3 * 3, 100.0f);
    FlexImage<float> tile;
    tile.resize(3, 3, 3);
    for (int i = 0; i < 27; i++) tile.data[i] = flat[i];
    // On flat grey the kernel gives 8 x 100 - 8 x 100 = 0, so even full strength must return
    // exactly 100. The next step relies on the tile still being flat.
    sharpen.apply(&tile, nullptr);
    for (int i = 0; i < 27; i++) EXPECT_EQ(tile.data[i], 100.0f);
    tile.data[4 * 3] = 250.0f;  // a bright centre on grey: 250 + 8 x 150 goes to 255
    sharpen.apply(&tile, nullptr);
    EXPECT_EQ(tile.data[12], 255.0f);
    // At the corner the clamped taps repeat border pixels, but the bright centre is read once: 8 x
    // 100 - (7 x 100 + 250) = -150.
    EXPECT_EQ(tile.data[0], 0.0f);  // its neighbours: 100 - 150 goes to 0
}
