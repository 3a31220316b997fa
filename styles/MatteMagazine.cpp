/*
 * Two looks made of tone, colour and grain steps, none of them a blur. Each apply leaves the image
 * alone when the Amount does nothing; otherwise it picks a chain by version, forms a phase from
 * the Variation with that chain's own offset, and feeds cosine terms of it to the steps. Matte
 * lifts the blacks and adds grain, while Magazine raises contrast and tints.
 */
#include "styles/MatteMagazine.h"

#include <cmath>

namespace {

// Works as a pair with the tone curve below: at full strength a luminance of 0.241304 first drops
// to 0, and the tone curve then lifts 0 to 0.286956. Detail in the darkest tones is flattened and
// shown as grey.
const char* const kMatteLumaCurve =
    "0.000000 0.000000 0.241304 0.000000 0.491304 0.439130 1.000000 1.000000";
const char* const kMatteToneCurve = "0.000000 0.286956 0.600000 0.597826 1.000000 1.000000";
const char* const kMatteOlderToneCurve = "0.000000 0.186957 0.247826 0.204348 1.000000 1.000000";

const char* const kMagazineRegion =
    "0.000000 0.500000 0.111511 0.660837 0.471223 0.708374 0.773381 0.488424 1.000000 0.500000";
const char* const kMagazineOlderLumaCurve =
    "0.000000 0.000000 0.146341 0.146341 0.439024 0.371951 0.695122 0.560976 0.878049 0.790650 "
    "1.000000 1.000000";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Matte

ImageModMatte::ImageModMatte(int version)
    : ImageModStyle("Matte", "Matte Camera", "Not so glossy.", version) {}

ImageModMatte::~ImageModMatte() = default;

ImageMod* ImageModMatte::newInstance() const { return new ImageModMatte(version); }

Curve matteOlderToneCurve(float x) {
    Curve curve = curveFromText(kMatteOlderToneCurve);
    // Stays between 0.2 and 0.6, so the point keeps its place between its neighbours at 0 and 1.
    // The white level set next runs from 0.9 to 1.
    curve.points.theArray[1].x = cosTerm(0.40000002086162567, 0.20000002f, 0.033740705144660564, x);
    curve.points.theArray[2].y = cosTerm(0.95f, 0.050000012f, 0.06000441866188033, x);
    // Both edits come before this single update, which lets the curve take them in.
    curve.update();
    return curve;
}

float matteGrainAmount(float x) {
    const float n = cosTerm(0.0, 30.0f, 0.08105308810215503, x);
    return n < 0.0f ? 0.0f : n;
}

// Repeats every 50 units of u: 360 gives 72000 and so 2000, as does 310. fmod keeps the sign, so u
// = -10 gives -2000.
float matteGrainOffset(float u) { return std::fmod(200.0f * u, 10000.0f); }

void ImageModMatte::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float v = lookVariation();

    if (version == 4) {
        const float u = v + 300.0f;
        // The cosine terms run on the doubled phase, but the grain offset below takes u itself.
        const float x = u + u;
        luminanceCurveStep(image, curveFromText(kMatteLumaCurve),
                           a * cosTerm(0.75f, 0.25f, 0.033740705144660564, x));
        combinedCurveStep(image, curveFromText(kMatteToneCurve),
                          a * cosTerm(0.75f, 0.25f, 0.06000441866188033, x));
        noiseStep(image, context, a * matteGrainAmount(x), 5.0f, matteGrainOffset(u), 4);
        return;
    }

    const float x = (v + 16.0f) * 3.0f;
    // At Amount 1 the factor is about 1.23 to 1.53 and the centre about 66 to 146.
    luminanceContrastStep(
        image, 1.0f + a * (cosTerm(0.050000004f, 0.15f, 0.044673449142009804, x) + 0.32555604f),
        cosTerm(-10.0f, 40.0f, 0.029405306921233818, x) + 116.48148f);
    combinedCurveStep(image, matteOlderToneCurve(x), a);
    // Translates the look's version to the noise step's own numbering: 3 to 4, 2 to 3, anything
    // else to 1.
    const int grainVersion = version == 3 ? 4 : version == 2 ? 3 : 1;
    noiseStep(image, context, a * (cosTerm(0.0, 5.0f, 0.08105308810215503, x) + 18.0f), 5.0f,
              0.0f, grainVersion);
}

// ---------------------------------------------------------------------------------------------
// Magazine

ImageModMagazine::ImageModMagazine(int version)
    : ImageModStyle("Magazine", "Magazine Camera",
                    "Rich tones and contrast perfect for glossy pages.", version) {}

ImageModMagazine::~ImageModMagazine() = default;

ImageMod* ImageModMagazine::newInstance() const { return new ImageModMagazine(version); }

// The hue is set outright from u, not moved from the base colour's. At 8 degrees per unit, 45
// units of Variation make a full turn.
ColorRGBA magazineColoringColor(float u) {
    return colorWithHue(makeColor(124.0f, 116.0f, 75.0f, 255.0f), 8.0f * u);
}

// The context is unnamed because none of the steps here takes one.
void ImageModMagazine::apply(FlexImage<float>* image, const TileContext*) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float v = lookVariation();

    if (version == 3 || version == 2) {
        const float u = static_cast<float>(static_cast<double>(v) + 315.52);
        const float x = u + u;
        // Version 3 is version 2 at 70 percent: s replaces the Amount in both steps, so at Amount
        // 1 the contrast factor is 1.42 instead of 1.6.
        const float s = version == 3 ? static_cast<float>(0.7 * static_cast<double>(a)) : a;
        luminanceContrastStep(image, 1.0f + 0.6f * s,
                              cosTerm(60.0f, 30.0f, 0.052338933901945064, x));
        colorizeCurveStep(image, curveFromText(kMagazineRegion), magazineColoringColor(u), 4, s);
        return;
    }

    const float x = static_cast<float>(static_cast<double>(v) + 313.02);
    // The filter's hue can be anywhere from 0 to 360 degrees, but its strength stays at 0.08 to
    // 0.13 for Amount 1.
    colorFilterStep(image,
                    colorWithHue(makeColor(242.0f, 185.0f, 71.0f, 255.0f),
                                 cosTerm(180.0f, 180.0f, 0.03839026233398169, x, 0.393f)),
                    a * cosTerm(0.105f, 0.024999999f, 0.06446548271870699, x, 1.39f));
    luminanceCurveStep(image, curveFromText(kMagazineOlderLumaCurve), a);
    luminanceContrastStep(
        image, 1.0f + a * (cosTerm(1.75f, 0.100000024f, 0.11121237878857752, x, 1.631f) - 1.0f),
        cosTerm(-10.0f, 30.0f, 0.12377875240463375, x, 0.996f) + 80.0f);
    // The term lies between 1.05 and 1.415, so colours are strengthened at every phase.
    saturationStep(image, 1,
                   1.0f + a * (cosTerm(1.2325f, 0.1825f, 0.16713273463890121, x, 2.996f) - 1.0f));
}
