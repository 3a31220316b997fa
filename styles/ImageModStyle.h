// ImageModStyle: the base of the camera looks. A look is a fixed recipe of tone and colour steps
// whose parameters are cosine functions of its "Variation" and whose strength follows its
// "Amount". Each step is a temporary adjustment built on the apply call's own stack, run through
// its kernel on the tile and destroyed before the apply returns, so one look object can serve
// many tiles at once and nothing survives from one call to the next.
//
// Every look has exactly two variables, read by position: kAmount (0) "Amount" (0..1, clamped,
// shown 0..100) and kVariation (1) "Variation" (label "Remix", never clamped). `version` chooses
// the generation of the formulas so that older style documents keep rendering as they were made.
//
// Arithmetic conventions of the recipes (the helpers below follow them):
// - a cosine term b + a*cos(f*x + p) is evaluated in double with x widened and rounded to float
//   before it meets anything else (cosTerm);
// - everything else is float unless a phase or a product is marked as formed in double;
// - short constants (up to 8 significant digits) are float literals, even when they are
//   widened into a double expression; long constants are doubles.
#pragma once

#include <algorithm>
#include <cmath>

#include "adjustments/AdjustmentFamily.h"
#include "engine/Curve.h"
#include "engine/FlexImage.h"
#include "engine/ImageMod.h"
#include "engine/TileContext.h"

class ImageModStyle : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kVariation = 1 };

    ~ImageModStyle() override;
    // 2: camera look (shared by every look).
    int getModKind() const override;

    // The recipe's strength and phase input, read by position. lookVariation() is the raw value
    // made safe for the recipes: a value that is not a number reads as 0, and the value is kept
    // within +-kMaxLookVariation, so that no margin, radius or grain offset derived from it can
    // overflow an integer conversion. Remix values (within +-5000) pass unchanged.
    float lookAmount() const;
    float lookVariation() const;

protected:
    // The construction every look shares: names, "Amount" (value amount) and "Variation" (value
    // variation) in all three lists, the display range 0..100 on the current Amount and the
    // label "Remix" on the current Variation, the description, the version, and finally the
    // stored snapshot.
    ImageModStyle(const char* typeName, const char* displayName, const char* description,
                  int version, float amount = 1.0f, float variation = 0.0f);
};

// The largest Variation magnitude a recipe sees.
constexpr float kMaxLookVariation = 1.0e6f;

// A Variation made safe for a recipe: not a number reads as 0, and the value is limited to
// +-kMaxLookVariation (infinities included).
inline float safeVariation(float v) {
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, -kMaxLookVariation, kMaxLookVariation);
}

// The skeleton's early exit: true when the look must leave the tile untouched, that is when its
// Amount is exactly 0 or not a finite number.
inline bool lookDoesNothing(float amount) {
    return amount == 0.0f || !std::isfinite(amount);
}

// ---------------------------------------------------------------------------------------------
// Recipe arithmetic.

// b + a * cos(f * x + p) in double, rounded to float. Pass short constants as float literals
// (0.325f) and long ones as doubles; x is the phase (usually a float, widened here).
inline float cosTerm(double b, double a, double f, double x, double p = 0.0) {
    return static_cast<float>(b + a * std::cos(f * x + p));
}

// A phase k * V + c formed in double and rounded to float (constants are doubles there).
inline float phaseInDouble(double k, float variation, double c) {
    return static_cast<float>(k * static_cast<double>(variation) + c);
}

// ---------------------------------------------------------------------------------------------
// Tile margins of the looks that blur (computed as the recipe's step would blur).

// Margin of a Blur step of amount b on a w x h picture with the default Gaussian method:
// f = b * 0.01 formed in double and rounded to float, M = max(w, h) as float, ceilf(M f f 0.03).
// Never smaller than the radius the temporary blur itself reports for that picture (the two
// roundings agree except, possibly, right at an integer). 0 when b is 0 or not finite.
int lookBlurMargin(float b, int width, int height);

// Margin of a Radial Blur step of amount r: s = r * 45 (float); the integer part of
// (M * (1/1200) * s in double, rounded to float) + 1; never smaller than the temporary radial
// blur's own margin. 0 when r is not finite.
int lookRadialBlurMargin(float r, int width, int height);

// ---------------------------------------------------------------------------------------------
// Steps: each builds the temporary adjustment with its constructor, runs it through its kernel
// (or its own float apply, as the recipes say) on the tile and destroys it.

