// Draws the interface images of the application: the three texture atlases and the single sprites.
//
//   gen_resources OUTDIR HAND_FONT SANS_FONT SANS_BOLD_FONT
//
// Atlas rectangles are given as the pages name them: x from the left edge, y from the BOTTOM edge of
// the image up to the rectangle's bottom edge. Every picture is drawn clipped to its own rectangle,
// so the one-pixel gaps between rectangles stay transparent. Output is RGBA PNG with straight alpha.

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// ---------------------------------------------------------------------------------------------
// Colours of the one look: dark graphite surfaces, white text, one warm amber accent.

struct Rgba {
    double r, g, b, a;
};

constexpr Rgba rgb(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a}; }

constexpr Rgba kSurface = rgb(40, 40, 46);       // raised controls
constexpr Rgba kSurfaceTop = rgb(50, 50, 57);    // top of a control's gradient
constexpr Rgba kStroke = rgb(255, 255, 255, 0.09);
constexpr Rgba kText = rgb(242, 242, 245);
constexpr Rgba kTextDim = rgb(160, 160, 170);
constexpr Rgba kAccent = rgb(255, 163, 26);
constexpr Rgba kAccentTop = rgb(255, 184, 74);
constexpr Rgba kAccentDeep = rgb(204, 122, 8);
constexpr Rgba kOnAccent = rgb(28, 22, 14);
constexpr Rgba kIcon = rgb(232, 232, 238);

