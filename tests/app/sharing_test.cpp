// Sharing the styled photo (the square padding, the hand-off files, the alerts of the targets a
// desktop lacks) and the follow links.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "testsupport/AppTest.h"
#include "testsupport/Pictures.h"
#include "app/MainInterfacePage.h"
#include "app/MainInterfacePositioner.h"
#include "app/MainMenuPage.h"
#include "app/Sharing.h"
#include "engine/ImageLoaderSaver.h"
#include "services/UserDefaults.h"

namespace {

using Picture = std::unique_ptr<FlexImage<unsigned char>>;

// The caller owns the result. The fill is repeatable, so two calls with the same size give equal
// pictures, which lets the padding test keep one as the original.
FlexImage<unsigned char>* makeImage(int w, int h, int channels) {
    auto* image = new FlexImage<unsigned char>(w, h, channels);
    testsupport::fillCounting(*image, 13, 200);
    return image;
}

// True when every sample of the rectangle is 255.
bool white(const FlexImage<unsigned char>& image, int x0, int y0, int x1, int y1) {
    // The far edges are excluded: (0, 0, 800, 100) covers rows 0 to 99. An empty rectangle counts
    // as white. The fourth channel is tested too, so the padding of a four-channel picture must
    // also be opaque.
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            for (int c = 0; c < image.channels; c++)
                if (image.data[(static_cast<std::size_t>(y) * image.width + x) * image.channels + c] != 255) return false;
    return true;
}

// True when the rectangle of the padded image at (ox, oy) holds the original image.
bool holds(const FlexImage<unsigned char>& padded, const FlexImage<unsigned char>& original, int ox, int oy) {
    // Whole rows are compared, so both images need the same number of channels, and the original
    // must fit inside the padded image at (ox, oy); the test asserts the padded size before it
    // calls this.
    const std::size_t row = static_cast<std::size_t>(original.width) * original.channels;
    for (int y = 0; y < original.height; y++)
        if (std::memcmp(padded.data + (static_cast<std::size_t>(y + oy) * padded.width + ox) * padded.channels,
                        original.data + y * row, row) != 0)
            return false;
    return true;
}

TEST(SquarePadding, WhiteBandsCentreThePicture) {
    // The offset is half the difference, rounded down. For 801 x 600 the difference is 201, so 100
    // rows go above and 101 below; for 5 x 1 it is 4, so 2 and 2.
    const struct {
        int w, h, channels, side, ox, oy;
    } cases[] = {
        {800, 600, 4, 800, 0, 100},  // bands of 100 above and below
        {600, 800, 4, 800, 100, 0},  // bands of 100 left and right
        {600, 800, 3, 800, 100, 0},
        {801, 600, 4, 801, 0, 100},  // an odd difference: the extra row goes below
        {5, 1, 3, 5, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.channels);
        Picture original(makeImage(c.w, c.h, c.channels));
        Picture image(makeImage(c.w, c.h, c.channels));
        padToSquare(*image);
        // These stop the case on a wrong size, because the helpers below index the pixels by the
        // expected one.
        ASSERT_EQ(image->width, c.side);
        ASSERT_EQ(image->height, c.side);
        EXPECT_EQ(image->channels, c.channels);
        EXPECT_TRUE(holds(*image, *original, c.ox, c.oy));
        if (c.oy > 0) {
            EXPECT_TRUE(white(*image, 0, 0, c.side, c.oy));
            // The band below runs to the edge rather than for another c.oy rows, so the odd extra
            // row is checked as well: rows 700 to 800 in the 801 case.
            EXPECT_TRUE(white(*image, 0, c.oy + c.h, c.side, c.side));
        }
        if (c.ox > 0) {
            EXPECT_TRUE(white(*image, 0, 0, c.ox, c.side));
            EXPECT_TRUE(white(*image, c.ox + c.w, 0, c.side, c.side));
        }
    }
    Picture square(makeImage(300, 300, 4));
    // Kept to show that a picture which is already square keeps its buffer and is not copied into
    // a new one.
    unsigned char* data = square->data;
    padToSquare(*square);
    EXPECT_EQ(square->data, data);  // used unchanged
    EXPECT_EQ(square->width, 300);
}

class SharingTest : public apptest::CachedAppTest {
protected:
    // Picks no border, so the shared picture keeps the photo's own proportions and the sizes below
    // can be worked out. The records are cleared last, which leaves out whatever start-up and
    // loading have shown.
    void startWithPhoto(int w, int h) {
        start();
        world->imageLoaded(makeImage(w, h, 3));
        pump();
        world->setBorder(world->noBorderChoice);
        platform.clearRecords();
    }
    // Calls dialogChoice() directly, with no dialog on screen and an empty title, so the choice is
    // made by the index alone. pump() runs work put off until later; what is printed meanwhile is
    // returned instead of cluttering the test log.
    std::string answer(const char* key, int index) {
        testing::internal::CaptureStdout();
        world->dialogChoice(GrowString(key), index, GrowString(""));
        pump();
        return testing::internal::GetCapturedStdout();
    }
    // The title of the latest recorded dialog, or an empty string when there is none.
    std::string lastAlert() const {
        return platform.dialogs.numThings ? platform.dialogs.theArray[platform.dialogs.numThings - 1].title.c_str() : "";
    }
};

TEST_F(SharingTest, InstagramGetsASquarePngInTheDocumentsFolder) {
    startWithPhoto(400, 300);
    answer("MainMenuShareTypeChoice", 3);
    FlexImage<unsigned char> file;
    ASSERT_TRUE(loadImageFile(file, (documents + "Image.igo").c_str()));
    EXPECT_EQ(file.width, 800);
    EXPECT_EQ(file.height, 800);
    // The 400 x 300 photo becomes 800 x 600, which leaves 200 rows to share: white above row 100
    // and from row 700 down.
    EXPECT_TRUE(white(file, 0, 0, 800, 100));
    EXPECT_TRUE(white(file, 0, 700, 800, 800));
    // False means that at least one sample differs from white, so the middle really holds a
    // picture.
    EXPECT_FALSE(white(file, 0, 100, 800, 700));
    EXPECT_EQ(lastAlert(), "Photo Ready for Instagram");
    EXPECT_NE(std::string(platform.dialogs.theArray[0].message.c_str()).find(documents + "Image.igo"), std::string::npos);
    EXPECT_EQ(userDefaultInt("statTotalShares"), 1);
    EXPECT_EQ(userDefaultInt("statInstagramShares"), 1);
    // Back at 0: the shows and hides made during the share balance. A missing hide would leave the
    // indicator spinning.
    EXPECT_EQ(activityIndicatorCount(), 0);
}

TEST_F(SharingTest, EmailPrintEtcOpensA1200PixelPictureWithTheDesktopsProgram) {
    startWithPhoto(300, 400);
    // Set by hand, since no test input opened the menu; the successful share must then start
    // closing it, as the transition state shows below.
    world->mainInterfacePage->positioner->menuOpen = true;  // the menu is open
    answer("MainMenuShareTypeChoice", 4);
    const std::string path = cache + kOtherShareFileName;
    ASSERT_EQ(platform.openedURLs.numThings, 1);
    EXPECT_EQ(std::string(platform.openedURLs.theArray[0].c_str()), path);
    FlexImage<unsigned char> file;
    ASSERT_TRUE(loadImageFile(file, path.c_str()));
    // The longer side is brought to 1200, so 300 x 400 grows three times to 900 x 1200.
    EXPECT_EQ(file.width, 900);
    EXPECT_EQ(file.height, 1200);
    EXPECT_EQ(platform.dialogs.numThings, 0);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionCloseMenu);
    EXPECT_EQ(userDefaultInt("statOtherShares"), 1);
}

