#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/FlexImage.h"
#include "testsupport/Pictures.h"

namespace {

struct CountingMetadata : FlexImageMetadata {
    int* deletions;
    explicit CountingMetadata(int* d) : deletions(d) {}
    ~CountingMetadata() override { (*deletions)++; }
    FlexImageMetadata* clone() const override { return new CountingMetadata(deletions); }
};

// Fills every sample with a value from its position: (x, y, x + y[, 200]).
void fillPattern(FlexImage<unsigned char>& image) {
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            unsigned char* p = image.data + (y * image.width + x) * image.channels;
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(x + y);
            if (image.channels == 4) p[3] = 200;
        }
}

using testsupport::pixelAt;

TEST(FlexImageTest, DefaultsAndResize) {
    FlexImage<unsigned char> image;
    EXPECT_EQ(image.data, nullptr);
    EXPECT_TRUE(image.ownsData);
    EXPECT_EQ(image.pixelScale, 1.0f);
    EXPECT_EQ(image.metadata, nullptr);
    EXPECT_STREQ(image.name.c_str(), "");
    for (int k = 0; k < 4; k++) EXPECT_EQ(image.insets[k], 0);

    image.resize(3, 2, 4);
    ASSERT_NE(image.data, nullptr);
    for (int p = 0; p < 6; p++) EXPECT_EQ(image.data[p * 4 + 3], 255);
    FlexImage<float> f(2, 2, 4);
    for (int p = 0; p < 4; p++) EXPECT_EQ(f.data[p * 4 + 3], 255.0f);

    struct Case {
        int w, h, c;
        bool hasData;
        int storedW, storedC;
    };
    Case cases[] = {
        {4, 4, 0, true, 4, 3},          // unset channels allocate as 3
        {0, 4, 3, false, 0, 3},         // empty sides allocate nothing
        {4, -1, 3, false, 4, 3},
        {70000, 70000, 4, false, 0, 4},  // more samples than int indexing reaches
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        FlexImage<unsigned char> im;
        im.resize(c.w, c.h, c.c);
        EXPECT_EQ(im.data != nullptr, c.hasData);
        EXPECT_EQ(im.width, c.storedW);
        EXPECT_EQ(im.channels, c.storedC);
    }
}

TEST(FlexImageTest, ResizingABorrowedImageOwnsTheNewBuffer) {
    unsigned char borrowed[12] = {0};
    FlexImage<unsigned char> image;
    image.data = borrowed;
    image.width = 2;
    image.height = 2;
    image.channels = 3;
    image.ownsData = false;
    image.resize(4, 4, 3);
    EXPECT_NE(image.data, borrowed);
    EXPECT_TRUE(image.ownsData);
}

TEST(FlexImageTest, MetadataIsDeletedWithTheImage) {
    int deletions = 0;
    {
        FlexImage<unsigned char> image(2, 2, 3);
        image.metadata = new CountingMetadata(&deletions);
        FlexImage<unsigned char> copy;
        copyImage(copy, image, true);
        EXPECT_EQ(copy.metadata, nullptr);  // never carried by a copy
    }
    EXPECT_EQ(deletions, 1);
}

// Every item once, and where the order is spread, no two consecutive claims within a huge page.
TEST(SpreadOrderTest, VisitsEveryItemOnceAndSpreadsConsecutiveClaims) {
    const int counts[] = {1, 2, 7, 20, 22, 37, 177, 1000};
    const std::size_t sizes[] = {1, 1000, 198000, 272000, std::size_t(1) << 20, std::size_t(3) << 20};
    int spread = 0;
    for (int count : counts)
        for (std::size_t bytes : sizes) {
            SCOPED_TRACE(testing::Message() << count << " items of " << bytes << " bytes");
            const SpreadOrder order(count, bytes);
            std::vector<int> seen(count, 0);
            for (int k = 0; k < count; k++) {
                const int item = order.at(k);
                ASSERT_GE(item, 0);
                ASSERT_LT(item, count);
                seen[item]++;
            }
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), count);
            if (count * bytes < 2 * kHugePageBytes || bytes >= kHugePageBytes) {
                EXPECT_EQ(order.stride, 1);
            }
            if (order.stride == 1) continue;
            spread++;
            for (int k = 0; k + 1 < count; k++)
                EXPECT_GE(std::abs(order.at(k + 1) - order.at(k)) * bytes, kHugePageBytes) << k;
        }
    EXPECT_GE(spread, 4);  // the table reaches the spread order
    // Twenty items of a tenth of a huge page: the only stride of ten or more whose step back
    // (20 - stride) is ten or more too is 10, which is not prime to 20: the plain order.
    EXPECT_EQ(SpreadOrder(20, kHugePageBytes / 10 + 1).stride, 1);
}

