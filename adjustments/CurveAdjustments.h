// Tone curves: one curve on each pixel's luma ("Curves", shown as "Luminance Curve"), one curve
// on every sample ("RGB Curve"), and a curve per colour channel followed by a common hidden curve
// ("RGB Curves", shown as "R,G,B Curves"). The camera looks and the colour temperature build
// them as temporary steps.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Variables: "Amount" (0..1, neutral 0), "Curve".
class ImageModLuminanceCurve : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kCurve = 1 };

    explicit ImageModLuminanceCurve(const Curve& curve = identityCurve(), float amount = 1.0f);
    ~ImageModLuminanceCurve() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variables: "Amount" (0..1, neutral 0), "Curve".
class ImageModRGBCombinedCurve : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kCurve = 1 };

    explicit ImageModRGBCombinedCurve(const Curve& curve = identityCurve(), float amount = 1.0f);
    ~ImageModRGBCombinedCurve() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variables: "Red", "Green", "Blue", then the hidden "RGB" curve and the hidden "Amount".
class ImageModRGBCurves : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kRed = 0, kGreen = 1, kBlue = 2, kRgb = 3, kAmount = 4 };

    explicit ImageModRGBCurves(const Curve& red = identityCurve(), const Curve& green = identityCurve(),
                               const Curve& blue = identityCurve(), const Curve& rgb = identityCurve(),
                               float amount = 1.0f);
    ~ImageModRGBCurves() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The apply of ImageModRGBCurves: variables 0..3 the curves, variable 4 the amount.
void applyRGBCurves(const ImageMod& mod, FlexImage<float>* image);

// blendCurveSample (AdjustmentFamily.h) is the per-sample blend of these curves.
