// The host in this process on SDL's offscreen driver: the frame order, touches into the input
// channels, touches held back while a dialog is up, photo delivery, and a resize that re-lays
// the application's pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <memory>
#include <SDL.h>
#include <atomic>
#include <functional>
#include <thread>

#include "testsupport/ShellTest.h"
#include "app/FilterPreviewPage.h"
#include "app/MainMenuPage.h"
#include "app/PVWorldManager.h"
#include "catalogue/ModCatalogue.h"
#include "styles/borders/ImageModBorder.h"
#include "scene/SpriteButton.h"
#include "engine/ImageModderMulti.h"
#include "engine/ImageWriter.h"
#include "engine/Resample.h"
#include "services/PlatformFiles.h"
#include "services/UserDefaults.h"
#include "platform/DesktopSystemFunctions.h"
#include "platform/PhotoFileIntake.h"
#include "platform/PhotoLibrary.h"
#include "platform/ShellApp.h"
#include "base/ThreadObject.h"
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
        if (onUpdate) onUpdate();
    }
    std::function<void()> onUpdate;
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
    ScratchFolder folder;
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

namespace {
SDL_Event mouseButton(Uint32 type, int x, int y, int clicks = 1) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = static_cast<Uint8>(clicks);
    e.button.x = x;
    e.button.y = y;
    return e;
}
}  // namespace

// Automation, some touchpads and assistive tools press and release within one frame: the press is
// still seen by one update and the release by the next, and so is a second click after it. The
// wheel reaches the update as pixels a drag would move, once.
TEST_F(ShellInProcess, APressAndReleaseInOneFrameStillTapAndTheWheelScrolls) {
    ShellApp app(options);
    ASSERT_TRUE(app.openWindow());
    RecordingWorld* world = nullptr;
    app.createWorld([&](int w, int h, float s) { return world = new RecordingWorld(w, h, s); });
    ASSERT_TRUE(app.frame());
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e = mouseButton(type, 100, 200);
        SDL_PushEvent(&e);
    }
    for (int i = 0; i < 5; i++) ASSERT_TRUE(app.frame());
    ASSERT_EQ(world->seen.size(), 6u);
    // Updates 1..4: down (new), up, down (new), up.
    const float down[] = {1, 0, 1, 0, 0};
    const float before[] = {0, 1, 0, 1, 0};
    for (int i = 0; i < 5; i++) {
        EXPECT_FLOAT_EQ(world->seen[i + 1].down, down[i]) << i;
        EXPECT_FLOAT_EQ(world->seen[i + 1].downBefore, before[i]) << i;
    }
    EXPECT_FLOAT_EQ(world->seen[1].x, 100);
    EXPECT_FLOAT_EQ(world->seen[1].y, 200);

    // Two notches toward the user (down the list) at the 640 x 960 layout: 80 pixels, once.
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    wheel.wheel.preciseY = -2.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&wheel);
    std::vector<float> scrolled;
    world->onUpdate = [&] { scrolled.push_back(world->input->value(scrollWheelY)); };
    for (int i = 0; i < 2; i++) ASSERT_TRUE(app.frame());
    EXPECT_EQ(scrolled, (std::vector<float>{80, 0}));

    // While the photo chooser is up (the script has no file for it) clicks wait like under a dialog.
    world->onUpdate = nullptr;
    systemFunctions().pickImage(world, 0);
    const size_t seenBefore = world->seen.size();
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e = mouseButton(type, 100, 200);
        SDL_PushEvent(&e);
    }
    for (int i = 0; i < 4; i++) ASSERT_TRUE(app.frame());
    for (size_t i = seenBefore; i < world->seen.size(); i++) EXPECT_FLOAT_EQ(world->seen[i].down, 0) << i;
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

