// Borders that change the picture's shape without a frame picture:
// - ImageModBorderAspect cuts the photo to a fixed aspect ratio ("Square", "16:9", ...), turned
//   to the photo's orientation; it paints nothing.
// - ImageModBorderFillout ("Fill Out") pads the whole photo with a solid colour up to the aspect
//   ratio of its "Aspect Ratio" variable, whatever the photo's orientation.
#pragma once

#include "styles/borders/ImageModBorder.h"

class ImageModBorderAspect : public ImageModBorder {
public:
    float aspect = 1.0f;  // width / height in landscape form (at least 1 for every listed border)

    // A plain border state of this class: the type name, with the display name following it.
    ImageModBorderAspect(const GrowString& typeName, float aspect);

    ImageMod* newInstance() const override;

    // aspect for a landscape photo, 1 / aspect otherwise (a square photo gets the portrait form).
    float getOuterAspect(float photoAspect) const override;
    float getInnerAspect(float photoAspect) const override;
    // The largest rectangle of the outer aspect inside the straightened and cropped photo.
    void getBorderedSize(float width, float height, const CropFractions* crop, float angleDegrees,
                         float* outWidth, float* outHeight) const override;
    // The photo cut centrally to the canvas and filling it; insets 0.
    void renderGeometry(const FlexImage<unsigned char>& photo, FlexImage<unsigned char>& target,
                        float boxWidth, float boxHeight, const CropFractions* crop,
                        float angleDegrees, int exactBox) const override;
};

class ImageModBorderFillout : public ImageModBorder {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAspectRatio = 0, kColor = 1 };

    // Largest side of a fill-out canvas, as a multiple of the photo's longer side and in pixels.
    static constexpr float kMaxSideFactor = 10.0f;
    static constexpr float kMaxSide = 32768.0f;

    // Type name "Fill Out"; variables "Aspect Ratio" (1, 0.001 .. 10) and "Color".
    explicit ImageModBorderFillout(const ColorRGBA& color);

    ImageMod* newInstance() const override;
    // Paints every pixel outside the photo rectangle (the picture's insets) with "Color".
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;

    // "Aspect Ratio", whatever the photo's aspect.
    float getOuterAspect(float photoAspect) const override;
    // The photo's aspect.
    float getInnerAspect(float photoAspect) const override;
    // The straightened and cropped photo padded to "Aspect Ratio", then reduced (keeping the
    // aspect) so that no side exceeds kMaxSideFactor times the photo's longer side or kMaxSide.
    void getBorderedSize(float width, float height, const CropFractions* crop, float angleDegrees,
                         float* outWidth, float* outHeight) const override;
    // The photo centred in the canvas; the extra pixel of an odd difference goes to the photo.
    void renderGeometry(const FlexImage<unsigned char>& photo, FlexImage<unsigned char>& target,
                        float boxWidth, float boxHeight, const CropFractions* crop,
                        float angleDegrees, int exactBox) const override;

    // "Aspect Ratio" limited to its range (1 when it is not a number).
    float aspectRatio() const;
};
