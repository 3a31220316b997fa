// Adjustments whose effect on a pixel depends on its hue: three driven by a "Hue Region" curve
// over hue (middle value 0.5 neutral, rotated by the curve's hue offset) and Selective
// Saturation, which acts near the hue of a chosen colour.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// The default hue-region curves of the three curve classes (hue offset 180).
Curve defaultHueBrightnessCurve();
Curve defaultHueShiftCurve();
Curve defaultHueSaturationCurve();

// Lightens or darkens pixels by the curve over hue. Variables: "Amount" (0..1), "Hue Region".
class ImageModHueBrightness : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kHueRegion = 1 };

    explicit ImageModHueBrightness(const Curve& hueRegion = defaultHueBrightnessCurve());
    ~ImageModHueBrightness() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Rotates the hue of pixels by the curve over hue.
class ImageModHueShift : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kHueRegion = 1 };

    explicit ImageModHueShift(const Curve& hueRegion = defaultHueShiftCurve());
    ~ImageModHueShift() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Type "Saturation Curve", shown as "Hue Saturation": saturates or desaturates by the curve
// over hue; version 2 (the constructor's) and the first formulas.
class ImageModSaturationCurve : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kHueRegion = 1 };

    explicit ImageModSaturationCurve(const Curve& hueRegion = defaultHueSaturationCurve());
    ~ImageModSaturationCurve() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Type "Selective Saturation": changes the saturation of pixels whose hue lies near the
// colour's, with a soft edge. Variables: "Color", "Tolerance" (0..100), "Saturation" (0..2,
// neutral 1).
class ImageModSelectiveColor : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kColor = 0, kTolerance = 1, kSaturation = 2 };

    explicit ImageModSelectiveColor(const ColorRGBA& color = makeColor(229.0f, 182.0f, 171.0f));
    ~ImageModSelectiveColor() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};