// ImageModGammaLegacy (version 2 from its constructor) through applyGamma.
void gammaStep(FlexImage<float>* tile, float amount);
// ImageModSaturation of that version through applySaturation.
void saturationStep(FlexImage<float>* tile, int version, float amount);
// ImageModContrast through its own float apply.
void contrastStep(FlexImage<float>* tile, float amount, float center);
// ImageModLuminanceContrast through its own float apply.
void luminanceContrastStep(FlexImage<float>* tile, float amount, float center);
// ImageModLuminanceCurve through its own float apply.
void luminanceCurveStep(FlexImage<float>* tile, const Curve& curve, float amount);
// ImageModRGBCombinedCurve through its own float apply.
void combinedCurveStep(FlexImage<float>* tile, const Curve& curve, float amount);
// ImageModRGBCurves through applyRGBCurves.
void rgbCurvesStep(FlexImage<float>* tile, const Curve& red, const Curve& green,
                   const Curve& blue, const Curve& rgb, float amount);
// ImageModColorizeCurve (version 2 from its constructor) through applyColorizeCurve.
void colorizeCurveStep(FlexImage<float>* tile, const Curve& luminanceRegion,
                       const ColorRGBA& color, int colorMethod, float amount);
// ImageModDye of that version through applyDye.
void dyeStep(FlexImage<float>* tile, int version, const ColorRGBA& color, float amount);
// ImageModSplitTone through applySplitTone.
void splitToneStep(FlexImage<float>* tile, const ColorRGBA& dark, const ColorRGBA& light,
                   float amount);
// ImageModBrightness through applyBrightness with the temporary's amount.
void brightnessStep(FlexImage<float>* tile, float amount);
// ImageModColorFilter through applyColorFilter.
void colorFilterStep(FlexImage<float>* tile, const ColorRGBA& color, float amount);
// ImageModColorCorrector through applyColorCorrection.
void colorCorrectionStep(FlexImage<float>* tile, const ColorRGBA& shadows,
                         const ColorRGBA& midtones, const ColorRGBA& highlights, float amount);
// ImageModRGBSwap through applyRGBSwap.
void rgbSwapStep(FlexImage<float>* tile, const ColorRGBA& red, const ColorRGBA& green,
                 const ColorRGBA& blue);
// ImageModShadows (version 2 from its constructor) through applyShadows.
void shadowsStep(FlexImage<float>* tile, float amount);

// The steps that take the look's TileContext (null stays null).

// ImageModVignette through applyVignette.
void vignetteStep(FlexImage<float>* tile, const TileContext* context, float amount,
                  float sharpness, float radius);
// ImageModNoise with its version then set to the given generation, through applyNoise.
void noiseStep(FlexImage<float>* tile, const TileContext* context, float amount, float scale,
               float offset, int version);
// ImageModBlur (Gaussian, from its constructor) through applyBlur.
void blurStep(FlexImage<float>* tile, const TileContext* context, float amount, float mix);
// ImageModRadialBlur through applyRadialBlur; with `needed`, only the pixels inside it must come out
// right.
void radialBlurStep(FlexImage<float>* tile, const TileContext* context, float amount,
                    float radius, const TileRect* needed = nullptr);

// Runs `steps` (a callable taking the image and its context) on the part of the tile that the
// context says is needed, when that is less than the whole tile: for the pixel-by-pixel steps of a
// look after its last step that reads neighbours, whose results elsewhere are never read. The
// part's rows are moved together within the tile's buffer and back afterwards (the pixels outside
// the part are then left with any value). The part's context is moved with it, so
// position-dependent steps see the same picture coordinates.
template <class Steps>
void runOnNeededPart(FlexImage<float>* tile, const TileContext* context, Steps&& steps);
// ImageModDiscolor through applyDiscolor.
void discolorStep(FlexImage<float>* tile, const TileContext* context, const ColorRGBA& color,
                  float amount, float offset, float scale, float stretch);

// The colour with its hue replaced by the given degrees (saturation and value kept).
ColorRGBA colorWithHue(ColorRGBA color, float hue);

// The part of `tile` given by `part`, as an image of its own over the start of the tile's buffer;
// putNeededPart puts its rows back in place.
void takeNeededPart(FlexImage<float>* tile, const TileRect& part, FlexImage<float>& view);
void putNeededPart(FlexImage<float>* tile, const TileRect& part, const FlexImage<float>& view);

template <class Steps>
void runOnNeededPart(FlexImage<float>* tile, const TileContext* context, Steps&& steps) {
    const TileRect part = neededTileRect(context, tile->width, tile->height);
    if (context == nullptr || tile->data == nullptr || part.coversWhole(tile->width, tile->height)) {
        steps(tile, context);
        return;
    }
    TileContext moved = *context;
    moved.tileX += part.x0;
    moved.tileY += part.y0;
    moved.neededX0 = moved.neededY0 = moved.neededX1 = moved.neededY1 = 0;
    FlexImage<float> view;
    takeNeededPart(tile, part, view);
    steps(&view, static_cast<const TileContext*>(&moved));
    putNeededPart(tile, part, view);
}
