// The thumbnail chooser driven through the input channels: layout, the lists of each mode, scrolling
// with momentum, choosing, the long press, the swipe, the crop entry and the online library link.
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "app/FilterPreviewPage.h"
#include "testsupport/PageTest.h"
#include "engine/ImageModderMulti.h"
#include "services/UserDefaults.h"
#include "scene/ExpandableSprite.h"
#include "scene/LXTextBox.h"
#include "scene/Sprite.h"
#include "scene/SpriteButton.h"

namespace apptest {
namespace {

class ChooserTest : public PageTest {
protected:
    FilterPreviewPage& page() { return *world->filterPreviewPage; }
    // The centre of the thumbnail of the item at position i.
    float cx(int i) { return page().items.theArray[i].x + page().thumbSize * 0.5f; }
    float cy(int i) { return page().items.theArray[i].y + page().thumbSize * 0.5f; }
    std::vector<std::string> shownNames() {
        std::vector<std::string> names;
        for (int i = 0; i < page().items.numThings; i++)
            if (page().items.theArray[i].thumb->active) names.push_back(page().items.theArray[i].label->text.c_str());
        return names;
    }
};

std::vector<std::pair<std::string, std::string>> exposureStyles(int n) {
    std::vector<std::pair<std::string, std::string>> styles;
    for (int i = 0; i < n; i++) styles.push_back({std::string(1, (char)('A' + i)) + ".pvf", exposureStyle(0.1f * (i + 1))});
    return styles;
}

TEST_F(ChooserTest, LayoutOfThreeStylesOnATallScreen) {
    useStyles(exposureStyles(3));
    open(640, 1136, 1.0f);
    openChooser(FilterPreviewPage::kModeStyles);
    FilterPreviewPage& p = page();
    EXPECT_EQ(p.thumbSize, 200);
    EXPECT_EQ(p.pageHeight, 1136);
    EXPECT_FLOAT_EQ(p.panelBackground->width * p.panelBackground->scale, 614);
    EXPECT_FLOAT_EQ(p.panelBackground->x, 0);
    EXPECT_FLOAT_EQ(p.closeButton->x, 509);
    EXPECT_FLOAT_EQ(p.closeButton->y, 1056);
    ASSERT_EQ(p.items.numThings, 3);
    const int expected[3][2] = {{69, 40}, {309, 40}, {69, 310}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(p.items.theArray[i].x, expected[i][0]) << i;
        EXPECT_EQ(p.items.theArray[i].y, expected[i][1]) << i;
        EXPECT_EQ(p.items.theArray[i].index, i);
        EXPECT_FLOAT_EQ(p.items.theArray[i].backgroundX, expected[i][0] - 17.0f);
    }
    // The online library link follows the last row: heading at 630, button at (52, 613).
    EXPECT_FLOAT_EQ(p.onlineLibraryButton->x, 52);
    EXPECT_FLOAT_EQ(p.onlineLibraryButton->y, 613);
    EXPECT_EQ(p.contentOverflow, 0);
    EXPECT_EQ(p.scroll.maxPosition, 0);
    // The scroll bar spans the track above the close button, 4 pixels from the panel's edge.
    EXPECT_EQ(p.scrollIndicator->y, 0);
    EXPECT_EQ(p.scrollIndicator->x, 614 - 4 - 18);
}

TEST_F(ChooserTest, EachModeListsItsEntriesInOrderUnderItsHeading) {
    useStyles({});
    open(640, 1136, 1.0f);
    FilterPreviewPage& p = page();

    openChooser(FilterPreviewPage::kModeStyles);
    ASSERT_EQ(p.entries.numThings, world->styles.numThings);
    std::vector<std::string> expected;
    for (int i = 0; i < p.items.numThings && p.items.theArray[i].thumb->active; i++) {
        EXPECT_EQ(p.items.theArray[i].mod, world->styles.theArray[i]);
        EXPECT_EQ(p.items.theArray[i].index, i);
        expected.push_back(world->styles.theArray[i]->displayName.c_str());
    }
    EXPECT_GE(expected.size(), 8u);
    EXPECT_EQ(shownNames(), expected);
    ASSERT_EQ(p.headers.numThings, 1);
    EXPECT_EQ(p.headers.theArray[0].index, world->styles.numThings);
    EXPECT_EQ(p.headers.theArray[0].extra, p.onlineLibraryButton);
    EXPECT_GT(p.scroll.maxPosition, 0);  // 27 styles do not fit
    world->transitionState = PVWorldManager::kTransitionCloseChooser;
    ASSERT_TRUE(settle());

    openChooser(FilterPreviewPage::kModeAdjustments);
    ASSERT_EQ(p.entries.numThings, 8);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(p.entries.theArray[i], world->adjustmentChoices.theArray[i]);
        EXPECT_EQ(p.items.theArray[i].mod, world->adjustmentChoices.theArray[i]);
    }
    ASSERT_EQ(p.headers.numThings, 1);
    EXPECT_STREQ(p.headers.theArray[0].title->text.c_str(), "Adjust Filters");
    EXPECT_STREQ(p.headers.theArray[0].description->text.c_str(), "Precise image adjustments.");
    EXPECT_EQ(p.headers.theArray[0].extra, nullptr);
    // The first row starts right under the description.
    EXPECT_GT(p.items.theArray[0].y, p.headers.theArray[0].description->y);
    EXPECT_EQ(p.items.theArray[0].y, p.items.theArray[1].y);
    world->transitionState = PVWorldManager::kTransitionCloseChooser;
    ASSERT_TRUE(settle());

