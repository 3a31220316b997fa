// TileGrid: cuts one picture (8-bit or float) into overlapping 3-channel float tiles with a margin
// of context on each side, writes their cores back, keeps finished tiles until no tile that still
// has to read their pixels is left, and recycles tiles through a pool.
//
// Geometry along one axis (the same for columns and rows), with m the margin:
//   core = tileWidth - 2m; nominal core start of column c = c x core; the tile takes a left margin
//   of m when that start is at least m, else 0; origin x0 = core start - left margin; a tile that
//   reaches the picture's right edge (x0 + tileWidth >= W) is shifted to end there and takes no
//   right trim, every other one trims m on the right. A tile reads [x0, x0 + tileWidth) and writes
//   [x0 + left margin, x0 + tileWidth - right trim).
// The grid never lets a core be smaller than the margin: it uses fewer, larger tiles instead, so
// every tile after the first takes its full margin.
//
// The operations are not thread-safe; a renderer calls them under its own tile mutex.
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowArray.h"
#include "engine/TileContext.h"

// The span of one column (or row) of tiles along its axis, in picture coordinates.
struct TileSpan {
    int origin = 0;     // first picture position the tile covers (x0)
    int lead = 0;       // margin taken before the core (left or top)
    int trail = 0;      // trim after the core (right or bottom)
    int readEnd = 0;    // one past the last position the tile covers
    int writeFirst = 0; // first position with full context (written back)
    int writeEnd = 0;   // one past the last position with full context
    int storeEnd = 0;   // one past the last position this tile stores: writeEnd, or the next
                        // tile's writeFirst when that is smaller
};

// The stored part of a finished tile of an 8-bit picture, already converted as the write-back
// converts: a parked tile held as bytes takes an eighth or less of its float tile's memory.
struct PackedTile {
    int x = 0, y = 0;                  // picture position of the first byte pixel
    FlexImage<unsigned char> pixels;   // min(tile, picture) channels per pixel
};

// The nominal edges of a grid's tiles before margins: square tiles, or strips of whole rows.
struct TileShape {
    int width = 0;
    int height = 0;
};

struct TileGrid {
    FlexImage<float>* floatImage = nullptr;       // the float picture cut, or null (not owned)
    FlexImage<unsigned char>* image = nullptr;    // the 8-bit picture cut, or null (not owned)
    // Where tiles of an 8-bit picture are filled from when not the picture itself: a 3-channel
    // picture of its size (not owned). The picture is then only written, with an opaque alpha.
    const FlexImage<unsigned char>* startImage = nullptr;
    int margin = 0;       // pixels of context on each side of a core
    int tileWidth = 0;    // margins included
    int tileHeight = 0;
    int cols = 0;
    int rows = 0;
    GrowArray<FlexImage<float>*> heldTiles;  // per cell: a finished tile waiting for write-back
    GrowArray<PackedTile*> heldPacked;       // per cell: the same, held as bytes (owned)
    GrowArray<char> takenFlags;              // per cell: 1 once its tile has been taken
    GrowArray<FlexImage<float>*> pool;       // spare tiles
    // Per column (row): the first and last column (row) whose tiles read pixels that this column
    // (row) stores. A parked tile is written back once every cell in that block is taken.
    GrowArray<int> colWaitFirst, colWaitLast, rowWaitFirst, rowWaitLast;

    TileGrid() = default;
    TileGrid(const TileGrid&) = delete;
    TileGrid& operator=(const TileGrid&) = delete;
    ~TileGrid() { clear(); }

    // Geometry for a new render over the picture. Parked tiles are deleted, the cell arrays rebuilt;
    // the pool keeps its tiles. A tile size below 1 counts as 1; a negative margin as 0.
    void setup(FlexImage<unsigned char>* picture, int tileSize, int tileMargin);
    // The same, with the tiles filled from start (see startImage); a start that is not a 3-channel
    // picture of the picture's size with pixels is not used.
    void setup(FlexImage<unsigned char>* picture, int tileSize, int tileMargin,
               const FlexImage<unsigned char>* start);
    void setup(FlexImage<float>* picture, int tileSize, int tileMargin);
    // The same with tiles of the given shape: each axis is cut as the square grid cuts it with
    // that edge.
    void setup(FlexImage<unsigned char>* picture, TileShape shape, int tileMargin,
               const FlexImage<unsigned char>* start);
    void setup(FlexImage<float>* picture, TileShape shape, int tileMargin);

