// The final picture of a save or a share: its size at every save size with and without a border,
// for landscape and portrait photos and crops, and its pixels against the preview chain applied
// at full size. Also the intake of a photo.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "testsupport/AppTest.h"
#include "testsupport/Pictures.h"
#include "app/MainInterfacePage.h"
#include "app/MainMenuPage.h"
#include "app/PhotoIntake.h"
#include "engine/ImageModderMulti.h"
#include "services/UserDefaults.h"
#include "styles/borders/BorderList.h"
#include "styles/borders/ImageModBorder.h"

namespace {

using Picture = std::unique_ptr<FlexImage<unsigned char>>;

// A photo with structure in every channel, so that styles and borders change it visibly.
FlexImage<unsigned char>* makePhoto(int w, int h) { return testsupport::rampPhoto(w, h, 40); }

// A size of -1 means no limit, which is why the bordered test checks size >= 1 before it expects a
// reduction. The unbordered test lists its sizes by hand and does not use this array.
const int kSaveSizes[] = {-1, 2000, 1600, 1200, 800};

// Tests load a generated photo, choose a style and a border on the world, call render() and
// compare the picture's size or pixels. The text printed while rendering shows which path ran:
// "saving with crops" marks the path without a border.
class FinalRenderTest : public apptest::AppTest {
protected:
    // The photo is handed over as a raw pointer that the fixture does not delete. The style and
    // border are chosen after this call, so a test that loads a second photo sets both again.
    PVWorldManager& startWithPhoto(int w, int h) {
        start();
        world->imageLoaded(makePhoto(w, h));
        pump();
        return *world;
    }
    // Looks borders up by displayName, whereas styles are matched by typeName. ADD_FAILURE records
    // the miss but does not stop the test, so a caller that dereferences the result has to check
    // for null first. The cast relies on the border catalog holding nothing but ImageModBorder
    // objects.
    ImageModBorder* border(const char* displayName) {
        for (int i = 0; i < world->borderCatalog.numThings; i++)
            if (std::strcmp(world->borderCatalog.theArray[i]->displayName.c_str(), displayName) == 0)
                return static_cast<ImageModBorder*>(world->borderCatalog.theArray[i]);
        ADD_FAILURE() << "no border " << displayName;
        return nullptr;
    }
    // A cheap per-pixel style, so the size tables stay quick.
    void useCheapStyle() {
        for (int i = 0; i < world->adjustmentCatalog.numThings; i++)
            if (std::strcmp(world->adjustmentCatalog.theArray[i]->typeName.c_str(), "Brightness") == 0)
                world->setStyle(world->adjustmentCatalog.theArray[i]);
    }
    // Returns the picture as an owning pointer, null when nothing was rendered. Googletest allows
    // a single stdout capture at a time, so the capture is closed here before a caller may open
    // its own.
    Picture render(int size, const CropFractions& crop = CropFractions()) {
        testing::internal::CaptureStdout();
        Picture picture(renderFinalPicture(*world, size, crop));
        lastOutput = testing::internal::GetCapturedStdout();
        return picture;
    }
    // Holds the output of the latest render() only; check it before rendering again.
    std::string lastOutput;
};

// The size sets the longer side of the cropped area and the other side follows its aspect. For
// example, 0.1 off the left and right of 1200x1600 leaves 960x1600, which at size 800 gives
// 480x800. In the rows with size -1 the output width equals the uncropped photo's width, so a
// 1200x1200 crop of a 1600 wide photo comes out as 1600x1600.
TEST_F(FinalRenderTest, UnborderedSizesFollowTheCroppedAspect) {
    struct Case {
        int photoW, photoH;
        CropFractions crop;
        int size, outW, outH;
    };
    const CropFractions none;
    // The first two fractions come off the width and the last two off the height.
    const CropFractions sides{0.1f, 0.1f, 0.0f, 0.0f};
    // 1600 * (1 - 0.25) = 1200, the photo's height, so the crop is exactly square. The portrait
    // crop below does the same to the height.
    const CropFractions squareOfLandscape{0.125f, 0.125f, 0.0f, 0.0f};
    const CropFractions squareOfPortrait{0.0f, 0.0f, 0.125f, 0.125f};
    const Case cases[] = {
        // Landscape and portrait at every save size: "Full" keeps the photo's size.
        {1600, 1200, none, -1, 1600, 1200}, {1600, 1200, none, 2000, 2000, 1500},
        {1600, 1200, none, 1600, 1600, 1200}, {1600, 1200, none, 1200, 1200, 900},
        {1600, 1200, none, 800, 800, 600},
        {1200, 1600, none, -1, 1200, 1600}, {1200, 1600, none, 2000, 1500, 2000},
        {1200, 1600, none, 1600, 1200, 1600}, {1200, 1600, none, 1200, 900, 1200},
        {1200, 1600, none, 800, 600, 800},
        // A crop sets the aspect; a small photo is enlarged to the size (2000 / 1.5 truncated).
        {1200, 1600, sides, 800, 480, 800},
        {600, 400, none, 2000, 2000, 1333},
        // A square crop stays square, also at the photo's own size.
        {1600, 1200, squareOfLandscape, 800, 800, 800}, {1600, 1200, squareOfLandscape, -1, 1600, 1600},
        {1200, 1600, squareOfPortrait, 1200, 1200, 1200}, {1200, 1600, squareOfPortrait, -1, 1200, 1200},
    };
    // Zeros match no row, so the first one loads its photo. Neighbouring rows with the same photo
    // share one start, which keeps the table quick.
    int lastW = 0, lastH = 0;
    for (const Case& c : cases) {
        if (c.photoW != lastW || c.photoH != lastH) {
            startWithPhoto(c.photoW, c.photoH);
            useCheapStyle();
            world->setBorder(world->noBorderChoice);
            lastW = c.photoW;
            lastH = c.photoH;
        }
        SCOPED_TRACE(testing::Message() << c.photoW << "x" << c.photoH << " crop " << c.crop.left << ","
                                        << c.crop.right << "," << c.crop.top << "," << c.crop.bottom << " size "
                                        << c.size);
        Picture picture = render(c.size, c.crop);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, c.outW);
        EXPECT_EQ(picture->height, c.outH);
        EXPECT_EQ(picture->channels, 4);
        // The fourth sample is the alpha of the first pixel, which must be opaque.
        EXPECT_EQ(picture->data[3], 255);
        EXPECT_NE(lastOutput.find("saving with crops"), std::string::npos);
        char line[64];
        // The printed size must agree with the picture's real size, not just with the size asked
        // for.
        std::snprintf(line, sizeof line, "generated at max res %i by %i", c.outW, c.outH);
        EXPECT_NE(lastOutput.find(line), std::string::npos) << lastOutput;
    }
}