    openChooser(FilterPreviewPage::kModeBorders);
    ASSERT_EQ(p.entries.numThings, 26);
    for (int i = 0; i < 26; i++) EXPECT_EQ(p.entries.theArray[i], world->borderCatalog.theArray[i]);
    EXPECT_STREQ(p.items.theArray[0].label->text.c_str(), "No Border");
    ASSERT_EQ(p.headers.numThings, 1);
    EXPECT_EQ(p.headers.theArray[0].extra, p.cropButton);
    EXPECT_GE(p.items.theArray[0].y, (int)(p.cropButton->y + p.cropButton->height * p.cropButton->scale - 17));
}

TEST_F(ChooserTest, ScrollsWithMomentumAndSpringsBack) {
    useStyles({});
    open(640, 1136, 1.0f);
    openChooser(FilterPreviewPage::kModeStyles);
    FilterPreviewPage& p = page();
    const int max = p.scroll.maxPosition;
    ASSERT_GT(max, 300);

    // A quick upward flick: the list follows the finger, then keeps moving after the release.
    press(300, 900);
    moveTo(300, 850);
    moveTo(300, 780);
    EXPECT_EQ(p.scroll.position, 120);
    EXPECT_FLOAT_EQ(p.scroll.velocity, 70);
    release();
    int afterRelease = p.scroll.position;
    EXPECT_GT(afterRelease, 120);
    frames(10);
    EXPECT_GT(p.scroll.position, afterRelease);
    frames(300);
    EXPECT_EQ(p.scroll.velocity, 0);
    EXPECT_GT(p.scroll.position, 200);
    EXPECT_LE(p.scroll.position, max);
    // The items follow the scroll: the first shown row moved up by the position.
    EXPECT_EQ(p.modeScrollPositions.theArray[0], p.scroll.position);

    // Pulled past the top, the list stops at the overscroll limit and springs back to 0.
    int start = p.scroll.position;
    press(300, 200);
    moveTo(300, 200 + start + 400);
    EXPECT_EQ(p.scroll.position, -100);
    release();
    frames(240);
    EXPECT_EQ(p.scroll.position, 0);
    EXPECT_EQ(p.scroll.velocity, 0);

    // Switching to the borders and back restores the styles' position.
    press(300, 900);
    moveTo(300, 700);
    release();
    frames(300);
    int kept = p.scroll.position;
    ASSERT_GT(kept, 0);
    p.setMode(FilterPreviewPage::kModeBorders);
    EXPECT_EQ(p.scroll.position, 0);
    p.setMode(FilterPreviewPage::kModeStyles);
    EXPECT_EQ(p.scroll.position, kept);
}

// The mouse wheel (the shell writes what it scrolled into the wheel channel for one update) moves
// the list as a drag does, within its ends and without momentum.
TEST_F(ChooserTest, TheMouseWheelScrollsTheList) {
    useStyles({});
    open(640, 1136, 1.0f);
    openChooser(FilterPreviewPage::kModeStyles);
    FilterPreviewPage& p = page();
    const int max = p.scroll.maxPosition;
    ASSERT_GT(max, 300);
    struct Step {
        float wheel;
        int position;
    } steps[] = {{120, 120}, {-40, 80}, {-500, 0}, {100000, max}};
    for (const Step& s : steps) {
        world->input->setValue(scrollWheelY, s.wheel);
        frame();
        world->input->setValue(scrollWheelY, 0);
        EXPECT_EQ(p.scroll.position, s.position) << s.wheel;
        frames(30);
        EXPECT_EQ(p.scroll.position, s.position) << s.wheel;
        EXPECT_EQ(p.scroll.velocity, 0);
    }
    EXPECT_EQ(p.modeScrollPositions.theArray[0], max);
}

TEST_F(ChooserTest, AFastDragPastTheEndOfAShortListChoosesNothing) {
    useStyles(exposureStyles(3));
    open(640, 1136, 1.0f);
    openChooser(FilterPreviewPage::kModeStyles);
    FilterPreviewPage& p = page();
    ImageMod* before = world->currentStyle;
    press(cx(0), cy(0));
    moveTo(cx(0), cy(0) - 120);
    EXPECT_EQ(p.scroll.position, 100);
    EXPECT_FLOAT_EQ(p.scroll.velocity, 120);
    EXPECT_EQ(p.scroll.dragDistance, 120);
    frames(4);
    release();
    frames(120);
    EXPECT_EQ(p.scroll.position, 0);
    EXPECT_EQ(world->currentStyle, before);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);
}

