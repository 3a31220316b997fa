#include "engine/ImageModderMulti.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <new>
#include <system_error>

#include "engine/ImageModCompound.h"
#include "base/DebugAssert.h"
#include "base/NeverDestroyed.h"
#include "base/ThreadObject.h"
#include "base/TilePool.h"

namespace {
// The standard semaphore has no constant constructor: this one is built by dynamic initialisation,
// still before the entry runs.
NeverDestroyed<LXThreadSemaphoreIOS> renderJobSemaphoreStorage(1);
}  // namespace

constinit LXThreadSemaphore& renderJobSemaphore = renderJobSemaphoreStorage.object;
constinit ImageModderMulti* renderJobSlot = nullptr;

ImageModderMulti::ImageModderMulti(bool cache, bool runThreaded, int tiles, float workerPriority)
    : cacheStages(cache),
      threaded(runThreaded),
      tileSize(tiles),
      priority(workerPriority),
      stateLock(new LXThreadLockIOS),
      busy(new LXThreadSemaphoreIOS(1)) {}

ImageModderMulti::~ImageModderMulti() {
    // A threaded render may still run: wait for it and join its worker before freeing anything.
    busy->wait();
    joinWorker();
    busy->signal();
    deleteModList(clones);
    mods.freeArray();
    delete stageImage;
    stageImage = nullptr;
    sourceGrid.clear();
    stageStoreGrid.clear();
    stageReadGrid.clear();
    delete stateLock;
    delete busy;
}

void flattenMods(const GrowArray<ImageMod*>& list, GrowArray<ImageMod*>& output) {
    for (int i = 0; i < list.numThings; i++) {
        ImageMod* m = list.theArray[i];
        if (m == nullptr) continue;
        if (m->getModKind() != kModCompound) {
            output.push(m);
            continue;
        }
        ImageModVariable* amount = m->getFirstVariable();
        if (amount == nullptr || amount->value != 1.0f) {
            output.push(m);  // applied whole, blending by its amount
            continue;
        }
        ImageModCompound* compound = dynamic_cast<ImageModCompound*>(m);
        if (compound == nullptr) {
            output.push(m);
            continue;
        }
        if (!m->enabled) continue;
        flattenMods(compound->subMods, output);
    }
}

TileShape renderTileShape(int width, int tileSize, int margin) {
    if (margin != 0 || width <= tileSize) return TileShape{tileSize, tileSize};
    const long long pixels = static_cast<long long>(tileSize) * tileSize;
    return TileShape{width, static_cast<int>(std::max(1LL, (pixels + width - 1) / width))};
}

int marginTileEdge(int width, int height, int tileSize, int margin, int threads) {
    if (margin <= 0 || 4LL * margin <= tileSize) return tileSize;
    const double perTile = static_cast<double>(width) * height / (2.0 * std::max(threads, 1));
    const long long cap = std::max<long long>(tileSize, static_cast<long long>(std::sqrt(perTile)));
    return static_cast<int>(std::min(cap, 4LL * margin));
}

int chainTileMargin(const GrowArray<ImageMod*>& list, int width, int height, float pixelScale) {
    GrowArray<ImageMod*> flat;
    flattenMods(list, flat);
    const long long limit = std::max(width, height);
    long long margin = 0;
    for (int k = 0; k < flat.numThings && margin < limit; k++)
        margin += std::max(0, flat[k]->getTileMargin(width, height, pixelScale));
    return static_cast<int>(std::min(margin, limit));
}

void ImageModderMulti::render(const GrowArray<ImageMod*>& modList, FlexImage<unsigned char>* picture,
                              int requestTag, int requestContextTag, const FlexImage<unsigned char>* start) {
    busy->wait();
    // The previous threaded request has released busy as its worker's last step.
    joinWorker();
    source = picture;
    startPicture = start;
    GrowArray<ImageMod*> requested;  // the caller may reuse its list at once
    try {
        requested = modList;
        prepare(requested, requestTag, requestContextTag);
    } catch (const std::bad_alloc&) {
        requested.freeArray();
        endFailedRender("not enough memory");
        busy->signal();
        return;
    }
    requested.freeArray();

    if (!threaded) {
        renderTiles(source);
        busy->signal();
        return;
    }
    renderJobSemaphore.wait();
    renderJobSlot = this;
    ThreadObject* job = new ThreadObject(imageModderThreadMain, nullptr, nullptr, priority);
    try {
        // The worker may finish before the assignment below does: a next request on another
        // thread then waits for workerMutex before it joins.
        std::lock_guard<std::mutex> hold(workerMutex);
        worker = std::thread([job] {
            job->runTasks();
            delete job;
        });
    } catch (const std::system_error&) {
        // No thread to be had: render on the requesting thread instead.
        delete job;
        renderJobSlot = nullptr;
        renderJobSemaphore.signal();
        renderTiles(source);
        busy->signal();
    }
}

