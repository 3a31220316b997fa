// The page-transition machine: each request runs through its waiting states to the end, the page
// lists of every phase, a new request replacing a wait, and which page gets the touches.
#include <string>
#include <vector>

#include "app/FilterPreviewPage.h"
#include "app/MainInterfacePage.h"
#include "app/MainInterfacePositioner.h"
#include "app/MainMenuPage.h"
#include "testsupport/PageTest.h"
#include "scene/SpriteButton.h"

namespace apptest {
namespace {

// The tests write a request into world->transitionState, run frames, and compare the states that
// follow, the page lists and the main page's slide with what is expected. The request is an
// ordinary assignment, so it overwrites whatever state the machine was in, including a wait.
class TransitionTest : public PageTest {
protected:
    // "M" main page, "C" chooser, "N" menu, in list order.
    std::string names(const GrowArray<WorldObjectPage*>& list) {
        std::string s;
        for (int i = 0; i < list.numThings; i++) {
            WorldObjectPage* p = list.theArray[i];
            // The pages are told apart by address. A page that is none of the three becomes "?",
            // so it breaks the string comparison instead of being dropped silently.
            s += p == (WorldObjectPage*)world->mainInterfacePage ? "M"
                 : p == (WorldObjectPage*)world->filterPreviewPage ? "C"
                 : p == (WorldObjectPage*)world->mainMenuPage       ? "N"
                                                                    : "?";
        }
        return s;
    }
    // Draw list first, then update list: "MC/C" means the main page and the chooser are drawn, but
    // only the chooser is updated.
    std::string lists() { return names(world->drawList) + "/" + names(world->updateList); }
    // Frames until the state is 0; returns every state seen after each frame, repeats folded.
    std::vector<int> run(int request, std::vector<std::string>* phases = nullptr) {
        std::vector<int> seen;
        world->transitionState = request;
        // The cap of 200 frames ends the loop if a transition gets stuck; the returned list then
        // does not end in idle and the caller's comparison fails.
        for (int i = 0; i < 200 && world->transitionState != PVWorldManager::kTransitionIdle; i++) {
            frame();
            // The state is read after the frame, so a request that the first frame replaces is not
            // recorded, while the final idle state is. The page lists are sampled once per
            // recorded state, on its first frame, which keeps phases and seen the same length.
            if (seen.empty() || seen.back() != world->transitionState) {
                seen.push_back(world->transitionState);
                if (phases) phases->push_back(lists());
            }
        }
        return seen;
    }
};

TEST_F(TransitionTest, EachRequestRunsToItsEndWithThePageListsOfItsPhase) {
    useStyles({});
    open(640, 960, 1.0f);
    FilterPreviewPage& chooser = *world->filterPreviewPage;
    EXPECT_EQ(lists(), "M/M");

    std::vector<std::string> phases;
    EXPECT_EQ(run(PVWorldManager::kTransitionOpenChooser, &phases),
              (std::vector<int>{PVWorldManager::kTransitionChooserWaiting,
                                PVWorldManager::kTransitionChooserOpening, PVWorldManager::kTransitionIdle}));
    // Read against the states above: while waiting, the chooser is in neither list; it joins both
    // when it starts to open, and the main page leaves the update list at that moment.
    EXPECT_EQ(phases, (std::vector<std::string>{"M/M", "MC/C", "MC/C"}));
    EXPECT_EQ(chooser.slidePhase, FilterPreviewPage::kPhaseShown);

    // run() appends to phases, so it has to be emptied before each request whose lists are
    // compared.
    phases.clear();
    EXPECT_EQ(run(PVWorldManager::kTransitionCloseChooser, &phases),
              (std::vector<int>{PVWorldManager::kTransitionChooserClosing, PVWorldManager::kTransitionIdle}));
    EXPECT_EQ(phases, (std::vector<std::string>{"MC/C", "M/M"}));
    EXPECT_EQ(chooser.slidePhase, FilterPreviewPage::kPhaseHidden);

    // A choice: the chooser slides out, the main page is refreshed under the activity indicator.
    run(PVWorldManager::kTransitionOpenChooser);
    phases.clear();
    // Clears what earlier steps recorded, so the indicator count below belongs to this choice
    // alone.
    platform.clearRecords();
    EXPECT_EQ(run(PVWorldManager::kTransitionChooserChose, &phases),
              (std::vector<int>{PVWorldManager::kTransitionChooserClosingForChoice,
                                PVWorldManager::kTransitionChoiceSettling, PVWorldManager::kTransitionIdle}));
    EXPECT_EQ(phases, (std::vector<std::string>{"MC/C", "M/M", "M/M"}));
    pump();
    // Two changes with the count back at zero fit one show followed by one hide; an indicator left
    // running would leave the count above zero.
    EXPECT_EQ(platform.indicatorChanges.numThings, 2);
    EXPECT_EQ(activityIndicatorCount(), 0);

    run(PVWorldManager::kTransitionOpenChooser);
    phases.clear();
    EXPECT_EQ(run(PVWorldManager::kTransitionCropFromChooser, &phases),
              (std::vector<int>{PVWorldManager::kTransitionChooserClosingForCrop,
                                PVWorldManager::kTransitionIdle}));
    EXPECT_EQ(phases, (std::vector<std::string>{"MC/C", "M/M"}));

    phases.clear();
    EXPECT_EQ(run(PVWorldManager::kTransitionOpenMenu, &phases),
              (std::vector<int>{PVWorldManager::kTransitionMenuOpening, PVWorldManager::kTransitionIdle}));
    // The menu stands before the main page, and pages are drawn in list order, so the main page is
    // painted over the menu.
    EXPECT_EQ(phases, (std::vector<std::string>{"NM/NM", "NM/NM"}));
    phases.clear();
    std::vector<int> closing = run(PVWorldManager::kTransitionCloseMenu, &phases);
    // Only the two ends of the closing sequence are checked, so states between them may change
    // without failing here.
    EXPECT_EQ(closing.back(), PVWorldManager::kTransitionIdle);
    EXPECT_EQ(closing.front(), PVWorldManager::kTransitionMenuClosing);
    EXPECT_EQ(phases.front(), "NM/M");  // the menu stays visible while the main page slides back
    EXPECT_EQ(lists(), "M/M");

    EXPECT_EQ(
        run(PVWorldManager::kTransitionNextStyle),
        (std::vector<int>{PVWorldManager::kTransitionNextStyleLeaving, PVWorldManager::kTransitionIdle}));
    EXPECT_EQ(
        run(PVWorldManager::kTransitionPreviousStyle),
        (std::vector<int>{PVWorldManager::kTransitionPreviousStyleLeaving, PVWorldManager::kTransitionIdle}));
    EXPECT_EQ(lists(), "M/M");
}

TEST_F(TransitionTest, WaitingForTheChooserChangesNothingAndANewRequestReplacesTheWait) {
    useStyles({});
    open(640, 960, 1.0f);
    FilterPreviewPage& chooser = *world->filterPreviewPage;
    run(PVWorldManager::kTransitionOpenChooser);
    world->transitionState = PVWorldManager::kTransitionCloseChooser;
    frame();
    ASSERT_EQ(world->transitionState, PVWorldManager::kTransitionChooserClosing);
    // The chooser must still be sliding here, otherwise the five frames below would not be testing
    // a wait.
    ASSERT_TRUE(chooser.isBusy());
    for (int i = 0; i < 5; i++) {
        frame();
        EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionChooserClosing);
        EXPECT_EQ(lists(), "MC/C");
    }
    // Asked to open again while it slides out: it slides back in and stays shown.
    world->transitionState = PVWorldManager::kTransitionOpenChooser;
    ASSERT_TRUE(settle());
    EXPECT_EQ(chooser.slidePhase, FilterPreviewPage::kPhaseShown);
    EXPECT_EQ(lists(), "MC/C");
    // Back at x 0, the panel has returned all the way and did not stop where the slide was
    // reversed.
    EXPECT_FLOAT_EQ(chooser.panelBackground->x, 0);
}

TEST_F(TransitionTest, OnlyTheShownPageTakesTouches) {
    useStyles({});
    open(640, 1136, 1.0f);
    FilterPreviewPage& chooser = *world->filterPreviewPage;
    run(PVWorldManager::kTransitionOpenChooser);
    ASSERT_GE(chooser.items.numThings, 4);
    const ThumbnailItem& item = chooser.items.theArray[3];
    // Position and style are copied while the chooser is shown; the taps below use these copies
    // after it has closed and opened again.
    float x = item.x + 100.0f, y = item.y + 100.0f;
    ImageMod* target = item.mod;
    // If the target were already current, neither the ignored tap nor the accepted one could be
    // told from no effect.
    ASSERT_NE(world->currentStyle, target);

    // Closed, the chooser ignores a tap where the thumbnail was.
    run(PVWorldManager::kTransitionCloseChooser);
    ImageMod* before = world->currentStyle;
    tap(x, y);
    frames(5);
    EXPECT_EQ(world->currentStyle, before);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);
    EXPECT_FALSE(chooser.closeButton->clicked);

