/*
 * Renders the instant-camera look as a fixed chain of steps on the tile, with strength taken from
 * Amount and hues and curve strengths swinging with Variation. The steps run in place, so their
 * order is part of the result. The margin and the closing blur both take their strength from
 * blurAmount and must stay in step.
 */
#include "styles/Instant.h"

namespace {

const char* const kFirstLumaCurve =
    "0.000000 0.000000 0.313043 0.152174 0.404348 0.597826 1.000000 1.000000";
const char* const kSecondLumaCurve =
    "0.000000 0.141304 0.278261 0.157826 0.528261 0.652174 1.000000 1.000000";

// The strength of the final blur.
float blurAmount(float amount) { return 25.0f * amount; }

}  // namespace

ImageModInstant::ImageModInstant(int version)
    : ImageModStyle("Instant", "Instant Camera",
                    "No need to shake this instant-developing film.", version) {}

ImageModInstant::~ImageModInstant() = default;

// Carries over only the version; amount and variation start at the constructor defaults.
ImageMod* ImageModInstant::newInstance() const { return new ImageModInstant(version); }

int ImageModInstant::getTileMargin(int width, int height, float) const {
    // These two exits mirror the conditions under which apply skips the blur.
    if (version != 2) return 0;
    const float a = lookAmount();
    if (lookDoesNothing(a)) return 0;
    return lookBlurMargin(blurAmount(a), width, height);
}

// The hue stays within 0 to 360 degrees; for V = 0, x = 46.69 gives about 70.7.
ColorRGBA instantFilterColor(float x) {
    return colorWithHue(makeColor(119.475685f, 0.0f, 255.0f, 255.0f),
                        cosTerm(180.0f, 180.0f, 0.039207077143335184, x, 0.393f));
}

void ImageModInstant::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float x = static_cast<float>(static_cast<double>(lookVariation()) + 46.69);

    // Blends from the neutral gamma 1: a term of 1.35 at a = 0.5 gives 1.175.
    gammaStep(image,
              1.0f + a * (cosTerm(1.199999988079071, 0.15000004f, 0.09738936930894378, x, 0.134f) -
                          1.0f));
    luminanceCurveStep(image, curveFromText(kFirstLumaCurve),
                       a * cosTerm(0.8499999940395355, 0.15f, 0.16336281206788755, x, 1.59f));
    vignetteStep(image, context, 0.287888f * a, 22.568f, 0.885096f);
    colorFilterStep(image, instantFilterColor(x), 0.128686f * a);
    discolorStep(image, context,
                 colorWithHue(makeColor(236.53847f, 140.05566f, 197.68343f, 255.0f),
                              cosTerm(180.0f, 180.0f, 0.04969999634139012, x, 2.1f)),
                 0.386935f * a, x + 3000.0f, 1.0f, 1.0f);
    luminanceCurveStep(image, curveFromText(kSecondLumaCurve), a);
    if (version == 2) blurStep(image, context, blurAmount(a), 58.0f);
}
