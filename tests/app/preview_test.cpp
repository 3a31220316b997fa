// The main page's preview protocol: the half-size picture at once, the full-size render from the
// draw pass after 0.1 s, a newer request cancelling an older render, stale results never shown,
// and the final picture equal to a direct render of the chain. Also the masters' geometry.
#include <chrono>
#include <thread>

#include "engine/ImageModderMulti.h"
#include "engine/ImageModVariable.h"
#include "testsupport/MainPageTest.h"
#include "scene/ExpandableSprite.h"
#include "scene/Sprite.h"
#include "styles/borders/ImageModBorder.h"

namespace apptest {
namespace {

class PreviewTest : public MainPageTest {
protected:
    void setAmount(float value) {
        world->sliderTarget->findVariable(GrowString("Amount"))->value = value;
        world->sliderTarget->variablesChanged();
    }
    // Waits (without drawing) until the full renderer has finished.
    void waitForRenderer() {
        for (int i = 0; i < 30000 && !page().fullRenderer->isDone(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(page().fullRenderer->isDone());
    }
};

std::vector<std::pair<std::string, std::string>> looks() {
    return {{"Mono.pvf", lookStyle("Mono", 2)}, {"Instant.pvf", lookStyle("Instant", 1)}};
}

TEST_F(PreviewTest, HalfSizeAtOnceThenTheFullRenderAfterATenth) {
    openMain(looks());
    world->imageLoaded(rampPhoto(900, 1200));
    MainInterfacePage& p = page();
    // In the same call: the half-size render, scaled up, is shown.
    EXPECT_EQ(p.shownImage, p.displayImage);
    EXPECT_EQ(p.halfPreviewImage->width, p.originalImageThumb->width / 2);
    EXPECT_TRUE(samePixels(*p.displayImage, *directHalfRender()));
    EXPECT_GE(p.previewTag, 0);
    const int tag = p.previewTag;
    // Five draw passes (1/60 s each) are not yet 0.1 s; the sixth or (float steps) seventh
    // starts the render.
    frames(5, true);
    EXPECT_EQ(p.fullRendersStarted.numThings, 0);
    frames(2, true);
    ASSERT_EQ(p.fullRendersStarted.numThings, 1);
    EXPECT_EQ(p.fullRendersStarted.theArray[0], tag);
    ASSERT_TRUE(waitForFullPreview());
    EXPECT_EQ(p.fullResultsShown.theArray[0], tag);
    EXPECT_EQ(p.previewTag, -1);
    EXPECT_EQ(p.shownImage, p.fullPreviewImage);
    EXPECT_TRUE(samePixels(*p.fullPreviewImage, *directFullRender()));
    // Nothing more is rendered while nothing changes.
    frames(20, true);
    EXPECT_EQ(p.fullRendersStarted.numThings, 1);
}

TEST_F(PreviewTest, TwoChangesWithinATenthStartOneFullRenderWithTheSecondTag) {
    openMain(looks());
    loadPhoto();
    ASSERT_TRUE(waitForFullPreview());
    MainInterfacePage& p = page();
    const int started = p.fullRendersStarted.numThings;
    setAmount(0.3f);
    p.requestPreview();
    frames(2, true);
    setAmount(0.6f);
    p.requestPreview();
    const int second = p.previewTag;
    ASSERT_TRUE(waitForFullPreview());
    ASSERT_EQ(p.fullRendersStarted.numThings, started + 1);
    EXPECT_EQ(p.fullRendersStarted.theArray[started], second);
    EXPECT_EQ(p.fullResultsShown.theArray[p.fullResultsShown.numThings - 1], second);
    EXPECT_TRUE(samePixels(*p.shownImage, *directFullRender()));
}

TEST_F(PreviewTest, ANewerRequestCancelsTheRunningRenderAndItsResultIsNeverShown) {
    openMain(looks(), 1536, 2048);
    loadPhoto(3000, 4000);
    MainInterfacePage& p = page();
    for (int round = 0; round < 4; round++) {
        SCOPED_TRACE(round);
        // Start a full render, then change the chain at once (while it runs, or just after it
        // finished: its result then waits uncollected).
        while (p.fullRendersStarted.numThings == 0 || p.fullRendersStarted.theArray[p.fullRendersStarted.numThings - 1] != p.previewTag)
            frame(true);
        const int old = p.previewTag;
        if (round % 2 == 1) waitForRenderer();
        setAmount(0.2f + 0.2f * round);
        p.requestPreview();
        // The old render has stopped and left nothing to collect.
        EXPECT_TRUE(p.fullRenderer->isDone());
        int tag = 0;
        {
            LXThreadLockHolder hold(*p.fullRenderer->stateLock);
            EXPECT_FALSE(p.fullRenderer->newResult);
            tag = p.fullRenderer->callerTag;
        }
        EXPECT_EQ(tag, old);
        EXPECT_NE(p.previewTag, old);
        ASSERT_TRUE(waitForFullPreview());
        for (int i = 0; i < p.fullResultsShown.numThings; i++) EXPECT_NE(p.fullResultsShown.theArray[i], old);
        EXPECT_TRUE(samePixels(*p.shownImage, *directFullRender()));
        setAmount(0.9f);
        p.requestPreview();
    }
}

TEST_F(PreviewTest, AResultWhoseTagIsNoLongerCurrentIsDropped) {
    openMain(looks());
    loadPhoto();
    MainInterfacePage& p = page();
    while (p.fullRendersStarted.numThings == 0) frame(true);
    waitForRenderer();
    const int running = p.previewTag;
    p.previewTag = running + 1;  // a newer request's tag, as if set without cancelling
    frame(true);
    EXPECT_EQ(p.fullResultsShown.numThings, 0);
    EXPECT_EQ(p.shownImage, p.displayImage);
    // The current tag's render starts again and is shown.
    ASSERT_TRUE(waitForFullPreview());
    EXPECT_EQ(p.fullResultsShown.theArray[0], running + 1);
}

TEST_F(PreviewTest, MastersCoverTheAreaAndBordersShapeThePicture) {
    openMain(looks());
    MainInterfacePage& p = page();
    struct Case {
        int w, h;
    } photos[] = {{3000, 1000}, {900, 1200}, {1000, 1000}};
    for (const Case& c : photos) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        world->imageLoaded(rampPhoto(c.w, c.h));
        frame(true);
        EXPECT_GE(p.thumbMaster->width, p.previewAreaWidth);
        EXPECT_GE(p.thumbMaster->height, p.previewAreaHeight);
        EXPECT_TRUE(p.thumbMaster->width == p.previewAreaWidth || p.thumbMaster->height == p.previewAreaHeight);
        EXPECT_NEAR((double)p.thumbMaster->width / p.thumbMaster->height, (double)c.w / c.h, 0.01);
        // Without a border the picture keeps the photo's aspect inside the area.
        EXPECT_LE(p.originalImageThumb->width, p.previewAreaWidth);
        EXPECT_LE(p.originalImageThumb->height, p.previewAreaHeight);
        EXPECT_NEAR((double)p.originalImageThumb->width / p.originalImageThumb->height, (double)c.w / c.h, 0.01);
        EXPECT_EQ(p.tinyThumb->width, 140);
        EXPECT_EQ(p.tinyThumb->height, 140);
        // The frame sits 20 pixels around the picture.
        EXPECT_TRUE(p.previewFrame->active);
        EXPECT_EQ(p.previewFrame->x, (int)(p.previewSprite->x - 20));
    }
    // A panorama's master is as tall as the area and wider.
    world->imageLoaded(rampPhoto(3000, 1000));
    frame(true);
    EXPECT_EQ(p.thumbMaster->height, p.previewAreaHeight);
    EXPECT_GT(p.thumbMaster->width, p.previewAreaWidth);

    // A border gives the picture the border's geometry; the chain's render frames it.
    ImageModBorder* square = nullptr;
    for (int i = 0; i < world->borderCatalog.numThings; i++)
        if (world->borderCatalog.theArray[i]->displayName.equals(GrowString("White Sq")))
            square = static_cast<ImageModBorder*>(world->borderCatalog.theArray[i]);
    ASSERT_NE(square, nullptr);
    world->setBorder(square);
    world->refreshMainPage();
    EXPECT_EQ(p.lastBorder, square);
    EXPECT_EQ(p.originalImageThumb->width, p.originalImageThumb->height);
    EXPECT_GT(p.originalImageThumb->insets[2] + p.originalImageThumb->insets[3], 0);
    ASSERT_TRUE(waitForFullPreview());
    EXPECT_TRUE(samePixels(*p.shownImage, *directFullRender()));
}

TEST_F(PreviewTest, TheTinyPreviewFollowsTheChainWithOrWithoutAPhoto) {
    openMain(looks());
    MainInterfacePage& p = page();
    // Without a photo only the tiny preview of the sample picture renders.
    for (int i = 0; i < 2000 && p.tinyDisplayImage == nullptr; i++) {
        frame(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(p.tinyDisplayImage, nullptr);
    EXPECT_EQ(p.tinyDisplayImage->width, 140);
    EXPECT_EQ(p.fullRendersStarted.numThings, 0);
    // The tiny render equals the chain without border applied to the half-size tiny master.
    FlexImage<unsigned char> half(70, 70, 3);
    fitImageInto(half, *p.tinyThumb);
    GrowArray<ImageMod*> chain;
    world->buildProcessingChain(chain, false);
    ImageModderMulti direct(false, false, 128, 0.2f);
    direct.render(chain, &half, -1, 0);
    chain.freeArray();
    EXPECT_TRUE(samePixels(*p.tinyMaster, half));
}

}  // namespace
}  // namespace apptest
