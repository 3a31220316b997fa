// Lays out every named atlas rectangle, the single interface images and every default style
// rendered on the sample photo on one PNG, each with its name, so that a person can look at them.
//
//   vv-contact-sheet RESOURCES_DIR OUTPUT.png [FONT]

#include <cairo.h>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/ModCatalogue.h"
#include "engine/FlexImage.h"
#include "engine/ImageModCompound.h"
#include "engine/ImageModderMulti.h"
#include "engine/MultiImageLoaderSaver.h"
#include "engine/Resample.h"
#include "engine/StyleDocument.h"
#include "styles/borders/ImageModBorder.h"
#include "tools/gen_resources/atlas_rects.h"

namespace {

// Gathers pictures into three lists of labelled cairo surfaces: rectangles cut from the atlases,
// stand-alone images, and the sample photo rendered through the style files. The same layout
// routine then runs twice over these lists, first without drawing, to learn how tall the sheet
// must be, and then on a sheet of that height. Both passes need the same font and section order,
// or the measured height would not fit the drawing. The surfaces stay alive through both passes
// and are released once the PNG has been written.
const int kSheetWidth = 1800;
const int kMargin = 24;

struct Item {
    std::string label;
    cairo_surface_t* picture;  // owned
    // May be smaller than the picture itself; layoutSection scales the picture to this size while
    // drawing.
    int width, height;         // size on the sheet
};

// Reads the first three bytes of each pixel as red, green and blue, so the image needs at least
// three channels. The caller owns the returned surface.
cairo_surface_t* surfaceFromImage(const FlexImage<unsigned char>& image) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = image.data + ((size_t)y * image.width + x) * image.channels;
            // Alpha is always full, so the colours need no premultiplying for ARGB32. The bytes
            // 255, 128, 0 become 0xffff8000.
            uint32_t px = 0xff000000u | ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
            *reinterpret_cast<uint32_t*>(data + (size_t)y * stride + (size_t)x * 4) = px;
        }
    }
    // The pixels were written behind cairo's back, so it has to be told before it uses the surface
    // again.
    cairo_surface_mark_dirty(s);
    return s;
}

// A copy of one rectangle of an atlas (y from the atlas's bottom edge).
cairo_surface_t* cutRect(cairo_surface_t* atlasSurface, const atlas::Rect& r) {
    int height = cairo_image_surface_get_height(atlasSurface);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.w, r.h);
    cairo_t* cr = cairo_create(s);
    // Turns the bottom-based y into a top row and shifts the atlas up by it. In an atlas 1024
    // high, a rectangle with y 0 and h 100 starts at row 924, so the source moves up 924 rows and
    // the rectangle lands at the new surface's origin.
    cairo_set_source_surface(cr, atlasSurface, -r.x, -(height - r.y - r.h));
    cairo_paint(cr);
    cairo_destroy(cr);
    return s;
}

// Fills the area with two alternating greys so that transparent parts of a picture drawn over it
// can be seen. The squares run past the edge when the size is not a multiple of 12: a height of 30
// takes three rows reaching 36, and the clip cuts off the last 6.
void checker(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    for (int j = 0; j * 12 < h; ++j)
        for (int i = 0; i * 12 < w; ++i) {
            double v = ((i + j) % 2) ? 0.42 : 0.36;
            cairo_set_source_rgb(cr, v, v, v + 0.03);
            cairo_rectangle(cr, x + i * 12, y + j * 12, 12, 12);
            cairo_fill(cr);
        }
    cairo_restore(cr);
}

