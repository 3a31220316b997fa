/*
 * Changes pixels according to their hue, in place and one pixel at a time, so no result depends on
 * a neighbour or on the tile context. Three of the adjustments share one loop, which converts a
 * pixel to hue, saturation and value, looks the hue up in a curve and hands the results to a small
 * step that writes the pixel back. The fourth compares each hue with that of a chosen colour and
 * fades its saturation change out with the distance. The constructors add their variables in enum
 * order before calling storeVariables, and the apply methods read them back by those positions.
 */
#include "adjustments/HueRegion.h"

#include <cmath>

#include "adjustments/ContrastSaturation.h"
#include "engine/ColorSpace.h"

namespace {

// The knots sit at sixths of the hue circle and are neutral except the middle one. With a hue
// offset of 180, red (hue 0) lands at position 0.5 and reads 0.8.
const char* const kRedLiftCurve = "0 .5 .16667 .5 .33333 .5 .5 .8 .66667 .5 .83333 .5 1 .5";
const char* const kRedShiftCurve = "0 .5 .16667 .5 .33333 .5 .5 .65 .66667 .5 .83333 .5 1 .5";

// "Amount" (1, 0..1, subtype 0) and the hue-region curve (subtype 8 on the current copy): the
// variables of the three hue-curve classes, which the frame below reads.
static_assert(int{ImageModHueBrightness::kAmount} == ImageModHueShift::kAmount &&
              int{ImageModHueBrightness::kAmount} == ImageModSaturationCurve::kAmount &&
              int{ImageModHueBrightness::kHueRegion} == ImageModHueShift::kHueRegion &&
              int{ImageModHueBrightness::kHueRegion} == ImageModSaturationCurve::kHueRegion);
void addHueCurveVariables(ImageMod& mod, const Curve& hueRegion) {
    // The order of these two calls must match kAmount and kHueRegion; the assertion above only
    // proves that the three enums agree with each other.
    addPlainFloatVariable(mod, "Amount", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, kSubtypeHidden);
    addCurveVariable(mod, "Hue Region", hueRegion)->subtype = kSubtypeHueCurve;
}

// The hue-region curve's value (0..1) at a hue in degrees.
inline float hueRegionValue(const float* table, float offset, float hue) {
    // Adding 360 keeps the argument of fmodf from going negative when the offset exceeds the hue,
    // since fmodf keeps the sign of its argument. Hue 30 with offset 180 gives 210, so u is about
    // 0.583.
    float u = static_cast<float>(static_cast<double>(fmodf(hue - offset + 360.0f, 360.0f)) *
                                 (1.0 / 360.0));
    return curveTableAt(table, curveTablePosition(u));
}

// The frame of the three hue-curve applies: for every pixel with at least three channels,
// (h, S, V) from rgbToHsv and the curve value v at its hue, then the class's own step.
template <class Step>
void forEachHuePixel(const ImageMod& mod, FlexImage<float>* image, Step step) {
    float amount = varValue(mod, ImageModHueBrightness::kAmount);
    // The table pointer taken below points into this local copy, so the copy has to outlive the
    // loop.
    Curve curve(varCurve(mod, ImageModHueBrightness::kHueRegion));
    // At amount 0 the image is left untouched, without even the round trip through HSV or the
    // clamping.
    if (amount == 0.0f) return;
    int channels = image->channels;
    if (channels < 3) return;
    int n = pixelCount(*image);
    const float* table = curve.table.theArray;
    float offset = curve.hueOffset;
    float* pixel = image->data;
    for (int i = 0; i < n; i++, pixel += channels) {
        float h, S, V;
        rgbToHsv(&h, &S, &V, pixel[0], pixel[1], pixel[2]);
        float v = hueRegionValue(table, offset, h);
        step(pixel, amount, h, S, V, v);
    }
}

}  // namespace

// These run whenever a constructor is called without a curve, so each such object starts from a
// freshly parsed one.
Curve defaultHueBrightnessCurve() { return curveFromText(kRedLiftCurve); }
Curve defaultHueShiftCurve() { return curveFromText(kRedShiftCurve); }
Curve defaultHueSaturationCurve() { return curveFromText(kRedLiftCurve); }

// ---------------------------------------------------------------------------------------------

ImageModHueBrightness::ImageModHueBrightness(const Curve& hueRegion)
    : ImageMod("Hue Brightness", "") {
    addHueCurveVariables(*this, hueRegion);
    storeVariables();
    description = "Adjust the luminance of selected hues.";
}

ImageModHueBrightness::~ImageModHueBrightness() = default;

// The new object has the default amount and curve; the values of this one are not carried over.
ImageMod* ImageModHueBrightness::newInstance() const { return new ImageModHueBrightness(); }

