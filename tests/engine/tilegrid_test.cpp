// Tile geometry, write-back order and the 8-bit write-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "engine/TileGrid.h"
#include "testsupport/Pictures.h"

namespace {

FlexImage<unsigned char>* makePicture(int w, int h, int channels, unsigned char value) {
    auto* p = new FlexImage<unsigned char>(w, h, channels);
    testsupport::fillSamples(*p, value);
    return p;
}

struct ColumnRow {
    int origin, lead, trail, writeFirst, writeLast, storeLast;
};

TEST(TileGrid, WorkedExampleW1000Tile256Margin10) {
    FlexImage<unsigned char> picture(1000, 40, 3);
    TileGrid grid;
    grid.setup(&picture, 256, 10);
    EXPECT_EQ(grid.cols, 4);
    EXPECT_EQ(grid.tileWidth, 270);
    EXPECT_EQ(grid.tileWidth - 2 * grid.margin, 250);  // core width
    EXPECT_EQ(grid.rows, 1);                           // 40 rows: one tile spans them
    const ColumnRow expected[] = {
        // origin, left margin taken, right trim, first and last column with full context (the
        // written part), last column stored: where two written parts overlap (250..259,
        // 740..749), the first tile stores the shared columns
        {0, 0, 10, 0, 259, 249},
        {240, 10, 10, 250, 499, 499},
        {490, 10, 10, 500, 749, 739},
        {730, 10, 0, 740, 999, 999},  // 740 + 270 reaches past 1000: shifted to end at the edge
    };
    for (int c = 0; c < 4; c++) {
        SCOPED_TRACE(c);
        TileSpan s = grid.columnSpan(c);
        EXPECT_EQ(s.origin, expected[c].origin);
        EXPECT_EQ(s.lead, expected[c].lead);
        EXPECT_EQ(s.trail, expected[c].trail);
        EXPECT_EQ(s.writeFirst, expected[c].writeFirst);
        EXPECT_EQ(s.writeEnd - 1, expected[c].writeLast);
        EXPECT_EQ(s.storeEnd - 1, expected[c].storeLast);
    }
    // Small margin: the wait block of every column is itself and its direct neighbours.
    const int waitFirst[] = {0, 0, 1, 2}, waitLast[] = {1, 2, 3, 3};
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(grid.colWaitFirst[c], waitFirst[c]);
        EXPECT_EQ(grid.colWaitLast[c], waitLast[c]);
    }
}

TEST(TileGrid, OneColumnOrRowWhenATileSpansThePicture) {
    struct Case {
        int w, h, tile, margin, cols, rows, tileW, tileH;
    } cases[] = {
        {200, 100, 256, 10, 1, 1, 200, 100},  // picture no larger than the tile
        {256, 256, 256, 0, 1, 1, 256, 256},
        {300, 300, 256, 100, 1, 1, 300, 300},  // 150 + 200 > 300: the tile is as wide as the picture
        {1000, 10, 256, 5, 4, 1, 260, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.w);
        FlexImage<unsigned char> picture(k.w, k.h, 3);
        TileGrid grid;
        grid.setup(&picture, k.tile, k.margin);
        EXPECT_EQ(grid.cols, k.cols);
        EXPECT_EQ(grid.rows, k.rows);
        EXPECT_EQ(grid.tileWidth, k.tileW);
        EXPECT_EQ(grid.tileHeight, k.tileH);
        if (k.cols == 1) {
            TileSpan s = grid.columnSpan(0);
            EXPECT_EQ(s.writeFirst, 0);
            EXPECT_EQ(s.writeEnd, k.w);  // written back whole
        }
    }
}

