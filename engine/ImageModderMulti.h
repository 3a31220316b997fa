// ImageModderMulti: the renderer. Applies an ordered list of mods to an 8-bit picture in place, in
// overlapping 3-channel float tiles run in parallel on the process-wide tile pool, either on the
// requesting thread (inline) or on a worker thread of its own (threaded). It can keep one
// intermediate picture between requests, the stage: the picture after one mod of the list, so that
// a following request whose leading mods are unchanged starts from it.
//
// The renderer applies the caller's own mod objects and keeps clones of them only to compare the
// next request with. The caller keeps the picture and the mods alive and unchanged until the render
// has ended (done), and calls clearCache() before rendering a different picture of the same size.
//
// Callers read and write done, newResult, cancel and callerTag only under stateLock (or through
// takeResult, cancelAndWait and isDone).
#pragma once

#include <mutex>
#include <string>
#include <thread>

#include "engine/FlexImage.h"
#include "engine/GrowArray.h"
#include "engine/ImageMod.h"
#include "engine/TileGrid.h"
#include "base/LXThreadLock.h"
#include "base/LXThreadSemaphore.h"

class ImageModderMulti {
public:
    bool cacheStages;  // keep a stage between requests
    bool threaded;     // run each request on a worker thread
    int tileSize;      // nominal core edge of a tile, before margins
    FlexImage<float>* stageImage = nullptr;  // the stored stage (owned)
    GrowArray<ImageMod*> clones;  // copies of the last request's flattened mods (owned)
    GrowArray<ImageMod*> mods;    // the current request's flattened mods (the caller's)
    int contextTag = 0;     // copied into every tile's context
    int cachedStage = -1;   // index of the last mod whose result stageImage holds; -1 none
    int stageToCache = -1;  // index of the mod after which this render stores its stage; -1 none
    int callerTag = 0;      // the requester's tag, read back with the result
    bool done = true;       // no render is under way
    bool newResult = false; // a finished, uncancelled result waits to be taken
    bool cancel = false;    // cancel request, tested by every tile before every mod
    // Why the last render stopped before its end ("" when it ran through): memory ran out or a
    // mod failed. Its picture is then incomplete and no result is announced.
    std::string failure;
    float priority;         // worker priority 0..1; above 0.7 the tiles run at high priority
    FlexImage<unsigned char>* source = nullptr;  // the picture of the current request
    // The current request's starting pixels when they are not the picture's own (see render).
    const FlexImage<unsigned char>* startPicture = nullptr;
    LXThreadLock* stateLock;      // guards the flags and tags (owned)
    LXThreadSemaphore* busy;      // held from the start of a request to the end of its render
    TileGrid sourceGrid;          // tiles over source
    TileGrid stageStoreGrid;      // grid over stageImage through which a render stores its stage
    TileGrid stageReadGrid;       // grid over stageImage from which a render takes its tiles
    int renderMargin = 0;         // the tile margin of the last render (for tests)
    // The order the render's cells are taken in: spread for strips that read no context, which
    // neither read nor wait for one another; row by row otherwise, so parked tiles go soonest.
    SpreadOrder claimOrder;
    // Per mod of the current render: the sum of the margins of the mods after it (in its pass), by
    // which each tile's needed part after that mod exceeds the part the tile writes back.
    GrowArray<int> marginsAfter;
    // A render whose summed margin leaves fewer tiles than the tile pool has threads runs its mods
    // in passes of smaller margins, each a tiled pass over the whole picture, with the float
    // picture between passes in passImage (freed after the render). The tiles of the running pass
    // come from readGrid and go to writeGrid (the same grid: stored once no reader is left), and
    // it applies the mods [passFirst, passEnd).
    TileGrid passGrid;
    TileGrid* readGrid = nullptr;
    TileGrid* writeGrid = nullptr;
    int passFirst = 0;
    int passEnd = 0;
    int renderPasses = 0;  // passes of the last render (for tests)

    ImageModderMulti(bool cacheStages, bool threaded, int tileSize, float priority);
    // Waits for a running render to end and joins the worker, then frees clones, stage, lock,
    // semaphore and every tile.
    ~ImageModderMulti();
    ImageModderMulti(const ImageModderMulti&) = delete;
    ImageModderMulti& operator=(const ImageModderMulti&) = delete;

