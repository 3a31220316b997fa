/*
 * Supplies what the camera looks share: the two-variable setup, tile margins for the blurring
 * looks, and thin wrappers that run one adjustment on a tile. A look reads its amount and
 * variation, derives parameters from them and calls the wrappers in sequence, each changing the
 * same tile in place. The adjustment objects are locals, so the only state passed between steps is
 * the pixels. The margin functions must agree with the blur wrappers, because they tell how many
 * neighbouring pixels a tile needs around it.
 */
#include "styles/ImageModStyle.h"

#include <cstring>
#include <vector>

#include <cmath>

#include "adjustments/BlurSharpen.h"
#include "adjustments/ColorizeMethod.h"
#include "adjustments/ContrastSaturation.h"
#include "adjustments/CurveAdjustments.h"
#include "adjustments/Dye.h"
#include "adjustments/ExposureAdjustments.h"
#include "adjustments/Grain.h"
#include "adjustments/RadialBlur.h"
#include "adjustments/ShadowsHighlights.h"
#include "adjustments/SimpleColor.h"
#include "adjustments/SplitToneCorrection.h"
#include "adjustments/VignetteDiscolorLightLeak.h"
#include "engine/ColorSpace.h"

ImageModStyle::ImageModStyle(const char* typeName, const char* displayName,
                             const char* description, int version, float amount,
                             float variation) {
    setNames(GrowString(typeName), GrowString(displayName));
    // Added first so that it lands at index kAmount; the accessors read by position, so swapping
    // the two additions would exchange strength and variation.
    ImageModVariable* a = addVariable(ImageModVariable(GrowString("Amount"), true, true, true,
                                                       amount, 0.0f, 1.0f, 0.0f, 1.0f));
    ImageModVariable* v =
        addVariable(ImageModVariable(variationName, false, false, true, variation, -1000000.0f,
                                     1000000.0f, 0.0f, 100.0f));
    showScaledAs(a, 0.0f, 100.0f);
    v->label = remixLabel;
    this->description = description;
    this->version = version;
    // Comes last so that the snapshot is taken after the display range, label and version have
    // been set.
    storeVariables();
}

ImageModStyle::~ImageModStyle() = default;

int ImageModStyle::getModKind() const { return kModLook; }

// Returned unchecked, so it may be zero or not finite; recipes pass it to lookDoesNothing before
// using it.
float ImageModStyle::lookAmount() const { return variables.theArray[kAmount]->value; }

float ImageModStyle::lookVariation() const { return safeVariation(variables.theArray[kVariation]->value); }

// ---------------------------------------------------------------------------------------------

int lookBlurMargin(float b, int width, int height) {
    if (!std::isfinite(b) || b == 0.0f) return 0;
    // Example: b = 25 on a 4000 x 3000 picture gives f = 0.25, then 4000 * 0.25 * 0.25 * 0.03 =
    // 7.5, rounded up to 8. Because f is squared, doubling the amount makes the margin about four
    // times as large.
    float f = static_cast<float>(static_cast<double>(b) * 0.01);
    float m = static_cast<float>(std::max(width, height));
    float r = ceilf(m * f * f * 0.03f);
    int margin = 0;
    // Capped before the cast, since converting a float beyond the range of int is undefined
    // behaviour.
    if (r > 1.0e9f)
        margin = 1000000000;
    else if (r > 0.0f)
        margin = static_cast<int>(r);
    // The blur the step builds never reads further than its own radius.
    ImageModBlur step(b, 100.0f);
    return std::max(margin, step.getTileMargin(width, height, 1.0f));
}

