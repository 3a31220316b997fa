/*
 * Two looks, each a fixed chain of shared steps that change the image in place. Both apply()
 * methods read amount and variation, return early if the amount makes the look do nothing, and
 * derive a phase from the variation that drives the cosTerm parameters. The amount scales the
 * strength of the steps, either directly or as a departure from a factor of 1. Each step works on
 * the result of the one before, so their order is part of the look. The tile context is passed
 * only to the colour cast, vignette and grain steps.
 */
#include "styles/PlasticHipster.h"

// ---------------------------------------------------------------------------------------------
// Plastic: x = V - 1 in float.

ImageModPlastic::ImageModPlastic()
    : ImageModStyle("Plastic", "Plastic Camera", "The cheapest color camera we could find.", 1) {}

ImageModPlastic::~ImageModPlastic() = default;

// The constructor takes no version, so the copy starts with version 1 and default variables; that
// is harmless to the look, as apply() never reads the version.
ImageMod* ImageModPlastic::newInstance() const { return new ImageModPlastic(); }

void ImageModPlastic::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float v = lookVariation();
    // Two different phases are in use: for a variation of 10 the cast's pattern gets 10 - 446 =
    // -436, while hue, vignette and grain use 9.
    const float x = v - 1.0f;

    // The cast's pattern follows V itself, its hue the phase.
    discolorStep(image, context,
                 colorWithHue(makeColor(201.0f, 180.0f, 103.0f, 255.0f),
                              cosTerm(180.0f, 180.0f, 0.04680973085910563, x, 2.43f)),
                 0.5f * a, v - 446.0f, 1.0f, 1.0f);
    // The factor moves away from 1 in proportion to the amount: 1.18 at half strength, 1.36 at
    // full.
    gammaStep(image, 1.0f + 0.36f * a);
    vignetteStep(image, context,
                 a * (cosTerm(-0.15f, 0.15f, 0.12754865999536627, x, 2.03f) + 1.0f), 1.024f,
                 0.783f);
    // The curves are red, green, blue and then one for all three channels. That last one has a
    // point at (0.241758, 0), which presses deep shadows to black. Coming after the vignette, the
    // curves also reshape its darkened corners.
    rgbCurvesStep(image,
                  curveFromText("0.000000 0.000000 0.200276 0.178177 0.665746 0.897790 1.000000 "
                                "1.000000"),
                  curveFromText("0.000000 0.000000 0.825967 0.820442 1.000000 1.000000"),
                  curveFromText("0.000000 0.000000 0.616022 0.732044 1.000000 1.000000"),
                  curveFromText("0.000000 0.000000 0.241758 0.000000 0.394231 0.379121 0.766484 "
                                "0.824176 1.000000 1.000000"),
                  a);
    splitToneStep(image, makeColor(130.8261f, 2.180433f, 32.38427f, 255.0f),
                  makeColor(4.249996f, 255.0f, 130.71521f, 255.0f), 0.389f * a);
    contrastStep(image, 1.0f + 0.44200003f * a, 78.461f);
    // Grain comes last, so neither the curves nor the contrast step alter its strength.
    noiseStep(image, context, a * (cosTerm(1.0f, 4.0f, 0.11693007496391142, x, 1.861f) + 17.433f),
              33.333f, 0.0f, 1);
}

// ---------------------------------------------------------------------------------------------
// Hipster: x = 1266.7 + 1.7 V in double, rounded to float.

ImageModHipster::ImageModHipster()
    : ImageModStyle("Hipster", "Hipster Camera", "From Brooklyn, with love.", 1) {}

ImageModHipster::~ImageModHipster() = default;

ImageMod* ImageModHipster::newInstance() const { return new ImageModHipster(); }

void ImageModHipster::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float x = phaseInDouble(1.7, lookVariation(), 1266.7);

    gammaStep(image, 1.0f + a * cosTerm(0.050000004f, 0.15f, 0.029405306921233818, x));

    Curve tone = curveFromText(
        "0.000000 0.000000 0.117391 0.000000 0.239130 0.291304 0.452174 0.539130 0.695652 "
        "0.736956 1.000000 0.843478 1.000000 1.000000");
    // A reference into the curve's own point array, so the edits below change the curve itself.
    // Its neighbours sit at x 0.117391 and 0.452174; the points stay in order only while the shift
    // in x lies between about -0.121 and 0.213.
    CurvePoint& moved = tone.points.theArray[2];
    moved.x += cosTerm(0.0, 0.07f, 0.044673449142009804, x);
    moved.y += cosTerm(0.0, 0.07f, 0.033740705144660564, x);
    // Editing a point leaves the lookup table as it was, so the table must be recomputed before
    // the curve is used.
    tone.update();
    combinedCurveStep(image, tone, a);

    vignetteStep(image, context, a, cosTerm(2.5f, 7.5f, 0.06000441866188033, x) + 50.0f,
                 cosTerm(0.024999999f, 0.125f, 0.08105308810215503, x) + 0.92f);
    rgbCurvesStep(image,
                  curveFromText("0.000000 0.000000 0.259434 0.018868 0.877358 1.000000 1.000000 "
                                "1.000000"),
                  curveFromText("0.000000 0.000000 0.188679 0.070755 0.686321 0.964623 1.000000 "
                                "1.000000"),
                  curveFromText("0.000000 0.000000 0.108491 0.165094 0.851415 1.000000 1.000000 "
                                "1.000000"),
                  identityCurve(), a);
    // Reduces saturation to 0.5634 at full amount and to 0.7817 at half.
    saturationStep(image, 1, 1.0f + a * -0.43660003f);
    noiseStep(image, context, a * (cosTerm(4.0f, 6.0f, 0.07037167577160564, x) + 17.1863f),
              cosTerm(-2.5f, 7.5f, 0.09525309133691824, x) + 50.51f, 0.0f, 1);
    // Runs after the grain, so the colouring covers the grain as well. The hue comes from the
    // phase, replacing that of the given colour.
    colorizeCurveStep(image,
                      curveFromText("0.000000 0.578261 0.302174 0.543478 0.517391 0.491304 "
                                    "1.000000 0.500000"),
                      colorWithHue(makeColor(101.35805f, 223.7937f, 76.561005f, 255.0f),
                                   cosTerm(180.0f, 180.0f, 0.088027427631207, x)),
                      0, a);
}
