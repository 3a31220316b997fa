/*
 * Draws a world manager's frame, reads it back and saves pictures for the scene tests. A
 * framebuffer must already be current when a frame is drawn.
 */
#include "testsupport/SceneTest.h"

#include <cstdlib>

#include "engine/ImageWriter.h"

namespace scenetest {

const std::string& tempFolder() {
    // Both statics are made on first use and last until the process exits.
    static ScratchFolder folder("vv_scene_test");
    static const std::string path = folder.path() + "/";
    return path;
}

std::string writePicture(const char* name, const FlexImage<unsigned char>& image) {
    std::string path = tempFolder() + name;
    EXPECT_TRUE(savePngFile(image, path.c_str())) << path;
    return path;
}

gltest::Pixels drawAndRead(WorldManager& world) {
    // Clears errors left from earlier calls, so the check below judges this frame alone.
    while (glGetError() != GL_NO_ERROR) {}
    world.drawFrame();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "GL error while drawing the frame";
    return gltest::readPixels();
}

void keepPicture(const gltest::Pixels& p, const char* name) {
    const char* dir = std::getenv("VV_SCENE_PNG_DIR");
    if (!dir || !dir[0]) return;
    std::string path = std::string(dir) + "/" + name + ".png";
    gltest::writePng(p, path.c_str());
}

}  // namespace scenetest
