/*
 * Helpers for tests that draw a scene and check its pixels. Pictures built in memory by makeImage
 * are written as PNG into one temporary folder per process, so that they can be loaded by path
 * through the global image loader. drawAndRead renders a frame and returns its pixels, which
 * keepPicture can save for a person to look at.
 */
#include "SceneTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/ImageLoaderSaver.h"
#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"

namespace scenetest {

void installImageLoader()
{
    // Static, because the global keeps a bare pointer to it after this function returns.
    static MultiImageLoaderSaver loader;
    globalImageLoader = &loader;
}

namespace {

// The folder of this test process, removed with everything in it when the process ends.
struct TempFolder {
    std::string path;
    bool made = false;
    TempFolder()
    {
        char pattern[] = "/tmp/vv_scene_test_XXXXXX";
        made = mkdtemp(pattern) != nullptr;
        path = std::string(made ? pattern : "/tmp") + "/";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // When mkdtemp fails, path is /tmp/ itself, which must not be deleted.
        if (made)
            std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::string& tempFolder()
{
    static TempFolder folder;
    return folder.path;
}

std::string writePicture(const char* name, const FlexImage<unsigned char>& image)
{
    std::string path = tempFolder() + name;
    EXPECT_TRUE(savePngFile(image, path.c_str())) << path;
    return path;
}

void makeImage(FlexImage<unsigned char>& image, int w, int h, int channels,
               const std::function<void(int, int, unsigned char*)>& f)
{
    image.resize(w, h, channels);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            f(x, y, image.data + ((size_t)y * w + x) * channels);
}

gltest::Pixels drawAndRead(WorldManager& world)
{
    // Drains errors left by earlier calls, so the check after drawFrame concerns this frame alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    world.drawFrame();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "GL error while drawing the frame";
    return gltest::readPixels();
}

void keepPicture(const gltest::Pixels& p, const char* name)
{
    const char* dir = std::getenv("VV_SCENE_PNG_DIR");
    if (!dir || !dir[0])
        return;
    std::string path = std::string(dir) + "/" + name + ".png";
    gltest::writePng(p, path.c_str());
}

}  // namespace scenetest
