// The chooser's thumbnails: the render order, each thumbnail against a direct render of its chain
// on the sample picture, rendering off the main thread, the scroll gate, and stopping the renderer
// when the chooser closes, changes mode or goes away mid-render.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "app/FilterPreviewPage.h"
#include "testsupport/PageTest.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModCompound.h"
#include "engine/ImageModderMulti.h"
#include "scene/ResourcePaths.h"
#include "styles/borders/ImageModBorder.h"

namespace apptest {
namespace {

// Records the threads its tiles run on.
class ThreadRecordingMod : public ImageMod {
public:
    ThreadRecordingMod() : ImageMod("Thread Recording", "") {}
    ImageMod* newInstance() const override { return new ThreadRecordingMod; }
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override {
        std::lock_guard<std::mutex> hold(mutex());
        threads().insert(std::this_thread::get_id());
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::set<std::thread::id>& threads() {
        static std::set<std::thread::id> s;
        return s;
    }
};

// Takes a while on every tile.
class SlowMod : public ImageMod {
public:
    SlowMod() : ImageMod("Slow", "") {}
    ImageMod* newInstance() const override { return new SlowMod; }
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
};

// Reads its variable on every tile, slowly.
class SlowValueMod : public ImageMod {
public:
    SlowValueMod() : ImageMod("Slow Value", "") {
        addVariable(ImageModVariable("Value", false, false, true, 1.0f, 0.0f, 2.0f, 0.0f, 2.0f));
        storeVariables();
    }
    ImageMod* newInstance() const override { return new SlowValueMod; }
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override {
        volatile float v = variables.theArray[0]->value;
        (void)v;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
};

ImageModCompound* styleOf(const char* name, std::initializer_list<ImageMod*> mods) {
    ImageModCompound* style = new ImageModCompound(GrowString(name));
    for (ImageMod* m : mods) style->addSubMod(m);
    return style;
}

class ThumbnailTest : public PageTest {
protected:
    FilterPreviewPage& page() { return *world->filterPreviewPage; }
    void TearDown() override {
        if (world) {
            // The page stops rendering before the test's own styles go.
            page().setStyleList(world->styles);
            for (ImageMod* m : own) delete m;
            own.clear();
        }
        PageTest::TearDown();
    }
    void showOwnStyles() {
        GrowArray<ImageMod*> list;
        for (ImageMod* m : own) list.push(m);
        page().setStyleList(list);
    }
    void clearStarts() {
        page().startedIndices.freeArray();
        page().startedPasses.freeArray();
    }
    std::vector<int> starts(int pass) {
        std::vector<int> out;
        for (int i = 0; i < page().startedIndices.numThings; i++)
            if (page().startedPasses.theArray[i] == pass) out.push_back(page().startedIndices.theArray[i]);
        return out;
    }
    bool waitForRunningRender(double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (page().renderTag != -1 && !page().renderer->isDone()) return true;
            frame();
        }
        return false;
    }
    void checkOrder(int n, const std::vector<int>& order);
    int compareRenders(std::set<std::pair<int, int>>& seen);
    std::vector<ImageMod*> own;
};

// With n styles all in view and every flag pending, the starts are the expected order for the
// half-size pass, then the same order for the full-size pass, each entry once per pass.
void ThumbnailTest::checkOrder(int n, const std::vector<int>& order) {
    std::vector<std::pair<std::string, std::string>> styles;
    for (int i = 0; i < n; i++) styles.push_back({std::string(1, (char)('A' + i)) + ".pvf", exposureStyle(0.2f * (i + 1))});
    useStyles(styles);
    open(640, 1136, 1.0f);
    clearStarts();
    openChooser(FilterPreviewPage::kModeStyles);
    ASSERT_EQ(page().items.numThings, n);
    ASSERT_TRUE(renderAllThumbnails());
    frame();  // the last result is taken
    EXPECT_EQ(starts(0), order);
    EXPECT_EQ(starts(1), order);
    for (int i = 0; i < n; i++) EXPECT_EQ(page().startedPasses.theArray[i], 0);
    EXPECT_EQ(page().startedIndices.numThings, 2 * n);
    EXPECT_EQ(page().renderTag, -1);
}

TEST_F(ThumbnailTest, FiveItemsRenderFromTheMiddleOutward) { checkOrder(5, {2, 1, 3, 0, 4}); }
TEST_F(ThumbnailTest, FourItemsRenderFromTheMiddleOutward) { checkOrder(4, {2, 1, 3, 0}); }
TEST_F(ThumbnailTest, OneItemRenders) { checkOrder(1, {0}); }

// Runs the chooser until nothing is left to render, comparing every finished render, before the
// page takes it, with a direct render of the entry's chain on the sample picture; then what the
// entry shows. Records every (entry, pass) rendered in seen; returns how many were compared.
int ThumbnailTest::compareRenders(std::set<std::pair<int, int>>& seen) {
    FilterPreviewPage& p = page();
    const int mode = p.mode;
    ImageModderMulti direct(false, false, 100, 0.5f);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int compared = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (p.renderTag != -1 && p.renderer->isDone()) {
            const int i = p.renderTag, pass = p.renderPass;
            EXPECT_TRUE(seen.insert({i, pass}).second) << "rendered twice: " << i << " pass " << pass;
            // The chain: the style's own sub-mods without its borders; the border by the rule of
            // each mode ("No Border" is current, so style thumbnails have none).
            ImageMod* style =
                mode == FilterPreviewPage::kModeBorders ? world->currentStyle : p.entries.theArray[i];
            GrowArray<ImageMod*> chain;
            ImageModCompound* compound = dynamic_cast<ImageModCompound*>(style);
            EXPECT_NE(compound, nullptr);
            if (compound == nullptr) return compared;
            for (int k = 0; k < compound->subMods.numThings; k++)
                if (compound->subMods.theArray[k]->getModKind() != kModBorder) chain.push(compound->subMods.theArray[k]);
            ImageModBorder* border = nullptr;
            if (mode == FilterPreviewPage::kModeBorders) {
                ImageMod* e = p.entries.theArray[i];
                if (e == (ImageMod*)world->styleBorderChoice && style->findBorder()) e = style->findBorder();
                if (e != (ImageMod*)world->noBorderChoice) border = static_cast<ImageModBorder*>(e);
            }
            FlexImage<unsigned char> expected(10, 10, 4);
            const FlexImage<unsigned char>& filled = *p.filledSample;
            if (border) {
                float w = pass == 0 ? (float)(filled.width / 2) : (float)filled.width;
                float h = pass == 0 ? (float)(filled.height / 2) : (float)filled.height;
                border->renderGeometry(filled, expected, w, h, nullptr, 0, 0);
                chain.push(border);
            } else if (pass == 0) {
                expected.resize(p.fittedSample->width / 2, p.fittedSample->height / 2, 4);
                fitImageInto(expected, *p.fittedSample);
                expected.pixelScale = p.fittedSample->pixelScale * p.fittedSample->width / expected.width;
            } else {
                copyImage(expected, *p.fittedSample, false);
            }
            direct.render(chain, &expected, 0, 0);
            EXPECT_TRUE(samePixels(*p.renderBuffer, expected))
                << "mode " << mode << " entry " << i << " pass " << pass << ": "
                << p.entries.theArray[i]->displayName.c_str();
            compared++;
            frame();
            // What the entry now shows: the render fitted into the thumbnail square.
            FlexImage<unsigned char> shown(200, 200, 4);
            fitImageInto(shown, expected);
            EXPECT_TRUE(samePixels(*p.displayImage, shown)) << "entry " << i;
            continue;
        }
        if (!thumbnailsPending()) return compared;
        if (p.renderTag != -1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            frame();
    }
    ADD_FAILURE() << "the thumbnails did not finish";
    return compared;
}

TEST_F(ThumbnailTest, EveryStyleRendersOnceInOrderAndEqualsADirectRender) {
    useStyles({});
    open(640, 1136, 1.0f);
    FilterPreviewPage& p = page();

    // The samples are the shipped sample picture fitted into and filling the thumbnail square.
    FlexImage<unsigned char> sample(10, 10, 3);
    GrowString samplePath;
    bundlePathForResource(samplePath, GrowString("sample_thumb.jpg"));
    ASSERT_TRUE(loadImageFile(sample, samplePath.c_str()));
    ASSERT_GT(sample.width, sample.height);
    EXPECT_EQ(p.fittedSample->width, 200);
    EXPECT_EQ(p.fittedSample->height, (int)(200 / ((float)sample.width / sample.height)));
    EXPECT_EQ(p.filledSample->height, 200);

    clearStarts();
    openChooser(FilterPreviewPage::kModeStyles);
    std::set<std::pair<int, int>> seen;
    std::vector<int> batches = {0};
    int compared = compareRenders(seen);
    // Down the list, half a page at a time: every style once at half size, then once at full size.
    while (p.scroll.position < p.scroll.maxPosition) {
        p.scroll.position = std::min(p.scroll.position + 500, p.scroll.maxPosition);
        p.layoutThumbnails(true);
        batches.push_back(p.startedIndices.numThings);
        compared += compareRenders(seen);
    }
    batches.push_back(p.startedIndices.numThings);
    const int n = world->styles.numThings;
    ASSERT_GT(n, 20);
    EXPECT_EQ(compared, 2 * n);
    EXPECT_EQ((int)seen.size(), 2 * n);
    EXPECT_EQ(p.startedIndices.numThings, 2 * n);
    // In each batch of newly shown entries every half-size render comes before the full-size ones.
    for (size_t b = 0; b + 1 < batches.size(); b++)
        for (int i = batches[b] + 1; i < batches[b + 1]; i++)
            EXPECT_LE(p.startedPasses.theArray[i - 1], p.startedPasses.theArray[i]) << "start " << i;
}

TEST_F(ThumbnailTest, BorderThumbnailsFrameTheCurrentStyle) {
    useStyles({});
    open(640, 1136, 1.0f);
    FilterPreviewPage& p = page();
    clearStarts();
    openChooser(FilterPreviewPage::kModeBorders);
    std::set<std::pair<int, int>> seen;
    int compared = compareRenders(seen);
    EXPECT_GE(compared, 16);
    EXPECT_EQ(compared, p.startedIndices.numThings);
    // "No Border" shows the style on the fitted sample; a frame gives the frame's own shape.
    EXPECT_TRUE(seen.count({0, 1}));
}

TEST_F(ThumbnailTest, RendersRunOffTheMainThread) {
    useStyles({});
    open(640, 1136, 1.0f);
    own.push_back(styleOf("Recorded", {new ThreadRecordingMod}));
    ThreadRecordingMod::threads().clear();
    showOwnStyles();
    openChooser(FilterPreviewPage::kModeStyles);
    ASSERT_TRUE(renderAllThumbnails());
    std::lock_guard<std::mutex> hold(ThreadRecordingMod::mutex());
    EXPECT_FALSE(ThreadRecordingMod::threads().empty());
    EXPECT_EQ(ThreadRecordingMod::threads().count(std::this_thread::get_id()), 0u);
}

TEST_F(ThumbnailTest, NoRenderStartsWhileTheListMovesFast) {
    useStyles({});
    open(640, 1136, 1.0f);
    FilterPreviewPage& p = page();
    openChooser(FilterPreviewPage::kModeStyles);
    ASSERT_TRUE(renderAllThumbnails());
    frame();
    p.resetThumbnails();  // everything pending again, the renderer idle
    ASSERT_EQ(p.renderTag, -1);
    clearStarts();
    press(300, 1000);
    int fastFrames = 0;
    for (int y = 880; y > 200; y -= 120) {
        int before = p.startedIndices.numThings;
        // A render begun on the press frame may still run on a loaded machine: let it finish
        // (without a frame), so the next fast frame collects it and must not start another.
        for (int waited = 0; waited < 6000 && !p.renderer->isDone(); waited++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        moveTo(300, (float)y);
        ASSERT_GE(p.scroll.velocity, 100);
        if (p.renderTag == -1) fastFrames++;
        EXPECT_EQ(p.startedIndices.numThings, before) << "a render started at velocity " << p.scroll.velocity;
    }
    EXPECT_GT(fastFrames, 0);
    release();
    ASSERT_TRUE(renderAllThumbnails());
    EXPECT_GT(p.startedIndices.numThings, 0);
}

TEST_F(ThumbnailTest, ClosingMidRenderStopsTheRendererAndRequeuesTheEntry) {
    useStyles({});
    open(640, 1136, 1.0f);
    FilterPreviewPage& p = page();
    for (const char* name : {"Slow A", "Slow B", "Slow C"})
        own.push_back(styleOf(name, {new SlowMod, new SlowMod, new SlowMod, new SlowMod}));
    showOwnStyles();
    openChooser(FilterPreviewPage::kModeStyles);
    ASSERT_TRUE(waitForRunningRender());
    const int tag = p.renderTag, pass = p.renderPass;

    auto t0 = std::chrono::steady_clock::now();
    world->transitionState = PVWorldManager::kTransitionCloseChooser;
    frame();
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_TRUE(p.renderer->isDone());
    EXPECT_EQ(p.renderTag, -1);  // the stopped picture is never taken
    EXPECT_EQ(p.renderFlags.theArray[tag * 2 + pass], 1);
    EXPECT_LT(waited, 2.0);

    ASSERT_TRUE(settle());
    EXPECT_EQ(p.slidePhase, FilterPreviewPage::kPhaseHidden);
    int started = p.startedIndices.numThings;
    frames(30);
    EXPECT_EQ(p.startedIndices.numThings, started);  // a hidden chooser renders nothing
    EXPECT_TRUE(p.renderer->isDone());

    // Opened again, the interrupted entry is rendered after all.
    clearStarts();
    openChooser(FilterPreviewPage::kModeStyles);
    ASSERT_TRUE(renderAllThumbnails());
    EXPECT_EQ((int)starts(pass).size() >= 1, true);
    bool again = false;
    for (int i = 0; i < p.startedIndices.numThings; i++)
        again |= p.startedIndices.theArray[i] == tag && p.startedPasses.theArray[i] == pass;
    EXPECT_TRUE(again);
}

TEST_F(ThumbnailTest, AChoiceMidRenderStopsTheRendererBeforeTheStyleChanges) {
    useStyles({});
    open(640, 1136, 1.0f);
    FilterPreviewPage& p = page();
    for (const char* name : {"Slow A", "Slow B"})
        own.push_back(styleOf(name, {new SlowValueMod, new SlowValueMod, new SlowValueMod}));
    showOwnStyles();
    openChooser(FilterPreviewPage::kModeStyles);
    ASSERT_TRUE(waitForRunningRender());
    // Choosing the style being rendered restores its variables: the worker must be gone first.
    ImageMod* rendered = p.entries.theArray[p.renderTag];
    const ThumbnailItem* item = nullptr;
    for (int i = 0; i < p.items.numThings; i++)
        if (p.items.theArray[i].mod == rendered) item = &p.items.theArray[i];
    ASSERT_NE(item, nullptr);
    float x = item->x + 100.0f, y = item->y + 100.0f;
    press(x, y);
    frames(5);
    ASSERT_FALSE(p.renderer->isDone()) << "the render ended before the tap";
    release();
    EXPECT_EQ(world->currentStyle, rendered);
    EXPECT_TRUE(p.renderer->isDone());
    EXPECT_EQ(p.renderTag, -1);
    ASSERT_TRUE(settle());
}

TEST_F(ThumbnailTest, AModeChangeOrTheEndMidRenderWaitsForTheWorker) {
    useStyles({});
    open(640, 1136, 1.0f);
    FilterPreviewPage& p = page();
    for (const char* name : {"Slow A", "Slow B"}) own.push_back(styleOf(name, {new SlowMod, new SlowMod, new SlowMod}));
    showOwnStyles();
    openChooser(FilterPreviewPage::kModeStyles);
    ASSERT_TRUE(waitForRunningRender());
    p.setMode(FilterPreviewPage::kModeAdjustments);
    EXPECT_TRUE(p.renderer->isDone());
    EXPECT_EQ(p.renderTag, -1);
    EXPECT_EQ(p.entries.numThings, world->adjustmentChoices.numThings);
    frames(3);
    p.setMode(FilterPreviewPage::kModeStyles);
    ASSERT_TRUE(waitForRunningRender());
    // The world manager goes away while a thumbnail renders: the page waits for the worker.
    page().setStyleList(world->styles);
    for (ImageMod* m : own) delete m;
    own.clear();
    ASSERT_TRUE(waitForRunningRender());
    stop();
}

}  // namespace
}  // namespace apptest
