// The tone curve: a user-drawn curve applied to each channel ("RGB"), to the luma
// ("Luminance"), to the HSV value ("Value") or to the HSL lightness ("Lightness").
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Variables: "Amount" (0..1, neutral 0), "Curve", "Method".
class ImageModToneCurve : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kCurve = 1, kMethod = 2 };

    explicit ImageModToneCurve(const Curve& curve = identityCurve());
    ~ImageModToneCurve() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};
