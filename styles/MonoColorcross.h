// Mono and Colorcross: the two looks whose work lies in a pixel routine of their own. Colorcross
// bends each colour channel through its own smooth curve (cross processing); Mono mixes the
// three channels into a black and white with weights that move with the Variation. Other looks
// build both as temporary steps.
#pragma once

#include "styles/ImageModStyle.h"

// "Colorcross". Version 2 from the constructor; the routine ignores the version.
class ImageModColorcross : public ImageModStyle {
public:
    explicit ImageModColorcross(float amount = 1.0f, float variation = 0.0f);
    ~ImageModColorcross() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// "Mono". Version 2 from the constructor: the channel-weighted black and white; any other
// version: cross colour, desaturation and luminance contrast.
class ImageModMono : public ImageModStyle {
public:
    explicit ImageModMono(float amount = 1.0f, float variation = 0.0f);
    ~ImageModMono() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The cross-colour routine: reads the first variable's value as the amount and the second's as
// the variation, by position, and recolours the image in place (a fourth channel untouched).
void applyColorcross(const ModVariables& variables, FlexImage<float>* image);

// The three channel curves of the cross-colour routine for a variation (red, green, blue).
void colorcrossCurves(float variation, Curve curves[3]);

// The black-and-white routine: reads the look's Amount, Variation and version.
void applyMono(const ImageModStyle& look, FlexImage<float>* image);

// The version-2 channel weights (red, green, blue) of a variation and their normaliser k.
void monoWeights(float variation, float weights[3], float* normaliser);
