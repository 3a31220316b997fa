/*
 * Supplies the stock borders and the canvas on which a final render starts. appendBorderList
 * creates prototypes from fixed entries and two tables, joining the resource folder into the frame
 * paths, so a later change of folder does not reach borders already built. The folder is
 * process-wide state behind a mutex, searched for on first use unless it was set before.
 * renderFinalCanvas lets a border size and draw its canvas, or sizes the cropped photo itself
 * through plainCanvasSize. prepareFinalCanvas first tests whether that drawing would be a mere
 * copy, and falls back to renderFinalCanvas when it is not.
 */
#include "styles/borders/BorderList.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "engine/ImageModderMulti.h"
#include "engine/Resample.h"
#include "styles/borders/ImageModBorderAspect.h"
#include "styles/borders/ImageModBorderFile.h"
#include "styles/borders/ImageModBorderPlain.h"

namespace {

// One frame border. The stem gives two file names, so "cinema" becomes cinema_large.png and
// cinema_small.png, and each pair of sizes goes with its own file.
struct FrameEntry {
    const char* name;
    const char* stem;
    int largeWidth, largeHeight;
    int smallWidth, smallHeight;
    float insets[4];
    bool rotateAllowed;
};

// Rows are appended in this order, and the name serves as both name arguments of the frame. A new
// row needs both of its files under "Borders/".
const FrameEntry kFrameBorders[] = {
    {"Cinema", "cinema", 2000, 1600, 900, 720, {0.0f, 0.0f, 0.198f, 0.198f}, false},
    {"Infini 50", "infini_50", 2000, 1500, 900, 675, {0.04f, 0.045f, 0.025f, 0.031f}, true},
    {"Insta", "instant", 2000, 1261, 900, 567,
     {0.07986111f, 0.1796875f, 0.06400551f, 0.06400551f}, true},
    {"Notched", "wide_cutout", 2000, 1292, 900, 581,
     {0.025f, 0.023f, 0.0503096f, 0.051857587f}, true},
    {"Print-B", "pv_print_b", 2000, 2000, 640, 640, {0.0f, 0.0f, 0.062f, 0.0725f}, true},
    {"Print-W", "pv_print_w", 2000, 2000, 640, 640, {0.0f, 0.0f, 0.062f, 0.0725f}, true},
    {"White Slide", "subject_slide", 2000, 1993, 642, 640,
     {0.156f, 0.152f, 0.25977933f, 0.26379138f}, true},
    {"35mm Bleed", "35mm", 2000, 1192, 900, 536, {0.0f, 0.0f, 0.0f, 0.0f}, true},
    {"47mm Square", "e1005", 2000, 1872, 684, 640, {0.077f, 0.05f, 0.041f, 0.041f}, true},
    {"75mm Strip", "lumiere", 2000, 1297, 900, 584, {0.0955f, 0.0965f, 0.0f, 0.0f}, true},
};

// The ratio is width over height in landscape form. ImageModBorderAspect inverts it for photos
// that are not wider than high, so 1.25 becomes 0.8 there; a row below 1 would turn the picture
// against the photo's orientation.
struct AspectEntry {
    const char* name;
    float aspect;
};

const AspectEntry kAspectBorders[] = {
    {"Square", 1.0f},        {"7 by 6", 7.0f / 6.0f}, {"5 by 4", 1.25f},
    {"4 by 3", 4.0f / 3.0f}, {"3 by 2", 1.5f},        {"16:9", 16.0f / 9.0f},
    {"1.85:1", 1.85f},       {"2:1", 2.0f},           {"2.39:1", 2.39f},
};

// Colour components run from 0 to 255 here, so an alpha of 255 is opaque.
constexpr ColorRGBA kWhite{255.0f, 255.0f, 255.0f, 255.0f};
constexpr ColorRGBA kBlack{0.0f, 0.0f, 0.0f, 255.0f};

// Also covers the list of replaced texts in setFrameResourceFolder, and is held during the search
// so that two first callers cannot both run it.
std::mutex folderMutex;
std::string* folderSetting = nullptr;  // guarded by folderMutex; never freed

// stat follows symbolic links, so a link to a folder counts; a path that cannot be examined gives
// false.
bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// For /a/build/bin/app the candidates are /a/build/bin/resources/, /a/build/resources/,
// /a/resources/ and /resources/, in that order. The first one containing a "Borders" folder wins.
std::string findResourceFolder() {
    char buffer[4096];
    // readlink writes no terminating zero, so one byte is kept back for it. A failure returns -1
    // and leads to the relative folder at the end.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n > 0) {
        buffer[n] = '\0';
        std::string dir(buffer);
        for (int level = 0; level < 4; level++) {
            // The first pass cuts off the executable's own name, each later pass one more folder.
            // When no slash is left there is no parent to try.
            std::string::size_type slash = dir.find_last_of('/');
            if (slash == std::string::npos) break;
            dir.erase(slash);
            std::string candidate = dir + "/resources/";
            if (isDirectory(candidate + "Borders")) return candidate;
        }
    }
    // This fallback is relative, so it depends on the working directory of the process.
    return "resources/";
}

}  // namespace

