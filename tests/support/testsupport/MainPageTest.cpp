/*
 * Drives the main page through a photo and its preview, and renders the same processing chain
 * inline to compare with. The direct renders start from the page's originalImageThumb and the
 * world manager's current chain, so a photo has to be loaded before them.
 */
#include "testsupport/MainPageTest.h"

#include <chrono>
#include <thread>

#include "engine/ImageModderMulti.h"

namespace apptest {

PVWorldManager& MainPageTest::openMain(const std::vector<std::pair<std::string, std::string>>& styles, int w,
                                       int h, float scale) {
    useStyles(styles);
    if (!gltest::makeCurrent(w, h)) ADD_FAILURE() << "no headless GL context: " << gltest::failureReason();
    return open(w, h, scale);
}

void MainPageTest::loadPhoto(int w, int h) {
    world->imageLoaded(rampPhoto(w, h));
    frame(true);
}

bool MainPageTest::waitForFullPreview(double seconds) {
    // Counted on entry, so a result already on the page doesn't end the wait; call this before the
    // awaited result can be shown.
    const int shownBefore = page().fullResultsShown.numThings;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (page().fullResultsShown.numThings == shownBefore) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // The sleep gives a busy renderer time without spinning; the drawn frame after it is what
        // lets a finished result reach the page.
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
    // The cast truncates, so a width of 901 gives 450.
    FlexImage<unsigned char> half((int)(original.width * 0.5), (int)(original.height * 0.5), 3);
    fitImageInto(half, original);
    // One half-size pixel spans two original pixels each way, so the scale doubles to keep
    // size-dependent effects in proportion.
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
