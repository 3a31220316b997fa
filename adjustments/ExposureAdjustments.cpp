/*
 * Brightens or darkens every sample on its own, without looking at neighbours or at the pixel's
 * other channels. Two of the adjustments choose an exponent from the amount, and often a mirrored
 * form, then send all samples through one shared power pass that works in place. The third builds
 * a two-point curve and looks each sample up in its table. An amount of 1 returns early
 * everywhere, leaving the samples untouched to the bit.
 */
#include "adjustments/ExposureAdjustments.h"

#include <cmath>


namespace {

// s[i] = 255 p or, mirrored, 255 - 255 p, with p = powf(base(s[i]), e): the bases of a run of
// samples first, then their powers together. A sample beyond the end a curve holds (below 0 for
// the curves from the bottom, above 255 for those from the top) gives the curve's value there.
template <class Base>
void powerPass(float* s, int n, float e, bool mirrored, Base base) {
    // The bases go through a fixed stack buffer, so an image of any size needs no allocation; the
    // last run may be shorter.
    constexpr int kRun = 256;
    float p[kRun];
    for (int start = 0; start < n; start += kRun) {
        const int run = n - start < kRun ? n - start : kRun;
        float* r = s + start;
        for (int i = 0; i < run; i++) p[i] = base(r[i]);
        raiseInDomainBases(p, e, run);
        if (mirrored)
            for (int i = 0; i < run; i++) r[i] = 255.0f - 255.0f * p[i];
        else
            for (int i = 0; i < run; i++) r[i] = 255.0f * p[i];
    }
}

// The bases of the curves: the sample held below 254.95 or above 0.05, on the 0..1 scale, from
// the bottom or from the top.
inline float heldBelowTop(float c) { return (c >= 254.95f ? 254.95f : c) * kInv255; }
// The hold keeps this base under 1, just as heldBelowTop does, so a growing exponent drives the
// power towards 0 at the curve's end too.
inline float heldAboveBottomFromTop(float c) { return (255.0f - (c <= 0.05f ? 0.05f : c)) * kInv255; }
// The hold keeps the base above 0. A base of 0 would stay 0 under any positive exponent, so black
// could not be lifted; heldBelowTopFromTop does the same for white.
inline float heldAboveBottom(float c) { return (c <= 0.05f ? 0.05f : c) * kInv255; }
inline float heldBelowTopFromTop(float c) { return (255.0f - (c >= 254.95f ? 254.95f : c)) * kInv255; }

const char* const kExposureDescription = "Adjust exposure, which affects the brightness of an image.";

// The "Standard" exposure curve: a plain power curve below 1, the mirrored one above 1.
void standardExposure(FlexImage<float>* image, float a) {
    int n = pixelCount(*image) * image->channels;
    float* s = image->data;
    if (a < 1.0f)
        powerPass(s, n, 1.0f / a, false, heldBelowTop);
    else
        powerPass(s, n, 1.0f / (2.0f - a), true, heldAboveBottomFromTop);
}

// Adds "Amount" 0..2 (both clamps), shown scaled as 0..100, with the preview value 1.5: the first
// variable of all three classes.
static_assert(ImageModExposure::kAmount == 0 && ImageModGammaLegacy::kAmount == 0 &&
              ImageModBrightness::kAmount == 0);
void addAmount02(ImageMod& mod, float amount) {
    showScaledAs(addFloatVariable(mod, "Amount", amount, 0.0f, 2.0f, 0.0f, 2.0f), 0.0f, 100.0f);
    setPreviewValue(mod, ImageModExposure::kAmount, 1.5f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ImageModExposure::ImageModExposure(float amount) : ImageMod("Exposure", "") {
    addAmount02(*this, amount);
    addChoiceVariable(*this, "Method", {"Standard", "Lightness"}, 0, kSubtypeStandard);
    storeVariables();
    description = kExposureDescription;
}

ImageModExposure::~ImageModExposure() = default;

ImageModVariable* ImageModExposure::getAmountVariable() {
    return variables.numThings > kAmount ? variables.theArray[kAmount] : nullptr;
}

ImageMod* ImageModExposure::newInstance() const { return new ImageModExposure(); }

void ImageModExposure::apply(FlexImage<float>* image, const TileContext*) {
    applyExposure(variables, image);
}

void applyExposure(const ModVariables& variables, FlexImage<float>* image) {
    float a = varValue(variables, ImageModExposure::kAmount);
    if (a == 1.0f) return;
    int method = varChoice(variables, ImageModExposure::kMethod);
    // Every choice other than 1 falls back to the standard curve.
    if (method != 1) {
        standardExposure(image, a);
        return;
    }
    int n = pixelCount(*image) * image->channels;
    float* s = image->data;
    // Here the exponents lie between 0 and 1 instead. For a sample of 127.5, a = 1.5 gives 255
    // times the root of 0.5, about 180.3, and a = 0.5 gives the mirror image, about 74.7.
    if (a > 1.0f)
        powerPass(s, n, 2.0f - a, false, heldAboveBottom);
    else
        powerPass(s, n, a, true, heldBelowTopFromTop);
}

// ---------------------------------------------------------------------------------------------

ImageModGammaLegacy::ImageModGammaLegacy(float amount) : ImageMod("Gamma", "Exposure") {
    version = 2;
    addAmount02(*this, amount);
    storeVariables();
    description = kExposureDescription;
}

ImageModGammaLegacy::~ImageModGammaLegacy() = default;

ImageModVariable* ImageModGammaLegacy::getAmountVariable() {
    return variables.numThings > kAmount ? variables.theArray[kAmount] : nullptr;
}

ImageMod* ImageModGammaLegacy::newInstance() const { return new ImageModGammaLegacy(); }

void ImageModGammaLegacy::apply(FlexImage<float>* image, const TileContext*) {
    applyGamma(*this, image);
}

void applyGamma(const ImageMod& mod, FlexImage<float>* image) {
    float a = varValue(mod, ImageModGammaLegacy::kAmount);
    if (a == 1.0f) return;
    if (mod.version == 2) {
        standardExposure(image, a);
        return;
    }
    int n = pixelCount(*image) * image->channels;
    float* s = image->data;
    // Amounts below 1 give an exponent above 1 and darken; amounts above 1 give one below 1 and
    // brighten. Both formulas reach 1 at a = 1, so there is no jump, and neither side is mirrored.
    float e = a < 1.0f ? 1.0f / a : 2.0f - a;
    powerPass(s, n, e, false, [](float c) { return c * kInv255; });
}

// ---------------------------------------------------------------------------------------------

ImageModBrightness::ImageModBrightness(float amount) : ImageMod("Brightness", "") {
    addAmount02(*this, amount);
    storeVariables();
    description = "Adjust overall image brightness.";
}

ImageModBrightness::~ImageModBrightness() = default;

ImageMod* ImageModBrightness::newInstance() const { return new ImageModBrightness(); }

void ImageModBrightness::apply(FlexImage<float>* image, const TileContext*) {
    applyBrightness(image, varValue(*this, kAmount));
}

void applyBrightness(FlexImage<float>* image, float amount) {
    if (amount == 1.0f) return;
    Curve line = curveFromText("0 0 1 1");
    // Amount 0.5 moves the top point to (1, 0.5), so 255 becomes 127.5 and 0 stays. Amount 1.5
    // moves the bottom point to (0, 0.5), so 0 becomes 127.5 and 255 stays.
    if (amount < 1.0f) {
        line.points.theArray[1].x = 1.0f;
        line.points.theArray[1].y = amount;
    } else {
        line.points.theArray[0].x = 0.0f;
        line.points.theArray[0].y = amount - 1.0f;
    }
    // The points were edited directly, so the table has to be brought up to date before its
    // pointer is taken and read.
    line.update();
    const float* table = line.table.theArray;
    int n = pixelCount(*image) * image->channels;
    float* s = image->data;
    for (int i = 0; i < n; i++) {
        float position = curveTablePosition(s[i] * kInv255);
        s[i] = 255.0f * curveTableAt(table, position);
    }
}