TEST_F(SharingTest, HandOffFailuresAreReported) {
    startWithPhoto(200, 100);
    // The hand-off file's name is taken by a folder: the picture cannot be written there.
    ASSERT_EQ(mkdir((documents + "Image.igo").c_str(), 0755), 0);
    // A file inside keeps the folder from being removed as an empty one to make room for the
    // picture.
    apptest::writeFile(documents + "Image.igo/keep", "x");
    answer("MainMenuShareTypeChoice", 3);
    EXPECT_EQ(lastAlert(), "Photo Not Shared");

    platform.clearRecords();
    // Now the picture can be written but no program opens it. The file has to stay, since the
    // message points the user to its folder.
    platform.openResult = false;
    answer("MainMenuShareTypeChoice", 4);
    EXPECT_EQ(lastAlert(), "Photo Not Shared");
    EXPECT_TRUE(apptest::fileExists(cache + kOtherShareFileName));  // and the message says where it is
    EXPECT_NE(std::string(platform.dialogs.theArray[0].message.c_str()).find(cache), std::string::npos);
    EXPECT_EQ(activityIndicatorCount(), 0);
}

TEST_F(SharingTest, WithoutAPhotoNothingIsRenderedOrCounted) {
    start();
    platform.clearRecords();
    // Index 0 is Cancel and 1 to 4 are the targets, so four alerts are expected and the counters
    // must stay untouched.
    for (int index = 0; index <= 4; index++) answer("MainMenuShareTypeChoice", index);
    ASSERT_EQ(platform.dialogs.numThings, 4);  // "Cancel" shows nothing
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(platform.dialogs.theArray[i].title.c_str(), "No Photo Loaded");
        EXPECT_STREQ(platform.dialogs.theArray[i].message.c_str(), "Can't share because no photo is loaded.");
    }
    EXPECT_EQ(userDefaultInt("statTotalShares"), 0);
    EXPECT_FALSE(apptest::fileExists(documents + "Image.igo"));
    EXPECT_EQ(platform.openedURLs.numThings, 0);
}

