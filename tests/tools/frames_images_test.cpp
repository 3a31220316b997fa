// The generated frame images: RGBA PNG files of the sizes the border list names, transparent in
// their opening, opaque around it, and the small file the same design as the large one.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/FlexImage.h"
#include "engine/MultiImageLoaderSaver.h"
#include "testsupport/Files.h"

namespace {

const std::string kFolder = std::string(VV_BINARY_DIR) + "/resources/Borders/";

struct Frame {
    const char* stem;
    int large[2];
    int small[2];
    float insets[4];   // left, right, top, bottom fractions
    float encroach;    // how far decorations may reach into the opening, in shorter sides
};

const Frame kFrames[] = {
    {"cinema", {2000, 1600}, {900, 720}, {0, 0, 0.198f, 0.198f}, 0.003f},
    {"infini_50", {2000, 1500}, {900, 675}, {0.04f, 0.045f, 0.025f, 0.031f}, 0.027f},
    {"instant", {2000, 1261}, {900, 567}, {0.07986111f, 0.1796875f, 0.06400551f, 0.06400551f}, 0.009f},
    {"wide_cutout", {2000, 1292}, {900, 581}, {0.025f, 0.023f, 0.0503096f, 0.051857587f}, 0.016f},
    {"pv_print_b", {2000, 2000}, {640, 640}, {0, 0, 0.062f, 0.0725f}, 0.009f},
    {"pv_print_w", {2000, 2000}, {640, 640}, {0, 0, 0.062f, 0.0725f}, 0.007f},
    {"subject_slide", {2000, 1993}, {642, 640}, {0.156f, 0.152f, 0.25977933f, 0.26379138f}, 0.013f},
    {"e1005", {2000, 1872}, {684, 640}, {0.077f, 0.05f, 0.041f, 0.041f}, 0.013f},
    {"lumiere", {2000, 1297}, {900, 584}, {0.0955f, 0.0965f, 0, 0}, 0.008f},
};

// The file as stored: an 8-bit RGBA PNG (colour type 6), decoded with straight alpha.
void loadFrame(const std::string& path, int w, int h, FlexImage<unsigned char>& image) {
    std::string bytes = testsupport::readFile(path);
    ASSERT_GT(bytes.size(), 33u) << path << " is missing: the frame_images target draws it";
    ASSERT_EQ(bytes.compare(1, 3, "PNG"), 0) << path;
    EXPECT_EQ(static_cast<unsigned char>(bytes[24]), 8) << path << ": bit depth";
    EXPECT_EQ(static_cast<unsigned char>(bytes[25]), 6) << path << ": colour type RGBA";
    MultiImageLoaderSaver loader;
    image.resize(10, 10, 4);
    ASSERT_TRUE(loader.load(GrowString(path.c_str()), image)) << path;
    ASSERT_EQ(image.width, w) << path;
    ASSERT_EQ(image.height, h) << path;
}

unsigned char alphaAt(const FlexImage<unsigned char>& image, int x, int y) {
    return image.data[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
}

double transparentShare(const FlexImage<unsigned char>& image) {
    std::size_t clear = 0, n = static_cast<std::size_t>(image.width) * image.height;
    for (std::size_t i = 0; i < n; i++) clear += image.data[i * 4 + 3] == 0;
    return static_cast<double>(clear) / n;
}

TEST(FramesImages, OpeningTransparentSurroundOpaque) {
    for (const Frame& f : kFrames) {
        double shares[2];
        for (int which = 0; which < 2; which++) {
            const int w = which == 0 ? f.large[0] : f.small[0];
            const int h = which == 0 ? f.large[1] : f.small[1];
            const std::string path = kFolder + f.stem + (which == 0 ? "_large.png" : "_small.png");
            SCOPED_TRACE(path);
            FlexImage<unsigned char> image;
            loadFrame(path, w, h, image);
            if (HasFatalFailure()) return;
            // The opening where the border places the photo, and the pixels wholly inside it.
            const double x0 = w * f.insets[0], x1 = w - static_cast<double>(w * f.insets[1]);
            const double y0 = h * f.insets[2], y1 = h - static_cast<double>(h * f.insets[3]);
            const int px0 = static_cast<int>(std::ceil(x0)), px1 = static_cast<int>(std::floor(x1));
            const int py0 = static_cast<int>(std::ceil(y0)), py1 = static_cast<int>(std::floor(y1));
            const double margin = f.encroach * std::min(w, h);
            int notOpaque = 0, notClear = 0;
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < w; x++) {
                    const unsigned char a = alphaAt(image, x, y);
                    const bool inOpening = x >= px0 && x < px1 && y >= py0 && y < py1;
                    if (!inOpening) {
                        notOpaque += a != 255;
                        continue;
                    }
                    // Inside: clear except near an edge that has an inset.
                    const bool nearEdge = (f.insets[0] > 0 && x < x0 + margin) ||
                                          (f.insets[1] > 0 && x >= x1 - margin) ||
                                          (f.insets[2] > 0 && y < y0 + margin) ||
                                          (f.insets[3] > 0 && y >= y1 - margin);
                    if (!nearEdge) notClear += a != 0;
                }
            }
            EXPECT_EQ(notOpaque, 0) << "pixels outside the opening that are not opaque";
            EXPECT_EQ(notClear, 0) << "pixels inside the opening that are not transparent";
            // The centre is clear; just outside each side with an inset the frame is opaque.
            const int cx = (px0 + px1) / 2, cy = (py0 + py1) / 2;
            EXPECT_EQ(alphaAt(image, cx, cy), 0);
            if (f.insets[0] > 0) {
                EXPECT_EQ(alphaAt(image, px0 - 1, cy), 255);
            }
            if (f.insets[1] > 0) {
                EXPECT_EQ(alphaAt(image, px1, cy), 255);
            }
            if (f.insets[2] > 0) {
                EXPECT_EQ(alphaAt(image, cx, py0 - 1), 255);
            }
            if (f.insets[3] > 0) {
                EXPECT_EQ(alphaAt(image, cx, py1), 255);
            }
            shares[which] = transparentShare(image);
        }
        // The small file is the same design: as much of it is transparent.
        EXPECT_NEAR(shares[0], shares[1], 0.01) << f.stem;
    }
}

