/*
 * Recolours pixels with one dye colour, in a current form and a legacy form chosen by the mod's
 * version. The apply method hands over to a free function that reads amount, colour and version,
 * converts the colour to hue, saturation and value once, and then runs one per-pixel routine over
 * the image. The single-pixel functions share those routines but convert the colour on each call.
 * Both forms end in the same blend, which leaves samples past the third as they are.
 */
#include "adjustments/Dye.h"

#include <cmath>

#include "engine/ColorSpace.h"

namespace {

// (1 - amount) c + amount N on the first three samples.
inline void blendDyed(float* pixel, const float* dyed, float amount) {
    float keep = 1.0f - amount;
    for (int c = 0; c < 3; c++) pixel[c] = keep * pixel[c] + amount * dyed[c];
}

}  // namespace

ImageModDye::ImageModDye(int version, const ColorRGBA& color, float amount)
    : ImageMod("Dye", "") {
    showScaledAs(addFloatVariable(*this, "Amount", amount, 0.0f, 1.0f, 0.0f, 1.0f), 0.0f, 100.0f);
    setPreviewValue(*this, kAmount, 0.5f);
    addColorVariable(*this, "Color", color);
    this->version = version;
    storeVariables();
    description =
        "Dye the image with the selected color, preserving detail. Compare this result with "
        "Color Filter and Tint.";
}

ImageModDye::~ImageModDye() = default;

// The constructor would otherwise default to version 2, so passing the version keeps a legacy dye
// legacy; colour and amount start at their defaults.
ImageMod* ImageModDye::newInstance() const { return new ImageModDye(version); }

void ImageModDye::apply(FlexImage<float>* image, const TileContext*) { applyDye(*this, image); }

namespace {

// The Dye colour's hue, saturation and value, and for the legacy form its hue's sector: the same
// for every pixel, so a whole image's run works them out once.
struct DyeColour {
    float h = 0.0f, s = 0.0f, v = 0.0f;
    HueSector sector;
};

DyeColour dyeColour(float r, float g, float b, bool legacy) {
    DyeColour colour;
    rgbToHsv(&colour.h, &colour.s, &colour.v, r, g, b);
    // dyeWith works out its own sector and does not read this one.
    if (legacy) colour.sector = hueSector(colour.h);
    return colour;
}

// dyePixel's recolouring of one pixel with the colour worked out.
inline void dyeWith(const DyeColour& colour, float* pixel, float amount) {
    const float h = colour.h, s = colour.s, v = colour.v;
    float largest = pixel[0] > pixel[1] ? pixel[0] : pixel[1];
    if (pixel[2] > largest) largest = pixel[2];
    // Brightness of the result: the dye's value scaled by the pixel's largest channel. With v = 1,
    // s = 1, h = 0 and a largest channel of 200, the dyed colour is about (200, 0, 0).
    float w = v * (largest / 255.0f);
    float dyed[3];
    if (s == 0.0f) {
        dyed[0] = dyed[1] = dyed[2] = 255.0f * w;
    } else {
        // Hue in sixths of the circle: i picks the sector and f is the place inside it. For h =
        // 90, x = 1.5, so i = 1 and f = 0.5; with s = 1 and w = 1 the result is (127.5, 255, 0).
        float x = (h / 360.0f) * 6.0f;
        float i = std::floor(x);
        float f = x - i;
        float p = w * (1.0f - s);
        float q = w * (1.0f - s * f);
        float t = w * (1.0f - s * (1.0f - f));
        float out[3];
        if (i == 0.0f) {
            out[0] = w, out[1] = t, out[2] = p;
        } else if (i == 1.0f) {
            out[0] = q, out[1] = w, out[2] = p;
        } else if (i == 2.0f) {
            out[0] = p, out[1] = w, out[2] = t;
        } else if (i == 3.0f) {
            out[0] = p, out[1] = q, out[2] = w;
        } else if (i == 4.0f) {
            out[0] = t, out[1] = p, out[2] = w;
        } else {
            out[0] = w, out[1] = p, out[2] = q;
        }
        for (int c = 0; c < 3; c++) dyed[c] = out[c] * 255.0f;
    }
    blendDyed(pixel, dyed, amount);
}

// dyePixelLegacy's recolouring of one pixel with the colour worked out.
inline void dyeLegacyWith(const DyeColour& colour, float* pixel, float amount) {
    float luma = lumaRedFirst(pixel);
    float e = colour.v * luma / 255.0f;
    float dyed[3];
    // Saturation shrinks as the brightness e grows: with v = 1, a luma of 255 gives e = 1 and
    // saturation 0, which is white.
    hsvToRgbInSector(dyed, colour.sector, colour.s * (1.0f - e), e);
    blendDyed(pixel, dyed, amount);
}

}  // namespace

void applyDye(const ImageMod& mod, FlexImage<float>* image) {
    float a = varValue(mod, ImageModDye::kAmount);
    if (a == 0.0f) return;
    const ColorRGBA& color = varColor(mod, ImageModDye::kColor);
    int channels = image->channels;
    if (channels < 3) return;  // both forms need three channels
    int n = pixelCount(*image);
    float* pixel = image->data;
    const bool legacy = mod.version != 2;
    const DyeColour colour = dyeColour(color.r, color.g, color.b, legacy);
    if (!legacy)
        for (int i = 0; i < n; i++, pixel += channels) dyeWith(colour, pixel, a);
    else
        for (int i = 0; i < n; i++, pixel += channels) dyeLegacyWith(colour, pixel, a);
}

void dyePixel(const FlexImage<float>& image, float* pixel, float r, float g, float b,
              float amount) {
    if (image.channels < 3) return;
    dyeWith(dyeColour(r, g, b, false), pixel, amount);
}

void dyePixelLegacy(const FlexImage<float>& image, float* pixel, float r, float g, float b,
                    float amount) {
    if (image.channels < 3) return;
    dyeLegacyWith(dyeColour(r, g, b, true), pixel, amount);
}