// Example: r = 1 with a longer side of 1200 gives s = 45 and t = 46, so the margin is at least 46.
// With r = 0 the added 1 still leaves a margin of at least one pixel.
int lookRadialBlurMargin(float r, int width, int height) {
    if (!std::isfinite(r)) return 0;
    float s = r * 45.0f;
    float m = static_cast<float>(std::max(width, height));
    float t = static_cast<float>(static_cast<double>(m) * (1.0 / 1200.0) * static_cast<double>(s)) +
              1.0f;
    int margin = 0;
    // The same cap before the integer conversion as in lookBlurMargin; a negative t leaves the
    // margin at 0, and the temporary's own margin then decides.
    if (t > 1.0e9f)
        margin = 1000000000;
    else if (t > 0.0f)
        margin = static_cast<int>(t);
    ImageModRadialBlur step(r, 1.0f);
    return std::max(margin, step.getTileMargin(width, height, 1.0f));
}

// ---------------------------------------------------------------------------------------------

void gammaStep(FlexImage<float>* tile, float amount) {
    ImageModGammaLegacy step(amount);
    applyGamma(step, tile);
}

void saturationStep(FlexImage<float>* tile, int version, float amount) {
    // The version goes in through the constructor here, whereas noiseStep has to assign it
    // afterwards.
    ImageModSaturation step(version, amount);
    applySaturation(step, tile);
}

void contrastStep(FlexImage<float>* tile, float amount, float center) {
    ImageModContrast step(amount, center);
    // No context is passed, so this step works without knowing where the tile lies in the picture;
    // the luminance contrast and single-curve steps do the same.
    step.apply(tile, nullptr);
}

void luminanceContrastStep(FlexImage<float>* tile, float amount, float center) {
    ImageModLuminanceContrast step(amount, center);
    step.apply(tile, nullptr);
}

void luminanceCurveStep(FlexImage<float>* tile, const Curve& curve, float amount) {
    ImageModLuminanceCurve step(curve, amount);
    step.apply(tile, nullptr);
}

void combinedCurveStep(FlexImage<float>* tile, const Curve& curve, float amount) {
    ImageModRGBCombinedCurve step(curve, amount);
    step.apply(tile, nullptr);
}

void rgbCurvesStep(FlexImage<float>* tile, const Curve& red, const Curve& green,
                   const Curve& blue, const Curve& rgb, float amount) {
    ImageModRGBCurves step(red, green, blue, rgb, amount);
    applyRGBCurves(step, tile);
}

void colorizeCurveStep(FlexImage<float>* tile, const Curve& luminanceRegion,
                       const ColorRGBA& color, int colorMethod, float amount) {
    ImageModColorizeCurve step(luminanceRegion, color, colorMethod, amount);
    applyColorizeCurve(step, tile);
}

void dyeStep(FlexImage<float>* tile, int version, const ColorRGBA& color, float amount) {
    ImageModDye step(version, color, amount);
    applyDye(step, tile);
}

void splitToneStep(FlexImage<float>* tile, const ColorRGBA& dark, const ColorRGBA& light,
                   float amount) {
    ImageModSplitTone step(dark, light, amount);
    applySplitTone(step, tile);
}

void brightnessStep(FlexImage<float>* tile, float amount) {
    ImageModBrightness step(amount);
    // The kernel takes a plain number, so the amount is read back from the temporary's variable
    // instead of using the argument directly.
    applyBrightness(tile, varValue(step, ImageModBrightness::kAmount));
}

void colorFilterStep(FlexImage<float>* tile, const ColorRGBA& color, float amount) {
    ImageModColorFilter step(color, amount);
    applyColorFilter(step, tile);
}

void colorCorrectionStep(FlexImage<float>* tile, const ColorRGBA& shadows,
                         const ColorRGBA& midtones, const ColorRGBA& highlights, float amount) {
    ImageModColorCorrector step(shadows, midtones, highlights, amount);
    applyColorCorrection(step, tile);
}

void rgbSwapStep(FlexImage<float>* tile, const ColorRGBA& red, const ColorRGBA& green,
                 const ColorRGBA& blue) {
    ImageModRGBSwap step(red, green, blue);
    applyRGBSwap(step, tile);
}

void shadowsStep(FlexImage<float>* tile, float amount) {
    ImageModShadows step(amount);
    applyShadows(step, tile);
}

