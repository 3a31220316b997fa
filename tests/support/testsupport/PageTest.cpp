/*
 * Starts a world manager on a per-test resource folder and steps it frame by frame, with touches,
 * transitions and chooser thumbnails all advanced by the same frame method. useStyles comes before
 * open, because it sets the resource directory the start reads from. open creates the world and
 * connects the touch writer, so the other drivers need it first.
 */
#include "testsupport/PageTest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/FilterPreviewPage.h"
#include "engine/ImageModderMulti.h"
#include "base/ThreadObject.h"
#include "scene/ResourcePaths.h"

namespace apptest {

void PageTest::useStyles(const std::vector<std::pair<std::string, std::string>>& styles) {
    resources = testResourcesFolder();
    mkdir(resources.c_str(), 0755);
    std::string built = builtResources() + "/";
    for (const std::string& name : listFolder(built)) {
        // Default Styles is not linked when the test brings its own. The real folder made below
        // then takes the written files, which through a link would land in the shared built set.
        if (styles.size() > 0 && name == "Default Styles") continue;
        // Names are joined without a separator, so the resources path must already end in a slash.
        symlink((built + name).c_str(), (resources + name).c_str());
    }
    if (styles.size() > 0) {
        mkdir((resources + "Default Styles").c_str(), 0755);
        for (const auto& style : styles) writeFile(resources + "Default Styles/" + style.first, style.second);
    }
    setBundleResourceDirectory(resources.c_str());
}

PVWorldManager& PageTest::open(int width, int height, float scale) {
    PVWorldManager& w = start(width, height, scale);
    // As in the shell, the first frame's resize is to the size the world manager was made with.
    w.resize(width, height);
    touch.input = w.input;
    // A few frames let start-up work run; the records are then cleared so that a test sees only
    // what its own actions cause.
    pump(5);
    platform.clearRecords();
    return w;
}

// Platform events and queued main-thread work run before update, so the update sees their results
// in the same frame.
void PageTest::frame(bool draw) {
    platform.poll();
    drainMainThreadQueue();
    world->update(WorldManager::frameStep);
    world->input->latchAfterUpdate();
    if (draw) world->drawFrame();
}

void PageTest::frames(int n, bool draw) {
    for (int i = 0; i < n; i++) frame(draw);
}

// The state is tested before each frame, so an idle world costs none, and once more after the loop
// so that the last frame counts too. The default 120 frames are two seconds of simulated time.
bool PageTest::settle(int limit) {
    for (int i = 0; i < limit; i++) {
        if (world->transitionState == PVWorldManager::kTransitionIdle) return true;
        frame();
    }
    return world->transitionState == PVWorldManager::kTransitionIdle;
}

void PageTest::press(float x, float y) {
    touch.touchBegan(touchId, x, y, 1);
    frame();
}

void PageTest::moveTo(float x, float y) {
    touch.touchMoved(touchId, x, y);
    frame();
}

void PageTest::release() {
    touch.touchEnded(touchId);
    touch.endedEventFinished();
    // The next press gets a new id, so it can't be taken for a continuation of this touch.
    touchId++;
    frame();
}

// With the default hold this runs 8 frames: one in press, five held, one in release and one after.
void PageTest::tap(float x, float y, int holdFrames) {
    press(x, y);
    frames(holdFrames);
    release();
    frame();
}

void PageTest::openChooser(int mode) {
    world->filterPreviewPage->setMode(mode);
    world->transitionState = PVWorldManager::kTransitionOpenChooser;
    // A failed ASSERT only leaves this method; the calling test goes on unless it checks for a
    // fatal failure itself.
    ASSERT_TRUE(settle()) << "state " << world->transitionState;
    ASSERT_EQ(world->filterPreviewPage->slidePhase, FilterPreviewPage::kPhaseShown);
}

bool PageTest::thumbnailsPending() {
    FilterPreviewPage* page = world->filterPreviewPage;
    if (page->renderTag != -1) return true;
    for (int i = 0; i < page->items.numThings; i++) {
        int index = page->items.theArray[i].index;
        // Each entry has two render flags, so index 3 owns flags 6 and 7, and either one set means
        // work is left. Items with a negative index or one beyond the arrays are passed over.
        if (index >= 0 && index < page->entries.numThings && index * 2 + 1 < page->renderFlags.numThings &&
            (page->renderFlags.theArray[index * 2] || page->renderFlags.theArray[index * 2 + 1]))
            return true;
    }
    return false;
}

bool PageTest::renderAllThumbnails(double seconds) {
    FilterPreviewPage* page = world->filterPreviewPage;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (thumbnailsPending()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // While a render is running, only time helps, so no frame is spent. Otherwise a frame
        // collects the finished render or starts the next.
        if (page->renderTag != -1 && !page->renderer->isDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            frame();
    }
    return true;
}

gltest::Pixels PageTest::shoot(const char* name) {
    frame(true);
    gltest::Pixels pixels = gltest::readPixels();
    std::string folder = std::string(VV_BINARY_DIR) + "/screenshots";
    mkdir(folder.c_str(), 0755);
    // A failed write marks the test as failed, but the pixels are still returned for its other
    // checks.
    EXPECT_TRUE(gltest::writePng(pixels, (folder + "/" + name).c_str()));
    return pixels;
}

std::string lookStyle(const char* look, int version) {
    char text[512];
    // snprintf cuts the text at 511 characters, and look goes in unescaped, so it must be short
    // and valid inside an XML attribute.
    std::snprintf(text, sizeof text,
                  "<filter version=\"3\">\n  <mod name=\"%s\" version=\"%d\" enabled=\"1\">\n"
                  "    <var name=\"Amount\" type=\"float\">1.000000</var>\n"
                  "    <var name=\"Variation\" type=\"float\">0.000000</var>\n  </mod>\n</filter>\n",
                  look, version);
    return text;
}

}  // namespace apptest