void setColor(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// ---------------------------------------------------------------------------------------------
// Fonts

struct Fonts {
    cairo_font_face_t* hand = nullptr;
    cairo_font_face_t* sans = nullptr;
    cairo_font_face_t* sansBold = nullptr;
};

Fonts gFonts;
FT_Library gFreeType = nullptr;

cairo_font_face_t* loadFace(const char* path) {
    FT_Face face = nullptr;
    if (FT_New_Face(gFreeType, path, 0, &face) != 0) {
        std::fprintf(stderr, "gen_resources: cannot read font %s\n", path);
        std::exit(1);
    }
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    static const cairo_user_data_key_t key{};
    cairo_font_face_set_user_data(cf, &key, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
    return cf;
}

enum class Align { Left, Centre, Right };

// Draws one line of text with its visual centre at cy; x is the left edge, centre or right edge.
// Returns the advance width.
double drawText(cairo_t* cr, cairo_font_face_t* face, double size, const char* text, double x, double cy,
                Align align, const Rgba& color) {
    cairo_save(cr);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    cairo_font_options_t* opt = cairo_font_options_create();
    cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr, opt);
    cairo_font_options_destroy(opt);
    cairo_text_extents_t te;
    cairo_text_extents(cr, text, &te);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    double left = x;
    if (align == Align::Centre) left = x - te.x_advance / 2.0;
    if (align == Align::Right) left = x - te.x_advance;
    // Centre on the cap height rather than the ink box, so labels of different letters line up.
    double capHeight = fe.ascent * 0.72;
    setColor(cr, color);
    cairo_move_to(cr, left, cy + capHeight / 2.0);
    cairo_show_text(cr, text);
    cairo_restore(cr);
    return te.x_advance;
}

double textWidth(cairo_t* cr, cairo_font_face_t* face, double size, const char* text) {
    cairo_save(cr);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t te;
    cairo_text_extents(cr, text, &te);
    cairo_restore(cr);
    return te.x_advance;
}

// ---------------------------------------------------------------------------------------------
// Canvas and regions

struct Canvas {
    cairo_surface_t* surface;
    cairo_t* cr;
    int width, height;
};

Canvas newCanvas(int w, int h) {
    Canvas c;
    c.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    c.cr = cairo_create(c.surface);
    c.width = w;
    c.height = h;
    cairo_set_operator(c.cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(c.cr);
    cairo_set_operator(c.cr, CAIRO_OPERATOR_OVER);
    return c;
}

void saveCanvas(Canvas& c, const std::string& path) {
    cairo_surface_flush(c.surface);
    if (cairo_surface_write_to_png(c.surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "gen_resources: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    cairo_destroy(c.cr);
    cairo_surface_destroy(c.surface);
}

// A rectangle in image rows counted from the top.
struct Box {
    int x, y, w, h;
};

// Converts the pages' convention (y up from the bottom edge) into top-down rows.
Box atlasBox(const Canvas& c, int x, int y, int w, int h) { return {x, c.height - y - h, w, h}; }

using Painter = std::function<void(cairo_t*, double w, double h)>;

// Runs a painter clipped to the box, with the origin at the box's top-left corner.
void paintIn(Canvas& c, const Box& b, const Painter& paint) {
    cairo_save(c.cr);
    cairo_rectangle(c.cr, b.x, b.y, b.w, b.h);
    cairo_clip(c.cr);
    cairo_translate(c.cr, b.x, b.y);
    paint(c.cr, b.w, b.h);
    cairo_restore(c.cr);
}

// Sets every pixel of the box from a function of the pixel's position inside it (straight alpha).
void pixelsIn(Canvas& c, const Box& b, const std::function<Rgba(int x, int y)>& f) {
    cairo_surface_flush(c.surface);
    unsigned char* data = cairo_image_surface_get_data(c.surface);
    int stride = cairo_image_surface_get_stride(c.surface);
    for (int y = 0; y < b.h; ++y) {
        for (int x = 0; x < b.w; ++x) {
            Rgba p = f(x, y);
            double a = std::clamp(p.a, 0.0, 1.0);
            auto ch = [&](double v) { return (uint32_t)std::lround(std::clamp(v, 0.0, 1.0) * a * 255.0); };
            uint32_t px = ((uint32_t)std::lround(a * 255.0) << 24) | (ch(p.r) << 16) | (ch(p.g) << 8) | ch(p.b);
            *reinterpret_cast<uint32_t*>(data + (size_t)(b.y + y) * stride + (size_t)(b.x + x) * 4) = px;
        }
    }
    cairo_surface_mark_dirty(c.surface);
}

// ---------------------------------------------------------------------------------------------
// Shapes

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2.0, h / 2.0});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void verticalGradient(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// A raised control: a rounded card with a soft gradient and a hairline rim. Pressed controls are
// filled with the accent.
void controlCard(cairo_t* cr, double x, double y, double w, double h, double r, bool pressed) {
    roundedRect(cr, x, y, w, h, r);
    if (pressed)
        verticalGradient(cr, y, y + h, kAccentTop, kAccentDeep);
    else
        verticalGradient(cr, y, y + h, kSurfaceTop, kSurface);
    cairo_fill_preserve(cr);
    setColor(cr, pressed ? rgb(255, 255, 255, 0.25) : kStroke);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void strokeStyle(cairo_t* cr, double width, const Rgba& c) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, c);
}

// ---------------------------------------------------------------------------------------------
// Icons, drawn as strokes inside a square of side s centred on (cx, cy)

void iconCamera(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    double w = s * 0.86, h = s * 0.60, lw = s * 0.07;
    double x = cx - w / 2, y = cy - h / 2 + s * 0.06;
    strokeStyle(cr, lw, c);
    // body with the viewfinder hump
    cairo_move_to(cr, x + w * 0.12, y);
    cairo_line_to(cr, x + w * 0.30, y);
    cairo_line_to(cr, x + w * 0.37, y - h * 0.20);
    cairo_line_to(cr, x + w * 0.63, y - h * 0.20);
    cairo_line_to(cr, x + w * 0.70, y);
    cairo_line_to(cr, x + w * 0.88, y);
    cairo_arc(cr, x + w * 0.88, y + h * 0.16, h * 0.16, -M_PI / 2, 0);
    cairo_line_to(cr, x + w, y + h * 0.84);
    cairo_arc(cr, x + w * 0.88, y + h * 0.84, h * 0.16, 0, M_PI / 2);
    cairo_line_to(cr, x + w * 0.12, y + h);
    cairo_arc(cr, x + w * 0.12, y + h * 0.84, h * 0.16, M_PI / 2, M_PI);
    cairo_line_to(cr, x, y + h * 0.16);
    cairo_arc(cr, x + w * 0.12, y + h * 0.16, h * 0.16, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_arc(cr, cx, y + h * 0.52, h * 0.30, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, x + w * 0.84, y + h * 0.22, lw * 0.55, 0, 2 * M_PI);
    setColor(cr, c);
    cairo_fill(cr);
}

void iconPhotos(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    double lw = s * 0.07;
    double w = s * 0.66, h = s * 0.52;
    // the print behind
    strokeStyle(cr, lw, c);
    cairo_move_to(cr, cx - w / 2 + s * 0.14, cy - h / 2 - s * 0.12);
    cairo_line_to(cr, cx + w / 2 + s * 0.14, cy - h / 2 - s * 0.12);
    cairo_line_to(cr, cx + w / 2 + s * 0.14, cy + h / 2 - s * 0.12);
    cairo_stroke(cr);
    // the print in front: a landscape with a sun
    double x = cx - w / 2 - s * 0.04, y = cy - h / 2 + s * 0.04;
    roundedRect(cr, x, y, w, h, s * 0.05);
    cairo_stroke(cr);
    cairo_save(cr);
    roundedRect(cr, x, y, w, h, s * 0.05);
    cairo_clip(cr);
    cairo_move_to(cr, x, y + h * 0.95);
    cairo_line_to(cr, x + w * 0.38, y + h * 0.45);
    cairo_line_to(cr, x + w * 0.62, y + h * 0.72);
    cairo_line_to(cr, x + w * 0.76, y + h * 0.58);
    cairo_line_to(cr, x + w, y + h * 0.90);
    cairo_line_to(cr, x + w, y + h);
    cairo_line_to(cr, x, y + h);
    cairo_close_path(cr);
    setColor(cr, c);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_arc(cr, x + w * 0.74, y + h * 0.28, s * 0.06, 0, 2 * M_PI);
    cairo_fill(cr);
}

void iconShuffle(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    double lw = s * 0.075;
    double l = cx - s * 0.34, r = cx + s * 0.30, t = cy - s * 0.20, b = cy + s * 0.20;
    strokeStyle(cr, lw, c);
    cairo_move_to(cr, l, b);
    cairo_curve_to(cr, cx - s * 0.05, b, cx + s * 0.02, t, r, t);
    cairo_stroke(cr);
    cairo_move_to(cr, l, t);
    cairo_curve_to(cr, cx - s * 0.05, t, cx + s * 0.02, b, r, b);
    cairo_stroke(cr);
    for (double yy : {t, b}) {
        cairo_move_to(cr, r - s * 0.12, yy - s * 0.11);
        cairo_line_to(cr, r + s * 0.01, yy);
        cairo_line_to(cr, r - s * 0.12, yy + s * 0.11);
        cairo_stroke(cr);
    }
}

void iconPalette(cairo_t* cr, double cx, double cy, double s, const Rgba& c, bool pressed) {
    double r = s * 0.22, d = s * 0.15;
    const double angles[3] = {-M_PI / 2, M_PI / 6, 5 * M_PI / 6};
    // three overlapping discs, each faintly filled, as colour filters laid over one another
    for (int i = 0; i < 3; ++i) {
        double x = cx + d * std::cos(angles[i]), y = cy + s * 0.02 + d * std::sin(angles[i]);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        setColor(cr, {c.r, c.g, c.b, pressed ? 0.30 : 0.16});
        cairo_fill_preserve(cr);
        strokeStyle(cr, s * 0.06, c);
        cairo_stroke(cr);
    }
}

void iconFrame(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    double lw = s * 0.07;
    double w = s * 0.64, h = s * 0.64;
    strokeStyle(cr, lw, c);
    roundedRect(cr, cx - w / 2, cy - h / 2, w, h, s * 0.04);
    cairo_stroke(cr);
    double iw = w * 0.56, ih = h * 0.56;
    cairo_rectangle(cr, cx - iw / 2, cy - ih / 2, iw, ih);
    cairo_set_line_width(cr, lw * 0.7);
    cairo_stroke(cr);
    // mitre lines joining the two rectangles
    cairo_set_line_width(cr, lw * 0.6);
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            cairo_move_to(cr, cx + sx * w / 2, cy + sy * h / 2);
            cairo_line_to(cr, cx + sx * iw / 2, cy + sy * ih / 2);
        }
    cairo_stroke(cr);
}

void iconSliders(cairo_t* cr, double cx, double cy, double s, const Rgba& c, const Rgba& hole) {
    double lw = s * 0.07, w = s * 0.62;
    const double knobs[3] = {0.30, 0.72, 0.48};
    for (int i = 0; i < 3; ++i) {
        double y = cy + (i - 1) * s * 0.22;
        strokeStyle(cr, lw, c);
        cairo_move_to(cr, cx - w / 2, y);
        cairo_line_to(cr, cx + w / 2, y);
        cairo_stroke(cr);
        double kx = cx - w / 2 + w * knobs[i];
        cairo_arc(cr, kx, y, s * 0.075, 0, 2 * M_PI);
        setColor(cr, hole);
        cairo_fill_preserve(cr);
        strokeStyle(cr, lw * 0.8, c);
        cairo_stroke(cr);
    }
}

void iconMenu(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    strokeStyle(cr, s * 0.075, c);
    for (int i = -1; i <= 1; ++i) {
        cairo_move_to(cr, cx - s * 0.28, cy + i * s * 0.19);
        cairo_line_to(cr, cx + s * 0.28, cy + i * s * 0.19);
    }
    cairo_stroke(cr);
}

void iconPhotoSource(cairo_t* cr, double cx, double cy, double s, const Rgba& c, const Rgba& hole) {
    // a small camera in front of a picture: where the photo comes from
    double lw = s * 0.065;
    strokeStyle(cr, lw, c);
    double w = s * 0.56, h = s * 0.44;
    double x = cx - s * 0.34, y = cy - s * 0.30;
    roundedRect(cr, x, y, w, h, s * 0.04);
    cairo_stroke(cr);
    cairo_move_to(cr, x + lw, y + h - lw);
    cairo_line_to(cr, x + w * 0.40, y + h * 0.45);
    cairo_line_to(cr, x + w * 0.62, y + h * 0.70);
    cairo_stroke(cr);
    // the camera hides the picture's corner behind it
    double ccx = cx + s * 0.12, ccy = cy + s * 0.14, cs = s * 0.52;
    roundedRect(cr, ccx - cs * 0.47, ccy - cs * 0.20, cs * 0.94, cs * 0.68, cs * 0.1);
    setColor(cr, hole);
    cairo_fill(cr);
    iconCamera(cr, ccx, ccy, cs, c);
}

void iconShare(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    strokeStyle(cr, s * 0.08, c);
    double w = s * 0.56, top = cy - s * 0.08, bottom = cy + s * 0.36;
    cairo_move_to(cr, cx - s * 0.14, top);
    cairo_line_to(cr, cx - w / 2, top);
    cairo_line_to(cr, cx - w / 2, bottom);
    cairo_line_to(cr, cx + w / 2, bottom);
    cairo_line_to(cr, cx + w / 2, top);
    cairo_line_to(cr, cx + s * 0.14, top);
    cairo_stroke(cr);
    cairo_move_to(cr, cx, cy + s * 0.14);
    cairo_line_to(cr, cx, cy - s * 0.40);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - s * 0.16, cy - s * 0.25);
    cairo_line_to(cr, cx, cy - s * 0.41);
    cairo_line_to(cr, cx + s * 0.16, cy - s * 0.25);
    cairo_stroke(cr);
}

void iconSave(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    strokeStyle(cr, s * 0.08, c);
    cairo_move_to(cr, cx, cy - s * 0.40);
    cairo_line_to(cr, cx, cy + s * 0.12);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - s * 0.18, cy - s * 0.06);
    cairo_line_to(cr, cx, cy + s * 0.13);
    cairo_line_to(cr, cx + s * 0.18, cy - s * 0.06);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - s * 0.34, cy + s * 0.12);
    cairo_line_to(cr, cx - s * 0.34, cy + s * 0.36);
    cairo_line_to(cr, cx + s * 0.34, cy + s * 0.36);
    cairo_line_to(cr, cx + s * 0.34, cy + s * 0.12);
    cairo_stroke(cr);
}

