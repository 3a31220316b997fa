/*
 * Lays a scaled picture frame over an image tile by tile, and works out the canvas such a frame
 * needs. renderGeometry asks getBorderedSize for the canvas and places the photo inside the
 * frame's insets; apply then blends the frame on top. Both the sizing and the drawing ask
 * turnedFor whether the frame takes a quarter turn. Scaled frames sit in one cache shared by all
 * instances and keyed by path and size. That cache, its use counter, the list of reported paths
 * and the hook are used only while borderImageLock is held.
 */
#include "styles/borders/ImageModBorderFile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/ImageLoaderSaver.h"
#include "engine/Resample.h"
#include "base/NeverDestroyed.h"

namespace {
constinit NeverDestroyed<LXThreadLockIOS> borderImageLockStorage;
}  // namespace

constinit LXThreadLock& borderImageLock = borderImageLockStorage.object;

namespace {

// Paths whose failure to load was already reported (guarded by borderImageLock), so a missing
// frame file is named once, not once per tile or per render.
GrowArray<GrowString>& reportedMissingFrames() {
    // Allocated once and never deleted, so a render thread still running while the program exits
    // does not meet a destroyed list.
    static GrowArray<GrowString>* paths = new GrowArray<GrowString>;
    return *paths;
}

void (*missingFrameHook)(const char* path) = nullptr;

// The caller holds borderImageLock. The list is shared by all instances, so ten borders with the
// same unreadable file give one message and one hook call.
void reportMissingFrame(const GrowString& path) {
    GrowArray<GrowString>& reported = reportedMissingFrames();
    for (int i = 0; i < reported.numThings; i++) {
        if (reported.theArray[i].equals(path)) return;
    }
    reported.push(path);
    std::fprintf(stderr, "frame image \"%s\" could not be read: the picture has no frame\n",
                 path.c_str());
    if (missingFrameHook != nullptr) missingFrameHook(path.c_str());
}

// The program-wide scaled frames, guarded by borderImageLock.
struct CachedFrame {
    GrowString path;
    // The struct has no destructor, so copying or erasing an entry leaves the pixels alone; the
    // code that removes an entry has to delete the image itself.
    FlexImage<unsigned char>* image = nullptr;  // owned
    unsigned long long lastUse = 0;
};
std::vector<CachedFrame>& frameCache() {
    static std::vector<CachedFrame>* cache = new std::vector<CachedFrame>;
    return *cache;
}
unsigned long long frameClock = 0;

// Needs borderImageLock. The result points into the vector, so the next keepFrame or
// releaseCachedFrames may invalidate it. Width and height are those of the upright frame, even for
// a turned picture.
CachedFrame* findFrame(const GrowString& path, int width, int height) {
    for (CachedFrame& f : frameCache())
        if (f.image->width == width && f.image->height == height && f.path.equals(path)) return &f;
    return nullptr;
}

// Takes the new frame in, dropping the least recently used ones beyond the limit.
void keepFrame(const GrowString& path, FlexImage<unsigned char>* image) {
    std::vector<CachedFrame>& cache = frameCache();
    while (static_cast<int>(cache.size()) >= ImageModBorderFile::kCachedFrames) {
        size_t oldest = 0;
        for (size_t i = 1; i < cache.size(); i++)
            if (cache[i].lastUse < cache[oldest].lastUse) oldest = i;
        delete cache[oldest].image;
        cache.erase(cache.begin() + static_cast<long>(oldest));
    }
    CachedFrame f;
    f.path = path;
    f.image = image;
    f.lastUse = ++frameClock;
    cache.push_back(f);
}

}  // namespace

void setMissingFrameHook(void (*hook)(const char* path)) {
    LXThreadLockHolder hold(borderImageLock);
    missingFrameHook = hook;
}

int ImageModBorderFile::cachedFrameCount() {
    LXThreadLockHolder hold(borderImageLock);
    return static_cast<int>(frameCache().size());
}

