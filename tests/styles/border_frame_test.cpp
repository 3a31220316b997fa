// Frame-image borders: geometry of the worked examples, the turned frame, the choice of the
// small or large file, the cached scaled frame and a missing file, with small synthetic frames.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "border_test_support.h"
#include "engine/ImageWriter.h"
#include "styles/borders/ImageModBorderFile.h"

namespace {

using testsupport::pixelAt;

const float kCinemaInsets[4] = {0.0f, 0.0f, 0.198f, 0.198f};
const float kInstaInsets[4] = {0.07986111f, 0.1796875f, 0.06400551f, 0.06400551f};

BorderImageFile record(const std::string& path, int w, int h) {
    BorderImageFile file;
    file.path = GrowString(path.c_str());
    file.width = w;
    file.height = h;
    return file;
}

std::unique_ptr<ImageModBorderFile> cinema(const std::string& large = "/nonexistent/cinema_large.png",
                                           const std::string& small = "/nonexistent/cinema_small.png") {
    auto border = std::make_unique<ImageModBorderFile>("Cinema", "Cinema", record(large, 2000, 1600),
                                                       record(small, 900, 720), kCinemaInsets);
    border->rotateAllowed = false;
    return border;
}

std::unique_ptr<ImageModBorderFile> insta() {
    return std::make_unique<ImageModBorderFile>("Insta", "Insta",
                                                record("/nonexistent/instant_large.png", 2000, 1261),
                                                record("/nonexistent/instant_small.png", 900, 567),
                                                kInstaInsets);
}

TEST(BorderFrame, WorkedGeometry) {
    struct Case {
        const char* what;
        bool isCinema;
        float photoW, photoH;
        float borderedW, borderedH;  // bordered size (height of Insta's portrait canvas approximate)
    } cases[] = {
        {"Cinema landscape, limited", true, 4000, 3000, 2000, 1600},
        {"Cinema small landscape", true, 800, 600, 800, 640},
        {"Cinema portrait keeps the landscape frame", true, 600, 800, 600, 480},
        {"Cinema large portrait", true, 3000, 4000, 2000, 1600},
        {"Insta portrait, turned and limited", false, 3000, 4000, 1261, 2000},
        {"Insta portrait below the limit is not enlarged", false, 800, 1067, 909, 1441.01f},
        {"Insta landscape below the limit", false, 800, 600, 1080.42f, 681},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ImageModBorderFile> border = c.isCinema ? cinema() : insta();
        float w, h;
        border->getBorderedSize(c.photoW, c.photoH, nullptr, 0.0f, &w, &h);
        EXPECT_NEAR(w, c.borderedW, 0.01f) << c.what;
        EXPECT_NEAR(h, c.borderedH, 0.01f) << c.what;
    }

    // Rendered into the 1200 box of a save.
    struct Render {
        bool isCinema;
        int photoW, photoH;
        int canvasW, canvasH;
        int insets[4];
        const char* line;
    } renders[] = {
        {true, 4000, 3000, 1200, 960, {0, 0, 190, 190},
         "   largest bordered dimensions 2000 1600 from orig 4000 3000\n"},
        {false, 3000, 4000, 757, 1200, {48, 48, 95, 215},
         "   largest bordered dimensions 1261 2000 from orig 3000 4000\n"},
    };
    for (const Render& r : renders) {
        std::unique_ptr<ImageModBorderFile> border = r.isCinema ? cinema() : insta();
        FlexImage<unsigned char> photo;
        testsupport::fillColour(photo, r.photoW, r.photoH, 30, 60, 90);
        FlexImage<unsigned char> target(10, 10, 4);
        testing::internal::CaptureStdout();
        border->renderGeometry(photo, target, 1200, 1200, nullptr, 0.0f, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.line);
        EXPECT_EQ(target.width, r.canvasW);
        EXPECT_EQ(target.height, r.canvasH);
        EXPECT_EQ(target.channels, 4);
        for (int k = 0; k < 4; k++) EXPECT_EQ(target.insets[k], r.insets[k]) << k;
        // The photo fills the opening.
        int cx = (r.insets[0] + r.canvasW - r.insets[1]) / 2;
        int cy = (r.insets[2] + r.canvasH - r.insets[3]) / 2;
        EXPECT_EQ(target.data[(static_cast<std::size_t>(cy) * r.canvasW + cx) * 4 + 1], 60);
    }
}

TEST(BorderFrame, AspectsTurnWithTheFrame) {
    std::unique_ptr<ImageModBorderFile> border = insta();
    const float f = 2000.0f / 1261.0f;
    EXPECT_FLOAT_EQ(border->frameAspect, f);
    EXPECT_FLOAT_EQ(border->getOuterAspect(1.5f), f);
    EXPECT_FLOAT_EQ(border->getOuterAspect(0.75f), 1.0f / f);
    EXPECT_FLOAT_EQ(border->getOuterAspect(1.0f), f);  // a square photo never turns the frame
    float o = f * (1.0f - (kInstaInsets[0] + kInstaInsets[1]));
    float v = 1.0f - (kInstaInsets[2] + kInstaInsets[3]);
    EXPECT_FLOAT_EQ(border->getInnerAspect(1.5f), o / v);
    EXPECT_FLOAT_EQ(border->getInnerAspect(0.75f), v / o);
    std::unique_ptr<ImageModBorderFile> fixed = cinema();
    EXPECT_FLOAT_EQ(fixed->getOuterAspect(0.75f), 1.25f);

    // Without a usable large size the frame aspect is -1; no insets means none.
    ImageModBorderFile bare("Bare", "Bare", record("a", 0, 10), record("b", 5, 5), nullptr);
    EXPECT_EQ(bare.frameAspect, -1.0f);
    for (float inset : bare.openingInsets) EXPECT_EQ(inset, 0.0f);
}

// Synthetic frames: 200 x 160 (large) and 100 x 80 (small) with the opening at 0.1, 0.2, 0.25,
// 0.125. The large frame's bands have one colour per side; the small frame is white.
class SyntheticFrames : public testing::Test {
protected:
    static constexpr float kInsets[4] = {0.1f, 0.2f, 0.25f, 0.125f};

