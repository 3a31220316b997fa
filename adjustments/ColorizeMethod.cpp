#include "adjustments/ColorizeMethod.h"

#include "adjustments/Dye.h"

namespace {

const char* const kCatalogueRegion = "0 .5 .5 .6 1 .5";

// The colour filter of the "Color Filter" method for one channel value.
inline float filterChannel(float p, float component, float strength) {
    float f = (component - 127.5f) / 127.5f;
    if (component > 127.5f)
        p = p + strength * f * (255.0f - p);
    else
        p = p + strength * f * p;
    return clampSample(p);
}

void addColorMethodChoice(ImageMod& mod, int method) {
    addChoiceVariable(mod, "Color Method",
                      {"Colorize", "Tint", "Color Filter", "Dye", "Color Balance", "Screen",
                       "Multiply"},
                      method, kSubtypeStandard);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ImageModColorizeCurve::ImageModColorizeCurve(const Curve& luminanceRegion,
                                             const ColorRGBA& color, int colorMethod,
                                             float amount)
    : ImageMod("Colorize Curve", "Coloring Curve") {
    ImageModVariable* region = addCurveVariable(*this, "Luminance Region", luminanceRegion);
    region->label = "Affected Brightness";
    region->subtype = kSubtypeLuminanceCurve;
    addColorVariable(*this, "Color", color);
    setPreviewColor(*this, 1, makeColor(127.0f, 63.0f, 0.0f, 255.0f));
    ImageModVariable hiddenAmount(GrowString("Amount"), true, true, false, amount, 0.0f, 1.0f,
                                  0.0f, 1.0f);
    hiddenAmount.subtype = kSubtypeHidden;
    addVariable(hiddenAmount);
    addColorMethodChoice(*this, colorMethod);
    version = 2;
    storeVariables();
    description = "Adjust the color of a specified luminance region.";
}

ImageModColorizeCurve::~ImageModColorizeCurve() = default;

ImageMod* ImageModColorizeCurve::newInstance() const {
    auto* mod = new ImageModColorizeCurve(curveFromText(kCatalogueRegion),
                                          makeColor(127.0f, 63.0f, 0.0f, 255.0f), 0, 1.0f);
    mod->version = version;
    return mod;
}

void ImageModColorizeCurve::apply(FlexImage<float>* image, const TileContext*) {
    applyColorizeCurve(*this, image);
}

void applyColorizeCurve(const ImageMod& mod, FlexImage<float>* image) {
    colorizeByMethod(varCurve(mod, 0), varColor(mod, 1), varValue(mod, 2), varChoice(mod, 3),
                     mod.version, image);
}

void colorizeByMethod(const Curve& luminanceRegion, const ColorRGBA& color, float amount,
                      int method, int version, FlexImage<float>* image) {
    if (amount == 0.0f) return;
    int channels = image->channels;
    int n = pixelCount(*image);
    if (n < 1) return;
    if (method < 1 || method > 6) method = kColorMethodColorize;
    if (method == kColorMethodDye && channels < 3) return;
    const float C[3] = {color.r, color.g, color.b};
    const float K[3] = {255.0f - color.r, 255.0f - color.g, 255.0f - color.b};
    float meanC = (C[0] + C[1] + C[2]) / 3.0f;
    float meanK = (K[0] + K[1] + K[2]) / 3.0f;
    const float dC[3] = {C[0] - meanC, C[1] - meanC, C[2] - meanC};
    const float dK[3] = {K[0] - meanK, K[1] - meanK, K[2] - meanK};
    const float* table = luminanceRegion.table.theArray;
    int colours = channels < 3 ? channels : 3;
    float* pixel = image->data;
    for (int i = 0; i < n; i++, pixel += channels) {
        float luma = pixelLuma(channels, pixel);
        float cv = curveTableAt(table, curveTablePosition(luma / 255.0f));
        float k = 2.0f * amount * (cv - 0.5f);
        bool positive = k > 0.0f;
        // The colour and strength of this pixel: the colour itself, or its complement with the
        // opposite strength.
        const float* col = positive ? C : K;
        float s = positive ? k : -k;
        switch (method) {
            case kColorMethodTint:
                if (positive)
                    for (int c = 0; c < colours; c++) pixel[c] = (1.0f - k) * pixel[c] + k * C[c];
                else
                    for (int c = 0; c < colours; c++) pixel[c] = (1.0f + k) * pixel[c] - k * K[c];
                break;
            case kColorMethodColorFilter:
                if (k == 0.0f) break;
                for (int c = 0; c < channels; c++)
                    pixel[c] = filterChannel(pixel[c], c < 3 ? col[c] : 255.0f, s);
                break;
            case kColorMethodDye:
                if (version == 2)
                    dyePixel(*image, pixel, col[0], col[1], col[2], s);
                else
                    dyePixelLegacy(*image, pixel, col[0], col[1], col[2], s);
                break;
            case kColorMethodColorBalance:
                for (int c = 0; c < colours; c++) pixel[c] = clampSample(pixel[c] + k * C[c]);
                break;
            case kColorMethodScreen:
                for (int c = 0; c < colours; c++) {
                    float p = pixel[c];
                    float screen = 1.0f - (1.0f - p / 255.0f) * (1.0f - col[c] / 255.0f);
                    pixel[c] = (1.0f - s) * p + s * 255.0f * screen;
                }
                break;
            case kColorMethodMultiply:
                for (int c = 0; c < colours; c++) {
                    float p = pixel[c];
                    pixel[c] = clampSample((1.0f - s) * p + s * p * col[c] / 255.0f);
                }
                break;
            default: {  // Colorize
                const float* d = positive ? dC : dK;
                for (int c = 0; c < colours; c++) pixel[c] = clampSample(pixel[c] + s * d[c]);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

ImageModColorizeNoCurve::ImageModColorizeNoCurve(const ColorRGBA& color)
    : ImageMod("Colorize Basic", "Coloring"),
      colorize(curveFromText("0 1 1 1"), color, 0, 0.5f) {
    addColorVariable(*this, "Color", color);
    setPreviewColor(*this, 0, makeColor(127.0f, 63.0f, 0.0f, 255.0f));
    addPlainFloatVariable(*this, "Amount", 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, kSubtypeHidden);
    addColorMethodChoice(*this, 0);
    storeVariables();
    description = "Adjust the overall color.";
}

ImageModColorizeNoCurve::~ImageModColorizeNoCurve() = default;

ImageMod* ImageModColorizeNoCurve::newInstance() const {
    auto* mod = new ImageModColorizeNoCurve(makeColor(127.0f, 63.0f, 0.0f, 255.0f));
    mod->version = version;
    return mod;
}

void ImageModColorizeNoCurve::apply(FlexImage<float>* image, const TileContext*) {
    // The member's flat curve and version with this object's colour, amount (limited to the
    // member's 0..1) and method, passed per call: tiles of one render apply this object at the
    // same time, so nothing is written into the member here.
    const ImageModVariable* limits = colorize.variables.theArray[2];
    float amount = varValue(*this, 1);
    if (!(amount >= limits->min)) amount = limits->min;
    if (amount > limits->max) amount = limits->max;
    colorizeByMethod(varCurve(colorize, 0), varColor(*this, 0), amount, varChoice(*this, 2),
                     colorize.version, image);
}