    // Shown again, the same tap chooses, and the chooser goes.
    run(PVWorldManager::kTransitionOpenChooser);
    tap(x, y);
    EXPECT_EQ(world->currentStyle, target);
    ASSERT_TRUE(settle());
    EXPECT_EQ(lists(), "M/M");

    // With the menu open the menu takes the touches; once closed it takes none.
    run(PVWorldManager::kTransitionOpenMenu);
    SpriteButton* b = world->mainMenuPage->followButton;
    float mx = b->x + 200, my = b->y + 50;
    tap(mx, my);
    EXPECT_NE(platform.lastDialog("MainMenuFollowTypeChoice"), nullptr);
    // The dialog is answered before the menu closes, so it is not still waiting when the later tap
    // is made.
    platform.answerCurrent(0);
    pump();
    run(PVWorldManager::kTransitionCloseMenu);
    // Drops the dialog recorded above, so that the zero count below speaks only for the tap on the
    // closed menu.
    platform.clearRecords();
    tap(mx, my);
    frames(5);
    EXPECT_EQ(platform.dialogs.numThings, 0);
}

TEST_F(TransitionTest, TheMenuSlidesTheMainPageAsideByItsScaledWidth) {
    struct Case {
        int w, h;
        float scale;
    } cases[] = {{640, 960, 1.0f}, {320, 480, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        useStyles({});
        open(c.w, c.h, c.scale);
        MainInterfacePositioner& pos = *world->mainInterfacePage->positioner;
        // The slide scales with the layout: -480 on the 640 wide screen and -240 on the 320 wide
        // one, three quarters of the width in both cases.
        const float offset = -480 * c.scale;
        world->transitionState = PVWorldManager::kTransitionOpenMenu;
        frame();
        EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionMenuOpening);
        EXPECT_EQ(pos.kind, 9);
        PositionerPoint* homes[] = {&pos.pictureHome, &pos.topBarHome, &pos.backgroundHome, &pos.labelHome,
                                    &pos.sliderHome, &pos.bottomBarHome, &pos.introHome};
        PositionerPoint* fars[] = {&pos.pictureFar, &pos.topBarFar, &pos.backgroundFar, &pos.labelFar,
                                   &pos.sliderFar, &pos.bottomBarFar, &pos.introFar};
        // Homes and fars are paired by index, so both arrays must keep the same order, and the
        // bound of 7 must follow their length.
        for (int i = 0; i < 7; i++) {
            EXPECT_FLOAT_EQ(fars[i]->x, homes[i]->x + offset) << i;
            EXPECT_FLOAT_EQ(fars[i]->y, homes[i]->y) << i;
        }
        // menuOpen turns true only when the opening slide has ended, but is already false on the
        // first closing frame, so it does not cover either slide.
        EXPECT_FALSE(pos.menuOpen);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(pos.menuOpen);
        EXPECT_EQ(lists(), "NM/NM");

        // Closing: the menu stays drawn under the sliding page but takes no touches.
        world->transitionState = PVWorldManager::kTransitionCloseMenu;
        frame();
        EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionMenuClosing);
        EXPECT_EQ(pos.kind, 10);
        EXPECT_FALSE(pos.menuOpen);
        EXPECT_EQ(lists(), "NM/M");
        SpriteButton* b = world->mainMenuPage->saveStyleButton;
        // The press is held for five frames of the closing slide before its release, so the button
        // has time to react if touches still reach the menu.
        press(b->x + 40, b->y + 40);
        frames(5);
        release();
        EXPECT_EQ(platform.lastDialog("MainMenuSaveStyleName"), nullptr);
        ASSERT_TRUE(settle());
        EXPECT_EQ(lists(), "M/M");
        stop();
        // Each case needs a fresh world. SetUp must come after TearDown even in the last round,
        // because the test framework calls TearDown once more when the body ends.
        TearDown();
        SetUp();
    }
}

