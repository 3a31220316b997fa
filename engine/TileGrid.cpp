/*
 * Cuts a picture into overlapping float tiles and writes the finished ones back over the same
 * picture. Each setup overload ends in setupGeometry, which fixes tile counts and edges and works
 * out which cells read the pixels that a given cell stores. A tile is then filled and its cell
 * marked taken; once processed it is stored at once, or parked as floats or as bytes. Parked
 * results leave their cells when readersTaken says that no untaken cell still needs the old pixels
 * beneath them. That rule rests on takenFlags and the wait ranges, so a cell must be filled before
 * it is marked.
 */
#include "engine/TileGrid.h"

#include <cstring>

#include <algorithm>
#include <cmath>

#include "base/DebugAssert.h"
#include "engine/PixelRuns.h"

namespace {

// A tile's rows of a picture are short runs far apart, which the processor's own prefetching
// follows poorly: the run a few rows ahead is asked for while this one is converted. Whole rows
// (a strip as wide as the picture) are one stream, and need none of it.
constexpr int kPrefetchRows = 2;

// Asks for one cache hint per 64 bytes of the run, so a run of 256 three-byte pixels (768 bytes)
// gets 12. The two branches differ in the read/write argument alone, which the builtin requires to
// be a compile-time constant.
void prefetchRun(const unsigned char* first, int bytes, bool forWriting) {
    for (int b = 0; b < bytes; b += 64) {
        if (forWriting)
            __builtin_prefetch(first + b, 1, 3);
        else
            __builtin_prefetch(first + b, 0, 3);
    }
}

// Number of tiles along one axis: ceil(extent / tileSize) in single precision, but never so many
// that a core would be smaller than the margin.
int tileCount(int extent, int tileSize, int m) {
    // For extent 1000 and tileSize 256 this gives 4. A margin of 300 then lowers it to 1000 / 300
    // = 3, whose cores of 334 are no smaller than the margin.
    int n = static_cast<int>(std::ceil(static_cast<float>(extent) / static_cast<float>(tileSize)));
    if (m > 0) n = std::min(n, std::max(1, extent / m));
    // An extent of at least one pixel still needs a tile, and the callers divide by this count.
    return std::max(n, 1);
}

// Tile edge along one axis, margins included.
int tileEdge(int extent, int count, int m) {
    // Rounding up makes count cores cover the extent: 1000 over 4 tiles gives a core of 250 and,
    // with a margin of 16, an edge of 282. The sum is taken in 64 bits so that a huge margin
    // cannot overflow before the cap to the extent.
    long long core = static_cast<long long>(
        std::ceil(static_cast<float>(extent) / static_cast<float>(count)));
    return static_cast<int>(std::min<long long>(extent, core + 2LL * m));
}

// Places one tile without regard to its neighbours. With extent 1000, edge 282 and margin 16 the
// core is 250: tile 1 has its core at 250, starts at 234 and reads up to 516. Tile 3 would start
// at 734 and end at 1016, past the picture, so it moves back to 718 and keeps its lead, which
// makes its first written position 734.
TileSpan baseSpan(int index, int tileEdgeSize, int extent, int m) {
    TileSpan s;
    // This can be negative when the edge was capped to the extent. That does no harm, since such
    // an axis has a single tile and index 0 gives a core start of 0 whatever the core is.
    int core = tileEdgeSize - 2 * m;
    long long coreStart = static_cast<long long>(index) * core;
    s.lead = coreStart >= m ? m : 0;
    long long x0 = coreStart - s.lead;
    // Shifting the tile back, not shortening it, keeps all tiles the same size, so that one pool
    // serves every cell. There is no picture beyond its end, hence no trim there.
    if (x0 + tileEdgeSize >= extent) {
        x0 = extent - tileEdgeSize;
        s.trail = 0;
    } else {
        s.trail = m;
    }
    s.origin = static_cast<int>(x0);
    s.readEnd = s.origin + tileEdgeSize;
    s.writeFirst = s.origin + s.lead;
    s.writeEnd = s.readEnd - s.trail;
    // Provisional: axisSpan lowers it when the next tile starts writing earlier.
    s.storeEnd = s.writeEnd;
    return s;
}

// Settles who stores pixels that two tiles could both write: the later tile wins. In the example
// of baseSpan, tile 2 could write [500, 750) but tile 3 begins at 734, so tile 2 stores [500,
// 734). A stored part may even be empty: extent 10, 4 tiles, edge 5 and margin 1 put both tile 2
// and tile 3 at origin 5, and tile 2 stores [6, 6).
TileSpan axisSpan(int index, int count, int tileEdgeSize, int extent, int m) {
    TileSpan s = baseSpan(index, tileEdgeSize, extent, m);
    if (index + 1 < count) s.storeEnd = std::min(s.writeEnd, baseSpan(index + 1, tileEdgeSize, extent, m).writeFirst);
    return s;
}

// For every line i of tiles: the first and last line whose read span overlaps i's stored span.
void waitRanges(int count, int tileEdgeSize, int extent, int m, GrowArray<int>& first,
                GrowArray<int>& last) {
    // Emptied first because setup may run again on the same grid; with a count of 0 both arrays
    // stay empty.
    first.freeArray();
    last.freeArray();
    for (int i = 0; i < count; i++) {
        TileSpan w = axisSpan(i, count, tileEdgeSize, extent, m);
        int lo = i, hi = i;
        for (int j = 0; j < count; j++) {
            TileSpan r = baseSpan(j, tileEdgeSize, extent, m);
            // Both spans are half-open, so spans that merely touch do not count as overlapping.
            // With extent 1000, edge 282 and margin 16, tile 1 stores [250, 500); tile 0 reads up
            // to 282 and tile 2 from 484, so its range is 0 to 2.
            if (r.origin < w.storeEnd && w.writeFirst < r.readEnd) {
                lo = std::min(lo, j);
                hi = std::max(hi, j);
            }
        }
        first.push(lo);
        last.push(hi);
    }
}

// The geometry of one axis of count tiles of edge `edge` over `extent` with margin m: every
// tile lies inside the picture, takes no margin or the whole margin on each side, and the stored
// parts of the tiles follow one another without gap or overlap from 0 to the extent, so every
// pixel is written back exactly once.
void checkAxis(int count, int edge, int extent, int m) {
    VV_ASSERT(count >= 1 && edge >= 1 && edge <= extent && m >= 0);
    int stored = 0;  // end of the stored part of the tiles before
    for (int i = 0; i < count; i++) {
        const TileSpan s = axisSpan(i, count, edge, extent, m);
        VV_ASSERT(s.origin >= 0 && s.readEnd == s.origin + edge && s.readEnd <= extent);
        VV_ASSERT((s.lead == 0 || s.lead == m) && (s.trail == 0 || s.trail == m));
        VV_ASSERT(s.writeFirst == s.origin + s.lead && s.writeEnd == s.readEnd - s.trail);
        // Starting exactly where the tile before stopped rules out both gaps and double writes; an
        // empty stored part is allowed.
        VV_ASSERT(s.writeFirst == stored && s.storeEnd >= s.writeFirst && s.storeEnd <= s.writeEnd);
        stored = s.storeEnd;
    }
    VV_ASSERT(stored == extent);
}

}  // namespace

