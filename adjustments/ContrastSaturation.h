// Contrast, Luminance Contrast and Saturation: tonal spread around a Center and colour strength
// around a grey. The camera looks and the composite tools build temporaries of these classes.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// A power curve on every sample pivoting on "Center". Variables: "Amount" (0..2, neutral 1),
// "Center" (0..255, label "Brightness Origin").
class ImageModContrast : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kCenter = 1 };

    explicit ImageModContrast(float amount = 1.0f, float center = 90.0f);
    ~ImageModContrast() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The contrast curve on each pixel's luma; the channels follow the luma.
class ImageModLuminanceContrast : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kCenter = 1 };

    explicit ImageModLuminanceContrast(float amount = 1.0f, float center = 90.0f);
    ~ImageModLuminanceContrast() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Moves the channels away from or toward a grey. Version 2 (newInstance) uses a root-mean-square
// grey of r, g, b; other versions the luma. Variable: "Amount" (0..2, neutral 1).
class ImageModSaturation : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0 };

    explicit ImageModSaturation(int version = 2, float amount = 1.0f);
    ~ImageModSaturation() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Reads the mod's first variable and its version.
void applySaturation(const ImageMod& mod, FlexImage<float>* image);

// The saturation factor of an amount: capped at 1.99999, values above 1 mapped to 1 / (2 - f)
// in double.
float saturationFactor(float amount);
