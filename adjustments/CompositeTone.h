// Two adjustments that run other adjustments as temporary steps on the same tile: contrast with
// a saturation correction ("Contrast Saturation", shown as "Contrast") and the three-slider
// "Multi Tool" (exposure, contrast, saturation, each neutral at 50).
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Variables: "Amount" (0..2, neutral 1), "Center" (0..255, label "Brightness Origin").
class ImageModContrastAndSaturation : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kCenter = 1 };

    ImageModContrastAndSaturation();
    ~ImageModContrastAndSaturation() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variables: "Exposure", "Contrast", "Saturation" (0..100, neutral 50). Version 2; version 1
// renders the same pixels through the older exposure step.
class ImageModMultiTool : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kExposure = 0, kContrast = 1, kSaturation = 2 };

    ImageModMultiTool();
    ~ImageModMultiTool() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};