TEST(CopyImageTest, BufferReuseAndChannels) {
    // 3-channel source into a 4-channel destination of the same size, channels kept.
    FlexImage<unsigned char> rgb(4, 3, 3);
    fillPattern(rgb);
    rgb.insets[0] = 1;
    rgb.insets[1] = 2;
    rgb.insets[2] = 3;
    rgb.insets[3] = 4;
    rgb.pixelScale = 2.5f;
    rgb.name.assign("source");
    FlexImage<unsigned char> rgba(4, 3, 4);
    rgba.name.assign("destination");
    unsigned char* kept = rgba.data;
    copyImage(rgba, rgb, false);
    EXPECT_EQ(rgba.data, kept);
    EXPECT_EQ(rgba.channels, 4);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) {
            const unsigned char* p = pixelAt(rgba, x, y);
            EXPECT_EQ(p[0], x);
            EXPECT_EQ(p[1], y);
            EXPECT_EQ(p[2], x + y);
            EXPECT_EQ(p[3], 255);
        }
    for (int k = 0; k < 4; k++) EXPECT_EQ(rgba.insets[k], k + 1);
    EXPECT_EQ(rgba.pixelScale, 2.5f);
    EXPECT_STREQ(rgba.name.c_str(), "destination");

    // 4-channel source into a 3-channel destination with copyChannels: reallocated as 4 channels.
    FlexImage<unsigned char> src4(4, 3, 4);
    fillPattern(src4);
    FlexImage<unsigned char> dst3(4, 3, 3);
    copyImage(dst3, src4, true);
    EXPECT_EQ(dst3.channels, 4);
    EXPECT_EQ(pixelAt(dst3, 3, 2)[0], 3);
    EXPECT_EQ(pixelAt(dst3, 3, 2)[3], 200);

    // Without copyChannels a 4-channel source gives a 3-channel destination its RGB only.
    FlexImage<unsigned char> small(1, 1, 3);
    copyImage(small, src4, false);
    EXPECT_EQ(small.width, 4);
    EXPECT_EQ(small.channels, 3);
    EXPECT_EQ(pixelAt(small, 2, 1)[2], 3);

    // A destination without a buffer always allocates, with 3 channels when unset.
    FlexImage<unsigned char> bare;
    bare.width = 4;
    bare.height = 3;
    copyImage(bare, rgb, false);
    ASSERT_NE(bare.data, nullptr);
    EXPECT_EQ(bare.channels, 3);
    EXPECT_EQ(pixelAt(bare, 1, 2)[2], 3);
}

TEST(CopyImageTest, FloatImagesGetAlpha255) {
    FlexImage<float> src(2, 1, 3);
    for (int k = 0; k < 6; k++) src.data[k] = 0.5f + k;
    FlexImage<float> dst(2, 1, 4);
    dst.data[3] = 1.0f;
    copyImage(dst, src, false);
    EXPECT_EQ(dst.data[0], 0.5f);
    EXPECT_EQ(dst.data[3], 255.0f);
    EXPECT_EQ(dst.data[6], 5.5f);
}