// The setup overloads set one picture pointer and clear the other, so at most one of the two
// counts. Without a picture the size is 0, which leads to a grid with no cells.
int TileGrid::pictureWidth() const {
    return image != nullptr ? image->width : floatImage != nullptr ? floatImage->width : 0;
}

int TileGrid::pictureHeight() const {
    return image != nullptr ? image->height : floatImage != nullptr ? floatImage->height : 0;
}

TileSpan TileGrid::columnSpan(int c) const { return axisSpan(c, cols, tileWidth, pictureWidth(), margin); }

TileSpan TileGrid::rowSpan(int r) const { return axisSpan(r, rows, tileHeight, pictureHeight(), margin); }

void TileGrid::setup(FlexImage<unsigned char>* picture, int tileSize, int tileMargin) {
    setup(picture, tileSize, tileMargin, nullptr);
}

void TileGrid::setup(FlexImage<unsigned char>* picture, int tileSize, int tileMargin,
                     const FlexImage<unsigned char>* start) {
    setup(picture, TileShape{tileSize, tileSize}, tileMargin, start);
}

void TileGrid::setup(FlexImage<float>* picture, int tileSize, int tileMargin) {
    setup(picture, TileShape{tileSize, tileSize}, tileMargin);
}

void TileGrid::setup(FlexImage<unsigned char>* picture, TileShape shape, int tileMargin,
                     const FlexImage<unsigned char>* start) {
    image = picture;
    floatImage = nullptr;
    // A start that fails this test is dropped silently: tiles are then filled from the picture
    // itself, and parked results have to wait for their readers again.
    const bool fits = picture != nullptr && start != nullptr && start->data != nullptr && start->channels == 3 &&
                      start->width == picture->width && start->height == picture->height;
    startImage = fits ? start : nullptr;
    setupGeometry(picture != nullptr ? picture->width : 0, picture != nullptr ? picture->height : 0, shape,
                  tileMargin);
}

