// Plastic and Hipster: two looks with one chain for every version. Plastic gives an uneven
// colour cast, a vignette, channel curves, a crimson-and-green split tone, contrast and grain;
// Hipster a gamma, a tone curve, a vignette, channel curves, reduced saturation, grain and a
// colouring whose hue follows the remix.
#pragma once

#include "styles/ImageModStyle.h"

class ImageModPlastic : public ImageModStyle {
public:
    ImageModPlastic();
    ~ImageModPlastic() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

class ImageModHipster : public ImageModStyle {
public:
    ImageModHipster();
    ~ImageModHipster() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};
