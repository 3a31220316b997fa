/*
 * Builds test photos and drives the main page frame by frame, so a test can set what the page
 * shows against renders made directly. A page is opened first, then given a photo; the wait runs
 * frames until a new full result is shown. The direct renders read the page's original image and
 * the world's current processing chain, so they reflect the styles and settings at the moment of
 * the call.
 */
#include "main_page_support.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "engine/ImageModderMulti.h"

namespace apptest {

// Red rises with x and green with y from 0 to 255, so a shifted or flipped picture shows; both
// sizes must be at least 2, as each ramp divides by size minus one.
FlexImage<unsigned char>* rampPhoto(int w, int h) {
    auto* photo = new FlexImage<unsigned char>(w, h, 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* p = photo->data + ((size_t)y * w + x) * 3;
            p[0] = (unsigned char)(x * 255 / (w - 1));
            p[1] = (unsigned char)(y * 255 / (h - 1));
            // Blue alternates in 40-pixel squares: (40, 0) gives 1 + 0, odd, so 200; (40, 40)
            // gives 2, even, so 60.
            p[2] = ((x / 40 + y / 40) % 2) ? 200 : 60;
        }
    return photo;
}

bool sameImage(const FlexImage<unsigned char>& a, const FlexImage<unsigned char>& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels) return false;
    // The counts are compared first so that memcmp reads no further than either buffer holds.
    return a.sampleCount() == b.sampleCount() && std::memcmp(a.data, b.data, a.sampleCount()) == 0;
}

PVWorldManager& MainPageTest::openMain(const std::vector<std::pair<std::string, std::string>>& styles, int w,
                                       int h, float scale) {
    useStyles(styles);
    // A missing context is recorded as a failure but does not stop the call; the page is still
    // opened.
    if (!gltest::makeCurrent(w, h)) ADD_FAILURE() << "no headless GL context: " << gltest::failureReason();
    return open(w, h, scale);
}

void MainPageTest::loadPhoto(int w, int h) {
    world->imageLoaded(rampPhoto(w, h));
    frame(true);
}

bool MainPageTest::waitForFullPreview(double seconds) {
    // Counted before the first frame, so a result already shown does not end the wait.
    const int shownBefore = page().fullResultsShown.numThings;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (page().fullResultsShown.numThings == shownBefore) {
        if (std::chrono::steady_clock::now() >= end) return false;
        if (!page().fullRenderer->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frame(true);
    }
    return true;
}

std::unique_ptr<FlexImage<unsigned char>> MainPageTest::directFullRender() {
    auto out = std::make_unique<FlexImage<unsigned char>>(10, 10, 4);
    copyImage(*out, *page().originalImageThumb, false);
    GrowArray<ImageMod*> chain;
    world->buildProcessingChain(chain, true);
    ImageModderMulti renderer(false, false, 128, 0.5f);
    renderer.render(chain, out.get(), -1, 0);
    chain.freeArray();
    return out;
}

std::unique_ptr<FlexImage<unsigned char>> MainPageTest::directHalfRender() {
    const FlexImage<unsigned char>& original = *page().originalImageThumb;
    FlexImage<unsigned char> half((int)(original.width * 0.5), (int)(original.height * 0.5), 3);
    fitImageInto(half, original);
    // One half-size pixel spans two original pixels each way, hence the doubled scale.
    half.pixelScale = original.pixelScale * 2;
    GrowArray<ImageMod*> chain;
    world->buildProcessingChain(chain, true);
    ImageModderMulti renderer(false, false, 128, 0.5f);
    renderer.render(chain, &half, -1, 0);
    chain.freeArray();
    auto out = std::make_unique<FlexImage<unsigned char>>(original.width, original.height, 4);
    fitImageInto(*out, half);
    return out;
}

}  // namespace apptest