// Clearing startImage matters when a grid used for an 8-bit picture is set up again: readersTaken
// would otherwise let tiles overwrite float pixels that other cells have yet to read.
void TileGrid::setup(FlexImage<float>* picture, TileShape shape, int tileMargin) {
    floatImage = picture;
    image = nullptr;
    startImage = nullptr;
    setupGeometry(picture != nullptr ? picture->width : 0, picture != nullptr ? picture->height : 0, shape,
                  tileMargin);
}

// Works out the counts first, then the edges from the counts, then reduces an axis to one tile
// where the edge came out as the whole extent. The cell arrays and wait ranges depend on the final
// counts and so come last.
void TileGrid::setupGeometry(int width, int height, TileShape shape, int tileMargin) {
    const int edgeX = std::max(shape.width, 1), edgeY = std::max(shape.height, 1);
    margin = std::max(tileMargin, 0);
    if (width <= 0 || height <= 0) {
        cols = rows = 0;
        tileWidth = tileHeight = 0;
    } else {
        cols = tileCount(width, edgeX, margin);
        rows = tileCount(height, edgeY, margin);
        tileWidth = tileEdge(width, cols, margin);
        tileHeight = tileEdge(height, rows, margin);
        // Margins can stretch a tile over the whole axis: width 100, tile size 60 and margin 30
        // give 2 tiles with an edge of 50 + 60, capped to 100. Both would cover the same pixels,
        // so one is enough.
        if (tileWidth == width) cols = 1;
        if (tileHeight == height) rows = 1;
    }
    // The arrays hold bare pointers, so what they own must be deleted before they are emptied.
    // Pooled tiles survive, even when the new tile size differs; newTile resizes them on reuse.
    for (int i = 0; i < heldTiles.numThings; i++) delete heldTiles[i];
    for (int i = 0; i < heldPacked.numThings; i++) delete heldPacked[i];
    heldTiles.freeArray();
    heldPacked.freeArray();
    takenFlags.freeArray();
    for (int i = 0; i < cols * rows; i++) {
        heldTiles.push(nullptr);
        heldPacked.push(nullptr);
        takenFlags.push(0);
    }
    waitRanges(cols, tileWidth, width, margin, colWaitFirst, colWaitLast);
    waitRanges(rows, tileHeight, height, margin, rowWaitFirst, rowWaitLast);
    // The check walks every tile of both axes, so builds without debug asserts leave it out at
    // compile time. An empty grid is skipped because checkAxis demands at least one tile.
    if constexpr (kDebugAsserts) {
        if (cols > 0) {
            checkAxis(cols, tileWidth, width, margin);
            checkAxis(rows, tileHeight, height, margin);
        }
    }
}

