// Exposure, the older exposure adjustment (type "Gamma") and Brightness: power curves and a
// straight tone line on every sample, each driven by an "Amount" that is neutral at 1.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Power curves with two methods, "Standard" (0) and "Lightness" (1). Variables: "Amount"
// (0..2), "Method".
class ImageModExposure : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kMethod = 1 };

    explicit ImageModExposure(float amount = 1.0f);
    ~ImageModExposure() override;
    // The first variable.
    ImageModVariable* getAmountVariable() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Type "Gamma", shown as "Exposure"; version 2 from the constructor. Variable: "Amount".
class ImageModGammaLegacy : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0 };

    explicit ImageModGammaLegacy(float amount = 1.0f);
    ~ImageModGammaLegacy() override;
    // The first variable.
    ImageModVariable* getAmountVariable() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// A straight tone line through two points. Variable: "Amount" (0..2).
class ImageModBrightness : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0 };

    explicit ImageModBrightness(float amount = 1.0f);
    ~ImageModBrightness() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Reads the first variable's value (Amount) and the second's choice index (Method).
void applyExposure(const ModVariables& variables, FlexImage<float>* image);
// Reads the first variable's value and the mod's version (2: the "Standard" exposure curve;
// other versions: the first formulas).
void applyGamma(const ImageMod& mod, FlexImage<float>* image);
// Amount below 1 scales the samples, above 1 lifts the black point; 1 changes nothing.
void applyBrightness(FlexImage<float>* image, float amount);
