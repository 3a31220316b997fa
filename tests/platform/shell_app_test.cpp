// The host in this process on SDL's offscreen driver: the frame order, touches into the input
// channels, touches held back while a dialog is up, photo delivery, and a resize that re-lays
// the application's pages.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <memory>

#include "PlatformTestSupport.h"
#include "app/MainMenuPage.h"
#include "app/PVWorldManager.h"
#include "app/catalogue/ModCatalogue.h"
#include "scene/SpriteButton.h"
#include "engine/ImageModderMulti.h"
#include "engine/Resample.h"
#include "platform/core/PlatformFiles.h"
#include "platform/core/UserDefaults.h"
#include "platform/shell/DesktopSystemFunctions.h"
#include "platform/shell/PhotoIntake.h"
#include "platform/shell/PhotoLibrary.h"
#include "platform/shell/ShellApp.h"
#include "platform/threads/ThreadObject.h"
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
    options.input = "5 resize 620 720";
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
    EXPECT_EQ(world->screenWidth, 620);
    EXPECT_EQ(world->screenHeight, 720);
    EXPECT_EQ(world->camera->viewport[1], 620);
    EXPECT_EQ(world->camera->viewport[3], 720);
    EXPECT_GT(world->mainMenuPage->layouts, layoutsBefore);
    app.shutdown();
}

// The save at "1200px" through the menu: the menu's Save entry tapped, the size sheet answered by
// the script, the application's final render handed to the desktop photo library; the saved JPEG
// checked with the exiv2 program: upright, 1200 pixels on the long side, styled, camera make and
// date kept, no orientation and no thumbnail.
TEST_F(ShellInProcess, APhotoSavedAt1200pxFromTheMenuKeepsItsMetadataUpright) {
    options.dialogScript = "1200px";
    setPhotoAlbumDirectory((folder / "pictures").c_str());
    ShellApp app(options);
    ASSERT_TRUE(app.openWindow());
    app.createWorld();
    app.backend->setLogFile((folder / "log.txt").c_str());
    PVWorldManager* world = dynamic_cast<PVWorldManager*>(app.world);
    ASSERT_NE(world, nullptr);
    app.handleArgument(rotatedTestPhoto());
    for (int i = 0; i < 600 && world->sourcePhoto == nullptr; i++) {
        ASSERT_TRUE(app.frame());
        usleep(2000);
    }
    ASSERT_NE(world->sourcePhoto, nullptr);
    std::unique_ptr<FlexImage<unsigned char>> source(decodePhotoFile(rotatedTestPhoto()));

    // The menu opens (the main page's menu button asks for it the same way) and its Save entry
    // is tapped in its middle.
    world->transitionState = 9;
    for (int i = 0; i < 30; i++) ASSERT_TRUE(app.frame());
    SpriteButton* save = world->mainMenuPage->saveButton;
    InputEvent tap;
    tap.kind = InputEvent::Down;
    tap.x = save->x + save->width * save->scale / 2;
    tap.y = save->y + save->height * save->scale / 2;
    InputEvent up = tap;
    up.kind = InputEvent::Up;
    up.frame = 2;
    app.queueInput({tap, up});
    for (int i = 0; i < 200 && app.backend->lastSavedPath.empty(); i++) {
        ASSERT_TRUE(app.frame());
        usleep(2000);
    }
    std::string log = readFile(folder / "log.txt");
    EXPECT_NE(log.find("dialog\tsheet\tMainMenuSaveSizeChoice"), std::string::npos) << log;
    std::string saved = app.backend->lastSavedPath;
    ASSERT_FALSE(saved.empty()) << log;
    app.shutdown();
    setPhotoAlbumDirectory("");
    EXPECT_EQ(saved.rfind(folder / "pictures/", 0), 0u) << saved;

    RunResult tags = runCommand({"exiv2", "-q", "-pa", saved}, {}, 30);
    EXPECT_NE(tags.output.find("Exif.Image.Make"), std::string::npos) << tags.output;
    EXPECT_NE(tags.output.find("Panasonic"), std::string::npos) << tags.output;
    EXPECT_NE(tags.output.find("Exif.Photo.DateTimeOriginal"), std::string::npos) << tags.output;
    EXPECT_NE(tags.output.find("2013:06:23 16:49:15"), std::string::npos) << tags.output;
    EXPECT_EQ(tags.output.find("Orientation"), std::string::npos) << tags.output;
    RunResult summary = runCommand({"exiv2", "-q", saved}, {}, 30);
    EXPECT_NE(summary.output.find("Thumbnail       : None"), std::string::npos) << summary.output;

    std::unique_ptr<FlexImage<unsigned char>> back(decodePhotoFile(saved));
    ASSERT_TRUE(back);
    // Upright (portrait like the turned photo), 1200 on the long side.
    EXPECT_EQ(back->height, 1200);
    EXPECT_NEAR(back->width, 1200.0 * 428 / 640, 2);
    EXPECT_NE(summary.output.find(std::to_string(back->width) + " x 1200"), std::string::npos) << summary.output;
    // Styled: far from a plain resize of the photo.
    std::unique_ptr<FlexImage<unsigned char>> plain(resampleImage(*source, back->width, back->height));
    double diff = 0;
    size_t n = size_t(back->width) * back->height;
    for (size_t i = 0; i < n; i++)
        for (int k = 0; k < 3; k++) diff += std::abs(int(back->data[i * 3 + k]) - int(plain->data[i * 3 + k]));
    EXPECT_GT(diff / (n * 3.0), 4.0);
}