    void SetUp() override {
        testsupport::installImageLoader();
        ImageModBorderFile::releaseCachedFrames();
        folder = testing::TempDir();
        if (folder.empty() || folder.back() != '/') folder += '/';
        // Names of their own: ctest runs the tests of this fixture in parallel processes.
        const std::string stem = folder + "border_frame_" +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                                 std::to_string(getpid());
        large = stem + "_large.png";
        small = stem + "_small.png";
        ASSERT_TRUE(writeFrame(large, 200, 160, true));
        ASSERT_TRUE(writeFrame(small, 100, 80, false));
    }
    void TearDown() override {
        std::remove(large.c_str());
        std::remove(small.c_str());
    }

    static bool writeFrame(const std::string& path, int w, int h, bool coloured) {
        FlexImage<unsigned char> frame(w, h, 4);
        const int x0 = static_cast<int>(w * kInsets[0]), x1 = w - static_cast<int>(w * kInsets[1]);
        const int y0 = static_cast<int>(h * kInsets[2]), y1 = h - static_cast<int>(h * kInsets[3]);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                unsigned char* p = frame.data + (static_cast<std::size_t>(y) * w + x) * 4;
                unsigned char rgba[4] = {255, 255, 255, 255};
                if (x >= x0 && x < x1 && y >= y0 && y < y1) {
                    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
                } else if (coloured) {
                    if (x < x0) { rgba[0] = 255; rgba[1] = 0; rgba[2] = 0; }         // left: red
                    else if (x >= x1) { rgba[0] = 0; rgba[1] = 255; rgba[2] = 0; }   // right: green
                    else if (y < y0) { rgba[0] = 0; rgba[1] = 0; rgba[2] = 255; }    // top: blue
                    else { rgba[0] = 255; rgba[1] = 255; rgba[2] = 0; }              // bottom: yellow
                }
                for (int c = 0; c < 4; c++) p[c] = rgba[c];
            }
        }
        return savePngFile(frame, path.c_str());
    }

    // Declared sizes as in the border list (900 wide small frame); the files are smaller.
    std::unique_ptr<ImageModBorderFile> border(bool rotate = true) {
        auto b = std::make_unique<ImageModBorderFile>("Synthetic", "Synthetic", record(large, 2000, 1600),
                                                      record(small, 900, 720), kInsets);
        b->rotateAllowed = rotate;
        return b;
    }

    static void grey(FlexImage<float>& picture, int w, int h) {
        testsupport::fillFlat(picture, w, h, 3, 100.0f);
    }

    static void expectColour(const FlexImage<float>& picture, int x, int y, float r, float g, float b) {
        const float* p = pixelAt(picture, x, y);
        EXPECT_EQ(p[0], r) << x << "," << y;
        EXPECT_EQ(p[1], g) << x << "," << y;
        EXPECT_EQ(p[2], b) << x << "," << y;
    }

    std::string folder, large, small;
};

