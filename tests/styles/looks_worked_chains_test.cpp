// The worked parameter values of four looks at a known remix, checked end to end: each case
// runs the adjustments by hand with the values the look must compute (amounts, centres, hues,
// grain offsets, blur amounts, given to five or more digits) and compares the pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "adjustments/BlurSharpen.h"
#include "adjustments/ContrastSaturation.h"
#include "adjustments/CurveAdjustments.h"
#include "adjustments/Dye.h"
#include "adjustments/ExposureAdjustments.h"
#include "adjustments/Grain.h"
#include "adjustments/SplitToneCorrection.h"
#include "adjustments/VignetteDiscolorLightLeak.h"
#include "engine/ColorSpace.h"
#include "LookTestSupport.h"
#include "styles/PlasticHipster.h"
#include "styles/SaloonWeddingLolo.h"
#include "styles/SilverAutochrome.h"
#include "styles/SkaterPoolside.h"

namespace {

// The whole picture is one 90 x 60 tile cut from the middle of a 300 x 200 picture, so that the
// vignette, the grain and the cast see whole-picture positions.
TileContext middleOfPicture() { return testsupport::tileContext(300, 200, 100, 70); }

// Fills two tiles alike, runs the look on one and the hand-written chain on the other with the
// same context, and takes the largest difference over the samples. The limit of 0.01 leaves room
// for constants written with only some of their digits. The tests below leave Amount as
// constructed, and their chains use the values for A = 1.
void expectLookMatchesChain(ImageMod& look, const std::function<void(FlexImage<float>*,
                                                                      const TileContext*)>& chain) {
    const TileContext context = middleOfPicture();
    FlexImage<float> byLook, byHand;
    looktest::fillLookTile(byLook, 90, 60);
    looktest::fillLookTile(byHand, 90, 60);
    look.apply(&byLook, &context);
    chain(&byHand, &context);
    float worst = 0;
    for (size_t i = 0; i < byLook.sampleCount(); i++)
        worst = std::max(worst, std::fabs(byLook.data[i] - byHand.data[i]));
    EXPECT_LT(worst, 0.01f) << look.typeName.c_str();
    // And the look really acts.
    FlexImage<float> original;
    looktest::fillLookTile(original, 90, 60);
    // One differing bit is enough here. Without this check, a look and a chain that both left the
    // tile alone would pass.
    EXPECT_FALSE(looktest::sameSamples(byLook, original));
}

ColorRGBA rgba(float r, float g, float b) { return makeColor(r, g, b, 255.0f); }

}  // namespace

TEST(LookWorkedChains, SaloonAtVariationZero) {
    // Gamma about 1 + 0.16733 A, saturation about 1 + 0.045751 A, white vignette -0.8 A.
    ImageModSaloon look;
    // The steps do not commute, so the order of the calls is part of what is compared. The
    // vignette gets the context because it depends on the place in the whole picture; the curve is
    // run without one.
    expectLookMatchesChain(look, [](FlexImage<float>* t, const TileContext* c) {
        ImageModGammaLegacy gamma(1.16733f);
        applyGamma(gamma, t);
        // The second argument works out as 2.5 + 4.8496 + 37 = 44.3496.
        ImageModVignette vignette(-0.8f, 2.5f + 17.5f * 0.27712f + 37.0f, 0.842f);
        applyVignette(vignette.variables, t, c);
        ImageModLuminanceCurve curve(curveFromText("0 0.19085 0.205533 0.231665 0.308529 "
                                                   "0.481292 0.785465 0.919104 1 1"),
                                     1.0f);
        curve.apply(t, nullptr);
        ImageModDye dye(1, rgba(255.0f, 212.925f, 178.5f), 1.0f);
        applyDye(dye, t);
        ImageModSaturation saturation(1, 1.045751f);
        applySaturation(saturation, t);
    });
}

TEST(LookWorkedChains, PlasticAtVariationOne) {
    // x = 0: Discolor hue 180 + 180 cos(2.43) = 43.68 degrees, offset -445; vignette amount
    // 0.78351 A; grain amount 17.2884 A as first-generation grain.
    ImageModPlastic look;
    // Variation 1 is the value at which x becomes 0, which leaves only the constant 2.43 inside
    // the cosine for the hue.
    look.variables.theArray[1]->value = 1.0f;
    expectLookMatchesChain(look, [](FlexImage<float>* t, const TileContext* c) {
        ColorRGBA cast = rgba(201.0f, 180.0f, 103.0f);
        // cos(2.43) is about -0.7573, so the hue is 180 - 136.32 = 43.68 degrees. setHue changes
        // the cast in place and therefore has to run before the cast goes into ImageModDiscolor.
        setHue(cast, static_cast<float>(180.0 + 180.0 * std::cos(2.43)));
        ImageModDiscolor discolor(cast, 0.5f, -445.0f, 1.0f, 1.0f);
        applyDiscolor(discolor, t, c);
        ImageModGammaLegacy gamma(1.36f);
        applyGamma(gamma, t);
        ImageModVignette vignette(0.78351f, 1.024f, 0.783f);
        applyVignette(vignette.variables, t, c);
        ImageModRGBCurves curves(
            curveFromText("0 0 0.200276 0.178177 0.665746 0.897790 1 1"),
            curveFromText("0 0 0.825967 0.820442 1 1"), curveFromText("0 0 0.616022 0.732044 1 1"),
            curveFromText("0 0 0.241758 0 0.394231 0.379121 0.766484 0.824176 1 1"), 1.0f);
        applyRGBCurves(curves, t);
        ImageModSplitTone split(rgba(130.8261f, 2.180433f, 32.38427f),
                                rgba(4.249996f, 255.0f, 130.71521f), 0.389f);
        applySplitTone(split, t);
        ImageModContrast contrast(1.44200003f, 78.461f);
        contrast.apply(t, nullptr);
        ImageModNoise grain(17.2884f, 33.333f, 0.0f);
        // The constructor call carries no version, so the first generation has to be chosen
        // afterwards. The Skater chain, which needs generation 4, leaves the field as constructed.
        grain.version = 1;
        applyNoise(grain, t, c);
    });
}