void ImageModderMulti::joinWorker() {
    std::lock_guard<std::mutex> hold(workerMutex);
    if (worker.joinable()) worker.join();
}

void imageModderThreadMain() {
    ImageModderMulti* renderer = renderJobSlot;
    renderJobSlot = nullptr;
    renderJobSemaphore.signal();
    if (renderer == nullptr) return;
    renderer->renderTiles(renderer->source);
    renderer->busy->signal();
}

void ImageModderMulti::prepare(const GrowArray<ImageMod*>& list, int requestTag,
                               int requestContextTag) {
    LXThreadLockHolder hold(*stateLock);
    callerTag = requestTag;
    contextTag = requestContextTag;
    stageToCache = -1;
    done = false;
    newResult = false;

    GrowArray<ImageMod*> flat;
    flattenMods(list, flat);
    const int n = flat.numThings;

    if (cacheStages) {
        int a = -1;
        for (int k = 0; k < n && k < clones.numThings; k++) {
            if (!flat[k]->equals(*clones[k])) break;
            a = k;
        }
        if (a == -1) {
            cachedStage = -1;
        } else if (a != cachedStage) {
            if (a < n - 1) stageToCache = a;  // never a stage after the last mod
            if (a < cachedStage) cachedStage = -1;
        }
        // Border check: the last border of the old and of the new list.
        ImageMod* oldBorder = nullptr;
        ImageMod* newBorder = nullptr;
        for (int k = clones.numThings - 1; k >= 0 && oldBorder == nullptr; k--)
            if (clones[k]->getModKind() == kModBorder) oldBorder = clones[k];
        for (int k = n - 1; k >= 0 && newBorder == nullptr; k--)
            if (flat[k]->getModKind() == kModBorder) newBorder = flat[k];
        if ((oldBorder == nullptr) != (newBorder == nullptr) ||
            (oldBorder != nullptr && !newBorder->equals(*oldBorder)))
            cachedStage = -1;
        // Size check.
        int W = source != nullptr ? source->width : 0;
        int H = source != nullptr ? source->height : 0;
        if (stageImage == nullptr) {
            cachedStage = -1;
        } else if (stageImage->width != W || stageImage->height != H) {
            cachedStage = -1;
            stageImage->resize(W, H, stageImage->channels);
        }
    } else {
        cachedStage = -1;
    }

    deleteModList(clones);
    mods.freeArray();
    for (int k = 0; k < n; k++) {
        mods.push(flat[k]);
        clones.push(cloneMod(*flat[k]));
    }
    // Stage order: a render starts after the stage it reads and stores a later one, never the
    // result of the last mod.
    VV_ASSERT(cachedStage >= -1 && cachedStage < n);
    VV_ASSERT(stageToCache == -1 || (cachedStage < stageToCache && stageToCache < n - 1));
}

namespace {

// Whether two grids cut their pictures into the same cells.
[[maybe_unused]] bool sameCells(const TileGrid& a, const TileGrid& b) {
    return a.cols == b.cols && a.rows == b.rows && a.tileWidth == b.tileWidth &&
           a.tileHeight == b.tileHeight && a.margin == b.margin;
}

void tileJob(void* user, int claim) {
    auto* renderer = static_cast<ImageModderMulti*>(user);
    renderer->renderTile(renderer->claimOrder.at(claim));
}

}  // namespace

void ImageModderMulti::renderTiles(FlexImage<unsigned char>* picture) {
    {
        LXThreadLockHolder hold(*stateLock);
        failure.clear();
    }
    // Everything a render allocates (stage, grids, tiles, the mods' own tables) may fail; the
    // tile pool brings an exception of any tile back to this thread once no tile runs.
    try {
        runTiles(picture);
    } catch (const std::bad_alloc&) {
        endFailedRender("not enough memory");
    } catch (const std::exception& e) {
        endFailedRender(e.what());
    } catch (...) {
        endFailedRender("an unknown error");
    }
}