TEST_F(ChooserTest, ATapAppliesTheStyleOrBorderAndClosesTheChooser) {
    useStyles({});
    open(640, 1136, 1.0f);
    FilterPreviewPage& p = page();
    openChooser(FilterPreviewPage::kModeStyles);
    ImageMod* chosen = p.items.theArray[3].mod;
    ASSERT_NE(chosen, world->currentStyle);
    tap(cx(3), cy(3));
    EXPECT_EQ(world->currentStyle, chosen);
    EXPECT_NE(world->transitionState, PVWorldManager::kTransitionIdle);
    ASSERT_TRUE(settle());
    EXPECT_EQ(p.slidePhase, FilterPreviewPage::kPhaseHidden);
    ASSERT_EQ(world->updateList.numThings, 1);
    EXPECT_EQ(world->updateList.theArray[0], (WorldObjectPage*)world->mainInterfacePage);

    openChooser(FilterPreviewPage::kModeBorders);
    ImageMod* border = p.items.theArray[4].mod;
    tap(cx(4), cy(4));
    EXPECT_EQ((ImageMod*)world->currentBorder, border);
    EXPECT_EQ(world->currentStyle, chosen);
    ASSERT_TRUE(settle());

    // In the adjustments mode the adjustment becomes the current style.
    openChooser(FilterPreviewPage::kModeAdjustments);
    ImageMod* adjustment = p.items.theArray[1].mod;
    tap(cx(1), cy(1));
    EXPECT_EQ(world->currentStyle, adjustment);
    ASSERT_TRUE(settle());
}

