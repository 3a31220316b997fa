// Support of the scene tests: the image loader, temporary picture files, a test font and a frame
// drawn through a world manager into the headless context. The core helpers are visible here too.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/FlexImage.h"
#include "scene/WorldManager.h"
#include "testsupport/GLContext.h"
#include "testsupport/Pictures.h"
#include "testsupport/ScratchFolder.h"

namespace scenetest {

using namespace testsupport;

// A folder of its own for this test process, with a trailing slash.
const std::string& tempFolder();
// Writes image as a PNG into the temporary folder and returns its path.
std::string writePicture(const char* name, const FlexImage<unsigned char>& image);
constexpr const char* testFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A world manager whose 2-D pass runs a test's drawing.
class DrawingWorld : public WorldManager {
public:
    DrawingWorld(int w, int h) : WorldManager(w, h, 1.0f) {}
    std::function<void()> draw2D;
    std::function<void()> draw3D;
    void postDraw2D() override {
        if (draw2D) draw2D();
    }
    void preDraw3D() override {
        if (draw3D) draw3D();
    }
};

// Draws one frame of world into the w x h headless framebuffer and reads it back.
gltest::Pixels drawAndRead(WorldManager& world);
// Saves the pixels for a look by eye when VV_SCENE_PNG_DIR is set.
void keepPicture(const gltest::Pixels& p, const char* name);

inline bool near(const unsigned char* px, int r, int g, int b, int tolerance = 2) {
    return std::abs(px[0] - r) <= tolerance && std::abs(px[1] - g) <= tolerance &&
           std::abs(px[2] - b) <= tolerance;
}

}  // namespace scenetest