void ImageModderMulti::endFailedRender(const char* why) {
    tileMutex = nullptr;
    // The grids may hold tiles of the broken pass: none of it is kept, nor any stage.
    sourceGrid.clear();
    stageStoreGrid.clear();
    stageReadGrid.clear();
    passGrid.clear();
    cachedStage = -1;
    LXThreadLockHolder hold(*stateLock);
    failure = why != nullptr && *why != '\0' ? why : "an unknown error";
    newResult = false;
    done = true;
    cancel = false;
}

std::string ImageModderMulti::lastFailure() {
    LXThreadLockHolder hold(*stateLock);
    return failure;
}

void ImageModderMulti::runTiles(FlexImage<unsigned char>* picture) {
    {
        LXThreadLockHolder hold(*stateLock);
        cancel = false;
    }
    const int W = picture != nullptr ? picture->width : 0;
    const int H = picture != nullptr ? picture->height : 0;
    if (stageToCache != -1) {
        cachedStage = -1;
        int channels = picture != nullptr && picture->channels != 0 ? picture->channels : 3;
        if (stageImage == nullptr) stageImage = new FlexImage<float>;
        if (stageImage->width != W || stageImage->height != H || stageImage->channels != channels ||
            stageImage->data == nullptr)
            stageImage->resize(W, H, channels);
        if (stageImage->data == nullptr && W > 0 && H > 0) throw std::bad_alloc();
        if (picture != nullptr) {
            for (int k = 0; k < 4; k++) stageImage->insets[k] = picture->insets[k];
            stageImage->pixelScale = picture->pixelScale;
        }
    }

    // The margins of the mods that run add up: each reads its margin around what the one before
    // produced. Nothing beyond the picture's larger side is ever needed.
    const float scale = picture != nullptr ? picture->pixelScale : 1.0f;
    const long long limit = std::max(W, H);
    long long margin = 0;
    marginsAfter.numThings = 0;
    for (int k = 0; k < mods.numThings; k++) marginsAfter.push(0);
    for (int k = mods.numThings - 1; k > cachedStage; k--) {
        marginsAfter[k] = static_cast<int>(margin);
        margin += std::max(0, mods[k]->getTileMargin(W, H, scale));
        if (margin > limit) margin = limit;
    }
    renderMargin = static_cast<int>(margin);

    TileShape shape = renderTileShape(W, tileSize, renderMargin);
    if (renderMargin > 0) {
        const int edge = marginTileEdge(W, H, tileSize, renderMargin, tilePoolThreads());
        shape = TileShape{edge, edge};
    }
    sourceGrid.setup(picture, shape, renderMargin, picture == source ? startPicture : nullptr);
    if (stageToCache != -1) stageStoreGrid.setup(stageImage, shape, renderMargin);
    if (cachedStage != -1) stageReadGrid.setup(stageImage, shape, renderMargin);
    // A stage read or stored exists and is cut into the picture's cells.
    VV_ASSERT(cachedStage == -1 || (stageImage != nullptr && sameCells(stageReadGrid, sourceGrid)));
    VV_ASSERT(stageToCache == -1 || (stageImage != nullptr && sameCells(stageStoreGrid, sourceGrid)));

    claimOrder = SpreadOrder();
    if (renderMargin == 0 && sourceGrid.cols == 1 && picture != nullptr)
        claimOrder = SpreadOrder(sourceGrid.cellCount(), static_cast<std::size_t>(W) * picture->channels *
                                                             static_cast<std::size_t>(sourceGrid.tileHeight));

    if (cachedStage != -1 || stageToCache != -1 || !renderInPasses(picture)) {
        renderPasses = 1;
        readGrid = cachedStage != -1 ? &stageReadGrid : &sourceGrid;
        writeGrid = &sourceGrid;
        passFirst = 0;
        passEnd = mods.numThings;
        runPass();
        sourceGrid.flushFinished();
    }
    if (!cacheStages) sourceGrid.clear();

    LXThreadLockHolder hold(*stateLock);
    if (!cancel) {
        newResult = true;
        if (stageToCache != -1) cachedStage = stageToCache;
    }
    done = true;
    cancel = false;
}

void ImageModderMulti::runPass() {
    VV_ASSERT(readGrid != nullptr && writeGrid != nullptr && sameCells(*readGrid, *writeGrid));
    VV_ASSERT(passFirst >= 0 && passFirst <= passEnd && passEnd <= mods.numThings);
    std::mutex gridMutex;
    tileMutex = &gridMutex;
    parallelFor(readGrid->cellCount(), tileJob, this, priority > 0.7f);
    tileMutex = nullptr;
}

