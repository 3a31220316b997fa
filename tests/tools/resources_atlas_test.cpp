// Checks of the generated interface images: every rectangle the pages cut from the atlases lies
// inside its atlas, holds a picture, is framed by a transparent gutter, overlaps no other one (but
// for the two bars that share their pixels), stretches cleanly where it is stretched, and differs
// from its pressed twin. The single images have the sizes the layout derives.

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/gen_resources/atlas_rects.h"

namespace {

using namespace atlas;

const std::string kResources = std::string(VV_BINARY_DIR) + "/resources/";

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // straight alpha, first row at the top
    const uint8_t* at(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
    bool sameColor(int x0, int y0, int x1, int y1) const {
        const uint8_t* a = at(x0, y0);
        const uint8_t* b = at(x1, y1);
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
    }
};

bool readPng(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = (int)image.width;
    out.height = (int)image.height;
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    bool ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

const Picture& picture(const std::string& name) {
    static std::map<std::string, std::unique_ptr<Picture>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        auto p = std::make_unique<Picture>();
        if (!readPng(kResources + name, *p)) p->width = p->height = 0;
        it = cache.emplace(name, std::move(p)).first;
    }
    return *it->second;
}

// The one pair of rectangles that share pixels by design.
bool overlapAllowed(const Rect& a, const Rect& b) {
    std::string n1 = a.name, n2 = b.name;
    return (n1 == "topBar" && n2 == "bottomBar") || (n1 == "bottomBar" && n2 == "topBar");
}

// Top-down image rows of a rectangle.
int topRow(const Picture& p, const Rect& r) { return p.height - r.y - r.h; }

bool inside(const Picture& p, const Rect& r, int x, int row) {
    int top = topRow(p, r);
    return x >= r.x && x < r.x + r.w && row >= top && row < top + r.h;
}

struct AtlasSize {
    const char* file;
    int width, height;
};

TEST(ResourcesAtlas, FilesHaveTheirSizes) {
    for (AtlasSize s : {AtlasSize{A1, 1024, 1024}, AtlasSize{A2, 2048, 512}, AtlasSize{A3, 1024, 1024}}) {
        const Picture& p = picture(s.file);
        EXPECT_EQ(p.width, s.width) << s.file;
        EXPECT_EQ(p.height, s.height) << s.file;
    }
}

// The pages' check of the bottom-up convention: this rectangle covers rows 673 to 762.
TEST(ResourcesAtlas, BottomUpRowsOfTheEdgeShadow) {
    const Picture& p = picture(A1);
    ASSERT_EQ(p.height, 1024);
    const Rect& shadow = rects()[0];
    EXPECT_EQ(topRow(p, shadow), 673);
    EXPECT_EQ(topRow(p, shadow) + shadow.h - 1, 762);
    // Its left column is dark and its right column clear, on every row.
    for (int row = 673; row <= 762; ++row) {
        EXPECT_GT(p.at(761, row)[3], 100) << row;
        EXPECT_LT(p.at(810, row)[3], 10) << row;
    }
}

TEST(ResourcesAtlas, EveryRectangleInsideNonEmptyAndFramedByAGutter) {
    for (const Rect& r : rects()) {
        SCOPED_TRACE(std::string(r.file) + " " + r.name);
        const Picture& p = picture(r.file);
        ASSERT_GT(p.width, 0) << "cannot read " << r.file;
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= p.width && r.y + r.h <= p.height);
        int top = topRow(p, r);

        int opaqueish = 0;
        for (int row = top; row < top + r.h; ++row)
            for (int x = r.x; x < r.x + r.w; ++x) opaqueish += p.at(x, row)[3] > 8;
        EXPECT_GT(opaqueish, r.w * r.h / 50) << "rectangle is (nearly) transparent";

        // The one-pixel ring around it is transparent wherever no other rectangle lies.
        int leaks = 0;
        for (int row = top - 1; row <= top + r.h; ++row) {
            for (int x = r.x - 1; x <= r.x + r.w; ++x) {
                if (x < 0 || row < 0 || x >= p.width || row >= p.height) continue;
                if (inside(p, r, x, row)) continue;
                bool other = false;
                for (const Rect& o : rects())
                    if (&o != &r && std::string(o.file) == r.file && inside(p, o, x, row)) other = true;
                if (!other && p.at(x, row)[3] != 0) ++leaks;
            }
        }
        EXPECT_EQ(leaks, 0) << "gutter pixels that are not transparent";
    }
}