// The returned pointer stays usable after the lock is released and after a later change of folder,
// because replaced strings are kept.
const char* frameResourceFolder() {
    std::lock_guard<std::mutex> hold(folderMutex);
    if (folderSetting == nullptr) folderSetting = new std::string(findResourceFolder());
    return folderSetting->c_str();
}

// Null counts as empty. An empty value gets no slash, since "/" would point at the root of the
// file system instead of the working directory. Any value set here, even an empty one, stops
// frameResourceFolder from searching.
void setFrameResourceFolder(const char* folder) {
    std::lock_guard<std::mutex> hold(folderMutex);
    std::string value = folder != nullptr ? folder : "";
    if (!value.empty() && value.back() != '/') value += '/';
    // The old text stays alive, kept in a list that lasts as long as the program: callers may
    // still hold the pointer frameResourceFolder gave.
    static std::vector<std::string*>* replaced = new std::vector<std::string*>;
    if (folderSetting != nullptr) {
        // Setting the same folder again keeps the current pointer and does not lengthen the list.
        if (*folderSetting == value) return;
        replaced->push_back(folderSetting);
    }
    folderSetting = new std::string(value);
}

void appendBorderList(GrowArray<ImageMod*>& out, const char* resourceFolder) {
    out.push(new ImageModBorderNone(GrowString("No Border"), GrowString("No Border")));
    out.push(new ImageModBorderDefault(GrowString("Default Border"), GrowString("Default")));

    ImageModBorderPlain* white = new ImageModBorderPlain(false, kWhite, 2.0f, 0.0f);
    white->displayName = GrowString("White");
    out.push(white);
    ImageModBorderPlain* black = new ImageModBorderPlain(false, kBlack, 2.0f, 0.0f);
    black->displayName = GrowString("Black");
    out.push(black);
    ImageModBorderPlain* rounded = new ImageModBorderPlain(true, kWhite, 1.3f, 12.0f);
    rounded->displayName = GrowString("Rounded");
    out.push(rounded);

    // The fill-out ratio starts at 1, which makes these two borders square without setting a
    // variable.
    ImageModBorderFillout* whiteSquare = new ImageModBorderFillout(kWhite);
    whiteSquare->displayName = GrowString("White Sq");
    out.push(whiteSquare);
    ImageModBorderFillout* blackSquare = new ImageModBorderFillout(kBlack);
    blackSquare->displayName = GrowString("Black Sq");
    out.push(blackSquare);

    // The parts are joined without adding a separator, which is why resourceFolder must end in a
    // slash: "resources/" and the stem "cinema" give resources/Borders/cinema_large.png.
    const GrowString folder = GrowString::concat(GrowString(resourceFolder), "Borders/");
    for (const FrameEntry& entry : kFrameBorders) {
        BorderImageFile large, small;
        large.path = GrowString::concat(GrowString::concat(folder, entry.stem), "_large.png");
        large.width = entry.largeWidth;
        large.height = entry.largeHeight;
        small.path = GrowString::concat(GrowString::concat(folder, entry.stem), "_small.png");
        small.width = entry.smallWidth;
        small.height = entry.smallHeight;
        ImageModBorderFile* frame =
            new ImageModBorderFile(entry.name, entry.name, large, small, entry.insets);
        frame->rotateAllowed = entry.rotateAllowed;
        out.push(frame);
    }

    for (const AspectEntry& entry : kAspectBorders) {
        out.push(new ImageModBorderAspect(GrowString(entry.name), entry.aspect));
    }
}

