// gen_frames: draws the frame images of the frame borders.
//
//   gen_frames OUTPUT_FOLDER
//
// Writes "<stem>_large.png" and "<stem>_small.png" for every frame into the folder: 8-bit RGBA
// PNG files with straight alpha at the pixel sizes the border list expects. Each frame is opaque
// everywhere outside its opening rectangle (the canvas there holds whatever the resampler left,
// so the frame must cover it) and fully transparent inside, apart from decorations such as rough
// or rounded inner edges that reach a little way into the opening. The "35mm" frame has no
// opening: it is a film-edge overlay that is transparent over most of the picture.
//
// Every design is drawn in units of the image's shorter side, so the small file is the large one
// at a lower resolution. Frames are turned 90 degrees for photos of the other orientation, so no
// design uses text.

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class Design {
    Letterbox,     // cinema bars
    PeelApart,     // instant peel-apart negative edge
    InstantPrint,  // white instant print with a wide strip
    SheetFilm,     // sheet film in a filed carrier, with code notches
    PrintBlack,    // black print bands
    PrintWhite,    // white print bands
    SlideMount,    // white slide mount
    FilmBleed,     // 35 mm film edge overlay with perforations
    MediumFormat,  // black medium-format film gate
    FilmStrip,     // wide film strip with perforations left and right
};

struct FrameSpec {
    const char* stem;
    int largeWidth, largeHeight;
    int smallWidth, smallHeight;
    float insets[4];  // left, right, top, bottom fractions
    Design design;
};

const FrameSpec kFrames[] = {
    {"cinema", 2000, 1600, 900, 720, {0.0f, 0.0f, 0.198f, 0.198f}, Design::Letterbox},
    {"infini_50", 2000, 1500, 900, 675, {0.04f, 0.045f, 0.025f, 0.031f}, Design::PeelApart},
    {"instant", 2000, 1261, 900, 567, {0.07986111f, 0.1796875f, 0.06400551f, 0.06400551f},
     Design::InstantPrint},
    {"wide_cutout", 2000, 1292, 900, 581, {0.025f, 0.023f, 0.0503096f, 0.051857587f},
     Design::SheetFilm},
    {"pv_print_b", 2000, 2000, 640, 640, {0.0f, 0.0f, 0.062f, 0.0725f}, Design::PrintBlack},
    {"pv_print_w", 2000, 2000, 640, 640, {0.0f, 0.0f, 0.062f, 0.0725f}, Design::PrintWhite},
    {"subject_slide", 2000, 1993, 642, 640, {0.156f, 0.152f, 0.25977933f, 0.26379138f},
     Design::SlideMount},
    {"35mm", 2000, 1192, 900, 536, {0.0f, 0.0f, 0.0f, 0.0f}, Design::FilmBleed},
    {"e1005", 2000, 1872, 684, 640, {0.077f, 0.05f, 0.041f, 0.041f}, Design::MediumFormat},
    {"lumiere", 2000, 1297, 900, 584, {0.0955f, 0.0965f, 0.0f, 0.0f}, Design::FilmStrip},
};

// ---- deterministic noise -------------------------------------------------------------------

uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

double hashUnit(int64_t i, uint32_t seed) {
    return hash32(static_cast<uint32_t>(i) * 0x9E3779B1U ^ hash32(seed)) / 4294967295.0;
}

double hashUnit2(int64_t i, int64_t j, uint32_t seed) {
    return hashUnit(i * 73856093LL ^ j * 19349663LL, seed);
}

double smooth(double f) { return f * f * (3.0 - 2.0 * f); }

// Smooth 1-D value noise in 0..1.
double valueNoise(double x, uint32_t seed) {
    double fl = std::floor(x);
    int64_t i = static_cast<int64_t>(fl);
    double f = smooth(x - fl);
    double a = hashUnit(i, seed), b = hashUnit(i + 1, seed);
    return a + (b - a) * f;
}

// Several octaves of value noise, in 0..1.
double fractalNoise(double x, uint32_t seed, int octaves) {
    double sum = 0.0, weight = 1.0, total = 0.0, freq = 1.0;
    for (int k = 0; k < octaves; k++) {
        sum += weight * valueNoise(x * freq, seed + 101U * static_cast<uint32_t>(k));
        total += weight;
        weight *= 0.5;
        freq *= 2.0;
    }
    return sum / total;
}

