/*
 * Makes a picture warmer or cooler from one signed amount, using one of five interchangeable
 * methods. apply reads the amount and the method's index, then hands the image to a single step
 * function, which changes it in place. The steps share no state: each derives its colours, curves
 * or offsets from the amount on every call, with the sign choosing the direction and the magnitude
 * the strength. Only the colorize step also depends on the object's version, so newInstance has to
 * carry that over.
 */
#include "adjustments/ColorTemperature.h"

#include <cmath>

#include "adjustments/ColorizeMethod.h"
#include "adjustments/CurveAdjustments.h"
#include "engine/ImageModCompound.h"

namespace {

// These values are indices into the option list built in the constructor, so the two orders must
// change together.
enum : int {
    kTemperatureColorize = 0,
    kTemperatureColorBalance = 1,
    kTemperatureRGBCurves = 2,
    kTemperatureRGBCurves2 = 3,
    kTemperatureTemp = 4,
};

// A value that is not a number fails both compares and is returned as it is.
inline double limit255(double v) {
    if (v < 0.0) return 0.0;
    if (v > 255.0) return 255.0;
    return v;
}

// Version 2 puts the strength into the colour and passes a constant 1: an amount of 0.25 gives
// (31.875, 15.9375, 0). Other versions keep the colour fixed and pass the strength as |a|^1.5, so
// 0.25 becomes 0.125.
void colorizeStep(FlexImage<float>* image, float a, int version) {
    if (version == 2) {
        Curve curve = curveFromText("0 .5 .25 1 .75 1 1 .5");
        float m = std::fabs(a);
        ColorRGBA color = a > 0.0f ? makeColor(127.5f * a, 63.75f * a, 0.0f, 255.0f)
                                   : makeColor(0.0f, 63.75f * m, 127.5f * m, 255.0f);
        ImageModColorizeCurve step(curve, color, 0, 1.0f);
        applyColorizeCurve(step, image);
        return;
    }
    Curve curve = curveFromText(
        "0.000000 0.500000 0.500000 0.000000 1.000000 0.000000 1.000000 0.500000");
    ColorRGBA color = a > 0.0f ? makeColor(0.0f, 127.0f, 255.0f, 255.0f)
                               : makeColor(255.0f, 127.0f, 0.0f, 255.0f);
    ImageModColorizeCurve step(curve, color, 0, powf(std::fabs(a), 1.5f));
    applyColorizeCurve(step, image);
}

void colorBalanceStep(FlexImage<float>* image, float a) {
    int channels = image->channels;
    if (channels < 3) return;
    // The offsets are never negative and the weight below is an absolute value, so cooling adds
    // green and blue instead of taking red away.
    const float d[3] = {a >= 0.0f ? 110.0f : 0.0f, 65.0f, a >= 0.0f ? 0.0f : 204.0f};
    int n = pixelCount(*image);
    float* pixel = image->data;
    for (int i = 0; i < n; i++, pixel += channels) {
        float luma = lumaRedFirst(pixel);
        // q is 0 at mid grey and 1 or -1 at black and white, so the weight is |a| for a luma of
        // 127.5 and falls to 0 at both ends.
        float q = 1.0f - 2.0f * luma / 255.0f;
        float w = std::fabs(a * (1.0f - q * q));
        for (int c = 0; c < 3; c++) pixel[c] = clampSample(pixel[c] + d[c] * w);
    }
}

void rgbCurvesStep(FlexImage<float>* image, float a) {
    int channels = image->channels;
    if (channels < 3) return;
    float d[3];
    if (a >= 0.0f) {
        d[0] = 0.5f * a, d[1] = 0.3f * a, d[2] = -0.075f * a;
    } else {
        d[0] = 0.025f * a, d[1] = -0.225f * a, d[2] = -0.5f * a;
    }
    Curve curves[3];
    for (int c = 0; c < 3; c++) {
        GrowArray<CurvePoint> points;
        CurvePoint p0, p1, p2;
        p0.x = 0.0f, p0.y = 0.0f;
        // The middle point slides at right angles to the diagonal, so a positive d lifts the
        // channel and a negative one lowers it. For an amount of 0.5, red has d = 0.25 and its
        // point lands on (0.25, 0.75).
        p1.x = 0.5f - d[c], p1.y = 0.5f + d[c];
        p2.x = 1.0f, p2.y = 1.0f;
        points.push(p0);
        points.push(p1);
        points.push(p2);
        curves[c].setPoints(points);
        curves[c].hueOffset = 180.0f;
    }
    int n = pixelCount(*image);
    float* pixel = image->data;
    for (int i = 0; i < n; i++, pixel += channels)
        for (int c = 0; c < 3; c++)
            pixel[c] = 255.0f * curveTableAt(curves[c].table.theArray,
                                             curveTablePosition(pixel[c] / 255.0f));
}

// The sign picks one of two fixed curve sets; the magnitude only sets how strongly the compound
// applies them.
void rgbCurves2Step(FlexImage<float>* image, float a, const TileContext* context) {
    const char *combined, *red, *green, *blue;
    if (a >= 0.0f) {
        combined = "0.000000 0.000000 0.108696 0.104348 0.623913 0.858696 1.000000 1.000000";
        red = "0.000000 0.000000 0.163507 0.727488 1.000000 1.000000";
        green = "0.000000 0.000000 0.154029 0.433649 1.000000 1.000000";
        blue = "0.000000 0.000000 0.940758 0.703791 1.000000 1.000000";
    } else {
        combined =
            "0.000000 0.000000 0.091304 0.082609 0.241304 0.386956 0.435870 0.795652 0.748370 "
            "1.000000 1.000000 1.000000";
        red = "0.000000 0.000000 0.779621 0.308057 1.000000 0.464455 1.000000 1.000000";
        green = "0.000000 0.000000 0.325829 0.323460 1.000000 0.727488 1.000000 1.000000";
        blue = "0.000000 0.000000 0.000000 0.528436 0.561611 1.000000 1.000000 1.000000";
    }
    ImageModCompound compound(GrowString("Compound Filter"));
    compound.addSubMod(new ImageModRGBCombinedCurve(curveFromText(combined), 1.0f));
    compound.addSubMod(new ImageModRGBCurves(curveFromText(red), curveFromText(green),
                                             curveFromText(blue), identityCurve(), 1.0f));
    ImageModVariable* amount = compound.getAmountVariable();
    float m = std::fabs(a);
    // The value is written straight into the variable, so its limits are applied by hand, each
    // only where its flag is set.
    if (amount->clampMin && m < amount->min) m = amount->min;
    if (amount->clampMax && m > amount->max) m = amount->max;
    amount->value = m;
    compound.apply(image, context);
}

void tempStep(FlexImage<float>* image, float a) {
    int channels = image->channels;
    if (channels < 3) return;
    float light[3];
    temperatureLightColor(a, light);
    float m = (light[0] + light[1] + light[2]) / 3.0f;
    int n = pixelCount(*image);
    float* pixel = image->data;
    // Subtracting the mean makes the three offsets sum to 0 before clamping, so the tint shifts
    // the balance between channels. At an amount of 1 the light is about (255, 180, 117) with mean
    // 184, giving offsets near +71, -4 and -67.
    for (int i = 0; i < n; i++, pixel += channels)
        for (int c = 0; c < 3; c++) pixel[c] = clampSample(pixel[c] + light[c] - m);
}

}  // namespace

