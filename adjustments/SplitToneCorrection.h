// Recolouring from picked colours: Split Tone (a two-colour ramp over luma), Color Correction
// (shadows, midtones and highlights pushed toward three colours) and RGB Swap (the primaries
// replaced by three colours).
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Variables: "Amount" (0..1, neutral 0), "Dark Color", "Light Color".
class ImageModSplitTone : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kDarkColor = 1, kLightColor = 2 };

    explicit ImageModSplitTone(const ColorRGBA& dark = makeColor(0.0f, 24.415525f, 101.20623f),
                               const ColorRGBA& light = makeColor(255.0f, 220.66708f, 107.36842f),
                               float amount = 0.0f);
    ~ImageModSplitTone() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variables: "Amount" (hidden, 0..1), "Shadows", "Midtones", "Highlights".
class ImageModColorCorrector : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kShadows = 1, kMidtones = 2, kHighlights = 3 };

    explicit ImageModColorCorrector(const ColorRGBA& shadows = makeColor(0.0f, 0.0f, 0.0f),
                                    const ColorRGBA& midtones = makeColor(0.0f, 0.0f, 0.0f),
                                    const ColorRGBA& highlights = makeColor(0.0f, 0.0f, 0.0f),
                                    float amount = 1.0f);
    ~ImageModColorCorrector() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variables: "Red", "Green", "Blue" (colours).
class ImageModRGBSwap : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kRed = 0, kGreen = 1, kBlue = 2 };

    explicit ImageModRGBSwap(const ColorRGBA& red = makeColor(255.0f, 0.0f, 0.0f),
                             const ColorRGBA& green = makeColor(0.0f, 255.0f, 0.0f),
                             const ColorRGBA& blue = makeColor(0.0f, 0.0f, 255.0f));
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
