// The menu page through the input channels: its layout, scrolling with momentum, closing by a swipe
// or a tap beside the column, and the dialog or page every entry raises.
#include <cstring>
#include <string>

#include "app/MainMenuPage.h"
#include "testsupport/PageTest.h"
#include "services/UserDefaults.h"
#include "scene/RepeatingSprite.h"
#include "scene/SpriteButton.h"

namespace apptest {
namespace {

// Each test sets the styles, opens a screen of a given size and mostly brings the menu in with
// openMenu, then presses, moves, releases or turns the wheel and runs frames. What came of it is
// read from the page's fields, from world->transitionState and from the dialogs and URLs the
// scripted platform recorded. The order matters: settle has to finish a transition before the next
// touch, and the platform's records are cleared between the cases of a loop so that their counts
// start at zero. Tests that need a new screen for each case stop the page and rebuild the fixture
// themselves.
const char* const kNoConnection =
    "You do not appear to be connected to the internet. Please try again when a connection is available.";

// Adds to PageTest what these tests share: a way into the menu, a check that it is live, and the
// centres of its entries as touch points.
class MenuTest : public PageTest {
protected:
    MainMenuPage& menu() { return *world->mainMenuPage; }
    // Starts the opening transition directly instead of tapping the main page's button, so a fault
    // in that page cannot fail these tests. A failed ASSERT in here ends only this helper; the
    // calling test runs on, already marked as failed.
    void openMenu() {
        world->transitionState = PVWorldManager::kTransitionOpenMenu;
        ASSERT_TRUE(settle());
        ASSERT_TRUE(menuOpen());
    }
    // Open means being in the update list. The draw list would not do, because a closing menu is
    // still drawn after its updates have stopped.
    bool menuOpen() {
        for (int i = 0; i < world->updateList.numThings; i++)
            if (world->updateList.theArray[i] == (WorldObjectPage*)world->mainMenuPage) return true;
        return false;
    }
    // x is the sprite's left edge on screen and width is unscaled, so only the width takes the
    // scale: x 89, width 200 and scale 0.5 give 89 + 50 = 139.
    float centreX(SpriteButton* b) { return b->x + b->width * b->scale * 0.5f; }
    float centreY(SpriteButton* b) { return b->y + b->height * b->scale * 0.5f; }
};

// The layout is checked without opening the menu, so it must be in place as soon as the screen is.
// The half-scale case expects half of each position and of the overflow, 116 becoming 58. On the
// 1200-pixel screen the column fits, and the overflow is 0, not negative.
TEST_F(MenuTest, ColumnLayoutAndOverflow) {
    struct Case {
        int w, h;
        float scale;
        float x;
        float firstY, step, desktopY;
        int overflow;
    } cases[] = {
        {640, 960, 1.0f, 178, 14, 110, 694, 116},
        {320, 480, 0.5f, 89, 7, 55, 347, 58},
        {640, 1200, 1.0f, 178, 14, 110, 694, 0},
    };
    // useStyles comes before open in each round, as in the other tests.
    for (const Case& c : cases) {
        useStyles({});
        open(c.w, c.h, c.scale);
        MainMenuPage& m = menu();
        SpriteButton* column[] = {m.shareButton, m.saveButton, m.saveStyleButton, m.styleLibraryButton, m.helpButton,
                                  m.followButton};
        for (int i = 0; i < 6; i++) {
            EXPECT_FLOAT_EQ(column[i]->x, c.x) << c.w << " entry " << i;
            // The six entries stand at even steps: at full scale the last is at 14 + 5 * 110 =
            // 564.
            EXPECT_FLOAT_EQ(column[i]->y, c.firstY + i * c.step) << c.w << " entry " << i;
        }
        EXPECT_FLOAT_EQ(m.desktopEditionButton->x, c.x);
        // The desktop entry is off that grid: 694 is 130 below the sixth entry, where an even step
        // would give 674.
        EXPECT_FLOAT_EQ(m.desktopEditionButton->y, c.desktopY) << c.w;
        EXPECT_EQ(m.contentOverflow, c.overflow) << c.w;
        // The scroll range equals the overflow, so a column that fits has nowhere to scroll.
        EXPECT_EQ(m.scroll.maxPosition, c.overflow) << c.w;
        ASSERT_EQ(m.entries.numThings, 7);
        // The order in entries is not the order on screen: the desktop entry has index 5 although
        // it stands below the follow button.
        EXPECT_EQ(m.entries.theArray[5], m.desktopEditionButton);
        // Unlike the entries, the background keeps x at 84 in the half-scale case too.
        EXPECT_EQ(m.background->x, 84);
        stop();
        // A fresh fixture for the next case. The last round also ends with SetUp, which leaves a
        // live fixture for the TearDown that the test framework calls after the body.
        TearDown();
        SetUp();
    }
}

// Positions grow as the content moves up, so a finger going up by 60 pixels gives position 60 and
// puts the first entry at 14 - 60 = -46.
TEST_F(MenuTest, ScrollsWithMomentumAndStartsFromTheTopWhenOpenedAgain) {
    useStyles({});
    open(640, 960, 1.0f);
    openMenu();
    MainMenuPage& m = menu();
    press(400, 600);
    moveTo(400, 570);
    moveTo(400, 540);
    EXPECT_EQ(m.scroll.position, 60);
    EXPECT_FLOAT_EQ(m.shareButton->y, 14 - 60);
    release();
    frames(5);
    EXPECT_GT(m.scroll.position, 60);  // the momentum carries on
    frames(300);
    // 300 frames are enough for the momentum to die out; where it stops is not fixed, only that it
    // lies within the range of 0 to 116.
    EXPECT_EQ(m.scroll.velocity, 0);
    EXPECT_GE(m.scroll.position, 0);
    EXPECT_LE(m.scroll.position, 116);
    EXPECT_TRUE(menuOpen());  // a drag on the column is no tap

    // Dragged past the end it stops at the overscroll and springs back to the last position.
    press(400, 800);
    // The finger travels 500 pixels, more than the range and the overscroll together, so the
    // result doesn't depend on where the momentum stopped: 116 plus 100 of overscroll is 216.
    moveTo(400, 300);
    EXPECT_EQ(m.scroll.position, 216);
    release();
    frames(300);
    EXPECT_EQ(m.scroll.position, 116);

    world->transitionState = PVWorldManager::kTransitionCloseMenu;
    ASSERT_TRUE(settle());
    openMenu();
    // The menu was closed at position 116, so a 0 here shows that opening resets the scroll.
    EXPECT_EQ(m.scroll.position, 0);
    EXPECT_FLOAT_EQ(m.shareButton->y, 14);
    for (int i = 0; i < m.entries.numThings; i++) {
        // The earlier drags began on the column; no entry may come back looking pressed.
        EXPECT_FALSE(m.entries.theArray[i]->down);
        EXPECT_EQ(m.entries.theArray[i]->currentFrame, 0);
    }
}

TEST_F(MenuTest, TheMouseWheelScrollsTheColumnWithinItsEnds) {
    useStyles({});
    open(640, 960, 1.0f);
    openMenu();
    MainMenuPage& m = menu();
    struct Step {
        float wheel;
        int position;
    } steps[] = {{40, 40}, {1000, 116}, {-60, 56}, {-1000, 0}};
    // The steps build on each other: 0 + 40 = 40, then 1040 is cut to 116, 116 - 60 = 56, and -944
    // is cut to 0. Unlike a drag, the wheel gets no overscroll.
    for (const Step& s : steps) {
        world->input->setValue(scrollWheelY, s.wheel);
        frame();
        // Back to zero after one frame, so that one turn is not counted again in the following
        // frames. Those 20 frames also show that the wheel leaves no momentum behind.
        world->input->setValue(scrollWheelY, 0);
        frames(20);
        EXPECT_EQ(m.scroll.position, s.position) << s.wheel;
        EXPECT_FLOAT_EQ(m.shareButton->y, 14 - s.position) << s.wheel;
        EXPECT_TRUE(menuOpen());
    }
}

TEST_F(MenuTest, SwipeRightOrATapBesideTheColumnCloses) {
    useStyles({});
    open(640, 960, 1.0f);
    openMenu();
    // A swipe of 50 pixels to the right does not close, one of 51 does.
    press(300, 400);
    moveTo(350, 400);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);
    // The distance counts from the press at 300, not from the last move, which is only one pixel.
    // The menu starts to close during the move, before the finger lifts.
    moveTo(351, 400);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionCloseMenu);
    release();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(menuOpen());
    ASSERT_EQ(world->drawList.numThings, 1);