// Filling comes before marking. Once the flag is set, a neighbour's parked result may be written
// over pixels this cell reads, so a caller that runs the steps separately must keep the same
// order.
FlexImage<float>* TileGrid::takeTile(int index, TileContext* context) {
    FlexImage<float>* tile = newTile();
    fillTile(index, tile, context);
    markTaken(index);
    return tile;
}

// A pooled tile of the right size keeps the samples of its last use, so the caller has to fill it
// before reading it.
FlexImage<float>* TileGrid::newTile() {
    FlexImage<float>* tile;
    if (pool.numThings > 0) {
        tile = pool[--pool.numThings];
        if (tile->width != tileWidth || tile->height != tileHeight || tile->data == nullptr)
            tile->resize(tileWidth, tileHeight, 3);
    } else {
        tile = new FlexImage<float>(tileWidth, tileHeight, 3);
    }
    return tile;
}

void TileGrid::fillTile(int index, FlexImage<float>* tile, TileContext* context) const {
    VV_ASSERT(index >= 0 && index < cellCount());
    // Cells are numbered row by row: with 4 columns, index 6 is column 2 of row 1.
    const int c = cols > 0 ? index % cols : 0;
    const int r = cols > 0 ? index / cols : 0;
    const int x0 = columnSpan(c).origin;
    const int y0 = rowSpan(r).origin;
    const int W = pictureWidth(), H = pictureHeight();
    // The start picture takes precedence as the source of pixels, while insets and pixelScale
    // below still come from the picture being cut.
    const FlexImage<unsigned char>* bytes = startImage != nullptr ? startImage : image;
    if ((bytes != nullptr || floatImage != nullptr) && tile->data != nullptr) {
        const int tc = tile->channels;
        const int pc = bytes != nullptr ? bytes->channels : floatImage->channels;
        const int n = std::min(tc, pc);
        // Clips the run to the picture. For x0 = -3 the first tile column copied would be 3; tile
        // pixels outside the picture are left untouched.
        const int xFirst = std::max(0, -x0), xEnd = std::min(tile->width, W - x0);
        for (int y = 0; y < tile->height; y++) {
            const int py = y0 + y;
            if (py < 0 || py >= H || xFirst >= xEnd) continue;
            float* out = tile->data + (static_cast<size_t>(y) * tile->width + xFirst) * tc;
            // Computed in size_t, since rows times width times channels can exceed an int for a
            // large picture.
            const size_t at = (static_cast<size_t>(py) * W + x0 + xFirst) * pc;
            const int count = xEnd - xFirst;
            if (bytes != nullptr) {
                const unsigned char* in = bytes->data + at;
                // A run as wide as the picture needs no hints. The two row tests keep the hinted
                // address inside both the tile's rows and the picture.
                if (count < W && y + kPrefetchRows < tile->height && py + kPrefetchRows < H)
                    prefetchRun(in + static_cast<size_t>(kPrefetchRows) * W * pc, count * pc, false);
                // With equal channel counts the run is converted as one flat series of samples.
                // Otherwise the first min(tc, pc) channels are copied, and further tile channels
                // keep what they held.
                if (tc == pc) {
                    bytesToFloats(in, out, count * tc);
                } else if (tc == 3 && pc == 4) {
                    rgbaToRgbFloats(in, out, count);
                } else {
                    for (int x = 0; x < count; x++)
                        for (int k = 0; k < n; k++) out[x * tc + k] = static_cast<float>(in[x * pc + k]);
                }
            } else {
                const float* in = floatImage->data + at;
                if (tc == pc) {
                    std::copy(in, in + count * tc, out);
                } else {
                    for (int x = 0; x < count; x++)
                        for (int k = 0; k < n; k++) out[x * tc + k] = in[x * pc + k];
                }
            }
        }
    }
    // The tag and the needed rectangle are not written here, so a context reused from another tile
    // carries its old values unless the caller resets them.
    if (context != nullptr) {
        context->pictureWidth = W;
        context->pictureHeight = H;
        context->tileX = x0;
        context->tileY = y0;
        const int* insets = image != nullptr ? image->insets
                            : floatImage != nullptr ? floatImage->insets : nullptr;
        for (int k = 0; k < 4; k++) context->insets[k] = insets != nullptr ? insets[k] : 0;
        context->pixelScale = image != nullptr ? image->pixelScale
                              : floatImage != nullptr ? floatImage->pixelScale : 1.0f;
    }
}

