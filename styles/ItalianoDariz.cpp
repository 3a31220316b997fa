/*
 * Turns an Amount and a Variation into the settings of two fixed chains of image steps. The
 * Variation becomes a phase, cosine terms of that phase pick each step's strength, and the Amount
 * fades the steps in from no change. In both classes getTileMargin and apply share the same phase
 * and blur helpers, so the margin asked for follows the blur that is run; a change to one side
 * must reach the other. Italiano runs every step on the whole tile, while Dariz blurs first and
 * hands the rest to a helper that works on the needed part.
 */
#include "styles/ItalianoDariz.h"

#include "styles/MonoColorcross.h"

namespace {

// Curve points are written as x y pairs with x rising. Red lifts 0.124046 to 0.230916 while blue
// takes 0.219466 down to 0.211832, so a dark grey comes out warm.
const char* const kItalianoRed =
    "0.000000 0.000000 0.124046 0.230916 0.599237 0.782443 1.000000 1.000000";
const char* const kItalianoGreen =
    "0.000000 0.000000 0.141504 0.192748 0.420908 0.528909 1.000000 1.000000";
const char* const kItalianoBlue =
    "0.000000 0.000000 0.219466 0.211832 0.500000 0.561069 1.000000 1.000000";
const char* const kItalianoRGB =
    "0.000000 0.111111 0.215678 0.141211 0.324685 0.524358 0.599631 0.760897 1.000000 0.967593";

const char* const kDarizLumaCurve =
    "0.000000 0.091216 0.179054 0.162162 0.324324 0.358108 0.733108 0.574324 1.000000 1.000000";
const char* const kDarizToneCurve =
    "0.000000 0.125628 0.163317 0.145729 0.332915 0.560301 0.563442 0.853015 1.000000 1.000000";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Italiano

ImageModItaliano::ImageModItaliano(int version)
    : ImageModStyle("Italiano", "Italiano Camera", "Shades of coffee for Tuscan landscapes.",
                    version) {}

ImageModItaliano::~ImageModItaliano() = default;

// Only the version is handed on; Amount and Variation are not passed. The caller receives a raw
// pointer to a new object.
ImageMod* ImageModItaliano::newInstance() const { return new ImageModItaliano(version); }

float italianoPhase(float variation) {
    return static_cast<float>(0.6 * static_cast<double>(variation) - 124.67);
}

// cosTerm gives the middle value plus the swing times the cosine of frequency times x plus an
// optional offset, so this runs from 10 to 20.
float italianoBlurAmount(float x) { return cosTerm(15.0f, 5.0f, 0.06000441866188033, x); }

// Leaves out the Amount that apply multiplies in, so the margin covers the blur for Amounts up to
// 1. The version test must match the branch in apply that blurs.
int ImageModItaliano::getTileMargin(int width, int height, float) const {
    if (version != 2) return 0;
    return lookBlurMargin(italianoBlurAmount(italianoPhase(lookVariation())), width, height);
}

void ImageModItaliano::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float x = italianoPhase(lookVariation());

    // The contrast centre ranges over 15 to 150 and is shared by both chains, as are the vignette
    // amount and the curves.
    const float center = cosTerm(82.5f, 67.5f, 0.11623892973302813, x, 2.34f);
    const float vignetteAmount = a * cosTerm(0.475f, 0.17499998f, 0.2094185629068748, x, 1.5f);
    const Curve red = curveFromText(kItalianoRed);
    const Curve green = curveFromText(kItalianoGreen);
    const Curve blue = curveFromText(kItalianoBlue);
    const Curve rgb = curveFromText(kItalianoRGB);

    if (version == 2) {
        blurStep(image, context, a * italianoBlurAmount(x), 80.0f);
        // Grain goes in before the contrast and the curves, so they reshape it along with the
        // picture.
        noiseStep(image, context, a * cosTerm(34.0f, 9.0f, 0.18409733377747872, x, 0.06f),
                  cosTerm(25.0f, 5.0f, 0.1086991070614225, x, 2.6f), 4.0f, 4);
        const float l = cosTerm(0.945f, 0.305f, 0.14137166947500002, x, 0.15f);
        // The form 1 + a (l - 1) fades a factor from neutral 1 to l. With l = 0.64 and a = 0.5 it
        // gives 0.82.
        luminanceContrastStep(image, 1.0f + a * (l - 1.0f), center);
        // Must come before the channel curves: at Amount 1 it removes the picture's own colour,
        // and the curves then put in the tint. The other way round, the tint would be removed as
        // well.
        saturationStep(image, 1, 1.0f - a);
        vignetteStep(image, context, vignetteAmount, 28.0f, 0.915f);
        rgbCurvesStep(image, red, green, blue, rgb, a);
        // Scales the tint the curves have just made, by 0.55 to 1.3 at Amount 1.
        const float s = cosTerm(0.9249999821186066, 0.37499997f, 0.15142477136390123, x, 0.909f);
        saturationStep(image, 1, 1.0f + a * (s - 1.0f));
        return;
    }

