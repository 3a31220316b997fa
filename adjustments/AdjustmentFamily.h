// The common frame of the adjustment classes: builders for the constructors' variables (with the
// preview values the catalogue thumbnails show), readers of variables by position, and the
// per-pixel helpers several adjustments and the camera looks share: the curve lookup, the two
// luma orders, the NaN-safe clamp, applyLuminanceCurveToPixel and applyLuminanceContrastToPixel.
//
// Pixel routines read a mod's parameters by position in its current variable list; the order in
// which a constructor adds its variables is therefore part of the class's interface.
#pragma once

#include <initializer_list>

#include "engine/Curve.h"
#include "engine/FlexImage.h"
#include "engine/GrowArray.h"
#include "engine/ImageMod.h"
#include "engine/ImageModVariable.h"
#include "engine/TileContext.h"

// The variable list of the variable-list calling form of the kernels.
using ModVariables = GrowArray<ImageModVariable*>;

// 1/255 rounded to single precision (0.003921568859...).
constexpr float kInv255 = 0.003921569f;

// ---------------------------------------------------------------------------------------------
// Luma and clamping.

// 0.3 r + 0.59 g + 0.11 b of the first three samples, summed in double in this order, rounded
// to float.
inline float lumaRedFirst(const float* pixel) {
    return static_cast<float>(0.3 * static_cast<double>(pixel[0]) +
                              0.59 * static_cast<double>(pixel[1]) +
                              0.11 * static_cast<double>(pixel[2]));
}

// 0.59 g + 0.3 r + 0.11 b, summed in double in this order, rounded to float.
inline float lumaGreenFirst(const float* pixel) {
    return static_cast<float>(0.59 * static_cast<double>(pixel[1]) +
                              0.3 * static_cast<double>(pixel[0]) +
                              0.11 * static_cast<double>(pixel[2]));
}

// The root-mean-square grey of the first three samples: sqrt(0.587 g^2 + 0.299 r^2 + 0.114 b^2),
// squares in float, sum and root in double (Saturation's version 2 and the hue regions).
float rootMeanSquareGrey(const float* pixel);

// The red-first luma with three or more channels, otherwise the first sample.
inline float pixelLuma(int channels, const float* pixel) {
    return channels >= 3 ? lumaRedFirst(pixel) : pixel[0];
}

// The green-first luma with three or more channels, otherwise the first sample.
inline float pixelLumaGreenFirst(int channels, const float* pixel) {
    return channels >= 3 ? lumaGreenFirst(pixel) : pixel[0];
}

// Limits a sample to 0..255; a sample that is not a number becomes 0.
inline float clampSample(float x) {
    if (!(x >= 0.0f)) return 0.0f;
    if (x > 255.0f) return 255.0f;
    return x;
}

// Samples flow between steps outside 0..255 (a blend keeps the old sample in its (1 - amount)
// part, so white may leave a step as 255.00002). A kernel whose formula is undefined for such a
// sample - a power of a negative base - gives its value at the nearest sample of its domain: the
// base of every power curve is 0 exactly at that edge (at 255 for the curves that count from
// the top, at 0 for the others), so a base below 0 is taken as 0 and a highlight stays a
// highlight, a shadow a shadow. Bases in the domain (0 and above, -0 included) keep their bits.
inline float inDomainPowerBase(float base) { return base < 0.0f ? 0.0f : base; }

// bases[i] := powf(inDomainPowerBase(bases[i]), exponent) for i < n.
void raiseInDomainBases(float* bases, float exponent, int n);
// The same with an exponent per base.
void raiseInDomainBases(float* bases, const float* exponents, int n);

// The number of pixels of an image (0 without a buffer).
inline int pixelCount(const FlexImage<float>& image) {
    if (image.data == nullptr || image.width < 1 || image.height < 1 || image.channels < 1)
        return 0;
    return image.width * image.height;
}

// ---------------------------------------------------------------------------------------------
// Curve lookup.

