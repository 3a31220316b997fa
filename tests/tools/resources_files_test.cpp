// The resource files besides the atlases: the two fonts with their licences, the sample pictures,
// and the interface images as the program's own loader reads them.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/FlexImage.h"
#include "engine/MultiImageLoaderSaver.h"
#include "testsupport/Files.h"

namespace {

const std::string kResources = std::string(VV_BINARY_DIR) + "/resources/";

TEST(ResourcesFiles, FontsAreFontFilesWithTheirLicences) {
    for (const char* font : {"hand_font.ttf", "sans_font.ttf"}) {
        std::string bytes = testsupport::readFile(kResources + font);
        ASSERT_GT(bytes.size(), 10000u) << font;
        // TrueType outlines (version 1.0) or OpenType with CFF outlines ("OTTO"); FreeType reads both.
        bool trueType = bytes.compare(0, 4, std::string("\0\1\0\0", 4)) == 0;
        bool openType = bytes.compare(0, 4, "OTTO") == 0;
        EXPECT_TRUE(trueType || openType) << font;
    }
    for (const char* licence : {"fonts/hand_font-COPYRIGHT.txt", "fonts/sans_font-COPYRIGHT.txt"}) {
        std::string text = testsupport::readFile(kResources + licence);
        EXPECT_NE(text.find("Copyright"), std::string::npos) << licence;
    }
    EXPECT_NE(testsupport::readFile(kResources + "fonts/hand_font-COPYRIGHT.txt").find("OFL"),
              std::string::npos);
}

TEST(ResourcesFiles, SamplePicturesAreRealPhotosWithALicence) {
    MultiImageLoaderSaver loader;
    struct Sample {
        const char* file;
        int width, height;
    };
    for (Sample s : {Sample{"sample_thumb.jpg", 600, 400}, Sample{"sample_thumb_small.jpg", 280, 280}}) {
        FlexImage<unsigned char> image(10, 10, 3);
        ASSERT_TRUE(loader.load(GrowString((kResources + s.file).c_str()), image)) << s.file;
        EXPECT_EQ(image.width, s.width) << s.file;
        EXPECT_EQ(image.height, s.height) << s.file;
        // A photograph: many distinct colours, dark shadows and bright highlights.
        int dark = 0, bright = 0;
        std::vector<bool> seen(1 << 15, false);
        int distinct = 0;
        for (int i = 0; i < image.width * image.height; ++i) {
            const unsigned char* p = image.data + (size_t)i * 3;
            int luma = (p[0] * 3 + p[1] * 6 + p[2]) / 10;
            dark += luma < 40;
            bright += luma > 215;
            int key = ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3);
            if (!seen[key]) {
                seen[key] = true;
                ++distinct;
            }
        }
        EXPECT_GT(distinct, 1000) << s.file;
        EXPECT_GT(dark, 100) << s.file;
        EXPECT_GT(bright, 100) << s.file;
    }
    EXPECT_NE(testsupport::readFile(kResources + "sample_thumb-LICENSE.txt").find("CC0"), std::string::npos);
}

// The scene reads the interface images through the program's loader into 4-channel images: it must
// deliver the same straight-alpha pixels as the PNG holds.
TEST(ResourcesFiles, TheProgramsLoaderReadsTheImagesUnchanged) {
    MultiImageLoaderSaver loader;
    for (const char* file : {"texture_atlas_1.png", "texture_atlas_2.png", "texture_atlas_3.png", "tiny_thumb_bg.png",
                             "preview_thumb_bg_sel.png", "x_button.png"}) {
        SCOPED_TRACE(file);
        std::string path = kResources + file;
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
        png.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> expected(PNG_IMAGE_SIZE(png));
        ASSERT_TRUE(png_image_finish_read(&png, nullptr, expected.data(), 0, nullptr));
        png_image_free(&png);

        FlexImage<unsigned char> image(10, 10, 4);
        ASSERT_TRUE(loader.load(GrowString(path.c_str()), image));
        ASSERT_EQ(image.channels, 4);
        ASSERT_EQ((size_t)image.width * image.height * 4, expected.size());
        size_t mismatches = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            bool transparent = expected[i - i % 4 + 3] == 0;
            // Colour under alpha 0 carries no information; only alpha has to match there.
            if (transparent && i % 4 != 3) continue;
            mismatches += image.data[i] != expected[i];
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

}  // namespace
