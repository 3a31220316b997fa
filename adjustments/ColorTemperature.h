// Colour temperature: warmer (positive "Amount") or cooler (negative) by one of five hidden
// methods: a colorize step over brightness, a mid-tone colour balance, per-channel curves, a
// blended pair of curve adjustments, and an offset by the colour of a black-body light.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Type "Colorize Temperature", shown as "Temperature"; version 2 (newInstance keeps this
// object's). Variables: "Amount" (-1..1, neutral 0), "Color Method" (hidden).
class ImageModColorTemperature : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kColorMethod = 1 };

    ImageModColorTemperature();
    ~ImageModColorTemperature() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The light colour of the "Temp" method for an amount: r, g, b each within 0..255.
void temperatureLightColor(float amount, float* rgb);
