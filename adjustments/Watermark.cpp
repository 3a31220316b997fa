/*
 * Blends a picture file into an image tile by tile, and decides which files on disk may be read
 * for that. The blend takes its settings from the mod's variables by position, sizes the overlay
 * from the whole picture, and loads and resamples the file only when the copy kept in the mod no
 * longer suits. Every load first passes the file check, which depends on the folder list; until
 * that list is set, nothing can be drawn. One lock guards the folder list and another is held for
 * a whole blend, so the cached overlay cannot be replaced while its pixels are read.
 */
#include "adjustments/Watermark.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/ImageLoaderSaver.h"
#include "engine/Resample.h"
#include "base/NeverDestroyed.h"

namespace {
constinit NeverDestroyed<LXThreadLockIOS> overlayImageLockStorage;
}  // namespace

constinit LXThreadLock& overlayImageLock = overlayImageLockStorage.object;

namespace {

const char* const kOverlayDescription = "Add a watermark or other overlay to your image.";

// Guards allowedFolders only. A render takes it while already holding overlayImageLock, so code
// holding foldersLock must not go on to take overlayImageLock, or the two could deadlock.
std::mutex foldersLock;
std::vector<std::string> allowedFolders;  // resolved, each ending in "/"

// The path with every link and "." or ".." resolved; "" when it does not exist.
std::string resolvedPath(const char* path) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved) == nullptr) return std::string();
    return resolved;
}

// Compares resolved paths as text. The "/" that ends each folder keeps "/a/docs/" from matching
// "/a/docs-old/x.png", and a path that does not resolve is refused.
bool insideAllowedFolder(const char* path) {
    const std::string resolved = resolvedPath(path);
    if (resolved.empty()) return false;
    std::lock_guard<std::mutex> hold(foldersLock);
    for (const std::string& folder : allowedFolders)
        if (resolved.size() > folder.size() && resolved.compare(0, folder.size(), folder) == 0) return true;
    return false;
}

}  // namespace

// Replaces the whole list instead of adding to it. The paths are resolved before the lock is
// taken, so renders wait only for the final assignment.
void setWatermarkFolders(const GrowArray<GrowString>& folders) {
    std::vector<std::string> resolved;
    for (int i = 0; i < folders.numThings; i++) {
        std::string folder = resolvedPath(folders.theArray[i].c_str());
        if (folder.empty()) continue;  // a folder that does not exist holds no file yet
        if (folder.back() != '/') folder += '/';
        resolved.push_back(folder);
    }
    std::lock_guard<std::mutex> hold(foldersLock);
    allowedFolders = resolved;
}

bool isAllowedOverlayFile(const ImageModVariable& fileVariable, const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    // The dot is searched for in the file name alone, so "/a.b/logo" counts as having no
    // extension. A name ending in a dot is refused too.
    const char* slash = strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    const char* dot = strrchr(name, '.');
    if (dot == nullptr || dot[1] == '\0') return false;
    bool listed = false;
    for (int i = 0; i < fileVariable.options.numThings; i++)
        if (strcasecmp(dot + 1, fileVariable.options.theArray[i].c_str()) == 0) listed = true;
    if (!listed) return false;
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return insideAllowedFolder(path);
}

ImageModImageOverlay::ImageModImageOverlay() : ImageMod("Watermark", "") {
    // The variables must be added in the order of the Variable enum, because apply reads them by
    // position. The options pushed here are also the list of extensions that isAllowedOverlayFile
    // accepts.
    ImageModVariable file{GrowString("File")};
    file.kind = kVariableFile;
    file.subtype = kSubtypeStandard;
    for (const char* ext : {"png", "tif", "tiff", "jpg", "jpeg"}) file.options.push(GrowString(ext));
    addVariable(file);
    // The order of these names must match the cases of the switch in apply: index 0 is "Lower
    // Right" and index 8 is "Center".
    addChoiceVariable(*this, "Anchor",
                      {"Lower Right", "Lower Left", "Upper Right", "Upper Left", "Left", "Right",
                       "Top", "Bottom", "Center"},
                      0, kSubtypeStandard);
    addFloatVariable(*this, "Offset", 5.0f, 0.0f, 100.0f, 0.0f, 100.0f);
    addFloatVariable(*this, "Scale", 15.0f, 0.0f, 100.0f, 0.0f, 100.0f);
    showScaledAs(addFloatVariable(*this, "Opacity", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f), 0.0f, 100.0f);
    storeVariables();
    description = kOverlayDescription;
}

