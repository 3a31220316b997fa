#include "engine/ColorSpace.h"

#include <cmath>

#include "engine/ImageModVariable.h"

namespace {

// Brings the hue into 0..360 by whole turns. The turn counts are whole numbers held in double,
// so that a far-away hue cannot overflow an integer; within the int range they are the same.
float wrapHue(float hue) {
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

}  // namespace

void rgbToHsv(float* hue, float* saturation, float* value, float r, float g, float b) {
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

HueSector hueSector(float hue) {
    hue = wrapHue(hue);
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

void hsvToRgb(float* rgb, float hue, float saturation, float value) {
    if (saturation == 0.0f) {
        rgb[0] = rgb[1] = rgb[2] = value * 255.0f;
        return;
    }
    hsvToRgbInSector(rgb, hueSector(hue), saturation, value);
}

void setHue(float* rgb, float hue) {
    float h, s, v;
    rgbToHsv(&h, &s, &v, rgb[0], rgb[1], rgb[2]);
    hsvToRgb(rgb, hue, s, v);
}

void setSaturation(float* rgb, float saturation) {
    float h, s, v;
    rgbToHsv(&h, &s, &v, rgb[0], rgb[1], rgb[2]);
    hsvToRgb(rgb, h, saturation, v);
}

namespace {

void storeRgb(ColorRGBA& color, const float* rgb) {
    color.r = rgb[0];
    color.g = rgb[1];
    color.b = rgb[2];
}

}  // namespace

void hsvToRgb(ColorRGBA& color, float hue, float saturation, float value) {
    float rgb[3];
    hsvToRgb(rgb, hue, saturation, value);
    storeRgb(color, rgb);
}

void setHue(ColorRGBA& color, float hue) {
    float rgb[3] = {color.r, color.g, color.b};
    setHue(rgb, hue);
    storeRgb(color, rgb);
}

void setSaturation(ColorRGBA& color, float saturation) {
    float rgb[3] = {color.r, color.g, color.b};
    setSaturation(rgb, saturation);
    storeRgb(color, rgb);
}
