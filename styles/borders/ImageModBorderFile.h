// ImageModBorderFile: frames the photo with a picture. The frame image (a PNG with a transparent
// opening, "Borders/<stem>_large.png" and "_small.png" in the resources folder) is scaled to the
// bordered canvas and laid over it; the photo sits in the frame's opening. The small image serves
// pictures no wider than it, the large one the rest. For a photo of the other orientation the
// frame is turned 90 degrees clockwise unless turning is not allowed.
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowString.h"
#include "base/LXThreadLock.h"
#include "styles/borders/ImageModBorder.h"

// Taken by a frame-image border for its whole apply on a tile. Created before the program's entry
// runs and never destroyed.
extern LXThreadLock& borderImageLock;

// One frame image file: its full path and its size in pixels.
struct BorderImageFile {
    GrowString path;
    int width = 0;
    int height = 0;
};

class ImageModBorderFile : public ImageModBorder {
public:
    // Left, right, top, bottom: fractions of the frame's width (left, right) and height (top,
    // bottom) that the frame covers around its opening.
    float openingInsets[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float frameAspect = -1.0f;    // large width / large height; -1 without a usable size
    bool rotateAllowed = true;    // the frame may turn for a photo of the other orientation
    BorderImageFile largeFrame;
    BorderImageFile smallFrame;

    // insets may be null (no opening insets).
    ImageModBorderFile(const char* typeName, const char* displayName, const BorderImageFile& large,
                       const BorderImageFile& small, const float* insets);
    ~ImageModBorderFile() override;

    ImageMod* newInstance() const override;
    // Blends the frame over the tile by the frame's alpha (under borderImageLock). A frame file
    // that cannot be read is reported once (see setMissingFrameHook) and the picture stays
    // without frame.
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;

    // The frame's aspect, turned when the frame turns for the photo.
    float getOuterAspect(float photoAspect) const override;
    // The opening's aspect, turned likewise.
    float getInnerAspect(float photoAspect) const override;
    // The canvas of the frame's aspect whose opening the photo fills, limited to the large
    // image's size (turned with the frame): it never exceeds the large image.
    void getBorderedSize(float width, float height, const CropFractions* crop, float angleDegrees,
                         float* outWidth, float* outHeight) const override;
    void renderGeometry(const FlexImage<unsigned char>& photo, FlexImage<unsigned char>& target,
                        float boxWidth, float boxHeight, const CropFractions* crop,
                        float angleDegrees, int exactBox) const override;

    // The frame turns for a picture or photo of that aspect.
    bool turnedFor(float aspect) const;

    // The frame as this border last scaled or found it for a picture (in the frame's own
    // orientation, 4 channels), or null when it has none now: never applied, its file unreadable,
    // or the frame since dropped from the cache.
    const FlexImage<unsigned char>* lastFrame() const;

    // Scaled frames are kept program-wide, for every frame border together, under
    // borderImageLock: at most kCachedFrames of them (the least recently used goes first), so that
    // renders of a few sizes at once (a preview, a thumbnail, a save) share them without
    // rebuilding the frame on every tile, and a border or a size no longer used releases its frame
    // as others are made.
    static constexpr int kCachedFrames = 3;
    // How many frames the cache holds and their bytes.
    static int cachedFrameCount();
    static long long cachedFrameBytes();
    // Drops every cached frame (the next tile that needs one scales it again).
    static void releaseCachedFrames();

private:
    // The key of the frame the last apply used: file and scaled size; empty path for none.
    GrowString lastPath;
    int lastWidth = 0, lastHeight = 0;
    // The path whose load failed for this instance (not retried by later tiles); empty if none.
    GrowString failedPath;
};

// A frame file that cannot be read is announced once per path (on stderr, and to this hook, which
// the application points at an alert); the hook runs under borderImageLock on a render thread, so
// it may only queue work for the main thread. Null for none.
void setMissingFrameHook(void (*hook)(const char* path));