TEST_F(ChooserTest, ALongPressOffersTheStyleActionsOnlyForStyles) {
    useStyles({});
    open(640, 1136, 1.0f);
    FilterPreviewPage& p = page();
    openChooser(FilterPreviewPage::kModeStyles);
    ImageMod* held = p.items.theArray[2].mod;
    ImageMod* before = world->currentStyle;
    press(cx(2), cy(2));
    frames(60);  // one second: not yet
    EXPECT_EQ(platform.lastDialog("PreviewPageFilterOperation"), nullptr);
    frames(20);
    const DialogRequest* sheet = platform.lastDialog("PreviewPageFilterOperation");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->kind, kDialogActionSheet);
    EXPECT_EQ(std::string(sheet->title.c_str()),
              std::string("What would you like to do with the style ") + held->displayName.c_str() + "?");
    ASSERT_EQ(sheet->choices.numThings, 2);
    EXPECT_STREQ(sheet->choices.theArray[0].c_str(), "Delete");
    EXPECT_STREQ(sheet->choices.theArray[1].c_str(), "Rename");
    EXPECT_EQ(world->heldStyle, held);
    frames(80);  // still held: the sheet is raised once
    int sheets = 0;
    for (int i = 0; i < platform.dialogs.numThings; i++)
        sheets += std::strcmp(platform.dialogs.theArray[i].key.c_str(), "PreviewPageFilterOperation") == 0;
    EXPECT_EQ(sheets, 1);
    release();
    frames(5);
    EXPECT_EQ(world->currentStyle, before);  // the release chooses nothing
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);
    platform.answerCurrent(0);
    pump();
    world->transitionState = PVWorldManager::kTransitionCloseChooser;
    ASSERT_TRUE(settle());

    openChooser(FilterPreviewPage::kModeAdjustments);
    platform.clearRecords();
    press(cx(0), cy(0));
    frames(90);
    release();
    frames(5);
    EXPECT_EQ(platform.dialogs.numThings, 0);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);
}

TEST_F(ChooserTest, HorizontalSwipes) {
    useStyles(exposureStyles(5));
    open(640, 1136, 1.0f);
    FilterPreviewPage& p = page();
    struct Case {
        float dx;
        int state;  // right after the move
        bool chooses;
    } cases[] = {{-50, PVWorldManager::kTransitionIdle, true},
                 {-51, PVWorldManager::kTransitionCloseChooser, false},
                 {80, PVWorldManager::kTransitionIdle, false}};
    for (const Case& c : cases) {
        if (p.slidePhase != FilterPreviewPage::kPhaseShown) openChooser(FilterPreviewPage::kModeStyles);
        ImageMod* before = world->currentStyle;
        int k = p.items.theArray[1].mod == before ? 2 : 1;
        ImageMod* under = p.items.theArray[k].mod;
        press(cx(k), cy(k));
        frame();
        moveTo(cx(k) + c.dx, cy(k));
        EXPECT_EQ(world->transitionState, c.state) << c.dx;
        frames(4);
        release();
        // Past 50 pixels the press is released, so lifting the finger chooses nothing; at 50 the
        // touch is still a tap.
        EXPECT_EQ(world->currentStyle, c.chooses ? under : before) << c.dx;
        EXPECT_FALSE(p.items.theArray[k].thumb->down) << c.dx;
        ASSERT_TRUE(settle());
        EXPECT_EQ(p.slidePhase, c.state == PVWorldManager::kTransitionCloseChooser || c.chooses
                                    ? FilterPreviewPage::kPhaseHidden
                                    : FilterPreviewPage::kPhaseShown)
            << c.dx;
    }
}

