// Per-pixel colour adjustments driven by one colour or three offsets and a strength "Amount"
// (0..1, neutral 0): Colorize, Tint, Color Filter, Color Balance and White Balance.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Adds the colour's deviation from its own grey. Variables: "Amount", "Color".
class ImageModColorize : public ImageMod {
public:
    explicit ImageModColorize(const ColorRGBA& color);
    ~ImageModColorize() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Blends toward the colour. Variables: "Amount", "Color".
class ImageModTint : public ImageMod {
public:
    explicit ImageModTint(const ColorRGBA& color);
    ~ImageModTint() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Pushes each channel toward white or black by the colour's component. Variables: "Amount",
// "Color".
class ImageModColorFilter : public ImageMod {
public:
    ImageModColorFilter(const ColorRGBA& color, float amount);
    ~ImageModColorFilter() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Adds red, green and blue offsets. Variables: "Amount", "Red", "Green", "Blue" (-255..255).
class ImageModColorBalance : public ImageMod {
public:
    ImageModColorBalance();
    ~ImageModColorBalance() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Offsets by the picked colour's deviation from grey. Variables: "Amount", "Color".
class ImageModWhiteBalance : public ImageMod {
public:
    explicit ImageModWhiteBalance(const ColorRGBA& color);
    ~ImageModWhiteBalance() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The colour filter: reads the first variable's value (amount) and the second's colour.
void applyColorFilter(const ImageMod& mod, FlexImage<float>* image);

// The grey level of a colour: (r + g + b) summed in float, times 1/3 in double.
inline float colorGreyLevel(const ColorRGBA& color) {
    return static_cast<float>(static_cast<double>(color.r + color.g + color.b) * (1.0 / 3.0));
}
