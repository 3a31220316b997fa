/*
 * Sends samples, luma, HSV value or HSL lightness through a curve's lookup table and writes the
 * pixels back in place. The constructor registers amount, curve and method, and apply reads them
 * by position, returns early for an amount of 0 or an identity curve, and picks one path by
 * method. The value and lightness paths convert each pixel to hue and saturation, replace the
 * third component from the table and convert back. They receive only the table, while the other
 * two paths also blend by the amount.
 */
#include "adjustments/ToneCurve.h"

#include <cmath>

#include "adjustments/CurveAdjustments.h"

namespace {

// These numbers are the positions in the "Method" choice list of the constructor, so both must
// keep the same order.
enum : int { kMethodRGB = 0, kMethodLuminance = 1, kMethodValue = 2, kMethodLightness = 3 };

// Scaled in double and narrowed once, so a sample of 255 gives exactly 1.
inline float unitSample(float sample) {
    return static_cast<float>(static_cast<double>(sample) * (1.0 / 255.0));
}

// HSV value through the curve; hue and saturation kept.
void curveValue(FlexImage<float>* image, const float* table) {
    // Hue needs three channels, so images with fewer are left as they are; a fourth channel is
    // stepped over.
    int channels = image->channels;
    if (channels < 3) return;
    int n = pixelCount(*image);
    float* pixel = image->data;
    for (int i = 0; i < n; i++, pixel += channels) {
        float r = unitSample(pixel[0]), g = unitSample(pixel[1]), b = unitSample(pixel[2]);
        float V = r > g ? r : g;
        if (b > V) V = b;
        float lo = r < g ? r : g;
        if (b < lo) lo = b;
        float d = V - lo;
        float Vn = curveTableAt(table, curveTablePosition(V));
        // A grey pixel has no hue. Leaving here also avoids dividing by d and, for black, by V.
        if (d == 0.0f) {
            pixel[0] = pixel[1] = pixel[2] = 255.0f * Vn;
            continue;
        }
        float S = d / V;
        float H;
        // Exact comparison is enough, since V is a copy of one of the three. For (200, 100, 50) S
        // is 0.75 and H is 60 * 50 / 150 = 20 degrees. If the curve gives Vn = 0.5, the result is
        // (127.5, 63.75, 31.875), the same 4:2:1 ratio.
        if (r == V)
            H = 60.0f * (g - b) / d;
        else if (g == V)
            H = 60.0f * (b - r) / d + 120.0f;
        else
            H = 60.0f * (r - g) / d + 240.0f;
        // Red as the maximum with more blue than green gives a negative hue. A tiny negative one
        // can round to 360 when 360 is added, and the next test folds that back to 0.
        if (H < 0.0f) H = H + 360.0f;
        if (H >= 360.0f) H = H - 360.0f;
        float h6 = static_cast<float>(static_cast<double>(H) / 360.0) * 6.0f;
        float k = std::floor(h6);
        float f = h6 - k;
        float p = Vn * (1.0f - S);
        float q = Vn * (1.0f - S * f);
        float t = Vn * (1.0f - S * (1.0f - f));
        float out[3];
        if (k == 0.0f) {
            out[0] = Vn, out[1] = t, out[2] = p;
        } else if (k == 1.0f) {
            out[0] = q, out[1] = Vn, out[2] = p;
        } else if (k == 2.0f) {
            out[0] = p, out[1] = Vn, out[2] = t;
        } else if (k == 3.0f) {
            out[0] = p, out[1] = q, out[2] = Vn;
        } else if (k == 4.0f) {
            out[0] = t, out[1] = p, out[2] = Vn;
        } else {
            out[0] = Vn, out[1] = p, out[2] = q;
        }
        for (int c = 0; c < 3; c++) pixel[c] = 255.0f * out[c];
    }
}

// HSL lightness through the curve; hue and saturation kept.
void curveLightness(FlexImage<float>* image, const float* table) {
    int channels = image->channels;
    if (channels < 3) return;
    int n = pixelCount(*image);
    float* pixel = image->data;
    for (int i = 0; i < n; i++, pixel += channels) {
        float r = unitSample(pixel[0]), g = unitSample(pixel[1]), b = unitSample(pixel[2]);
        float M = r > g ? r : g;
        if (b > M) M = b;
        float lo = r < g ? r : g;
        if (b < lo) lo = b;
        float L = (M + lo) * 0.5f;
        float d = M - lo;
        float H = 0.0f, S = 0.0f;
        // Black and grey pixels keep H and S at 0, which avoids a division by 0. The formulas
        // further down then give them Ln in all three channels.
        if (!(L <= 0.0f) && d > 0.0f) {
            if (L <= 0.5f)
                S = static_cast<float>(static_cast<double>(d) /
                                       (static_cast<double>(M) + static_cast<double>(lo)));
            else
                S = static_cast<float>(static_cast<double>(d) /
                                       (2.0 - static_cast<double>(M) - static_cast<double>(lo)));
            float r2 = (M - r) / d, g2 = (M - g) / d, b2 = (M - b) / d;
            // The hue is counted in sextants of the colour circle, then divided by 6. Pure red has
            // g equal to lo and b2 = 1, giving 6 and H = 1, which the wrap of h6 below turns into
            // 0.
            if (r == M)
                H = g == lo ? 5.0f + b2 : 1.0f - g2;
            else if (g == M)
                H = b == lo ? 1.0f + r2 : 3.0f - b2;
            else
                H = r == lo ? 3.0f + g2 : 5.0f - r2;
            H = H / 6.0f;
        }
        float Ln = curveTableAt(table, curveTablePosition(L));
        // v is the largest channel of the result and m the smallest, with Ln halfway between. For
        // Ln = 0.5 and S = 0.5 they are 0.75 and 0.25.
        float v;
        if (Ln <= 0.5f)
            v = static_cast<float>(static_cast<double>(Ln) * (1.0 + static_cast<double>(S)));
        else
            v = Ln + S - Ln * S;
        // Only a result without light gets here, and it must not reach the division by v.
        if (v <= 0.0f) {
            pixel[0] = pixel[1] = pixel[2] = 255.0f * Ln;
            continue;
        }
        float m = 2.0f * Ln - v;
        float sv = (v - m) / v;
        float h6 = 6.0f * H;
        if (h6 >= 6.0f) h6 -= 6.0f;
        // h6 lies in 0..6 for every finite pixel; the sextant is taken without a conversion
        // that could be undefined for anything else.
        int sextant = 0;
        if (h6 >= 1.0f) sextant = h6 >= 5.0f ? 5 : h6 >= 4.0f ? 4 : h6 >= 3.0f ? 3 : h6 >= 2.0f ? 2 : 1;
        float fr = h6 - static_cast<float>(sextant);
        // The part of the span from m to v covered within the sextant. The middle channel rises
        // from m in even sextants and falls from v in odd ones.
        float w = v * sv * fr;
        float mid1 = m + w, mid2 = v - w;
        float out[3];
        switch (sextant) {
            case 0: out[0] = v, out[1] = mid1, out[2] = m; break;
            case 1: out[0] = mid2, out[1] = v, out[2] = m; break;
            case 2: out[0] = m, out[1] = v, out[2] = mid1; break;
            case 3: out[0] = m, out[1] = mid2, out[2] = v; break;
            case 4: out[0] = mid1, out[1] = m, out[2] = v; break;
            default: out[0] = v, out[1] = m, out[2] = mid2; break;
        }
        for (int c = 0; c < 3; c++) pixel[c] = 255.0f * out[c];
    }
}

}  // namespace

