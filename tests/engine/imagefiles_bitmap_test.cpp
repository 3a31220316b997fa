// Writing decoded pictures into images: orientation, 16-bit reduction, alpha and premultiplied
// colour, sizing of the image. Synthetic bitmaps, no files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/MultiImageLoaderSaver.h"
#include "imagefiles_helpers.h"

using namespace imagefiles_test;

namespace {

// An 8-bit bitmap from packed pixels of `comps` components.
DecodedBitmap bitmap8(int w, int h, int comps, DecodedAlpha alpha,
                      const std::vector<unsigned char>& px) {
    DecodedBitmap b;
    b.width = w;
    b.height = h;
    b.bitsPerComponent = 8;
    b.bitsPerPixel = 8 * comps;
    // Rows are packed without padding, so px must hold exactly w * h * comps values, row by row
    // from the top: 18 for a 3 x 2 picture of three components.
    b.bytesPerRow = std::size_t(w) * comps;
    b.alpha = alpha;
    b.bytes = px;
    return b;
}

// The 16-bit counterpart of bitmap8: px holds one value per component, and the samples are copied
// as raw memory, so they sit in the bitmap in the machine's own byte order.
DecodedBitmap bitmap16(int w, int h, int comps, DecodedAlpha alpha,
                       const std::vector<uint16_t>& px) {
    DecodedBitmap b;
    b.width = w;
    b.height = h;
    b.bitsPerComponent = 16;
    b.bitsPerPixel = 16 * comps;
    // Counted in bytes, not samples: three pixels of three components take 18 bytes.
    b.bytesPerRow = std::size_t(w) * comps * 2;
    b.alpha = alpha;
    b.bytes.resize(px.size() * 2);
    std::memcpy(b.bytes.data(), px.data(), b.bytes.size());
    return b;
}

// A 3 x 2 bitmap whose pixel (x, y) is (x, y, 100 + 10 y + x).
DecodedBitmap asymmetric() {
    // Unequal sides expose a swapped width and height, and the coordinates stored in each pixel
    // tell where it came from: pixel (2, 1) is (2, 1, 112).
    std::vector<unsigned char> px;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            px.push_back(static_cast<unsigned char>(x));
            px.push_back(static_cast<unsigned char>(y));
            px.push_back(static_cast<unsigned char>(100 + 10 * y + x));
        }
    return bitmap8(3, 2, 3, DecodedAlpha::None, px);
}

}  // namespace

TEST(ImageFilesBitmap, EveryOrientationComesOutUpright) {
    const DecodedBitmap b = asymmetric();
    // EXIF defines only 1 to 8. The values 0 and 9 on either side must behave like 1, which is
    // what the default branch of storedPosition expects.
    for (int o = 0; o <= 9; ++o) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        FlexImage<unsigned char> image;
        ASSERT_TRUE(writeDecodedBitmap(b, o, image));
        // Orientations 5 to 8 exchange the axes, so the 3 x 2 bitmap becomes 2 x 3. The sizes are
        // asserted, not just expected, because the loops below read pixels by them.
        const bool turned = o >= 5 && o <= 8;
        ASSERT_EQ(image.width, turned ? 2 : 3);
        ASSERT_EQ(image.height, turned ? 3 : 2);
        ASSERT_EQ(image.channels, 3);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                int sx, sy;
                // Works backwards from the displayed pixel. For orientation 6, (0, 0) comes from
                // stored (0, 1), so the pixel there must be (0, 1, 110).
                storedPosition(o, x, y, 3, 2, sx, sy);
                const unsigned char* p = pixelAt(image, x, y);
                EXPECT_EQ(p[0], sx) << x << "," << y;
                EXPECT_EQ(p[1], sy) << x << "," << y;
                EXPECT_EQ(p[2], 100 + 10 * sy + sx) << x << "," << y;
            }
    }
}

TEST(ImageFilesBitmap, QuarterTurnPutsStoredBottomLeftAtTopLeft) {
    // 400 x 300 stored, orientation 6: a 300 x 400 picture whose top-left pixel is the stored
    // bottom-left one and whose top-right pixel is the stored top-left one.
    std::vector<unsigned char> px(400 * 300 * 3, 0);
    px[(299 * 400 + 0) * 3] = 201;  // bottom-left
    px[0] = 202;                    // top-left
    FlexImage<unsigned char> image;
    ASSERT_TRUE(writeDecodedBitmap(bitmap8(400, 300, 3, DecodedAlpha::None, px), 6, image));
    EXPECT_EQ(image.width, 300);
    EXPECT_EQ(image.height, 400);
    EXPECT_EQ(pixelAt(image, 0, 0)[0], 201);
    EXPECT_EQ(pixelAt(image, 299, 0)[0], 202);
}

