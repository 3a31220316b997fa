/*
 * Two looks built as chains of shared image steps, with the version number choosing the chain or,
 * for 1958, whether a last blur runs. Each apply turns the Variation into a phase, derives step
 * settings from cosine terms of it and scales them by the Amount. The helpers outside the classes
 * hold the values that need more than one term, such as curves with a moved point. getTileMargin
 * must name the same version and the same blur amount as apply, or the margin no longer fits the
 * blur.
 */
#include "styles/Look1962_1958.h"

#include "styles/Look1983.h"
#include "styles/MonoColorcross.h"

namespace {

const char* const k1962ToneCurve =
    "0.000000 0.082609 0.278261 0.156522 0.500000 0.493478 1.000000 1.000000";
const char* const k1962OlderLumaCurve = "0.000000 0.081633 1.000000 1.000000";

const char* const k1958LumaCurve =
    "0.000000 0.152174 0.143478 0.241304 0.208696 0.465217 1.000000 0.756522 1.000000 1.000000";
const char* const k1958Region =
    "0.000000 0.556522 0.360870 0.621739 0.680435 0.389130 1.000000 0.347826";

// 1962 version 4's phase and its two shared cosine terms k and c.
struct Phase1962 {
    // The declaration order matters: members are initialised in this order, and k and c are
    // computed from x. k stays within 0.55 to 1 and c within 16 to 26.
    float x, k, c;
    explicit Phase1962(float variation)
        : x(static_cast<float>(static_cast<double>(variation) - 333.33)),
          k(cosTerm(0.7750000059604645, 0.225f, 0.044673449142009804, x)),
          c(cosTerm(21.0f, 5.0f, 0.033740705144660564, x)) {}
    // A (k (c 1.2)) formed in double.
    float blurAmount(float a) const {
        // With a = 1, k = 1 and c = 26 this gives 31.2, the largest value at that Amount; k = 0.55
        // and c = 16 give 10.56.
        return static_cast<float>(static_cast<double>(a) *
                                  (static_cast<double>(k) * (static_cast<double>(c) * 1.2)));
    }
};

// Phase of every chain except version 4's.
float phase1962Older(float variation) {
    return static_cast<float>(static_cast<double>(variation) + 503.32);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 1962

ImageMod1962::ImageMod1962(int version)
    : ImageModStyle("1962", "1962 Camera",
                    "Dynamic, high-contrast black and whites from the photojournalism of a bygone "
                    "era.",
                    version) {}

ImageMod1962::~ImageMod1962() = default;

ImageMod* ImageMod1962::newInstance() const { return new ImageMod1962(version); }

// Passes the Variation through safeVariation before forming the phase. getTileMargin comes through
// here, while apply builds its own Phase1962 and calls blurAmount on it, so both end in the same
// formula.
float look1962BlurAmount(float amount, float variation) {
    return Phase1962(safeVariation(variation)).blurAmount(amount);
}

Curve look1962ToneCurve(float y) {
    Curve curve = curveFromText(k1962ToneCurve);
    // Replaces the 0.082609 from the text with a value between 0.01 and 0.156522, so the black
    // level moves with the phase but stays above zero.
    curve.points.theArray[0].y =
        cosTerm(0.08326099999248981, 0.073261f, 0.08105308810215503, y, 1.29f);
    // Needed after a point is edited directly, so that the curve takes in the new position.
    curve.update();
    return curve;
}

int ImageMod1962::getTileMargin(int width, int height, float) const {
    if (version != 4) return 0;
    const float a = lookAmount();
    // The Amount is part of this blur amount, so an Amount that makes apply return early needs no
    // margin either.
    if (lookDoesNothing(a)) return 0;
    return lookBlurMargin(look1962BlurAmount(a, lookVariation()), width, height);
}

void ImageMod1962::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float v = lookVariation();

    if (version == 4) {
        const Phase1962 p(v);
        {
            ImageModColorcross cross(a, p.x);
            applyColorcross(cross.variables, image);
        }
        // Follows the crossing so that at Amount 1 the colour it brought in is removed too; the
        // reverse order would leave a tinted picture.
        saturationStep(image, 1, 1.0f - a);
        blurStep(image, context, p.blurAmount(a), 100.0f);
        // k also drives the blur amount, so stronger blur and stronger grain tend to come
        // together. k * 45 runs from 24.75 to 45.
        noiseStep(image, context, a * (p.k * 45.0f), p.c, 0.0f, 4);
        const float contrast = cosTerm(1.5f, 0.049999952f, 0.06000441866188033, p.x);
        contrastStep(image, 1.0f + a * (contrast - 1.0f), 84.0f);
        return;
    }

    const float y = phase1962Older(v);
    if (version == 2 || version == 3) {
        {
            ImageModMono mono(a, y);
            // The constructor takes only amount and phase, so the Mono version is set separately.
            // It is 2 for both versions of this look.
            mono.version = 2;
            applyMono(mono, image);
        }
        const float contrast = cosTerm(1.725f, 0.125f, 0.033740705144660564, y, 0.537f);
        contrastStep(image, 1.0f + a * (contrast - 1.0f), 90.0f);
        combinedCurveStep(image, look1962ToneCurve(y), a);
        // Used twice in the noise call: s = 16 also gives 200 * 16 = 3200. The last argument is
        // the noise step's own version, 4 for look version 3 and 2 for look version 2, and is all
        // that separates those two chains.
        const float s = cosTerm(16.0f, 8.0f, 0.044673449142009804, y, 0.711f);
        noiseStep(image, context, a * cosTerm(57.5f, 20.5f, 0.058810613842467635, y, 0.468f), s,
                  200.0f * s, version == 3 ? 4 : 2);
        return;
    }

    // The contrast factor is 1.5 to 1.87 at Amount 1, around a centre of 40 to 110.
    const float contrast = cosTerm(1.6850000023841858, 0.185f, 0.13194688551788755, y, 1.2f);
    contrastStep(image, 1.0f + a * (contrast - 1.0f),
                 cosTerm(75.0f, 35.0f, 0.10681415326605624, y, 2.2f));
    saturationStep(image, 1, 1.0f - a);
    luminanceCurveStep(image, curveFromText(k1962OlderLumaCurve), a);
    noiseStep(image, context, a * cosTerm(22.0f, 8.0f, 0.19477873861788755, y, 2.8f), 13.0f, 0.0f,
              1);
}

// ---------------------------------------------------------------------------------------------
// 1958

ImageMod1958::ImageMod1958(int version)
    : ImageModStyle("1958", "1958 Camera",
                    "Those nostalgic maroon hues from Christmases decked with cowboy hats and BB "
                    "guns.",
                    version) {}

ImageMod1958::~ImageMod1958() = default;

ImageMod* ImageMod1958::newInstance() const { return new ImageMod1958(version); }

float look1958Phase(float variation) {
    return static_cast<float>(2.0 * static_cast<double>(variation) + 607.92);
}

float look1958BlurAmount(float x) { return cosTerm(20.0f, 5.0f, 0.09525309133691824, x); }

Curve look1958LumaCurve(float x) {
    Curve curve = curveFromText(k1958LumaCurve);
    // Added to the point's own y, not put in its place. The shift runs from -0.09 to 0.21, so
    // 0.241304 ends between about 0.151 and 0.451.
    curve.points.theArray[1].y += cosTerm(0.060000002f, 0.15f, 0.033740705144660564, x);
    curve.update();
    return curve;
}

// The hue swings up to 20 degrees either way from that of the base colour.
ColorRGBA look1958Coloring(float x) {
    return colorWithHueMoved(makeColor(255.0f, 0.0f, 204.0f, 255.0f),
                             cosTerm(0.0, 20.0f, 0.06000441866188033, x));
}

int ImageMod1958::getTileMargin(int width, int height, float) const {
    if (version != 2) return 0;
    return lookBlurMargin(look1958BlurAmount(look1958Phase(lookVariation())), width, height);
}

void ImageMod1958::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float x = look1958Phase(lookVariation());

    luminanceCurveStep(image, look1958LumaCurve(x), a);
    colorizeCurveStep(image, curveFromText(k1958Region), look1958Coloring(x), 0, a);
    // The centre lies between 65.337 and 225.337, depending on the phase.
    luminanceContrastStep(image, 1.0f + 0.16597903f * a,
                          cosTerm(0.0, 80.0f, 0.08105308810215503, x) + 145.337f);
    // At Amount 1 the factor is 0.713 to 0.913, so this step mutes the colours for every phase.
    saturationStep(image, 1,
                   1.0f + a * (cosTerm(0.0, 0.1f, 0.07037167577160564, x) - 0.18734002f));
    // Runs last, so it softens the finished colours. getTileMargin tests for the same version.
    if (version == 2)
        blurStep(image, context, a * look1958BlurAmount(x),
                 cosTerm(65.0f, 15.0f, 0.088027427631207, x));
}