TEST(FitImageIntoTest, WideSourceLetterboxed) {
    FlexImage<unsigned char> src(200, 100, 3);
    fillPattern(src);
    src.insets[0] = 20;
    src.insets[1] = 20;
    src.insets[2] = 10;
    src.insets[3] = 10;
    FlexImage<unsigned char> dst(100, 100, 4);
    dst.pixelScale = 3.0f;
    FlexImage<unsigned char>& result = fitImageInto(dst, src);
    EXPECT_EQ(&result, &dst);
    for (int i = 0; i < 100; i++)
        for (int j = 0; j < 100; j++) {
            const unsigned char* p = pixelAt(dst, j, i);
            if (i < 25 || i >= 75) {
                ASSERT_EQ(p[0] | p[1] | p[2] | p[3], 0) << j << "," << i;
            } else {
                ASSERT_EQ(p[0], 2 * j) << j << "," << i;
                ASSERT_EQ(p[1], 2 * (i - 25)) << j << "," << i;
                ASSERT_EQ(p[3], 255);
            }
        }
    EXPECT_EQ(dst.insets[0], 10);
    EXPECT_EQ(dst.insets[1], 10);
    EXPECT_EQ(dst.insets[2], 5);
    EXPECT_EQ(dst.insets[3], 5);
    EXPECT_EQ(dst.pixelScale, 3.0f);
}

TEST(FitImageIntoTest, TopMarginIsFormedInDouble) {
    // s = 9 exactly; the top margin (53 - 35 / 9) x 9 x 0.5 is 220.99999 in double, 221 when the
    // product with s is rounded to float first. Destination row i shows source row 9 i - 220.
    const struct {
        int ws, hs, wd, hd, margin;
    } rows[] = {{522, 35, 58, 53, 220}, {522, 123, 58, 53, 176}, {561, 13, 51, 53, 284}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.ws) + "x" + std::to_string(r.hs) + " into " + std::to_string(r.wd) + "x" +
                     std::to_string(r.hd));
        FlexImage<unsigned char> src(r.ws, r.hs, 3);
        for (int y = 0; y < r.hs; y++)
            for (int x = 0; x < r.ws; x++) src.data[(static_cast<size_t>(y) * r.ws + x) * 3 + 1] = y;
        FlexImage<unsigned char> dst(r.wd, r.hd, 4);
        fitImageInto(dst, src);
        const float s = static_cast<float>(r.ws) / static_cast<float>(r.wd);
        for (int i = 0; i < r.hd; i++) {
            const int y = static_cast<int>(static_cast<double>(s * static_cast<float>(i)) + 0.01) - r.margin;
            const unsigned char* p = pixelAt(dst, 0, i);
            if (y < 0 || y >= r.hs) {
                EXPECT_EQ(p[3], 0) << "row " << i;
            } else {
                EXPECT_EQ(p[3], 255) << "row " << i;
                EXPECT_EQ(p[1], y) << "row " << i;
            }
        }
    }
}

TEST(FitImageIntoTest, SmallSourceEnlargedAndCentred) {
    FlexImage<unsigned char> src(50, 50, 4);
    fillPattern(src);
    FlexImage<unsigned char> dst(100, 200, 3);
    fitImageInto(dst, src);
    // s = 0.5: every source pixel covers 2 x 2 pixels, rows 50..149.
    EXPECT_EQ(pixelAt(dst, 0, 49)[0] | pixelAt(dst, 0, 49)[1] | pixelAt(dst, 0, 49)[2], 0);
    EXPECT_EQ(pixelAt(dst, 0, 50)[1], 0);
    EXPECT_EQ(pixelAt(dst, 99, 149)[0], 49);
    EXPECT_EQ(pixelAt(dst, 99, 149)[1], 49);
    EXPECT_EQ(pixelAt(dst, 37, 100)[0], 18);
    EXPECT_EQ(pixelAt(dst, 37, 100)[1], 25);
    EXPECT_EQ(pixelAt(dst, 0, 150)[1], 0);

    // An empty source leaves the destination as it was.
    FlexImage<unsigned char> none;
    pixelAt(dst, 0, 0);
    fitImageInto(dst, none);
    EXPECT_EQ(pixelAt(dst, 99, 149)[0], 49);
}

}  // namespace
