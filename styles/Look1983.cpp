/*
 * Builds one look from small helpers that two chains share, so a change to a helper's curve or
 * strength alters both. Amount fades the steps in, and the phase from look1983Phase moves their
 * settings. The chains differ in order as well as in steps: the newer one adds grain after
 * contrast, the older one before it. colorWithHueMoved serves other looks too.
 */
#include "styles/Look1983.h"

#include "engine/ColorSpace.h"

namespace {

const char* const kRed = "0.000000 0.000000 0.200276 0.178177 0.665746 0.897790 1.000000 1.000000";
const char* const kGreen = "0.000000 0.000000 0.825967 0.820442 1.000000 1.000000";
const char* const kBlue = "0.000000 0.000000 0.616022 0.732044 1.000000 1.000000";
// The second point sends 0.241758 to 0, so the combined curve presses dark tones to black.
const char* const kRGB =
    "0.000000 0.000000 0.241758 0.000000 0.394231 0.379121 0.766484 0.824176 1.000000 1.000000";

void channelCurves(FlexImage<float>* image, float amount) {
    rgbCurvesStep(image, curveFromText(kRed), curveFromText(kGreen), curveFromText(kBlue),
                  curveFromText(kRGB), amount);
}

void shadows(FlexImage<float>* image, float a, float x) {
    const float s = cosTerm(1.5f, 0.29999995f, 0.16964600636605626, x, 2.7f);
    shadowsStep(image, 1.0f + a * (s - 1.0f));
}

void contrast(FlexImage<float>* image, float a, float x) {
    const float c = cosTerm(1.1350000202655792, 0.18500003f, 0.11184069672036627, x, 1.78f);
    contrastStep(image, 1.0f + a * (c - 1.0f), 64.362f);
}

// The toning never exceeds 0.389 for Amounts up to 1.
float splitToneAmount(float a) { return static_cast<float>(0.389 * static_cast<double>(a)); }

}  // namespace

ImageMod1983::ImageMod1983(int version)
    : ImageModStyle("1983", "1983 Camera", "Think underground breakdance competition.", version) {}

ImageMod1983::~ImageMod1983() = default;

ImageMod* ImageMod1983::newInstance() const { return new ImageMod1983(version); }

// Works on its own copy, so the caller's colour is unchanged. The sum is not wrapped here: a hue
// of 10 moved by -20 reaches setHue as -10.
ColorRGBA colorWithHueMoved(ColorRGBA color, float degrees) {
    float h, s, v;
    rgbToHsv(&h, &s, &v, color.r, color.g, color.b);
    setHue(color, h + degrees);
    return color;
}

float look1983Phase(float variation) {
    return static_cast<float>(1.4 * static_cast<double>(variation) - 16.0);
}

float look1983BlurAmount(float x) { return cosTerm(18.5f, 4.5f, 0.033740705144660564, x); }

// Both pointers must be valid, since both colours are written on every call. When turned, each hue
// moves by up to 10 degrees at its own frequency, so the two drift apart.
void look1983SplitToneColors(float x, bool turned, ColorRGBA* dark, ColorRGBA* light) {
    *dark = makeColor(130.8261f, 2.180433f, 32.38427f, 255.0f);
    *light = makeColor(4.249996f, 255.0f, 130.71521f, 255.0f);
    if (!turned) return;
    *dark = colorWithHueMoved(*dark, cosTerm(0.0, 10.0f, 0.059690259695985945, x, 1.45f));
    *light = colorWithHueMoved(*light, cosTerm(0.0, 10.0f, 0.078539816375, x, 1.65f));
}

float look1983OlderGrain(float x) {
    // The cosine spans 0 to 28, so the upper limit cuts real values: 21 becomes 18. The lower
    // limit only matters for rounding near 0.
    const float g = cosTerm(14.0f, 14.0f, 0.1884955593, x, 3.0f);
    if (g < 0.0f) return 0.0f;
    if (g > 18.0f) return 18.0f;
    return g;
}

int ImageMod1983::getTileMargin(int width, int height, float) const {
    if (version != 3) return 0;
    return lookBlurMargin(look1983BlurAmount(look1983Phase(lookVariation())), width, height);
}

void ImageMod1983::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float x = look1983Phase(lookVariation());
    // Left unset here; look1983SplitToneColors must fill both before splitToneStep reads them.
    ColorRGBA dark, light;

    if (version == 2 || version == 3) {
        shadows(image, a, x);
        channelCurves(image, a);
        look1983SplitToneColors(x, true, &dark, &light);
        splitToneStep(image, dark, light, splitToneAmount(a));
        contrast(image, a, x);
        // Sits ahead of the noise so that the grain is not blurred. This is the sole difference
        // between versions 2 and 3.
        if (version == 3)
            blurStep(image, context, a * look1983BlurAmount(x),
                     cosTerm(75.0f, 15.0f, 0.06000441866188033, x));
        noiseStep(image, context, a * cosTerm(17.5f, 17.5f, 0.1884955593, x, 3.0f), 25.0f,
                  0.0f, 4);
        return;
    }

    // The strength is 0 to 0.3 at Amount 1, so some phases show no vignette.
    vignetteStep(image, context, a * cosTerm(0.15f, 0.15f, 0.13508849015711247, x, 2.15f),
                 2.034f, 0.882f);
    shadows(image, a, x);
    channelCurves(image, a);
    gammaStep(image, 1.0f + 0.10500002f * a);
    look1983SplitToneColors(x, false, &dark, &light);
    splitToneStep(image, dark, light, splitToneAmount(a));
    // Grain precedes the contrast step, which therefore scales it too.
    noiseStep(image, context, a * look1983OlderGrain(x), 20.0f, 0.0f, 1);
    contrast(image, a, x);
}