    openMenu();
    // A touch held beside the column does nothing until it is lifted there.
    press(100, 500);
    frames(10);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);
    release();
    EXPECT_NE(world->transitionState, PVWorldManager::kTransitionIdle);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(menuOpen());

    // A release beside the column after a drag of 40 pixels on it keeps the menu open.
    openMenu();
    press(400, 500);
    moveTo(400, 460);
    // This move goes left, so the swipe to the right cannot be what decides here. The release is
    // at the same x as the tap above that closed the menu; only the drag before it differs.
    moveTo(100, 460);
    release();
    frames(60);
    EXPECT_TRUE(menuOpen());
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);

    // closeMenu while the menu is closed changes nothing.
    world->closeMenu();
    // The first call finds the menu open and does start the transition, which gives the second
    // call, made after it has closed, something to be compared with.
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionCloseMenu);
    ASSERT_TRUE(settle());
    world->closeMenu();
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);
}

TEST_F(MenuTest, ADragOf39PixelsEndingOnAnEntryStillTriggersIt) {
    // 40 pixels is where a touch stops being a tap: at 39 the name prompt must appear, at 40 it
    // must not.
    for (int drag : {39, 40}) {
        useStyles({});
        open(640, 960, 1.0f);
        openMenu();
        SpriteButton* b = menu().saveStyleButton;
        float x = centreX(b), y = centreY(b);
        press(x, y);
        moveTo(x, y - drag);
        frames(4);
        release();
        frame();
        EXPECT_EQ(platform.lastDialog("MainMenuSaveStyleName") != nullptr, drag == 39) << drag;
        stop();
        TearDown();
        SetUp();
    }
}