// Table position of a value on the 0..1 scale: 0 below 0 (and for a value that is not a
// number), 255 above 1, otherwise u * 255.
inline float curveTablePosition(float u) {
    if (!(u >= 0.0f)) return 0.0f;
    if (u > 1.0f) return 255.0f;
    return u * 255.0f;
}

// Linear interpolation in a 256-entry table at a position in 0..255: index i is the integer
// part of the position but at most 254, the value T[i] (i + 1 - p) + T[i + 1] (p - i).
inline float curveTableAt(const float* table, float position) {
    int i = position < 254.0f ? static_cast<int>(position) : 254;
    return table[i] * (static_cast<float>(i + 1) - position) +
           table[i + 1] * (position - static_cast<float>(i));
}

// The curve's value (0..1 scale) for a sample on the 0..255 scale: position of s * (1/255).
inline float curveLookup(const Curve& curve, float sample) {
    return curveTableAt(curve.table.theArray, curveTablePosition(sample * kInv255));
}

// (amount * 255) * curve(v) + (1 - amount) * v, the product in float, the sum in double.
inline float blendCurveSample(const Curve& curve, float amount255, double keep, float v) {
    float t = curveLookup(curve, v);
    return static_cast<float>(static_cast<double>(amount255 * t) + keep * static_cast<double>(v));
}

// A curve of fewer than two points, or of exactly the points (0, 0) and (1, 1), changes
// nothing; its step is skipped.
bool isIdentityCurve(const Curve& curve);

// The identity curve: points (0, 0) and (1, 1), hue offset 180, table computed.
Curve identityCurve();

// A curve read from a text of x y pairs.
Curve curveFromText(const char* text);

// ---------------------------------------------------------------------------------------------
// Shared per-pixel routines.

// Moves the pixel's luma (0.3 r + 0.59 g + 0.11 b, or the only sample) through the curve,
// blended by amount, and rescales all `channels` samples of the pixel to the new luma. Inline:
// the curve kernels call it for every pixel.
inline void applyLuminanceCurveToPixel(int channels, float* pixel, const Curve& curve, float amount) {
    if (channels < 1) return;
    float luma = pixelLuma(channels, pixel);
    float t = curveLookup(curve, luma);
    float newLuma = static_cast<float>(static_cast<double>(t * 255.0f * amount) +
                                       (1.0 - static_cast<double>(amount)) *
                                           static_cast<double>(luma));
    if (luma == 0.0f || luma == 255.0f) {
        for (int c = 0; c < channels; c++) pixel[c] = newLuma;
        return;
    }
    if (luma >= newLuma) {
        float ratio = (luma - newLuma) / luma;
        for (int c = 0; c < channels; c++) pixel[c] = pixel[c] - pixel[c] * ratio;
    } else {
        float ratio = (newLuma - luma) / (255.0f - luma);
        for (int c = 0; c < channels; c++) pixel[c] = pixel[c] + ratio * (255.0f - pixel[c]);
    }
}

// The run forms below do the work of the per-sample and per-pixel routines over many samples.
// Where the processor has eight-lane registers (wideVectorLanes) they compute eight samples or
// pixels at a time with the same operations in the same order and the same branch choice per
// lane, so every result is the bit pattern of the plain form.

// applyLuminanceCurveToPixel on `count` consecutive pixels of `channels` samples each.
void applyLuminanceCurveToPixels(int channels, float* pixels, int count, const Curve& curve,
                                 float amount);

// blendCurveSample on each of n samples.
void blendCurveSamples(const Curve& curve, float amount255, double keep, float* samples, int n);

// On `count` pixels of `channels` samples: each of the first three channels (fewer if there are
// fewer) through own[k] when that is not null, then through common when that is not null, with
// blendCurveSample. Other channels are untouched.
void blendChannelCurves(float* pixels, int count, int channels, const Curve* const own[3],
                        const Curve* common, float amount255, double keep);