TEST_F(TransitionTest, StyleSwipesAndTheCropEntryStartTheirSlides) {
    useStyles({});
    open(640, 1136, 1.0f);
    MainInterfacePositioner& pos = *world->mainInterfacePage->positioner;
    world->transitionState = PVWorldManager::kTransitionNextStyle;
    frame();
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionNextStyleLeaving);
    EXPECT_EQ(pos.kind, 2);
    // The picture and the intro leave by a full screen width, 640, while the slider stays at its
    // home.
    EXPECT_FLOAT_EQ(pos.pictureFar.x, pos.pictureHome.x - 640);
    EXPECT_FLOAT_EQ(pos.introFar.x, pos.introHome.x - 640);
    EXPECT_FLOAT_EQ(pos.sliderFar.x, pos.sliderHome.x);
    while (world->transitionState == PVWorldManager::kTransitionNextStyleLeaving) frame();
    // The state is idle as soon as the old picture has left, although the new one is still sliding
    // in. That is why more frames run before kind is expected to be 0.
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);
    EXPECT_EQ(pos.kind, 3);  // the new picture comes in from the right
    EXPECT_FLOAT_EQ(pos.pictureFar.x, pos.pictureHome.x + 640);
    ASSERT_TRUE(settle());
    frames(30);
    EXPECT_EQ(pos.kind, 0);

    world->transitionState = PVWorldManager::kTransitionPreviousStyle;
    frame();
    EXPECT_EQ(pos.kind, 4);
    EXPECT_FLOAT_EQ(pos.pictureFar.x, pos.pictureHome.x + 640);
    while (world->transitionState == PVWorldManager::kTransitionPreviousStyleLeaving) frame();
    EXPECT_EQ(pos.kind, 1);
    // The previous style mirrors the next one: the old picture leaves to the right at +640 and the
    // new one starts from the left at -640.
    EXPECT_FLOAT_EQ(pos.pictureFar.x, pos.pictureHome.x - 640);
    frames(30);

    // The crop entry: once the chooser has gone, the slider and the bottom bar slide down.
    run(PVWorldManager::kTransitionOpenChooser);
    world->transitionState = PVWorldManager::kTransitionCropFromChooser;
    for (int i = 0; i < 60 && world->transitionState != PVWorldManager::kTransitionIdle; i++) frame();
    EXPECT_EQ(pos.kind, 12);
    // The distance from the slider's home to the bottom edge, cut to whole pixels: a home at 900.5
    // would give 235. The bottom bar moves by the same amount, so the two keep their spacing.
    const float d = (float)(int)(1136 - pos.sliderHome.y);
    EXPECT_FLOAT_EQ(pos.sliderFar.y, pos.sliderHome.y + d);
    EXPECT_FLOAT_EQ(pos.bottomBarFar.y, pos.bottomBarHome.y + d);
    EXPECT_EQ(world->mainInterfacePage->pendingAction, MainInterfacePage::kActionEnterCropEditor);
    EXPECT_EQ(lists(), "M/M");
}

