// Borders through the program's renderer: tiles of any size on any number of threads give the
// picture that one whole-picture application gives.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "catalogue/ModCatalogue.h"
#include "border_test_support.h"
#include "engine/ImageModderMulti.h"
#include "base/TilePool.h"
#include "styles/borders/BorderList.h"

namespace {

// A photo with detail everywhere, so a misplaced tile or a wrong blend shows.
void patternPhoto(FlexImage<unsigned char>& photo, int w, int h) {
    photo.resize(w, h, 3);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            unsigned char* p = photo.data + (static_cast<std::size_t>(y) * w + x) * 3;
            p[0] = static_cast<unsigned char>((x * 7 + y * 3) & 255);
            p[1] = static_cast<unsigned char>((x ^ y) & 255);
            p[2] = static_cast<unsigned char>((x * y / 31) & 255);
        }
    }
}

using testsupport::toByte;

// The border applied to the whole canvas in one piece and written back the renderer's way.
void referenceRender(ImageMod& border, FlexImage<unsigned char>& canvas) {
    FlexImage<float> picture;
    bordertest::toFloat(canvas, picture);
    bordertest::applyWhole(border, picture);
    for (std::size_t i = 0; i < static_cast<std::size_t>(canvas.width) * canvas.height; i++) {
        for (int c = 0; c < 3; c++) canvas.data[i * canvas.channels + c] = toByte(picture.data[i * 3 + c]);
    }
}

// One case per border that shapes or paints (the list without its two sentinels).
class BorderRender : public testing::TestWithParam<int> {};

TEST_P(BorderRender, TiledParallelRenderEqualsWholePicture) {
    testsupport::installImageLoader();
    static GrowArray<ImageMod*>* list = [] {
        auto* built = new GrowArray<ImageMod*>;
        buildBorderCatalog(*built);
        return built;
    }();
    auto* border = dynamic_cast<ImageModBorder*>(list->theArray[GetParam()]);
    ASSERT_NE(border, nullptr);
    const int previousThreads = tilePoolThreads();
    struct Setup {
        int tile, threads;
    } setups[] = {{64, 8}, {256, 1}, {97, 4}};
    for (int orientation = 0; orientation < 2; orientation++) {
        FlexImage<unsigned char> photo;
        patternPhoto(photo, orientation == 0 ? 1200 : 900, orientation == 0 ? 900 : 1200);
        SCOPED_TRACE(std::string(border->displayName.c_str()) + (orientation == 0 ? " landscape" : " portrait"));
        testing::internal::CaptureStdout();
        std::unique_ptr<FlexImage<unsigned char>> canvas(renderFinalCanvas(photo, border, 800, nullptr));
        testing::internal::GetCapturedStdout();
        FlexImage<unsigned char> expected;
        copyImage(expected, *canvas, true);
        std::unique_ptr<ImageMod> single(cloneMod(*border));
        referenceRender(*single, expected);
        for (const Setup& s : setups) {
            setTilePoolThreads(s.threads);
            FlexImage<unsigned char> rendered;
            copyImage(rendered, *canvas, true);
            std::unique_ptr<ImageMod> clone(cloneMod(*border));
            GrowArray<ImageMod*> chain;
            chain.push(clone.get());
            {
                ImageModderMulti renderer(false, false, s.tile, 0.9f);
                renderer.render(chain, &rendered, -1, 0);
            }
            ASSERT_EQ(rendered.sampleCount(), expected.sampleCount());
            EXPECT_TRUE(std::equal(rendered.data, rendered.data + rendered.sampleCount(), expected.data))
                << "tile " << s.tile << ", " << s.threads << " threads";
        }
    }
    setTilePoolThreads(previousThreads);
}

INSTANTIATE_TEST_SUITE_P(Borders, BorderRender, testing::Range(2, 26));

}  // namespace