TEST(TileGrid, CoreNeverSmallerThanTheMargin) {
    // Thumbnail tiles of 100 with a margin of 150: the grid uses 6 columns of core 167 instead of
    // 10 of core 100, so column 1 takes its full left margin.
    FlexImage<unsigned char> picture(1000, 10, 3);
    TileGrid grid;
    grid.setup(&picture, 100, 150);
    EXPECT_EQ(grid.cols, 6);
    EXPECT_EQ(grid.tileWidth, 167 + 300);
    for (int c = 1; c < grid.cols; c++) EXPECT_EQ(grid.columnSpan(c).lead, 150) << c;
}

TEST(TileGrid, WaitBlockReachesBeyondNeighboursWhereTheyAreNotEnough) {
    // W 300, tile 100, margin 50: column 0 has full context up to 149, but the shifted column 2
    // reads from 100, so column 0 stores only up to 99 and column 1 (which column 2 reads) waits
    // for column 2.
    {
        FlexImage<unsigned char> picture(300, 10, 3);
        TileGrid grid;
        grid.setup(&picture, 100, 50);
        ASSERT_EQ(grid.cols, 3);
        EXPECT_EQ(grid.columnSpan(0).writeEnd, 150);
        EXPECT_EQ(grid.columnSpan(0).storeEnd, 100);
        EXPECT_EQ(grid.columnSpan(2).origin, 100);
        EXPECT_EQ(grid.columnSpan(2).writeFirst, 150);
        EXPECT_EQ(grid.colWaitLast[0], 1);
        EXPECT_EQ(grid.colWaitLast[1], 2);
    }
    // W 1001, tile 256, margin 125: column 1 stores 251..501 and the shifted column 3 reads
    // 500..1000: column 1 waits for column 3, two cells away.
    {
        FlexImage<unsigned char> picture(1001, 10, 3);
        TileGrid grid;
        grid.setup(&picture, 256, 125);
        ASSERT_EQ(grid.cols, 4);
        EXPECT_EQ(grid.columnSpan(1).storeEnd, 502);
        EXPECT_EQ(grid.columnSpan(3).origin, 500);
        EXPECT_EQ(grid.colWaitLast[1], 3);
    }
}

// Geometry invariants over many sizes: tiles inside the picture, cores not below the margin, every
// pixel stored by exactly one tile and with its full context (or the picture's edge), and wait
// blocks that hold exactly the columns whose reads overlap the stores.
TEST(TileGrid, GeometryPropertiesOverManySizes) {
    const int tiles[] = {1, 7, 16, 50, 64, 100, 128, 256};
    const int margins[] = {0, 1, 3, 10, 25, 50, 64, 99, 125, 130, 150, 300};
    for (int W = 1; W <= 1100; W += (W < 40 ? 1 : 37)) {
        for (int tile : tiles) {
            for (int m : margins) {
                FlexImage<unsigned char> picture;
                picture.width = W;  // geometry only: no buffer needed
                picture.height = 1;
                picture.channels = 3;
                TileGrid grid;
                grid.setup(&picture, tile, m);
                SCOPED_TRACE(testing::Message() << "W " << W << " tile " << tile << " m " << m);
                ASSERT_GE(grid.cols, 1);
                ASSERT_LE(grid.tileWidth, W);
                if (grid.cols > 1) {
                    ASSERT_GE(grid.tileWidth - 2 * m, m);
                }
                std::vector<int> writes(W, 0);
                for (int c = 0; c < grid.cols; c++) {
                    TileSpan s = grid.columnSpan(c);
                    ASSERT_GE(s.origin, 0);
                    ASSERT_LE(s.readEnd, W);
                    ASSERT_LE(s.storeEnd, s.writeEnd);
                    for (int p = s.writeFirst; p < s.storeEnd; p++) {
                        writes[p]++;
                        ASSERT_TRUE(p - m >= s.origin || s.origin == 0) << "left context at " << p;
                        ASSERT_TRUE(p + m < s.readEnd || s.readEnd == W) << "right context at " << p;
                    }
                    int lo = c, hi = c;
                    for (int j = 0; j < grid.cols; j++) {
                        TileSpan r = grid.columnSpan(j);
                        if (r.origin < s.storeEnd && s.writeFirst < r.readEnd) {
                            lo = std::min(lo, j);
                            hi = std::max(hi, j);
                        }
                    }
                    ASSERT_EQ(grid.colWaitFirst[c], lo);
                    ASSERT_EQ(grid.colWaitLast[c], hi);
                    for (int j = lo; j <= hi; j++) {  // the block holds no column that is not a reader
                        TileSpan r = grid.columnSpan(j);
                        ASSERT_TRUE(j == c || (r.origin < s.storeEnd && s.writeFirst < r.readEnd));
                    }
                }
                // Every pixel is stored by exactly one tile.
                for (int p = 0; p < W; p++) ASSERT_EQ(writes[p], 1) << "pixel " << p;
            }
        }
    }
}

