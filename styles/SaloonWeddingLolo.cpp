/*
 * Three looks built as fixed chains of shared steps on one image, changed in place. Each apply()
 * returns early when the amount has no effect, then turns the variation into a phase for the
 * cosTerm parameters and scales the departure of its factors, or the strength of its steps, by the
 * amount. The order matters because each step sees the output of the previous one. Only the
 * vignettes receive the tile context, so the look without one ignores it.
 */
#include "styles/SaloonWeddingLolo.h"

// ---------------------------------------------------------------------------------------------
// Saloon: the phase is the Variation itself.

ImageModSaloon::ImageModSaloon()
    : ImageModStyle("Saloon", "Saloon Camera", "Old-timey fun with a white vignette.", 1) {}

ImageModSaloon::~ImageModSaloon() = default;

ImageMod* ImageModSaloon::newInstance() const { return new ImageModSaloon(); }

void ImageModSaloon::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float v = lookVariation();

    // The amount multiplies the whole bracket, so the factor returns to 1 as the amount falls to
    // 0.
    gammaStep(image,
              1.0f + a * (cosTerm(-0.125f, 0.325f, 0.10549468261324363, v, 1.579f) + 0.29499996f));
    // A negative amount lightens the corners.
    vignetteStep(image, context, static_cast<float>(-0.8 * static_cast<double>(a)),
                 cosTerm(2.5f, 17.5f, 0.061763710368916945, v, 1.29f) + 37.0f, 0.842f);
    // The first point maps black to 0.190850, about 49 of 255, which lifts the shadows at full
    // amount. It follows the vignette and so acts on the lightened corners too.
    luminanceCurveStep(image,
                       curveFromText("0.000000 0.190850 0.205533 0.231665 0.308529 0.481292 "
                                     "0.785465 0.919104 1.000000 1.000000"),
                       a);
    dyeStep(image, 1, makeColor(255.0f, 212.925f, 178.5f, 255.0f), a);
    // Placed after the dye so that the change in saturation includes the warm tint.
    saturationStep(image, 1, 1.0f + a * cosTerm(0.0, 0.2f, 0.08419468525123935, v, 1.34f));
}

// ---------------------------------------------------------------------------------------------
// Wedding: x = 3.3 V + 14 in double, rounded to float.

ImageModWedding::ImageModWedding()
    : ImageModStyle("Wedding", "Wedding Camera", "The perfect SLR look for the perfect day.", 1) {}

ImageModWedding::~ImageModWedding() = default;

ImageMod* ImageModWedding::newInstance() const { return new ImageModWedding(); }

void ImageModWedding::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    // The factor 3.3 makes the phase run faster than the variation: a variation of 10 gives 33 +
    // 14 = 47.
    const float x = phaseInDouble(3.3, lookVariation(), 14.0);

    gammaStep(image, 1.0f + a * cosTerm(0.050000004f, 0.15f, 0.029405306921233818, x));
    saturationStep(image, 1, 1.0f + a * cosTerm(0.059999995f, 0.16f, 0.06000441866188033, x));
    // The fourth point reaches 1 at an input of 0.730435, about 186 of 255, so bright tones are
    // driven to white. The strength is the amount times a factor that varies with the phase.
    combinedCurveStep(image,
                      curveFromText("0.000000 0.000000 0.167392 0.063043 0.404348 0.752174 "
                                    "0.730435 1.000000 1.000000 1.000000"),
                      a * (cosTerm(-0.2f, -0.2f, 0.044673449142009804, x) + 1.0f));
    // Last in the chain, so the steep tone curve above does not exaggerate the fall-off towards
    // the corners.
    vignetteStep(image, context,
                 a * (cosTerm(-0.060000002f, 0.16f, 0.033740705144660564, x) + 0.22f), 42.785f,
                 0.9289f);
}

// ---------------------------------------------------------------------------------------------
// Lolo: x = 522 + 3 V in float.

ImageModLolo::ImageModLolo()
    : ImageModStyle("Lolo", "Lolo Camera", "Colorful, vibrant photos shot from the hip.", 1) {}

ImageModLolo::~ImageModLolo() = default;

ImageMod* ImageModLolo::newInstance() const { return new ImageModLolo(); }

void ImageModLolo::apply(FlexImage<float>* image, const TileContext*) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    // Plain float arithmetic, unlike the phase of the look above; computing it in double could
    // round differently for fractional variations.
    const float x = 522.0f + 3.0f * lookVariation();

    luminanceContrastStep(image, 1.0f + 0.43956006f * a,
                          cosTerm(0.0, 60.0f, 0.044673449142009804, x) + 84.8159f);
    saturationStep(image, 1, 1.0f + a * (cosTerm(0.0, 0.1f, 0.033740705144660564, x) + 0.576f));
    // The curve is 0.5 at both ends and peaks at 0.702439 near the middle, which concentrates the
    // warm colour in the mid-tones.
    colorizeCurveStep(image, curveFromText("0.000000 0.500000 0.457143 0.702439 1.000000 0.500000"),
                      makeColor(255.0f, 232.9259f, 171.11842f, 255.0f), 0,
                      a * (cosTerm(-0.5f, 0.5f, 0.06000441866188033, x) + 1.0f));
    // Closes the chain, so it also strengthens the colouring just applied.
    contrastStep(image,
                 1.0f + a * (cosTerm(-0.131f, 0.18100001f, 0.08105308810215503, x) + 0.31200004f),
                 32.4148f);
}