TEST_F(TransitionTest, APhotoArrivingWhileTheMenuOpensLeavesNoHiddenMenu) {
    useStyles({});
    open(640, 960, 1.0f);
    world->transitionState = PVWorldManager::kTransitionOpenMenu;
    frames(3);
    // The photo has to arrive during the opening slide; with the menu already open, or not yet
    // moving, the test would cover another case.
    ASSERT_EQ(world->mainInterfacePage->positioner->kind, MainInterfacePositioner::kSlideMenuOpen);
    FlexImage<unsigned char>* photo = new FlexImage<unsigned char>(120, 90, 3);
    // The cast wraps at 256, so index 37 gives 259 and is stored as 3.
    for (std::size_t i = 0; i < photo->sampleCount(); i++) photo->data[i] = (unsigned char)(i * 7);
    world->imageLoaded(photo);  // lays the main page out: the slide ends at once, the menu closed
    ASSERT_TRUE(settle());
    frames(5);
    EXPECT_FALSE(world->mainInterfacePage->positioner->menuOpen);
    EXPECT_EQ(lists(), "M/M");
    SpriteButton* b = world->mainMenuPage->helpButton;
    tap(b->x + 300, b->y + 40);
    frames(5);
    // Both results are checked, so a tap that reached the hidden button is noticed whether it
    // opened a page or raised the connection notice.
    EXPECT_EQ(platform.openedURLs.numThings, 0);
    EXPECT_EQ(platform.countTitled("Connection Unavailable"), 0);
}

// Pages that note when they are drawn.
class NotingPage : public WorldObjectPage {
public:
    // The page keeps only a pointer to the log, so the string must outlive it; the test below
    // declares the string first for that order of destruction.
    NotingPage(std::string* log, char name) : log(log), name(name) {}
    void draw2D() override { *log += name; }
    std::string* log;
    char name;
};

TEST_F(TransitionTest, PagesAreDrawnInListOrder) {
    useStyles({});
    open(640, 960, 1.0f);
    std::string log;
    NotingPage a(&log, 'a'), b(&log, 'b');
    // The real list is put back at the end because a and b live on the stack and must not stay in
    // the world's list after the test body returns.
    GrowArray<WorldObjectPage*> kept = world->drawList;
    world->drawList.freeArray();
    PVWorldManager::addPage(world->drawList, &a);
    PVWorldManager::addPage(world->drawList, &b);
    // Adding a second time must neither repeat the page, which would log "aba", nor move it to the
    // end, which would log "ba".
    PVWorldManager::addPage(world->drawList, &a);
    world->postDraw2D();
    EXPECT_EQ(log, "ab");
    world->drawList = kept;
}

}  // namespace
}  // namespace apptest
