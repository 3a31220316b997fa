// Instant: gamma, two luminance curves, a vignette, a colour filter and an uneven colour cast;
// the catalogue's version 2 ends with a soft blur and so asks the renderer for a tile margin.
#pragma once

#include "styles/ImageModStyle.h"

// "Instant". Version 2 (the catalogue's) blurs last; every other version stops before the blur.
class ImageModInstant : public ImageModStyle {
public:
    explicit ImageModInstant(int version = 2);
    ~ImageModInstant() override;
    // Version 2: the radius of the final blur (amount 25 A) on a picture of that size; else 0.
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The colour-filter colour for the phase x = V + 46.69: (119.475685, 0, 255) with its hue
// replaced by 180 + 180 cos(0.0392 x + 0.393).
ColorRGBA instantFilterColor(float x);