void iconBookmarkPlus(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    strokeStyle(cr, s * 0.075, c);
    double w = s * 0.46, top = cy - s * 0.38, bottom = cy + s * 0.38;
    cairo_move_to(cr, cx - w / 2, top);
    cairo_line_to(cr, cx + w / 2, top);
    cairo_line_to(cr, cx + w / 2, bottom);
    cairo_line_to(cr, cx, bottom - s * 0.20);
    cairo_line_to(cr, cx - w / 2, bottom);
    cairo_close_path(cr);
    cairo_stroke(cr);
    cairo_set_line_width(cr, s * 0.065);
    cairo_move_to(cr, cx, top + s * 0.13);
    cairo_line_to(cr, cx, top + s * 0.39);
    cairo_move_to(cr, cx - s * 0.13, top + s * 0.26);
    cairo_line_to(cr, cx + s * 0.13, top + s * 0.26);
    cairo_stroke(cr);
}

void iconCloud(cairo_t* cr, double cx, double cy, double s, const Rgba& c, bool arrow) {
    strokeStyle(cr, s * 0.07, c);
    double b = cy + s * 0.20;
    cairo_move_to(cr, cx - s * 0.30, b);
    cairo_arc(cr, cx - s * 0.28, b - s * 0.15, s * 0.15, M_PI / 2, 3 * M_PI / 2 - 0.3);
    cairo_arc(cr, cx - s * 0.02, b - s * 0.30, s * 0.22, M_PI + 0.35, 2 * M_PI - 0.45);
    cairo_arc(cr, cx + s * 0.26, b - s * 0.16, s * 0.16, -M_PI / 2 - 0.2, M_PI / 2);
    cairo_close_path(cr);
    cairo_stroke(cr);
    if (arrow) {
        cairo_move_to(cr, cx, cy - s * 0.10);
        cairo_line_to(cr, cx, cy + s * 0.40);
        cairo_move_to(cr, cx - s * 0.13, cy + s * 0.27);
        cairo_line_to(cr, cx, cy + s * 0.40);
        cairo_line_to(cr, cx + s * 0.13, cy + s * 0.27);
        cairo_stroke(cr);
    }
}

