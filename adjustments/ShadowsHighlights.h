// Shadows and Highlights: brighten or darken one end of the tonal range. "Amount" runs 0..2 and
// is neutral at 1. Version 2 (the constructors') remaps each pixel's HSV value through one of two
// fixed curves the object carries; other versions move a point of a four-point luma curve.
#pragma once

#include "adjustments/AdjustmentFamily.h"

class ImageModShadows : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0 };

    Curve brightenCurve;  // used when Amount is above 1
    Curve darkenCurve;    // used when Amount is below 1

    explicit ImageModShadows(float amount = 1.0f);
    ~ImageModShadows() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

class ImageModHighlights : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0 };

    Curve brightenCurve;  // used when Amount is above 1
    Curve darkenCurve;    // used when Amount is below 1

    ImageModHighlights();
    ~ImageModHighlights() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The apply of ImageModShadows (and, given one, of ImageModHighlights): reads the first
// variable, the version and the member curves. Any other mod leaves the image unchanged.
void applyShadows(const ImageMod& mod, FlexImage<float>* image);