    // Starts a render of the list over the picture, in place. Blocks first until the renderer is
    // free. Inline: returns when the picture is finished. Threaded: returns once the worker has
    // been started; the end shows through done and newResult.
    // With a start (a 3-channel picture of the picture's size, kept alive and unchanged like the
    // picture) the render reads its pixels from the start instead: the picture's own pixels are
    // not read, every one of them is written, and a 4-channel picture gets an opaque alpha. The
    // result is that of rendering a copy of the start in place. A start of another size or
    // channel count is not used.
    void render(const GrowArray<ImageMod*>& modList, FlexImage<unsigned char>* picture, int callerTag,
                int contextTag, const FlexImage<unsigned char>* start = nullptr);
    // Waits until the renderer is free, then drops the stage and the grids' tiles.
    void clearCache();

    // The caller side of the flags, each under stateLock.
    // Takes a waiting result: true (and the request's tag in *tag) when there was one.
    bool takeResult(int* tag);
    // Sets cancel, drops a waiting result, then polls done every 0.02 s until it is true.
    void cancelAndWait();
    bool isDone();
    // Polls done every 0.02 s until it is true.
    void waitUntilDone();
    // Why the last render failed, "" when it did not (see failure).
    std::string lastFailure();

    // Internal steps, public for the worker and for tests.
    void prepare(const GrowArray<ImageMod*>& list, int callerTag, int contextTag);
    // Never throws: a render that fails (memory running out in a tile, say) ends with failure set.
    void renderTiles(FlexImage<unsigned char>* picture);
    void renderTile(int index);

private:
    void joinWorker();
    // Runs the tiles of the pass set up in readGrid, writeGrid, passFirst and passEnd.
    void runPass();
    // The render in passes, when it applies (see passGrid); false, with the picture untouched,
    // when it does not or the picture between passes cannot be allocated.
    bool renderInPasses(FlexImage<unsigned char>* picture);
    void runTiles(FlexImage<unsigned char>* picture);
    void endFailedRender(const char* why);

    std::thread worker;               // the last threaded request's worker (joined before the next)
    std::mutex workerMutex;           // guards worker: its start and its join may be on two threads
    std::mutex* tileMutex = nullptr;  // the grids' mutex of the running tiled pass
};

// Flattens a mod list: a compound whose first variable is exactly 1.0 is replaced by its flattened
// sub-mods when enabled and dropped when disabled; every other mod is appended as it is.
void flattenMods(const GrowArray<ImageMod*>& list, GrowArray<ImageMod*>& output);

// The nominal tile of a render over a picture of the given width. Mods that read no context
// cannot tell a tile's shape, so a render without margin cuts strips of whole rows of about
// tileSize x tileSize pixels: their rows are contiguous in the picture, and a tile's fill and
// write-back stream instead of hopping a picture row per tile row. Any other render uses square
// tiles of tileSize.
TileShape renderTileShape(int width, int tileSize, int margin);

// The square tile edge of a render (or pass) with that margin on that many threads: tileSize, or
// for a margin over a quarter of it four times the margin (a tile then reads at most 2.25 times
// the pixels it writes), but no larger than the edge that still cuts two tiles per thread.
int marginTileEdge(int width, int height, int tileSize, int margin, int threads);

// The tile margin a render of the list over a width x height picture of the given pixel scale
// uses (no stage): the sum of its flattened mods' margins, at most the picture's larger side.
int chainTileMargin(const GrowArray<ImageMod*>& list, int width, int height, float pixelScale);

// The render-job hand-off, created before the program's entry runs and never destroyed. Count 1 at
// start. A threaded render request waits on it, leaves its renderer in renderJobSlot and starts the
// worker, which takes the renderer from the slot, resets the slot and signals.
extern LXThreadSemaphore& renderJobSemaphore;
// Null at start; written only while renderJobSemaphore is held (see above).
extern ImageModderMulti* renderJobSlot;

// The worker's function: takes the renderer from renderJobSlot, resets the slot, signals
// renderJobSemaphore, runs the renderer's tiled pass and releases its busy semaphore.
void imageModderThreadMain();
