// The host in this process on SDL's offscreen driver: the frame order, touches into the input
// channels, touches held back while a dialog is up, photo delivery, and a resize that re-lays
// the application's pages.
#include <gtest/gtest.h>

#include <cstdlib>

#include "PlatformTestSupport.h"
#include "app/MainMenuPage.h"
#include "app/PVWorldManager.h"
#include "platform/core/PlatformFiles.h"
#include "platform/core/UserDefaults.h"
#include "platform/shell/DesktopSystemFunctions.h"
#include "platform/shell/PhotoIntake.h"
#include "platform/shell/ShellApp.h"
#include "scene/ResourcePaths.h"

using namespace shelltest;

namespace {

struct Seen {
    int frame;
    float down, downBefore, x, y;
};

// A world manager that records what each update sees.
class RecordingWorld : public WorldManager {
public:
    RecordingWorld(int w, int h, float s) : WorldManager(w, h, s) {}
    void postUpdate(float dt) override {
        seen.push_back({updates++, input->value(touch1Down), input->previous(touch1Down), input->value(touch1X),
                        input->value(touch1Y)});
    }
    void resized() override { resizes.push_back({screenWidth, screenHeight}); }
    void imageLoaded(FlexImage<unsigned char>* image) override {
        photos.push_back({image->width, image->height});
        delete image;
    }
    std::vector<Seen> seen;
    std::vector<std::pair<int, int>> resizes;
    std::vector<std::pair<int, int>> photos;
    int updates = 0;
};

class ShellInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setDocumentsDirectory((folder / "docs/").c_str());
        setConfigDirectory((folder / "config/").c_str());
        setBundleResourceDirectory(builtResources().c_str());
        reloadUserDefaults();
        options.windowWidth = 640;
        options.windowHeight = 960;
        options.dialogMode = DialogMode::Scripted;
        options.dialogModeGiven = true;
        options.throttle = false;
        options.singleInstance = false;
    }
    void TearDown() override {
        setDocumentsDirectory("");
        setConfigDirectory("");
        setBundleResourceDirectory("");
        reloadUserDefaults();
    }
    TempFolder folder;
    ShellOptions options;
};

}  // namespace

TEST_F(ShellInProcess, TouchesReachExactlyOneUpdateAndWaitWhileADialogIsUp) {
    options.input = "3 down 100 200; 4 move 150 260; 6 up; 10 down 5 5; 12 up";
    ShellApp app(options);
    ASSERT_TRUE(app.openWindow());
    RecordingWorld* world = nullptr;
    app.createWorld([&](int w, int h, float s) { return world = new RecordingWorld(w, h, s); });
    EXPECT_EQ(app.drawableWidth, 640);
    EXPECT_EQ(app.drawableHeight, 960);
    EXPECT_FLOAT_EQ(world->contentScale, 1.0f);  // the 640 x 960 layout of a 2x phone
    for (int i = 0; i < 9; i++) ASSERT_TRUE(app.frame());
    // The constructor's size is the drawable's: no resize yet.
    EXPECT_TRUE(world->resizes.empty());

    // Frame 3: the press; one update sees it new, the next sees it held; frame 6: the release.
    ASSERT_GE(world->seen.size(), 8u);
    EXPECT_FLOAT_EQ(world->seen[3].down, 1);
    EXPECT_FLOAT_EQ(world->seen[3].downBefore, 0);
    EXPECT_FLOAT_EQ(world->seen[3].x, 100);
    EXPECT_FLOAT_EQ(world->seen[3].y, 200);
    EXPECT_FLOAT_EQ(world->seen[4].down, 1);
    EXPECT_FLOAT_EQ(world->seen[4].downBefore, 1);
    EXPECT_FLOAT_EQ(world->seen[4].x, 150);
    EXPECT_FLOAT_EQ(world->seen[6].down, 0);
    EXPECT_FLOAT_EQ(world->seen[6].downBefore, 1);
    EXPECT_FLOAT_EQ(world->seen[7].downBefore, 0);

    // With a dialog up (the script has no answer for it) the press at frame 10 never arrives.
    systemFunctions().showTextPrompt(world, "Key", "Name", "");
    for (int i = 0; i < 6; i++) ASSERT_TRUE(app.frame());
    for (size_t i = 9; i < world->seen.size(); i++) EXPECT_FLOAT_EQ(world->seen[i].down, 0) << i;
    app.shutdown();
}

TEST_F(ShellInProcess, PhotosArriveUprightOnTheMainThread) {
    ShellApp app(options);
    ASSERT_TRUE(app.openWindow());
    RecordingWorld* world = nullptr;
    app.createWorld([&](int w, int h, float s) { return world = new RecordingWorld(w, h, s); });
    app.handleArgument(rotatedTestPhoto());
    app.handleArgument("file://" + rotatedTestPhoto());
    writeFile(folder / "junk.png", "junk");
    app.handleArgument(folder / "junk.png");
    for (int i = 0; i < 600 && (world->photos.size() < 2 || photoIntakesRunning() > 0); i++) {
        ASSERT_TRUE(app.frame());
        usleep(2000);
    }
    ASSERT_EQ(world->photos.size(), 2u);
    EXPECT_EQ(world->photos[0], std::make_pair(428, 640));
    app.shutdown();
}

TEST_F(ShellInProcess, AResizeRelaysTheApplicationsPages) {
    options.input = "5 resize 480 720";
    ShellApp app(options);
    ASSERT_TRUE(app.openWindow());
    app.createWorld();
    PVWorldManager* world = dynamic_cast<PVWorldManager*>(app.world);
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->mainMenuPage, nullptr);
    for (int i = 0; i < 5; i++) ASSERT_TRUE(app.frame());
    int layoutsBefore = world->mainMenuPage->layouts;
    EXPECT_EQ(world->screenWidth, 640);
    for (int i = 0; i < 5; i++) ASSERT_TRUE(app.frame());
    EXPECT_EQ(world->screenWidth, 480);
    EXPECT_EQ(world->screenHeight, 720);
    EXPECT_EQ(world->camera->viewport[1], 480);
    EXPECT_EQ(world->camera->viewport[3], 720);
    EXPECT_GT(world->mainMenuPage->layouts, layoutsBefore);
    app.shutdown();
}