// The contrast power curve on each of n samples, pivoting on center with the power p:
// above the center 255 - (255 - center) powf((255 - v) / (255 - center), p), otherwise
// center powf(v / center, p), and 0 for a Center of 0.
void applyContrastToSamples(float* samples, int n, float p, float center);

// Saturation with the factor f on `count` pixels. Version 2 moves the first three channels
// around rootMeanSquareGrey (nothing with fewer than three channels),
// other versions every channel around the green-first luma; results clamped with clampSample.
void applySaturationToPixels(int version, int channels, float* pixels, int count, float f);

// The contrast power curve applied to the pixel's luma (0.59 g + 0.3 r + 0.11 b), pivoting on
// center; every channel follows the luma. The image supplies the channel count only. Amount 1
// leaves the pixel unchanged by the arithmetic (there is no neutral test).
void applyLuminanceContrastToPixel(const FlexImage<float>& image, float* pixel, float amount,
                                   float center);
// The same for `count` consecutive pixels of `channels` samples each (the powers of a run of
// pixels are taken together; the results are those of the single-pixel form).
void applyLuminanceContrastToPixels(int channels, float* pixels, int count, float amount, float center);

// ---------------------------------------------------------------------------------------------
// Reading variables by position.

inline float varValue(const ImageMod& mod, int index) {
    return mod.variables.theArray[index]->value;
}
inline float varValue(const ModVariables& variables, int index) {
    return variables.theArray[index]->value;
}
inline int varChoice(const ImageMod& mod, int index) {
    return mod.variables.theArray[index]->choiceIndex;
}
inline int varChoice(const ModVariables& variables, int index) {
    return variables.theArray[index]->choiceIndex;
}
inline const ColorRGBA& varColor(const ImageMod& mod, int index) {
    return mod.variables.theArray[index]->color;
}
inline const Curve& varCurve(const ImageMod& mod, int index) {
    return mod.variables.theArray[index]->curve;
}

// ---------------------------------------------------------------------------------------------
// Constructor helpers.

inline ColorRGBA makeColor(float r, float g, float b, float a = 255.0f) {
    ColorRGBA color;
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = a;
    return color;
}

// A float variable (float form: both clamps on, visible unless told): value, hard limits and
// slider range. Returns the current copy.
ImageModVariable* addFloatVariable(ImageMod& mod, const char* name, float value, float min,
                                   float max, float sliderMin, float sliderMax,
                                   bool visible = true);

// The name-only form with the float fields set before adding (limits clamped at both ends,
// slider range, interface subtype). Returns the current copy.
ImageModVariable* addPlainFloatVariable(ImageMod& mod, const char* name, float value, float min,
                                        float max, float sliderMin, float sliderMax, int subtype);

// A choice: kind 4, the options, the index and the subtype, set before adding.
ImageModVariable* addChoiceVariable(ImageMod& mod, const char* name,
                                    std::initializer_list<const char*> options, int index,
                                    int subtype = kSubtypeStandard);

// The colour form.
ImageModVariable* addColorVariable(ImageMod& mod, const char* name, const ColorRGBA& color);

// The curve form.
ImageModVariable* addCurveVariable(ImageMod& mod, const char* name, const Curve& curve);

// Set after adding, on the current copy only: shown scaled onto displayMin..displayMax.
inline void showScaledAs(ImageModVariable* variable, float displayMin, float displayMax) {
    variable->showScaled = true;
    variable->displayMin = displayMin;
    variable->displayMax = displayMax;
}

// Writes a preview value into the preview copy at the index, then clamps it to that copy's
// limits (min first, then max) where its clamp flags are set.
void setPreviewValue(ImageMod& mod, int index, float value);
// The preview copy's colour.
void setPreviewColor(ImageMod& mod, int index, const ColorRGBA& color);
// The preview copy's curve, read from a text.
void setPreviewCurve(ImageMod& mod, int index, const char* text);
