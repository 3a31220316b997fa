/*
 * Checks matrix products and image resampling against expected pixels worked out by hand. Most
 * tests paint a small source whose first two channels hold each pixel's own column and row, so an
 * output pixel tells which source pixels it was read from. The expected values then follow from
 * the source step per output pixel, called C in the comments: an average when the picture shrinks,
 * the nearest pixel when it grows. Images that the resampler allocates are deleted by the test,
 * while images passed in as the output stay with the test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Matrix4.h"
#include "engine/Resample.h"
#include "testsupport/Pictures.h"

namespace {

using testsupport::pixelAt;

// Source pixel (x, y) holds (x, y, value(x, y)).
template <class F>
void fill(FlexImage<unsigned char>& image, F value) {
    // Bytes wrap at 256, so column 300 of a 301-wide source is stored as 44. Tests that read
    // coordinates as absolute positions therefore keep to sources at most 256 pixels wide and
    // high.
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            unsigned char* p = image.data + (y * image.width + x) * image.channels;
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(value(x, y));
            // A 3-channel pixel has no fourth byte. Writing it there would hit the next pixel's
            // first channel, and at the last pixel would run past the buffer.
            if (image.channels == 4) p[3] = 255;
        }
}

TEST(Matrix4Test, ProductsAccumulateOnTheRight) {
    float p[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 7, 0, 1};
    float s[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    multiplyMatrix4(p, t);
    multiplyMatrix4(p, s);
    // The point (1, 1) is scaled first and moved second: 1*2 + 5 = 7 and 1*2 + 7 = 9. The opposite
    // order would give (1 + 5) * 2 = 12 for x. The translation sits in elements 12 and 13, so the
    // four columns are stored one after another.
    EXPECT_EQ(p[0] * 1 + p[4] * 1 + p[12], 7.0f);
    EXPECT_EQ(p[1] * 1 + p[5] * 1 + p[13], 9.0f);

    // In place with itself: every result comes from the old matrix.
    float m[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Both arguments are the same array. If m[0] = 7 were written back before m[1] was worked out,
    // m[1] would become 2*7 + 4*2 = 22 instead of 10.
    multiplyMatrix4(m, m);
    EXPECT_EQ(m[0], 7.0f);   // 1*1 + 3*2
    EXPECT_EQ(m[1], 10.0f);  // 2*1 + 4*2
    EXPECT_EQ(m[4], 15.0f);  // 1*3 + 3*4
    EXPECT_EQ(m[5], 22.0f);  // 2*3 + 4*4
}

TEST(ResampleTest, SameSizeIsAnExactCopy) {
    FlexImage<unsigned char> src(37, 23, 3);
    fill(src, [](int x, int y) { return x * 7 + y * 3; });
    // A scale other than 1 shows that the output's scale is the source's multiplied by C, here 1.5
    // * 1, and not C alone.
    src.pixelScale = 1.5f;
    FlexImage<unsigned char>* out = resampleImage(src, 37, 23);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->channels, 3);
    for (int k = 0; k < 37 * 23 * 3; k++) ASSERT_EQ(out->data[k], src.data[k]) << k;
    EXPECT_EQ(out->pixelScale, 1.5f);
    delete out;
}

// resampleIsPlainCopy says exactly when resampleImage copies the source unchanged.
TEST(ResampleTest, PlainCopyIsToldApartFromEverySampledGeometry) {
    // Each unequal row departs from the plain copy in one respect: size, crop, angle or insets.
    // Even a crop of one millionth has to count as sampled.
    struct Case {
        int sw, sh, w, h;
        CropFractions crop;
        float angle;
        int insets[4];
        bool plain;
    } cases[] = {
        {40, 30, 40, 30, {}, 0.0f, {0, 0, 0, 0}, true},
        {30, 40, 30, 40, {}, 0.0f, {0, 0, 0, 0}, true},
        {1, 1, 1, 1, {}, 0.0f, {0, 0, 0, 0}, true},
        {200, 150, 200, 150, {}, 0.0f, {0, 0, 0, 0}, true},  // above the size sampled in bands
        {40, 30, 39, 30, {}, 0.0f, {0, 0, 0, 0}, false},
        {40, 30, 80, 60, {}, 0.0f, {0, 0, 0, 0}, false},
        {40, 30, 40, 30, {0.1f, 0, 0, 0}, 0.0f, {0, 0, 0, 0}, false},
        {40, 30, 40, 30, {0, 0, 0, 1e-6f}, 0.0f, {0, 0, 0, 0}, false},
        {40, 30, 40, 30, {}, 0.5f, {0, 0, 0, 0}, false},
        {40, 30, 40, 30, {}, 0.0f, {1, 1, 1, 1}, false},
        {40, 30, 40, 30, {0.2f, 0.3f, 0.6f, 0.5f}, 0.0f, {0, 0, 0, 0}, false},  // nothing drawn
    };
    for (const Case& c : cases) {
        FlexImage<unsigned char> src(c.sw, c.sh, 3);
        fill(src, [](int x, int y) { return x * 5 + y * 11; });
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h << " angle " << c.angle);
        // The crop and insets are passed as pointers to zeros in the plain rows, so all-zero
        // values must count the same as passing no crop and no insets.
        EXPECT_EQ(resampleIsPlainCopy(src, c.w, c.h, &c.crop, c.angle, c.insets), c.plain);
        if (!c.plain) continue;
        FlexImage<unsigned char>* out = resampleImage(src, c.w, c.h, &c.crop, c.angle, c.insets);
        for (int k = 0; k < c.w * c.h * 3; k++) ASSERT_EQ(out->data[k], src.data[k]) << k;
        EXPECT_EQ(out->pixelScale, src.pixelScale);
        delete out;
    }
}

TEST(ResampleTest, HalfSizeAveragesTwoByTwo) {
    FlexImage<unsigned char> src(8, 8, 3);
    // The largest value is 7*7*3 + 7*11 = 224, so no byte wraps and the averages below can be
    // taken from the stored bytes.
    fill(src, [](int x, int y) { return x * x * 3 + y * 11; });
    FlexImage<unsigned char>* out = resampleImage(src, 4, 4);
    EXPECT_EQ(out->pixelScale, 2.0f);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            // Columns 2j-1 and 2j (0 and 1 for the first), rows likewise.
            int ca = j == 0 ? 0 : 2 * j - 1, cb = j == 0 ? 1 : 2 * j;
            // Output pixel (1, 1) reads columns 1 and 2 of rows 1 and 2: (14 + 23 + 25 + 34) / 4 =
            // 24. At the edge there is no column -1, so the pair becomes 0 and 1. Column 7 is not
            // read at all, because the last output column takes 5 and 6.
            int ra = i == 0 ? 0 : 2 * i - 1, rb = i == 0 ? 1 : 2 * i;
            int sum = 0;
            for (int r : {ra, rb})
                for (int c : {ca, cb}) sum += pixelAt(src, c, r)[2];
            EXPECT_EQ(pixelAt(*out, j, i)[2], sum / 4) << j << "," << i;
            // Averages are cut down, not rounded: columns 1 and 2 average 1.5 and are stored as 1.
            EXPECT_EQ(pixelAt(*out, j, i)[0], (ca + cb) / 2);
        }
    delete out;
}

TEST(ResampleTest, QuarterSizeReadsSixPixelSpans) {
    // Values depend on the column only, so the row weights cancel out.
    FlexImage<unsigned char> src(16, 16, 3);
    // The largest square is 15*15 = 225, which still fits a byte.
    fill(src, [](int x, int) { return x * x; });
    FlexImage<unsigned char>* out = resampleImage(src, 4, 4);
    EXPECT_EQ(out->pixelScale, 4.0f);
    // Output column 1 centres on x = 4: columns 1..6 with end weights 0.36 (footprint 4.72).
    double expected = (0.36 * 1 + 4 + 9 + 16 + 25 + 0.36 * 36) / 4.72;
    // The weighted sum is 67.32, and 67.32 / 4.72 = 14.26 is stored as 14. The weights add up to
    // 0.36 + 4 + 0.36 = 4.72.
    EXPECT_EQ(pixelAt(*out, 1, 2)[2], static_cast<int>(expected));
    // Output column 2 centres on x = 8 and reads columns 5..10, sharing 5 and 6 with its
    // neighbour. The sum 275 / 4.72 = 58.26 gives 58.
    expected = (0.36 * 25 + 36 + 49 + 64 + 81 + 0.36 * 100) / 4.72;
    EXPECT_EQ(pixelAt(*out, 2, 1)[2], static_cast<int>(expected));
    delete out;
}

TEST(ResampleTest, EnlargingTakesTheNearestPixel) {
    FlexImage<unsigned char> src(3, 2, 3);
    fill(src, [](int x, int y) { return 10 * x + y; });
    FlexImage<unsigned char>* out = resampleImage(src, 9, 6);
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < 9; j++) {
            // C is 1/3, so each source pixel becomes a 3 x 3 block: output column 8 maps to 2.67
            // and reads column 2.
            ASSERT_EQ(pixelAt(*out, j, i)[0], j / 3);
            ASSERT_EQ(pixelAt(*out, j, i)[1], i / 3);
        }
    EXPECT_FLOAT_EQ(out->pixelScale, 1.0f / 3.0f);
    delete out;
}

// Because averages are cut down, a weighted mean that came out a hair under 77 would be stored as
// 76. The sizes, from 3 x 3 to 13 x 9, give steps that are not whole numbers, so fractional
// weights have to add up exactly enough.
TEST(ResampleTest, UniformAreasAreReproducedExactly) {
    FlexImage<unsigned char> src(30, 20, 4);
    for (int k = 0; k < 30 * 20; k++) {
        src.data[k * 4 + 0] = 77;
        src.data[k * 4 + 1] = 133;
        src.data[k * 4 + 2] = 201;
        src.data[k * 4 + 3] = 255;
    }
    for (int w : {3, 7, 11, 13}) {
        FlexImage<unsigned char>* out = resampleImage(src, w, w * 2 / 3 + 1);
        EXPECT_EQ(out->channels, 4);
        for (int k = 0; k < out->width * out->height; k++) {
            ASSERT_EQ(out->data[k * 4 + 0], 77) << w;
            ASSERT_EQ(out->data[k * 4 + 1], 133) << w;
            ASSERT_EQ(out->data[k * 4 + 2], 201) << w;
        }
        delete out;
    }
}

TEST(ResampleTest, CropIsFittedToTheOutputAspect) {
    FlexImage<unsigned char> src(100, 100, 3);
    fill(src, [](int, int) { return 0; });
    CropFractions crop{0.1f, 0.1f, 0.1f, 0.1f};
    // 80 x 80 crop fitted to aspect 2: x from 10, y0 = 10 + (80 - 40) * 0.5 = 30, C = 2.
    FlexImage<unsigned char>* out = resampleImage(src, 40, 20, &crop);
    EXPECT_EQ(out->pixelScale, 2.0f);
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 40; j++) {
            // The average 9.5 + 2j is cut down to 9 + 2j. At j = 0 that includes column 9, one
            // outside the crop: the average may reach past the crop's edge, while at the source's
            // own edge it is moved inwards.
            ASSERT_EQ(pixelAt(*out, j, i)[0], 9 + 2 * j);   // average of columns 9+2j, 10+2j
            ASSERT_EQ(pixelAt(*out, j, i)[1], 29 + 2 * i);
        }
    delete out;
    // Enlarged (C = 0.5) the same rectangle maps by nearest pixel from (10, 30) to (89, 69).
    out = resampleImage(src, 160, 80, &crop);
    EXPECT_EQ(pixelAt(*out, 0, 0)[0], 10);
    EXPECT_EQ(pixelAt(*out, 0, 0)[1], 30);
    // The last output pixel maps to 10 + 159 * 0.5 = 89.5 and 30 + 79 * 0.5 = 69.5, still inside
    // the rectangle.
    EXPECT_EQ(pixelAt(*out, 159, 79)[0], 89);
    EXPECT_EQ(pixelAt(*out, 159, 79)[1], 69);
    delete out;
    // A taller output trims the sides: 80 x 80 to aspect 0.5 gives x0 = 10 + (80 - 40) * 0.5.
    out = resampleImage(src, 40, 80, &crop);
    EXPECT_EQ(pixelAt(*out, 0, 0)[0], 30);
    EXPECT_EQ(pixelAt(*out, 0, 0)[1], 10);
    // The fitted rectangle is 40 x 80 and C is 1, so the last column is 30 + 39 = 69.
    EXPECT_EQ(pixelAt(*out, 39, 79)[0], 69);
    delete out;
}

TEST(ResampleTest, InsetsPlaceThePictureInTheInnerArea) {
    FlexImage<unsigned char> src(100, 50, 3);
    fill(src, [](int, int) { return 9; });
    FlexImage<unsigned char> out(120, 60, 3);
    // No source coordinate reaches 250 (they end at 99 and 49), so a pixel that was not drawn
    // cannot pass for a drawn one.
    for (int k = 0; k < 120 * 60 * 3; k++) out.data[k] = 250;
    out.insets[0] = 3;
    // The first two insets take from the width and the last two from the height: 120 - 20 = 100
    // and 60 - 10 = 50. The inner area thus equals the source size, C is 1, and output (60, 30)
    // reads source (50, 25).
    int insets[4] = {10, 10, 5, 5};
    FlexImage<unsigned char>* result = resampleImage(src, 120, 60, nullptr, 0.0f, insets, &out);
    // The given image itself is returned, so this result must not be deleted.
    EXPECT_EQ(result, &out);
    EXPECT_EQ(pixelAt(out, 10, 5)[0], 0);
    EXPECT_EQ(pixelAt(out, 10, 5)[1], 0);
    EXPECT_EQ(pixelAt(out, 109, 54)[0], 99);
    EXPECT_EQ(pixelAt(out, 109, 54)[1], 49);
    EXPECT_EQ(pixelAt(out, 60, 30)[0], 50);
    EXPECT_EQ(out.insets[0], 3);  // the output's insets are not written
    EXPECT_EQ(out.pixelScale, 1.0f);
}

TEST(ResampleTest, RotationZoomFoldsTheAngle) {
    EXPECT_EQ(resampleRotationZoom(0.0f, 200, 100), 1.0f);
    EXPECT_NEAR(resampleRotationZoom(90.0f, 200, 100), 2.0f, 2e-5);
    EXPECT_NEAR(resampleRotationZoom(90.0f, 100, 200), 2.0f, 2e-5);
    // All five angles fold to 30 degrees. The zoom is cos + sin * (long side / short side), here
    // 0.8660254 + 0.5 * 2 = 1.8660254. The ratio uses the longer side over the shorter, so 200 x
    // 100 and 100 x 200 agree.
    for (float angle : {30.0f, -30.0f, 150.0f, 210.0f, 390.0f}) {
        SCOPED_TRACE(angle);
        EXPECT_NEAR(resampleRotationZoom(angle, 200, 100), 1.8660254f, 2e-5);
    }
    EXPECT_NEAR(resampleRotationZoom(180.0f, 200, 100), 1.0f, 2e-5);
    EXPECT_NEAR(resampleRotationZoom(45.5f, 300, 300), std::cos(45.5 * M_PI / 180) + std::sin(45.5 * M_PI / 180), 2e-5);
}

TEST(ResampleTest, RotatedPictureTurnsAboutTheCentre) {
    FlexImage<unsigned char> src(200, 100, 3);
    fill(src, [](int, int) { return 0; });
    FlexImage<unsigned char>* out = resampleImage(src, 200, 100, nullptr, 90.0f);
    // f = 2, C = 1: output (j, i) reads source (100 + (i - 50) / 2, 50 - (j - 100) / 2).
    EXPECT_EQ(pixelAt(*out, 101, 51)[0], 100);
    EXPECT_EQ(pixelAt(*out, 101, 51)[1], 49);
    EXPECT_EQ(pixelAt(*out, 111, 41)[0], 95);
    EXPECT_EQ(pixelAt(*out, 111, 41)[1], 44);
    // The reported scale is C alone; the rotation's zoom of 2 is not part of it.
    EXPECT_EQ(out->pixelScale, 1.0f);
    delete out;
}

TEST(ResampleTest, OutputImages) {
    FlexImage<unsigned char> src4(10, 10, 4);
    fill(src4, [](int, int) { return 1; });
    FlexImage<unsigned char>* fresh = resampleImage(src4, 5, 3);
    EXPECT_EQ(fresh->width, 5);
    EXPECT_EQ(fresh->height, 3);
    EXPECT_EQ(fresh->channels, 4);
    EXPECT_TRUE(fresh->ownsData);
    delete fresh;

    FlexImage<unsigned char> src3(10, 10, 3);
    fill(src3, [](int, int) { return 1; });
    // Unset channels become 3.
    FlexImage<unsigned char> unset;
    resampleImage(src3, 4, 4, nullptr, 0.0f, nullptr, &unset);
    EXPECT_EQ(unset.channels, 3);
    ASSERT_NE(unset.data, nullptr);
    // Same size keeps the buffer, and a 4-channel output keeps its alpha from a 3-channel source.
    FlexImage<unsigned char> keep(10, 10, 4);
    for (int k = 0; k < 100; k++) keep.data[k * 4 + 3] = 99;
    unsigned char* buffer = keep.data;
    resampleImage(src3, 10, 10, nullptr, 0.0f, nullptr, &keep);
    EXPECT_EQ(keep.data, buffer);
    EXPECT_EQ(pixelAt(keep, 7, 3)[0], 7);
    EXPECT_EQ(pixelAt(keep, 7, 3)[3], 99);
    // Another size reallocates with alpha 255.
    resampleImage(src3, 5, 5, nullptr, 0.0f, nullptr, &keep);
    EXPECT_EQ(keep.width, 5);
    // A value of 255 instead of 99 shows that the old alpha does not carry over when the size
    // changes.
    EXPECT_EQ(pixelAt(keep, 4, 4)[3], 255);
}

TEST(ResampleTest, GivenFourChannelOutputKeepsItsAlphaAtEverySize) {
    // Small pictures are drawn in one pass, large ones (16,384 pixels and more) in bands on the
    // tile pool, where a same-size copy takes a path of its own.
    const struct {
        // 128 x 128 is exactly 16,384 pixels, the first size drawn in bands; 100 x 100 stays below
        // it.
        int sw, sh, w, h;
    } rows[] = {{10, 10, 10, 10},   {100, 100, 100, 100}, {128, 128, 128, 128}, {200, 200, 200, 200},
                {301, 257, 301, 257}, {400, 300, 200, 150}, {150, 150, 300, 300}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.sw) + "x" + std::to_string(r.sh) + " into " + std::to_string(r.w) +
                     "x" + std::to_string(r.h));
        FlexImage<unsigned char> src(r.sw, r.sh, 3);
        fill(src, [](int x, int y) { return x + 3 * y; });
        FlexImage<unsigned char> dst(r.w, r.h, 4);
        const size_t pixels = static_cast<size_t>(r.w) * r.h;
        // The pattern stops at 250, so an alpha overwritten with 255 is always noticed. No width
        // here is a multiple of 251, so an alpha taken from the row above or below differs too.
        for (size_t k = 0; k < pixels; k++) dst.data[k * 4 + 3] = static_cast<unsigned char>(k % 251);
        resampleImage(src, r.w, r.h, nullptr, 0.0f, nullptr, &dst);
        size_t lost = 0;
        for (size_t k = 0; k < pixels; k++)
            if (dst.data[k * 4 + 3] != static_cast<unsigned char>(k % 251)) lost++;
        EXPECT_EQ(lost, 0u);
        // Rows with equal widths also have equal heights, so the last pixels correspond. This
        // shows that the colours were drawn and the alpha was not kept by skipping the work.
        if (r.w == r.sw) {
            EXPECT_EQ(pixelAt(dst, r.w - 1, r.h - 1)[0], pixelAt(src, r.w - 1, r.h - 1)[0]);
        }
    }
}

TEST(ResampleTest, DegenerateGeometryDrawsNothing) {
    FlexImage<unsigned char> src(10, 10, 3);
    fill(src, [](int, int) { return 1; });
    src.pixelScale = 2.0f;
    // Insets that leave no inner area.
    FlexImage<unsigned char> out(20, 20, 3);
    for (int k = 0; k < 20 * 20 * 3; k++) out.data[k] = 250;
    // The side insets use up the whole width: 20 - 10 - 10 = 0. The pixels stay at 250, and the
    // output still receives the source's scale of 2.
    int insets[4] = {10, 10, 0, 0};
    resampleImage(src, 20, 20, nullptr, 0.0f, insets, &out);
    EXPECT_EQ(out.data[0], 250);
    EXPECT_EQ(out.pixelScale, 2.0f);
    // An empty output size.
    FlexImage<unsigned char>* empty = resampleImage(src, 0, 5);
    // A size with a zero side still gives an image object, without pixels, that the caller has to
    // delete. Its scale must stay finite although a division by the width would not.
    EXPECT_EQ(empty->data, nullptr);
    EXPECT_TRUE(std::isfinite(empty->pixelScale));
    delete empty;
    // A crop that is not a number.
    CropFractions bad{NAN, 0.0f, 0.0f, 0.0f};
    resampleImage(src, 20, 20, &bad, 0.0f, nullptr, &out);
    EXPECT_EQ(out.data[0], 250);
    // An empty source.
    FlexImage<unsigned char> none;
    FlexImage<unsigned char>* fromNone = resampleImage(none, 4, 4);
    EXPECT_EQ(fromNone->width, 4);
    delete fromNone;
}

TEST(SampleImageAreaTest, FootprintInTheLastColumnGivesItsCornerPixel) {
    FlexImage<unsigned char> src(5, 5, 3);
    fill(src, [](int x, int y) { return x * 10 + y; });
    // The 0xEE bytes show which channels the sampler writes.
    unsigned char px[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Beyond the right edge: the clamped columns have weight 0, so every weight is 0.
    sampleImageArea(src, 9.0f, 2.0f, 2.0f, px);
    // With no weight to divide by, the result is the pixel at the footprint's first corner: column
    // 4 after clamping and row 2 - 1 = 1, whose third channel is 4*10 + 1 = 41.
    EXPECT_EQ(px[0], 4);
    EXPECT_EQ(px[1], 1);
    EXPECT_EQ(px[2], 41);
    EXPECT_EQ(px[3], 0xEE);  // only the source's channels are written
    // Far outside the source the box average clamps to the edge.
    sampleImageArea(src, -1e9f, 1e9f, 0.5f, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 4);
    // Nearest sample just left of the first column.
    sampleImageArea(src, -0.5f, 3.7f, 1.0f, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 3);
}

}  // namespace