    const float l = cosTerm(1.0f, 0.36f, 0.14137166947500002, x, 0.15f);
    luminanceContrastStep(image, 1.0f + a * (l - 1.0f), center);
    // Here the grain follows the luminance contrast, so that step does not amplify it. It is also
    // weaker than in version 2: 10 to 24 against 25 to 43 at Amount 1.
    noiseStep(image, context, a * cosTerm(17.0f, 7.0f, 0.18409733377747872, x, 0.06f),
              cosTerm(15.0f, 5.0f, 0.1086991070614225, x, 2.6f), 0.0f, 1);
    saturationStep(image, 1, 1.0f - a);
    vignetteStep(image, context, vignetteAmount, 28.0f, 0.915f);
    rgbCurvesStep(image, red, green, blue, rgb, a);
    const float s = cosTerm(0.7249999940395355, 0.17499998f, 0.15142477136390123, x, 0.909f);
    saturationStep(image, 1, 1.0f + a * (s - 1.0f));
}

// ---------------------------------------------------------------------------------------------
// Dariz

ImageModDariz::ImageModDariz(int version)
    : ImageModStyle("Dariz", "Dariz Camera",
                    "A toy camera feel with washed-out highlights and old-school vignetting.",
                    version) {}

ImageModDariz::~ImageModDariz() = default;

ImageMod* ImageModDariz::newInstance() const { return new ImageModDariz(version); }

float darizPhase(float variation) {
    return static_cast<float>(static_cast<double>(variation) + 266.81);
}

float darizRadialAmount(float x) {
    return cosTerm(0.23000001162290573, 0.13000001f, 0.044673449142009804, x);
}

int ImageModDariz::getTileMargin(int width, int height, float) const {
    if (version != 2) return 0;
    return lookRadialBlurMargin(darizRadialAmount(darizPhase(lookVariation())), width, height);
}

// Blends from pure red, green and blue at Amount 0, which swaps nothing, to the full mix at 1. For
// 0.5 the first colour's red is 127.5 + 90.857765, about 218.36. rgbSwapStep takes no amount, so
// the fade has to be in the colours.
void darizSwapColors(float amount, ColorRGBA colors[3]) {
    const double a = static_cast<double>(amount);
    const double keep = (1.0 - a) * 255.0;
    colors[0] = makeColor(static_cast<float>(keep + 181.71553 * a),
                          static_cast<float>(52.205475 * a), static_cast<float>(42.400295 * a));
    colors[1] = makeColor(static_cast<float>(38.2043 * a),
                          static_cast<float>(keep + 156.290329 * a),
                          static_cast<float>(67.985504 * a));
    colors[2] = makeColor(static_cast<float>(52.553768 * a), static_cast<float>(70.184723 * a),
                          static_cast<float>(keep + 189.193558 * a));
}

namespace {

// The steps of the look after its radial blur, each pixel on its own.
void darizPointSteps(FlexImage<float>* image, const TileContext* context, float a, float x) {
    const float c1 = cosTerm(1.025f, 0.27499998f, 0.14765484879288754, x, 2.0f);
    contrastStep(image, 1.0f + a * (c1 - 1.0f), 90.0f);
    luminanceCurveStep(image, curveFromText(kDarizLumaCurve), a);
    {
        ColorRGBA swap[3];
        darizSwapColors(a, swap);
        rgbSwapStep(image, swap[0], swap[1], swap[2]);
    }
    // At Amount 1 the strength runs from 0.5 to 1.
    vignetteStep(image, context, a * cosTerm(0.75f, 0.25f, 0.19603537448146507, x, 1.345f),
                 cosTerm(57.5f, 17.5f, 0.12503538826821126, x, 2.543f),
                 cosTerm(0.975f, 0.125f, 0.17467254982036629, x));
    {
        // The three channel curves are identities, so only the combined tone curve changes the
        // picture.
        const Curve identity = identityCurve();
        rgbCurvesStep(image, identity, identity, identity, curveFromText(kDarizToneCurve), a);
    }
    {
        // The object only carries settings: its variables go to applyColorcross and its own apply
        // is not called. Even at Amount 1 the crossing gets just 0.121.
        ImageModColorcross cross(static_cast<float>(0.121 * static_cast<double>(a)), x + 13670.0f);
        applyColorcross(cross.variables, image);
    }
    const float c2 = cosTerm(1.0449999868869781, 0.10499999f, 0.08482300318302813, x, 2.8f);
    contrastStep(image, 1.0f + a * (c2 - 1.0f), 127.0f);
}

}  // namespace

void ImageModDariz::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float x = darizPhase(lookVariation());

    // Only the radial blur reads neighbours; every later step runs on the needed part alone.
    const TileRect needed = neededTileRect(context, image->width, image->height);
    // The blur gets the whole tile to read from, plus the rectangle that matters. It has to finish
    // before the point steps, which cover only that part.
    if (version == 2) radialBlurStep(image, context, a * darizRadialAmount(x), 1.26f, &needed);
    runOnNeededPart(image, context, [&](FlexImage<float>* part, const TileContext* partContext) {
        darizPointSteps(part, partContext, a, x);
    });
}