// A chain whose margins add up to a large part of the picture gives few tiles, or one, and so
// runs on few threads, however many it has, and each tile reads many times the pixels it writes.
// Such a chain is cut into passes whose margins stay small against the picture (tiles of four
// times the margin, at least two per thread, where the chain allows it), each run over the whole
// picture with the float picture between them: every pixel of a pass's result is
// computed with the full context of that pass's mods, as the tiled render computes every pixel,
// so the bytes are those of the render in one pass.
bool ImageModderMulti::renderInPasses(FlexImage<unsigned char>* picture) {
    const int threads = tilePoolThreads();
    if (picture == nullptr || picture->data == nullptr || threads < 2) return false;
    const int W = picture->width, H = picture->height;
    const long long limit = std::max(W, H);
    const int n = mods.numThings;
    GrowArray<int> margins;
    long long largest = 0;
    int withMargin = 0;
    for (int k = 0; k < n; k++) {
        long long m = std::min<long long>(limit, std::max(0, mods[k]->getTileMargin(W, H, picture->pixelScale)));
        margins.push(static_cast<int>(m));
        largest = std::max(largest, m);
        if (m > 0) withMargin++;
    }
    if (withMargin < 2) return false;
    // Up to this margin one pass cuts tiles of 4m and still has two of them per thread.
    const long long target = std::max<long long>(
        largest, marginTileEdge(W, H, tileSize, static_cast<int>(std::min<long long>(limit, INT_MAX / 8)), threads) / 4);
    GrowArray<int> passEnds;
    long long sum = 0;
    for (int k = 0; k < n; k++) {
        if (sum > 0 && sum + margins[k] > target) {
            passEnds.push(k);
            sum = 0;
        }
        sum += margins[k];
    }
    passEnds.push(n);
    if (passEnds.numThings < 2) return false;

    FlexImage<float> between;
    between.resize(W, H, 3);
    if (between.data == nullptr) return false;
    for (int k = 0; k < 4; k++) between.insets[k] = picture->insets[k];
    between.pixelScale = picture->pixelScale;

    const int wholeMargin = renderMargin;
    int first = 0;
    for (int p = 0; p < passEnds.numThings; p++) {
        if (p > 0) {
            LXThreadLockHolder hold(*stateLock);
            if (cancel) break;
        }
        const int end = passEnds[p];
        long long passMargin = 0;
        for (int k = end - 1; k >= first; k--) {
            marginsAfter[k] = static_cast<int>(passMargin);
            passMargin = std::min(limit, passMargin + margins[k]);
        }
        const int m = static_cast<int>(passMargin);
        const int edge = marginTileEdge(W, H, tileSize, m, threads);
        const TileShape shape{edge, edge};
        const bool firstPass = p == 0, lastPass = p == passEnds.numThings - 1;
        renderMargin = m;
        passGrid.setup(&between, shape, m);
        if (firstPass || lastPass)
            sourceGrid.setup(picture, shape, m, picture == source ? startPicture : nullptr);
        readGrid = firstPass ? &sourceGrid : &passGrid;
        writeGrid = lastPass ? &sourceGrid : &passGrid;
        passFirst = first;
        passEnd = end;
        runPass();
        writeGrid->flushFinished();
        first = end;
    }
    renderPasses = passEnds.numThings;
    renderMargin = wholeMargin;
    passGrid.clear();
    return true;
}

