// Renders that run out of memory: a tile job that throws (as std::bad_alloc does in a pool
// worker) ends the render with a reason instead of ending the program, frees every tile, and
// leaves the renderer and the tile pool ready for the next render.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <new>
#include <stdexcept>

#include "engine/ImageModderMulti.h"
#include "TestMods.h"
#include "testsupport/Pictures.h"
#include "base/TilePool.h"

namespace {

// Throws from the tiles whose origin lies `from` or more pixels from the top-left corner (tiles run
// on workers and on the caller alike); the others fill their tile with 50.
class FailingMod : public ImageMod {
public:
    explicit FailingMod(int fromX = 0, bool outOfMemory = true) : ImageMod("Failing", ""), fromX(fromX), oom(outOfMemory) {}
    ImageMod* newInstance() const override { return new FailingMod(fromX, oom); }
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override {
        if (context != nullptr && context->tileX + context->tileY >= fromX) {
            if (oom) throw std::bad_alloc();
            throw std::length_error("table too large");
        }
        for (std::size_t k = 0; k < image->sampleCount(); k++) image->data[k] = 50.0f;
    }
    int fromX;
    bool oom;
};

using testsupport::fillSamples;

}  // namespace

TEST(RendererFailure, AThrowingTileFailsTheRenderWithAReasonAndTheRendererRendersAgain) {
    struct Case {
        bool threaded;
        bool cache;
        int margin;
        bool outOfMemory;
        const char* reason;
    };
    const Case cases[] = {
        {false, false, 0, true, "not enough memory"},
        {false, true, 9, true, "not enough memory"},
        {true, true, 0, true, "not enough memory"},
        {true, false, 9, false, "table too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.threaded ? "threaded" : "inline") + (c.cache ? " cached" : "") + " margin " +
                     std::to_string(c.margin));
        ImageModderMulti renderer(c.cache, c.threaded, 64, 0.9f);
        FlexImage<unsigned char> picture(300, 200, 4);
        fillSamples(picture, 7);
        testmods::SetValueMod first(120.0f);
        testmods::MarginMod margin(c.margin);
        FailingMod failing(100, c.outOfMemory);
        GrowArray<ImageMod*> chain;
        chain.push(&first);
        chain.push(&margin);
        chain.push(&failing);
        renderer.render(chain, &picture, 5, 0);
        renderer.waitUntilDone();
        EXPECT_EQ(renderer.lastFailure(), c.reason);
        int tag = 0;
        EXPECT_FALSE(renderer.takeResult(&tag));
        EXPECT_EQ(renderer.cachedStage, -1);

        // The next render of the same picture runs through, from the picture itself.
        FailingMod harmless(1 << 30);
        GrowArray<ImageMod*> good;
        good.push(&first);
        good.push(&margin);
        good.push(&harmless);
        fillSamples(picture, 7);
        renderer.render(good, &picture, 6, 0);
        renderer.waitUntilDone();
        EXPECT_EQ(renderer.lastFailure(), "");
        EXPECT_TRUE(renderer.takeResult(&tag));
        EXPECT_EQ(tag, 6);
        for (std::size_t k = 0; k < picture.sampleCount(); k++)
            ASSERT_EQ(picture.data[k], k % 4 == 3 ? 7 : 50) << k;
    }
}

TEST(RendererFailure, ALoopWhoseCallThrowsEndsAndRethrowsOnTheCallingThread) {
    setTilePoolThreads(4);
    std::atomic<int> ran{0};
    struct Work {
        std::atomic<int>* ran;
    } work{&ran};
    auto body = [](void* user, int index) {
        static_cast<Work*>(user)->ran->fetch_add(1);
        if (index == 3) throw std::bad_alloc();
        // Each index takes a while (the loop some 100 ms in all), so that the others cannot all be
        // through before the throw is seen, however slowly it unwinds.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    };
    EXPECT_THROW(parallelFor(20000, body, &work, true), std::bad_alloc);
    // The indices still to come when it threw were skipped.
    EXPECT_LT(ran.load(), 20000);
    // The pool runs the next loop in full.
    ran = 0;
    auto fine = [](void* user, int) { static_cast<Work*>(user)->ran->fetch_add(1); };
    parallelFor(1000, fine, &work, false);
    EXPECT_EQ(ran.load(), 1000);
    setTilePoolThreads(0);
}