TEST(ResourcesAtlas, NoRectanglesOverlapButTheTwoBars) {
    const auto& t = rects();
    int allowed = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        for (size_t j = i + 1; j < t.size(); ++j) {
            const Rect &a = t[i], &b = t[j];
            if (std::string(a.file) != b.file) continue;
            bool overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
            if (overlap && overlapAllowed(a, b)) {
                ++allowed;
                continue;
            }
            EXPECT_FALSE(overlap) << a.name << " overlaps " << b.name;
        }
    }
    EXPECT_EQ(allowed, 1);
}

TEST(ResourcesAtlas, PressedFramesDifferFromNormalOnes) {
    for (const Rect& r : rects()) {
        if (!r.twin) continue;
        const Rect* twin = nullptr;
        for (const Rect& o : rects())
            if (std::string(o.name) == r.twin) twin = &o;
        ASSERT_NE(twin, nullptr) << r.name;
        ASSERT_EQ(r.w, twin->w) << r.name;
        ASSERT_EQ(r.h, twin->h) << r.name;
        const Picture& p = picture(r.file);
        ASSERT_GT(p.width, 0);
        int differing = 0;
        for (int dy = 0; dy < r.h; ++dy)
            for (int dx = 0; dx < r.w; ++dx)
                differing += !p.sameColor(r.x + dx, topRow(p, r) + dy, twin->x + dx, topRow(p, *twin) + dy);
        EXPECT_GT(differing, r.w * r.h / 10) << r.name << " looks the same as " << r.twin;
    }
}

// What stretches must stay one picture: the middle third of a nine-part frame (cut at thirds, rows
// counted from the region's bottom) and the whole of a stretched plain sprite are constant along
// the stretch.
TEST(ResourcesAtlas, StretchedPartsAreUniformAlongTheStretch) {
    for (const Rect& r : rects()) {
        SCOPED_TRACE(r.name);
        const Picture& p = picture(r.file);
        ASSERT_GT(p.width, 0);
        int top = topRow(p, r);
        int c1 = (int)(r.w * (1.0 / 3.0)), c2 = (int)(r.w * (2.0 / 3.0));
        int r1 = (int)(r.h * (1.0 / 3.0)), r2 = (int)(r.h * (2.0 / 3.0));
        // top-down rows of the middle third: the bottom r1 rows are the region's last ones
        int midTop = top + (r.h - r2), midBottom = top + (r.h - r1);
        auto rowsConstant = [&](int x0, int x1) {  // each row constant over columns x0..x1-1
            for (int row = top; row < top + r.h; ++row)
                for (int x = x0 + 1; x < x1; ++x)
                    if (!p.sameColor(x0, row, x, row)) return false;
            return true;
        };
        auto columnsConstant = [&](int y0, int y1) {  // each column constant over rows y0..y1-1
            for (int x = r.x; x < r.x + r.w; ++x)
                for (int row = y0 + 1; row < y1; ++row)
                    if (!p.sameColor(x, y0, x, row)) return false;
            return true;
        };
        switch (r.use) {
            case Use::Uniform:
                EXPECT_TRUE(rowsConstant(r.x, r.x + r.w) && columnsConstant(top, top + r.h));
                break;
            case Use::StretchX: EXPECT_TRUE(rowsConstant(r.x, r.x + r.w)); break;
            case Use::StretchY: EXPECT_TRUE(columnsConstant(top, top + r.h)); break;
            case Use::NineX: EXPECT_TRUE(rowsConstant(r.x + c1, r.x + c2)); break;
            case Use::NineY: EXPECT_TRUE(columnsConstant(midTop, midBottom)); break;
            case Use::NineXY:
                EXPECT_TRUE(rowsConstant(r.x + c1, r.x + c2));
                EXPECT_TRUE(columnsConstant(midTop, midBottom));
                break;
            default: break;
        }
    }
}

// The bars share rows 722..815 of atlas 1. Outside the shared rows each has its own edge: a light
// line at the bottom bar's top, a dark line at the top bar's bottom.
TEST(ResourcesAtlas, SharedBarsKeepTheirOwnEdges) {
    const Picture& p = picture(A1);
    ASSERT_EQ(p.height, 1024);
    auto lum = [&](int row) {
        const uint8_t* c = p.at(320, row);
        return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
    };
    EXPECT_GT(p.at(320, 699)[3], 200);
    EXPECT_GT(p.at(320, 842)[3], 200);
    EXPECT_GT(lum(699), lum(710) + 10) << "bottom bar's top edge";
    EXPECT_LT(lum(842), lum(830) - 8) << "top bar's bottom edge";
    EXPECT_EQ(p.at(320, 698)[3], 0);
    EXPECT_EQ(p.at(320, 843)[3], 0);
}