long long ImageModBorderFile::cachedFrameBytes() {
    LXThreadLockHolder hold(borderImageLock);
    long long bytes = 0;
    for (const CachedFrame& f : frameCache())
        bytes += static_cast<long long>(f.image->width) * f.image->height * f.image->channels;
    return bytes;
}

void ImageModBorderFile::releaseCachedFrames() {
    LXThreadLockHolder hold(borderImageLock);
    // clear() alone would drop the plain pointers without freeing the images they own.
    for (CachedFrame& f : frameCache()) delete f.image;
    frameCache().clear();
}

// The lock covers the lookup, not the caller's use of the result: the cache keeps ownership, and a
// later apply or releaseCachedFrames can delete the image.
const FlexImage<unsigned char>* ImageModBorderFile::lastFrame() const {
    LXThreadLockHolder hold(borderImageLock);
    if (lastPath.length() == 0) return nullptr;
    CachedFrame* f = findFrame(lastPath, lastWidth, lastHeight);
    return f != nullptr ? f->image : nullptr;
}

ImageModBorderFile::ImageModBorderFile(const char* typeName, const char* displayName,
                                       const BorderImageFile& large, const BorderImageFile& small,
                                       const float* insets)
    : ImageModBorder(GrowString(typeName), GrowString(displayName)),
      largeFrame(large),
      smallFrame(small) {
    if (insets != nullptr) {
        for (int k = 0; k < 4; k++) openingInsets[k] = insets[k];
    }
    if (large.width >= 1 && large.height >= 1) {
        frameAspect = static_cast<float>(large.width) / static_cast<float>(large.height);
    } else {
        frameAspect = -1.0f;
    }
}

ImageModBorderFile::~ImageModBorderFile() = default;

ImageMod* ImageModBorderFile::newInstance() const {
    ImageModBorderFile* copy = new ImageModBorderFile(typeName.c_str(), displayName.c_str(),
                                                      largeFrame, smallFrame, openingInsets);
    // The lines after copyFrom settle this class's own public fields, among them rotateAllowed,
    // which the constructor has no argument for. lastPath and failedPath stay empty in the copy,
    // so it tries a file again that failed for the original.
    copy->copyFrom(*this);
    for (int k = 0; k < 4; k++) copy->openingInsets[k] = openingInsets[k];
    copy->frameAspect = frameAspect;
    copy->rotateAllowed = rotateAllowed;
    return copy;
}

bool ImageModBorderFile::turnedFor(float aspect) const {
    return rotateAllowed && borderOrientationsDiffer(aspect, frameAspect);
}

float ImageModBorderFile::getOuterAspect(float photoAspect) const {
    return turnedFor(photoAspect) ? 1.0f / frameAspect : frameAspect;
}

float ImageModBorderFile::getInnerAspect(float photoAspect) const {
    // Both figures are in units of the frame's height. With aspect 1.5, left and right 0.1, top
    // and bottom 0.2, o is 1.2 and v is 0.6: the opening's aspect is 2.0, or 0.5 when turned.
    float o = frameAspect * (1.0f - (openingInsets[0] + openingInsets[1]));
    float v = 1.0f - (openingInsets[2] + openingInsets[3]);
    return turnedFor(photoAspect) ? v / o : o / v;
}