// Smooth 2-D value noise in 0..1.
double valueNoise2(double x, double y, uint32_t seed) {
    double fx = std::floor(x), fy = std::floor(y);
    int64_t i = static_cast<int64_t>(fx), j = static_cast<int64_t>(fy);
    double u = smooth(x - fx), v = smooth(y - fy);
    double a = hashUnit2(i, j, seed), b = hashUnit2(i + 1, j, seed);
    double c = hashUnit2(i, j + 1, seed), d = hashUnit2(i + 1, j + 1, seed);
    return (a + (b - a) * u) * (1.0 - v) + (c + (d - c) * u) * v;
}

// ---- drawing helpers -----------------------------------------------------------------------

// One image being drawn: the cairo surface and the geometry of its opening.
struct Canvas {
    int width = 0, height = 0;
    double unit = 0.0;  // the shorter side: every design length is a fraction of it
    // The opening as the border geometry places it (fractions times the size).
    double openX0 = 0.0, openX1 = 0.0, openY0 = 0.0, openY1 = 0.0;
    // Whole pixels that lie entirely inside the opening: [pixX0, pixX1) x [pixY0, pixY1).
    int pixX0 = 0, pixX1 = 0, pixY0 = 0, pixY1 = 0;
    bool hasInset[4] = {false, false, false, false};
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

void setColor(cairo_t* cr, double r, double g, double b, double a = 1.0) {
    cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a);
}

void fillAll(Canvas& c, double r, double g, double b) {
    setColor(c.cr, r, g, b);
    cairo_paint(c.cr);
}

