// ImageModBorderFile: frames the photo with a picture. The frame image (a PNG with a transparent
// opening, "Borders/<stem>_large.png" and "_small.png" in the resources folder) is scaled to the
// bordered canvas and laid over it; the photo sits in the frame's opening. The small image serves
// pictures no wider than it, the large one the rest. For a photo of the other orientation the
// frame is turned 90 degrees clockwise unless turning is not allowed.
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowString.h"
#include "styles/borders/ImageModBorder.h"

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
    // The frame scaled to the last picture size, in the frame's own orientation, 4 channels.
    // Built by the first tile that needs it, under borderImageLock.
    FlexImage<unsigned char>* scaledFrame = nullptr;

    // insets may be null (no opening insets).
    ImageModBorderFile(const char* typeName, const char* displayName, const BorderImageFile& large,
                       const BorderImageFile& small, const float* insets);
    ~ImageModBorderFile() override;

    ImageMod* newInstance() const override;
    // Blends the frame over the tile by the frame's alpha (under borderImageLock). A frame file
    // that cannot be read is reported once on the console and the picture stays without frame.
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

    // Frames of other picture sizes kept besides scaledFrame, so that renders of different sizes
    // that share this object (a preview and a thumbnail at once) do not rebuild the frame on
    // every tile.
    static constexpr int kSpareFrames = 2;

private:
    struct SpareFrame {
        FlexImage<unsigned char>* image = nullptr;
        bool large = false;  // scaled from the large file
    };
    SpareFrame spares[kSpareFrames];
    bool scaledFromLarge = false;  // scaledFrame came from the large file
    // The path whose load failed for this instance (not retried by later tiles); empty if none.
    GrowString failedPath;
};