void ImageModBorderFile::getBorderedSize(float width, float height, const CropFractions* crop,
                                         float angleDegrees, float* outWidth,
                                         float* outHeight) const {
    float w, h;
    borderStraightenedCroppedSize(width, height, crop, angleDegrees, &w, &h);
    const bool turned = turnedFor(w / h);
    const float keepX = 1.0f - (openingInsets[0] + openingInsets[1]);
    const float keepY = 1.0f - (openingInsets[2] + openingInsets[3]);
    // The canvas whose opening the photo fills exactly.
    float W = turned ? w / keepY : w / keepX;
    float H = turned ? h / keepX : h / keepY;
    // Widened or heightened to the frame's aspect: the photo is then cut to the opening.
    const float a = turned ? 1.0f / frameAspect : frameAspect;
    // The side that is too long for the frame's aspect is recomputed from the other. With a = 1.5
    // and a canvas of 1500 x 1500, 1.5 > 1 holds and H becomes int(1000.5) = 1000. Adding 0.5
    // before the cast rounds to the nearest whole pixel.
    if (a > W / H) {
        H = static_cast<float>(static_cast<int>(static_cast<double>(W / a) + 0.5));
    } else {
        W = static_cast<float>(static_cast<int>(static_cast<double>(a * H) + 0.5));
    }
    // No larger than the large frame image, compared in the canvas's own orientation: a turned
    // canvas is limited by the large image's height across and its width down. This only ever
    // reduces the canvas (comparing a turned canvas with the untransposed sizes would snap
    // portrait canvases between the two sizes up to the large image).
    const float limitW = static_cast<float>(turned ? largeFrame.height : largeFrame.width);
    const float limitH = static_cast<float>(turned ? largeFrame.width : largeFrame.height);
    // Both sides are replaced together, which keeps the large image's aspect: with an 1800 x 1200
    // image, 2400 x 1600 becomes 1800 x 1200, and turned, 1600 x 2400 becomes 1200 x 1800. A large
    // image without a recorded size sets no limit.
    if (limitW >= 1.0f && limitH >= 1.0f && (W > limitW || H > limitH)) {
        W = limitW;
        H = limitH;
    }
    *outWidth = W;
    *outHeight = H;
}

void ImageModBorderFile::renderGeometry(const FlexImage<unsigned char>& photo,
                                        FlexImage<unsigned char>& target, float boxWidth,
                                        float boxHeight, const CropFractions* crop,
                                        float angleDegrees, int exactBox) const {
    float W, H;
    getBorderedSize(static_cast<float>(photo.width), static_cast<float>(photo.height), crop,
                    angleDegrees, &W, &H);
    std::printf("   largest bordered dimensions %i %i from orig %i %i\n", static_cast<int>(W),
                static_cast<int>(H), photo.width, photo.height);
    float cw, ch;
    borderFitIntoBox(W, H, boxWidth, boxHeight, exactBox != 0, &cw, &ch);
    int insets[4];
    // The order is left, right, top, bottom. A clockwise turn brings the frame's bottom to the
    // left, its top to the right, its left to the top and its right to the bottom, matching the
    // pixel lookup in apply.
    if (borderOrientationsDiffer(cw / ch, frameAspect)) {
        // The canvas lies across the frame: the frame's insets turn with it.
        insets[0] = static_cast<int>(cw * openingInsets[3]);
        insets[1] = static_cast<int>(cw * openingInsets[2]);
        insets[2] = static_cast<int>(ch * openingInsets[0]);
        insets[3] = static_cast<int>(ch * openingInsets[1]);
    } else {
        insets[0] = static_cast<int>(cw * openingInsets[0]);
        insets[1] = static_cast<int>(cw * openingInsets[1]);
        insets[2] = static_cast<int>(ch * openingInsets[2]);
        insets[3] = static_cast<int>(ch * openingInsets[3]);
    }
    resampleImage(photo, static_cast<int>(cw), static_cast<int>(ch), crop, angleDegrees, insets,
                  &target);
    for (int k = 0; k < 4; k++) target.insets[k] = insets[k];
}

