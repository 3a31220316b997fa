/*
 * Two looks made of shared steps that change the image in place, both driven by a phase computed
 * from the variation and both returning early when the amount has no effect. The first blurs only
 * in version 3 and reports a tile margin for it; the margin and the blur come from the same
 * helpers and have to stay in agreement. Its version also selects the grain. The second adjusts
 * the black points of two curves before use and lets the version decide only on the vignette.
 */
#include "styles/SkaterPoolside.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Skater: x = 230 + 0.7 V in double, rounded to float.

namespace {

float skaterPhase(float variation) { return phaseInDouble(0.7, variation, 230.0); }

// The grain scale, also the base of the blur amount.
float skaterScale(float x) { return cosTerm(26.5f, 6.5f, 0.1740442318885775, x, 1.5f); }

// The version-3 blur amount: A k in float, times 0.8 in double, rounded to float.
float skaterBlur(float amount, float x) {
    // The product is formed in float before the scaling in double. With amount 0.5 and a scale of
    // 30 the blur is 0.8 * 15 = 12.
    return static_cast<float>(0.8 * static_cast<double>(amount * skaterScale(x)));
}

}  // namespace

ImageModSkater::ImageModSkater(int version)
    : ImageModStyle("Skater", "Skater Camera", "Skinned knees and noisy photos.", version) {}

ImageModSkater::~ImageModSkater() = default;

ImageMod* ImageModSkater::newInstance() const { return new ImageModSkater(version); }

// The zero cases mirror apply(), which does not blur for other versions or an amount without
// effect. Otherwise the margin follows the actual amount, so it must be asked for again when the
// amount changes.
int ImageModSkater::getTileMargin(int width, int height, float) const {
    const float a = lookAmount();
    if (version != 3 || lookDoesNothing(a)) return 0;
    return lookBlurMargin(skaterBlur(a, skaterPhase(lookVariation())), width, height);
}

void ImageModSkater::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float x = skaterPhase(lookVariation());
    const float k = skaterScale(x);

    // Blurs before everything else, so the vignette and the grain added later stay unblurred.
    if (version == 3) blurStep(image, context, skaterBlur(a, x), 100.0f);
    gammaStep(image, 1.0f + a * (cosTerm(1.0000000298023224, 0.20000002f, 0.20923006602931005, x,
                                         20.0f) -
                                 1.0f));
    vignetteStep(image, context, a, 40.0f, 1.8f);
    // Black rises to about 22 of 255 in red and 26 in green but stays 0 in blue, which gives the
    // deepest shadows a yellowish cast at full amount.
    rgbCurvesStep(image,
                  curveFromText("0.000000 0.086735 0.438775 0.132653 0.561224 0.923469 1.000000 "
                                "1.000000"),
                  curveFromText("0.000000 0.102041 0.377551 0.142857 0.556122 0.859694 1.000000 "
                                "1.000000"),
                  curveFromText("0.000000 0.000000 0.382653 0.112245 0.594388 0.849490 1.000000 "
                                "1.000000"),
                  identityCurve(), a);
    saturationStep(image, 1,
                   1.0f + a * (cosTerm(0.84999996f, 0.19999999f, 0.15393804309105624, x, 0.567f) -
                               1.0f));
    // Versions 2 and 3 share the grain amount and generation; only 3 shifts the pattern with the
    // variation. A variation of 10 gives x = 237, and 23700 modulo 10000 is an offset of 3700. Any
    // other version gets weaker grain of generation 1.
    if (version == 3)
        noiseStep(image, context, a * cosTerm(37.5f, 7.5f, 0.19477873861788755, x, 3.1f), k,
                  fmodf(100.0f * x, 10000.0f), 4);
    else if (version == 2)
        noiseStep(image, context, a * cosTerm(37.5f, 7.5f, 0.19477873861788755, x, 3.1f), k, 0.0f,
                  4);
    else
        noiseStep(image, context, a * cosTerm(23.0f, 5.0f, 0.19477873861788755, x, 3.1f), k, 0.0f,
                  1);
}

// ---------------------------------------------------------------------------------------------
// Poolside: x = 235.29 + 1.4 V in double, rounded to float.

ImageModPoolside::ImageModPoolside(int version)
    : ImageModStyle("Poolside", "Poolside Camera", "Lazy days of summer made hazier, softer.",
                    version) {}

ImageModPoolside::~ImageModPoolside() = default;

ImageMod* ImageModPoolside::newInstance() const { return new ImageModPoolside(version); }

void ImageModPoolside::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float x = phaseInDouble(1.4, lookVariation(), 235.29);

    Curve red = curveFromText("0.000000 0.000000 0.361751 0.467742 1.000000 1.000000");
    Curve green = curveFromText("0.000000 0.000000 1.000000 1.000000");
    Curve blue = curveFromText("0.000000 0.169725 0.660550 0.555046 1.000000 1.000000");
    Curve rgb = curveFromText("0.000000 0.110091 0.444954 0.802752 1.000000 1.000000");
    // The black points of red and green rise with the remix; a negative raise is none.
    red.points.theArray[0].y +=
        std::clamp(cosTerm(0.0, 0.12f, 0.08061326704793102, x, 1.283f), 0.0f, 1.0f);
    green.points.theArray[0].y +=
        std::clamp(cosTerm(0.0, 0.12f, 0.05617167628191269, x, 0.894f), 0.0f, 1.0f);
    // Only the two edited curves need their tables recomputed; blue and the common curve are used
    // as parsed.
    red.update();
    green.update();

    gammaStep(image, 1.0f + a * (cosTerm(-0.049999997f, 0.23f, 0.10631149742259713, x, 1.692f) -
                                 0.162f));
    saturationStep(image, 1, 1.0f + a * -0.26700002f);
    // Version 2 is the one that goes without a vignette. Elsewhere it stays weak, 0.201 at full
    // amount, and precedes the curves, so they act on the corners as well.
    if (version != 2) vignetteStep(image, context, 0.201f * a, 25.0f, 0.783f);
    rgbCurvesStep(image, red, green, blue, rgb, a);
}