// The grids' bookkeeping (pool, taken flags, parked tiles) changes only under the tile mutex; the
// pixel copies run outside it. That is safe because a tile stores only pixels that no untaken cell
// reads (a cell counts as taken once its copy is complete), and the stores of different cells
// touch different pixels.
void ImageModderMulti::renderTile(int index) {
    TileContext context;
    FlexImage<float>* tile;
    // Tiles read from another picture than the one they are stored into are stored at once.
    const bool elsewhere = readGrid != writeGrid;
    TileGrid& grid = *readGrid;
    TileGrid& target = *writeGrid;
    VV_ASSERT(index >= 0 && index < grid.cellCount());
    {
        std::lock_guard<std::mutex> hold(*tileMutex);
        tile = grid.newTile();
    }
    // Until the tile is handed to a grid, a failure returns it to the pool (the failed render
    // then frees every tile with the grids).
    struct PoolGuard {
        std::mutex* mutex;
        GrowArray<FlexImage<float>*>* pool;
        FlexImage<float>* tile;
        ~PoolGuard() {
            if (tile == nullptr) return;
            std::lock_guard<std::mutex> hold(*mutex);
            TileGrid::recycleTile(*pool, tile);
        }
    } guard{tileMutex, &grid.pool, tile};
    if (tile->data == nullptr) throw std::bad_alloc();
    grid.fillTile(index, tile, &context);
    {
        std::lock_guard<std::mutex> hold(*tileMutex);
        grid.markTaken(index);
    }
    context.tag = contextTag;
    // The part of the tile the write-back reads: its columns and rows with full context.
    const TileSpan columns = grid.columnSpan(grid.cols > 0 ? index % grid.cols : 0);
    const TileSpan rows = grid.rowSpan(grid.cols > 0 ? index / grid.cols : 0);
    const TileRect written{columns.writeFirst - columns.origin, rows.writeFirst - rows.origin,
                           columns.writeEnd - columns.origin, rows.writeEnd - rows.origin};

    for (int k = 0; k < mods.numThings; k++) {
        bool cancelled;
        {
            LXThreadLockHolder hold(*stateLock);
            cancelled = cancel;
        }
        if (cancelled) break;
        if (k <= cachedStage || k < passFirst || k >= passEnd) continue;
        ImageMod* mod = mods[k];
        // What this mod's result must hold: the written part grown by the later mods' margins.
        const int grow = k < marginsAfter.numThings ? marginsAfter[k] : renderMargin;
        context.neededX0 = std::max(0, written.x0 - grow);
        context.neededY0 = std::max(0, written.y0 - grow);
        context.neededX1 = std::min(tile->width, written.x1 + grow);
        context.neededY1 = std::min(tile->height, written.y1 + grow);
        if (mod->enabled) mod->apply(tile, &context);
        // A mod works on the tile in place: the write-back relies on the grid's tile size.
        VV_ASSERT(tile->width == grid.tileWidth && tile->height == grid.tileHeight);
        if (k == stageToCache) stageStoreGrid.storeTile(index, tile);  // the stage is not read now
    }

    if (elsewhere) {
        // The picture stored into is not read in this pass: store at once.
        target.storeTile(index, tile);
        std::lock_guard<std::mutex> hold(*tileMutex);
        guard.tile = nullptr;
        TileGrid::recycleTile(grid.pool, tile);
        return;
    }
    // A tile whose readers have all been taken is stored at once; any other waits, parked as the
    // bytes it will store, so that its float tile goes back to the pool now.
    bool storeNow;
    {
        std::lock_guard<std::mutex> hold(*tileMutex);
        storeNow = target.readersTaken(index);
    }
    PackedTile* packed = nullptr;
    if (storeNow)
        target.storeTile(index, tile);
    else
        packed = target.packTile(index, tile);
    GrowArray<int> cells;
    GrowArray<FlexImage<float>*> finished;
    GrowArray<PackedTile*> finishedPacked;
    {
        std::lock_guard<std::mutex> hold(*tileMutex);
        guard.tile = nullptr;
        if (storeNow || packed != nullptr) {
            if (packed != nullptr) target.holdPacked(index, packed);
            TileGrid::recycleTile(target.pool, tile);
        } else {
            target.holdTile(index, tile);
        }
        target.collectFinished(cells, finished);
        target.collectFinishedPacked(finishedPacked);
    }
    for (int k = 0; k < finishedPacked.numThings; k++) {
        target.storePacked(finishedPacked[k]);
        delete finishedPacked[k];
    }
    if (cells.numThings == 0) return;
    for (int k = 0; k < cells.numThings; k++) target.storeTile(cells[k], finished[k]);
    std::lock_guard<std::mutex> hold(*tileMutex);
    for (int k = 0; k < finished.numThings; k++) TileGrid::recycleTile(target.pool, finished[k]);
}

void ImageModderMulti::clearCache() {
    busy->wait();
    delete stageImage;
    stageImage = nullptr;
    sourceGrid.clear();
    stageStoreGrid.clear();
    stageReadGrid.clear();
    passGrid.clear();
    cachedStage = -1;
    busy->signal();
}

bool ImageModderMulti::takeResult(int* tag) {
    LXThreadLockHolder hold(*stateLock);
    bool had = newResult;
    newResult = false;
    if (had && tag != nullptr) *tag = callerTag;
    return had;
}

bool ImageModderMulti::isDone() {
    LXThreadLockHolder hold(*stateLock);
    return done;
}

void ImageModderMulti::waitUntilDone() {
    while (!isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void ImageModderMulti::cancelAndWait() {
    {
        LXThreadLockHolder hold(*stateLock);
        cancel = true;
        newResult = false;
    }
    waitUntilDone();
}