// Drives a grid the way a render does (take, process, hold, flush) in the given order, with a
// "mod" that turns every sample from 10 to 200, and checks that no take ever sees a written pixel.
// With `packed`, finished tiles are parked as their bytes. Returns false at the first violation.
bool takesSeeOnlyOriginalPixels(int W, int H, int tile, int m, const std::vector<int>& order,
                                bool packed = false) {
    FlexImage<unsigned char>* picture = makePicture(W, H, 3, 10);
    TileGrid grid;
    grid.setup(picture, tile, m);
    bool clean = true;
    for (int index : order) {
        FlexImage<float>* t = grid.takeTile(index, nullptr);
        for (size_t k = 0; k < t->sampleCount(); k++)
            if (t->data[k] != 10.0f) clean = false;
        std::fill(t->data, t->data + t->sampleCount(), 200.0f);
        if (packed) {
            grid.holdPacked(index, grid.packTile(index, t));
            TileGrid::recycleTile(grid.pool, t);
        } else {
            grid.holdTile(index, t);
        }
        grid.flushFinished();
    }
    grid.flushFinished();
    for (size_t k = 0; k < picture->sampleCount(); k++)
        if (picture->data[k] != 200) clean = false;  // every pixel written back
    delete picture;
    return clean;
}

TEST(TileGrid, NoTileIsWrittenWhileAReaderIsUntakenInRandomOrders) {
    struct Size {
        int w, h, tile, m;
    } sizes[] = {
        {300, 300, 100, 50},  {1001, 40, 256, 125}, {1000, 30, 256, 130}, {1000, 20, 100, 150},
        {97, 61, 16, 7},      {128, 64, 16, 8},     {64, 64, 16, 16},     {250, 250, 30, 29},
        {33, 200, 10, 4},     {500, 500, 64, 0},    {77, 77, 8, 20},      {640, 48, 50, 60},
    };
    std::mt19937 random(1234);
    for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " tile " << s.tile << " m " << s.m);
        FlexImage<unsigned char> probe;
        probe.width = s.w;
        probe.height = s.h;
        TileGrid geometry;
        geometry.setup(&probe, s.tile, s.m);
        std::vector<int> order(geometry.cellCount());
        for (int i = 0; i < geometry.cellCount(); i++) order[i] = i;
        for (int round = 0; round < 20; round++) {
            std::shuffle(order.begin(), order.end(), random);
            ASSERT_TRUE(takesSeeOnlyOriginalPixels(s.w, s.h, s.tile, s.m, order));
            ASSERT_TRUE(takesSeeOnlyOriginalPixels(s.w, s.h, s.tile, s.m, order, true)) << "parked as bytes";
        }
    }
}