TEST_F(MenuTest, EveryEntryRaisesItsDialogOrPage) {
    // One row is one tap on an entry under given conditions. The rows run in order on the same
    // page, so photo, network and menu state are set anew from each row.
    struct Case {
        const char* entry;
        bool photo, reachable;
        int kind;           // -1: no dialog
        const char* key;    // "" for a plain alert
        const char* title;
        const char* message;
        std::vector<std::string> choices;
        const char* urlPath;  // the page opened, or null
        const char* counter;  // the counter counted, or null
        bool closes;
    } cases[] = {
        {"saveStyle", false, true, kDialogTextPrompt, "MainMenuSaveStyleName", "Style Name",
         "Enter a name for your new style.", {}, nullptr, nullptr, false},
        {"styleLibrary", false, true, -1, "", "", "", {}, "/zez2_aziziv_urorazado", nullptr, true},
        {"styleLibrary", false, false, kDialogAlert, "", "Internet connection Unavailable", kNoConnection, {}, nullptr,
         nullptr, false},
        {"save", false, true, kDialogAlert, "", "No Photo Loaded", "Can't save because no photo is loaded.", {},
         nullptr, nullptr, false},
        {"save", true, true, kDialogActionSheet, "MainMenuSaveSizeChoice", "Choose Save Size (1200 recommended)", "",
         {"Full", "2000px", "1600px", "1200px", "800px"}, nullptr, nullptr, false},
        {"share", false, true, kDialogAlert, "", "No Photo Loaded", "Can't share because no photo is loaded.", {},
         nullptr, nullptr, false},
        {"share", true, true, kDialogActionSheet, "MainMenuShareTypeChoice", "Choose a sharing service", "",
         {"Facebook", "Twitter", "Instagram", "Email, Print, Etc."}, nullptr, nullptr, false},
        {"follow", false, true, kDialogActionSheet, "MainMenuFollowTypeChoice",
         "Follow us on your favorite social network to get the latest news and updates", "",
         {"Facebook", "Instagram", "Twitter"}, nullptr, nullptr, false},
        {"help", false, true, -1, "", "", "", {}, "/vavivazir/help_iphone_2_2", "statHelpViews", false},
        {"help", false, false, kDialogAlert, "", "Connection Unavailable", kNoConnection, {}, nullptr, nullptr, false},
        {"desktop", false, true, -1, "", "", "", {}, "/vavivazir/buy_ved2_iphone_2_2", "statBuyDesktopViews", false},
        {"desktop", false, false, kDialogAlert, "", "Internet connection Unavailable", kNoConnection, {}, nullptr,
         nullptr, false},
    };
    useStyles({});
    open(640, 960, 1.0f);
    // Without an address the web entries would raise an alert instead of opening a page.
    setUserDefaultString("WebServerAddress", "http://127.0.0.1:8123");
    MainMenuPage& m = menu();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.photo ? " with a photo" : "") + (c.reachable ? "" : " offline"));
        // Only the style library with a connection closes the menu, so the row after it has to
        // open it again.
        if (!menuOpen()) openMenu();
        if (c.photo && world->sourcePhoto == nullptr) world->sourcePhoto = new FlexImage<unsigned char>(64, 48, 3);
        // A photo stays from row to row, so rows without one must remove it; the pointer is
        // cleared as well, since the entries' result depends on it.
        if (!c.photo && world->sourcePhoto != nullptr) {
            delete world->sourcePhoto;
            world->sourcePhoto = nullptr;
        }
        platform.reachable = c.reachable;
        platform.clearRecords();
        // Counters keep their value across rows, so the check is for one more than before the tap.
        int counted = c.counter ? userDefaultInt(c.counter) : 0;
        SpriteButton* b = std::strcmp(c.entry, "saveStyle") == 0      ? m.saveStyleButton
                          : std::strcmp(c.entry, "styleLibrary") == 0 ? m.styleLibraryButton
                          : std::strcmp(c.entry, "save") == 0         ? m.saveButton
                          : std::strcmp(c.entry, "share") == 0        ? m.shareButton
                          : std::strcmp(c.entry, "follow") == 0       ? m.followButton
                          : std::strcmp(c.entry, "help") == 0         ? m.helpButton
                                                                      : m.desktopEditionButton;
        // The cap keeps the touch on the 960-pixel screen should an entry's centre lie lower.
        tap(centreX(b), std::min(centreY(b), 900.0f));
        if (c.kind < 0) {
            EXPECT_EQ(platform.dialogs.numThings, 0);
        } else {
            ASSERT_EQ(platform.dialogs.numThings, 1);
            const DialogRequest& d = platform.dialogs.theArray[0];
            EXPECT_EQ(d.kind, c.kind);
            EXPECT_STREQ(d.key.c_str(), c.key);
            EXPECT_STREQ(d.title.c_str(), c.title);
            EXPECT_STREQ(d.message.c_str(), c.message);
            // Fatal on purpose: the loop below indexes the expected choices by the dialog's count.
            ASSERT_EQ(d.choices.numThings, (int)c.choices.size());
            for (int i = 0; i < d.choices.numThings; i++) EXPECT_EQ(d.choices.theArray[i].c_str(), c.choices[i]);
            if (c.kind != kDialogAlert) {
                EXPECT_EQ(d.wm, (WorldManager*)world);
            }
        }
        if (c.urlPath) {
            ASSERT_EQ(platform.openedURLs.numThings, 1);
            EXPECT_EQ(std::string(platform.openedURLs.theArray[0].c_str()), std::string(webServerPage(c.urlPath).c_str()));
        } else {
            EXPECT_EQ(platform.openedURLs.numThings, 0);
        }
        if (c.counter) {
            EXPECT_EQ(userDefaultInt(c.counter), counted + 1);
        }
        // Checked before settle, while a closing transition is still under way.
        EXPECT_EQ(world->transitionState != PVWorldManager::kTransitionIdle, c.closes);
        // Prompts and sheets are answered so that none is left waiting when the next row taps;
        // currentDialog is null when the entry raised nothing.
        if (platform.currentDialog() != nullptr && platform.currentDialog()->kind != kDialogAlert) platform.answerCurrent(0);
        pump();
        ASSERT_TRUE(settle());
        EXPECT_EQ(menuOpen(), !c.closes);
    }
}