TEST(LookWorkedChains, SkaterVersionThreeAtVariationZero) {
    // x = 230: k = 21.484703, blur amount b = 17.187763, grain offset 100 x mod 10000 = 3000,
    // grain generation 4.
    ImageModSkater look(3);
    expectLookMatchesChain(look, [](FlexImage<float>* t, const TileContext* c) {
        // x feeds each cosine below: gamma becomes about 1.109, saturation 0.819 and the grain
        // amount 32.14. Whatever x is, they stay within about 0.8 to 1.2, 0.65 to 1.05 and 30 to
        // 45.
        const double x = 230.0;
        // The amount equals 0.8 x k, as 0.8 x 21.484703 = 17.18776; k itself is the second
        // argument of the grain. The blur runs first and the grain last, so the grain is not
        // smoothed away.
        ImageModBlur blur(17.187763f, 100.0f);
        applyBlur(blur.variables, t, c);
        ImageModGammaLegacy gamma(static_cast<float>(
            1.0000000298023224 + 0.20000002 * std::cos(0.20923006602931005 * x + 20)));
        applyGamma(gamma, t);
        ImageModVignette vignette(1.0f, 40.0f, 1.8f);
        applyVignette(vignette.variables, t, c);
        ImageModRGBCurves curves(
            curveFromText("0 0.086735 0.438775 0.132653 0.561224 0.923469 1 1"),
            curveFromText("0 0.102041 0.377551 0.142857 0.556122 0.859694 1 1"),
            curveFromText("0 0 0.382653 0.112245 0.594388 0.849490 1 1"), identityCurve(), 1.0f);
        applyRGBCurves(curves, t);
        ImageModSaturation saturation(
            1, static_cast<float>(0.84999996 + 0.19999999 * std::cos(0.15393804309105624 * x + 0.567)));
        applySaturation(saturation, t);
        // The offset comes from 100 x 230 = 23000, of which mod 10000 leaves 3000.
        ImageModNoise grain(
            static_cast<float>(37.5 + 7.5 * std::cos(0.19477873861788755 * x + 3.1)), 21.484703f,
            3000.0f);
        applyNoise(grain, t, c);
    });
}

TEST(LookWorkedChains, AutochromeVersionThreeAtVariationZero) {
    // x = 170.21: blur amount 16.865582 A, grain offset 210, luminance contrast 1 - 0.55 A.
    ImageModAutochrome look(3);
    expectLookMatchesChain(look, [](FlexImage<float>* t, const TileContext* c) {
        // Rounded to float before it is widened to double, so the cosines start from the float
        // nearest to 170.21 and not from the double.
        const double x = static_cast<float>(170.21);
        ImageModGammaLegacy gamma(static_cast<float>(
            0.30000000447034836 + 0.1 * std::cos(0.17781413947931005 * x + 2.83)));
        applyGamma(gamma, t);
        ImageModLuminanceContrast lc(0.45f, 200.0f);
        lc.apply(t, nullptr);
        ImageModBlur blur(16.865582f,
                          static_cast<float>(80.0 + 20.0 * std::cos(0.044673449142009804 * x)));
        applyBlur(blur.variables, t, c);
        // The grain comes after the blur but before contrast and saturation, so those two act on
        // the grain as well, unlike in the Skater chain, where it is the last step.
        ImageModNoise grain(static_cast<float>(28.0 + 7.0 * std::cos(0.20923006602931005 * x + 3)),
                            13.0f, 210.0f);
        applyNoise(grain, t, c);
        ImageModContrast contrast(1.41999996f, static_cast<float>(
                                                   10.0 + 10.0 * std::cos(0.12126547318733816 * x + 1.7)));
        contrast.apply(t, nullptr);
        // The cosine is about -0.859 here, so the saturation is 1.345 - 0.1245, about 1.220.
        ImageModSaturation saturation(
            1, static_cast<float>(1.345 + 0.14499998 * std::cos(0.15707963275 * x + 1)));
        applySaturation(saturation, t);
    });
}