// A repeated tile must not show its seams: the step across the wrap is no larger than the steps
// between neighbours inside it.
TEST(ResourcesAtlas, TiledBackgroundsWrapWithoutSeams) {
    struct TileAt {
        const char* file;
        int x, top, size;
    };
    for (TileAt t : {TileAt{A1, 768, 0, 256}, TileAt{"textured_bg_2.png", 0, 0, 256}}) {
        SCOPED_TRACE(t.file);
        const Picture& p = picture(t.file);
        ASSERT_GE(p.width, t.x + t.size);
        auto step = [&](int xa, int ya, int xb, int yb) {
            const uint8_t* a = p.at(t.x + xa, t.top + ya);
            const uint8_t* b = p.at(t.x + xb, t.top + yb);
            return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
        };
        double inner = 0, wrapX = 0, wrapY = 0;
        int n = t.size;
        for (int i = 0; i < n; ++i) {
            inner += step(n / 2, i, n / 2 + 1, i) + step(i, n / 2, i, n / 2 + 1);
            wrapX += step(n - 1, i, 0, i);
            wrapY += step(i, n - 1, i, 0);
        }
        inner /= 2;
        EXPECT_LE(wrapX, inner * 1.5 + n);
        EXPECT_LE(wrapY, inner * 1.5 + n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(p.at(t.x + i, t.top + i)[3], 255);
    }
}

TEST(ResourcesSingleImages, SizesAndWhatShowsThrough) {
    struct Single {
        const char* file;
        int width, height;
    };
    for (Single s : {Single{"preview_thumb_bg.png", 234, 268}, Single{"preview_thumb_bg_high.png", 234, 268},
                     Single{"preview_thumb_bg_sel.png", 234, 268}, Single{"tiny_thumb_bg.png", 180, 196},
                     Single{"slider_title_bg.png", 48, 48}, Single{"textured_bg_2.png", 256, 256},
                     Single{"x_button.png", 1, 1}, Single{"x_button_down.png", 1, 1}}) {
        const Picture& p = picture(s.file);
        EXPECT_EQ(p.width, s.width) << s.file;
        EXPECT_EQ(p.height, s.height) << s.file;
    }
    // The x button is never drawn: fully transparent, so it makes no dead zone over a thumbnail.
    EXPECT_EQ(picture("x_button.png").at(0, 0)[3], 0);
    EXPECT_EQ(picture("x_button_down.png").at(0, 0)[3], 0);

    // Thumbnail frames: an opaque neutral dark centre 200 x 200 at (17, 17), a band for the name
    // below it; the three looks differ.
    const char* frames[3] = {"preview_thumb_bg.png", "preview_thumb_bg_high.png", "preview_thumb_bg_sel.png"};
    for (const char* f : frames) {
        const Picture& p = picture(f);
        ASSERT_EQ(p.width, 234);
        for (int i = 17; i < 217; i += 11) {
            const uint8_t* c = p.at(i, 234 - 1 - i);
            EXPECT_EQ(c[3], 255) << f;
            EXPECT_TRUE(c[0] == c[1] && c[1] == c[2] && c[0] < 60) << f;
        }
    }
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            const Picture &p = picture(frames[a]), &q = picture(frames[b]);
            const uint8_t* x = p.at(3, 117);
            const uint8_t* y = q.at(3, 117);
            EXPECT_FALSE(x[0] == y[0] && x[1] == y[1] && x[2] == y[2]) << frames[a] << " vs " << frames[b];
        }

    // Slider bubble: the 140 x 140 window at (20, 20) is opaque, the pointer below the box is there.
    const Picture& bubble = picture("tiny_thumb_bg.png");
    ASSERT_EQ(bubble.width, 180);
    EXPECT_EQ(bubble.at(90, 90)[3], 255);
    EXPECT_GT(bubble.at(90, 186)[3], 100);
    EXPECT_EQ(bubble.at(10, 190)[3], 0);

    // Bubble title pill: a nine-part frame of the whole image, straight in its middle thirds.
    const Picture& pill = picture("slider_title_bg.png");
    ASSERT_EQ(pill.width, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 17; x < 32; ++x) EXPECT_TRUE(pill.sameColor(16, y, x, y)) << x << "," << y;
    for (int x = 0; x < 48; ++x)
        for (int y = 17; y < 32; ++y) EXPECT_TRUE(pill.sameColor(x, 16, x, y)) << x << "," << y;
}

}  // namespace
