// Makes the resources contact sheet (every atlas rectangle, the single images and every default
// style on the sample photo) with the build's vv-contact-sheet and checks that a sheet came out.
// The sheet is left at <build>/resources_contact_sheet.png for a person to look at.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

TEST(ResourcesContactSheet, ToolWritesTheSheet) {
    std::string tool = std::string(VV_BINARY_DIR) + "/vv-contact-sheet";
    struct stat st {};
    if (stat(tool.c_str(), &st) != 0) GTEST_SKIP() << "vv-contact-sheet is not built";
    std::string out = std::string(VV_BINARY_DIR) + "/resources_contact_sheet.png";
    std::remove(out.c_str());
    std::string command = "'" + tool + "' '" + VV_BINARY_DIR + "/resources' '" + out + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, out.c_str()));
    EXPECT_EQ(image.width, 1800u);
    EXPECT_GT(image.height, 1500u);  // three sections: atlas rectangles, single images, styles
    png_image_free(&image);
}
