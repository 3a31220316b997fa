/*
 * Two looks whose chains depend on the version; both change the image in place and return early
 * when the amount has no effect. One reuses the routines of Mono and Colorcross through temporary
 * looks that hold the amount and a shifted variation, around shared steps for tint, gamma and
 * saturation. The other derives its parameters once and feeds them to either of two chains. Its
 * newest version blurs, so getTileMargin and apply() must take the blur amount from the same
 * helper.
 */
#include "styles/SilverAutochrome.h"

#include <cmath>

#include "engine/ColorSpace.h"
#include "styles/MonoColorcross.h"

// ---------------------------------------------------------------------------------------------
// Silver

ImageModSilver::ImageModSilver(int version)
    : ImageModStyle("Silver", "Silver Camera", "Not color, but not quite monochromatic either.",
                    version) {}

ImageModSilver::~ImageModSilver() = default;

ImageMod* ImageModSilver::newInstance() const { return new ImageModSilver(version); }

void ImageModSilver::apply(FlexImage<float>* image, const TileContext*) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float v = lookVariation();

    if (version == 2) {
        const float x = v + 6.0f;
        contrastStep(image, 1.0f + 0.34800005f * a, 40.0f);
        {
            // The constructor sets version 2, so this takes the channel-weighted path of
            // applyMono. For a variation of 4, x is 10 and the inner look gets 8.
            ImageModMono mono(a, static_cast<float>(0.8 * static_cast<double>(x)));
            applyMono(mono, image);
        }
        Curve tint = curveFromText("0 0 .5 .5 1 1");
        // Replaces the middle point's height and leaves the ends at (0, 0) and (1, 1); the update
        // that follows brings the table into line.
        tint.points.theArray[1].y = cosTerm(0.5000000149011612, 0.3f, 0.06000441866188033, x);
        tint.update();
        ColorRGBA color = makeColor(0.0f, 0.0f, 0.0f, 255.0f);
        hsvToRgb(color, 5.0f * x,
                 cosTerm(0.40000002086162567, 0.20000002f, 0.07037167577160564, x), 0.5f);
        // The tint must come after the black and white, which would otherwise remove it at full
        // amount.
        colorizeCurveStep(image, tint, color, 0, a);
        // At full amount the factor is the cosTerm value itself; a value of 1.2 at half amount
        // gives 1.1.
        brightnessStep(image, 1.0f + a * (cosTerm(1.1f, 0.100000024f, 0.088027427631207, x) - 1.0f));
        return;
    }

    const float x = static_cast<float>(static_cast<double>(v) + 4367.98);
    gammaStep(image, 1.0f + a * (cosTerm(0.024999991f, 0.225f, 0.16524778084353497, x, 1.88f) +
                                 0.287912f));
    // Here grey comes before the cross colour, the reverse of Mono's older chain. The three curves
    // then act on equal channels and separate them, which is where the faint tint comes from.
    saturationStep(image, 1, 1.0f - a);
    ImageModColorcross cross(a, x + 3000.0f);
    applyColorcross(cross.variables, image);
}

// ---------------------------------------------------------------------------------------------
// Autochrome: x = V + 170.21 in double, rounded to float.

namespace {

float autochromePhase(float variation) {
    return static_cast<float>(static_cast<double>(variation) + 170.21);
}

// The blur amount at full strength.
float autochromeBlur(float x) { return cosTerm(16.0f, 3.0f, 0.029405306921233818, x); }

}  // namespace

ImageModAutochrome::ImageModAutochrome(int version)
    : ImageModStyle("Autochrome", "Autochrome Camera",
                    "One of the first color photo processes from the early 1900s.", version) {}

ImageModAutochrome::~ImageModAutochrome() = default;

ImageMod* ImageModAutochrome::newInstance() const { return new ImageModAutochrome(version); }

// Uses the blur at full strength whatever the amount, so the margin depends on the variation but
// not on the amount. It covers the scaled blur in apply() for amounts up to 1.
int ImageModAutochrome::getTileMargin(int width, int height, float) const {
    if (version != 3) return 0;
    return lookBlurMargin(autochromeBlur(autochromePhase(lookVariation())), width, height);
}

void ImageModAutochrome::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float x = autochromePhase(lookVariation());
    // These values serve both chains below, so a change here alters every version of the look.
    const float gamma =
        1.0f + a * (cosTerm(0.30000000447034836, 0.1f, 0.17781413947931005, x, 2.83f) - 1.0f);
    // Falls to 0.45 at full amount, flattening luminance before the later contrast step raises
    // contrast to 1.42.
    const float lumContrast = static_cast<float>(1.0 - 0.55 * static_cast<double>(a));
    const float contrast = 1.0f + 0.41999996f * a;
    const float contrastCenter = cosTerm(10.0f, 10.0f, 0.12126547318733816, x, 1.7f);
    const float saturation =
        1.0f + a * (cosTerm(1.345f, 0.14499998f, 0.15707963275, x, 1.0f) - 1.0f);

    if (version == 2 || version == 3) {
        gammaStep(image, gamma);
        luminanceContrastStep(image, lumContrast, 200.0f);
        float offset = 0.0f;
        if (version == 3) {
            // Blurring before the grain keeps the grain itself sharp.
            blurStep(image, context, a * autochromeBlur(x),
                     cosTerm(80.0f, 20.0f, 0.044673449142009804, x));
            // Moves the grain with the variation and keeps the offset below 10000. A variation of
            // 0 gives 170210 and so about 210, a variation of 1 about 1210; variations 10 apart
            // land on nearly the same offset.
            offset = fmodf(1000.0f * x, 10000.0f);
        }
        noiseStep(image, context, a * cosTerm(28.0f, 7.0f, 0.20923006602931005, x, 3.0f), 13.0f,
                  offset, 4);
        contrastStep(image, contrast, contrastCenter);
        saturationStep(image, 1, saturation);
        return;
    }

    // Same order as version 2; only the grain differs, with a smaller amount and generation 1
    // instead of 4.
    gammaStep(image, gamma);
    luminanceContrastStep(image, lumContrast, 200.0f);
    noiseStep(image, context, a * cosTerm(17.5f, 3.5f, 0.20923006602931005, x, 3.0f), 13.0f, 0.0f,
              1);
    contrastStep(image, contrast, contrastCenter);
    saturationStep(image, 1, saturation);
}