TEST(TileGrid, NoTileIsWrittenWhileAReaderIsUntakenOverManySizes) {
    // Every (width, tile, margin) of a wide range, in a random order and in the order that
    // takes the last column first (the shifted tile reaches furthest back).
    std::mt19937 random(99);
    const int tiles[] = {7, 16, 50, 100, 256};
    const int margins[] = {0, 1, 10, 33, 50, 99, 125, 130, 150};
    for (int W = 1; W <= 1100; W += (W < 30 ? 1 : 29)) {
        for (int tile : tiles) {
            for (int m : margins) {
                SCOPED_TRACE(testing::Message() << "W " << W << " tile " << tile << " m " << m);
                FlexImage<unsigned char> probe;
                probe.width = W;
                probe.height = 3;
                TileGrid geometry;
                geometry.setup(&probe, tile, m);
                std::vector<int> order(geometry.cellCount());
                for (int i = 0; i < geometry.cellCount(); i++) order[i] = i;
                std::shuffle(order.begin(), order.end(), random);
                ASSERT_TRUE(takesSeeOnlyOriginalPixels(W, 3, tile, m, order));
                std::reverse(order.begin(), order.end());
                ASSERT_TRUE(takesSeeOnlyOriginalPixels(W, 3, tile, m, order));
                std::sort(order.begin(), order.end(), std::greater<int>());
                ASSERT_TRUE(takesSeeOnlyOriginalPixels(W, 3, tile, m, order));
            }
        }
    }
}

TEST(TileGrid, NoTileIsWrittenWhileAReaderIsUntakenInAdversarialOrders) {
    // For every cell: take all others first (each flushing as soon as it may), then that cell;
    // also row-major, reverse and column-major orders.
    struct Size {
        int w, h, tile, m;
    } sizes[] = {{300, 300, 100, 50}, {1001, 60, 256, 125}, {1000, 40, 256, 130},
                 {1000, 30, 100, 150}, {90, 90, 20, 9}, {120, 50, 16, 30}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " tile " << s.tile << " m " << s.m);
        FlexImage<unsigned char> probe;
        probe.width = s.w;
        probe.height = s.h;
        TileGrid geometry;
        geometry.setup(&probe, s.tile, s.m);
        const int n = geometry.cellCount();
        std::vector<int> order;
        for (int last = 0; last < n; last++) {
            order.clear();
            for (int i = 0; i < n; i++)
                if (i != last) order.push_back(i);
            order.push_back(last);
            ASSERT_TRUE(takesSeeOnlyOriginalPixels(s.w, s.h, s.tile, s.m, order)) << "last " << last;
        }
        order.clear();
        for (int i = 0; i < n; i++) order.push_back(i);
        ASSERT_TRUE(takesSeeOnlyOriginalPixels(s.w, s.h, s.tile, s.m, order));
        std::reverse(order.begin(), order.end());
        ASSERT_TRUE(takesSeeOnlyOriginalPixels(s.w, s.h, s.tile, s.m, order));
        order.clear();
        for (int c = 0; c < geometry.cols; c++)
            for (int r = 0; r < geometry.rows; r++) order.push_back(r * geometry.cols + c);
        ASSERT_TRUE(takesSeeOnlyOriginalPixels(s.w, s.h, s.tile, s.m, order));
    }
}

TEST(TileGrid, ParkedUntilTheNeighboursAreTaken) {
    // 3 x 3 cells with a small margin: the centre waits for all eight neighbours, a corner for
    // three; a grid of one cell writes back at once.
    FlexImage<unsigned char>* picture = makePicture(300, 300, 3, 10);
    TileGrid grid;
    grid.setup(picture, 100, 5);
    ASSERT_EQ(grid.cellCount(), 9);
    FlexImage<float>* centre = grid.takeTile(4, nullptr);
    grid.holdTile(4, centre);
    const int others[] = {0, 1, 2, 3, 5, 6, 7};
    for (int i : others) {
        grid.holdTile(i, grid.takeTile(i, nullptr));
        grid.flushFinished();
        EXPECT_NE(grid.heldTiles[4], nullptr) << "after " << i;
    }
    EXPECT_EQ(grid.heldTiles[0], nullptr);  // corner 0 needs 0, 1, 3, 4: all taken
    grid.holdTile(8, grid.takeTile(8, nullptr));
    grid.flushFinished();
    for (int i = 0; i < 9; i++) EXPECT_EQ(grid.heldTiles[i], nullptr);
    EXPECT_GE(grid.pool.numThings, 1);  // written tiles are recycled (and reused by later takes)
    delete picture;

    FlexImage<unsigned char>* small = makePicture(50, 40, 3, 10);
    TileGrid one;
    one.setup(small, 256, 10);
    FlexImage<float>* t = one.takeTile(0, nullptr);
    std::fill(t->data, t->data + t->sampleCount(), 77.0f);
    one.holdTile(0, t);
    one.flushFinished();
    EXPECT_EQ(one.heldTiles[0], nullptr);
    EXPECT_EQ(small->data[0], 77);
    delete small;
}

