// Colouring with one colour by one of seven methods: "Colorize Curve" (shown as "Coloring
// Curve"), whose luminance-region curve says how strongly and with which sign each brightness is
// coloured, and "Colorize Basic" (shown as "Coloring"), which colours every brightness alike. A
// strength below 0 applies the colour's complement.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// The colour methods, by choice index (an index outside 1..6 acts as Colorize).
enum : int {
    kColorMethodColorize = 0,
    kColorMethodTint = 1,
    kColorMethodColorFilter = 2,
    kColorMethodDye = 3,
    kColorMethodColorBalance = 4,
    kColorMethodScreen = 5,
    kColorMethodMultiply = 6,
};

// Variables: "Luminance Region" (curve), "Color", "Amount" (0..1, hidden), "Color Method".
// Version 2 (newInstance keeps this object's).
class ImageModColorizeCurve : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kLuminanceRegion = 0, kColor = 1, kAmount = 2, kColorMethod = 3 };

    explicit ImageModColorizeCurve(const Curve& luminanceRegion = curveFromText("0 .5 .5 .6 1 .5"),
                                   const ColorRGBA& color = makeColor(127.0f, 63.0f, 0.0f),
                                   int colorMethod = kColorMethodColorize, float amount = 1.0f);
    ~ImageModColorizeCurve() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variables: "Color", "Amount" (0..1), "Color Method". The embedded colouring mod holds the flat
// curve its applies use; it is never written while tiles render.
class ImageModColorizeNoCurve : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kColor = 0, kAmount = 1, kColorMethod = 2 };

    ImageModColorizeCurve colorize;  // flat curve "0 1 1 1", method 0, amount 0.5, version 2

    explicit ImageModColorizeNoCurve(const ColorRGBA& color = makeColor(127.0f, 63.0f, 0.0f));
    ~ImageModColorizeNoCurve() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The kernel: reads variable 0's curve, variable 1's colour (r, g, b), variable 2's value as
// the amount, variable 3's index as the method, and the mod's version (for the Dye method).
void applyColorizeCurve(const ImageMod& mod, FlexImage<float>* image);

// The same with the values given directly.
void colorizeByMethod(const Curve& luminanceRegion, const ColorRGBA& color, float amount,
                      int method, int version, FlexImage<float>* image);
