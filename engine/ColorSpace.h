// Conversions between RGB on the 0..255 sample scale and HSV with the hue in degrees. Nothing is
// clamped: inputs outside the ranges give the values of the formulas. The arithmetic (which steps
// are in double, the order of the hue tests, the wrapping of the hue) is fixed, because looks
// depend on the exact colours.
#pragma once

#include <cmath>

struct ColorRGBA;

// Inline, so that the per-pixel loops of the kernels that call them compile them in.

// Hue in degrees 0 <= h < 360, saturation and value in 0..1, from r, g, b in 0..255.
inline void rgbToHsv(float* hue, float* saturation, float* value, float r, float g, float b) {
    float R = static_cast<float>(static_cast<double>(r) * (1.0 / 255.0));
    float G = static_cast<float>(static_cast<double>(g) * (1.0 / 255.0));
    float B = static_cast<float>(static_cast<double>(b) * (1.0 / 255.0));
    float max = R;
    if (G > max) max = G;
    if (B > max) max = B;
    float min = R;
    if (G < min) min = G;
    if (B < min) min = B;
    *value = max;
    float delta = max - min;
    if (delta == 0.0f) {
        *hue = 0.0f;
        *saturation = 0.0f;
        return;
    }
    *saturation = delta / max;
    float dB = (max - B) * 60.0f / delta + 180.0f;
    float h;
    if (R == max)
        h = dB + ((G - max) * 60.0f / delta - 180.0f);
    else if (G == max)
        h = ((max - R) * 60.0f / delta + 300.0f) - dB;
    else
        h = (R - G) * 60.0f / delta + 240.0f;
    if (h < 0.0f) h += 360.0f;
    if (h >= 360.0f) h -= 360.0f;
    *hue = h;
}

// The hue brought into 0..360 by whole turns (hsvToRgb's first step). The turn counts are whole numbers held in double,
// so that a far-away hue cannot overflow an integer; within the int range they are the same.
inline float wrapHueTurns(float hue) {
    if (hue < 0.0f && std::isfinite(hue)) {
        double k = std::trunc(static_cast<double>(hue) * (-1.0 / 360.0));
        hue = hue + static_cast<float>(k * 360.0 + 360.0);
    }
    if (hue >= 360.0f && std::isfinite(hue)) {
        double k = std::trunc(static_cast<double>(hue) * (1.0 / 360.0));
        hue = hue - static_cast<float>(k * 360.0);
    }
    return hue;
}

// What hsvToRgb takes from the hue alone: the sector 0..5 (5 also for a hue that is not finite)
// and the fraction within it. For many colours of one hue it is worked out once.
struct HueSector {
    int sector = 5;
    float fraction = 0.0f;
};

inline HueSector hueSector(float hue) {
    hue = wrapHueTurns(hue);
    const float x = static_cast<float>(static_cast<double>(hue) * (1.0 / 360.0)) * 6.0f;
    const float i = std::floor(x);
    HueSector sector;
    sector.fraction = x - i;
    // The sector is compared as a float, so a non-finite hue takes the last one.
    if (i == 0.0f)
        sector.sector = 0;
    else if (i == 1.0f)
        sector.sector = 1;
    else if (i == 2.0f)
        sector.sector = 2;
    else if (i == 3.0f)
        sector.sector = 3;
    else if (i == 4.0f)
        sector.sector = 4;
    else
        sector.sector = 5;
    return sector;
}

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

// r, g, b on the 0..255 scale into rgb[0..2]; the hue may be any value (wrapped by whole turns).
inline void hsvToRgb(float* rgb, float hue, float saturation, float value) {
    if (saturation == 0.0f) {
        rgb[0] = rgb[1] = rgb[2] = value * 255.0f;
        return;
    }
    hsvToRgbInSector(rgb, hueSector(hue), saturation, value);
}

// Replace the hue (degrees) or the saturation (0..1) of rgb[0..2] in place.
void setHue(float* rgb, float hue);
void setSaturation(float* rgb, float saturation);

// The same on a colour's r, g and b; alpha is not touched.
void hsvToRgb(ColorRGBA& color, float hue, float saturation, float value);
void setHue(ColorRGBA& color, float hue);
void setSaturation(ColorRGBA& color, float saturation);