void ImageModHueBrightness::apply(FlexImage<float>* image, const TileContext*) {
    forEachHuePixel(*this, image, [](float* pixel, float amount, float, float S, float V, float v) {
        // The weight peaks at V = 0.5 and falls to 0 at V = 0 and V = 1, so black and full-value
        // pixels stay put, as do greys through S.
        float w = static_cast<float>(static_cast<double>(amount * S) *
                                     (1.0 - std::fabs(2.0 * (static_cast<double>(V) - 0.5))));
        // Curve values above 0.5 lighten and those below darken. With amount 1, S = 0.5, V = 0.5
        // and v = 0.8, w is 0.5 and d is 0.5 x 2 x 0.3 x 255 = 76.5.
        float d = static_cast<float>(static_cast<double>(w) * 2.0 *
                                     (static_cast<double>(v) - 0.5)) *
                  255.0f;
        // Adding the same d to all three channels keeps their differences, and so the hue, unless
        // the clamp cuts one off.
        for (int c = 0; c < 3; c++) pixel[c] = clampSample(pixel[c] + d);
    });
}

// ---------------------------------------------------------------------------------------------

ImageModHueShift::ImageModHueShift(const Curve& hueRegion) : ImageMod("Hue Shift", "") {
    addHueCurveVariables(*this, hueRegion);
    storeVariables();
    description = "Shift selected hues of the image based on a curve.";
}

ImageModHueShift::~ImageModHueShift() = default;

ImageMod* ImageModHueShift::newInstance() const { return new ImageModHueShift(); }

void ImageModHueShift::apply(FlexImage<float>* image, const TileContext*) {
    forEachHuePixel(*this, image, [](float* pixel, float amount, float h, float S, float V, float v) {
        if (S == 0.0f) {  // grey: max equals min
            pixel[0] = pixel[1] = pixel[2] = V * 255.0f;
            return;
        }
        // The curve's 0..1 maps to a turn of -180..180 degrees, scaled by amount; the added 360
        // keeps the sum from going negative before the wrap. At amount 1, v = 0.65 turns hue 0 to
        // 54.
        float hue = fmodf(h + 360.0f + amount * (v * 360.0f - 180.0f), 360.0f);
        float z = static_cast<float>(static_cast<double>(hue) * (1.0 / 360.0)) * 6.0f;
        // k is the sextant of the hue circle and f the position within it. Hue 54 gives z = 0.9,
        // so k = 0 and f = 0.9; with S = V = 1 that makes p = 0 and t = 0.9, written as (255,
        // 229.5, 0).
        float k = std::floor(z);
        float f = z - k;
        float p = V * (1.0f - S);
        float q = V * (1.0f - S * f);
        float t = V * (1.0f + S * (f - 1.0f));
        float r, g, b;
        // The sextant is compared as a float: a hue that is not a number takes the last case.
        if (k == 0.0f) {
            r = V, g = t, b = p;
        } else if (k == 1.0f) {
            r = q, g = V, b = p;
        } else if (k == 2.0f) {
            r = p, g = V, b = t;
        } else if (k == 3.0f) {
            r = p, g = q, b = V;
        } else if (k == 4.0f) {
            r = t, g = p, b = V;
        } else {
            r = V, g = p, b = q;
        }
        pixel[0] = r * 255.0f;
        pixel[1] = g * 255.0f;
        pixel[2] = b * 255.0f;
    });
}

// ---------------------------------------------------------------------------------------------

ImageModSaturationCurve::ImageModSaturationCurve(const Curve& hueRegion)
    : ImageMod("Saturation Curve", "Hue Saturation") {
    // apply chooses its formula by this number: 2 mixes around the root mean square grey, anything
    // else around the luma.
    version = 2;
    addHueCurveVariables(*this, hueRegion);
    storeVariables();
    description = "Adjust the saturation of selected hues.";
}

ImageModSaturationCurve::~ImageModSaturationCurve() = default;

ImageMod* ImageModSaturationCurve::newInstance() const { return new ImageModSaturationCurve(); }