// Call this only after the cell's pixels have been read. Flags beyond the array are added as 0, so
// that cells skipped over count as not yet taken.
void TileGrid::markTaken(int index) {
    if (index < 0) return;
    while (takenFlags.numThings <= index) takenFlags.push(0);
    takenFlags[index] = 1;
}

void TileGrid::storeTile(int index, const FlexImage<float>* tile) const {
    VV_ASSERT(index >= 0 && index < cellCount());
    const int c = cols > 0 ? index % cols : 0;
    const int r = cols > 0 ? index / cols : 0;
    const TileSpan cs = columnSpan(c), rs = rowSpan(r);
    // The right and bottom trims reach back to storeEnd, not just to the margin. Tile 0 of a
    // 1000-pixel axis with edge 282 and margin 16 has a margin trim of 16 but stores up to 250, so
    // 282 - 250 = 32 columns are skipped.
    const int trims[4] = {cs.lead, cs.readEnd - cs.storeEnd, rs.lead, rs.readEnd - rs.storeEnd};
    if (image != nullptr) {
        copyTileToImage(image, tile, cs.origin, rs.origin, trims, startImage != nullptr);
        return;
    }
    // Float pictures take the samples unchanged, with no saturation or truncation.
    if (floatImage == nullptr || floatImage->data == nullptr || tile->data == nullptr) return;
    const int W = floatImage->width, H = floatImage->height, pc = floatImage->channels;
    const int tc = tile->channels, n = std::min(tc, pc);
    const int xFirst = std::max(trims[0], -cs.origin);
    const int xEnd = std::min(tile->width - trims[1], W - cs.origin);
    for (int y = trims[2]; y < tile->height - trims[3]; y++) {
        const int py = rs.origin + y;
        if (py < 0 || py >= H) continue;
        for (int x = xFirst; x < xEnd; x++) {
            const float* in = tile->data + (static_cast<size_t>(y) * tile->width + x) * tc;
            float* out = floatImage->data + (static_cast<size_t>(py) * W + cs.origin + x) * pc;
            for (int k = 0; k < n; k++) out[k] = in[k];
        }
    }
}

void copyTileToImage(FlexImage<unsigned char>* picture, const FlexImage<float>* tile, int x0, int y0,
                     const int* trims, bool opaque) {
    if (picture == nullptr || tile == nullptr || picture->data == nullptr || tile->data == nullptr)
        return;
    int left = 0, right = 0, top = 0, bottom = 0;
    if (trims != nullptr) {
        left = trims[0];
        right = trims[1];
        top = trims[2];
        bottom = trims[3];
    }
    const int W = picture->width, H = picture->height, pc = picture->channels;
    const int tc = tile->channels, n = std::min(tc, pc);
    // The trim and the picture's left edge both set a lower bound, and the larger one holds: a
    // trim of 2 at x0 = -5 starts at tile column 5.
    const int xFirst = std::max(left, -x0);
    const int xEnd = std::min(tile->width - right, W - x0);
    if (xFirst >= xEnd) return;
    for (int y = top; y < tile->height - bottom; y++) {
        const int py = y0 + y;
        if (py < 0 || py >= H) continue;
        const float* in = tile->data + (static_cast<size_t>(y) * tile->width + xFirst) * tc;
        unsigned char* out = picture->data + (static_cast<size_t>(py) * W + x0 + xFirst) * pc;
        const int count = xEnd - xFirst;
        // The hint is for writing here, as the picture is the destination; the row limit stops at
        // the trimmed bottom, below which nothing is written.
        if (count < W && y + kPrefetchRows < tile->height - bottom && py + kPrefetchRows < H)
            prefetchRun(out + static_cast<size_t>(kPrefetchRows) * W * pc, count * pc, true);
        if (tc == pc) {
            floatsToBytes(in, out, count * tc);
        } else if (tc == 3 && pc == 4) {
            rgbFloatsToRgba(in, out, count, opaque);
        } else {
            for (int x = 0; x < count; x++) {
                for (int k = 0; k < n; k++) out[x * pc + k] = saturateSampleToByte(in[x * tc + k]);
                if (opaque && pc == 4 && tc < 4) out[x * 4 + 3] = 255;
            }
        }
    }
}

