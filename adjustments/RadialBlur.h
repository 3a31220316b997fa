// Radial ("Circular") blur: the blur strength grows with the distance from the centre of the photo
// (the content area inside any border), and every pixel is filtered with a kernel of its own
// radius.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Variables: "Amount" (0..1), "Falloff" (0..100), "Radius" (0..2), "Blur Method" ("Gaussian",
// "Box", "Circle").
class ImageModRadialBlur : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kFalloff = 1, kRadius = 2, kBlurMethod = 3 };

    explicit ImageModRadialBlur(float amount = 0.5f, float radius = 1.0f);
    ~ImageModRadialBlur() override;
    // The integer part of max(w, h) / 1200 x 30 x a + 1, a = Amount (x 1.5 for "Gaussian").
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Reads the values of Amount, Falloff and Radius and the choice index of Blur Method by position.
// With `needed`, only the pixels inside it (tile coordinates) must come out right; the others may
// be left with any value.
void applyRadialBlur(const ModVariables& variables, FlexImage<float>* image,
                     const TileContext* context = nullptr, const TileRect* needed = nullptr);

// Empties the list and fills it with 2R + 1 bell-shaped weights summing to 1, R = ceil(radius)
// (the single weight 1 for a radius of 0 or less).
void gaussianBlurWeights(GrowArray<float>& weights, float radius);
// The same with box weights whose two end taps carry the fractional part of the radius.
void boxBlurWeights(GrowArray<float>& weights, float radius);
