// Per-pixel colour adjustments driven by one colour or three offsets and a strength "Amount"
// (0..1, neutral 0): Colorize, Tint, Color Filter, Color Balance and White Balance.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Adds the colour's deviation from its own grey. Variables: "Amount", "Color".
class ImageModColorize : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kColor = 1 };

    explicit ImageModColorize(const ColorRGBA& color = makeColor(255.0f, 0.0f, 0.0f));
    ~ImageModColorize() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Blends toward the colour. Variables: "Amount", "Color".
class ImageModTint : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kColor = 1 };

    explicit ImageModTint(const ColorRGBA& color = makeColor(255.0f, 0.0f, 0.0f));
    ~ImageModTint() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Pushes each channel toward white or black by the colour's component. Variables: "Amount",
// "Color".
class ImageModColorFilter : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kColor = 1 };

    explicit ImageModColorFilter(const ColorRGBA& color = makeColor(255.0f, 127.0f, 127.0f),
                                 float amount = 0.0f);
    ~ImageModColorFilter() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Adds red, green and blue offsets. Variables: "Amount", "Red", "Green", "Blue" (-255..255).
class ImageModColorBalance : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kRed = 1, kGreen = 2, kBlue = 3 };

    ImageModColorBalance();
    ~ImageModColorBalance() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Offsets by the picked colour's deviation from grey. Variables: "Amount", "Color".
class ImageModWhiteBalance : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kColor = 1 };

    explicit ImageModWhiteBalance(const ColorRGBA& color = makeColor(255.0f, 0.0f, 0.0f));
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
