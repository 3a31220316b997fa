// Dynamics: each pixel is combined with the luma of its blurred neighbourhood, by an overlay with
// the inverted local level or by pushing its luma away from that level.
#pragma once

#include "adjustments/AdjustmentFamily.h"
#include "adjustments/BlurSharpen.h"

// Variables: "Amount" (0..100), "Radius" (0..100), "Method" ("Overlay", "Luminance"). Owns the
// Blur that gives the local level; it follows "Radius" only when variablesChanged runs, which the
// application never calls: every copy of a document blurs its level with the radius 50.
class ImageModDynamics : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kRadius = 1, kMethod = 2 };

    ImageModBlur blur;

    ImageModDynamics();
    ~ImageModDynamics() override;
    // The member blur's margin.
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
    // Rebuilds the member blur from "Radius" (Amount = Radius, Mix 100, Gaussian).
    void variablesChanged() override;
};