void ImageModBorderFile::apply(FlexImage<float>* image, const TileContext* context) {
    if (image == nullptr || image->data == nullptr) return;
    // Held until the last pixel is blended, because the frame belongs to the shared cache and
    // another thread's apply could otherwise delete it in the middle of the loop.
    LXThreadLockHolder hold(borderImageLock);

    int W = image->width, H = image->height, x0 = 0, y0 = 0;
    if (context != nullptr) {
        W = context->pictureWidth;
        H = context->pictureHeight;
        x0 = context->tileX;
        y0 = context->tileY;
    }
    if (W < 1 || H < 1) return;
    // Only the part of the tile inside the picture is drawn: with H = 1000, a 256-row tile at y0 =
    // 900 gets 100 rows.
    const int rows = std::min(image->height, H - y0);
    const int columns = std::min(image->width, W - x0);
    const bool turned = turnedFor(static_cast<float>(W) / static_cast<float>(H));

    // The small image for pictures no wider than it (across its height when turned).
    const int smallLimit = turned ? smallFrame.height : smallFrame.width;
    const BorderImageFile& file = W > smallLimit ? largeFrame : smallFrame;
    // The frame is scaled upright and turned only when pixels are looked up. A turned 800 x 1200
    // picture and an unturned 1200 x 800 one therefore share one cached frame if both choose the
    // same file.
    const int frameW = turned ? H : W;
    const int frameH = turned ? W : H;

    CachedFrame* cached = findFrame(file.path, frameW, frameH);
    if (cached == nullptr) {
        // A file that failed once for this instance is not read again by every later tile.
        if (failedPath.length() > 0 && failedPath.equals(file.path)) return;
        FlexImage<unsigned char>* scaled = nullptr;
        FlexImage<unsigned char> loaded(10, 10, 4);
        if (loadImageFile(loaded, file.path.c_str())) {
            scaled = resampleImage(loaded, frameW, frameH, nullptr, 0.0f, nullptr, nullptr);
            // An image of another size counts as a failure: findFrame compares the image's real
            // size, so the lookup after keepFrame would return null, and the blending loop relies
            // on exactly frameW x frameH pixels.
            if (scaled != nullptr &&
                (scaled->data == nullptr || scaled->width != frameW || scaled->height != frameH)) {
                delete scaled;
                scaled = nullptr;
            }
        }
        if (scaled == nullptr) {
            failedPath = file.path;
            lastPath = GrowString();
            reportMissingFrame(file.path);
            return;
        }
        failedPath = GrowString();
        keepFrame(file.path, scaled);
        cached = findFrame(file.path, frameW, frameH);
    }
    cached->lastUse = ++frameClock;
    lastPath = file.path;
    lastWidth = frameW;
    lastHeight = frameH;

    const FlexImage<unsigned char>& frame = *cached->image;
    const int frameChannels = frame.channels;
    const int channels = image->channels;
    // A three-channel tile under a four-channel frame blends three channels; the frame's alpha
    // then serves only as the weight.
    const int blended = std::min(std::min(channels, frameChannels), 4);
    for (int i = 0; i < rows; i++) {
        const int y = y0 + i;
        if (y < 0) continue;
        float* row = image->data + static_cast<std::size_t>(i) * image->width * channels;
        for (int j = 0; j < columns; j++) {
            const int x = x0 + j;
            if (x < 0) continue;
            // For a turned 800 x 1200 picture the frame is 1200 x 800. Picture pixel (0, 0) reads
            // frame pixel (0, 799), the bottom left corner, and (799, 0) reads (0, 0), which is
            // the clockwise turn.
            const int fx = turned ? y : x;
            const int fy = turned ? W - 1 - x : y;
            const unsigned char* fp =
                frame.data + (static_cast<std::size_t>(fy) * frame.width + fx) * frameChannels;
            const float a = frameChannels >= 4
                                ? static_cast<float>(fp[3] * 0.00392156862745098)
                                : 1.0f;
            float* px = row + static_cast<std::size_t>(j) * channels;
            for (int c = 0; c < blended; c++) {
                px[c] = static_cast<float>(static_cast<double>(a * static_cast<float>(fp[c])) +
                                           (1.0 - static_cast<double>(a)) * px[c]);
            }
        }
    }
}
