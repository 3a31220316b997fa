// Test support for the chooser, menu and page-transition tests: a world manager started on the
// generated resources (with the test's own default styles when given), a frame driver that runs the
// frame cycle as the shell does (platform poll, main-thread queue, update, re-latch, optional draw),
// touches written through the input channels, and screenshots of the drawn frame.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "scene/InputTracker.h"
#include "testsupport/AppTest.h"

namespace apptest {

class PageTest : public AppTest {
protected:
    // Links every generated resource into this test's resource folder, except the default styles,
    // which are the given ones (none: the generated set).
    void useStyles(const std::vector<std::pair<std::string, std::string>>& styles);
    // Starts the world manager at the screen's size, as the shell does.
    PVWorldManager& open(int width, int height, float scale);

    // One frame: platform poll, main-thread queue, update with 1/60 s, re-latch of the touch
    // channels; with draw, the frame is also drawn into the headless framebuffer.
    void frame(bool draw = false);
    void frames(int n, bool draw = false);
    // Runs frames until transitionState is 0 (at most limit frames); false when it never was.
    bool settle(int limit = 120);

    // Touch 1 through the channel writer.
    void press(float x, float y);
    void moveTo(float x, float y);
    void release();
    // Press, hold for a few frames, release, then one more frame.
    void tap(float x, float y, int holdFrames = 5);

    // Opens the chooser in the mode through the transition requests and waits until it is shown.
    void openChooser(int mode);
    // Runs frames until the chooser has no render outstanding and nothing left to render (bounded
    // by seconds); false on a timeout.
    bool renderAllThumbnails(double seconds = 60);
    // True while a render is outstanding or an item in view still waits for one.
    bool thumbnailsPending();

    // Draws a frame, reads it back and keeps it as screenshots/<name> in the build folder for a
    // look by eye.
    gltest::Pixels shoot(const char* name);

    TouchChannelWriter touch;
    long long touchId = 1;
};

// A style document with the given camera look at Amount 1 (and Variation 0).
std::string lookStyle(const char* look, int version);

}  // namespace apptest
