// Conversions between RGB on the 0..255 sample scale and HSV with the hue in degrees. Nothing is
// clamped: inputs outside the ranges give the values of the formulas. The arithmetic (which steps
// are in double, the order of the hue tests, the wrapping of the hue) is fixed, because looks
// depend on the exact colours.
#pragma once

struct ColorRGBA;

// Hue in degrees 0 <= h < 360, saturation and value in 0..1, from r, g, b in 0..255.
void rgbToHsv(float* hue, float* saturation, float* value, float r, float g, float b);
// r, g, b on the 0..255 scale into rgb[0..2]; the hue may be any value (wrapped by whole turns).
void hsvToRgb(float* rgb, float hue, float saturation, float value);

// What hsvToRgb takes from the hue alone: the sector 0..5 (5 also for a hue that is not finite)
// and the fraction within it. For many colours of one hue it is worked out once.
struct HueSector {
    int sector = 5;
    float fraction = 0.0f;
};
HueSector hueSector(float hue);

// hsvToRgb with the hue's sector given: the same values.
inline void hsvToRgbInSector(float* rgb, const HueSector& hue, float saturation, float value) {
    const float s = saturation;
    const float v = value;
    if (s == 0.0f) {
        rgb[0] = rgb[1] = rgb[2] = v * 255.0f;
        return;
    }
    const float f = hue.fraction;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - f * s) * v;
    const float t = ((f - 1.0f) * s + 1.0f) * v;
    float r, g, b;
    switch (hue.sector) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
    }
    rgb[0] = r * 255.0f;
    rgb[1] = g * 255.0f;
    rgb[2] = b * 255.0f;
}
// Replace the hue (degrees) or the saturation (0..1) of rgb[0..2] in place.
void setHue(float* rgb, float hue);
void setSaturation(float* rgb, float saturation);

// The same on a colour's r, g and b; alpha is not touched.
void hsvToRgb(ColorRGBA& color, float hue, float saturation, float value);
void setHue(ColorRGBA& color, float hue);
void setSaturation(ColorRGBA& color, float saturation);
