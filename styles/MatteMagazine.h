// Matte and Magazine: two looks without a neighbourhood step. Matte flattens the tones with a
// luminance curve and a tone curve that lifts the blacks, then adds grain; Magazine deepens the
// contrast and colours the picture by colour balance (older documents: colour filter, luminance
// curve, luminance contrast and saturation).
#pragma once

#include "styles/ImageModStyle.h"

// "Matte". The catalogue builds version 4; every other version runs the older chain, whose grain
// generation follows the look's version (3: 4, 2: 3, otherwise 1).
class ImageModMatte : public ImageModStyle {
public:
    explicit ImageModMatte(int version = 4);
    ~ImageModMatte() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// "Magazine". The catalogue builds version 3, which is version 2 at 0.7 times the Amount; every
// other version runs the older four-step chain.
class ImageModMagazine : public ImageModStyle {
public:
    explicit ImageModMagazine(int version = 3);
    ~ImageModMagazine() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The tone curve of Matte's older chain for its phase x = (V + 16) * 3: the text's second
// point's x and third point's y moved by the phase, table recomputed.
Curve matteOlderToneCurve(float x);

// Matte version 4: the grain amount per unit of Amount (never negative) and the grain offset for
// the phase values u = V + 300, x = u + u.
float matteGrainAmount(float x);
float matteGrainOffset(float u);

// Magazine versions 2 and 3: the colouring colour for u = V + 315.52 (its hue replaced by 8 u).
ColorRGBA magazineColoringColor(float u);