// Without a border a small photo is enlarged to the size, but here the size is only an upper
// limit. A bordered picture 1600 wide stays 1600 at size 2000 and shrinks to about 1200 at size
// 1200.
TEST_F(FinalRenderTest, BorderedPicturesFitTheSizeAndAreNeverEnlarged) {
    const char* borders[] = {"White", "White Sq", "Infini 50", "16:9"};
    for (int orientation = 0; orientation < 2; orientation++) {
        const int pw = orientation == 0 ? 1600 : 1200, ph = orientation == 0 ? 1200 : 1600;
        startWithPhoto(pw, ph);
        useCheapStyle();
        for (const char* name : borders) {
            ImageModBorder* b = border(name);
            ASSERT_NE(b, nullptr);
            world->setBorder(b);
            float bw = 100, bh = 100;
            // The expected size comes from the border itself, so the test holds no border
            // proportions of its own.
            b->getBorderedSize(static_cast<float>(pw), static_cast<float>(ph), nullptr, 0.0f, &bw, &bh);
            for (int size : kSaveSizes) {
                SCOPED_TRACE(testing::Message() << pw << "x" << ph << " " << name << " size " << size << " bordered "
                                                << bw << "x" << bh);
                Picture picture = render(size);
                ASSERT_TRUE(picture);
                EXPECT_EQ(picture->channels, 4);
                EXPECT_EQ(lastOutput.find("saving with crops"), std::string::npos);  // not the crop path
                const int longest = std::max(picture->width, picture->height);
                // Never larger than the bordered picture at the photo's resolution.
                EXPECT_LE(picture->width, std::ceil(bw) + 1);
                EXPECT_LE(picture->height, std::ceil(bh) + 1);
                if (size >= 1 && std::max(bw, bh) > size)
                    EXPECT_NEAR(longest, size, 1);  // reduced into the size x size box
                else {
                    EXPECT_NEAR(picture->width, bw, 1);  // "Full", or a size above it: the bordered size
                    EXPECT_NEAR(picture->height, bh, 1);
                }
                // Both sides must shrink by the same factor. The tolerance leaves room for
                // rounding: 800x601 instead of 800x600 moves the ratio by only about 0.002.
                EXPECT_NEAR(static_cast<double>(picture->width) / picture->height, bw / bh, 0.01);
                // A square has to be exact; the one pixel of slack allowed above does not apply.
                if (std::strcmp(name, "White Sq") == 0) {
                    EXPECT_EQ(picture->width, picture->height);
                }
            }
        }
    }
}