TEST_F(SyntheticFrames, UprightFrameOverTheOpening) {
    auto b = border();
    FlexImage<float> whole, tiled;
    grey(whole, 1000, 800);
    grey(tiled, 1000, 800);
    bordertest::applyWhole(*b, whole);
    std::unique_ptr<ImageMod> other(b->newInstance());
    bordertest::applyTiled(*other, tiled, 128, 96);
    EXPECT_TRUE(testsupport::sameSamples(whole, tiled));
    expectColour(whole, 40, 400, 255, 0, 0);     // left band
    expectColour(whole, 950, 400, 0, 255, 0);    // right band
    expectColour(whole, 500, 90, 0, 0, 255);     // top band
    expectColour(whole, 500, 760, 255, 255, 0);  // bottom band
    expectColour(whole, 450, 450, 100, 100, 100);  // the opening leaves the photo
    expectColour(whole, 120, 220, 100, 100, 100);
}

TEST_F(SyntheticFrames, PortraitPictureTurnsTheFrameClockwise) {
    auto b = border();
    FlexImage<float> picture;
    grey(picture, 800, 1000);
    bordertest::applyWhole(*b, picture);
    ASSERT_NE(b->lastFrame(), nullptr);
    EXPECT_EQ(b->lastFrame()->width, 1000);  // kept in the frame's own orientation
    EXPECT_EQ(b->lastFrame()->height, 800);
    // The frame's left edge runs along the top, its top edge along the right.
    expectColour(picture, 400, 40, 255, 0, 0);
    expectColour(picture, 760, 500, 0, 0, 255);
    expectColour(picture, 40, 500, 255, 255, 0);   // its bottom edge along the left
    expectColour(picture, 400, 950, 0, 255, 0);    // its right edge along the bottom
    expectColour(picture, 400, 500, 100, 100, 100);

    // Turning not allowed: the frame stays upright, cut centrally to the portrait picture (here
    // the small, white file): its top band stays, its side bands are cut away.
    auto fixed = border(false);
    FlexImage<float> upright;
    grey(upright, 800, 1000);
    bordertest::applyWhole(*fixed, upright);
    ASSERT_NE(fixed->lastFrame(), nullptr);
    EXPECT_EQ(fixed->lastFrame()->width, 800);
    EXPECT_EQ(fixed->lastFrame()->height, 1000);
    expectColour(upright, 400, 100, 255, 255, 255);
    expectColour(upright, 30, 500, 100, 100, 100);
}

TEST_F(SyntheticFrames, SmallFrameUpToItsWidthThenLarge) {
    struct Case {
        int w, h;
        bool largeFile;
    } cases[] = {{900, 720, false}, {901, 721, true}, {400, 320, false}, {720, 900, false}, {721, 901, true}};
    for (const Case& c : cases) {
        auto b = border();
        FlexImage<float> picture;
    grey(picture, c.w, c.h);
        bordertest::applyWhole(*b, picture);
        // The large file's left band is red; the small file is white all round.
        bool turned = c.h > c.w;
        const float* p = turned ? pixelAt(picture, c.w / 2, 4) : pixelAt(picture, 4, c.h / 2);
        EXPECT_EQ(p[1], c.largeFile ? 0.0f : 255.0f) << c.w << "x" << c.h;
    }
}

TEST_F(SyntheticFrames, OneScaledFramePerSizeAndInstance) {
    auto b = border();
    FlexImage<float> picture;
    grey(picture, 300, 240);
    FlexImage<float> tile(100, 80, 3);
    TileContext context = bordertest::contextFor(picture, 0, 0);
    b->apply(&tile, &context);
    const FlexImage<unsigned char>* first = b->lastFrame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 300);
    EXPECT_EQ(first->channels, 4);
    context.tileX = 100;
    b->apply(&tile, &context);
    EXPECT_EQ(b->lastFrame(), first);  // the second tile reuses it

    std::unique_ptr<ImageMod> fresh(b->newInstance());
    auto* copy = dynamic_cast<ImageModBorderFile*>(fresh.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->lastFrame(), nullptr);
    EXPECT_STREQ(copy->largeFrame.path.c_str(), large.c_str());
    EXPECT_NE(copy->largeFrame.path.c_str(), b->largeFrame.path.c_str());
    EXPECT_EQ(copy->smallFrame.width, 900);
    EXPECT_EQ(copy->frameAspect, b->frameAspect);
    EXPECT_EQ(copy->getModKind(), kModBorder);
    for (int k = 0; k < 4; k++) EXPECT_EQ(copy->openingInsets[k], kInsets[k]);

    // A picture of another size gets a frame of its size; the first is kept aside, so renders
    // of two sizes sharing the border do not rebuild it on every tile.
    FlexImage<float> other, again;
    grey(other, 200, 160);
    bordertest::applyWhole(*b, other);
    ASSERT_NE(b->lastFrame(), nullptr);
    EXPECT_EQ(b->lastFrame()->width, 200);
    grey(again, 300, 240);
    bordertest::applyWhole(*b, again);
    EXPECT_EQ(b->lastFrame(), first);
    FlexImage<float> reference;
    grey(reference, 300, 240);
    std::unique_ptr<ImageMod> single(b->newInstance());
    bordertest::applyWhole(*single, reference);
    EXPECT_TRUE(testsupport::sameSamples(again, reference));
}

