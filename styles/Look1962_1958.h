// 1962 and 1958. 1962: high-contrast black and white; its catalogue version 4 crosses the
// colours, desaturates, blurs, adds grain and contrast; versions 2 and 3 build on Mono; the oldest
// chain uses contrast, desaturation, a luminance curve and grain. 1958: maroon hues from a
// luminance curve, a colouring, luminance contrast and saturation, with a final blur in the
// catalogue's version 2.
#pragma once

#include "styles/ImageModStyle.h"

// "1962". Version 4, versions 2 and 3, and every other version run three different chains.
class ImageMod1962 : public ImageModStyle {
public:
    explicit ImageMod1962(int version = 4);
    ~ImageMod1962() override;
    // Version 4: the radius of its blur, whose amount includes the Amount; else 0.
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// "1958". One chain for every version; version 2 ends with a blur.
class ImageMod1958 : public ImageModStyle {
public:
    explicit ImageMod1958(int version = 2);
    ~ImageMod1958() override;
    // Version 2: the blur's radius as if Amount were 1; else 0.
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// 1962 version 4: the blur amount for an Amount and a Variation (Amount included).
float look1962BlurAmount(float amount, float variation);
// 1962 versions 2 and 3: the tone curve for the phase y = V + 503.32 (its first point's y moved).
Curve look1962ToneCurve(float y);

// 1958: the phase 2 V + 607.92 (formed in double), the blur amount per unit of Amount, the
// luminance curve (second point's y raised) and the colouring colour (hue moved).
float look1958Phase(float variation);
float look1958BlurAmount(float x);
Curve look1958LumaCurve(float x);
ColorRGBA look1958Coloring(float x);
