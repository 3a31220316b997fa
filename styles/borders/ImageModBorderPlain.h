// ImageModBorderPlain: a solid frame of one colour, equally wide on all four sides, optionally
// with rounded inner corners. "Thickness" is the frame width in percent of the photo's shorter
// side; "Rounding" the corner radius in percent of half the opening's shorter side.
#pragma once

#include "styles/borders/ImageModBorder.h"

class ImageModBorderPlain : public ImageModBorder {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kThickness = 0, kRounding = 1, kColor = 2 };

    bool rounded = false;  // type name "Custom Rounded" (else "Custom Straight"), Rounding shown

    // Variables "Thickness", "Rounding" (20 for a rounded border, else the argument; shown only
    // when rounded) and "Color".
    ImageModBorderPlain(bool rounded, const ColorRGBA& color, float thickness, float rounding);

    ImageMod* newInstance() const override;
    // Paints the frame bands and, when "Rounding" is above 0, the rounded inner corners.
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;

    float getOuterAspect(float photoAspect) const override;
    float getInnerAspect(float photoAspect) const override;
    // The straightened and cropped photo with a frame of the thickness on every side.
    void getBorderedSize(float width, float height, const CropFractions* crop, float angleDegrees,
                         float* outWidth, float* outHeight) const override;
    void renderGeometry(const FlexImage<unsigned char>& photo, FlexImage<unsigned char>& target,
                        float boxWidth, float boxHeight, const CropFractions* crop,
                        float angleDegrees, int exactBox) const override;

    // "Thickness" x 0.01 (thickness limited to 0..100).
    float thicknessFraction() const;
    // The frame width the sizing adds to a photo whose shorter side is shorterSide pixels.
    static int frameWidthForPhoto(int shorterSide, float k);
    // The frame width inside a canvas whose shorter side is shorterSide pixels (the inverse of
    // the sizing).
    static int frameWidthForCanvas(int shorterSide, float k);
};
