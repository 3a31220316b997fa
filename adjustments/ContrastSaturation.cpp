/*
 * Spreads tones around a pivot and strengthens or weakens colour. Each apply reads its sliders,
 * returns at once on the neutral amount 1, and hands the tile's samples to a shared pixel routine.
 * The 0..2 slider is turned into a factor that is the amount itself below 1 and a reciprocal above
 * it; plain contrast does this in its apply and saturation in saturationFactor, while luminance
 * contrast passes its amount on as it is. Saturation also passes a version, which picks the kind
 * of grey.
 */
#include "adjustments/ContrastSaturation.h"

#include <cmath>


namespace {

// "Amount" 0..2 shown as 0..100 with the preview value 1.5, then "Center" 0..255 labelled
// "Brightness Origin" on the current copy: the variables of both contrast classes.
static_assert(int{ImageModContrast::kAmount} == ImageModLuminanceContrast::kAmount &&
              int{ImageModContrast::kCenter} == ImageModLuminanceContrast::kCenter);
// The assertion above lets this helper use the positions of ImageModContrast for both classes.
// Amount has to be added before Center to match them.
void addContrastVariables(ImageMod& mod, float amount, float center) {
    showScaledAs(addFloatVariable(mod, "Amount", amount, 0.0f, 2.0f, 0.0f, 2.0f), 0.0f, 100.0f);
    ImageModVariable* c = addFloatVariable(mod, "Center", center, 0.0f, 255.0f, 0.0f, 255.0f);
    c->label = "Brightness Origin";
    setPreviewValue(mod, ImageModContrast::kAmount, 1.5f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ImageModContrast::ImageModContrast(float amount, float center) : ImageMod("Contrast", "") {
    addContrastVariables(*this, amount, center);
    storeVariables();
    description =
        "Adjust contrast. The Center slider determines the brightness value from which the "
        "contrast emanates.";
}

ImageModContrast::~ImageModContrast() = default;

ImageMod* ImageModContrast::newInstance() const { return new ImageModContrast(); }

void ImageModContrast::apply(FlexImage<float>* image, const TileContext*) {
    float a = varValue(*this, kAmount);
    if (a == 1.0f) return;
    float c = varValue(*this, kCenter);
    // Makes the slider symmetric around 1: 0.5 gives the exponent 0.5 and 1.5 gives its inverse,
    // 2. The slope grows quickly near the top, where 1.75 already gives 4.
    float p = a < 1.0f ? a : 1.0f / (2.0f - a);
    // The count is in samples, not pixels, so every channel goes through the same curve.
    applyContrastToSamples(image->data, pixelCount(*image) * image->channels, p, c);
}

// ---------------------------------------------------------------------------------------------

ImageModLuminanceContrast::ImageModLuminanceContrast(float amount, float center)
    : ImageMod("Luminance Contrast", "") {
    addContrastVariables(*this, amount, center);
    storeVariables();
    description =
        "Adjust contrast without affecting saturation, preserving some color detail. The Center "
        "slider determines the brightness value from which the contrast emanates.";
}

ImageModLuminanceContrast::~ImageModLuminanceContrast() = default;

ImageMod* ImageModLuminanceContrast::newInstance() const { return new ImageModLuminanceContrast(); }

void ImageModLuminanceContrast::apply(FlexImage<float>* image, const TileContext*) {
    float a = varValue(*this, kAmount);
    if (a == 1.0f) return;
    float c = varValue(*this, kCenter);
    int n = pixelCount(*image);
    int channels = image->channels;
    applyLuminanceContrastToPixels(channels, image->data, n, a, c);
}

// ---------------------------------------------------------------------------------------------

ImageModSaturation::ImageModSaturation(int version, float amount) : ImageMod("Saturation", "") {
    // The parameter hides the member of the same name, so this-> is required.
    this->version = version;
    showScaledAs(addFloatVariable(*this, "Amount", amount, 0.0f, 2.0f, 0.0f, 2.0f), 0.0f, 100.0f);
    setPreviewValue(*this, kAmount, 1.5f);
    storeVariables();
    description = "Adjust color saturation.";
}

ImageModSaturation::~ImageModSaturation() = default;

// Version 2 whatever this object's version: a copy or a document's reader sets it afterwards.
ImageMod* ImageModSaturation::newInstance() const { return new ImageModSaturation(); }

void ImageModSaturation::apply(FlexImage<float>* image, const TileContext*) {
    applySaturation(*this, image);
}

float saturationFactor(float amount) {
    float f = amount;
    // The cap keeps the divisor below from reaching zero at the slider's end; the largest factor
    // is about 100000.
    if (f >= 1.99999f) f = 1.99999f;
    // An amount of 1.5 gives 2. Amounts up to 1 pass through unchanged, so 0 removes all colour.
    if (f > 1.0f) f = static_cast<float>(1.0 / (2.0 - static_cast<double>(f)));
    return f;
}

void applySaturation(const ImageMod& mod, FlexImage<float>* image) {
    float a = varValue(mod, ImageModSaturation::kAmount);
    if (a == 1.0f) return;
    float f = saturationFactor(a);
    applySaturationToPixels(mod.version, image->channels, image->data, pixelCount(*image), f);
}
