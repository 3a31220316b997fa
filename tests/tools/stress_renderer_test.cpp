// Stress of the renderer protocol: several threaded renderers with stage caches, each driven by its
// own thread, render, cancel and request again at random, thousands of times in all, over lists
// that share leading mods (so stages are stored, reused and dropped). Every result a renderer
// announces must be byte-identical to a plain whole-list render of the same request.
//
// Bounded in count (kMaxRequests) and in time (kTimeBudget, which a slow sanitizer build reaches
// first); the test then asks only that a fair share of every kind of request was exercised.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/ModCatalogue.h"
#include "engine/FlexImage.h"
#include "engine/ImageModderMulti.h"
#include "testsupport/Compare.h"

namespace {

constexpr int kMaxRequests = 4000;
constexpr auto kTimeBudget = std::chrono::seconds(40);
constexpr int kRenderers = 4;

ImageMod* catalogueMod(const char* type, const char* variable, float value) {
    const GrowArray<ImageMod*>& all = allModPrototypes();
    for (int i = 0; i < all.numThings; i++)
        if (all.theArray[i]->typeName.equals(GrowString(type))) {
            ImageMod* mod = cloneMod(*all.theArray[i]);
            if (variable != nullptr) {
                ImageModVariable* v = mod->findVariable(GrowString(variable));
                EXPECT_NE(v, nullptr) << type << " has no " << variable;
                if (v != nullptr) v->value = value;
            }
            return mod;
        }
    ADD_FAILURE() << "no catalogue mod " << type;
    return nullptr;
}

// The mod lists of the requests: a shared stock of mods (one set per driver thread, so threads never
// share a mod object) combined into lists with common leading runs.
struct ModSet {
    std::vector<std::unique_ptr<ImageMod>> owned;
    std::vector<GrowArray<ImageMod*>> lists;

    ModSet() {
        ImageMod* exposure = add(catalogueMod("Exposure", "Amount", 1.4f));
        ImageMod* blur = add(catalogueMod("Blur", "Amount", 40.0f));
        ImageMod* vignette = add(catalogueMod("Vignette", nullptr, 0.0f));
        ImageMod* sharpen = add(catalogueMod("Sharpen", "Amount", 40.0f));
        ImageMod* contrast = add(catalogueMod("Contrast", "Amount", 1.5f));
        ImageMod* blurMore = add(catalogueMod("Blur", "Amount", 90.0f));
        const std::vector<std::vector<ImageMod*>> shapes = {
            {exposure},
            {exposure, blur},
            {exposure, blur, vignette},
            {exposure, blur, vignette, sharpen},
            {exposure, blur, contrast},
            {exposure, blurMore, vignette},
            {blur, exposure, sharpen},
            {vignette, contrast, blurMore, sharpen},
            {},
        };
        for (const auto& shape : shapes) {
            GrowArray<ImageMod*> list;
            for (ImageMod* m : shape) list.push(m);
            lists.push_back(list);
        }
    }
    ~ModSet() {
        for (auto& l : lists) l.freeArray();
    }
    ImageMod* add(ImageMod* mod) {
        owned.emplace_back(mod);
        return mod;
    }
};

std::unique_ptr<FlexImage<unsigned char>> makePicture(int w, int h, int channels, int seed) {
    auto picture = std::make_unique<FlexImage<unsigned char>>(w, h, channels);
    std::mt19937 random(seed);
    for (std::size_t k = 0; k < picture->sampleCount(); k++)
        picture->data[k] = static_cast<unsigned char>((k * 13 + (random() & 63)) & 0xFF);
    return picture;
}

std::unique_ptr<FlexImage<unsigned char>> copyOf(const FlexImage<unsigned char>& source) {
    auto copy = std::make_unique<FlexImage<unsigned char>>(source.width, source.height, source.channels);
    std::memcpy(copy->data, source.data, source.sampleCount());
    return copy;
}

using testsupport::samePixels;

struct Tally {
    std::atomic<int> requests{0};
    std::atomic<int> checked{0};       // announced results compared with their reference
    std::atomic<int> cancelled{0};     // requests cancelled while they ran or waited
    std::atomic<int> overtaken{0};     // requests replaced by the next one without being taken
    std::atomic<int> mismatches{0};
    std::atomic<int> missing{0};       // waited-for requests that announced nothing
};

}  // namespace