TEST(TileGrid, TakeFillsTheContextAndPoolsReuseTiles) {
    FlexImage<unsigned char>* picture = makePicture(1000, 600, 4, 10);
    picture->insets[0] = 1;
    picture->insets[1] = 2;
    picture->insets[2] = 3;
    picture->insets[3] = 4;
    picture->pixelScale = 2.0f;
    TileGrid grid;
    grid.setup(picture, 256, 10);
    TileContext context;
    context.tag = 42;
    FlexImage<float>* t = grid.takeTile(grid.cols + 3, &context);  // row 1, last column
    EXPECT_EQ(t->channels, 3);
    EXPECT_EQ(context.tag, 42);  // left to the caller
    EXPECT_EQ(context.pictureWidth, 1000);
    EXPECT_EQ(context.pictureHeight, 600);
    EXPECT_EQ(context.tileX, 730);
    EXPECT_EQ(context.tileY, grid.rowSpan(1).origin);
    EXPECT_EQ(context.insets[0], 1);
    EXPECT_EQ(context.insets[3], 4);
    EXPECT_EQ(context.pixelScale, 2.0f);
    TileGrid::recycleTile(grid.pool, t);
    TileGrid::recycleTile(grid.pool, t);  // once only
    EXPECT_EQ(grid.pool.numThings, 1);
    EXPECT_EQ(grid.takeTile(0, nullptr), t);  // reused from the pool
    // A pooled tile of another size is resized when the next render's tiles differ.
    grid.holdTile(0, t);
    grid.holdTile(0, t);  // holding the same tile again keeps it parked
    EXPECT_EQ(grid.heldTiles[0], t);
    grid.setup(picture, 100, 3);  // deletes the parked tile
    EXPECT_EQ(grid.pool.numThings, 0);
    delete picture;
}

TEST(TileGrid, FourChannelPicturesKeepTheirAlpha) {
    FlexImage<unsigned char>* picture = makePicture(40, 30, 4, 10);
    for (size_t i = 0; i < size_t(40 * 30); i++) picture->data[i * 4 + 3] = 7;
    TileGrid grid;
    grid.setup(picture, 16, 2);
    for (int i = 0; i < grid.cellCount(); i++) {
        FlexImage<float>* t = grid.takeTile(i, nullptr);
        std::fill(t->data, t->data + t->sampleCount(), 99.0f);
        grid.holdTile(i, t);
        grid.flushFinished();
    }
    for (size_t i = 0; i < size_t(40 * 30); i++) {
        ASSERT_EQ(picture->data[i * 4], 99);
        ASSERT_EQ(picture->data[i * 4 + 2], 99);
        ASSERT_EQ(picture->data[i * 4 + 3], 7);
    }
    delete picture;

    FlexImage<float> stage(20, 20, 4);  // a new 4-channel float picture has alpha 255.0
    TileGrid floats;
    floats.setup(&stage, 8, 1);
    for (int i = 0; i < floats.cellCount(); i++) {
        FlexImage<float>* t = floats.takeTile(i, nullptr);
        std::fill(t->data, t->data + t->sampleCount(), 12.5f);
        floats.storeTile(i, t);
        TileGrid::recycleTile(floats.pool, t);
    }
    for (int i = 0; i < 400; i++) {
        ASSERT_EQ(stage.data[i * 4 + 1], 12.5f);
        ASSERT_EQ(stage.data[i * 4 + 3], 255.0f);
    }
}

