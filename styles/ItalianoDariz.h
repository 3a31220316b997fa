// Italiano and Dariz. Italiano: soft blur and grain, luminance contrast, a full desaturation that
// channel curves and a final saturation colour again (coffee tones). Dariz, the look of the
// default style: a radial blur toward the edges, contrast, a luminance curve, a channel swap, a
// strong vignette, a tone curve, a touch of cross colour and a last contrast. Both blur only in
// their catalogue version 2.
#pragma once

#include "styles/ImageModStyle.h"

// "Italiano". Version 2 opens with a blur; every other version runs the chain without it.
class ImageModItaliano : public ImageModStyle {
public:
    explicit ImageModItaliano(int version = 2);
    ~ImageModItaliano() override;
    // Version 2: the blur's radius as if Amount were 1; else 0.
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// "Dariz". Version 2 opens with a radial blur; every other version runs steps 2 to 8 only.
class ImageModDariz : public ImageModStyle {
public:
    explicit ImageModDariz(int version = 2);
    ~ImageModDariz() override;
    // Version 2: the radial blur's largest radius as if Amount were 1; else 0.
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Italiano's phase 0.6 V - 124.67 (formed in double) and its blur amount per unit of Amount.
float italianoPhase(float variation);
float italianoBlurAmount(float x);

// Dariz's phase V + 266.81 (formed in double) and its radial-blur amount per unit of Amount.
float darizPhase(float variation);
float darizRadialAmount(float x);

// Dariz's channel-swap colours for an Amount: red, green and blue mix colours.
void darizSwapColors(float amount, ColorRGBA colors[3]);