TEST(ImageFilesBitmap, SixteenBitComponentsAreTruncatedToEightBits) {
    // trunc(v / 257): rounding (450 -> 2) or keeping the high byte (65280 -> 255) would differ.
    const std::vector<uint16_t> values = {65535, 257, 256, 450, 65280, 0, 514, 32896, 1000};
    // 256 is one short of 257 and gives 0; 1000 lies between 3 * 257 = 771 and 4 * 257 = 1028 and
    // gives 3.
    const std::vector<unsigned char> expected = {255, 1, 0, 1, 254, 0, 2, 128, 3};
    FlexImage<unsigned char> image;
    // Nine values make one row of three RGB pixels. With orientation 1 nothing moves, so
    // image.data[i] corresponds to values[i].
    ASSERT_TRUE(writeDecodedBitmap(bitmap16(3, 1, 3, DecodedAlpha::None, values), 1, image));
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(image.data[i], expected[i]) << values[i];
}

TEST(ImageFilesBitmap, PremultipliedAlphaIsUndoneOnlyWhenAlphaIsWritten) {
    struct Case {
        unsigned char in[4];
        unsigned char out4[4];  // into a 4-channel image
    };
    // The quotient is truncated as well: 32 * 255 / 128 = 63.75 gives 63. In the last case 200 *
    // 255 / 100 = 510 is clamped to 255, while 50 gives 127.5 and so 127.
    const Case cases[] = {
        {{64, 32, 0, 128}, {127, 63, 0, 128}},     // 64 / (128/255) = 127.49999 -> 127
        {{255, 128, 1, 255}, {255, 128, 1, 255}},  // opaque: unchanged
        {{0, 0, 0, 0}, {0, 0, 0, 0}},              // alpha 0: colour 0, no division by zero
        {{9, 5, 3, 0}, {0, 0, 0, 0}},              // invalid, alpha 0 with colour: still 0
        {{200, 150, 50, 100}, {255, 255, 127, 100}},  // colour above alpha: clamped, no wrap
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> px(c.in, c.in + 4);
        // The channel count the image already has decides whether alpha is written, so the same
        // bitmap goes into a 4-channel and a 3-channel image.
        FlexImage<unsigned char> rgba(1, 1, 4);
        ASSERT_TRUE(writeDecodedBitmap(bitmap8(1, 1, 4, DecodedAlpha::PremultipliedLast, px), 1, rgba));
        EXPECT_EQ(samplesOf(rgba), std::vector<unsigned char>(c.out4, c.out4 + 4))
            << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << "," << int(c.in[3]);

        // With no alpha to write, the premultiplied colour must arrive as stored: the last case
        // stays 200, 150, 50.
        FlexImage<unsigned char> rgb(1, 1, 3);
        ASSERT_TRUE(writeDecodedBitmap(bitmap8(1, 1, 4, DecodedAlpha::PremultipliedLast, px), 1, rgb));
        EXPECT_EQ(samplesOf(rgb), std::vector<unsigned char>(c.in, c.in + 3));
    }
}

TEST(ImageFilesBitmap, PremultipliedSixteenBitDividesTheReducedComponents) {
    // 16448 / 257 = 64, 8224 / 257 = 32, alpha 32896 / 257 = 128.
    FlexImage<unsigned char> image(1, 1, 4);
    ASSERT_TRUE(writeDecodedBitmap(
        bitmap16(1, 1, 4, DecodedAlpha::PremultipliedLast, {16448, 8224, 0, 32896}), 1, image));
    // The same result as the 8-bit case {64, 32, 0, 128} of the previous test.
    EXPECT_EQ(samplesOf(image), (std::vector<unsigned char>{127, 63, 0, 128}));
}

TEST(ImageFilesBitmap, StraightAlphaIsCopied) {
    FlexImage<unsigned char> image(1, 1, 4);
    // These are the bytes of the first premultiplied case, so only the alpha kind differs;
    // dividing here would turn 64 into 127.
    ASSERT_TRUE(writeDecodedBitmap(bitmap8(1, 1, 4, DecodedAlpha::StraightLast, {64, 32, 0, 128}),
                                   1, image));
    EXPECT_EQ(samplesOf(image), (std::vector<unsigned char>{64, 32, 0, 128}));
}