TEST(RendererStress, ManyRenderersRenderCancelAndRequestAgain) {
    // Two pictures per renderer, of different sizes (one with alpha), so that the size check and
    // clearCache both take part.
    std::vector<std::unique_ptr<FlexImage<unsigned char>>> pictures;
    pictures.push_back(makePicture(157, 93, 3, 1));
    pictures.push_back(makePicture(64, 120, 4, 2));
    pictures.push_back(makePicture(157, 93, 3, 3));  // same size as the first: needs clearCache

    // References: every list over every picture, inline, without a cache, on the default tile size.
    ModSet referenceMods;
    const int listCount = static_cast<int>(referenceMods.lists.size());
    std::vector<std::vector<std::unique_ptr<FlexImage<unsigned char>>>> reference(listCount);
    {
        for (int l = 0; l < listCount; l++)
            for (const auto& picture : pictures) {
                ImageModderMulti plain(false, false, 256, 0.5f);
                auto out = copyOf(*picture);
                plain.render(referenceMods.lists[l], out.get(), -1, 0);
                // Every list but the empty one changes the picture, so a stale or partial result
                // cannot pass for the reference.
                if (referenceMods.lists[l].numThings > 0) {
                    EXPECT_FALSE(samePixels(*out, *picture)) << "list " << l;
                }
                reference[l].push_back(std::move(out));
            }
    }

    Tally tally;
    const auto deadline = std::chrono::steady_clock::now() + kTimeBudget;
    auto drive = [&](int index) {
        ModSet mods;
        const int tileSizes[kRenderers] = {32, 50, 100, 256};
        ImageModderMulti renderer(true, true, tileSizes[index], index % 2 == 0 ? 0.9f : 0.5f);
        std::mt19937 random(1000 + index);
        int currentPicture = -1;
        std::unique_ptr<FlexImage<unsigned char>> running;  // the scratch copy being rendered
        int runningTag = -1;
        std::vector<int> tagList(1 << 16), tagPicture(1 << 16);
        auto check = [&](int tag, const FlexImage<unsigned char>& result) {
            tally.checked++;
            if (!samePixels(result, *reference[tagList[tag]][tagPicture[tag]])) tally.mismatches++;
        };
        for (int n = 0;; n++) {
            if (tally.requests.fetch_add(1) >= kMaxRequests || std::chrono::steady_clock::now() > deadline) {
                tally.requests--;
                break;
            }
            const int tag = n & 0xFFFF;
            int picture = currentPicture;
            if (picture < 0 || random() % 16 == 0) picture = static_cast<int>(random() % pictures.size());
            const int list = static_cast<int>(random() % listCount);
            tagList[tag] = list;
            tagPicture[tag] = picture;
            if (picture != currentPicture) {
                renderer.clearCache();  // waits for the running render
                currentPicture = picture;
            }
            auto scratch = copyOf(*pictures[picture]);
            renderer.render(mods.lists[list], scratch.get(), tag, 0);
            // The earlier request has ended now (render waited for it). Its result, if it had one,
            // was dropped by this request's start.
            if (running) tally.overtaken++;
            running = std::move(scratch);
            runningTag = tag;

            switch (random() % 4) {
            case 0:  // go on at once: the next request overtakes this one
                break;
            case 1: {  // cancel at once, or after a moment
                if (random() % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
                renderer.cancelAndWait();
                tally.cancelled++;
                int announced = -1;
                // A cancel can be lost while the request is handed to the worker: the render
                // then completes and announces a result, which must be whole.
                if (renderer.takeResult(&announced)) {
                    EXPECT_EQ(announced, runningTag);
                    check(runningTag, *running);
                }
                running.reset();
                break;
            }
            default: {  // wait for the result as a page polling its renderer would
                while (!renderer.isDone()) std::this_thread::sleep_for(std::chrono::microseconds(200));
                int announced = -1;
                if (renderer.takeResult(&announced)) {
                    EXPECT_EQ(announced, runningTag);
                    check(runningTag, *running);
                } else {
                    tally.missing++;
                }
                running.reset();
                break;
            }
            }
        }
        renderer.waitUntilDone();
        int announced = -1;
        if (running && renderer.takeResult(&announced)) {
            EXPECT_EQ(announced, runningTag);
            check(runningTag, *running);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kRenderers; i++) threads.emplace_back(drive, i);
    for (auto& t : threads) t.join();

    RecordProperty("requests", tally.requests.load());
    RecordProperty("checked", tally.checked.load());
    std::printf("stress: %d requests, %d results checked, %d cancelled, %d overtaken\n",
                tally.requests.load(), tally.checked.load(), tally.cancelled.load(), tally.overtaken.load());
    EXPECT_EQ(tally.mismatches.load(), 0);
    EXPECT_EQ(tally.missing.load(), 0);
    // Whatever the speed of the build, every kind of request took part.
    EXPECT_GE(tally.requests.load(), 100);
    EXPECT_GT(tally.checked.load(), 20);
    EXPECT_GT(tally.cancelled.load(), 10);
    EXPECT_GT(tally.overtaken.load(), 10);
}
