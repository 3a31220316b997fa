// Watermark: placement by anchor, the scaled overlay's size, the blend, the cache and its
// diagnostic line, refused files, and tiled renders against the whole picture.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "SampleChecks.h"
#include "adjustments/Watermark.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModderMulti.h"
#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "base/TilePool.h"
#include "testsupport/ScratchFolder.h"

using adjcases::fillTestTile;
using testsupport::sameSamples;

namespace {

class WatermarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir(folder.c_str(), 0755);
        allowOnly({folder});
    }
    void TearDown() override { allowOnly({}); }

    // A file of w x h whose pixel (x, y) is red = x, green = y (mod 256), blue 77, with the given
    // alpha everywhere.
    std::string writeLogo(const char* name, int w, int h, unsigned char alpha = 255) {
        FlexImage<unsigned char> logo(w, h, 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                unsigned char* p = logo.data + (static_cast<size_t>(y) * w + x) * 4;
                p[0] = static_cast<unsigned char>(x);
                p[1] = static_cast<unsigned char>(y);
                p[2] = 77;
                p[3] = alpha;
            }
        std::string path = folder + "/" + name;
        EXPECT_TRUE(savePngFile(logo, path.c_str()));
        return path;
    }

    static void allowOnly(std::initializer_list<std::string> folders) {
        GrowArray<GrowString> list;
        for (const std::string& f : folders) list.push(GrowString(f.c_str()));
        setWatermarkFolders(list);
    }

    testsupport::ScopedImageLoader loader;
    // The watermark folder, with room beside it for files outside it.
    testsupport::ScratchFolder scratch{"vv-watermark"};
    const std::string folder = scratch / "watermarks";
};

void setPath(ImageModImageOverlay& mod, const std::string& path) {
    mod.variables.theArray[0]->path = path.c_str();
}

// Picture samples of 10, so the overlay's corners show where it went (opacity 1, opaque file).
void flatPicture(FlexImage<float>& image, int w, int h) { testsupport::fillFlat(image, w, h, 3, 10.0f); }

// The bounding box of pixels whose blue sample is 77 (the overlay's blue).
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Box overlayBox(const FlexImage<float>& image) {
    Box b;
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
            if (image.data[(static_cast<size_t>(y) * image.width + x) * 3 + 2] == 77.0f) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

}  // namespace

TEST_F(WatermarkTest, PlacementWorkedExamples) {
    // A picture of 1000 x 500, Scale 15, Offset 5: the box is 150 x 75 and D = 12.
    const std::string wide = writeLogo("wide.png", 400, 100);
    const std::string tall = writeLogo("tall.png", 100, 400);
    struct Row {
        const std::string* file;
        int anchor;
        int x, y, w, h;  // top-left corner and size of the overlay in picture pixels
    };
    const Row rows[] = {
        {&wide, 0, 688, 413, 300, 75},  // Lower Right
        {&wide, 3, 12, 12, 300, 75},    // Upper Left
        {&wide, 8, 350, 212, 300, 75},  // Center ignores the offset
        {&wide, 1, 12, 413, 300, 75},   // Lower Left
        {&wide, 2, 688, 12, 300, 75},   // Upper Right
        {&wide, 4, 12, 212, 300, 75},   // Left: no vertical offset
        {&wide, 5, 688, 212, 300, 75},  // Right
        {&wide, 6, 350, 12, 300, 75},   // Top: no horizontal offset
        {&wide, 7, 350, 413, 300, 75},  // Bottom
        {&tall, 0, 838, -112, 150, 600},  // taller than the picture: the top 112 rows cut off
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << *row.file << " anchor " << row.anchor);
        ImageModImageOverlay mod;
        setPath(mod, *row.file);
        mod.variables.theArray[1]->choiceIndex = row.anchor;
        FlexImage<float> picture;
        flatPicture(picture, 1000, 500);
        mod.apply(&picture, nullptr);
        ASSERT_NE(mod.overlayImage, nullptr);
        EXPECT_EQ(mod.overlayImage->width, row.w);
        EXPECT_EQ(mod.overlayImage->height, row.h);
        Box b = overlayBox(picture);
        EXPECT_EQ(b.x0, std::max(row.x, 0));
        EXPECT_EQ(b.y0, std::max(row.y, 0));
        EXPECT_EQ(b.x1, std::min(row.x + row.w, 1000) - 1);
        EXPECT_EQ(b.y1, std::min(row.y + row.h, 500) - 1);
    }
}

