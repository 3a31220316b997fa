#include "adjustments/AdjustmentFamily.h"

#include <cmath>
#include <cstddef>

#include "engine/PowerLanes.h"

bool isIdentityCurve(const Curve& curve) {
    if (curve.points.numThings < 2) return true;
    if (curve.points.numThings != 2) return false;
    const CurvePoint* p = curve.points.theArray;
    return p[0].x == 0.0f && p[0].y == 0.0f && p[1].x == 1.0f && p[1].y == 1.0f;
}

Curve identityCurve() {
    Curve curve;  // (0, 0), (1, 1), hue offset 180, table computed
    return curve;
}

Curve curveFromText(const char* text) { return Curve::fromText(GrowString(text)); }

void applyLuminanceContrastToPixel(const FlexImage<float>& image, float* pixel, float amount,
                                   float center) {
    int channels = image.channels;
    if (channels < 1) return;
    float p = amount;
    if (amount >= 1.0f) p = 1.0f / (2.0f - amount);
    float luma = pixelLumaGreenFirst(channels, pixel);
    float newLuma;
    if (luma > center) {
        newLuma = 255.0f - (255.0f - center) * powf((255.0f - luma) / (255.0f - center), p);
    } else if (center == 0.0f) {
        newLuma = 0.0f;  // a luma of 0 with Center 0 stays 0 (the limit of the formula)
    } else {
        newLuma = center * powf(luma / center, p);
    }
    if (luma == 0.0f || luma == 255.0f) {
        for (int c = 0; c < channels; c++) pixel[c] = newLuma;
    } else if (luma < newLuma) {
        float ratio = (newLuma - luma) / (255.0f - luma);
        for (int c = 0; c < channels; c++) pixel[c] = pixel[c] + ratio * (255.0f - pixel[c]);
    } else {
        float ratio = (luma - newLuma) / luma;
        for (int c = 0; c < channels; c++) pixel[c] = pixel[c] - ratio * pixel[c];
    }
}

void applyLuminanceContrastToPixels(int channels, float* pixels, int count, float amount, float center) {
    if (channels < 1) return;
    float p = amount;
    if (amount >= 1.0f) p = 1.0f / (2.0f - amount);
    constexpr int kRun = 256;
    float luma[kRun], base[kRun];
    for (int start = 0; start < count; start += kRun) {
        const int run = count - start < kRun ? count - start : kRun;
        float* first = pixels + static_cast<std::size_t>(start) * channels;
        for (int i = 0; i < run; i++) {
            const float l = pixelLumaGreenFirst(channels, first + static_cast<std::size_t>(i) * channels);
            luma[i] = l;
            base[i] = l > center ? (255.0f - l) / (255.0f - center) : (center == 0.0f ? 1.0f : l / center);
        }
        powfArray(base, p, base, run);
        for (int i = 0; i < run; i++) {
            float* pixel = first + static_cast<std::size_t>(i) * channels;
            const float l = luma[i];
            float newLuma;
            if (l > center)
                newLuma = 255.0f - (255.0f - center) * base[i];
            else if (center == 0.0f)
                newLuma = 0.0f;
            else
                newLuma = center * base[i];
            if (l == 0.0f || l == 255.0f) {
                for (int c = 0; c < channels; c++) pixel[c] = newLuma;
            } else if (l < newLuma) {
                float ratio = (newLuma - l) / (255.0f - l);
                for (int c = 0; c < channels; c++) pixel[c] = pixel[c] + ratio * (255.0f - pixel[c]);
            } else {
                float ratio = (l - newLuma) / l;
                for (int c = 0; c < channels; c++) pixel[c] = pixel[c] - ratio * pixel[c];
            }
        }
    }
}

ImageModVariable* addFloatVariable(ImageMod& mod, const char* name, float value, float min,
                                   float max, float sliderMin, float sliderMax, bool visible) {
    ImageModVariable variable(GrowString(name), true, true, visible, value, min, max, sliderMin,
                              sliderMax);
    return mod.addVariable(variable);
}

ImageModVariable* addPlainFloatVariable(ImageMod& mod, const char* name, float value, float min,
                                        float max, float sliderMin, float sliderMax,
                                        int subtype) {
    ImageModVariable variable{GrowString(name)};
    variable.kind = kVariableFloat;
    variable.value = value;
    variable.min = min;
    variable.max = max;
    variable.clampMin = true;
    variable.clampMax = true;
    variable.sliderMin = sliderMin;
    variable.sliderMax = sliderMax;
    variable.showScaled = false;
    variable.subtype = subtype;
    return mod.addVariable(variable);
}

ImageModVariable* addChoiceVariable(ImageMod& mod, const char* name,
                                    std::initializer_list<const char*> options, int index,
                                    int subtype) {
    ImageModVariable variable{GrowString(name)};
    variable.kind = kVariableChoice;
    variable.subtype = subtype;
    for (const char* option : options) variable.options.push(GrowString(option));
    variable.choiceIndex = index;
    return mod.addVariable(variable);
}

ImageModVariable* addColorVariable(ImageMod& mod, const char* name, const ColorRGBA& color) {
    ImageModVariable variable(GrowString(name), color);
    return mod.addVariable(variable);
}

ImageModVariable* addCurveVariable(ImageMod& mod, const char* name, const Curve& curve) {
    ImageModVariable variable(GrowString(name), curve);
    return mod.addVariable(variable);
}

void setPreviewValue(ImageMod& mod, int index, float value) {
    ImageModVariable* preview = mod.previewVariables.theArray[index];
    preview->value = value;
    if (preview->clampMin && preview->min > preview->value) preview->value = preview->min;
    if (preview->clampMax && preview->max < preview->value) preview->value = preview->max;
}

void setPreviewColor(ImageMod& mod, int index, const ColorRGBA& color) {
    mod.previewVariables.theArray[index]->color = color;
}

void setPreviewCurve(ImageMod& mod, int index, const char* text) {
    mod.previewVariables.theArray[index]->curve.assign(curveFromText(text));
}