TEST(FramesImages, FilmBleedIsAnOverlayWithPerforations) {
    for (int which = 0; which < 2; which++) {
        const int w = which == 0 ? 2000 : 900, h = which == 0 ? 1192 : 536;
        const std::string path = kFolder + "35mm" + (which == 0 ? "_large.png" : "_small.png");
        SCOPED_TRACE(path);
        FlexImage<unsigned char> image;
        loadFrame(path, w, h, image);
        if (HasFatalFailure()) return;
        // The picture runs under it: the middle band is clear, most of the image is.
        for (int y = h / 5; y < h - h / 5; y++) {
            for (int x = 0; x < w; x++) ASSERT_EQ(alphaAt(image, x, y), 0) << x << "," << y;
        }
        EXPECT_GT(transparentShare(image), 0.6);
        // Perforations: opaque light holes in a row along the top and the bottom edge.
        int holesTop = 0, holesBottom = 0;
        for (int side = 0; side < 2; side++) {
            const int y = side == 0 ? static_cast<int>(h * 3.0 / 35.0) : h - 1 - static_cast<int>(h * 3.0 / 35.0);
            bool inHole = false;
            for (int x = 0; x < w; x++) {
                const unsigned char* p = image.data + (static_cast<std::size_t>(y) * w + x) * 4;
                bool hole = p[3] == 255 && p[0] > 200 && p[1] > 200 && p[2] > 200;
                if (hole && !inHole) (side == 0 ? holesTop : holesBottom)++;
                inHole = hole;
            }
        }
        EXPECT_GE(holesTop, 8);
        EXPECT_EQ(holesTop, holesBottom);
    }
}

}  // namespace
