/*
 * Changes one HSV component of an RGB colour by converting there and back; the ColorRGBA overloads
 * pass through a three-float array and leave alpha alone.
 */
#include "engine/ColorSpace.h"

#include <cmath>

#include "engine/ImageModVariable.h"

// A grey has saturation 0 and stays grey whatever the hue.
void setHue(float* rgb, float hue) {
    float h, s, v;
    rgbToHsv(&h, &s, &v, rgb[0], rgb[1], rgb[2]);
    hsvToRgb(rgb, hue, s, v);
}

// A grey reports hue 0, so raising its saturation turns it red.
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