// A tile parked as bytes stores exactly what storing the float tile stores, edge tiles and
// hostile samples included, into 3- and 4-channel pictures (alpha kept).
TEST(TileGrid, PackedTilesStoreWhatTheirTilesStore) {
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), -3.0f, 255.5f, 1e30f, 0.99f};
    for (int channels : {3, 4}) {
        for (int m : {0, 3, 9}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, margin " << m);
            FlexImage<unsigned char>* direct = makePicture(53, 37, channels, 77);
            FlexImage<unsigned char>* parked = makePicture(53, 37, channels, 77);
            TileGrid a, b;
            a.setup(direct, 16, m);
            b.setup(parked, 16, m);
            ASSERT_EQ(a.cellCount(), b.cellCount());
            for (int i = 0; i < a.cellCount(); i++) {
                FlexImage<float>* t = a.takeTile(i, nullptr);
                for (size_t k = 0; k < t->sampleCount(); k++)
                    t->data[k] = k % 11 == 0 ? specials[(k / 11) % 7] : static_cast<float>((k * 37 + i) % 300) - 20.5f;
                a.storeTile(i, t);
                PackedTile* p = b.packTile(i, t);
                ASSERT_NE(p, nullptr);
                b.storePacked(p);
                delete p;
                TileGrid::recycleTile(a.pool, t);
            }
            EXPECT_TRUE(std::equal(direct->data, direct->data + direct->sampleCount(), parked->data));
            delete direct;
            delete parked;
        }
    }
}

TEST(TileGrid, WriteBackSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float in;
        unsigned char out;
    } cases[] = {{254.9f, 254}, {-0.5f, 0}, {0.99f, 0},   {128.5f, 128}, {255.0f, 255},
                 {255.5f, 255}, {300.0f, 255}, {1e30f, 255}, {inf, 255},   {-inf, 0},
                 {-1e30f, 0},   {nan, 0},      {0.0f, 0},    {1.0f, 1}};
    const int n = sizeof(cases) / sizeof(cases[0]);
    // Every case at many positions of a long row, so that both the bulk and the tail of the
    // conversion meet it.
    const int width = 37;
    FlexImage<float> tile(width, 1, 3);
    for (int i = 0; i < width * 3; i++) tile.data[i] = cases[i % n].in;
    FlexImage<unsigned char> picture(width, 1, 3);
    copyTileToImage(&picture, &tile, 0, 0, nullptr);
    for (int i = 0; i < width * 3; i++) EXPECT_EQ(picture.data[i], cases[i % n].out) << i << ": " << cases[i % n].in;
    // The same into a 4-channel picture (alpha untouched).
    FlexImage<unsigned char> four(width, 1, 4);
    copyTileToImage(&four, &tile, 0, 0, nullptr);
    for (int i = 0; i < width; i++) {
        for (int k = 0; k < 3; k++) EXPECT_EQ(four.data[i * 4 + k], cases[(i * 3 + k) % n].out);
        EXPECT_EQ(four.data[i * 4 + 3], 255);
    }
    // Trims and positions outside the picture are skipped.
    FlexImage<unsigned char> target(4, 1, 3);
    std::fill(target.data, target.data + 12, 1);
    FlexImage<float> two(3, 1, 3);
    std::fill(two.data, two.data + 9, 50.0f);
    const int trims[4] = {1, 0, 0, 0};
    copyTileToImage(&target, &two, 2, 0, trims);  // writes tile column 1 at x 3, column 2 beyond
    EXPECT_EQ(target.data[2 * 3], 1);
    EXPECT_EQ(target.data[3 * 3], 50);
}

}  // namespace