TEST_F(MenuTest, TheWebServerIsASetting) {
    useStyles({});
    open(640, 960, 1.0f);
    // The two trailing slashes must be dropped, as the page path brings its own: the expected URL
    // has exactly one between port and path.
    setUserDefaultString("WebServerAddress", "http://127.0.0.1:8123//");
    openMenu();
    SpriteButton* b = menu().helpButton;
    tap(centreX(b), centreY(b));
    ASSERT_EQ(platform.openedURLs.numThings, 1);
    EXPECT_STREQ(platform.openedURLs.theArray[0].c_str(), "http://127.0.0.1:8123/vavivazir/help_iphone_2_2");
}

// No address is set in this test, and the network is not the cause of the alert, so its title
// differs from the offline ones.
TEST_F(MenuTest, WebPagesWithoutAServerAddressSaySo) {
    useStyles({});
    open(640, 960, 1.0f);
    MainMenuPage& m = menu();
    struct Case {
        const char* entry;
        SpriteButton* button;
        const char* counter;
    } cases[] = {{"style library", m.styleLibraryButton, nullptr},
                 {"help", m.helpButton, "statHelpViews"},
                 {"desktop edition", m.desktopEditionButton, "statBuyDesktopViews"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        if (!menuOpen()) openMenu();
        platform.clearRecords();
        int counted = c.counter ? userDefaultInt(c.counter) : 0;
        tap(centreX(c.button), std::min(centreY(c.button), 900.0f));
        EXPECT_EQ(platform.countTitled("Page Not Available"), 1);
        // Worded for a user: no settings key or file name, a pointer to the README instead.
        ASSERT_GE(platform.dialogs.numThings, 1);
        std::string message = platform.dialogs.theArray[platform.dialogs.numThings - 1].message.c_str();
        EXPECT_EQ(message.find("WebServerAddress"), std::string::npos) << message;
        EXPECT_NE(message.find("README"), std::string::npos) << message;
        EXPECT_EQ(platform.openedURLs.numThings, 0);
        if (c.counter) {
            // A page that could not be opened is not counted as a view.
            EXPECT_EQ(userDefaultInt(c.counter), counted);
        }
        // This holds for the style library too, which does close the menu when its page opens.
        EXPECT_TRUE(menuOpen());
    }
}

TEST_F(MenuTest, AClosedMenuTakesNoTaps) {
    useStyles({});
    open(640, 960, 1.0f);
    openMenu();
    world->transitionState = PVWorldManager::kTransitionCloseMenu;
    frame();
    // While it closes the menu is still drawn but no longer updated.
    EXPECT_EQ(world->drawList.theArray[0], (WorldObjectPage*)world->mainMenuPage);
    ASSERT_TRUE(settle());
    SpriteButton* b = menu().saveStyleButton;
    tap(centreX(b), centreY(b));
    // Extra frames give a late reaction time to show up before the dialogs are counted.
    frames(10);
    EXPECT_EQ(platform.dialogs.numThings, 0);
    EXPECT_FALSE(b->clicked);
}

}  // namespace
}  // namespace apptest