TEST_F(ShellInProcess, TheActivityIndicatorSpinsOverTheScene) {
    options.frames = 6;
    options.screenshot = folder / "spinner.png";
    ShellApp app(options);
    ASSERT_TRUE(app.openWindow());
    app.createWorld([&](int w, int h, float s) { return new RecordingWorld(w, h, s); });
    showActivityIndicator();
    while (app.frame()) {
    }
    EXPECT_TRUE(app.spinnerVisible);
    hideActivityIndicator();
    drainMainThreadQueue();
    EXPECT_FALSE(app.spinnerVisible);
    app.shutdown();
    std::unique_ptr<FlexImage<unsigned char>> shot(decodePhotoFile(folder / "spinner.png"));
    ASSERT_TRUE(shot);
    // Bright bars in a ring around the centre; the centre itself and the corners stay grey.
    auto at = [&](int x, int y) { return shot->data[(y * shot->width + x) * 3]; };
    int bright = 0;
    for (int a = 0; a < 360; a += 5) {
        double r = 22, t = a * 3.14159265 / 180;
        if (at(320 + int(r * std::cos(t)), 480 + int(r * std::sin(t))) > 120) bright++;
    }
    EXPECT_GT(bright, 20);  // of 72 samples; the bars cover about half the ring
    EXPECT_NEAR(at(320, 480), 38, 3);
    EXPECT_NEAR(at(5, 5), 38, 3);
}

TEST(ExternalAddresses, OpenedWithXdgOpenAsOneArgumentOrRefused) {
    TempFolder bin;
    // A stand-in xdg-open that records its arguments.
    writeFile(bin / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.args\"\n");
    chmod((bin / "xdg-open").c_str(), 0755);
    std::string oldPath = std::getenv("PATH");
    setenv("PATH", (bin.path() + ":" + oldPath).c_str(), 1);
    {
        DesktopSystemFunctions backend(DialogMode::Scripted);
        EXPECT_TRUE(backend.openExternalURL("https://example.org/a b;$(rm -rf ~)"));
        for (int i = 0; i < 500 && !fileExists(bin / "xdg-open.args"); i++) {
            backend.poll();
            usleep(5000);
        }
        usleep(50000);
        EXPECT_EQ(readFile(bin / "xdg-open.args"), "[https://example.org/a b;$(rm -rf ~)]");
        for (const char* refused : {"-h", "--manual", "javascript:alert(1)", "relative/file.jpg", ""})
            EXPECT_FALSE(backend.openExternalURL(refused)) << refused;
        EXPECT_TRUE(backend.openExternalURL("/tmp/Image.jpg"));
    }
    setenv("PATH", oldPath.c_str(), 1);
}

namespace {
// A world that starts a long threaded render on its first update and, as the application's pages
// do, cancels it when it goes away.
class RenderingWorld : public WorldManager {
public:
    RenderingWorld(int w, int h, float s) : WorldManager(w, h, s), picture(3000, 3000, 4) {
        buildAdjustmentCatalog(mods);
        while (mods.numThings > 6) delete mods.theArray[--mods.numThings];
    }
    ~RenderingWorld() override {
        runningAtClose = started && !renderer.isDone();
        renderer.cancelAndWait();
        for (int i = 0; i < mods.numThings; i++) delete mods.theArray[i];
    }
    void postUpdate(float) override {
        if (!started) renderer.render(mods, &picture, 1, 0);
        started = true;
    }
    GrowArray<ImageMod*> mods;
    FlexImage<unsigned char> picture;
    ImageModderMulti renderer{false, true, 256, 0.5f};
    bool started = false;
    static inline bool runningAtClose = false;
};
}  // namespace

TEST_F(ShellInProcess, ClosingTheWindowDuringARenderEndsCleanly) {
    options.input = "3 quit";
    ShellApp app(options);
    ASSERT_TRUE(app.openWindow());
    RenderingWorld* world = nullptr;
    app.createWorld([&](int w, int h, float s) { return world = new RenderingWorld(w, h, s); });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.run(), 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(app.world, nullptr);  // deleted, its render cancelled and joined
    EXPECT_TRUE(RenderingWorld::runningAtClose);
    EXPECT_EQ(runningThreadObjects(), 0);
    EXPECT_LT(seconds, 10.0);
}