void iconHelp(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    strokeStyle(cr, s * 0.075, c);
    cairo_arc(cr, cx, cy, s * 0.38, 0, 2 * M_PI);
    cairo_stroke(cr);
    drawText(cr, gFonts.sansBold, s * 0.50, "?", cx, cy, Align::Centre, c);
}

void iconHeart(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    strokeStyle(cr, s * 0.075, c);
    double top = cy - s * 0.16;
    cairo_move_to(cr, cx, cy + s * 0.34);
    cairo_curve_to(cr, cx - s * 0.50, cy + s * 0.02, cx - s * 0.40, top - s * 0.30, cx, top);
    cairo_curve_to(cr, cx + s * 0.40, top - s * 0.30, cx + s * 0.50, cy + s * 0.02, cx, cy + s * 0.34);
    cairo_close_path(cr);
    cairo_stroke(cr);
}

void iconMonitor(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    strokeStyle(cr, s * 0.06, c);
    double w = s * 0.84, h = s * 0.54;
    roundedRect(cr, cx - w / 2, cy - h / 2 - s * 0.10, w, h, s * 0.04);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - s * 0.08, cy + h / 2 - s * 0.10);
    cairo_line_to(cr, cx - s * 0.10, cy + s * 0.34);
    cairo_move_to(cr, cx + s * 0.08, cy + h / 2 - s * 0.10);
    cairo_line_to(cr, cx + s * 0.10, cy + s * 0.34);
    cairo_move_to(cr, cx - s * 0.24, cy + s * 0.36);
    cairo_line_to(cr, cx + s * 0.24, cy + s * 0.36);
    cairo_stroke(cr);
}

void iconCrop(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    strokeStyle(cr, s * 0.08, c);
    double a = s * 0.26, e = s * 0.40;
    cairo_move_to(cr, cx - a, cy - e);
    cairo_line_to(cr, cx - a, cy + a);
    cairo_line_to(cr, cx + e, cy + a);
    cairo_move_to(cr, cx - e, cy - a);
    cairo_line_to(cr, cx + a, cy - a);
    cairo_line_to(cr, cx + a, cy + e);
    cairo_stroke(cr);
}

void chevronLeft(cairo_t* cr, double cx, double cy, double s, const Rgba& c) {
    strokeStyle(cr, s * 0.16, c);
    cairo_move_to(cr, cx + s * 0.18, cy - s * 0.36);
    cairo_line_to(cr, cx - s * 0.18, cy);
    cairo_line_to(cr, cx + s * 0.18, cy + s * 0.36);
    cairo_stroke(cr);
}

// ---------------------------------------------------------------------------------------------
// Seamless noise for the tiled backgrounds: value noise on a lattice that wraps at the tile size.

double hashUnit(int x, int y, int seed) {
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / double(0x1000000);
}