TEST(ImageFilesBitmap, FourChannelImageKeepsItsAlphaWhenTheFileHasNone) {
    const DecodedBitmap b = asymmetric();
    // Already the file's size: the buffer is reused and its alpha stays.
    FlexImage<unsigned char> same(3, 2, 4);
    unsigned char* buffer = same.data;
    // A different alpha for each pixel, so that an overwritten or moved one shows.
    for (std::size_t i = 0; i < 6; ++i) same.data[i * 4 + 3] = static_cast<unsigned char>(i);
    ASSERT_TRUE(writeDecodedBitmap(b, 1, same));
    EXPECT_EQ(same.data, buffer);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(same.data[i * 4 + 3], i);
    // Colour is still written around the kept alpha: 100 + 10 * 1 + 2 = 112.
    EXPECT_EQ(pixelAt(same, 2, 1)[2], 112);

    // Another size: resized, alpha 255.
    FlexImage<unsigned char> other(5, 5, 4);
    // 7 differs from 255, so old alpha surviving the resize would be noticed.
    for (std::size_t i = 0; i < 25; ++i) other.data[i * 4 + 3] = 7;
    ASSERT_TRUE(writeDecodedBitmap(b, 1, other));
    ASSERT_EQ(other.width, 3);
    ASSERT_EQ(other.height, 2);
    ASSERT_EQ(other.channels, 4);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(other.data[i * 4 + 3], 255);
}

TEST(ImageFilesBitmap, ChannelCountIsKeptAndAtLeastThree) {
    const DecodedBitmap b = asymmetric();
    for (int channels : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE("channels " + std::to_string(channels));
        FlexImage<unsigned char> image;
        // For 0 the image stays as constructed, covering a destination that was never sized.
        if (channels > 0) image.resize(8, 8, channels);
        ASSERT_TRUE(writeDecodedBitmap(b, 1, image));
        EXPECT_EQ(image.channels, channels == 4 ? 4 : 3);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(pixelAt(image, 2, 1)[0], 2);
        EXPECT_EQ(pixelAt(image, 2, 1)[2], 112);
    }
}

TEST(ImageFilesBitmap, LoadingLeavesNamePixelScaleAndInsets) {
    FlexImage<unsigned char> image(4, 4, 3);
    image.name = "label";
    image.pixelScale = 2.5f;
    image.insets[0] = 1;
    image.insets[3] = 4;
    // Orientation 6 turns the result into 2 x 3, so the 4 x 4 image has to change size and the
    // other fields must survive that.
    ASSERT_TRUE(writeDecodedBitmap(asymmetric(), 6, image));
    EXPECT_STREQ(image.name.c_str(), "label");
    EXPECT_EQ(image.pixelScale, 2.5f);
    EXPECT_EQ(image.insets[0], 1);
    EXPECT_EQ(image.insets[3], 4);
}

TEST(ImageFilesBitmap, UnusableBitmapsLeaveTheImageUntouched) {
    DecodedBitmap empty = asymmetric();
    // Each bitmap below starts from a usable one and is spoiled in one respect; here the 18 bytes
    // are still present.
    empty.width = 0;
    DecodedBitmap shortBytes = asymmetric();
    shortBytes.bytes.resize(shortBytes.bytes.size() - 1);
    DecodedBitmap oddDepth = asymmetric();
    oddDepth.bitsPerComponent = 4;
    oddDepth.bitsPerPixel = 12;
    // Its six bytes are complete for 3 x 2, so the single component per pixel is the only reason
    // to refuse it.
    DecodedBitmap grey = bitmap8(3, 2, 1, DecodedAlpha::None, std::vector<unsigned char>(6, 9));
    DecodedBitmap huge = asymmetric();
    // 64250 * 64250 = 4,128,062,500 pixels, more than a signed 32-bit integer holds, while the
    // bitmap still has only 18 bytes.
    huge.width = 64250;
    huge.height = 64250;
    for (const DecodedBitmap* b : {&empty, &shortBytes, &oddDepth, &grey, &huge}) {
        FlexImage<unsigned char> image;
        fillPattern(image, 5, 4, 4);
        // The copy reveals a partial write before the refusal, and the pointer saved next reveals
        // a reallocation that size and content alone would not show.
        const std::vector<unsigned char> before = samplesOf(image);
        unsigned char* buffer = image.data;
        EXPECT_FALSE(writeDecodedBitmap(*b, 1, image));
        EXPECT_EQ(image.data, buffer);
        EXPECT_EQ(image.width, 5);
        EXPECT_EQ(image.height, 4);
        EXPECT_EQ(image.channels, 4);
        EXPECT_EQ(samplesOf(image), before);
    }
}