// A host that draws only when something changes asks the world manager whether frames are
// wanted: while the chooser slides, renders the thumbnails in view, scrolls on or the transition
// machine runs; not once everything has settled.
TEST_F(ChooserTest, FramesAreWantedWhileTheChooserMovesOrRendersOnly) {
    useStyles({});
    open(640, 1136, 1.0f);
    frames(30);
    // The welcome page, nothing moving: once the start-up work is through (slow under a loaded
    // sanitizer run), no frame is wanted.
    for (int i = 0; i < 500 && world->wantsFrames(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frames(1);
    }
    EXPECT_FALSE(world->wantsFrames());
    world->filterPreviewPage->setMode(FilterPreviewPage::kModeStyles);
    world->transitionState = PVWorldManager::kTransitionOpenChooser;
    EXPECT_TRUE(world->wantsFrames());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(world->wantsFrames());  // thumbnails to render
    ASSERT_TRUE(renderAllThumbnails());
    frames(2);
    EXPECT_FALSE(world->wantsFrames());
    // A flick: frames while the list coasts, none once it rests.
    press(300, 900);
    moveTo(300, 850);
    moveTo(300, 780);
    release();
    EXPECT_TRUE(world->wantsFrames());
    for (int i = 0; i < 600 && (page().scroll.velocity != 0 || thumbnailsPending()); i++) frame();
    ASSERT_TRUE(renderAllThumbnails());
    frames(2);
    EXPECT_FALSE(world->wantsFrames());
}

TEST_F(ChooserTest, CropEntryAndOnlineLibraryLink) {
    useStyles(exposureStyles(3));
    open(640, 1136, 1.0f);
    FilterPreviewPage& p = page();
    openChooser(FilterPreviewPage::kModeBorders);
    float bx = p.cropButton->x + 200, by = p.cropButton->y + 70;
    tap(bx, by);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);
    EXPECT_EQ(platform.countTitled("No Photo Loaded"), 1);
    ASSERT_NE(platform.dialogs.numThings, 0);
    EXPECT_STREQ(platform.dialogs.theArray[platform.dialogs.numThings - 1].message.c_str(),
                 "Can't crop because no photo is loaded.");
    world->sourcePhoto = new FlexImage<unsigned char>(64, 48, 3);
    press(bx, by);
    frames(5);
    release();
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionCropFromChooser);
    ASSERT_TRUE(settle());
    EXPECT_EQ(p.slidePhase, FilterPreviewPage::kPhaseHidden);

    openChooser(FilterPreviewPage::kModeStyles);
    platform.clearRecords();
    float lx = p.onlineLibraryButton->x + 240, ly = p.onlineLibraryButton->y + 110;
    platform.reachable = false;
    tap(lx, ly);
    EXPECT_EQ(platform.countTitled("Internet connection Unavailable"), 1);
    EXPECT_EQ(platform.openedURLs.numThings, 0);
    platform.reachable = true;
    tap(lx, ly);
    EXPECT_EQ(platform.countTitled("Page Not Available"), 1);  // no server address yet
    EXPECT_EQ(platform.openedURLs.numThings, 0);
    setUserDefaultString("WebServerAddress", "http://127.0.0.1:8123");
    tap(lx, ly);
    ASSERT_EQ(platform.openedURLs.numThings, 1);
    std::string url = platform.openedURLs.theArray[0].c_str();
    const std::string path = "/zez2_aziziv_urorazado";
    ASSERT_GT(url.size(), path.size());
    EXPECT_EQ(url.substr(url.size() - path.size()), path);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);  // the chooser stays open

    // The close button at the panel's corner closes it.
    press(p.closeButton->x + 50, p.closeButton->y + 40);
    frames(5);
    release();
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionCloseChooser);
    ASSERT_TRUE(settle());
    EXPECT_EQ(p.slidePhase, FilterPreviewPage::kPhaseHidden);
}

TEST_F(ChooserTest, TouchesDuringTheSlideAreIgnored) {
    useStyles(exposureStyles(3));
    open(640, 1136, 1.0f);
    FilterPreviewPage& p = page();
    world->transitionState = PVWorldManager::kTransitionOpenChooser;
    frames(3);
    ASSERT_EQ(p.slidePhase, FilterPreviewPage::kPhaseSlidingIn);
    EXPECT_LT(p.panelBackground->x, 0);
    ImageMod* before = world->currentStyle;
    // Where the second thumbnail ends up once shown.
    tap(309 + 100, 140, 4);
    EXPECT_EQ(world->currentStyle, before);
    ASSERT_TRUE(settle());
    EXPECT_EQ(p.slidePhase, FilterPreviewPage::kPhaseShown);
    EXPECT_FLOAT_EQ(p.panelBackground->x, 0);
    EXPECT_EQ(world->currentStyle, before);
}

}  // namespace
}  // namespace apptest