double wrappedNoise(double x, double y, int cells, int tile, int seed) {
    double fx = x * cells / tile, fy = y * cells / tile;
    int x0 = (int)std::floor(fx), y0 = (int)std::floor(fy);
    double tx = fx - x0, ty = fy - y0;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int i, int j) { return hashUnit(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
    double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

// A dark linen: threads along both axes plus a soft cloud, all periodic in the tile.
Rgba linenPixel(int x, int y, int tile, double base, int seed) {
    double cloud = 0.5 * wrappedNoise(x, y, 4, tile, seed) + 0.3 * wrappedNoise(x, y, 8, tile, seed + 1) +
                   0.2 * wrappedNoise(x, y, 32, tile, seed + 2);
    double threadH = hashUnit(0, y % tile, seed + 3) - 0.5;
    double threadV = hashUnit(x % tile, 0, seed + 4) - 0.5;
    double grain = hashUnit(x % tile, y % tile, seed + 5) - 0.5;
    double weave = ((x + y) % 2 == 0) ? 0.6 : -0.6;
    double v = base + 7.0 * (cloud - 0.5) + 3.5 * threadH + 3.5 * threadV + 2.5 * grain + weave;
    return Rgba{v / 255.0, v / 255.0, (v + 2.5) / 255.0, 1.0};
}

// ---------------------------------------------------------------------------------------------
// Atlas 1: main page, crop editor and chooser panel

// The two photo buttons stand side by side across the whole welcome card (Camera from its left
// edge, Library up to its right edge), so each keeps its outer side well inside the card's rim
// and leaves a small gap to the other in the middle.
void drawIconCardButton(cairo_t* cr, double w, double h, bool pressed, const char* label,
                        void (*icon)(cairo_t*, double, double, double, const Rgba&), bool leftOfPair) {
    const double m = 8, outer = 22, inner = 6;
    const double left = leftOfPair ? outer : inner, right = leftOfPair ? inner : outer;
    controlCard(cr, left, m, w - left - right, h - 2 * m, 22, pressed);
    Rgba fg = pressed ? kOnAccent : kText;
    double labelW = textWidth(cr, gFonts.sansBold, 36, label);
    double iconS = 74, gap = 18;
    double total = iconS + gap + labelW;
    double x0 = left + (w - left - right - total) / 2;
    icon(cr, x0 + iconS / 2, h / 2, iconS, pressed ? kOnAccent : kAccent);
    drawText(cr, gFonts.sansBold, 36, label, x0 + iconS + gap, h / 2, Align::Left, fg);
}

void drawIntroPicture(cairo_t* cr, double w, double h) {
    // One card behind the whole welcome panel; its rows 74..212 lie under the two photo buttons.
    double m = 8;
    roundedRect(cr, m, m, w - 2 * m, h - 2 * m, 26);
    verticalGradient(cr, 0, h, rgb(36, 36, 42, 0.94), rgb(24, 24, 28, 0.94));
    cairo_fill_preserve(cr);
    setColor(cr, kStroke);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);

    // Title row, above the buttons: an aperture mark and the name.
    double cy = 42;
    double titleW = textWidth(cr, gFonts.hand, 50, "Vavivazir");
    double markR = 19, gap = 14;
    double x0 = (w - (2 * markR + gap + titleW)) / 2;
    double mx = x0 + markR;
    cairo_arc(cr, mx, cy, markR, 0, 2 * M_PI);
    setColor(cr, kAccent);
    cairo_fill(cr);
    for (int i = 0; i < 6; ++i) {
        double a = i * M_PI / 3;
        cairo_move_to(cr, mx + markR * 0.42 * std::cos(a), cy + markR * 0.42 * std::sin(a));
        cairo_line_to(cr, mx + markR * 0.95 * std::cos(a + 0.9), cy + markR * 0.95 * std::sin(a + 0.9));
    }
    strokeStyle(cr, 2.6, kOnAccent);
    cairo_stroke(cr);
    drawText(cr, gFonts.hand, 50, "Vavivazir", x0 + 2 * markR + gap, cy, Align::Left, kText);

    // Below the buttons: what to do, and a strip of style swatches.
    drawText(cr, gFonts.sansBold, 30, "Load a photo to begin", w / 2, 252, Align::Centre, kText);
    drawText(cr, gFonts.sans, 21, "Swipe to change styles, tap the centre button", w / 2, 292, Align::Centre,
             kTextDim);
    drawText(cr, gFonts.sans, 21, "to choose one, and save your picture.", w / 2, 318, Align::Centre, kTextDim);
    const Rgba sw[6] = {rgb(214, 120, 72), rgb(222, 186, 96), rgb(120, 168, 120),
                        rgb(92, 150, 196), rgb(150, 112, 182), rgb(190, 190, 196)};
    double sx = w / 2 - 3 * 44 + 6;
    for (int i = 0; i < 6; ++i) {
        roundedRect(cr, sx + i * 44, 344, 32, 22, 6);
        setColor(cr, sw[i]);
        cairo_fill(cr);
    }
}

void drawAtlas1(const std::string& outDir) {
    Canvas c = newCanvas(1024, 1024);

    // edgeShadow: a horizontal falloff, dark at the left column, clear at the right; the same on every row.
    pixelsIn(c, atlasBox(c, 761, 261, 50, 90), [](int x, int) {
        double t = x / 49.0;
        return Rgba{0, 0, 0, 0.5 * (1 - t) * (1 - t)};
    });

    // panelBackground: one uniform panel colour (it is stretched many times over).
    pixelsIn(c, atlasBox(c, 643, 427, 60, 60), [](int, int) { return rgb(30, 30, 34, 0.95); });

    // closeButton, normal and pressed.
    for (int pressed = 0; pressed < 2; ++pressed) {
        paintIn(c, atlasBox(c, pressed ? 799 : 919, 179, 105, 80), [&](cairo_t* cr, double w, double h) {
            controlCard(cr, 5, 8, w - 10, h - 16, 18, pressed);
            Rgba fg = pressed ? kOnAccent : kText;
            chevronLeft(cr, 22, h / 2, 20, pressed ? kOnAccent : kAccent);
            drawText(cr, gFonts.sansBold, 18, "Close", 34, h / 2, Align::Left, fg);
        });
    }

    // scrollIndicator: a thin pill, straight in its middle third so it stretches cleanly.
    paintIn(c, atlasBox(c, 812, 260, 18, 66), [](cairo_t* cr, double w, double h) {
        roundedRect(cr, 5, 1, w - 10, h - 2, 4);
        setColor(cr, rgb(225, 225, 232, 0.62));
        cairo_fill(cr);
    });

    // introPicture: the welcome panel.
    paintIn(c, atlasBox(c, 0, 627, 640, 397), drawIntroPicture);

    // libraryButton and cameraButton, normal and pressed.
    paintIn(c, atlasBox(c, 321, 349, 319, 138), [](cairo_t* cr, double w, double h) {
        drawIconCardButton(cr, w, h, false, "Library", iconPhotos, false);
    });
    paintIn(c, atlasBox(c, 321, 488, 319, 138), [](cairo_t* cr, double w, double h) {
        drawIconCardButton(cr, w, h, true, "Library", iconPhotos, false);
    });
    paintIn(c, atlasBox(c, 0, 349, 320, 138), [](cairo_t* cr, double w, double h) {
        drawIconCardButton(cr, w, h, false, "Camera", iconCamera, true);
    });
    paintIn(c, atlasBox(c, 0, 488, 320, 138), [](cairo_t* cr, double w, double h) {
        drawIconCardButton(cr, w, h, true, "Camera", iconCamera, true);
    });

    // aspectGuides and cropShades: uniform translucent tints, stretched to any size.
    pixelsIn(c, atlasBox(c, 642, 556, 62, 62), [](int, int) { return Rgba{0, 0, 0, 0.35}; });
    pixelsIn(c, atlasBox(c, 642, 491, 62, 62), [](int, int) { return Rgba{0, 0, 0, 0.6}; });

    // cropDoneButton, normal (accent) and pressed (deeper accent).
    for (int pressed = 0; pressed < 2; ++pressed) {
        paintIn(c, atlasBox(c, 912, pressed ? 68 : 0, 112, 67), [&](cairo_t* cr, double w, double h) {
            roundedRect(cr, 6, 8, w - 12, h - 16, (h - 16) / 2);
            if (pressed)
                verticalGradient(cr, 8, h - 8, kAccentDeep, rgb(160, 92, 0));
            else
                verticalGradient(cr, 8, h - 8, kAccentTop, kAccent);
            cairo_fill(cr);
            drawText(cr, gFonts.sansBold, 26, "Done", w / 2, h / 2, Align::Centre, pressed ? kText : kOnAccent);
        });
    }

    // cropLines: a white line with a soft dark edge on each side, uniform along its length.
    pixelsIn(c, atlasBox(c, 831, 260, 4, 64), [](int x, int) {
        return (x == 0 || x == 3) ? Rgba{0, 0, 0, 0.55} : Rgba{1, 1, 1, 1};
    });
    pixelsIn(c, atlasBox(c, 831, 333, 64, 4), [](int, int y) {
        return (y == 0 || y == 3) ? Rgba{0, 0, 0, 0.55} : Rgba{1, 1, 1, 1};
    });

    // topBar (0, 181, 640, 121) and bottomBar (0, 208, 640, 117) share rows 722..815. One bar is
    // painted over rows 699..842 with a vertical gradient only, then the bottom bar's top highlight
    // (rows 699..700) and the top bar's bottom shadow line (rows 841..842), each outside the other bar.
    {
        Box bars{0, 699, 640, 144};
        pixelsIn(c, bars, [](int, int y) {
            double t = y / 143.0;
            double v = 40 - 18 * t;
            return Rgba{v / 255.0, v / 255.0, (v + 4) / 255.0, 0.97};
        });
        pixelsIn(c, Box{0, 699, 640, 2}, [](int, int y) { return y == 0 ? rgb(92, 92, 102, 0.97) : rgb(62, 62, 70, 0.97); });
        pixelsIn(c, Box{0, 841, 640, 2}, [](int, int y) { return y == 0 ? rgb(12, 12, 14, 0.97) : rgb(4, 4, 5, 0.97); });
    }

    // slider knob: a white disc with an accent core and a soft drop shadow.
    paintIn(c, atlasBox(c, 667, 10, 119, 97), [](cairo_t* cr, double w, double h) {
        double cx = w / 2, cy = h / 2;
        cairo_pattern_t* sh = cairo_pattern_create_radial(cx, cy + 3, 20, cx, cy + 3, 40);
        cairo_pattern_add_color_stop_rgba(sh, 0, 0, 0, 0, 0.45);
        cairo_pattern_add_color_stop_rgba(sh, 1, 0, 0, 0, 0);
        cairo_set_source(cr, sh);
        cairo_arc(cr, cx, cy + 3, 40, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(sh);
        cairo_arc(cr, cx, cy, 27, 0, 2 * M_PI);
        verticalGradient(cr, cy - 27, cy + 27, rgb(255, 255, 255), rgb(218, 218, 224));
        cairo_fill(cr);
        cairo_arc(cr, cx, cy, 10, 0, 2 * M_PI);
        setColor(cr, kAccent);
        cairo_fill(cr);
    });

    // slider track: a groove centred vertically, rounded caps well inside the outer columns.
    paintIn(c, atlasBox(c, 0, 10, 640, 97), [](cairo_t* cr, double w, double h) {
        double gh = 10, cy = h / 2;
        roundedRect(cr, 26, cy - gh / 2, w - 52, gh, gh / 2);
        setColor(cr, rgb(10, 10, 12, 0.85));
        cairo_fill(cr);
        roundedRect(cr, 26, cy - gh / 2 + 1, w - 52, gh - 1, (gh - 1) / 2);
        setColor(cr, rgb(78, 78, 88, 0.9));
        cairo_fill(cr);
    });

    // previewFrame: a soft shadow in the outer 20 pixels around the picture, square in its middle
    // thirds so the frame stretches both ways.
    pixelsIn(c, atlasBox(c, 787, 0, 124, 124), [](int x, int y) {
        const double ring = 20;
        double dx = std::min(x + 0.5, 124 - (x + 0.5));
        double dy = std::min(y + 0.5, 124 - (y + 0.5));
        double d;
        if (dx < ring && dy < ring)
            d = std::max(0.0, ring - std::hypot(ring - dx, ring - dy));
        else
            d = std::min(dx, dy);
        double t = std::min(d / ring, 1.0);
        return Rgba{0, 0, 0, 0.62 * t * t};
    });

    // menu background: a seamless dark linen tile.
    pixelsIn(c, atlasBox(c, 768, 768, 256, 256), [](int x, int y) { return linenPixel(x, y, 256, 26, 11); });

    saveCanvas(c, outDir + "/texture_atlas_1.png");
}

// ---------------------------------------------------------------------------------------------
// Atlas 2: the bottom bar's icon buttons and the menu entries

using IconFn = std::function<void(cairo_t*, double cx, double cy, double s, const Rgba& c, bool pressed)>;

void drawIconButton(Canvas& c, int x, int y, const IconFn& icon, bool pressed, bool darkDisc) {
    paintIn(c, atlasBox(c, x, y, 82, 82), [&](cairo_t* cr, double w, double h) {
        double cx = w / 2, cy = h / 2;
        if (darkDisc) {
            cairo_arc(cr, cx, cy, 38, 0, 2 * M_PI);
            setColor(cr, rgb(0, 0, 0, 0.45));
            cairo_fill(cr);
        }
        if (pressed) {
            cairo_arc(cr, cx, cy, 37, 0, 2 * M_PI);
            setColor(cr, rgb(255, 163, 26, 0.22));
            cairo_fill_preserve(cr);
            setColor(cr, rgb(255, 163, 26, 0.55));
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
        }
        icon(cr, cx, cy, 62, pressed ? kAccent : kIcon, pressed);
    });
}

void drawMenuEntry(Canvas& c, int x, int y, const char* label, const IconFn& icon, bool pressed) {
    paintIn(c, atlasBox(c, x, y, 446, 110), [&](cairo_t* cr, double w, double h) {
        controlCard(cr, 8, 9, w - 16, h - 18, 20, pressed);
        Rgba fg = pressed ? kOnAccent : kText;
        icon(cr, 62, h / 2, 52, pressed ? kOnAccent : kAccent, pressed);
        drawText(cr, gFonts.sansBold, 34, label, 112, h / 2, Align::Left, fg);
        // a small chevron at the right edge says "this opens something"
        strokeStyle(cr, 4, pressed ? kOnAccent : kTextDim);
        cairo_move_to(cr, w - 46, h / 2 - 11);
        cairo_line_to(cr, w - 35, h / 2);
        cairo_line_to(cr, w - 46, h / 2 + 11);
        cairo_stroke(cr);
    });
}

void drawAtlas2(const std::string& outDir) {
    Canvas c = newCanvas(2048, 512);
    auto plain = [](void (*f)(cairo_t*, double, double, double, const Rgba&)) {
        return IconFn([f](cairo_t* cr, double cx, double cy, double s, const Rgba& col, bool) { f(cr, cx, cy, s, col); });
    };
    IconFn remix = plain(iconShuffle);
    IconFn styles = [](cairo_t* cr, double cx, double cy, double s, const Rgba& col, bool p) { iconPalette(cr, cx, cy, s, col, p); };
    IconFn borders = plain(iconFrame);
    IconFn sliderChoice = [](cairo_t* cr, double cx, double cy, double s, const Rgba& col, bool p) {
        iconSliders(cr, cx, cy, s, col, p ? rgb(80, 58, 24) : rgb(34, 34, 38));
    };
    IconFn menu = plain(iconMenu);
    IconFn photo = [](cairo_t* cr, double cx, double cy, double s, const Rgba& col, bool p) {
        iconPhotoSource(cr, cx, cy, s, col, p ? rgb(80, 58, 24) : rgb(34, 34, 38));
    };

    struct IconButton {
        int nx, ny, px, py;
        IconFn icon;
        bool disc;
    };
    const IconButton buttons[] = {
        {1966, 264, 1966, 181, remix, true},          // remixButton (on the picture: dark disc behind)
        {1883, 430, 1883, 264, styles, false},        // stylesButton
        {1883, 347, 1883, 181, borders, false},       // bordersButton
        {1883, 98, 1883, 15, sliderChoice, false},    // sliderChoiceButton
        {1800, 98, 1800, 15, menu, false},            // menuButton
        {1966, 98, 1966, 15, photo, false},           // photoButton
    };
    for (const IconButton& b : buttons) {
        drawIconButton(c, b.nx, b.ny, b.icon, false, b.disc);
        drawIconButton(c, b.px, b.py, b.icon, true, b.disc);
    }

    IconFn share = plain(iconShare);
    IconFn save = plain(iconSave);
    IconFn saveStyle = plain(iconBookmarkPlus);
    IconFn library = [](cairo_t* cr, double cx, double cy, double s, const Rgba& col, bool) { iconCloud(cr, cx, cy, s, col, true); };
    IconFn help = plain(iconHelp);
    IconFn follow = plain(iconHeart);
    struct Entry {
        int nx, ny, px, py;
        const char* label;
        IconFn icon;
    };
    const Entry entries[] = {
        {0, 333, 447, 333, "Share", share},                 // shareButton
        {0, 0, 447, 0, "Save Photo", save},                 // saveButton
        {0, 222, 447, 222, "Save Style", saveStyle},        // saveStyleButton
        {894, 0, 1341, 0, "Style Library", library},       // styleLibraryButton
        {894, 111, 1341, 111, "Help", help},                // helpButton
        {894, 222, 1341, 222, "Follow Us", follow},         // followButton
    };
    for (const Entry& e : entries) {
        drawMenuEntry(c, e.nx, e.ny, e.label, e.icon, false);
        drawMenuEntry(c, e.px, e.py, e.label, e.icon, true);
    }
    saveCanvas(c, outDir + "/texture_atlas_2.png");
}

// ---------------------------------------------------------------------------------------------
// Atlas 3: the desktop edition panel and the chooser's two big entries

void drawAtlas3(const std::string& outDir) {
    Canvas c = newCanvas(1024, 1024);

    for (int pressed = 0; pressed < 2; ++pressed) {
        // desktopEditionButton: a tall promotion panel, the last menu entry.
        paintIn(c, atlasBox(c, pressed ? 447 : 0, 656, 446, 368), [&](cairo_t* cr, double w, double h) {
            controlCard(cr, 8, 8, w - 16, h - 16, 24, pressed);
            Rgba fg = pressed ? kOnAccent : kText;
            Rgba dim = pressed ? rgb(60, 44, 20) : kTextDim;
            iconMonitor(cr, w / 2, 96, 120, pressed ? kOnAccent : kAccent);
            // a few colour bars on the screen, as a style being made
            const Rgba bars[4] = {rgb(214, 120, 72), rgb(222, 186, 96), rgb(92, 150, 196), rgb(150, 112, 182)};
            for (int i = 0; i < 4; ++i) {
                roundedRect(cr, w / 2 - 36 + i * 19, 66, 14, 34, 3);
                setColor(cr, bars[i]);
                cairo_fill(cr);
            }
            drawText(cr, gFonts.hand, 40, "Vavivazir", w / 2, 190, Align::Centre, fg);
            drawText(cr, gFonts.sansBold, 26, "for Mac or PC", w / 2, 232, Align::Centre, fg);
            drawText(cr, gFonts.sans, 21, "Create your own styles from", w / 2, 278, Align::Centre, dim);
            drawText(cr, gFonts.sans, 21, "scratch on the big screen.", w / 2, 304, Align::Centre, dim);
            drawText(cr, gFonts.sansBold, 20, "Learn more  \xE2\x80\xBA", w / 2, 336, Align::Centre,
                     pressed ? kOnAccent : kAccent);
        });

        // cropButton: heads the borders list.
        paintIn(c, atlasBox(c, pressed ? 477 : 0, 269, 476, 146), [&](cairo_t* cr, double w, double h) {
            controlCard(cr, 10, 12, w - 20, h - 24, 22, pressed);
            Rgba fg = pressed ? kOnAccent : kText;
            iconCrop(cr, 76, h / 2, 64, pressed ? kOnAccent : kAccent);
            drawText(cr, gFonts.sansBold, 36, "Crop Photo", 132, h / 2 - 12, Align::Left, fg);
            drawText(cr, gFonts.sans, 20, "Frame your picture", 132, h / 2 + 24, Align::Left,
                     pressed ? rgb(60, 44, 20) : kTextDim);
        });

        // onlineLibraryButton: the link at the end of the styles list.
        paintIn(c, atlasBox(c, pressed ? 477 : 0, 0, 476, 222), [&](cairo_t* cr, double w, double h) {
            controlCard(cr, 10, 12, w - 20, h - 24, 24, pressed);
            Rgba fg = pressed ? kOnAccent : kText;
            iconCloud(cr, w / 2, 66, 74, pressed ? kOnAccent : kAccent, true);
            drawText(cr, gFonts.sansBold, 28, "Get more styles", w / 2, 132, Align::Centre, fg);
            drawText(cr, gFonts.sans, 21, "from the Online Style Library", w / 2, 170, Align::Centre,
                     pressed ? rgb(60, 44, 20) : kTextDim);
        });
    }
    saveCanvas(c, outDir + "/texture_atlas_3.png");
}

// ---------------------------------------------------------------------------------------------
// Single images

void drawSingles(const std::string& outDir) {
    {   // main page background tile, a little lighter than the menu's linen
        Canvas c = newCanvas(256, 256);
        pixelsIn(c, Box{0, 0, 256, 256}, [](int x, int y) { return linenPixel(x, y, 256, 36, 29); });
        saveCanvas(c, outDir + "/textured_bg_2.png");
    }
    {   // slider bubble: 20 px margin round a 140 x 140 window, pointer at the bottom centre
        Canvas c = newCanvas(180, 196);
        cairo_t* cr = c.cr;
        cairo_new_path(cr);
        roundedRect(cr, 1, 1, 178, 178, 18);
        cairo_move_to(cr, 72, 178);
        cairo_line_to(cr, 90, 195);
        cairo_line_to(cr, 108, 178);
        cairo_close_path(cr);
        verticalGradient(cr, 0, 196, rgb(52, 52, 60, 0.96), rgb(34, 34, 40, 0.96));
        cairo_fill_preserve(cr);
        setColor(cr, rgb(255, 255, 255, 0.12));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_rectangle(cr, 20, 20, 140, 140);
        setColor(cr, rgb(18, 18, 20));
        cairo_fill(cr);
        saveCanvas(c, outDir + "/tiny_thumb_bg.png");
    }
    {   // bubble title pill: rounded corners within the outer thirds, straight middle
        Canvas c = newCanvas(48, 48);
        roundedRect(c.cr, 0, 0, 48, 48, 15);
        setColor(c.cr, rgb(16, 16, 19, 0.82));
        cairo_fill(c.cr);
        saveCanvas(c, outDir + "/slider_title_bg.png");
    }
    // chooser thumbnail frames: a 17 px frame round a 200 x 200 neutral dark centre, and below it
    // the band where the entry's name stands (it starts 5 px under the thumbnail, one 50 px line
    // high), so the name is written inside its frame; 268 high leaves 2 px to the next row (rows
    // are 270 apart).
    for (int kind = 0; kind < 3; ++kind) {
        const double W = 234, H = 268;
        Canvas c = newCanvas((int)W, (int)H);
        cairo_t* cr = c.cr;
        roundedRect(cr, 0, 0, W, H, 14);
        if (kind == 1)
            verticalGradient(cr, 0, H, rgb(96, 96, 108), rgb(72, 72, 82));
        else
            verticalGradient(cr, 0, H, rgb(52, 52, 59), rgb(40, 40, 46));
        cairo_fill(cr);
        if (kind == 2) {
            roundedRect(cr, 3, 3, W - 6, H - 6, 11);
            setColor(cr, kAccent);
            cairo_set_line_width(cr, 6);
            cairo_stroke(cr);
        } else {
            roundedRect(cr, 0.75, 0.75, W - 1.5, H - 1.5, 13.5);
            setColor(cr, kind == 1 ? rgb(255, 255, 255, 0.35) : rgb(255, 255, 255, 0.10));
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
        cairo_rectangle(cr, 17, 17, 200, 200);
        setColor(cr, rgb(25, 25, 25));
        cairo_fill(cr);
        const char* names[3] = {"preview_thumb_bg.png", "preview_thumb_bg_high.png", "preview_thumb_bg_sel.png"};
        saveCanvas(c, outDir + "/" + names[kind]);
    }
    // The per-thumbnail x button is never drawn; a 1 x 1 transparent image keeps its hit area beside
    // the thumbnail instead of over its corner.
    for (const char* name : {"x_button.png", "x_button_down.png"}) {
        Canvas c = newCanvas(1, 1);
        saveCanvas(c, outDir + "/" + name);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: gen_resources OUTDIR HAND_FONT SANS_FONT SANS_BOLD_FONT\n");
        return 2;
    }
    std::string outDir = argv[1];
    if (FT_Init_FreeType(&gFreeType) != 0) {
        std::fprintf(stderr, "gen_resources: FreeType failed to start\n");
        return 1;
    }
    gFonts.hand = loadFace(argv[2]);
    gFonts.sans = loadFace(argv[3]);
    gFonts.sansBold = loadFace(argv[4]);
    drawAtlas1(outDir);
    drawAtlas2(outDir);
    drawAtlas3(outDir);
    drawSingles(outDir);
    return 0;
}