TEST_F(SharingTest, FollowOpensTheConfiguredAddresses) {
    start();
    platform.clearRecords();
    // Choice 1 is the Facebook page, 2 Instagram and 3 Twitter. The first has no address yet and
    // gives the alert; the other two open built-in addresses.
    for (int index = 1; index <= 3; index++) answer("MainMenuFollowTypeChoice", index);
    // The Facebook page is a setting of its own, empty until set.
    ASSERT_EQ(platform.dialogs.numThings, 1);
    EXPECT_STREQ(platform.dialogs.theArray[0].title.c_str(), "Facebook page not set");
    // The message must not show the user the internal name of the setting.
    EXPECT_EQ(std::string(platform.dialogs.theArray[0].message.c_str()).find("FollowFacebookAddress"), std::string::npos);
    ASSERT_EQ(platform.openedURLs.numThings, 2);
    EXPECT_STREQ(platform.openedURLs.theArray[0].c_str(), "https://www.instagram.com/vavivazir/");
    EXPECT_STREQ(platform.openedURLs.theArray[1].c_str(), "https://twitter.com/vavivazir");
    setUserDefaultString("FollowFacebookAddress", GrowString("https://example.org/page"));

    // Set in the user defaults: another page, or none.
    setUserDefaultString("FollowInstagramAddress", GrowString("https://example.org/ours"));
    setUserDefaultString("FollowTwitterAddress", GrowString(""));
    platform.clearRecords();
    answer("MainMenuFollowTypeChoice", 2);
    answer("MainMenuFollowTypeChoice", 3);
    // Leaves no trace: the one address and the one alert counted below come from choices 2 and 3.
    answer("MainMenuFollowTypeChoice", 4);  // no such choice
    ASSERT_EQ(platform.openedURLs.numThings, 1);
    EXPECT_STREQ(platform.openedURLs.theArray[0].c_str(), "https://example.org/ours");
    ASSERT_EQ(platform.dialogs.numThings, 1);
    EXPECT_STREQ(platform.dialogs.theArray[0].title.c_str(), "Twitter page not set");

    // An address nothing could open.
    platform.clearRecords();
    platform.openResult = false;
    // Uses the Facebook address stored earlier in this test, so the alert now says the page was
    // not opened, not that it is unset.
    answer("MainMenuFollowTypeChoice", 1);
    ASSERT_EQ(platform.dialogs.numThings, 1);
    EXPECT_STREQ(platform.dialogs.theArray[0].title.c_str(), "Facebook page not opened");
}

}  // namespace