TEST_F(FinalRenderTest, ASquareBorderedPictureSmallerThanTheSizeKeepsItsSize) {
    startWithPhoto(1100, 1100);
    useCheapStyle();
    world->setBorder(border("White Sq"));
    float bw = 0, bh = 0;
    world->currentBorder->getBorderedSize(1100, 1100, nullptr, 0, &bw, &bh);
    // The rest of the test depends on this border adding nothing to a photo that is already
    // square.
    ASSERT_EQ(bw, 1100);
    ASSERT_EQ(bh, 1100);
    Picture large = render(2000);
    EXPECT_EQ(large->width, 1100);
    EXPECT_EQ(large->height, 1100);
    Picture small = render(800);
    EXPECT_EQ(small->width, 800);
    EXPECT_EQ(small->height, 800);
}

TEST_F(FinalRenderTest, DefaultBorderWithoutTheStylesOwnBorderTakesTheCropPath) {
    startWithPhoto(1600, 1200);
    world->setBorder(world->styleBorderChoice);
    // With styleBorderChoice the border is left to the style. A null here means the style has
    // none, and rendering must then treat the picture as unbordered.
    ASSERT_EQ(world->effectiveBorder(), nullptr);
    useCheapStyle();
    Picture picture = render(1200);
    EXPECT_NE(lastOutput.find("saving with crops"), std::string::npos);
    EXPECT_EQ(picture->width, 1200);
    EXPECT_EQ(picture->height, 900);
}

// The saved picture is what the preview shows: the same chain over the same canvas, whatever the
// renderer (tile size, stage cache, worker thread).
TEST_F(FinalRenderTest, EqualsThePreviewChainAppliedAtFullSize) {
    startWithPhoto(900, 600);
    struct Case {
        const char* style;
        const char* border;  // null: "No Border"
        CropFractions crop;
        int size;
    };
    // The rows cover no border and a border, each once uncropped at full size and once cropped at
    // size 800.
    const Case cases[] = {
        {"Dariz", nullptr, {}, -1},
        {"Instant", nullptr, {0.1f, 0.05f, 0.0f, 0.2f}, 800},
        {"Dariz", "Infini 50", {}, -1},
        {"Mono", "White", {0.0f, 0.0f, 0.1f, 0.1f}, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " / " << (c.border ? c.border : "No Border") << " " << c.size);
        ImageMod* style = world->findStyle(GrowString(c.style));
        ASSERT_NE(style, nullptr);
        world->setStyle(style);
        // A null name selects noBorderChoice, not styleBorderChoice, so that the style's own
        // border cannot enter the comparison.
        world->setBorder(c.border ? border(c.border) : world->noBorderChoice);

        Picture finalPicture = render(c.size, c.crop);
        ASSERT_TRUE(finalPicture);

        testing::internal::CaptureStdout();
        Picture canvas(renderFinalCanvas(*world->sourcePhoto, world->effectiveBorder(), c.size, &c.crop));
        // The chain runs in place on this copy. The canvas stays untouched because the last check
        // compares against it.
        Picture preview(new FlexImage<unsigned char>(canvas->width, canvas->height, 4));
        copyImage(*preview, *canvas, true);
        GrowArray<ImageMod*> chain;
        world->buildProcessingChain(chain, true);
        ImageModderMulti previewRenderer(true, true, 128, 0.5f);
        previewRenderer.render(chain, preview.get(), 7, 0);
        // Rendering may still be running on another thread, so the pixels must not be read, nor
        // the chain freed, before this returns.
        previewRenderer.waitUntilDone();
        testing::internal::GetCapturedStdout();
        chain.freeArray();

        // The sizes are asserted first because n is taken from finalPicture, and memcmp would read
        // past the end of a smaller preview.
        ASSERT_EQ(finalPicture->width, preview->width);
        ASSERT_EQ(finalPicture->height, preview->height);
        const std::size_t n = finalPicture->sampleCount();
        EXPECT_EQ(std::memcmp(finalPicture->data, preview->data, n), 0);
        // Guards against an empty success: if neither render applied the chain, the two pictures
        // would also be equal.
        EXPECT_NE(std::memcmp(finalPicture->data, canvas->data, n), 0) << "the chain changed nothing";
    }
}

TEST_F(FinalRenderTest, TheWorldManagersFinalRenderUsesTheMainPagesCrop) {
    startWithPhoto(1200, 1600);
    useCheapStyle();
    world->setBorder(world->noBorderChoice);
    // renderFinalImage takes only a size, so the crop has to come from the page. Uncropped, this
    // photo would be 600 wide at size 800; 480 shows that the crop was used.
    world->mainInterfacePage->crop = CropFractions{0.1f, 0.1f, 0.0f, 0.0f};
    testing::internal::CaptureStdout();
    Picture picture(world->renderFinalImage(800));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 480);
    EXPECT_EQ(picture->height, 800);
}

// Rendering before a photo is loaded yields null, not a blank picture, so callers must check the
// result.
TEST_F(FinalRenderTest, NoPhotoGivesNoPicture) {
    start();
    EXPECT_EQ(renderFinalPicture(*world, 1200, CropFractions()), nullptr);
}

}  // namespace
