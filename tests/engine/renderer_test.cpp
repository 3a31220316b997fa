// The tiled renderer: flattening, the stage cache, tiled against whole-picture results, threads,
// cancelling and tear-down.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "RendererTestMods.h"
#include "TestMods.h"
#include "engine/ImageModCompound.h"
#include "engine/ImageModderMulti.h"
#include "base/TilePool.h"

namespace {

using namespace rendertest;
using namespace std::chrono_literals;
using Picture = std::unique_ptr<FlexImage<unsigned char>>;

GrowArray<ImageMod*> listOf(std::initializer_list<ImageMod*> mods) {
    GrowArray<ImageMod*> list;
    for (ImageMod* m : mods) list.push(m);
    return list;
}

ImageModCompound* compoundOf(float amount, std::initializer_list<ImageMod*> children,
                             const char* name = "Style") {
    auto* c = new ImageModCompound(name);
    c->variables.theArray[0]->value = amount;
    for (ImageMod* m : children) c->addSubMod(m);
    return c;
}

TEST(Renderer, EmptyListLeavesThePictureUnchanged) {
    for (int channels : {3, 4}) {
        Picture picture(makeNoisePicture(97, 61, channels));
        Picture original(copyPicture(*picture));
        ImageModderMulti renderer(false, false, 16, 0.9f);
        GrowArray<ImageMod*> none;
        renderer.render(none, picture.get(), -1, 0);
        EXPECT_TRUE(samePixels(*picture, *original)) << channels;
        int tag = 0;
        EXPECT_TRUE(renderer.takeResult(&tag));
        EXPECT_EQ(tag, -1);
        EXPECT_FALSE(renderer.takeResult(&tag));  // taken once
    }
}

TEST(Renderer, FourChannelPicturesKeepTheirAlpha) {
    Picture picture(makeNoisePicture(50, 40, 4));
    Picture original(copyPicture(*picture));
    testmods::SetValueMod set(123.0f);
    ImageModderMulti renderer(true, false, 16, 0.5f);
    GrowArray<ImageMod*> list = listOf({&set});
    renderer.render(list, picture.get(), -1, 0);
    for (int i = 0; i < 50 * 40; i++) {
        ASSERT_EQ(picture->data[i * 4], 123);
        ASSERT_EQ(picture->data[i * 4 + 3], original->data[i * 4 + 3]);
    }
}

TEST(Renderer, FlattensCompoundsWhoseAmountIsExactlyOne) {
    testmods::SetValueMod a, b, c, d, e;
    std::unique_ptr<ImageModCompound> whole(compoundOf(1.0f, {cloneMod(a), cloneMod(b)}));
    std::unique_ptr<ImageModCompound> part(compoundOf(0.99f, {cloneMod(c)}));
    std::unique_ptr<ImageModCompound> offWhole(compoundOf(1.0f, {cloneMod(d)}));
    offWhole->enabled = false;
    std::unique_ptr<ImageModCompound> offPart(compoundOf(0.5f, {cloneMod(e)}));
    offPart->enabled = false;
    std::unique_ptr<ImageModCompound> nested(compoundOf(1.0f, {compoundOf(1.0f, {cloneMod(a)}), cloneMod(b)}));
    GrowArray<ImageMod*> list = listOf({whole.get(), part.get(), offWhole.get(), offPart.get(), nested.get()});
    GrowArray<ImageMod*> flat;
    flattenMods(list, flat);
    ASSERT_EQ(flat.numThings, 6);
    EXPECT_EQ(flat[0], whole->subMods[0]);
    EXPECT_EQ(flat[1], whole->subMods[1]);
    EXPECT_EQ(flat[2], part.get());     // applied whole
    EXPECT_EQ(flat[3], offPart.get());  // stays, skipped when applied; the disabled 1.0 vanished
    EXPECT_EQ(flat[4], static_cast<ImageModCompound*>(nested->subMods[0])->subMods[0]);
    EXPECT_EQ(flat[5], nested->subMods[1]);

    // The disabled compound that stays is skipped: the picture is unchanged.
    Picture picture(makeNoisePicture(30, 20));
    Picture original(copyPicture(*picture));
    ImageModderMulti renderer(false, false, 16, 0.5f);
    GrowArray<ImageMod*> skipped = listOf({offWhole.get(), offPart.get()});
    renderer.render(skipped, picture.get(), -1, 0);
    EXPECT_EQ(renderer.mods.numThings, 1);
    EXPECT_TRUE(samePixels(*picture, *original));
}

// The stage cache over a sequence of requests. Each request renders a fresh copy of the same
// photo; the counters show which mods ran, cachedStage and stageToCache which stage is used and
// stored, and every result must equal a render without any cache.
class StageCache : public ::testing::Test {
protected:
    void SetUp() override { photo.reset(makeNoisePicture(45, 33)); }

