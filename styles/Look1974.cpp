/*
 * Three separate chains share one class, picked by version, with the Amount fading steps in and
 * the Variation shifting their settings. Version 3 uses the phase V + 1464, and the others use
 * olderPhase. Only version 3 reads a blur radius around each pixel, so only it asks for a tile
 * margin, and getTileMargin has to form the same phase as apply. The position of the grain in a
 * chain matters: steps after it change the grain as well as the picture.
 */
#include "styles/Look1974.h"

#include <cmath>

#include "engine/ColorSpace.h"
#include "styles/Look1983.h"
#include "styles/MonoColorcross.h"

namespace {

const char* const kLumaCurve =
    "0.000000 0.000000 0.269565 0.101087 0.369565 0.297826 0.478261 0.578261 0.691304 0.806522 "
    "1.000000 1.000000";
const char* const kColoringRegion =
    "0.000000 0.627907 0.119198 0.734012 0.546413 0.648256 0.798523 0.518895 1.000000 0.500000";
// Black rises to 0.165217 and white falls to 0.921739, which gives the faded range.
const char* const kToneCurve = "0.000000 0.165217 1.000000 0.921739";

const char* const kFadeCurve = "0.000000 0.152174 0.373913 0.271740 1.000000 1.000000";
const char* const kFilterRegion = "0.000000 1.000000 0.666000 0.475824 1.000000 0.390110";

const char* const kOlderToneCurve =
    "0.000000 0.122449 0.176020 0.209184 0.438775 0.448980 0.709184 0.755102 1.000000 1.000000";

float olderPhase(float variation) {
    return static_cast<float>(static_cast<double>(variation) + 210.53);
}

}  // namespace

ImageMod1974::ImageMod1974(int version)
    : ImageModStyle("1974", "1974 Camera", "Dad's old camera. Faded, tinted, and hip.", version) {}

ImageMod1974::~ImageMod1974() = default;

ImageMod* ImageMod1974::newInstance() const { return new ImageMod1974(version); }

// Runs from 5 to 20 before the Amount is applied.
float look1974BlurAmount(float x) { return cosTerm(12.5f, 7.5f, 0.029405306921233818, x); }

ColorRGBA look1974Coloring(float y) {
    ColorRGBA color = makeColor(136.41609f, 92.0903f, 53.848454f, 255.0f);
    // Has to precede the hue move, which takes the colour by value and returns the result. The new
    // saturation lies between 0.5 and 1.
    setSaturation(color, cosTerm(0.75f, 0.25f, 0.11309733258394378, y, 0.468f));
    return colorWithHueMoved(color, cosTerm(0.0, 15.0f, 0.14451325913394378, y, 0.711f));
}

// The Amount is already included, so apply passes the result on without multiplying again. Up to
// 5/22, about 0.227, there is no grain; 0.5 gives 6 and 1 gives 17.
float look1974OlderGrain(float amount) {
    const float g = -5.0f + 22.0f * amount;
    if (g < 0.0f) return 0.0f;
    if (g > 17.0f) return 17.0f;
    return g;
}

int ImageMod1974::getTileMargin(int width, int height, float) const {
    if (version != 3) return 0;
    // The offset 1464 is repeated in apply and must stay the same in both places.
    return lookBlurMargin(look1974BlurAmount(lookVariation() + 1464.0f), width, height);
}

void ImageMod1974::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = lookAmount();
    if (lookDoesNothing(a)) return;
    const float v = lookVariation();

    if (version == 3) {
        const float x = v + 1464.0f;
        // The blur comes first so that the grain added at the end stays sharp.
        blurStep(image, context, a * look1974BlurAmount(x), 100.0f);
        luminanceCurveStep(image, curveFromText(kLumaCurve), a);
        colorizeCurveStep(image, curveFromText(kColoringRegion),
                          makeColor(255.0f, 101.576775f, 0.0f, 255.0f), 0, a);
        combinedCurveStep(image, curveFromText(kToneCurve), a);
        {
            // A quarter-strength crossing, 0.2509 at Amount 1, with a phase offset of its own that
            // puts it 14 above x.
            ImageModColorcross cross(static_cast<float>(0.2509 * static_cast<double>(a)),
                                     v + 1478.0f);
            applyColorcross(cross.variables, image);
        }
        noiseStep(image, context, a * cosTerm(25.0f, 10.0f, 0.033740705144660564, x),
                  cosTerm(22.0f, 5.0f, 0.044673449142009804, x), x, 4);
        return;
    }

    const float y = olderPhase(v);
    if (version == 2) {
        luminanceContrastStep(image, 1.0f + 0.513661f * a, 46.68033f);
        combinedCurveStep(image, curveFromText(kFadeCurve), a);
        colorizeCurveStep(image, curveFromText(kFilterRegion), look1974Coloring(y), 2, a);
        // Middle and swing are equal, so at Amount 1 the grain runs from 0 to 35 and vanishes at
        // some phases.
        noiseStep(image, context, a * cosTerm(17.5f, 17.5f, 0.09424777965, y, 0.537f), 9.266f,
                  0.0f, 4);
        return;
    }

    // Grain goes in first here, so the contrast, colour correction, curve and gamma below all act
    // on it.
    noiseStep(image, context, look1974OlderGrain(a), 13.0f, 0.0f, 1);
    luminanceContrastStep(image, 1.0f + 0.40999997f * a,
                          cosTerm(80.0f, 50.0f, 0.23247785946605626, y));
    colorCorrectionStep(image, makeColor(96.97183f, 60.338024f, 0.0f, 255.0f),
                        makeColor(255.0f, 250.8264f, 209.75806f, 255.0f),
                        makeColor(209.75806f, 234.46584f, 255.0f, 255.0f), a);
    {
        const Curve identity = identityCurve();
        rgbCurvesStep(image, identity, identity, identity, curveFromText(kOlderToneCurve), a);
    }
    // One cosine drives both gamma and saturation, so they rise and fall together: k = 1 gives g =
    // 1.3 and saturation 0.84, k = -1 gives 0.7 and 0.5.
    const double k = std::cos(0.15079645343211248 * static_cast<double>(y) + 1.5);
    const float g = static_cast<float>(0.9999999701976776 + static_cast<double>(0.29999998f) * k);
    gammaStep(image, 1.0f + a * (g - 1.0f));
    saturationStep(image, 1,
                   static_cast<float>(0.6699999868869781 + static_cast<double>(0.16999999f) * k));
}
