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
// Replace the hue (degrees) or the saturation (0..1) of rgb[0..2] in place.
void setHue(float* rgb, float hue);
void setSaturation(float* rgb, float saturation);

// The same on a colour's r, g and b; alpha is not touched.
void hsvToRgb(ColorRGBA& color, float hue, float saturation, float value);
void setHue(ColorRGBA& color, float hue);
void setSaturation(ColorRGBA& color, float saturation);