// Places the items in rows (left to right, wrapping), each above its label; returns the height used.
double layoutSection(cairo_t* cr, const std::string& title, const std::vector<Item>& items, double top,
                     bool draw) {
    // Every position is advanced whether or not anything is drawn, so the measuring pass and the
    // drawing pass wrap at the same places.
    double y = top;
    if (draw) {
        cairo_set_source_rgb(cr, 1, 0.64, 0.1);
        cairo_set_font_size(cr, 26);
        cairo_move_to(cr, kMargin, y + 26);
        cairo_show_text(cr, title.c_str());
    }
    y += 44;
    double x = kMargin, rowHeight = 0;
    // Set in both passes because the label widths measured below decide the wrapping; the title
    // may have left the size at 26.
    cairo_set_font_size(cr, 14);
    for (const Item& it : items) {
        cairo_text_extents_t te;
        cairo_text_extents(cr, it.label.c_str(), &te);
        double cellW = std::max((double)it.width, te.x_advance) + 18;
        // The right limit is 1776. At x = 1500 a cell 318 wide would end at 1818, so it starts a
        // new row. The second test lets a cell too wide for the sheet stay on an empty row instead
        // of wrapping again.
        if (x + cellW > kSheetWidth - kMargin && x > kMargin) {
            x = kMargin;
            y += rowHeight;
            rowHeight = 0;
        }
        if (draw) {
            checker(cr, x, y, it.width, it.height);
            cairo_save(cr);
            cairo_translate(cr, x, y);
            // Each axis is scaled from the picture's real size to its size on the sheet, so 840
            // pixels shown at 420 give a factor of 0.5. The source is set after this, so that it
            // is scaled too.
            cairo_scale(cr, (double)it.width / cairo_image_surface_get_width(it.picture),
                        (double)it.height / cairo_image_surface_get_height(it.picture));
            cairo_set_source_surface(cr, it.picture, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_set_source_rgb(cr, 0.92, 0.92, 0.95);
            cairo_set_font_size(cr, 14);
            cairo_move_to(cr, x, y + it.height + 17);
            cairo_show_text(cr, it.label.c_str());
        }
        x += cellW;
        rowHeight = std::max(rowHeight, (double)it.height + 34);
    }
    // The height is relative to top, so callers can add it to a running position. A section
    // without items still takes 44 + 16 = 60.
    return y + rowHeight + 16 - top;
}

// Returns bare file names, without the folder. A folder that cannot be opened gives an empty list.
std::vector<std::string> styleFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // The length test comes first so that the subtraction cannot wrap below zero; it also
            // drops a file named just ".pvf".
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".pvf") == 0) names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order, so sorting keeps the sheet the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Returns 2 for missing arguments and 1 for an unreadable atlas or a failed write. A missing
// single image or sample photo just leaves its entries out.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vv-contact-sheet RESOURCES_DIR OUTPUT.png\n");
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/";

    std::vector<Item> atlasItems;
    for (const char* file : {atlas::A1, atlas::A2, atlas::A3}) {
        cairo_surface_t* a = cairo_image_surface_create_from_png((dir + file).c_str());
        if (cairo_surface_status(a) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "vv-contact-sheet: cannot read %s\n", (dir + file).c_str());
            return 1;
        }
        for (const atlas::Rect& r : atlas::rects()) {
            if (std::string(r.file) != file) continue;
            // Shrinks the longer side to 420 but never enlarges: 640 x 397 gives a scale of
            // 0.65625 and a size of 420 x 260. The lower bound of 1 keeps very thin rectangles
            // from vanishing.
            double scale = std::min(1.0, 420.0 / std::max(r.w, r.h));
            int w = std::max(1, (int)(r.w * scale)), h = std::max(1, (int)(r.h * scale));
            atlasItems.push_back({r.name, cutRect(a, r), w, h});
        }
        // The items hold their own cut copies, so the atlas is no longer needed.
        cairo_surface_destroy(a);
    }

    std::vector<Item> singleItems;
    for (const char* f : {"textured_bg_2.png", "tiny_thumb_bg.png", "slider_title_bg.png", "preview_thumb_bg.png",
                          "preview_thumb_bg_high.png", "preview_thumb_bg_sel.png"}) {
        cairo_surface_t* s = cairo_image_surface_create_from_png((dir + f).c_str());
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) continue;
        singleItems.push_back({f, s, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)});
    }

    // Every default style on the sample photo, rendered as the application renders a style.
    std::vector<Item> styleItems;
    // Static, so the global pointer set next stays valid after this block of work.
    static MultiImageLoaderSaver loader;
    globalImageLoader = &loader;  // frame borders read their frame images through it
    FlexImage<unsigned char> sample(10, 10, 3);
    if (loader.load(GrowString((dir + "sample_thumb.jpg").c_str()), sample)) {
        // Multiplies before the integer division to keep the proportions: 600 x 400 becomes 300 x
        // 200. The result is deleted after the style loop.
        FlexImage<unsigned char>* small = resampleImage(sample, 300, 300 * sample.height / sample.width);
        styleItems.push_back({"(sample photo)", surfaceFromImage(*small), small->width, small->height});
        ImageModderMulti renderer(false, false, 128, 0.5f);
        for (const std::string& f : styleFiles(dir + "Default Styles")) {
            GrowArray<ImageMod*> mods;
            readStyleFile(GrowString((dir + "Default Styles/" + f).c_str()), mods, allModPrototypes());
            // Drops the four characters of ".pvf", which styleFiles guarantees are there, so
            // "Sepia.pvf" is shown as "Sepia".
            ImageModCompound style(GrowString(f.substr(0, f.size() - 4).c_str()));
            for (int i = 0; i < mods.numThings; ++i) style.subMods.push(mods.theArray[i]);
            int count = mods.numThings;
            // The mods are now referenced from style.subMods, so the list is emptied before
            // deleteModList gets it; otherwise they could be freed before rendering. The count is
            // saved first because the label needs it.
            mods.numThings = 0;
            deleteModList(mods);
            GrowArray<ImageMod*> chain;
            // The chain points at a local object, so it must not outlive this iteration or be
            // passed to deleteModList.
            chain.push(&style);
            // A style with a border of its own gets the bordered canvas first, as the application
            // lays out a picture: the photo inside the border's opening, then the whole chain.
            FlexImage<unsigned char> picture(small->width, small->height, 3);
            // The cast gives null when there is no border or it is of another kind; both cases
            // take the plain copy below.
            if (auto* border = dynamic_cast<ImageModBorder*>(style.findBorder()))
                border->renderGeometry(*small, picture, 300, 300, nullptr, 0.0f, 0);
            else
                copyImage(picture, *small, true);
            renderer.render(chain, &picture, 1, 1);
            std::string label = style.typeName.c_str();
            if (count == 0) label += " (no known mods yet)";
            styleItems.push_back({label, surfaceFromImage(picture), picture.width, picture.height});
        }
        delete small;
    } else {
        std::fprintf(stderr, "vv-contact-sheet: cannot read the sample photo; styles left out\n");
    }

    struct Section {
        const char* title;
        const std::vector<Item>* items;
    };
    const Section sections[] = {{"Texture atlas rectangles", &atlasItems},
                                {"Single interface images", &singleItems},
                                {"Default styles on the sample photo", &styleItems}};
    // Text can be measured on a surface of any size, so one pixel is enough for the pass that
    // draws nothing.
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* pcr = cairo_create(probe);
    cairo_select_font_face(pcr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    double height = kMargin;
    for (const Section& s : sections) height += layoutSection(pcr, s.title, *s.items, height, false);
    cairo_destroy(pcr);
    cairo_surface_destroy(probe);

    // The running height already includes the top margin; this adds the bottom one. Three empty
    // sections would give 24 + 3 * 60 + 24 = 228.
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSheetWidth, (int)height + kMargin);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.11, 0.11, 0.12);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    double y = kMargin;
    for (const Section& s : sections) y += layoutSection(cr, s.title, *s.items, y, true);
    cairo_destroy(cr);
    // The result is kept so that the surfaces are released before success or failure is reported.
    bool ok = cairo_surface_write_to_png(sheet, argv[2]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(sheet);
    for (const Section& s : sections)
        for (const Item& it : *s.items) cairo_surface_destroy(it.picture);
    if (!ok) {
        std::fprintf(stderr, "vv-contact-sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("contact sheet: %s\n", argv[2]);
    return 0;
}