ImageModToneCurve::ImageModToneCurve(const Curve& curve) : ImageMod("Tone Curve", "") {
    // The amount starts at 1, so a new tone curve is neutral because of its identity curve and
    // takes full effect once the curve is changed.
    showScaledAs(addFloatVariable(*this, "Amount", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f), 0.0f, 100.0f);
    addCurveVariable(*this, "Curve", curve);
    setPreviewValue(*this, kAmount, 1.0f);
    setPreviewCurve(*this, kCurve, "0.000000 0.000000 0.130435 0.069565 0.193478 0.406522 1.000000 1.000000");
    addChoiceVariable(*this, "Method", {"RGB", "Luminance", "Value", "Lightness"}, 0,
                      kSubtypeStandard);
    storeVariables();
    description = "Adjust brightness values using a curve editor.";
}

ImageModToneCurve::~ImageModToneCurve() = default;

ImageMod* ImageModToneCurve::newInstance() const { return new ImageModToneCurve(); }

void ImageModToneCurve::apply(FlexImage<float>* image, const TileContext*) {
    float a = varValue(*this, kAmount);
    if (a == 0.0f) return;
    const Curve& curve = varCurve(*this, kCurve);
    if (isIdentityCurve(curve)) return;
    int method = varChoice(*this, kMethod);
    const float* table = curve.table.theArray;
    if (method == kMethodLightness) {
        curveLightness(image, table);
    } else if (method == kMethodValue) {
        curveValue(image, table);
    } else if (method == kMethodLuminance) {
        int channels = image->channels;
        int n = pixelCount(*image);
        float* pixel = image->data;
        for (int i = 0; i < n; i++, pixel += channels)
            applyLuminanceCurveToPixel(channels, pixel, curve, a);
    } else {
        // The constants of the blend are formed once for all samples. The loop runs over every
        // interleaved sample, so a fourth channel goes through the curve as well.
        float a255 = a * 255.0f;
        double keep = 1.0 - static_cast<double>(a);
        int n = pixelCount(*image) * image->channels;
        float* s = image->data;
        for (int i = 0; i < n; i++) s[i] = blendCurveSample(curve, a255, keep, s[i]);
    }
}