TEST_F(WatermarkTest, OpacityAndTheFilesAlpha) {
    const std::string opaque = writeLogo("opaque.png", 40, 40);
    const std::string clear = writeLogo("clear.png", 40, 40, 0);
    struct Row {
        const std::string* file;
        float opacity;
        bool changes;
    };
    for (Row row : {Row{&opaque, 0.0f, false}, Row{&clear, 1.0f, false}, Row{&clear, 0.5f, false},
                    Row{&opaque, 0.5f, true}}) {
        ImageModImageOverlay mod;
        setPath(mod, *row.file);
        mod.variables.theArray[4]->value = row.opacity;
        mod.variables.theArray[3]->value = 40.0f;  // a 40 x 40 box on a 100 x 100 picture
        mod.variables.theArray[1]->choiceIndex = 3;
        mod.variables.theArray[2]->value = 0.0f;
        FlexImage<float> picture, before;
        fillTestTile(picture, 100, 100);
        copyImage(before, picture, true);
        mod.apply(&picture, nullptr);
        EXPECT_NE(mod.overlayImage, nullptr);  // read and cached even when nothing shows
        EXPECT_EQ(!sameSamples(picture, before), row.changes) << row.opacity;
        if (row.changes) {
            // The mean of the picture's and the overlay's samples at (5, 7): overlay (5, 7, 77).
            const float* p = picture.data + (7 * 100 + 5) * 3;
            const float* q = before.data + (7 * 100 + 5) * 3;
            EXPECT_FLOAT_EQ(p[0], static_cast<float>(0.5f * 5.0f + 0.5 * q[0]));
            EXPECT_FLOAT_EQ(p[1], static_cast<float>(0.5f * 7.0f + 0.5 * q[1]));
            EXPECT_FLOAT_EQ(p[2], static_cast<float>(0.5f * 77.0f + 0.5 * q[2]));
        }
    }
}

TEST_F(WatermarkTest, CacheAndItsDiagnosticLine) {
    const std::string a = writeLogo("a.png", 64, 32);
    const std::string b = writeLogo("b.png", 32, 64);
    ImageModImageOverlay mod;
    setPath(mod, a);
    FlexImage<float> picture;
    auto applyAndCapture = [&](int w, int h) {
        flatPicture(picture, w, h);
        testing::internal::CaptureStdout();
        mod.apply(&picture, nullptr);
        return testing::internal::GetCapturedStdout();
    };
    std::string first = applyAndCapture(400, 300);
    EXPECT_NE(first.find("making new overlay image " + a + " in "), std::string::npos);
    EXPECT_NE(first.find(" worked 1\n"), std::string::npos);
    const FlexImage<unsigned char>* cached = mod.overlayImage;
    EXPECT_EQ(applyAndCapture(400, 300), "");  // same path and size: reused silently
    EXPECT_EQ(mod.overlayImage, cached);
    EXPECT_NE(applyAndCapture(800, 300), "");  // another size: loaded again
    setPath(mod, b);
    EXPECT_NE(applyAndCapture(800, 300).find(b), std::string::npos);  // another path
    // A clone starts with an empty cache.
    std::unique_ptr<ImageMod> clone(cloneMod(mod));
    EXPECT_EQ(static_cast<ImageModImageOverlay*>(clone.get())->overlayImage, nullptr);
    // Scale 0 never matches the empty box: the file is read on every apply, at its own size.
    mod.variables.theArray[3]->value = 0.0f;
    EXPECT_NE(applyAndCapture(800, 300), "");
    EXPECT_EQ(mod.overlayImage->width, 32);
    EXPECT_NE(applyAndCapture(800, 300), "");
}

TEST_F(WatermarkTest, EmptyUnreadableAndRefusedFilesLeaveThePicture) {
    const std::string good = writeLogo("good.png", 20, 20);
    std::string renamed = folder + "/logo.gif";
    ASSERT_EQ(link(good.c_str(), renamed.c_str()), 0);
    std::string upper = folder + "/LOGO.PNG";
    ASSERT_EQ(link(good.c_str(), upper.c_str()), 0);
    std::string garbage = folder + "/broken.png";
    FILE* f = fopen(garbage.c_str(), "wb");
    fputs("not a picture", f);
    fclose(f);
    mkdir((folder + "/folder.png").c_str(), 0755);
    struct Row {
        std::string path;
        bool prints;
        bool draws;
    };
    const Row rows[] = {
        {"", false, false},                     // nothing happens, nothing printed
        {folder + "/missing.png", true, false},
        {garbage, true, false},
        {renamed, true, false},                 // not one of the listed extensions
        {folder + "/folder.png", true, false},  // not a regular file
        {upper, true, true},                    // listed extension in capitals
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        ImageModImageOverlay mod;
        setPath(mod, row.path);
        FlexImage<float> picture, before;
        fillTestTile(picture, 80, 60);
        copyImage(before, picture, true);
        testing::internal::CaptureStdout();
        mod.apply(&picture, nullptr);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(!out.empty(), row.prints);
        if (row.prints) {
            EXPECT_NE(out.find(row.draws ? "worked 1" : "worked 0"), std::string::npos);
        }
        EXPECT_EQ(!sameSamples(picture, before), row.draws);
        EXPECT_EQ(mod.overlayImage != nullptr, row.draws);
    }
}