    // Renders the list and checks the result against an uncached render of the same list. The
    // counters then hold the applies of the cached render alone.
    void renderAndCheck(GrowArray<ImageMod*>& list, FlexImage<unsigned char>* source = nullptr) {
        Picture reference(copyPicture(*photo));
        ImageModderMulti plain(false, false, 16, 0.5f);
        plain.render(list, reference.get(), -1, 0);
        resetCounts();
        for (std::atomic<int>* extra : extraCounters) *extra = 0;
        Picture picture(copyPicture(source != nullptr ? *source : *photo));
        renderer.render(list, picture.get(), -1, 0);
        lastMatches = samePixels(*picture, *reference);
        cells = renderer.sourceGrid.cellCount();
    }
    void resetCounts() { na = nb = nc = 0; }

    Picture photo;
    std::atomic<int> na{0}, nb{0}, nc{0};
    AddMod a{1.0f, &na, "A"}, b{2.0f, &nb, "B"}, c{3.0f, &nc, "C"};
    ImageModderMulti renderer{true, false, 16, 0.5f};
    std::vector<std::atomic<int>*> extraCounters;
    bool lastMatches = false;
    int cells = 0;
};

TEST_F(StageCache, StoresAfterTheUnchangedRunAndStartsFromIt) {
    GrowArray<ImageMod*> list = listOf({&a, &b, &c});
    renderAndCheck(list);  // first request: nothing to compare with
    EXPECT_EQ(renderer.cachedStage, -1);
    EXPECT_EQ(renderer.stageToCache, -1);
    EXPECT_EQ(nc.load(), cells);

    resetCounts();
    renderAndCheck(list);  // identical request: a = n - 1, no stage is stored
    EXPECT_EQ(renderer.stageToCache, -1);
    EXPECT_EQ(renderer.cachedStage, -1);
    EXPECT_EQ(na.load(), cells);

    resetCounts();
    c.variables[0]->value = 4.0f;  // only the last mod changes: store the stage after mod n - 2
    renderAndCheck(list);
    EXPECT_EQ(renderer.stageToCache, 1);
    EXPECT_EQ(renderer.cachedStage, 1);
    EXPECT_EQ(na.load(), cells);  // every mod ran once
    EXPECT_EQ(nc.load(), cells);
    EXPECT_TRUE(lastMatches);

    resetCounts();
    c.variables[0]->value = 5.0f;  // again: start from the stage, run only the last mod
    renderAndCheck(list);
    EXPECT_EQ(renderer.cachedStage, 1);
    EXPECT_EQ(renderer.stageToCache, -1);
    EXPECT_EQ(na.load(), 0);
    EXPECT_EQ(nb.load(), 0);
    EXPECT_EQ(nc.load(), cells);
    EXPECT_TRUE(lastMatches);

    resetCounts();
    a.variables[0]->value = 7.0f;  // the first mod changes: no stage at all
    renderAndCheck(list);
    EXPECT_EQ(renderer.cachedStage, -1);
    EXPECT_EQ(renderer.stageToCache, -1);
    EXPECT_EQ(na.load(), cells);
    EXPECT_TRUE(lastMatches);
}

// A stage stored from tiles that computed only their needed parts still serves the margins the
// mods after it read.
TEST_F(StageCache, AStageOfNeededPartsServesTheMarginsOfLaterMods) {
    NeededMod needed;
    BlurMod first(2), second(1, "Blur B");
    GrowArray<ImageMod*> list = listOf({&needed, &first, &second});
    for (int radius : {1, 3, 2}) {
        SCOPED_TRACE(radius);
        second.variables[0]->value = static_cast<float>(radius);
        renderAndCheck(list);
        EXPECT_TRUE(lastMatches);
        Picture whole(wholePictureResult(*photo, list));
        Picture picture(copyPicture(*photo));
        renderer.render(list, picture.get(), -1, 0);
        EXPECT_TRUE(samePixels(*picture, *whole));
    }
    EXPECT_EQ(renderer.cachedStage, 1);
}

TEST_F(StageCache, ALongerStageReplacesAShorterOne) {
    GrowArray<ImageMod*> list = listOf({&a, &b, &c});
    renderAndCheck(list);
    b.variables[0]->value = 9.0f;  // stage after A
    renderAndCheck(list);
    EXPECT_EQ(renderer.cachedStage, 0);
    c.variables[0]->value = 9.0f;  // a = 1 > cachedStage 0: the render stores a new stage from the photo
    resetCounts();
    renderAndCheck(list);
    EXPECT_EQ(renderer.stageToCache, 1);
    EXPECT_EQ(renderer.cachedStage, 1);
    EXPECT_EQ(na.load(), cells);
    EXPECT_TRUE(lastMatches);
    // A request that is a prefix of the last one: a = n - 1 < cachedStage drops the stage.
    GrowArray<ImageMod*> shorter = listOf({&a});
    renderAndCheck(shorter);
    EXPECT_EQ(renderer.cachedStage, -1);
    EXPECT_TRUE(lastMatches);
}

TEST_F(StageCache, BorderAndSizeChangesDropTheStage) {
    testmods::BorderMod border1("Border One"), border2("Border Two");
    GrowArray<ImageMod*> list = listOf({&a, &b, &c, &border1});
    renderAndCheck(list);
    c.variables[0]->value = 6.0f;
    renderAndCheck(list);
    ASSERT_EQ(renderer.cachedStage, 1);

    list[3] = &border2;  // another border
    c.variables[0]->value = 7.0f;
    resetCounts();
    renderAndCheck(list);
    EXPECT_EQ(renderer.cachedStage, -1);
    EXPECT_EQ(na.load(), cells);
    EXPECT_TRUE(lastMatches);

    c.variables[0]->value = 8.0f;
    renderAndCheck(list);
    ASSERT_EQ(renderer.cachedStage, 1);
    list.numThings = 3;  // the border removed
    c.variables[0]->value = 9.0f;
    renderAndCheck(list);
    EXPECT_EQ(renderer.cachedStage, -1);
    EXPECT_TRUE(lastMatches);

    c.variables[0]->value = 10.0f;
    renderAndCheck(list);
    ASSERT_EQ(renderer.cachedStage, 1);
    Picture bigger(makeNoisePicture(46, 33));  // another size
    c.variables[0]->value = 11.0f;
    renderer.render(list, bigger.get(), -1, 0);
    EXPECT_EQ(renderer.cachedStage, -1);
    EXPECT_EQ(renderer.stageImage->width, 46);
}

TEST_F(StageCache, ADifferentPictureOfTheSameSizeNeedsClearCache) {
    GrowArray<ImageMod*> list = listOf({&a, &b, &c});
    renderAndCheck(list);
    c.variables[0]->value = 6.0f;
    renderAndCheck(list);
    ASSERT_EQ(renderer.cachedStage, 1);
    Picture other(makeNoisePicture(45, 33, 3, 99));
    c.variables[0]->value = 7.0f;
    renderAndCheck(list, other.get());
    EXPECT_TRUE(lastMatches);  // the result is still the old photo's: the stage came from it

    renderer.clearCache();
    EXPECT_EQ(renderer.cachedStage, -1);
    EXPECT_EQ(renderer.stageImage, nullptr);
    c.variables[0]->value = 8.0f;
    Picture picture(copyPicture(*other));
    renderer.render(list, picture.get(), -1, 0);
    Picture expected(wholePictureResult(*other, list));
    EXPECT_TRUE(samePixels(*picture, *expected));
}

TEST_F(StageCache, CompoundsOfAmountOneKeepTheStageOfTheirLeadingChildren) {
    std::atomic<int> n1{0}, n2{0};
    std::unique_ptr<ImageModCompound> style(compoundOf(1.0f, {new AddMod(1.0f, &n1, "X"), new AddMod(2.0f, &n2, "Y")}));
    extraCounters = {&n1, &n2};
    GrowArray<ImageMod*> list = listOf({style.get(), &c});
    renderAndCheck(list);
    style->subMods[1]->variables[0]->value = 3.0f;
    renderAndCheck(list);
    EXPECT_EQ(renderer.cachedStage, 0);  // after the first child
    style->subMods[1]->variables[0]->value = 4.0f;
    renderAndCheck(list);
    EXPECT_EQ(n1.load(), 0);
    EXPECT_EQ(n2.load(), cells);
    EXPECT_TRUE(lastMatches);

    // With Amount 0.99 the compound is one entry: a change inside it changes that entry.
    style->variables[0]->value = 0.99f;
    renderAndCheck(list);
    renderAndCheck(list);
    style->subMods[1]->variables[0]->value = 5.0f;
    renderAndCheck(list);
    EXPECT_EQ(renderer.stageToCache, -1);
    EXPECT_EQ(renderer.cachedStage, -1);
    EXPECT_TRUE(lastMatches);
    // A child added to it is a change too.
    c.variables[0]->value = 1.0f;
    renderAndCheck(list);
    ASSERT_EQ(renderer.cachedStage, 0);
    style->addSubMod(new AddMod(1.0f, nullptr, "Z"));
    c.variables[0]->value = 2.0f;
    renderAndCheck(list);
    EXPECT_EQ(renderer.cachedStage, -1);
    EXPECT_TRUE(lastMatches);
}

TEST_F(StageCache, AChangedFileVariableDropsTheStageAfterIt) {
    // A watermark-like mod whose file path is a variable: a new file must not reuse a stage
    // stored after the old one.
    AddMod overlay(1.0f, nullptr, "Overlay");
    ImageModVariable file("File");
    file.kind = kVariableFile;
    file.path.assign("/pictures/one.png");
    overlay.addVariable(file);
    GrowArray<ImageMod*> list = listOf({&a, &overlay, &c});
    renderAndCheck(list);
    c.variables[0]->value = 6.0f;
    renderAndCheck(list);
    ASSERT_EQ(renderer.cachedStage, 1);
    overlay.variables[1]->path.assign("/pictures/two.png");
    c.variables[0]->value = 7.0f;
    renderAndCheck(list);
    EXPECT_EQ(renderer.cachedStage, 0);  // only the stage after A survives
    EXPECT_EQ(nc.load(), cells);
}

// Tiled renders equal the whole picture run as one image, for neighbourhood mods whose margins
// add up along a chain, also inside a compound whose Amount is not 1.
TEST(Renderer, TiledEqualsWholePicture) {
    struct Chain {
        const char* name;
        std::function<GrowArray<ImageMod*>()> make;
        int margin;
    };
    std::atomic<int> unused{0};
    const Chain chains[] = {
        {"one blur", [] { return listOf({new BlurMod(4)}); }, 4},
        {"chained blurs", [] { return listOf({new BlurMod(3), new BlurMod(5, "Blur B")}); }, 8},
        {"compound 0.6 then blur",
         [&] {
             return listOf({compoundOf(0.6f, {new BlurMod(3), new AddMod(5.0f, &unused), new BlurMod(2, "Blur B")}),
                            new BlurMod(1, "Blur C")});
         },
         6},
        {"compound 1.0 flattened",
         [] { return listOf({compoundOf(1.0f, {new BlurMod(2), new BlurMod(2, "Blur B")}), new BlurMod(3, "Blur C")}); },
         7},
        // Mods that compute only their needed part: it must cover what the blurs after them read.
        {"needed part before blurs",
         [] { return listOf({new NeededMod(), new BlurMod(3), new NeededMod("Needed B"), new BlurMod(2, "Blur B"),
                             new NeededMod("Needed C")}); },
         5},
        {"needed part inside a compound 0.6",
         [] { return listOf({compoundOf(0.6f, {new NeededMod(), new BlurMod(2)}), new NeededMod("Needed B")}); },
         2},
    };
    const int sizes[][2] = {{97, 61}, {128, 64}, {33, 200}, {64, 63}, {1, 1}, {5, 300}};
    const int tileSizes[] = {8, 16, 50, 256};
    for (const Chain& chain : chains) {
        GrowArray<ImageMod*> list = chain.make();
        for (const auto& size : sizes) {
            Picture photo(makeNoisePicture(size[0], size[1]));
            Picture expected(wholePictureResult(*photo, list));
            for (int tile : tileSizes) {
                SCOPED_TRACE(testing::Message() << chain.name << " " << size[0] << "x" << size[1] << " tile " << tile);
                Picture picture(copyPicture(*photo));
                ImageModderMulti renderer(false, false, tile, 0.5f);
                renderer.render(list, picture.get(), -1, 0);
                EXPECT_EQ(renderer.renderMargin, std::min(chain.margin, std::max(size[0], size[1])));
                EXPECT_TRUE(samePixels(*picture, *expected));
                // From the photo into a picture of noise: the same colours, an opaque alpha.
                Picture canvas(makeNoisePicture(size[0], size[1], 4));
                renderer.render(list, canvas.get(), -1, 0, photo.get());
                EXPECT_TRUE(samePixels(*canvas, *opaqueCopy(*expected)));
            }
        }
        deleteModList(list);
    }
}

TEST(Renderer, AStartPictureIsReadInsteadOfThePictureOnlyWhenItFits) {
    Picture photo(makeNoisePicture(301, 203));
    std::atomic<int> unused{0};
    GrowArray<ImageMod*> list = listOf({new BlurMod(3), new AddMod(-4.0f, &unused)});
    Picture expected(wholePictureResult(*photo, list));
    for (int threads : {1, 8}) {
        setTilePoolThreads(threads);
        SCOPED_TRACE(testing::Message() << threads << " threads");
        // A 3-channel picture is only written.
        Picture plain(makeNoisePicture(301, 203, 3));
        ImageModderMulti once(false, false, 64, 0.5f);
        once.render(list, plain.get(), -1, 0, photo.get());
        EXPECT_TRUE(samePixels(*plain, *expected));
        // A staged renderer: the second request (its last mod changed) stores the stage after the
        // blur, the third starts from it; each gives its opaque result.
        ImageModderMulti staged(true, false, 64, 0.5f);
        float& delta = list.theArray[1]->variables.theArray[0]->value;
        for (float d : {-4.0f, -5.0f, -4.0f}) {
            delta = d;
            Picture wanted(opaqueCopy(*Picture(wholePictureResult(*photo, list))));
            Picture canvas(makeNoisePicture(301, 203, 4, 2));
            staged.render(list, canvas.get(), -1, 0, photo.get());
            EXPECT_TRUE(samePixels(*canvas, *wanted)) << d;
        }
        EXPECT_EQ(staged.cachedStage, 0);
        // A start of another size, or with four channels, is not used: the picture renders in place.
        Picture small(makeNoisePicture(300, 203));
        Picture four(opaqueCopy(*photo));
        for (const FlexImage<unsigned char>* wrong : {small.get(), four.get()}) {
            Picture picture(copyPicture(*photo));
            ImageModderMulti renderer(false, false, 64, 0.5f);
            renderer.render(list, picture.get(), -1, 0, wrong);
            EXPECT_TRUE(samePixels(*picture, *expected));
        }
    }
    setTilePoolThreads(0);
    deleteModList(list);
}

TEST(Renderer, SameBytesInlineThreadedAndWithOneOrEightPoolThreads) {
    Picture photo(makeNoisePicture(301, 203));
    std::atomic<int> unused{0};
    GrowArray<ImageMod*> list = listOf({new BlurMod(3), new AddMod(-4.0f, &unused),
                                        compoundOf(0.5f, {new BlurMod(2, "Blur B")})});
    Picture expected(wholePictureResult(*photo, list));
    for (int threads : {1, 8}) {
        setTilePoolThreads(threads);
        for (bool threaded : {false, true}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, threaded " << threaded);
            Picture picture(copyPicture(*photo));
            ImageModderMulti renderer(true, threaded, 32, threaded ? 0.2f : 0.9f);
            renderer.render(list, picture.get(), 7, 0);
            renderer.waitUntilDone();
            int tag = 0;
            EXPECT_TRUE(renderer.takeResult(&tag));
            EXPECT_EQ(tag, 7);
            EXPECT_TRUE(samePixels(*picture, *expected));
        }
    }
    setTilePoolThreads(0);
    deleteModList(list);
}

// Strips without context are taken in a spread order on a picture of many huge pages: each is
// rendered exactly once, whole picture covered, on one thread and on eight.
TEST(Renderer, SpreadStripsCoverThePictureOnce) {
    Picture photo(makeNoisePicture(2000, 1200));
    std::atomic<int> applies{0};
    GrowArray<ImageMod*> list = listOf({new AddMod(-7.0f, &applies)});
    Picture expected(wholePictureResult(*photo, list));
    for (int threads : {1, 8}) {
        setTilePoolThreads(threads);
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Picture picture(copyPicture(*photo));
        ImageModderMulti renderer(false, false, 256, 0.5f);
        applies = 0;
        renderer.render(list, picture.get(), -1, 0);
        EXPECT_EQ(renderer.sourceGrid.cols, 1);
        EXPECT_GT(renderer.claimOrder.stride, 1);
        EXPECT_EQ(applies.load(), renderer.sourceGrid.cellCount());
        EXPECT_TRUE(samePixels(*picture, *expected));
    }
    setTilePoolThreads(0);
    deleteModList(list);
}

TEST(Renderer, CancelStopsEveryTileBeforeItsNextMod) {
    Gate gate;
    std::atomic<int> after{0};
    GateMod gateMod(&gate);
    AddMod later(1.0f, &after);
    GrowArray<ImageMod*> list = listOf({&gateMod, &later});
    Picture picture(makeNoisePicture(200, 150));
    ImageModderMulti renderer(true, true, 16, 0.5f);
    renderer.render(list, picture.get(), 3, 0);
    while (gate.entered.load() == 0) std::this_thread::sleep_for(1ms);  // the tiled pass runs
    std::thread opener([&] {
        std::this_thread::sleep_for(50ms);
        gate.open = true;
    });
    renderer.cancelAndWait();
    opener.join();
    EXPECT_TRUE(renderer.isDone());
    EXPECT_FALSE(renderer.takeResult(nullptr));
    EXPECT_EQ(after.load(), 0);  // no tile ran the mod after the cancel
    // The renderer renders normally afterwards.
    gate.open = true;
    renderer.render(list, picture.get(), 4, 0);
    renderer.waitUntilDone();
    int tag = 0;
    EXPECT_TRUE(renderer.takeResult(&tag));
    EXPECT_EQ(tag, 4);
    EXPECT_EQ(after.load(), renderer.sourceGrid.cellCount());
}

TEST(Renderer, ThreadedRequestsWaitForTheHandOff) {
    // While the job slot's semaphore is taken, a threaded request cannot hand over its job: it
    // waits. A cancel set meanwhile is cleared when its tiled pass starts, and the render
    // announces its result.
    renderJobSemaphore.wait();
    Picture picture(makeNoisePicture(40, 40));
    testmods::SetValueMod set(50.0f);
    GrowArray<ImageMod*> list = listOf({&set});
    ImageModderMulti renderer(false, true, 16, 0.5f);
    std::atomic<bool> returned{false};
    std::thread requester([&] {
        renderer.render(list, picture.get(), 11, 0);
        returned = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned.load());
    {
        LXThreadLockHolder hold(*renderer.stateLock);
        renderer.cancel = true;
    }
    renderJobSemaphore.signal();
    requester.join();
    renderer.waitUntilDone();
    int tag = 0;
    EXPECT_TRUE(renderer.takeResult(&tag));
    EXPECT_EQ(tag, 11);
    EXPECT_EQ(picture->data[0], 50);
    EXPECT_EQ(renderJobSlot, nullptr);

    // Two renderers' threaded requests back to back both finish.
    Picture second(makeNoisePicture(40, 40));
    ImageModderMulti other(false, true, 16, 0.2f);
    renderer.render(list, picture.get(), 1, 0);
    other.render(list, second.get(), 2, 0);
    renderer.waitUntilDone();
    other.waitUntilDone();
    EXPECT_TRUE(other.takeResult(&tag));
    EXPECT_EQ(tag, 2);
    EXPECT_EQ(second->data[5], 50);
}

TEST(Renderer, ThreadedRequestsFromTwoThreadsTakeTurns) {
    testmods::SetValueMod set(60.0f);
    GrowArray<ImageMod*> list = listOf({&set});
    ImageModderMulti renderer(true, true, 16, 0.5f);
    Picture first(makeNoisePicture(40, 30)), second(makeNoisePicture(40, 30));
    auto requests = [&](FlexImage<unsigned char>* picture) {
        for (int i = 0; i < 20; i++) renderer.render(list, picture, i, 0);
    };
    std::thread other(requests, second.get());
    requests(first.get());
    other.join();
    renderer.waitUntilDone();
    EXPECT_EQ(first->data[7], 60);
    EXPECT_EQ(second->data[7], 60);
}

TEST(Renderer, DestructionWaitsForARunningRender) {
    Gate gate;
    GateMod gateMod(&gate);
    testmods::SetValueMod set(9.0f);
    GrowArray<ImageMod*> list = listOf({&gateMod, &set});
    Picture picture(makeNoisePicture(64, 64));
    auto* renderer = new ImageModderMulti(true, true, 16, 0.5f);
    renderer->render(list, picture.get(), -1, 0);
    std::thread opener([&] {
        std::this_thread::sleep_for(50ms);
        gate.open = true;
    });
    delete renderer;  // returns only after the render has ended and its worker has been joined
    opener.join();
    for (std::size_t i = 0; i < picture->sampleCount(); i++) ASSERT_EQ(picture->data[i], 9);
}

TEST(Renderer, MarginsOfModsAfterTheStageAddUpAndStopAtThePictureSize) {
    testmods::MarginMod m1(5), m2(7, "Margin B"), huge(2000000000, "Huge");
    testmods::MarginMod off(11, "Off");
    off.enabled = false;  // a disabled mod still counts
    Picture picture(makeNoisePicture(90, 70));
    ImageModderMulti renderer(false, false, 16, 0.5f);
    GrowArray<ImageMod*> list = listOf({&m1, &m2, &off});
    renderer.render(list, picture.get(), -1, 0);
    EXPECT_EQ(renderer.renderMargin, 23);
    GrowArray<ImageMod*> big = listOf({&huge, &huge, &m1});
    // On one thread the margin makes one tile; on more the chain runs in passes, one per huge mod
    // (the last with m1).
    for (int threads : {1, 4}) {
        setTilePoolThreads(threads);
        renderer.render(big, picture.get(), -1, 0);
        EXPECT_EQ(renderer.renderMargin, 90);
        EXPECT_EQ(renderer.renderPasses, threads == 1 ? 1 : 3);
        if (threads == 1) {
            EXPECT_EQ(renderer.sourceGrid.cellCount(), 1);
        }
    }
    setTilePoolThreads(0);
}

// A chain whose margins add up to most of the picture would make one tile, and so use one thread:
// on several threads it runs in passes of smaller margins, and gives the bytes of the whole-picture
// render (odd sizes, a compound blending its blur, a 4-channel picture filled from a start).
TEST(Renderer, ChainsOfLargeMarginsRunInPassesWithTheSameBytes) {
    std::atomic<int> unused{0};
    struct Case {
        int width, height, tileSize;
        std::vector<ImageMod*> mods;
        bool fromStart;
    };
    std::vector<Case> cases;
    cases.push_back({301, 203, 64, {new BlurMod(40), new BlurMod(40, "B"), new BlurMod(40, "C"), new BlurMod(40, "D")}, false});
    cases.push_back({120, 91, 16,
                     {new BlurMod(30), new AddMod(3.0f, &unused), new BlurMod(25, "B"),
                      compoundOf(0.5f, {new BlurMod(20, "C"), new BlurMod(9, "D")}), new BlurMod(5, "E")},
                     false});
    cases.push_back({257, 130, 32, {new BlurMod(12), new BlurMod(33, "B"), new BlurMod(7, "C"), new BlurMod(60, "D")}, true});
    for (Case& c : cases) {
        GrowArray<ImageMod*> list;
        for (ImageMod* m : c.mods) list.push(m);
        Picture photo(makeNoisePicture(c.width, c.height));
        Picture expected(wholePictureResult(*photo, list));
        if (c.fromStart) expected = opaqueCopy(*expected);
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << threads << " threads");
            setTilePoolThreads(threads);
            Picture picture(c.fromStart ? makeNoisePicture(c.width, c.height, 4, 2) : copyPicture(*photo));
            ImageModderMulti renderer(false, false, c.tileSize, 0.9f);
            renderer.render(list, picture.get(), -1, 0, c.fromStart ? photo.get() : nullptr);
            EXPECT_TRUE(samePixels(*picture, *expected));
            if (threads == 1) EXPECT_EQ(renderer.renderPasses, 1);
            else EXPECT_GT(renderer.renderPasses, 1);
        }
        deleteModList(list);
    }
    setTilePoolThreads(0);
}

}  // namespace