// Scaled frames are shared by every frame border and bounded together: cycling through borders and
// sizes (previews, thumbnails and saves with every frame border) keeps the last few, not one set
// per border until the program ends.
TEST_F(SyntheticFrames, TheCacheOfScaledFramesIsBoundedAcrossBordersAndSizes) {
    // Six borders with frame files of their own.
    std::vector<std::unique_ptr<ImageModBorderFile>> borders;
    std::vector<std::string> files;
    for (int i = 0; i < 6; i++) {
        std::string l = large + "." + std::to_string(i) + ".png", sm = small + "." + std::to_string(i) + ".png";
        ASSERT_TRUE(writeFrame(l, 200, 160, true));
        ASSERT_TRUE(writeFrame(sm, 100, 80, false));
        files.push_back(l);
        files.push_back(sm);
        BorderImageFile lf{GrowString(l.c_str()), 200, 160}, sf{GrowString(sm.c_str()), 100, 80};
        borders.push_back(std::make_unique<ImageModBorderFile>("Test", "Test", lf, sf, kInsets));
    }
    const int sizes[][2] = {{300, 240}, {1000, 800}, {200, 160}};
    for (auto& b : borders) {
        for (const auto& size : sizes) {
            FlexImage<float> picture;
            grey(picture, size[0], size[1]);
            bordertest::applyWhole(*b, picture);
            ASSERT_NE(b->lastFrame(), nullptr);
            EXPECT_LE(ImageModBorderFile::cachedFrameCount(), ImageModBorderFile::kCachedFrames);
        }
    }
    // The frames of the last three renders are what remains.
    EXPECT_EQ(ImageModBorderFile::cachedFrameCount(), ImageModBorderFile::kCachedFrames);
    EXPECT_EQ(ImageModBorderFile::cachedFrameBytes(), 4LL * (300 * 240 + 1000 * 800 + 200 * 160));
    // A frame dropped from the cache is made again when a border needs it, with the same pixels.
    FlexImage<float> again, reference;
    grey(again, 640, 512);
    bordertest::applyWhole(*borders[0], again);
    ImageModBorderFile::releaseCachedFrames();
    EXPECT_EQ(ImageModBorderFile::cachedFrameCount(), 0);
    EXPECT_EQ(borders[0]->lastFrame(), nullptr);
    grey(reference, 640, 512);
    bordertest::applyWhole(*borders[0], reference);
    EXPECT_TRUE(testsupport::sameSamples(again, reference));
    for (const std::string& f : files) std::remove(f.c_str());
}

TEST(BorderFrame, MissingFileLeavesThePictureAndIsReportedOnce) {
    testsupport::installImageLoader();
    std::unique_ptr<ImageModBorderFile> first = cinema("/nonexistent/missing_once_large.png",
                                                       "/nonexistent/missing_once_small.png");
    std::unique_ptr<ImageMod> second(first->newInstance());
    FlexImage<float> picture(120, 96, 3);
    for (std::size_t i = 0; i < picture.sampleCount(); i++) picture.data[i] = 42.0f;
    testing::internal::CaptureStderr();
    bordertest::applyTiled(*first, picture, 40, 32);
    bordertest::applyTiled(*second, picture, 40, 32);
    std::string log = testing::internal::GetCapturedStderr();
    for (std::size_t i = 0; i < picture.sampleCount(); i++) ASSERT_EQ(picture.data[i], 42.0f);
    EXPECT_EQ(first->lastFrame(), nullptr);
    std::size_t at = log.find("missing_once_small.png");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("missing_once_small.png", at + 1), std::string::npos) << log;
}

}  // namespace
