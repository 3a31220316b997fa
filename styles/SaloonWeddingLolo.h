// Saloon, Wedding and Lolo: three looks with one chain for every version. Saloon lifts the
// blacks under a white vignette and a warm dye; Wedding softens with gamma, a tone curve and a
// light vignette; Lolo adds luminance contrast, saturation and a warm colouring of the
// mid-tones.
#pragma once

#include "styles/ImageModStyle.h"

class ImageModSaloon : public ImageModStyle {
public:
    ImageModSaloon();
    ~ImageModSaloon() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

class ImageModWedding : public ImageModStyle {
public:
    ImageModWedding();
    ~ImageModWedding() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

class ImageModLolo : public ImageModStyle {
public:
    ImageModLolo();
    ~ImageModLolo() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};