// Converts while the float tile is still at hand, so that the tile can be reused while the bytes
// wait. The result carries its own picture position, so storePacked needs no cell index. The
// caller owns it until it goes to holdPacked.
PackedTile* TileGrid::packTile(int index, const FlexImage<float>* tile) const {
    VV_ASSERT(index >= 0 && index < cellCount());
    if (image == nullptr || image->data == nullptr || tile == nullptr || tile->data == nullptr) return nullptr;
    const int c = cols > 0 ? index % cols : 0;
    const int r = cols > 0 ? index / cols : 0;
    const TileSpan cs = columnSpan(c), rs = rowSpan(r);
    // The same part copyTileToImage writes: trimmed, then clipped to the picture.
    const int W = image->width, H = image->height;
    const int tc = tile->channels, n = std::min(tc, image->channels);
    const int xFirst = std::max(cs.lead, -cs.origin);
    const int xEnd = std::min(tile->width - (cs.readEnd - cs.storeEnd), W - cs.origin);
    const int yFirst = std::max(rs.lead, -rs.origin);
    const int yEnd = std::min(tile->height - (rs.readEnd - rs.storeEnd), H - rs.origin);
    // Covers tiles whose stored part is empty because the next tile starts writing at the same
    // position.
    if (xFirst >= xEnd || yFirst >= yEnd || n < 1) return nullptr;
    auto* packed = new PackedTile;
    packed->x = cs.origin + xFirst;
    packed->y = rs.origin + yFirst;
    packed->pixels.resize(xEnd - xFirst, yEnd - yFirst, n);
    // No pixel memory also gives null, so a null result does not by itself mean that the cell had
    // nothing to store.
    if (packed->pixels.data == nullptr) {
        delete packed;
        return nullptr;
    }
    const int count = xEnd - xFirst;
    for (int y = yFirst; y < yEnd; y++) {
        const float* in = tile->data + (static_cast<size_t>(y) * tile->width + xFirst) * tc;
        // Packed rows follow one another without padding, count * n bytes each; storePacked relies
        // on the same stride.
        unsigned char* out = packed->pixels.data + static_cast<size_t>(y - yFirst) * count * n;
        if (tc == n) {
            floatsToBytes(in, out, count * n);
        } else {
            for (int x = 0; x < count; x++)
                for (int k = 0; k < n; k++) out[x * n + k] = saturateSampleToByte(in[x * tc + k]);
        }
    }
    return packed;
}

// Takes ownership in every case: bytes for a cell that does not exist are deleted, not handed
// back.
void TileGrid::holdPacked(int index, PackedTile* packed) {
    if (index < 0 || index >= heldPacked.numThings) {
        delete packed;
        return;
    }
    // Parking the same pointer again must not free the bytes that are about to stay in the cell.
    if (heldPacked[index] != packed) delete heldPacked[index];
    heldPacked[index] = packed;
}

// Does no clipping of its own. It relies on packTile having clipped the part to the picture, so
// the picture must keep its size between packing and storing.
void TileGrid::storePacked(const PackedTile* packed) const {
    if (packed == nullptr || image == nullptr || image->data == nullptr) return;
    const int W = image->width, pc = image->channels, n = packed->pixels.channels;
    const int w = packed->pixels.width;
    for (int y = 0; y < packed->pixels.height; y++) {
        const unsigned char* in = packed->pixels.data + static_cast<size_t>(y) * w * n;
        unsigned char* out = image->data + (static_cast<size_t>(packed->y + y) * W + packed->x) * pc;
        if (n == pc) {
            std::memcpy(out, in, static_cast<size_t>(w) * n);
        } else if (n == 3 && pc == 4) {
            rgbToRgba(in, out, static_cast<size_t>(w), false);
        } else {
            for (int x = 0; x < w; x++)
                for (int k = 0; k < n; k++) out[x * pc + k] = in[x * n + k];
        }
    }
}

