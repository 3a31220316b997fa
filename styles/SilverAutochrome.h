// Silver and Autochrome: two looks with formula generations. Silver is a nearly monochrome look
// (a black and white with a tinted colouring); Autochrome imitates an early colour process with
// gamma, luminance contrast, grain and, in its newest generation, a soft blur.
#pragma once

#include "styles/ImageModStyle.h"

// Version 2: contrast, black and white, tint, brightness. Other versions: gamma, desaturation,
// cross colour.
class ImageModSilver : public ImageModStyle {
public:
    explicit ImageModSilver(int version = 2);
    ~ImageModSilver() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Versions 2 and 3 share a chain, 3 with a blur before the grain; other versions run the first
// generation.
class ImageModAutochrome : public ImageModStyle {
public:
    explicit ImageModAutochrome(int version = 3);
    ~ImageModAutochrome() override;
    // Version 3: the blur's margin at full strength; other versions 0.
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};
