/*
 * Brightens or darkens the dark or the light end of the tonal range, pixel by pixel and in place.
 * Both classes pass their Amount and two curves to one shared routine, which does nothing at
 * exactly 1 and otherwise picks a path by the mod's version. Version 2 blends each pixel's HSV
 * value toward one of the curves; other versions build a four-point curve from Amount and ignore
 * the stored ones. The constructors set version 2, so the other path runs only after the version
 * has been changed.
 */
#include "adjustments/ShadowsHighlights.h"

#include "engine/ColorSpace.h"

namespace {

// Version 2: the HSV value moves toward the curve's value by the strength k.
void remapValue(FlexImage<float>* image, const Curve& curve, float k) {
    int channels = image->channels;
    // Hue and saturation need three channels, so an image with fewer is left unchanged.
    if (channels < 3) return;
    int n = pixelCount(*image);
    const float* table = curve.table.theArray;
    float* pixel = image->data;
    for (int i = 0; i < n; i++, pixel += channels) {
        float h, s, v;
        rgbToHsv(&h, &s, &v, pixel[0], pixel[1], pixel[2]);
        float t = curveTableAt(table, curveTablePosition(v));
        // Linear blend: k = 0 keeps v and k = 1 takes the curve's value. With v = 0.4, t = 0.6 and
        // k = 0.5, nv is 0.5.
        float nv = v + k * (t - v);
        // A grey pixel has no hue to rebuild, so its new value, scaled to 0..255, goes straight
        // into all three channels and it stays exactly grey.
        if (s == 0.0f) {
            pixel[0] = pixel[1] = pixel[2] = nv * 255.0f;
        } else {
            float rgb[3];
            hsvToRgb(rgb, h, s, nv);
            pixel[0] = rgb[0];
            pixel[1] = rgb[1];
            pixel[2] = rgb[2];
        }
    }
}

// The shared algorithm. Version 1 moves the second (Shadows) or third (Highlights) point of the
// luma curve (0, 0), (0.25, 0.25) | (0.5, 0.5), (0.75, 0.75) | (1, 1).
void shadowsHighlights(const ImageMod& mod, FlexImage<float>* image, const Curve& brighten,
                       const Curve& darken, bool highlights) {
    float a = varValue(mod, ImageModShadows::kAmount);
    if (a == 1.0f) return;
    if (mod.version == 2) {
        // The distance of Amount from 1 is the blend strength: 1.5 gives 0.5 with the brightening
        // curve, 0.25 gives 0.75 with the darkening one.
        if (a > 1.0f)
            remapValue(image, brighten, a - 1.0f);
        else
            remapValue(image, darken, 1.0f - a);
        return;
    }
    double da = static_cast<double>(a);
    CurvePoint moved;
    if (!highlights) {
        // Darkening lowers the point's y, brightening shifts its x left: Amount 0.5 gives (0.25,
        // 0.125) and 1.5 gives (0.125, 0.25).
        if (a < 1.0f) {
            moved.x = 0.25f;
            moved.y = static_cast<float>(0.25 + 0.25 * (da - 1.0));
        } else {
            moved.x = static_cast<float>(0.25 + 0.25 * (1.0 - da));
            moved.y = 0.25f;
        }
    } else {
        // Here darkening shifts x right and brightening raises y: Amount 0.5 gives (0.875, 0.75)
        // and 1.5 gives (0.75, 0.875).
        if (a < 1.0f) {
            moved.x = static_cast<float>(0.75 + 0.25 * (1.0 - da));
            moved.y = 0.75f;
        } else {
            moved.x = 0.75f;
            moved.y = static_cast<float>(0.75 + 0.25 * (da - 1.0));
        }
    }
    CurvePoint origin, middle, end;
    origin.x = 0.0f, origin.y = 0.0f;
    middle.x = 0.5f, middle.y = 0.5f;
    end.x = 1.0f, end.y = 1.0f;
    GrowArray<CurvePoint> points;
    points.push(origin);
    // Points go in by rising x, so the moved point comes before the middle one for shadows and
    // after it for highlights.
    if (highlights) {
        points.push(middle);
        points.push(moved);
    } else {
        points.push(moved);
        points.push(middle);
    }
    points.push(end);
    Curve curve;
    curve.setPoints(points);
    int channels = image->channels;
    int n = pixelCount(*image);
    float* pixel = image->data;
    for (int i = 0; i < n; i++, pixel += channels)
        applyLuminanceCurveToPixel(channels, pixel, curve, 1.0f);
}

// "Amount" (0..2, shown as 0..100) with its preview value: the variable of both classes, which
// the shared algorithm above reads.
static_assert(int{ImageModShadows::kAmount} == ImageModHighlights::kAmount);
void addShadowAmount(ImageMod& mod, float amount, float preview) {
    showScaledAs(addFloatVariable(mod, "Amount", amount, 0.0f, 2.0f, 0.0f, 2.0f), 0.0f, 100.0f);
    setPreviewValue(mod, ImageModShadows::kAmount, preview);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ImageModShadows::ImageModShadows(float amount) : ImageMod("Shadows", "") {
    version = 2;
    addShadowAmount(*this, amount, 1.75f);
    brightenCurve.assign(curveFromText(
        "0.000000 0.000000 0.023913 0.054348 0.071739 0.271739 0.311956 0.455435 0.566522 "
        "0.562174 0.750000 0.750000 1.000000 1.000000"));
    darkenCurve.assign(curveFromText(
        "0.000000 0.000000 0.149457 0.021739 0.342391 0.116304 0.454348 0.336956 0.575217 "
        "0.575217 0.750000 0.750000 1.000000 1.000000"));
    storeVariables();
    description = "Adjust the brightness of only the darker portions of an image.";
}

ImageModShadows::~ImageModShadows() = default;

ImageMod* ImageModShadows::newInstance() const { return new ImageModShadows(); }

void ImageModShadows::apply(FlexImage<float>* image, const TileContext*) {
    applyShadows(*this, image);
}

void applyShadows(const ImageMod& mod, FlexImage<float>* image) {
    // The curves are members of the two classes, not of ImageMod, so the concrete type must be
    // found first; it also decides which end is treated.
    if (const auto* shadows = dynamic_cast<const ImageModShadows*>(&mod)) {
        shadowsHighlights(mod, image, shadows->brightenCurve, shadows->darkenCurve, false);
    } else if (const auto* highlights = dynamic_cast<const ImageModHighlights*>(&mod)) {
        shadowsHighlights(mod, image, highlights->brightenCurve, highlights->darkenCurve, true);
    }
}

// ---------------------------------------------------------------------------------------------

ImageModHighlights::ImageModHighlights() : ImageMod("Highlights", "") {
    version = 2;
    addShadowAmount(*this, 1.0f, 0.25f);
    // In both curves the points below 0.51 lie on the diagonal, which keeps the change to the
    // lighter values.
    brightenCurve.assign(curveFromText(
        "0.000000 0.000000 0.245000 0.245000 0.503043 0.503043 0.608696 0.802174 0.813044 "
        "0.959239 1.000000 1.000000"));
    darkenCurve.assign(curveFromText(
        "0.000000 0.000000 0.245000 0.245000 0.472609 0.472609 0.630435 0.563044 0.834783 "
        "0.650543 0.960870 0.810054 1.000000 1.000000"));
    storeVariables();
    description = "Adjust the brightness of only the lighter portions of an image.";
}

ImageModHighlights::~ImageModHighlights() = default;

ImageMod* ImageModHighlights::newInstance() const { return new ImageModHighlights(); }

void ImageModHighlights::apply(FlexImage<float>* image, const TileContext*) {
    shadowsHighlights(*this, image, brightenCurve, darkenCurve, true);
}