namespace {

// "Default Border" counts as a border here. It therefore takes the bordered path of
// renderFinalCanvas, where the base geometry applies and a small photo is not enlarged to the
// requested size.
bool hasBorder(const ImageModBorder* border) {
    return border != nullptr && dynamic_cast<const ImageModBorderNone*>(border) == nullptr;
}

// The canvas size without a border: the cropped photo with its longer side at size (a size below
// 1 keeps the photo's resolution).
void plainCanvasSize(const FlexImage<unsigned char>& photo, int size, const CropFractions& c, int* width,
                     int* height) {
    const float photoWidth = static_cast<float>(photo.width);
    const float photoHeight = static_cast<float>(photo.height);
    float keepX = 1.0f - (c.left + c.right);
    float keepY = 1.0f - (c.top + c.bottom);
    // The aspect is that of the photo after the crop, and it decides which side is the longer one.
    // At size 1500 a 3000 x 2000 photo has aspect 1.5 and becomes 1500 x 1000.
    float aspect = static_cast<float>((static_cast<double>(photoWidth) * keepX) /
                                      (static_cast<double>(photoHeight) * keepY));
    // Both sides start at the requested size, or at the photo's own sides without one; the
    // branches below then recompute the shorter side. The result is truncated, not rounded, and
    // the final limit of 1 keeps a very narrow crop from losing its last pixel.
    int outW = size >= 1 ? size : photo.width;
    int outH = size >= 1 ? size : photo.height;
    if (aspect > 1.0f) {
        outH = static_cast<int>(static_cast<float>(outW) / aspect);
    } else if (aspect < 1.0f) {
        outW = static_cast<int>(aspect * static_cast<float>(outH));
    } else if (size < 1) {
        outH = outW;  // a square crop at the photo's own size: the width sets the side
    }
    *width = outW < 1 ? 1 : outW;
    *height = outH < 1 ? 1 : outH;
}

}  // namespace

FlexImage<unsigned char>* renderFinalCanvas(const FlexImage<unsigned char>& photo,
                                            const ImageModBorder* border, int size,
                                            const CropFractions* crop) {
    // The 10 x 10 size is only a start, but the four channels matter: drawing resizes the target
    // and keeps its channel count.
    FlexImage<unsigned char>* result = new FlexImage<unsigned char>(10, 10, 4);
    const float photoWidth = static_cast<float>(photo.width);
    const float photoHeight = static_cast<float>(photo.height);
    if (hasBorder(border)) {
        float w = 100.0f, h = 100.0f;
        border->getBorderedSize(photoWidth, photoHeight, crop, 0.0f, &w, &h);
        // A picture that is too large gets a square box, and the fit keeps its aspect: 3000 x 2000
        // at size 1500 ends as 1500 x 1000. Otherwise the box is the bordered size itself, so
        // nothing is enlarged.
        if (size >= 1 && (w > size || h > size)) {
            w = static_cast<float>(size);
            h = static_cast<float>(size);
        }
        border->renderGeometry(photo, *result, w, h, crop, 0.0f, 0);
    } else {
        // Stands in for a null crop in the size calculation and the log line; resampleImage still
        // receives the caller's pointer.
        CropFractions none;
        const CropFractions& c = crop != nullptr ? *crop : none;
        int outW = 1, outH = 1;
        plainCanvasSize(photo, size, c, &outW, &outH);
        std::printf("saving with crops %f %f %f %f\n", c.left, c.right, c.top, c.bottom);
        resampleImage(photo, outW, outH, crop, 0.0f, nullptr, result);
    }
    std::printf("generated at max res %i by %i", result->width, result->height);
    return result;
}

FlexImage<unsigned char>* prepareFinalCanvas(const FlexImage<unsigned char>& photo,
                                             const ImageModBorder* border, int size,
                                             const CropFractions* crop, const GrowArray<ImageMod*>& chain,
                                             const FlexImage<unsigned char>** start) {
    *start = nullptr;
    // Cheap conditions come first. The canvas size must then be known before the copy test and the
    // margin test, as both depend on it.
    if (!hasBorder(border) && photo.channels == 3 && photo.data != nullptr) {
        CropFractions none;
        const CropFractions& c = crop != nullptr ? *crop : none;
        int outW = 1, outH = 1;
        plainCanvasSize(photo, size, c, &outW, &outH);
        if (resampleIsPlainCopy(photo, outW, outH, crop, 0.0f, nullptr) &&
            chainTileMargin(chain, outW, outH, photo.pixelScale) == 0) {
            // The pixels are left unset, so this canvas is meaningful only together with *start:
            // the caller must hand that photo to the renderer and keep its pixels alive until the
            // render is done.
            auto* result = new FlexImage<unsigned char>();
            result->resizeForOverwrite(outW, outH, 4);
            // If the pixel memory could not be obtained, the empty image is deleted and the
            // ordinary path is tried with *start still null.
            if (result->data != nullptr) {
                // No resampling runs on this path, so the photo's scale has to be carried over by
                // hand.
                result->pixelScale = photo.pixelScale;
                *start = &photo;
                // The same two log lines as in renderFinalCanvas, so the output does not depend on
                // the path taken.
                std::printf("saving with crops %f %f %f %f\n", c.left, c.right, c.top, c.bottom);
                std::printf("generated at max res %i by %i", result->width, result->height);
                return result;
            }
            delete result;
        }
    }
    return renderFinalCanvas(photo, border, size, crop);
}