void ImageModSaturationCurve::apply(FlexImage<float>* image, const TileContext*) {
    bool second = version == 2;
    // Captured for the luma formula, which runs over every channel, while the step itself receives
    // only the pixel pointer.
    int channels = image->channels;
    forEachHuePixel(*this, image, [second, channels](float* pixel, float amount, float, float, float, float v) {
        // The factor just under 2 keeps m below 2 for curve values up to 1. A neutral 0.5 gives
        // 0.999995, so f is almost but not exactly 1.
        float m = static_cast<float>(static_cast<double>(v) * 1.99999);
        float f = static_cast<float>(1.0 + static_cast<double>(amount) *
                                               (static_cast<double>(m) - 1.0));
        // A curve drawn above 1 would reach 2 (a division by zero) or beyond (inverted
        // colours): the factor is capped as the saturation adjustment caps its own.
        if (f > 1.99999f) f = 1.99999f;
        // Boosts grow steeply while reductions stay linear, and the two meet at 1. With amount 1,
        // v = 0.8 gives 1.599992 and then about 2.5; v = 0 gives 0, which is plain grey.
        if (f > 1.0f) f = static_cast<float>(1.0 / (2.0 - static_cast<double>(f)));
        if (second) {
            float grey = rootMeanSquareGrey(pixel);
            // A factor of 0 leaves grey, 1 leaves the pixel, and more pushes the channels away
            // from grey. Channels after the third are not touched.
            for (int c = 0; c < 3; c++) pixel[c] = clampSample(grey + f * (pixel[c] - grey));
        } else {
            float luma = lumaGreenFirst(pixel);
            float keep = 1.0f - f;
            for (int c = 0; c < channels; c++) pixel[c] = clampSample(keep * luma + f * pixel[c]);
        }
    });
}

// ---------------------------------------------------------------------------------------------

ImageModSelectiveColor::ImageModSelectiveColor(const ColorRGBA& color)
    : ImageMod("Selective Saturation", "") {
    addColorVariable(*this, "Color", color);
    addPlainFloatVariable(*this, "Tolerance", 20.0f, 0.0f, 100.0f, 0.0f, 100.0f, kSubtypeHidden);
    showScaledAs(addPlainFloatVariable(*this, "Saturation", 0.3f, 0.0f, 2.0f, 0.0f, 2.0f,
                                       kSubtypeHidden),
                 0.0f, 100.0f);
    storeVariables();
    description = "Adjust the saturation of a specific hue only.";
}

ImageModSelectiveColor::~ImageModSelectiveColor() = default;

ImageMod* ImageModSelectiveColor::newInstance() const { return new ImageModSelectiveColor(); }

void ImageModSelectiveColor::apply(FlexImage<float>* image, const TileContext*) {
    const ColorRGBA& color = varColor(*this, kColor);
    float hc, sc, vc;
    // The colour goes through the same conversion as the pixels, so the hues compare directly;
    // only hc is used afterwards.
    rgbToHsv(&hc, &sc, &vc, color.r, color.g, color.b);
    float a = varValue(*this, kSaturation);
    if (a == 1.0f) return;
    float tol = varValue(*this, kTolerance);
    float f = saturationFactor(a);
    int channels = image->channels;
    if (channels < 3) return;
    // Tolerance becomes the half-width in degrees of the full-strength zone, and the soft edge
    // adds half as much again. Tolerance 20 gives 36 and 54 degrees; 100 gives 180, the whole
    // circle.
    float full = static_cast<float>(static_cast<double>(tol) * 1.8);
    double edge = 1.5 * static_cast<double>(full);
    int n = pixelCount(*image);
    float* pixel = image->data;
    for (int i = 0; i < n; i++, pixel += channels) {
        float hp, sp, vp;
        rgbToHsv(&hp, &sp, &vp, pixel[0], pixel[1], pixel[2]);
        float d = std::fabs(hp - hc);
        // Hue is circular, so the shorter way round counts: 350 and 10 differ by 340, which
        // becomes 20.
        if (d > 180.0f) d = 360.0f - d;
        // Pixels past the edge are skipped entirely, not even clamped. At tolerance 0 only d = 0
        // gets past this test, and it fails the next one, so the division by full is not reached.
        if (static_cast<double>(d) > edge) continue;
        float w = 1.0f;
        if (d > full) {
            // z runs from 0 at the full-strength limit to 1 at the outer edge, and e eases along
            // it in two parabolas that meet at 0.5. With full = 36, d = 40.5 gives z = 0.25, e =
            // 0.125 and w = 0.875.
            float z = (d - full) / (0.5f * full);
            float e;
            if (z <= 0.0f) {
                e = 0.0f;
            } else if (z < 0.5f) {
                double z2 = 2.0 * static_cast<double>(z);
                e = static_cast<float>(0.5 * z2 * z2);
            } else if (z < 1.0f) {
                float q = static_cast<float>(2.0 - 2.0 * static_cast<double>(z));
                float qq = q * q;
                e = static_cast<float>(1.0 - 0.5 * static_cast<double>(qq));
            } else {
                e = 1.0f;
            }
            w = 1.0f - e;
        }
        // Blends the factor towards the neutral 1 as the weight drops: f = 0 with w = 0.5 gives
        // 0.5.
        float fw = static_cast<float>(static_cast<double>(f * w) + (1.0 - static_cast<double>(w)));
        float luma = lumaGreenFirst(pixel);
        float keep = 1.0f - fw;
        for (int c = 0; c < channels; c++) pixel[c] = clampSample(keep * luma + fw * pixel[c]);
    }
}