// Maps 1 to 3100 K, 0 to 6600 K and -1 to 16600 K, then fits each channel in hundreds of kelvin.
// At 0 all three channels come out as 255, so tempStep would add nothing. rgb must have room for
// three floats.
void temperatureLightColor(float amount, float* rgb) {
    float kelvin = amount > 0.0f ? 6600.0f - 3500.0f * amount : 6600.0f - 10000.0f * amount;
    double t = static_cast<double>(kelvin * 0.01f);
    double r, g, b;
    if (t > 66.0) {
        r = 329.698727446 * std::pow(t - 60.0, -0.1332047592);
        g = 288.1221695283 * std::pow(t - 60.0, -0.0755148492);
    } else {
        r = 255.0;
        g = 99.4708025861 * std::log(t) - 161.1195681661;
    }
    if (t >= 66.0)
        b = 255.0;
    else if (t <= 19.0)
        b = 0.0;
    else
        b = 138.5177312231 * std::log(t - 10.0) - 305.0447927307;
    rgb[0] = static_cast<float>(limit255(r));
    rgb[1] = static_cast<float>(limit255(g));
    rgb[2] = static_cast<float>(limit255(b));
}

ImageModColorTemperature::ImageModColorTemperature()
    : ImageMod("Colorize Temperature", "Temperature") {
    ImageModVariable* a =
        addPlainFloatVariable(*this, "Amount", 0.0f, -1.0f, 1.0f, -1.0f, 1.0f, kSubtypeHidden);
    showScaledAs(a, -100.0f, 100.0f);
    setPreviewValue(*this, kAmount, 0.2f);
    ImageModVariable method(GrowString("Color Method"));
    method.kind = kVariableChoice;
    method.subtype = kSubtypeStandard;
    for (const char* option : {"Colorize", "Color Balance", "RGB Curves", "RGB Curves 2", "Temp"})
        method.options.push(GrowString(option));
    method.choiceIndex = 0;
    method.visible = false;
    addVariable(method);
    version = 2;
    storeVariables();
    description = "Adjust the image tones to be warmer or cooler.";
}

ImageModColorTemperature::~ImageModColorTemperature() = default;

ImageMod* ImageModColorTemperature::newInstance() const {
    auto* mod = new ImageModColorTemperature();
    // The constructor always sets version 2, so without this line a new instance of another
    // version would colorize differently. The amount and method are not carried over.
    mod->version = version;
    return mod;
}

void ImageModColorTemperature::apply(FlexImage<float>* image, const TileContext* context) {
    float a = varValue(*this, kAmount);
    if (a == 0.0f) return;
    switch (varChoice(*this, kColorMethod)) {
    case kTemperatureColorize: colorizeStep(image, a, version); break;
    case kTemperatureColorBalance: colorBalanceStep(image, a); break;
    case kTemperatureRGBCurves: rgbCurvesStep(image, a); break;
    case kTemperatureRGBCurves2: rgbCurves2Step(image, a, context); break;
    case kTemperatureTemp: tempStep(image, a); break;
    // An index outside the five methods leaves the image unchanged.
    default: break;
    }
}