void vignetteStep(FlexImage<float>* tile, const TileContext* context, float amount,
                  float sharpness, float radius) {
    ImageModVignette step(amount, sharpness, radius);
    // Only the variable list reaches this kernel, not the step itself; the blur and radial blur
    // kernels are called the same way. The context gives the tile's place in the picture.
    applyVignette(step.variables, tile, context);
}

void noiseStep(FlexImage<float>* tile, const TileContext* context, float amount, float scale,
               float offset, int version) {
    ImageModNoise step(amount, scale, offset);
    // Must be set before applyNoise, which receives the whole step; otherwise the version from the
    // constructor would be used.
    step.version = version;
    applyNoise(step, tile, context);
}

void blurStep(FlexImage<float>* tile, const TileContext* context, float amount, float mix) {
    ImageModBlur step(amount, mix);
    applyBlur(step.variables, tile, context);
}

void radialBlurStep(FlexImage<float>* tile, const TileContext* context, float amount,
                    float radius, const TileRect* needed) {
    ImageModRadialBlur step(amount, radius);
    applyRadialBlur(step.variables, tile, context, needed);
}

// Expects the part to lie inside the tile. The view borrows the tile's buffer, so it must not
// outlive the tile, and until putNeededPart runs the tile's own rows are out of place. Example
// with 4 channels, a tile 10 wide and a part 6 wide at x0 = 2, y0 = 1: row 0 moves from sample 48
// to 0, and row 1 from 88 to 24.
void takeNeededPart(FlexImage<float>* tile, const TileRect& part, FlexImage<float>& view) {
    const int C = tile->channels;
    const std::size_t rowSamples = static_cast<std::size_t>(tile->width) * C;
    const std::size_t partRow = static_cast<std::size_t>(part.width()) * C;
    // Marks the pixels as borrowed, since the buffer still belongs to the tile.
    view.ownsData = false;
    view.width = part.width();
    view.height = part.height();
    view.channels = C;
    for (int k = 0; k < 4; k++) view.insets[k] = tile->insets[k];
    view.pixelScale = tile->pixelScale;
    view.data = tile->data;
    // The part's rows moved together to the start of the tile's own buffer, first row first
    // (each moves to a lower or the same address).
    for (int y = 0; y < part.height(); y++)
        std::memmove(tile->data + y * partRow,
                     tile->data + static_cast<std::size_t>(part.y0 + y) * rowSamples +
                         static_cast<std::size_t>(part.x0) * C,
                     partRow * sizeof(float));
}

// Takes the same part that was given to takeNeededPart, and the view must still have that size and
// channel count. Going from the last row up matters: a row's destination starts at or after the
// end of the packed rows before it, so rows still waiting to move are not overwritten. memmove is
// needed because a row can overlap its own destination.
void putNeededPart(FlexImage<float>* tile, const TileRect& part, const FlexImage<float>& view) {
    const int C = tile->channels;
    const std::size_t rowSamples = static_cast<std::size_t>(tile->width) * C;
    const std::size_t partRow = static_cast<std::size_t>(part.width()) * C;
    // Back to their places, last row first; the pixels outside the part are left as they are.
    for (int y = part.height() - 1; y >= 0; y--)
        std::memmove(tile->data + static_cast<std::size_t>(part.y0 + y) * rowSamples +
                         static_cast<std::size_t>(part.x0) * C,
                     view.data + y * partRow, partRow * sizeof(float));
}

void discolorStep(FlexImage<float>* tile, const TileContext* context, const ColorRGBA& color,
                  float amount, float offset, float scale, float stretch) {
    ImageModDiscolor step(color, amount, offset, scale, stretch);
    applyDiscolor(step, tile, context);
}

// The colour is taken by value, so the caller's copy keeps its hue.
ColorRGBA colorWithHue(ColorRGBA color, float hue) {
    setHue(color, hue);
    return color;
}