void TileGrid::collectFinishedPacked(GrowArray<PackedTile*>& packed) {
    for (int i = 0; i < heldPacked.numThings; i++) {
        if (heldPacked[i] == nullptr || !readersTaken(i)) continue;
        packed.push(heldPacked[i]);
        // Emptying the cell hands ownership to the list, so a later call, setup or clear will not
        // touch these bytes again.
        heldPacked[i] = nullptr;
    }
}

// A tile for a cell outside the grid goes to the pool, so the caller gives it up either way.
void TileGrid::holdTile(int index, FlexImage<float>* tile) {
    if (index < 0 || index >= heldTiles.numThings) {
        recycleTile(pool, tile);
        return;
    }
    if (heldTiles[index] != nullptr && heldTiles[index] != tile) recycleTile(pool, heldTiles[index]);
    heldTiles[index] = tile;
}

// Checks the block of cells formed by the column range and the row range of this cell. With column
// range 0 to 2 and row range 0 to 1, six flags must be set. The block includes the cell itself,
// and one untaken cell in it is enough to hold the result back.
bool TileGrid::readersTaken(int index) const {
    if (cols <= 0 || startImage != nullptr) return true;  // no tile reads the picture itself
    VV_ASSERT(index >= 0 && index < cellCount());
    int c = index % cols, r = index / cols;
    for (int rr = rowWaitFirst[r]; rr <= rowWaitLast[r]; rr++)
        for (int cc = colWaitFirst[c]; cc <= colWaitLast[c]; cc++)
            if (takenFlags[rr * cols + cc] == 0) return false;
    return true;
}

// Appends to both lists in step, so cells[k] belongs to tiles[k]. Cells whose readers are not all
// taken keep their tile for a later call.
void TileGrid::collectFinished(GrowArray<int>& cells, GrowArray<FlexImage<float>*>& tiles) {
    for (int i = 0; i < heldTiles.numThings; i++) {
        FlexImage<float>* tile = heldTiles[i];
        if (tile == nullptr || !readersTaken(i)) continue;
        cells.push(i);
        tiles.push(tile);
        heldTiles[i] = nullptr;
    }
}

// Does for float tiles and packed bytes what a caller of the two collect methods does by hand.
// Float tiles return to the pool, whereas packed parts are deleted, as they are made anew for each
// cell.
void TileGrid::flushFinished() {
    GrowArray<int> cells;
    GrowArray<FlexImage<float>*> tiles;
    collectFinished(cells, tiles);
    for (int k = 0; k < cells.numThings; k++) {
        storeTile(cells[k], tiles[k]);
        recycleTile(pool, tiles[k]);
    }
    GrowArray<PackedTile*> packed;
    collectFinishedPacked(packed);
    for (int k = 0; k < packed.numThings; k++) {
        storePacked(packed[k]);
        delete packed[k];
    }
}

void TileGrid::recycleTile(GrowArray<FlexImage<float>*>& toPool, FlexImage<float>* tile) {
    if (tile == nullptr) return;
    // A tile pooled twice would be handed out by newTile for two cells at once, and clear would
    // delete it twice.
    addPointerOnce(toPool, tile);
}

// Frees what the grid owns; the pictures are not owned and stay. Calling it again is harmless
// because the arrays are empty by then, but the cells come back only with the next setup.
void TileGrid::clear() {
    for (int i = 0; i < heldTiles.numThings; i++) delete heldTiles[i];
    for (int i = 0; i < heldPacked.numThings; i++) delete heldPacked[i];
    heldPacked.freeArray();
    for (int i = 0; i < pool.numThings; i++) delete pool[i];
    heldTiles.freeArray();
    takenFlags.freeArray();
    pool.freeArray();
}