// Clears the opening to full transparency, leaving `overlap` pixels of frame on every side that
// has an inset, so that scaling never shows a seam between frame and photo.
void clearOpening(Canvas& c, int overlap) {
    int x0 = c.pixX0 + (c.hasInset[0] ? overlap : 0);
    int x1 = c.pixX1 - (c.hasInset[1] ? overlap : 0);
    int y0 = c.pixY0 + (c.hasInset[2] ? overlap : 0);
    int y1 = c.pixY1 - (c.hasInset[3] ? overlap : 0);
    if (x1 <= x0 || y1 <= y0) return;
    cairo_save(c.cr);
    cairo_set_operator(c.cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(c.cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(c.cr);
    cairo_restore(c.cr);
}

void roundedRectPath(cairo_t* cr, double x0, double y0, double x1, double y1, double radius) {
    radius = std::min(radius, std::min(x1 - x0, y1 - y0) * 0.5);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// How far a rough inner edge reaches into the opening, as fractions of the unit.
struct Roughness {
    double minDepth;   // the edge always covers at least this much
    double maxDepth;   // and never more than this
    double frequency;  // wiggles per unit of edge length
    int octaves;
    uint32_t seed;
};

// Fills the band between the opening's edges (on the sides that have an inset) and an irregular
// contour inside the opening with the current source.
void roughInnerEdge(Canvas& c, const Roughness& rough) {
    cairo_t* cr = c.cr;
    const double u = c.unit;
    const double step = std::max(1.0, u / 600.0);
    auto depth = [&](int side, double along) {
        if (!c.hasInset[side]) return 0.0;
        double n = fractalNoise(along / u * rough.frequency, rough.seed + 7919U * side, rough.octaves);
        return (rough.minDepth + (rough.maxDepth - rough.minDepth) * n) * u;
    };
    const double x0 = c.openX0, x1 = c.openX1, y0 = c.openY0, y1 = c.openY1;
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // Outer edge: the opening grown by two pixels (overlapping the opaque frame).
    cairo_rectangle(cr, x0 - 2, y0 - 2, (x1 - x0) + 4, (y1 - y0) + 4);
    // Inner contour, clockwise: top, right, bottom, left.
    cairo_new_sub_path(cr);
    // Each side runs between the other two sides' depths, so the corners stay covered.
    for (double x = x0 + depth(0, y0); x <= x1 - depth(1, y0); x += step) cairo_line_to(cr, x, y0 + depth(2, x));
    for (double y = y0 + depth(2, x1); y <= y1 - depth(3, x1); y += step) cairo_line_to(cr, x1 - depth(1, y), y);
    for (double x = x1 - depth(1, y1); x >= x0 + depth(0, y1); x -= step) cairo_line_to(cr, x, y1 - depth(3, x));
    for (double y = y1 - depth(3, x0); y >= y0 + depth(2, x0); y -= step) cairo_line_to(cr, x0 + depth(0, y), y);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A soft shadow that falls from the frame's edges into the opening (drawn inside the opening).
void innerShadow(Canvas& c, double width, double strength) {
    cairo_t* cr = c.cr;
    const double w = width * c.unit;
    const double x0 = c.openX0, x1 = c.openX1, y0 = c.openY0, y1 = c.openY1;
    struct Edge {
        int side;
        double ax, ay, bx, by;  // gradient from a (edge) to b (inside)
        double rx, ry, rw, rh;  // the band
    } edges[4] = {
        {0, x0, 0, x0 + w, 0, x0, y0, w, y1 - y0},
        {1, x1, 0, x1 - w, 0, x1 - w, y0, w, y1 - y0},
        {2, 0, y0, 0, y0 + w, x0, y0, x1 - x0, w},
        {3, 0, y1, 0, y1 - w, x0, y1 - w, x1 - x0, w},
    };
    for (const Edge& e : edges) {
        if (!c.hasInset[e.side]) continue;
        cairo_pattern_t* p = cairo_pattern_create_linear(e.ax, e.ay, e.bx, e.by);
        cairo_pattern_add_color_stop_rgba(p, 0.0, 0, 0, 0, strength);
        cairo_pattern_add_color_stop_rgba(p, 0.4, 0, 0, 0, strength * 0.35);
        cairo_pattern_add_color_stop_rgba(p, 1.0, 0, 0, 0, 0.0);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, e.rx, e.ry, e.rw, e.rh);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
}

// Adds grain and a low-frequency mottle to the colour of every pixel with alpha, keeping alpha.
void addTexture(Canvas& c, double grain, double mottle, double mottleScale, uint32_t seed) {
    cairo_surface_flush(c.surface);
    unsigned char* data = cairo_image_surface_get_data(c.surface);
    const int stride = cairo_image_surface_get_stride(c.surface);
    for (int y = 0; y < c.height; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < c.width; x++) {
            uint32_t p = row[x];
            int a = p >> 24;
            if (a == 0) continue;
            double nx = x / c.unit, ny = y / c.unit;
            double delta = grain * (hashUnit2(x, y, seed) - 0.5) * 2.0 +
                           mottle * (valueNoise2(nx * mottleScale, ny * mottleScale, seed + 17U) - 0.5) * 2.0;
            delta *= a / 255.0;  // premultiplied samples
            int ch[3] = {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                         static_cast<int>(p & 255)};
            for (int& v : ch) v = std::clamp(static_cast<int>(std::lround(v + delta)), 0, a);
            row[x] = (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(ch[0]) << 16) |
                     (static_cast<uint32_t>(ch[1]) << 8) | static_cast<uint32_t>(ch[2]);
        }
    }
    cairo_surface_mark_dirty(c.surface);
}

// Makes every pixel that is not wholly inside the opening opaque, compositing it over the given
// colour. The designs already draw an opaque surround; this guards the rule against rounding.
void forceOpaqueSurround(Canvas& c, int r, int g, int b) {
    cairo_surface_flush(c.surface);
    unsigned char* data = cairo_image_surface_get_data(c.surface);
    const int stride = cairo_image_surface_get_stride(c.surface);
    for (int y = 0; y < c.height; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        bool rowInside = y >= c.pixY0 && y < c.pixY1;
        for (int x = 0; x < c.width; x++) {
            if (rowInside && x >= c.pixX0 && x < c.pixX1) continue;
            uint32_t p = row[x];
            int a = p >> 24;
            if (a == 255) continue;
            int k = 255 - a;
            int pr = static_cast<int>((p >> 16) & 255) + (r * k + 127) / 255;
            int pg = static_cast<int>((p >> 8) & 255) + (g * k + 127) / 255;
            int pb = static_cast<int>(p & 255) + (b * k + 127) / 255;
            row[x] = 0xff000000U | (static_cast<uint32_t>(std::min(pr, 255)) << 16) |
                     (static_cast<uint32_t>(std::min(pg, 255)) << 8) |
                     static_cast<uint32_t>(std::min(pb, 255));
        }
    }
    cairo_surface_mark_dirty(c.surface);
}

// ---- the designs ---------------------------------------------------------------------------

int overlapPixels(const Canvas& c) { return std::max(1, static_cast<int>(std::lround(c.unit / 700.0))); }

void drawLetterbox(Canvas& c) {
    fillAll(c, 6, 6, 7);
    clearOpening(c, overlapPixels(c));
    addTexture(c, 1.5, 1.0, 3.0, 11U);
    forceOpaqueSurround(c, 6, 6, 7);
}

void drawPeelApart(Canvas& c) {
    cairo_t* cr = c.cr;
    fillAll(c, 20, 17, 15);
    // Chemistry stains in the rebate: brownish, uneven.
    for (int i = 0; i < 14; i++) {
        double px = hashUnit(i, 501U) * c.width, py = hashUnit(i, 502U) * c.height;
        double rad = (0.02 + 0.05 * hashUnit(i, 503U)) * c.unit;
        cairo_pattern_t* p = cairo_pattern_create_radial(px, py, 0, px, py, rad);
        cairo_pattern_add_color_stop_rgba(p, 0.0, 70 / 255.0, 48 / 255.0, 28 / 255.0, 0.5);
        cairo_pattern_add_color_stop_rgba(p, 1.0, 70 / 255.0, 48 / 255.0, 28 / 255.0, 0.0);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
    }
    // The pod end: the reagent spreads unevenly along the right edge.
    setColor(cr, 34, 28, 22);
    for (int i = 0; i < 40; i++) {
        double py = hashUnit(i, 611U) * c.height;
        double px = c.openX1 + (0.1 + 0.8 * hashUnit(i, 612U)) * (c.width - c.openX1);
        double rad = (0.003 + 0.006 * hashUnit(i, 613U)) * c.unit;
        cairo_save(cr);
        cairo_translate(cr, px, py);
        cairo_scale(cr, 1.0, 3.0 + 4.0 * hashUnit(i, 614U));
        cairo_arc(cr, 0, 0, rad, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_fill(cr);
    }
    clearOpening(c, overlapPixels(c));
    // Uneven chemical spread along the inner edge, then a faint dark seam.
    setColor(cr, 20, 17, 15);
    roughInnerEdge(c, {0.003, 0.016, 7.0, 5, 77U});
    setColor(cr, 26, 21, 17, 0.55);
    roughInnerEdge(c, {0.0, 0.024, 13.0, 5, 78U});
    addTexture(c, 4.0, 5.0, 6.0, 12U);
    forceOpaqueSurround(c, 20, 17, 15);
}

void drawInstantPrint(Canvas& c) {
    cairo_t* cr = c.cr;
    fillAll(c, 243, 241, 234);
    // A soft fall of light across the print.
    cairo_pattern_t* light = cairo_pattern_create_linear(0, 0, c.width, c.height);
    cairo_pattern_add_color_stop_rgba(light, 0.0, 1, 1, 1, 0.25);
    cairo_pattern_add_color_stop_rgba(light, 1.0, 0.55, 0.52, 0.48, 0.18);
    cairo_set_source(cr, light);
    cairo_paint(cr);
    cairo_pattern_destroy(light);
    // The print's thin outer edge.
    setColor(cr, 200, 196, 188);
    cairo_set_line_width(cr, std::max(1.0, c.unit * 0.002));
    cairo_rectangle(cr, 0.5, 0.5, c.width - 1.0, c.height - 1.0);
    cairo_stroke(cr);
    // The raised lip around the picture.
    double lip = c.unit * 0.006;
    setColor(cr, 222, 219, 210);
    cairo_rectangle(cr, c.openX0 - lip, c.openY0 - lip, c.openX1 - c.openX0 + 2 * lip,
                    c.openY1 - c.openY0 + 2 * lip);
    cairo_fill(cr);
    clearOpening(c, overlapPixels(c));
    // The picture's corners are very slightly rounded, and the lip casts a small shadow.
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, c.openX0 - 1, c.openY0 - 1, c.openX1 - c.openX0 + 2, c.openY1 - c.openY0 + 2);
    roundedRectPath(cr, c.openX0, c.openY0, c.openX1, c.openY1, c.unit * 0.008);
    setColor(cr, 222, 219, 210);
    cairo_fill(cr);
    cairo_restore(cr);
    innerShadow(c, 0.006, 0.28);
    addTexture(c, 3.0, 3.0, 9.0, 13U);
    forceOpaqueSurround(c, 243, 241, 234);
}

void drawSheetFilm(Canvas& c) {
    cairo_t* cr = c.cr;
    // The light table shows around the sheet.
    fillAll(c, 236, 236, 232);
    double rim = c.unit * 0.008;
    // The film sheet, with a slightly irregular cut edge.
    setColor(cr, 12, 12, 12);
    cairo_new_path(cr);
    const double step = std::max(1.0, c.unit / 500.0);
    auto wobble = [&](double along, uint32_t s) {
        return rim * (0.6 + 0.4 * fractalNoise(along / c.unit * 5.0, s, 3));
    };
    for (double x = 0; x <= c.width; x += step) cairo_line_to(cr, x, wobble(x, 31U));
    for (double y = 0; y <= c.height; y += step) cairo_line_to(cr, c.width - wobble(y, 32U), y);
    for (double x = c.width; x >= 0; x -= step) cairo_line_to(cr, x, c.height - wobble(x, 33U));
    for (double y = c.height; y >= 0; y -= step) cairo_line_to(cr, wobble(y, 34U), y);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Code notches cut into the top edge near the right corner.
    setColor(cr, 236, 236, 232);
    double notchDepth = c.unit * 0.028;
    double base = c.width - c.unit * 0.06;
    double w = c.unit * 0.016;
    // A V notch,
    cairo_move_to(cr, base - w, 0);
    cairo_line_to(cr, base, notchDepth);
    cairo_line_to(cr, base + w, 0);
    cairo_close_path(cr);
    cairo_fill(cr);
    // a round notch,
    cairo_arc(cr, base - 3.2 * w, 0, w * 0.95, 0, M_PI);
    cairo_fill(cr);
    // and a square one.
    cairo_rectangle(cr, base - 6.2 * w, 0, 1.5 * w, notchDepth * 0.85);
    cairo_fill(cr);
    clearOpening(c, overlapPixels(c));
    // The filed-out carrier gives a ragged edge around the picture.
    setColor(cr, 12, 12, 12);
    roughInnerEdge(c, {0.002, 0.013, 11.0, 5, 91U});
    addTexture(c, 3.0, 2.0, 5.0, 14U);
    forceOpaqueSurround(c, 12, 12, 12);
}

void drawPrint(Canvas& c, bool black) {
    cairo_t* cr = c.cr;
    if (black) {
        fillAll(c, 15, 15, 16);
    } else {
        fillAll(c, 246, 245, 240);
    }
    clearOpening(c, overlapPixels(c));
    if (black) {
        setColor(cr, 15, 15, 16);
        roughInnerEdge(c, {0.0015, 0.006, 9.0, 4, 121U});
        addTexture(c, 2.5, 2.0, 4.0, 15U);
        forceOpaqueSurround(c, 15, 15, 16);
    } else {
        innerShadow(c, 0.004, 0.18);
        addTexture(c, 2.5, 3.0, 10.0, 16U);
        forceOpaqueSurround(c, 246, 245, 240);
    }
}

void drawSlideMount(Canvas& c) {
    cairo_t* cr = c.cr;
    const double u = c.unit;
    fillAll(c, 238, 238, 234);
    // Bevelled outer edge of the mount: light from the top left.
    double bevel = u * 0.012;
    cairo_pattern_t* top = cairo_pattern_create_linear(0, 0, bevel, bevel);
    cairo_pattern_add_color_stop_rgba(top, 0.0, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(top, 1.0, 1, 1, 1, 0.0);
    cairo_set_source(cr, top);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, c.width, 0);
    cairo_line_to(cr, c.width - bevel, bevel);
    cairo_line_to(cr, bevel, bevel);
    cairo_line_to(cr, bevel, c.height - bevel);
    cairo_line_to(cr, 0, c.height);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(top);
    setColor(cr, 150, 150, 146, 0.5);
    cairo_move_to(cr, c.width, c.height);
    cairo_line_to(cr, 0, c.height);
    cairo_line_to(cr, bevel, c.height - bevel);
    cairo_line_to(cr, c.width - bevel, c.height - bevel);
    cairo_line_to(cr, c.width - bevel, bevel);
    cairo_line_to(cr, c.width, 0);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The pressed frame around the window: a raised rounded band with a groove outside it.
    double band = u * 0.035;
    double radius = u * 0.03;
    cairo_set_line_width(cr, std::max(1.0, u * 0.003));
    setColor(cr, 190, 190, 185);
    roundedRectPath(cr, c.openX0 - band, c.openY0 - band, c.openX1 + band, c.openY1 + band, radius + band);
    cairo_stroke(cr);
    setColor(cr, 252, 252, 250);
    roundedRectPath(cr, c.openX0 - band + u * 0.003, c.openY0 - band + u * 0.003, c.openX1 + band + u * 0.003,
                    c.openY1 + band + u * 0.003, radius + band);
    cairo_stroke(cr);
    clearOpening(c, overlapPixels(c));
    // Rounded window corners, drawn into the opening.
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, c.openX0 - 1, c.openY0 - 1, c.openX1 - c.openX0 + 2, c.openY1 - c.openY0 + 2);
    roundedRectPath(cr, c.openX0, c.openY0, c.openX1, c.openY1, radius);
    setColor(cr, 238, 238, 234);
    cairo_fill(cr);
    cairo_restore(cr);
    // The window's cut edge catches a thin shadow.
    setColor(cr, 120, 120, 116, 0.45);
    cairo_set_line_width(cr, std::max(1.0, u * 0.0025));
    roundedRectPath(cr, c.openX0, c.openY0, c.openX1, c.openY1, radius);
    cairo_stroke(cr);
    addTexture(c, 2.0, 2.0, 12.0, 17U);
    forceOpaqueSurround(c, 238, 238, 234);
}

// 35 mm film: the picture runs over the whole frame; the film's rebate and its perforations lie
// over the top and bottom of it. The film's width fills the image's height.
void drawFilmBleed(Canvas& c) {
    cairo_t* cr = c.cr;
    const double mm = c.height / 35.0;  // pixels per millimetre of film
    const double rebate = 5.2 * mm;     // unexposed edge on each side
    // Clear everything: the photo shows through.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    for (int side = 0; side < 2; side++) {
        double edge = side == 0 ? 0.0 : c.height;           // film edge
        double inner = side == 0 ? rebate : c.height - rebate;  // where the picture's exposure ends
        double dir = side == 0 ? 1.0 : -1.0;
        // The rebate: dark film base, darkest at the film's edge, fading into the exposure.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, edge, 0, inner + dir * 1.2 * mm);
        cairo_pattern_add_color_stop_rgba(p, 0.0, 22 / 255.0, 14 / 255.0, 8 / 255.0, 0.92);
        cairo_pattern_add_color_stop_rgba(p, 0.75, 30 / 255.0, 18 / 255.0, 10 / 255.0, 0.72);
        cairo_pattern_add_color_stop_rgba(p, 1.0, 30 / 255.0, 18 / 255.0, 10 / 255.0, 0.0);
        cairo_set_source(cr, p);
        double y0 = std::min(edge, inner + dir * 1.2 * mm), y1 = std::max(edge, inner + dir * 1.2 * mm);
        cairo_rectangle(cr, 0, y0, c.width, y1 - y0);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        // Perforations: 2.8 x 1.98 mm, 4.75 mm apart, 2 mm in from the film's edge.
        const double holeW = 2.8 * mm, holeH = 1.98 * mm, pitch = 4.75 * mm;
        double holeY = side == 0 ? 2.0 * mm : c.height - 2.0 * mm - holeH;
        for (double x = 0.6 * mm; x < c.width; x += pitch) {
            setColor(cr, 252, 248, 236);
            roundedRectPath(cr, x, holeY, x + holeW, holeY + holeH, 0.45 * mm);
            cairo_fill(cr);
        }
        // Edge markings: small dashes between the perforations and the film's edge.
        setColor(cr, 214, 140, 60, 0.75);
        double markY = side == 0 ? 0.6 * mm : c.height - 0.6 * mm - 0.6 * mm;
        for (double x = 2.0 * mm; x < c.width; x += 4.0 * pitch) {
            cairo_rectangle(cr, x, markY, 1.6 * mm, 0.6 * mm);
            cairo_fill(cr);
            cairo_arc(cr, x + 3.2 * mm, markY + 0.3 * mm, 0.3 * mm, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
    addTexture(c, 3.0, 2.0, 8.0, 18U);
}

void drawMediumFormat(Canvas& c) {
    cairo_t* cr = c.cr;
    const double u = c.unit;
    fillAll(c, 10, 10, 11);
    // Edge markings along the wide left rebate: dots and bars printed on the film.
    setColor(cr, 180, 110, 40, 0.8);
    double x = c.openX0 * 0.35;
    for (double y = u * 0.06; y < c.height - u * 0.06; y += u * 0.16) {
        cairo_rectangle(cr, x, y, u * 0.012, u * 0.05);
        cairo_fill(cr);
        cairo_arc(cr, x + u * 0.006, y + u * 0.08, u * 0.006, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    clearOpening(c, overlapPixels(c));
    // The camera gate: slightly rounded corners and a soft, slightly uneven edge.
    setColor(cr, 10, 10, 11);
    roughInnerEdge(c, {0.001, 0.004, 4.0, 3, 141U});
    cairo_save(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, c.openX0 - 1, c.openY0 - 1, c.openX1 - c.openX0 + 2, c.openY1 - c.openY0 + 2);
    roundedRectPath(cr, c.openX0, c.openY0, c.openX1, c.openY1, u * 0.012);
    cairo_fill(cr);
    cairo_restore(cr);
    // The gate's notch on the left edge, reaching into the picture.
    double ny = c.openY0 + (c.openY1 - c.openY0) * 0.3;
    cairo_move_to(cr, c.openX0 - 1, ny - u * 0.012);
    cairo_line_to(cr, c.openX0 + u * 0.010, ny);
    cairo_line_to(cr, c.openX0 - 1, ny + u * 0.012);
    cairo_close_path(cr);
    cairo_fill(cr);
    // The gate's edge shades the picture slightly.
    innerShadow(c, 0.004, 0.35);
    addTexture(c, 3.0, 2.5, 5.0, 19U);
    forceOpaqueSurround(c, 10, 10, 11);
}

void drawFilmStrip(Canvas& c) {
    cairo_t* cr = c.cr;
    fillAll(c, 34, 25, 18);
    const double bandL = c.openX0, bandR = c.width - c.openX1;
    // The light table beyond the film's outer edges.
    double rim = std::max(bandL, bandR) * 0.08;
    setColor(cr, 238, 234, 222);
    cairo_rectangle(cr, 0, 0, rim, c.height);
    cairo_rectangle(cr, c.width - rim, 0, rim, c.height);
    cairo_fill(cr);
    // Perforations down both bands; the top and bottom of the image cut through them.
    double holeW = std::min(bandL, bandR) * 0.42;
    double holeH = holeW * 0.72;
    double pitch = holeW * 1.9;
    for (int side = 0; side < 2; side++) {
        double centre = side == 0 ? rim + (bandL - rim) * 0.45 : c.width - rim - (bandR - rim) * 0.45;
        for (double y = -pitch * 0.25; y < c.height; y += pitch) {
            setColor(cr, 246, 242, 230);
            roundedRectPath(cr, centre - holeW / 2, y, centre + holeW / 2, y + holeH, holeH * 0.22);
            cairo_fill(cr);
        }
    }
    // A lighter line where the emulsion stops, beside the picture.
    setColor(cr, 70, 52, 36);
    double line = std::max(1.0, c.unit * 0.004);
    cairo_rectangle(cr, c.openX0 - 3 * line, 0, line, c.height);
    cairo_rectangle(cr, c.openX1 + 2 * line, 0, line, c.height);
    cairo_fill(cr);
    clearOpening(c, overlapPixels(c));
    innerShadow(c, 0.005, 0.4);
    addTexture(c, 3.5, 3.0, 6.0, 20U);
    forceOpaqueSurround(c, 34, 25, 18);
}

void drawDesign(Canvas& c, Design design) {
    switch (design) {
        case Design::Letterbox: drawLetterbox(c); break;
        case Design::PeelApart: drawPeelApart(c); break;
        case Design::InstantPrint: drawInstantPrint(c); break;
        case Design::SheetFilm: drawSheetFilm(c); break;
        case Design::PrintBlack: drawPrint(c, true); break;
        case Design::PrintWhite: drawPrint(c, false); break;
        case Design::SlideMount: drawSlideMount(c); break;
        case Design::FilmBleed: drawFilmBleed(c); break;
        case Design::MediumFormat: drawMediumFormat(c); break;
        case Design::FilmStrip: drawFilmStrip(c); break;
    }
}

// ---- output --------------------------------------------------------------------------------

// Writes the surface as an 8-bit RGBA PNG with straight alpha; false on failure.
bool writePng(cairo_surface_t* surface, const std::string& path) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);

    std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    std::vector<unsigned char> row(static_cast<size_t>(width) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(temp.c_str());
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        const uint32_t* src = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; x++) {
            uint32_t p = src[x];
            unsigned a = p >> 24;
            unsigned rgb[3] = {(p >> 16) & 255, (p >> 8) & 255, p & 255};
            for (int k = 0; k < 3; k++) {
                unsigned v = a == 0 ? 0 : std::min(255u, (rgb[k] * 255 + a / 2) / a);
                row[static_cast<size_t>(x) * 4 + k] = static_cast<unsigned char>(v);
            }
            row[static_cast<size_t>(x) * 4 + 3] = static_cast<unsigned char>(a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool drawFrame(const FrameSpec& spec, int width, int height, const std::string& path) {
    Canvas c;
    c.width = width;
    c.height = height;
    c.unit = std::min(width, height);
    // The opening as the border places it: each inset a single-precision product.
    float l = static_cast<float>(width) * spec.insets[0];
    float r = static_cast<float>(width) * spec.insets[1];
    float t = static_cast<float>(height) * spec.insets[2];
    float b = static_cast<float>(height) * spec.insets[3];
    c.openX0 = l;
    c.openX1 = width - static_cast<double>(r);
    c.openY0 = t;
    c.openY1 = height - static_cast<double>(b);
    c.pixX0 = static_cast<int>(std::ceil(c.openX0));
    c.pixX1 = static_cast<int>(std::floor(c.openX1));
    c.pixY0 = static_cast<int>(std::ceil(c.openY0));
    c.pixY1 = static_cast<int>(std::floor(c.openY1));
    for (int k = 0; k < 4; k++) c.hasInset[k] = spec.insets[k] > 0.0f;
    c.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(c.surface) != CAIRO_STATUS_SUCCESS) return false;
    c.cr = cairo_create(c.surface);
    drawDesign(c, spec.design);
    bool ok = cairo_status(c.cr) == CAIRO_STATUS_SUCCESS && writePng(c.surface, path);
    cairo_destroy(c.cr);
    cairo_surface_destroy(c.surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    int failures = 0;
    for (const FrameSpec& spec : kFrames) {
        std::string large = folder + spec.stem + "_large.png";
        std::string small = folder + spec.stem + "_small.png";
        if (!drawFrame(spec, spec.largeWidth, spec.largeHeight, large)) {
            std::fprintf(stderr, "gen_frames: cannot write %s\n", large.c_str());
            failures++;
        }
        if (!drawFrame(spec, spec.smallWidth, spec.smallHeight, small)) {
            std::fprintf(stderr, "gen_frames: cannot write %s\n", small.c_str());
            failures++;
        }
    }
    return failures == 0 ? 0 : 1;
}