ImageModImageOverlay::~ImageModImageOverlay() {
    delete overlayImage;
    overlayImage = nullptr;
}

ImageMod* ImageModImageOverlay::newInstance() const { return new ImageModImageOverlay(); }

void ImageModImageOverlay::apply(FlexImage<float>* image, const TileContext* context) {
    LXThreadLockHolder hold(overlayImageLock);
    const ImageModVariable& fileVariable = *variables.theArray[kFile];
    GrowString P = fileVariable.path;
    if (P.length() == 0) return;
    if (image == nullptr || image->data == nullptr) return;

    int W, H, X0, Y0, cols, rows;
    // Sizes and positions are worked out for the whole picture, so that every tile agrees on where
    // the overlay lies. Columns and rows past the picture's edge are cut off: with W = 4000 and
    // tileX = 3840, a tile 512 wide uses 160 columns.
    if (context != nullptr) {
        W = context->pictureWidth;
        H = context->pictureHeight;
        X0 = context->tileX;
        Y0 = context->tileY;
        cols = std::min(image->width, W - X0);
        rows = std::min(image->height, H - Y0);
    } else {
        W = image->width;
        H = image->height;
        X0 = Y0 = 0;
        cols = W;
        rows = H;
    }
    if (W < 1 || H < 1) return;

    const float s = static_cast<float>(static_cast<double>(varValue(*this, kScale)) * 0.01);
    // The box the overlay has to cover. Scale 15 on a 4000 x 3000 picture gives 600 x 450.
    const int bw = static_cast<int>(s * static_cast<float>(W));
    const int bh = static_cast<int>(s * static_cast<float>(H));
    const float offset = static_cast<float>(static_cast<double>(varValue(*this, kOffset)) * 0.005);
    // Offset 5 becomes 0.025 of the shorter side, so 75 pixels when that side is 3000; offset 100
    // is half of it.
    const int D = static_cast<int>(offset * static_cast<float>(std::min(W, H)));

    if (overlayImage != nullptr) {
        const int cw = overlayImage->width, ch = overlayImage->height;
        // A resampled overlay matches the box on one side and reaches or exceeds it on the other.
        // A new picture size or scale normally breaks this and forces a reload; a changed path
        // always does.
        const bool fits = (cw == bw && ch >= bh) || (ch == bh && cw >= bw);
        if (!overlayPath.equals(P) || !fits) {
            delete overlayImage;
            overlayImage = nullptr;
        }
    }
    if (overlayImage == nullptr) {
        // A file that could not be read for this picture size was reported once; the other tiles
        // of the render, and later renders of the same size, do not read it again.
        if (failedPath.length() > 0 && failedPath.equals(P) && failedWidth == W && failedHeight == H) return;
        FlexImage<unsigned char>* loaded = new FlexImage<unsigned char>(10, 10, 4);
        // Only a regular file with one of the listed extensions is read.
        bool r = isAllowedOverlayFile(fileVariable, P.c_str()) && loadImageFile(*loaded, P.c_str());
        printf("making new overlay image %s in %lu worked %i\n", P.c_str(),
               reinterpret_cast<unsigned long>(this), r ? 1 : 0);
        fflush(stdout);
        if (r && loaded->data != nullptr && loaded->width > 0 && loaded->height > 0) {
            overlayPath = P;
            failedPath = GrowString();
            if (s > 0.0f) {
                // Keeps the file's proportions and covers the box. For a 600 x 450 box, a 1000 x
                // 500 file (E = 2) becomes 900 x 450, and a square one becomes 600 x 600.
                const float E = static_cast<float>(loaded->width) / static_cast<float>(loaded->height);
                int nw, nh;
                if (E > static_cast<float>(bw) / static_cast<float>(bh)) {
                    nw = static_cast<int>(static_cast<float>(bh) * E);
                    nh = bh;
                } else {
                    nw = bw;
                    nh = static_cast<int>(static_cast<float>(bw) / E);
                }
                if (nw >= 1 && nh >= 1) overlayImage = resampleImage(*loaded, nw, nh);
                if (overlayImage != nullptr && overlayImage->data == nullptr) {
                    delete overlayImage;
                    overlayImage = nullptr;
                }
                delete loaded;
            } else {
                overlayImage = loaded;
            }
        } else {
            delete loaded;
            failedPath = P;
            failedWidth = W;
            failedHeight = H;
        }
    }
    if (overlayImage == nullptr) return;

    const int ow = overlayImage->width, oh = overlayImage->height;
    // The space left beside and below the overlay, negative when it is larger than the picture.
    // With W = 4000, ow = 900 and D = 75, a right-hand anchor gives x = 3100 - 75 = 3025, leaving
    // 75 pixels at the right.
    const int FX = W - ow, FY = H - oh;
    int x, y;
    switch (varChoice(*this, kAnchor)) {
    case 0:
        x = FX - D;
        y = FY - D;
        break;
    case 1:
        x = D;
        y = FY - D;
        break;
    case 2:
        x = FX - D;
        y = D;
        break;
    case 3:
        x = D;
        y = D;
        break;
    case 4:
        x = D;
        y = FY / 2;
        break;
    case 5:
        x = FX - D;
        y = FY / 2;
        break;
    case 6:
        x = FX / 2;
        y = D;
        break;
    case 7:
        x = FX / 2;
        y = FY - D;
        break;
    case 8:
        x = FX / 2;
        y = FY / 2;
        break;
    default: return;  // no placement for another index
    }

    const float opacity = varValue(*this, kOpacity);
    const int ic = image->channels, oc = overlayImage->channels;
    // Only channels that both images have are blended; when both have four, the image's fourth
    // channel is mixed like the others.
    const int n = std::min(ic, oc);
    for (int i = 0; i < rows; i++) {
        // Turns a tile row into an overlay row. With y = 2475 and Y0 = 2048, row 427 of the tile
        // is overlay row 0; rows outside the overlay are skipped, which also handles a negative y.
        const int v = Y0 + i - y;
        if (v < 0 || v >= oh) continue;
        for (int j = 0; j < cols; j++) {
            const int u = X0 + j - x;
            if (u < 0 || u >= ow) continue;
            const unsigned char* o =
                overlayImage->data + (static_cast<std::size_t>(v) * ow + u) * oc;
            // Without a fourth channel in the overlay, opacity alone sets the mix.
            float alpha = opacity;
            if (oc >= 4)
                alpha = static_cast<float>(static_cast<double>(opacity * static_cast<float>(o[3])) *
                                           (1.0 / 255.0));
            // The row step is the image's full width, not cols, which may have been cut at the
            // picture's edge.
            float* p = image->data + (static_cast<std::size_t>(i) * image->width + j) * ic;
            // Overlay bytes go in unscaled, so the image's floats must use the same 0..255 range.
            // With alpha 0.5, an overlay value of 200 over 100 gives 150.
            for (int k = 0; k < n; k++)
                p[k] = static_cast<float>(static_cast<double>(alpha * static_cast<float>(o[k])) +
                                          (1.0 - static_cast<double>(alpha)) *
                                              static_cast<double>(p[k]));
        }
    }
}
