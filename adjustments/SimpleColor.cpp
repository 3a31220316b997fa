/*
 * Recolours an image in place, each pixel on its own, from an Amount and either one colour or
 * three channel offsets. The constructors add the variables in a fixed order and the apply code
 * reads them back by position. Colorize and Color Balance reduce their settings to one offset per
 * channel and share the helper that adds it; Tint blends toward the colour, and Color Filter moves
 * samples toward 255 or 0. An Amount of 0 or an empty image returns early, so the samples are not
 * even clamped.
 */
#include "adjustments/SimpleColor.h"

namespace {

// "Amount" (0..1, shown as 0..100), then "Color"; the preview amount where given. The variables
// of the four one-colour classes.
static_assert(int{ImageModColorize::kAmount} == ImageModTint::kAmount &&
              int{ImageModColorize::kAmount} == ImageModColorFilter::kAmount &&
              int{ImageModColorize::kAmount} == ImageModWhiteBalance::kAmount &&
              int{ImageModColorize::kColor} == ImageModTint::kColor &&
              int{ImageModColorize::kColor} == ImageModColorFilter::kColor &&
              int{ImageModColorize::kColor} == ImageModWhiteBalance::kColor);
// Amount has to be added before Color so that the positions match kAmount and kColor, and before
// its preview value is set, since that call refers to it by position.
void addAmountAndColor(ImageMod& mod, float amount, const ColorRGBA& color, float preview) {
    showScaledAs(addFloatVariable(mod, "Amount", amount, 0.0f, 1.0f, 0.0f, 1.0f), 0.0f, 100.0f);
    addColorVariable(mod, "Color", color);
    setPreviewValue(mod, ImageModColorize::kAmount, preview);
}

// Adds d[k] to the first min(channels, 3) samples of every pixel, clamped.
void offsetPixels(FlexImage<float>* image, const float* d) {
    int channels = image->channels;
    // A fourth channel keeps its value; an image with one or two channels uses just the first
    // offsets.
    int colours = channels < 3 ? channels : 3;
    int n = pixelCount(*image);
    float* pixel = image->data;
    for (int i = 0; i < n; i++, pixel += channels)
        for (int c = 0; c < colours; c++) pixel[c] = clampSample(pixel[c] + d[c]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ImageModColorize::ImageModColorize(const ColorRGBA& color) : ImageMod("Colorize", "") {
    // At 0 a new instance changes nothing until Amount is raised, hence the separate preview value
    // of 0.5, at which the effect can be seen.
    addAmountAndColor(*this, 0.0f, color, 0.5f);
    storeVariables();
    description =
        "Adjust the color of the image by adding or subtracting RGB values. Compare this result "
        "with Color Filter, Dye, and Tint.";
}

ImageModColorize::~ImageModColorize() = default;

ImageMod* ImageModColorize::newInstance() const { return new ImageModColorize(); }

void ImageModColorize::apply(FlexImage<float>* image, const TileContext*) {
    float a = varValue(*this, kAmount);
    if (a == 0.0f || pixelCount(*image) < 1) return;
    const ColorRGBA& color = varColor(*this, kColor);
    float m = colorGreyLevel(color);
    // Subtracting the grey level raises the channels where the colour lies above it and lowers
    // those below. With a = 0.5, a level of 100 and a red of 160, red gains 30.
    float d[3] = {a * (color.r - m), a * (color.g - m), a * (color.b - m)};
    offsetPixels(image, d);
}

// ---------------------------------------------------------------------------------------------

ImageModTint::ImageModTint(const ColorRGBA& color) : ImageMod("Tint", "") {
    addAmountAndColor(*this, 0.0f, color, 0.5f);
    storeVariables();
    description =
        "Tint the image by overlaying the selected color. Compare this result with Color Filter "
        "and Dye.";
}

ImageModTint::~ImageModTint() = default;

ImageMod* ImageModTint::newInstance() const { return new ImageModTint(); }

void ImageModTint::apply(FlexImage<float>* image, const TileContext*) {
    float a = varValue(*this, kAmount);
    if (a == 0.0f || pixelCount(*image) < 1) return;
    const ColorRGBA& color = varColor(*this, kColor);
    float target[3] = {color.r, color.g, color.b};
    float keep = 1.0f - a;
    int channels = image->channels;
    int colours = channels < 3 ? channels : 3;
    int n = pixelCount(*image);
    float* pixel = image->data;
    // Weighted mean: a = 0.25, a target of 200 and a sample of 100 give 50 + 75 = 125. The weights
    // sum to 1, so for Amount in 0..1 the result lies between the two and no clamp is applied.
    for (int i = 0; i < n; i++, pixel += channels)
        for (int c = 0; c < colours; c++) pixel[c] = a * target[c] + keep * pixel[c];
}

// ---------------------------------------------------------------------------------------------

ImageModColorFilter::ImageModColorFilter(const ColorRGBA& color, float amount)
    : ImageMod("Color Filter", "") {
    addAmountAndColor(*this, amount, color, 0.5f);
    storeVariables();
    description = "Filter the image with the selected color. Compare this result with Tint and Dye.";
}

ImageModColorFilter::~ImageModColorFilter() = default;

ImageMod* ImageModColorFilter::newInstance() const { return new ImageModColorFilter(); }

void ImageModColorFilter::apply(FlexImage<float>* image, const TileContext*) {
    applyColorFilter(*this, image);
}

// Reads the mod by variable position without checking its type, so the caller must pass one with
// Amount and Color at those positions.
void applyColorFilter(const ImageMod& mod, FlexImage<float>* image) {
    float a = varValue(mod, ImageModColorFilter::kAmount);
    if (a == 0.0f || pixelCount(*image) < 1) return;
    const ColorRGBA& color = varColor(mod, ImageModColorFilter::kColor);
    int channels = image->channels;
    // Components per channel: r, g, b, then 255 for a fourth (and any further) channel.
    float e[4] = {color.r, color.g, color.b, 255.0f};
    float f[4];
    bool lift[4];
    for (int k = 0; k < 4; k++) {
        // Maps a component from 0..255 to -1..1, then scales it by Amount: 255 gives a, 127.5
        // gives 0 and 0 gives -a. The factor is 1 / 127.5.
        f[k] = static_cast<float>((static_cast<double>(e[k]) - 127.5) * 0.00784313725490196) * a;
        lift[k] = e[k] > 127.5f;
    }
    int n = pixelCount(*image);
    float* pixel = image->data;
    for (int i = 0; i < n; i++, pixel += channels) {
        for (int c = 0; c < channels; c++) {
            int k = c < 3 ? c : 3;
            float v = pixel[c];
            // Lifting closes the share f of the gap to 255; otherwise the sample shrinks in
            // proportion to itself. With v = 100, f = 0.5 gives 177.5 and f = -0.5 gives 50. A
            // fourth channel takes the lifting branch, so a sample of 255 there stays 255.
            if (lift[k])
                v = static_cast<float>(static_cast<double>(v) +
                                       static_cast<double>(f[k]) * (255.0 - static_cast<double>(v)));
            else
                v = v + f[k] * v;
            pixel[c] = clampSample(v);
        }
    }
}

// ---------------------------------------------------------------------------------------------

ImageModColorBalance::ImageModColorBalance() : ImageMod("Color Balance", "") {
    // Amount starts at 1 but the three offsets at 0, so a new instance is neutral and the preview
    // value is set on Red instead.
    showScaledAs(addFloatVariable(*this, "Amount", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f), 0.0f, 100.0f);
    addFloatVariable(*this, "Red", 0.0f, -255.0f, 255.0f, -255.0f, 255.0f);
    addFloatVariable(*this, "Green", 0.0f, -255.0f, 255.0f, -255.0f, 255.0f);
    addFloatVariable(*this, "Blue", 0.0f, -255.0f, 255.0f, -255.0f, 255.0f);
    setPreviewValue(*this, kRed, 127.0f);
    storeVariables();
    description = "Balance overall color by dragging individual Red, Green, and Blue sliders.";
}

ImageModColorBalance::~ImageModColorBalance() = default;

ImageMod* ImageModColorBalance::newInstance() const { return new ImageModColorBalance(); }

void ImageModColorBalance::apply(FlexImage<float>* image, const TileContext*) {
    float a = varValue(*this, kAmount);
    if (a == 0.0f || pixelCount(*image) < 1) return;
    float d[3] = {a * varValue(*this, kRed), a * varValue(*this, kGreen), a * varValue(*this, kBlue)};
    // Zero offsets would still clamp the samples, so returning here leaves values outside 0..255
    // as they are.
    if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f) return;
    offsetPixels(image, d);
}

// ---------------------------------------------------------------------------------------------

ImageModWhiteBalance::ImageModWhiteBalance(const ColorRGBA& color)
    : ImageMod("White Balance", "") {
    // Unlike Colorize and Tint, this starts at an Amount of 0.1, so a new instance can change the
    // image at once.
    addAmountAndColor(*this, 0.1f, color, 0.1f);
    storeVariables();
    description =
        "Correct the overall color of an image, particularly if surfaces which should be white "
        "appear tinted. Use the color picker to select a hue which should represent white.";
}

ImageModWhiteBalance::~ImageModWhiteBalance() = default;

ImageMod* ImageModWhiteBalance::newInstance() const { return new ImageModWhiteBalance(); }

void ImageModWhiteBalance::apply(FlexImage<float>* image, const TileContext*) {
    float a = varValue(*this, kAmount);
    if (a == 0.0f || pixelCount(*image) < 1) return;
    const ColorRGBA& color = varColor(*this, kColor);
    float m = colorGreyLevel(color);
    float w[3] = {a * (m - color.r), a * (m - color.g), a * (m - color.b)};
    int channels = image->channels;
    int colours = channels < 3 ? channels : 3;
    int n = pixelCount(*image);
    float* pixel = image->data;
    for (int i = 0; i < n; i++, pixel += channels)
        for (int c = 0; c < colours; c++) pixel[c] = clampSample(pixel[c] - w[c]);
}