TEST_F(WatermarkTest, TiledRendersGiveTheWholePicture) {
    const std::string logo = writeLogo("tiled.png", 300, 120, 180);
    setTilePoolThreads(8);
    for (int anchor : {0, 4, 8}) {
        ImageModImageOverlay mod;
        setPath(mod, logo);
        mod.variables.theArray[1]->choiceIndex = anchor;
        mod.variables.theArray[3]->value = 30.0f;
        mod.variables.theArray[4]->value = 0.7f;
        GrowArray<ImageMod*> list;
        list.push(&mod);
        auto render = [&](int w, int h, int tileSize, FlexImage<unsigned char>& picture) {
            picture.resize(w, h, 3);
            for (size_t i = 0; i < picture.sampleCount(); i++)
                picture.data[i] = static_cast<unsigned char>((i * 13) % 241);
            ImageModderMulti renderer(false, false, tileSize, 0.5f);
            testing::internal::CaptureStdout();
            renderer.render(list, &picture, 0, 0);
            testing::internal::GetCapturedStdout();
        };
        for (auto size : {std::pair<int, int>{1000, 750}, std::pair<int, int>{1001, 751}}) {
            FlexImage<unsigned char> whole;
            render(size.first, size.second, 1 << 20, whole);
            for (int tileSize : {64, 100, 256}) {
                FlexImage<unsigned char> tiled;
                render(size.first, size.second, tileSize, tiled);
                EXPECT_EQ(memcmp(whole.data, tiled.data, whole.sampleCount()), 0)
                    << anchor << " " << size.first << " " << tileSize;
            }
        }
    }
    setTilePoolThreads(0);
}

TEST_F(WatermarkTest, OnlyFilesInsideTheWatermarkFoldersAreRead) {
    const std::string inside = writeLogo("inside.png", 20, 20);
    // The same picture outside the folder, reached directly, through a link inside the folder and
    // through "..".
    const std::string outsideFolder = folder + "_outside";
    mkdir(outsideFolder.c_str(), 0755);
    const std::string outside = outsideFolder + "/outside.png";
    ASSERT_EQ(link(inside.c_str(), outside.c_str()), 0);
    const std::string linked = folder + "/linked.png";
    ASSERT_EQ(symlink(outside.c_str(), linked.c_str()), 0);
    const std::string climbing = folder + "/../" + outsideFolder.substr(outsideFolder.rfind('/') + 1) + "/outside.png";
    const struct {
        std::string path;
        bool draws;
    } rows[] = {{inside, true}, {outside, false}, {linked, false}, {climbing, false}, {folder + "/./inside.png", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        ImageModImageOverlay mod;
        setPath(mod, row.path);
        FlexImage<float> picture, before;
        fillTestTile(picture, 80, 60);
        copyImage(before, picture, true);
        testing::internal::CaptureStdout();
        mod.apply(&picture, nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(row.draws ? "worked 1" : "worked 0"), std::string::npos);
        EXPECT_EQ(!sameSamples(picture, before), row.draws);
        EXPECT_STREQ(mod.variables.theArray[0]->path.c_str(), row.path.c_str());  // the document keeps its text
    }
    // No folder set: nothing is read.
    allowOnly({});
    ImageModImageOverlay mod;
    setPath(mod, inside);
    FlexImage<float> picture;
    fillTestTile(picture, 80, 60);
    testing::internal::CaptureStdout();
    mod.apply(&picture, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("worked 0"), std::string::npos);
    EXPECT_EQ(mod.overlayImage, nullptr);
    unlink(outside.c_str());
    rmdir(outsideFolder.c_str());
}

TEST_F(WatermarkTest, AMissingFileIsReportedOncePerRenderNotPerTile) {
    setTilePoolThreads(4);
    ImageModImageOverlay mod;
    setPath(mod, folder + "/missing.png");
    GrowArray<ImageMod*> list;
    list.push(&mod);
    auto render = [&](int w, int h) {
        FlexImage<unsigned char> picture(w, h, 3);
        ImageModderMulti renderer(false, false, 64, 0.5f);
        testing::internal::CaptureStdout();
        renderer.render(list, &picture, 0, 0);
        return testing::internal::GetCapturedStdout();
    };
    auto lines = [](const std::string& out) {
        int n = 0;
        for (size_t at = out.find("making new overlay image"); at != std::string::npos;
             at = out.find("making new overlay image", at + 1))
            n++;
        return n;
    };
    EXPECT_EQ(lines(render(640, 480)), 1);  // 80 tiles, one report
    EXPECT_EQ(lines(render(641, 480)), 1);  // another picture size is tried once again
    // Once the file is there, the next picture of another size draws it.
    writeLogo("missing.png", 30, 30);
    FlexImage<float> picture;
    flatPicture(picture, 300, 200);
    testing::internal::CaptureStdout();
    mod.apply(&picture, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("worked 1"), std::string::npos);
    EXPECT_NE(mod.overlayImage, nullptr);
    setTilePoolThreads(0);
}
