// Italiano, 1983, 1974, 1962 and 1958 against their recipes written out independently: every chain of every
// version is rebuilt here from the adjustments with the recipe's own constants, in the recipe's
// order, and must give the look's picture. A slip in a constant, a phase, the order of two steps
// or the version a step runs with shows up here even where a step changes the picture little.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "adjustments/BlurSharpen.h"
#include "adjustments/ColorizeMethod.h"
#include "adjustments/ContrastSaturation.h"
#include "adjustments/CurveAdjustments.h"
#include "adjustments/ExposureAdjustments.h"
#include "adjustments/Grain.h"
#include "adjustments/ShadowsHighlights.h"
#include "adjustments/SplitToneCorrection.h"
#include "adjustments/VignetteDiscolorLightLeak.h"
#include "engine/ColorSpace.h"
#include "styles/Look1962_1958.h"
#include "styles/Look1974.h"
#include "styles/Look1983.h"
#include "styles/ItalianoDariz.h"
#include "LookTestSupport.h"
#include "styles/MonoColorcross.h"

namespace {

using Chain = std::function<void(FlexImage<float>*, const TileContext*, float A, float V)>;

// b + a cos(f x + p), in double with x widened, rounded to float.
float term(double b, double a, double f, float x, double p = 0.0) {
    // Float literals given for b, a or p are rounded to float before they are widened, so 0.475f
    // and 0.475 are different bases. Keep the suffixes, and the long decimals without one, as they
    // stand in each recipe.
    return static_cast<float>(b + a * std::cos(f * static_cast<double>(x) + p));
}

Curve curve(const char* text) { return Curve::fromText(GrowString(text)); }

ColorRGBA rgba(float r, float g, float b) {
    ColorRGBA c;
    c.r = r, c.g = g, c.b = b, c.a = 255.0f;
    return c;
}

// The colour with its hue moved by d degrees.
ColorRGBA hueMoved(ColorRGBA c, float d) {
    // The colour comes in by value, so the caller's copy keeps its hue; look1983 relies on this to
    // use the same dark and light unmoved in its older chain.
    float h, s, v;
    rgbToHsv(&h, &s, &v, c.r, c.g, c.b);
    setHue(c, h + d);
    return c;
}

// Binding to an rvalue lets a step be built from its constants, applied once and dropped in one
// statement. Steps that need another version are named objects instead, because the version is set
// after construction.
void run(ImageMod&& step, FlexImage<float>* image, const TileContext* context) { step.apply(image, context); }

// ---------------------------------------------------------------------------------------------
// Italiano

const char* const kItalianoCurves[4] = {
    "0.000000 0.000000 0.124046 0.230916 0.599237 0.782443 1.000000 1.000000",
    "0.000000 0.000000 0.141504 0.192748 0.420908 0.528909 1.000000 1.000000",
    "0.000000 0.000000 0.219466 0.211832 0.500000 0.561069 1.000000 1.000000",
    "0.000000 0.111111 0.215678 0.141211 0.324685 0.524358 0.599631 0.760897 1.000000 0.967593"};

// Version 2 has its own chain and any other version falls through to the older one. Both share the
// phase, the contrast centre, the vignette and the channel curves, so a change to those moves both
// chains.
void italiano(int version, FlexImage<float>* im, const TileContext* ctx, float A, float V) {
    const float x = static_cast<float>(0.6 * static_cast<double>(V) - 124.67);
    // The contrast centre swings between 15 and 150.
    const float center = term(82.5f, 67.5f, 0.11623892973302813, x, 2.34f);
    auto vignette = [&] {
        run(ImageModVignette(A * term(0.475f, 0.17499998f, 0.2094185629068748, x, 1.5f), 28.0f, 0.915f), im, ctx);
    };
    auto channelCurves = [&] {
        run(ImageModRGBCurves(curve(kItalianoCurves[0]), curve(kItalianoCurves[1]), curve(kItalianoCurves[2]),
                              curve(kItalianoCurves[3]), A),
            im, ctx);
    };
    if (version == 2) {
        run(ImageModBlur(A * term(15.0f, 5.0f, 0.06000441866188033, x), 80.0f), im, ctx);
        run(ImageModNoise(A * term(34.0f, 9.0f, 0.18409733377747872, x, 0.06f),
                          term(25.0f, 5.0f, 0.1086991070614225, x, 2.6f), 4.0f),
            im, ctx);
        // The contrast factor l runs from 0.64 to 1.25 and is blended from the neutral 1: at A =
        // 0.5, l = 1.25 gives 1 + 0.5 * 0.25 = 1.125, and A = 0 leaves exactly 1.
        const float l = term(0.945f, 0.305f, 0.14137166947500002, x, 0.15f);
        run(ImageModLuminanceContrast(1.0f + A * (l - 1.0f), center), im, ctx);
        // At A = 1 this takes out the photo's own colour. The channel curves have to come later,
        // since the tint they add would otherwise be removed with it.
        run(ImageModSaturation(1, 1.0f - A), im, ctx);
        vignette();
        channelCurves();
        // Scales the colour that is there after the channel curves, by a factor from 0.55 to 1.3
        // at full amount.
        const float s = term(0.9249999821186066, 0.37499997f, 0.15142477136390123, x, 0.909f);
        run(ImageModSaturation(1, 1.0f + A * (s - 1.0f)), im, ctx);
        return;
    }
    // The older chain has no blur, puts contrast before grain, and lets the contrast factor swing
    // wider, from 0.64 to 1.36.
    const float l = term(1.0f, 0.36f, 0.14137166947500002, x, 0.15f);
    run(ImageModLuminanceContrast(1.0f + A * (l - 1.0f), center), im, ctx);
    ImageModNoise grain(A * term(17.0f, 7.0f, 0.18409733377747872, x, 0.06f),
                        term(15.0f, 5.0f, 0.1086991070614225, x, 2.6f), 0.0f);
    // Has to be set between construction and apply, so that the grain runs as its first version
    // rather than the default one.
    grain.version = 1;
    grain.apply(im, ctx);
    run(ImageModSaturation(1, 1.0f - A), im, ctx);
    vignette();
    channelCurves();
    const float s = term(0.7249999940395355, 0.17499998f, 0.15142477136390123, x, 0.909f);
    run(ImageModSaturation(1, 1.0f + A * (s - 1.0f)), im, ctx);
}

// ---------------------------------------------------------------------------------------------
// 1983

void look1983(int version, FlexImage<float>* im, const TileContext* ctx, float A, float V) {
    // Computed in double and rounded once, so that the phase matches the look's: V = 37.5 gives
    // 52.5 - 16 = 36.5.
    const float x = static_cast<float>(1.4 * static_cast<double>(V) - 16.0);
    const ColorRGBA dark = rgba(130.8261f, 2.180433f, 32.38427f), light = rgba(4.249996f, 255.0f, 130.71521f);
    const float splitAmount = static_cast<float>(0.389 * static_cast<double>(A));
    // The three lambdas hold the steps that both chains run with the same constants; only their
    // place in the order differs.
    auto shadows = [&] {
        run(ImageModShadows(1.0f + A * (term(1.5f, 0.29999995f, 0.16964600636605626, x, 2.7f) - 1.0f)), im, ctx);
    };
    auto channelCurves = [&] {
        run(ImageModRGBCurves(curve("0.000000 0.000000 0.200276 0.178177 0.665746 0.897790 1.000000 1.000000"),
                              curve("0.000000 0.000000 0.825967 0.820442 1.000000 1.000000"),
                              curve("0.000000 0.000000 0.616022 0.732044 1.000000 1.000000"),
                              curve("0.000000 0.000000 0.241758 0.000000 0.394231 0.379121 0.766484 0.824176 "
                                    "1.000000 1.000000"),
                              A),
            im, ctx);
    };
    auto contrast = [&] {
        const float c = term(1.1350000202655792, 0.18500003f, 0.11184069672036627, x, 1.78f);
        run(ImageModContrast(1.0f + A * (c - 1.0f), 64.362f), im, ctx);
    };
    // Versions 2 and 3 differ in the blur alone. Version 1 and unknown versions go on to the older
    // chain below.
    if (version == 2 || version == 3) {
        shadows();
        channelCurves();
        // The two hues turn at different rates and offsets, by up to 10 degrees either way, so
        // they do not move in step.
        run(ImageModSplitTone(hueMoved(dark, 10.0f * std::cos(0.059690259695985945 * x + 1.45f)),
                              hueMoved(light, 10.0f * std::cos(0.078539816375 * x + 1.65f)), splitAmount),
            im, ctx);
        contrast();
        // Blur comes before the grain, which therefore stays sharp.
        if (version == 3)
            run(ImageModBlur(A * term(18.5f, 4.5f, 0.033740705144660564, x),
                             term(75.0f, 15.0f, 0.06000441866188033, x)),
                im, ctx);
        // Not capped: the amount reaches 35 A, where the older chain stops at 18 A.
        run(ImageModNoise(A * term(17.5f, 17.5f, 0.1884955593, x, 3.0f), 25.0f, 0.0f), im, ctx);
        return;
    }
    run(ImageModVignette(A * term(0.15f, 0.15f, 0.13508849015711247, x, 2.15f), 2.034f, 0.882f), im, ctx);
    shadows();
    channelCurves();
    run(ImageModGammaLegacy(1.0f + 0.10500002f * A), im, ctx);
    // The older chain uses the two colours as they are, without the turn by phase.
    run(ImageModSplitTone(dark, light, splitAmount), im, ctx);
    float g = term(14.0f, 14.0f, 0.1884955593, x, 3.0f);
    // Clamped before A is applied, so the limit scales too: a raw 28 becomes 18, and at A = 0.5
    // the grain gets 9.
    g = g < 0.0f ? 0.0f : (g > 18.0f ? 18.0f : g);
    ImageModNoise grain(A * g, 20.0f, 0.0f);
    grain.version = 1;
    grain.apply(im, ctx);
    // Contrast runs last here and so acts on the grain as well; in the newer chain the grain is
    // added after it.
    contrast();
}

// ---------------------------------------------------------------------------------------------
// 1974

void look1974(int version, FlexImage<float>* im, const TileContext* ctx, float A, float V) {
    // Version 3 has a phase of its own, V + 1464. Version 2 and the older chain share V + 210.53.
    if (version == 3) {
        const float x = V + 1464.0f;
        run(ImageModBlur(A * term(12.5f, 7.5f, 0.029405306921233818, x), 100.0f), im, ctx);
        run(ImageModLuminanceCurve(curve("0.000000 0.000000 0.269565 0.101087 0.369565 0.297826 0.478261 "
                                         "0.578261 0.691304 0.806522 1.000000 1.000000"),
                                   A),
            im, ctx);
        run(ImageModColorizeCurve(curve("0.000000 0.627907 0.119198 0.734012 0.546413 0.648256 0.798523 "
                                        "0.518895 1.000000 0.500000"),
                                  rgba(255.0f, 101.576775f, 0.0f), 0, A),
            im, ctx);
        run(ImageModRGBCombinedCurve(curve("0.000000 0.165217 1.000000 0.921739"), A), im, ctx);
        // The cross colour runs 14 ahead of the phase of the other steps (1478 against 1464), and
        // its amount tops out at 0.2509.
        ImageModColorcross cross(static_cast<float>(0.2509 * static_cast<double>(A)), V + 1478.0f);
        applyColorcross(cross.variables, im);
        // The phase itself goes in as the third argument, so this grain changes with the variation
        // even where the two cosines come out alike.
        run(ImageModNoise(A * term(25.0f, 10.0f, 0.033740705144660564, x),
                          term(22.0f, 5.0f, 0.044673449142009804, x), x),
            im, ctx);
        return;
    }
    const float y = static_cast<float>(static_cast<double>(V) + 210.53);
    if (version == 2) {
        run(ImageModLuminanceContrast(1.0f + 0.513661f * A, 46.68033f), im, ctx);
        run(ImageModRGBCombinedCurve(curve("0.000000 0.152174 0.373913 0.271740 1.000000 1.000000"), A), im, ctx);
        ColorRGBA c = rgba(136.41609f, 92.0903f, 53.848454f);
        // Sets the saturation outright, between 0.5 and 1, instead of scaling the old one. The hue
        // is then read back from the changed colour and moved by up to 15 degrees. A plays no part
        // in the colour, only in how strongly it is applied.
        setSaturation(c, term(0.75f, 0.25f, 0.11309733258394378, y, 0.468f));
        float h, s, v;
        rgbToHsv(&h, &s, &v, c.r, c.g, c.b);
        setHue(c, h + term(0.0, 15.0f, 0.14451325913394378, y, 0.711f));
        run(ImageModColorizeCurve(curve("0.000000 1.000000 0.666000 0.475824 1.000000 0.390110"), c, 2, A), im, ctx);
        run(ImageModNoise(A * term(17.5f, 17.5f, 0.09424777965, y, 0.537f), 9.266f, 0.0f), im, ctx);
        return;
    }
    // A is already inside the ramp, so the grain is not multiplied by it again. The amounts tested
    // below give 17 at A = 1, 7.1 at 0.55, and 0 at 0.2, where the ramp is at -0.6.
    float g = -5.0f + 22.0f * A;
    g = g < 0.0f ? 0.0f : (g > 17.0f ? 17.0f : g);
    ImageModNoise grain(g, 13.0f, 0.0f);
    grain.version = 1;
    grain.apply(im, ctx);
    run(ImageModLuminanceContrast(1.0f + 0.40999997f * A, term(80.0f, 50.0f, 0.23247785946605626, y)), im, ctx);
    run(ImageModColorCorrector(rgba(96.97183f, 60.338024f, 0.0f), rgba(255.0f, 250.8264f, 209.75806f),
                               rgba(209.75806f, 234.46584f, 255.0f), A),
        im, ctx);
    // Straight lines for the first three curves leave the fourth as the one that changes the
    // picture.
    const Curve identity = Curve::fromText(GrowString("0 0 1 1"));
    run(ImageModRGBCurves(identity, identity, identity,
                          curve("0.000000 0.122449 0.176020 0.209184 0.438775 0.448980 0.709184 0.755102 "
                                "1.000000 1.000000"),
                          A),
        im, ctx);
    // One cosine drives both gamma and saturation, so they rise and fall together: k = 1 gives 1.3
    // and 0.84, k = -1 gives 0.7 and 0.5. It stays in double until each sum is rounded.
    const double k = std::cos(0.15079645343211248 * static_cast<double>(y) + 1.5);
    const float gamma = static_cast<float>(0.9999999701976776 + 0.29999998f * k);
    run(ImageModGammaLegacy(1.0f + A * (gamma - 1.0f)), im, ctx);
    // Deliberately without A: this step takes colour away even at amount 0, unlike the gamma
    // above, which then becomes 1.
    run(ImageModSaturation(1, static_cast<float>(0.6699999868869781 + 0.16999999f * k)), im, ctx);
}

// ---------------------------------------------------------------------------------------------
// 1962 and 1958

void look1962(int version, FlexImage<float>* im, const TileContext* ctx, float A, float V) {
    if (version == 4) {
        const float x = static_cast<float>(static_cast<double>(V) - 333.33);
        // k (0.55 to 1) and c (16 to 26) feed both the blur and the grain, so changing either
        // constant moves two steps.
        const float k = term(0.7750000059604645, 0.225f, 0.044673449142009804, x);
        const float c = term(21.0f, 5.0f, 0.033740705144660564, x);
        ImageModColorcross cross(A, x);
        applyColorcross(cross.variables, im);
        run(ImageModSaturation(1, 1.0f - A), im, ctx);
        // Multiplied in double in this grouping and rounded once. At V = 0, k = 0.621001 and c =
        // 22.242903 give 0.621001 * 22.242903 * 1.2 = 16.5754 for A = 1.
        const float blur = static_cast<float>(static_cast<double>(A) *
                                              (static_cast<double>(k) * (static_cast<double>(c) * 1.2)));
        run(ImageModBlur(blur, 100.0f), im, ctx);
        run(ImageModNoise(A * (k * 45.0f), c, 0.0f), im, ctx);
        run(ImageModContrast(1.0f + A * (term(1.5f, 0.049999952f, 0.06000441866188033, x) - 1.0f), 84.0f), im, ctx);
        return;
    }
    const float y = static_cast<float>(static_cast<double>(V) + 503.32);
    if (version == 2 || version == 3) {
        ImageModMono mono(A, y);
        // Mono runs as its second version in both of these chains, whatever version the look
        // itself has.
        mono.version = 2;
        applyMono(mono, im);
        run(ImageModContrast(1.0f + A * (term(1.725f, 0.125f, 0.033740705144660564, y, 0.537f) - 1.0f), 90.0f), im,
            ctx);
        Curve tone = curve("0.000000 0.082609 0.278261 0.156522 0.500000 0.493478 1.000000 1.000000");
        // Replaces the 0.082609 of the text with a value between 0.01 and 0.156522. update() must
        // follow, or the curve's table would still hold the old point.
        tone.points.theArray[0].y = term(0.08326099999248981, 0.073261f, 0.08105308810215503, y, 1.29f);
        tone.update();
        run(ImageModRGBCombinedCurve(tone, A), im, ctx);
        // s, from 8 to 24, is passed on directly and again as 200 s, so the third argument runs
        // from 1600 to 4800.
        const float s = term(16.0f, 8.0f, 0.044673449142009804, y, 0.711f);
        ImageModNoise grain(A * term(57.5f, 20.5f, 0.058810613842467635, y, 0.468f), s, 200.0f * s);
        // The one difference between versions 2 and 3.
        grain.version = version == 3 ? 4 : 2;
        grain.apply(im, ctx);
        return;
    }
    // The oldest chain, also taken by unknown versions: the contrast factor runs from 1.5 to 1.87
    // at full amount, about a centre between 40 and 110.
    run(ImageModContrast(1.0f + A * (term(1.6850000023841858, 0.185f, 0.13194688551788755, y, 1.2f) - 1.0f),
                         term(75.0f, 35.0f, 0.10681415326605624, y, 2.2f)),
        im, ctx);
    run(ImageModSaturation(1, 1.0f - A), im, ctx);
    run(ImageModLuminanceCurve(curve("0.000000 0.081633 1.000000 1.000000"), A), im, ctx);
    ImageModNoise grain(A * term(22.0f, 8.0f, 0.19477873861788755, y, 2.8f), 13.0f, 0.0f);
    grain.version = 1;
    grain.apply(im, ctx);
}

void look1958(int version, FlexImage<float>* im, const TileContext* ctx, float A, float V) {
    const float x = static_cast<float>(2.0 * static_cast<double>(V) + 607.92);
    Curve luma = curve("0.000000 0.152174 0.143478 0.241304 0.208696 0.465217 1.000000 0.756522 1.000000 1.000000");
    // Added to the point's own height, where 1962 replaces it: 0.241304 + 0.06 with a swing of
    // 0.15 gives 0.151304 to 0.451304.
    luma.points.theArray[1].y = luma.points.theArray[1].y + term(0.060000002f, 0.15f, 0.033740705144660564, x);
    luma.update();
    run(ImageModLuminanceCurve(luma, A), im, ctx);
    run(ImageModColorizeCurve(curve("0.000000 0.556522 0.360870 0.621739 0.680435 0.389130 1.000000 0.347826"),
                              hueMoved(rgba(255.0f, 0.0f, 204.0f), term(0.0, 20.0f, 0.06000441866188033, x)), 0, A),
        im, ctx);
    // The factor is fixed for a given A; the centre is what moves with the variation, between
    // 65.337 and 225.337.
    run(ImageModLuminanceContrast(1.0f + 0.16597903f * A, term(0.0, 80.0f, 0.08105308810215503, x) + 145.337f), im,
        ctx);
    // Both terms are offsets from the neutral 1, so at A = 1 the saturation lies between 0.71266
    // and 0.91266 and this step always lowers it for A above 0.
    run(ImageModSaturation(1, 1.0f + A * (term(0.0, 0.1f, 0.07037167577160564, x) - 0.18734002f)), im, ctx);
    // Versions share everything up to here; version 2 adds this blur as its last step.
    if (version == 2)
        run(ImageModBlur(A * term(20.0f, 5.0f, 0.09525309133691824, x), term(65.0f, 15.0f, 0.088027427631207, x)),
            im, ctx);
}

struct Row {
    const char* name;
    // Returns a new object that the caller owns; the test puts it straight into a unique_ptr.
    std::function<ImageMod*(int)> make;
    std::vector<int> versions;  // every chain, and a version the look does not know
    std::function<void(int, FlexImage<float>*, const TileContext*, float, float)> chain;
};

}  // namespace

