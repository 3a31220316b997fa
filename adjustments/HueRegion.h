// Adjustments whose effect on a pixel depends on its hue: three driven by a "Hue Region" curve
// over hue (middle value 0.5 neutral, rotated by the curve's hue offset) and Selective
// Saturation, which acts near the hue of a chosen colour.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Lightens or darkens pixels by the curve over hue. Variables: "Amount" (0..1), "Hue Region".
class ImageModHueBrightness : public ImageMod {
public:
    explicit ImageModHueBrightness(const Curve& hueRegion);
    ~ImageModHueBrightness() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Rotates the hue of pixels by the curve over hue.
class ImageModHueShift : public ImageMod {
public:
    explicit ImageModHueShift(const Curve& hueRegion);
    ~ImageModHueShift() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Type "Saturation Curve", shown as "Hue Saturation": saturates or desaturates by the curve
// over hue; version 2 (the constructor's) and the first formulas.
class ImageModSaturationCurve : public ImageMod {
public:
    explicit ImageModSaturationCurve(const Curve& hueRegion);
    ~ImageModSaturationCurve() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Type "Selective Saturation": changes the saturation of pixels whose hue lies near the
// colour's, with a soft edge. Variables: "Color", "Tolerance" (0..100), "Saturation" (0..2,
// neutral 1).
class ImageModSelectiveColor : public ImageMod {
public:
    explicit ImageModSelectiveColor(const ColorRGBA& color);
    ~ImageModSelectiveColor() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The default hue-region curves of the three curve classes (hue offset 180).
Curve defaultHueBrightnessCurve();
Curve defaultHueShiftCurve();
Curve defaultHueSaturationCurve();