    int cellCount() const { return cols * rows; }
    int pictureWidth() const;
    int pictureHeight() const;
    TileSpan columnSpan(int c) const;
    TileSpan rowSpan(int r) const;

    // The tile of cell index, filled from the picture (the caller owns it until it is held or
    // recycled). With a context: picture size, tile origin, insets and pixel scale are filled in;
    // the tag is left to the caller. Marks the cell as taken. The same as newTile, fillTile and
    // markTaken in turn.
    FlexImage<float>* takeTile(int index, TileContext* context);
    // A tile of the grid's size from the pool, or a new one.
    FlexImage<float>* newTile();
    // Copies the cell's pixels from the picture into the tile and fills the context. Reads only
    // the picture: may run outside the grid's lock, since no tile stores pixels that an untaken
    // cell reads.
    void fillTile(int index, FlexImage<float>* tile, TileContext* context) const;
    void markTaken(int index);
    // Writes the tile's stored part into the grid's picture at once (8-bit pictures with
    // saturation, see copyTileToImage). Stores of different cells touch different pixels.
    void storeTile(int index, const FlexImage<float>* tile) const;
    // Parks the tile in its cell; a tile already parked there goes to the pool.
    void holdTile(int index, FlexImage<float>* tile);
    // The tile's stored part as bytes, for an 8-bit picture (null for a float picture or an empty
    // part). Reads only the tile: may run outside the grid's lock.
    PackedTile* packTile(int index, const FlexImage<float>* tile) const;
    // Parks packed bytes in their cell (the grid owns them; bytes parked there before are freed).
    void holdPacked(int index, PackedTile* packed);
    // Writes packed bytes into the picture.
    void storePacked(const PackedTile* packed) const;
    // Takes every parked packed part whose readers have all been taken out of its cell; the
    // caller stores and deletes them.
    void collectFinishedPacked(GrowArray<PackedTile*>& packed);
    // Writes back and recycles every parked tile whose readers have all been taken.
    void flushFinished();
    // Takes every parked tile whose readers have all been taken out of its cell, appending cell
    // and tile to the lists; the caller stores and recycles them (the stores outside the lock).
    void collectFinished(GrowArray<int>& cells, GrowArray<FlexImage<float>*>& tiles);
    // True when the cell's parked tile may be written back now.
    bool readersTaken(int index) const;
    // Returns a tile to a pool unless the pool already holds it.
    static void recycleTile(GrowArray<FlexImage<float>*>& toPool, FlexImage<float>* tile);
    // Deletes every parked and pooled tile and empties the arrays; the geometry stays.
    void clear();

private:
    void setupGeometry(int width, int height, TileShape shape, int tileMargin);
};

// The 8-bit write-back of a float tile at picture position (x0, y0). trims: left, right, top,
// bottom tile columns and rows to skip, or null for none. Positions outside the picture are
// skipped; min(tile channels, picture channels) samples per pixel. Each sample saturates:
// NaN and values below 0 give 0, values above 255 give 255, others are truncated toward zero.
// A fourth picture channel the tile lacks is kept, or set to 255 when opaque.
void copyTileToImage(FlexImage<unsigned char>* picture, const FlexImage<float>* tile, int x0, int y0,
                     const int* trims, bool opaque = false);

// The conversion of one sample at write-back.
inline unsigned char saturateSampleToByte(float v) {
    float c = v > 0.0f ? v : 0.0f;  // NaN and negatives give 0
    c = c < 255.0f ? c : 255.0f;
    return static_cast<unsigned char>(static_cast<int>(c));
}