TEST(LookChains, EveryChainOfTheComplexLooksFollowsItsRecipe) {
    // The last version in each row is one the look does not know, and the recipe functions send it
    // to their fallback chain, as the look must.
    const std::vector<Row> rows = {
        {"Italiano", [](int v) { return new ImageModItaliano(v); }, {2, 1, 3}, italiano},
        {"1983", [](int v) { return new ImageMod1983(v); }, {3, 2, 1, 4}, look1983},
        {"1974", [](int v) { return new ImageMod1974(v); }, {3, 2, 1, 4}, look1974},
        {"1962", [](int v) { return new ImageMod1962(v); }, {4, 3, 2, 1, 5}, look1962},
        {"1958", [](int v) { return new ImageMod1958(v); }, {2, 1, 3}, look1958},
    };
    // A picture with every tone, primaries and greys; a tile of a larger picture so that the
    // position-dependent steps (grain, vignette, blur radius) see a context.
    TileContext context = testsupport::tileContext(900, 700, 100, 60);
    // 19 versions, 3 amounts, 3 variations and 2 contexts make 342 comparisons. The amount 0.2
    // lies below the point where 1974's older grain starts, and -2222 takes the phases far below
    // zero.
    for (const Row& row : rows)
        for (int version : row.versions)
            for (float a : {1.0f, 0.55f, 0.2f})
                for (float v : {0.0f, 37.5f, -2222.0f}) {
                    SCOPED_TRACE(std::string(row.name) + " version " + std::to_string(version) + " A " +
                                 std::to_string(a) + " V " + std::to_string(v));
                    std::unique_ptr<ImageMod> look(row.make(version));
                    // Variable 0 is the amount and variable 1 the variation; the recipe below gets
                    // the same two numbers as plain arguments.
                    look->variables.theArray[0]->value = a;
                    look->variables.theArray[1]->value = v;
                    // One look object serves both passes, so a look that kept state from its first
                    // apply would fail the second.
                    for (const TileContext* ctx : std::vector<const TileContext*>{nullptr, &context}) {
                        FlexImage<float> actual, expected;
                        looktest::fillLookTile(actual, 64, 48);
                        // Copied before the look runs, because both sides work in place and have
                        // to start from the same samples.
                        copyImage(expected, actual, true);
                        look->apply(&actual, ctx);
                        row.chain(version, &expected, ctx, a, v);
                        float worst = 0.0f;
                        size_t at = 0;
                        for (size_t i = 0; i < actual.sampleCount(); i++)
                            if (!(std::fabs(actual.data[i] - expected.data[i]) <= worst)) {
                                worst = std::fabs(actual.data[i] - expected.data[i]);
                                at = i;
                            }
                        // The limit is absolute, on samples that run to 255, and leaves room for
                        // rounding where the two sides group their arithmetic differently.
                        EXPECT_LE(worst, 1e-3f) << (ctx ? "tile" : "whole picture") << ", sample " << at << ": "
                                                << actual.data[at] << " against " << expected.data[at];
                    }
                }
}
