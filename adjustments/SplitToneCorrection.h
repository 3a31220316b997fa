// Recolouring from picked colours: Split Tone (a two-colour ramp over luma), Color Correction
// (shadows, midtones and highlights pushed toward three colours) and RGB Swap (the primaries
// replaced by three colours).
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Variables: "Amount" (0..1, neutral 0), "Dark Color", "Light Color".
class ImageModSplitTone : public ImageMod {
public:
    ImageModSplitTone(const ColorRGBA& dark, const ColorRGBA& light, float amount);
    ~ImageModSplitTone() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variables: "Amount" (hidden, 0..1), "Shadows", "Midtones", "Highlights".
class ImageModColorCorrector : public ImageMod {
public:
    ImageModColorCorrector(const ColorRGBA& shadows, const ColorRGBA& midtones,
                           const ColorRGBA& highlights, float amount);
    ~ImageModColorCorrector() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variables: "Red", "Green", "Blue" (colours).
class ImageModRGBSwap : public ImageMod {
public:
    ImageModRGBSwap(const ColorRGBA& red, const ColorRGBA& green, const ColorRGBA& blue);
    ~ImageModRGBSwap() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variable 0 the amount, variables 1 and 2 the dark and light colours.
void applySplitTone(const ImageMod& mod, FlexImage<float>* image);
// Variable 0 the amount, variables 1..3 the shadow, midtone and highlight colours.
void applyColorCorrection(const ImageMod& mod, FlexImage<float>* image);
// Variables 0..2 the colours that replace red, green and blue.
void applyRGBSwap(const ImageMod& mod, FlexImage<float>* image);
