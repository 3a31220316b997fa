// Tone curves: one curve on each pixel's luma ("Curves", shown as "Luminance Curve"), one curve
// on every sample ("RGB Curve"), and a curve per colour channel followed by a common hidden curve
// ("RGB Curves", shown as "R,G,B Curves"). The camera looks and the colour temperature build
// them as temporary steps.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Variables: "Amount" (0..1, neutral 0), "Curve".
class ImageModLuminanceCurve : public ImageMod {
public:
    ImageModLuminanceCurve(const Curve& curve, float amount);
    ~ImageModLuminanceCurve() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variables: "Amount" (0..1, neutral 0), "Curve".
class ImageModRGBCombinedCurve : public ImageMod {
public:
    ImageModRGBCombinedCurve(const Curve& curve, float amount);
    ~ImageModRGBCombinedCurve() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variables: "Red", "Green", "Blue", then the hidden "RGB" curve and the hidden "Amount".
class ImageModRGBCurves : public ImageMod {
public:
    ImageModRGBCurves(const Curve& red, const Curve& green, const Curve& blue, const Curve& rgb,
                      float amount);
    ~ImageModRGBCurves() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The apply of ImageModRGBCurves: variables 0..3 the curves, variable 4 the amount.
void applyRGBCurves(const ImageMod& mod, FlexImage<float>* image);

// blendCurveSample (AdjustmentFamily.h) is the per-sample blend of these curves.
