// Writing PNG and JPEG files: contents, replacement of an existing file, and failures that must
// leave the target as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "imagefiles_helpers.h"

using namespace imagefiles_test;

TEST(ImageFilesWriter, JpegIgnoresAlphaAndClampsQuality) {
    ScratchFolder dir("vv-imagefiles");
    FlexImage<unsigned char> blocks;
    fillBlocks(blocks);
    FlexImage<unsigned char> rgba(24, 16, 4);
    for (int i = 0; i < 24 * 16; ++i) {
        std::memcpy(rgba.data + i * 4, blocks.data + i * 3, 3);
        rgba.data[i * 4 + 3] = static_cast<unsigned char>(i);  // must not show
    }
    for (int quality : {-5, 1, 75, 100, 1000}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        const std::string path = dir / ("q" + std::to_string(quality) + ".jpg");
        ASSERT_TRUE(saveJpegFile(rgba, path.c_str(), quality));
        DecodedBitmap decoded;
        ASSERT_TRUE(decodeImageFile(path.c_str(), decoded));
        EXPECT_EQ(decoded.width, 24);
        EXPECT_EQ(decoded.height, 16);
        EXPECT_EQ(decoded.alpha, DecodedAlpha::None);
        if (quality >= 100) {
            const unsigned char* centre = decoded.bytes.data() + 4 * decoded.bytesPerRow + 4 * 3;
            EXPECT_NEAR(centre[0], 230, 12);
            EXPECT_NEAR(centre[1], 30, 12);
            EXPECT_NEAR(centre[2], 30, 12);
        }
    }
    EXPECT_EQ(testsupport::listFolder(dir.path()).size(), 5u);  // no temporary files left
}

TEST(ImageFilesWriter, ReplacesAnExistingFileWhole) {
    ScratchFolder dir("vv-imagefiles");
    const std::string path = dir / "out.png";
    writeBytes(path, std::vector<unsigned char>(5000, 'x'));
    FlexImage<unsigned char> image;
    fillPattern(image, 9, 4, 4);
    ASSERT_TRUE(savePngFile(image, path.c_str()));
    FlexImage<unsigned char> back(1, 1, 4);  // the loader keeps the image's channel count
    MultiImageLoaderSaver loader;
    ASSERT_TRUE(loader.load(GrowString(path.c_str()), back));
    EXPECT_EQ(back.channels, 4);
    EXPECT_EQ(samplesOf(back), samplesOf(image));
    EXPECT_EQ(testsupport::listFolder(dir.path()).size(), 1u);
}

TEST(ImageFilesWriter, FailuresLeaveTheTargetAndNoTemporaryFile) {
    ScratchFolder dir("vv-imagefiles");
    const std::string existing = dir / "keep.png";
    const std::vector<unsigned char> old(300, 'k');
    writeBytes(existing, old);

    FlexImage<unsigned char> good;
    fillPattern(good, 4, 4, 3);
    FlexImage<unsigned char> twoChannels(4, 4, 2);
    FlexImage<unsigned char> noPixels;

    // Images that cannot be written.
    for (const FlexImage<unsigned char>* image : {&twoChannels, &noPixels}) {
        EXPECT_FALSE(savePngFile(*image, existing.c_str()));
        EXPECT_FALSE(saveJpegFile(*image, existing.c_str(), 90));
    }
    EXPECT_EQ(readBytes(existing), old);

    // Places that cannot be written: a missing folder, a folder in the target's place.
    const std::string missing = dir / "no/such/folder/x.png";
    EXPECT_FALSE(savePngFile(good, missing.c_str()));
    EXPECT_FALSE(saveJpegFile(good, missing.c_str(), 90));
    std::filesystem::create_directory(dir / "taken");
    EXPECT_FALSE(savePngFile(good, (dir / "taken").c_str()));
    EXPECT_FALSE(saveJpegFile(good, (dir / "taken").c_str(), 90));
    EXPECT_FALSE(savePngFile(good, nullptr));

    EXPECT_EQ(testsupport::listFolder(dir.path()).size(), 2u);  // keep.png and the folder "taken"
    EXPECT_TRUE(std::filesystem::is_empty(dir / "taken"));
}