// Photos handed over together are decoded one at a time: the next only once the world manager
// has taken the one before, so while the main thread is away none but the first is decoded. All
// arrive in the end. FIFOs named like a photo or a style are refused at once (a photo with an
// alert).
TEST_F(ShellInProcess, PhotosHandedOverTogetherAreDecodedOneAtATimeAndFifosAreRefused) {
    options.dialogLog = folder / "dialogs.log";
    ShellApp app(options);
    ASSERT_TRUE(app.openWindow());
    RecordingWorld* world = nullptr;
    app.createWorld([&](int w, int h, float s) { return world = new RecordingWorld(w, h, s); });
    for (int k = 0; k < 6; k++) app.handleArgument(rotatedTestPhoto());
    usleep(400000);  // time enough to decode all six; the main thread takes none meanwhile
    EXPECT_EQ(photoIntakesRunning(), 6);
    EXPECT_TRUE(world->photos.empty());
    for (int i = 0; i < 600 && photoIntakesRunning() > 0; i++) {
        ASSERT_TRUE(app.frame());
        usleep(2000);
    }
    EXPECT_EQ(world->photos.size(), 6u);

    ASSERT_EQ(mkfifo((folder / "waiting.pvf").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((folder / "waiting.jpg").c_str(), 0644), 0);
    const auto start = std::chrono::steady_clock::now();
    // A style handed over is copied into the documents folder (the recording world imports none).
    EXPECT_FALSE(copyFile(GrowString((folder / "waiting.pvf").c_str()), GrowString((folder / "docs/waiting.pvf").c_str())));
    app.handleArgument(folder / "waiting.jpg");
    auto log = [&] { return readFile(folder / "dialogs.log"); };
    for (int i = 0; i < 600 && (photoIntakesRunning() > 0 || log().find("Cannot Open Photo") == std::string::npos); i++) {
        ASSERT_TRUE(app.frame());
        usleep(2000);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(log().find("Cannot Open Photo"), std::string::npos) << log();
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
    world->transitionState = PVWorldManager::kTransitionOpenMenu;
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

// A style file handed over (a second start, a dropped file) comes in among the styles, in the
// styles chooser whichever chooser was used last; a file that is no style document (or holds no
// step, as a download would be refused) is refused with an alert and never reaches the style folder.
TEST_F(ShellInProcess, AHandedStyleOpensTheStylesChooserAndAFileThatIsNoStyleIsRefused) {
    options.dialogLog = folder / "log.txt";
    ShellApp app(options);
    ASSERT_TRUE(app.openWindow());
    app.createWorld();
    PVWorldManager* world = dynamic_cast<PVWorldManager*>(app.world);
    ASSERT_NE(world, nullptr);
    for (int i = 0; i < 10; i++) ASSERT_TRUE(app.frame());
    world->filterPreviewPage->setMode(
        FilterPreviewPage::kModeBorders);  // the borders chooser was the last one open

    std::string styles = builtResources() + "/Default Styles/";
    std::string style = readFile(styles + listFolder(styles, DotFiles::Skip)[0]);
    ASSERT_FALSE(style.empty());
    writeFile(folder / "Given.pvf", style);
    writeFile(folder / "Empty.pvf", "<filter version=\"3\">\n</filter>\n");  // an empty chain's style
    writeFile(folder / "Not A Style.pvf", "<html><body>404 Not Found</body></html>");
    writeFile(folder / "Empty File.pvf", "");
    for (const char* name : {"Given.pvf", "Empty.pvf", "Not A Style.pvf", "Empty File.pvf"})
        app.handleArgument(folder / name);
    for (int i = 0; i < 5; i++) ASSERT_TRUE(app.frame());

    std::vector<std::string> imported = listFolder(folder / "docs/User Styles", DotFiles::Skip);
    EXPECT_NE(std::find(imported.begin(), imported.end(), "Given.pvf"), imported.end());
    EXPECT_EQ(std::find(imported.begin(), imported.end(), "Empty.pvf"), imported.end());
    EXPECT_EQ(std::find(imported.begin(), imported.end(), "Not A Style.pvf"), imported.end());
    EXPECT_EQ(std::find(imported.begin(), imported.end(), "Empty File.pvf"), imported.end());
    EXPECT_FALSE(fileExists(folder / "docs/Not A Style.pvf"));
    EXPECT_EQ(world->filterPreviewPage->mode, FilterPreviewPage::kModeStyles);
    std::string log = readFile(folder / "log.txt");
    EXPECT_NE(log.find("Import Failed\tThe style file \"Not A Style.pvf\" was not imported: the file is not a style document"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Import Failed\tThe style file \"Empty File.pvf\" was not imported: the file is empty"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Import Failed\tThe style file \"Empty.pvf\" was not imported"), std::string::npos) << log;
    app.shutdown();
}

// A frame border whose frame files are gone: the preview and the saves go out without the frame,
// and the user is told once per file in an alert (not silently, not once per render).
TEST_F(ShellInProcess, AMissingFrameFileIsToldOnceInAnAlert) {
    // The built resources without Cinema's frame files.
    std::string resources = folder / "resources";
    mkdir(resources.c_str(), 0700);
    mkdir((resources + "/Borders").c_str(), 0700);
    for (const std::string& name : listFolder(builtResources(), DotFiles::Skip))
        if (name != "Borders") symlink((builtResources() + "/" + name).c_str(), (resources + "/" + name).c_str());
    for (const std::string& name : listFolder(builtResources() + "/Borders", DotFiles::Skip))
        if (name.rfind("cinema", 0) != 0)
            symlink((builtResources() + "/Borders/" + name).c_str(), (resources + "/Borders/" + name).c_str());
    setBundleResourceDirectory((resources + "/").c_str());
    setPhotoAlbumDirectory((folder / "pictures").c_str());
    options.dialogLog = folder / "log.txt";
    options.dialogScript = "800px; 1200px";
    ShellApp app(options);
    ASSERT_TRUE(app.openWindow());
    app.createWorld();
    PVWorldManager* world = dynamic_cast<PVWorldManager*>(app.world);
    ASSERT_NE(world, nullptr);
    ImageModBorder* cinema = nullptr;
    for (int i = 0; i < world->borderCatalog.numThings; i++)
        if (world->borderCatalog.theArray[i]->displayName.equals(GrowString("Cinema")))
            cinema = static_cast<ImageModBorder*>(world->borderCatalog.theArray[i]);
    ASSERT_NE(cinema, nullptr);
    world->setBorder(cinema);
    app.handleArgument(rotatedTestPhoto());
    for (int i = 0; i < 600 && (world->sourcePhoto == nullptr || photoIntakesRunning() > 0); i++) {
        ASSERT_TRUE(app.frame());
        usleep(2000);
    }
    GrowArray<GrowString> sizes;
    for (const char* l : {"Full", "2000px", "1600px", "1200px", "800px"}) sizes.push(GrowString(l));
    for (int save = 0; save < 2; save++) {
        systemFunctions().showActionSheet(world, "MainMenuSaveSizeChoice", "Choose Save Size (1200 recommended)", sizes);
        app.backend->lastSavedPath.clear();
        for (int i = 0; i < 300 && app.backend->lastSavedPath.empty(); i++) {
            ASSERT_TRUE(app.frame());
            usleep(2000);
        }
        ASSERT_FALSE(app.backend->lastSavedPath.empty());
    }
    for (int i = 0; i < 30; i++) ASSERT_TRUE(app.frame());
    app.shutdown();
    setPhotoAlbumDirectory("");
    std::string log = readFile(folder / "log.txt");
    // The preview and both saves (of a photo this small) read the small file: told once.
    std::string told = "dialog\talert\t\tFrame Missing\tThe frame picture \"cinema_small.png\"";
    size_t at = log.find(told);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(told, at + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("Frame Missing", at + told.size()), std::string::npos) << log;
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

// A window where nothing happens draws nothing: after the start settles the loop waits, and a
// task arriving from a worker (as a photo, an answer or a render result does) gets its frames.
TEST_F(ShellInProcess, AnIdleWindowDrawsOnlyWhenSomethingArrives) {
    options.throttle = true;
    ShellApp app(options);
    ASSERT_TRUE(app.openWindow());
    app.createWorld();
    static std::atomic<int> drawnAtTask{-1};
    static ShellApp* running = nullptr;
    running = &app;
    std::thread driver([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        runThreadObjectOnMainThread(new ThreadObject([] { drawnAtTask = running->framesDrawn; }, nullptr, nullptr, -1));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    EXPECT_EQ(app.run(), 0);
    driver.join();
    // 3.2 seconds at 60 frames per second would be about 190 frames; the start and the task take
    // half a second of frames each.
    ASSERT_GE(drawnAtTask.load(), 1);
    EXPECT_LT(drawnAtTask.load(), 100);
    EXPECT_GE(app.framesDrawn - drawnAtTask.load(), 20);
    EXPECT_LT(app.framesDrawn, 160);
}

namespace {
// The desktop backend, taking a screenshot of the X screen at the moment a save is written: the
// main thread is still in the save's work then.
class ScreenshotAtSave : public DesktopSystemFunctions {
public:
    ScreenshotAtSave(std::string display, std::string path)
        : DesktopSystemFunctions(DialogMode::Scripted), display(std::move(display)), path(std::move(path)) {}
    bool saveImageToLibrary(const FlexImage<unsigned char>& image, const FlexImageMetadata* metadata) override {
        shot = runCommand({"import", "-window", "root", path}, {{"DISPLAY", display}}, 30).exitCode == 0;
        return DesktopSystemFunctions::saveImageToLibrary(image, metadata);
    }
    std::string display, path;
    bool shot = false;
};
}  // namespace

// A save blocks the main thread while it renders at full size: the activity indicator is drawn
// and shown before that, so a screenshot taken during the save shows it over the scene.
TEST_F(ShellInProcess, AScreenshotTakenDuringASaveShowsTheActivityIndicator) {
    if (!findExecutable("Xvfb") || !findExecutable("import"))
        GTEST_SKIP() << "Xvfb or imagemagick missing (scripts/setup.sh installs them)";
    VirtualDisplay display;
    ASSERT_FALSE(display.display().empty());
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", display.display().c_str(), 1);
    setPhotoAlbumDirectory((folder / "pictures").c_str());
    options.dialogScript = "Full";
    ShellApp app(options);
    ASSERT_TRUE(app.openWindow());
    auto* backend = new ScreenshotAtSave(display.display(), folder / "during-save.png");
    backend->addScriptSteps(parseDialogScript(options.dialogScript));
    app.backend = backend;
    app.createWorld();
    PVWorldManager* world = dynamic_cast<PVWorldManager*>(app.world);
    ASSERT_NE(world, nullptr);
    // A dark photo, so that nothing of the scene is as bright as the indicator's bars.
    FlexImage<unsigned char> dark(800, 600, 3);
    std::memset(dark.data, 12, 800 * 600 * 3);
    ASSERT_TRUE(savePngFile(dark, (folder / "dark.png").c_str()));
    app.handleArgument(folder / "dark.png");
    for (int i = 0; i < 600 && (world->sourcePhoto == nullptr || photoIntakesRunning() > 0); i++) {
        ASSERT_TRUE(app.frame());
        usleep(2000);
    }
    ASSERT_NE(world->sourcePhoto, nullptr);
    for (int i = 0; i < 60; i++) ASSERT_TRUE(app.frame());
    int x = 0, y = 0;
    SDL_GetWindowPosition(app.window, &x, &y);
    // The save size sheet, raised as the menu's save entry raises it.
    GrowArray<GrowString> sizes;
    for (const char* l : {"Full", "2000px", "1600px", "1200px", "800px"}) sizes.push(GrowString(l));
    systemFunctions().showActionSheet(world, "MainMenuSaveSizeChoice", "Choose Save Size (1200 recommended)", sizes);
    for (int i = 0; i < 300 && app.backend->lastSavedPath.empty(); i++) {
        ASSERT_TRUE(app.frame());
        usleep(2000);
    }
    ASSERT_FALSE(app.backend->lastSavedPath.empty());
    EXPECT_TRUE(backend->shot);
    EXPECT_GE(app.busyFramesShown, 1);
    app.shutdown();
    setPhotoAlbumDirectory("");

    std::unique_ptr<FlexImage<unsigned char>> shot(decodePhotoFile(folder / "during-save.png"));
    ASSERT_TRUE(shot);
    // The window's centre in the screen: bright bars in a ring around it over the dark photo.
    const int cx = x + 320, cy = y + 480;
    auto at = [&](int px, int py) {
        const unsigned char* p = shot->data + (static_cast<size_t>(py) * shot->width + px) * 3;
        return std::min({int(p[0]), int(p[1]), int(p[2])});
    };
    int bright = 0;
    for (int a = 0; a < 360; a += 5) {
        double r = 22, t = a * 3.14159265 / 180;
        if (at(cx + int(r * std::cos(t)), cy + int(r * std::sin(t))) > 100) bright++;
    }
    EXPECT_GT(bright, 20) << "of 72 samples around the window centre";
}

TEST(ExternalAddresses, OpenedWithXdgOpenAsOneArgumentOrRefused) {
    ScratchFolder bin;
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
    // A desktop without a browser or a program for the file: xdg-open ends with 3, and the user
    // is told instead of nothing happening.
    writeFile(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
    {
        DesktopSystemFunctions backend(DialogMode::Scripted);
        backend.setLogFile((bin / "log.txt").c_str());
        struct Case {
            const char* address;
            const char* title;
        } cases[] = {{"https://example.org/help", "Page Not Opened"}, {"/tmp/Vavivazir Photo.png", "Not Opened"}};
        for (const Case& c : cases) {
            ASSERT_TRUE(backend.openExternalURL(c.address));
            std::string alert = std::string("dialog\talert\t\t") + c.title + "\t";
            for (int i = 0; i < 400 && readFile(bin / "log.txt").find(alert) == std::string::npos; i++) {
                backend.poll();
                usleep(5000);
            }
            std::string log = readFile(bin / "log.txt");
            size_t at = log.find(alert);
            ASSERT_NE(at, std::string::npos) << log;
            EXPECT_NE(log.find(c.address, at), std::string::npos) << log;
        }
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
