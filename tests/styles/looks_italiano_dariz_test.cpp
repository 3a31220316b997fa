// Italiano and Dariz: the phases and step amounts of the worked examples, which versions share a
// chain, Italiano's full desaturation at A = 1, Dariz's channel-swap colours.
#include <gtest/gtest.h>

#include "looks_versioned_support.h"
#include "styles/ItalianoDariz.h"
#include "styles/MonoColorcross.h"

TEST(Italiano, PhaseAndBlurAtVariationZero) {
    EXPECT_EQ(italianoPhase(0.0f), -124.67f);
    EXPECT_NEAR(italianoBlurAmount(italianoPhase(0.0f)), 16.82313f, 2e-5);
}

TEST(Italiano, VersionsOtherThanTwoRunTheChainWithoutBlur) {
    ImageModItaliano italiano(2);
    for (float v : {0.0f, 37.5f, -4000.0f}) {
        lookcheck::expectSameForVersions(italiano, 1, 3, 1.0f, v);
        lookcheck::expectSameForVersions(italiano, 1, 0, 0.5f, v);
        lookcheck::expectDifferentForVersions(italiano, 1, 2, 1.0f, v);
    }
}

TEST(Italiano, FullAmountGreysBeforeTheChannelCurvesColour) {
    // At A = 1 the desaturation leaves only each pixel's luma, so a coloured tile and the grey
    // tile of the same luma come out alike; the colour of the result comes from the channel
    // curves and the final saturation. (The older chain's first-generation grain bends each
    // channel on its own before the desaturation, so this is a property of version 2.)
    ImageModItaliano italiano(2);
    FlexImage<float> colour, grey;
    colour.resize(8, 8, 3);
    grey.resize(8, 8, 3);
    for (int i = 0; i < 64; i++) {
        float* c = colour.data + i * 3;
        c[0] = 200.0f;
        c[1] = 90.0f;
        c[2] = 30.0f;
        const float luma = 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
        for (int k = 0; k < 3; k++) grey.data[i * 3 + k] = luma;
    }
    italiano.apply(&colour, nullptr);
    italiano.apply(&grey, nullptr);
    EXPECT_LT(lookcheck::largestDifference(lookcheck::samplesOf(colour), lookcheck::samplesOf(grey)),
              0.01f);
    // Not grey: the curves give it its coffee colour.
    EXPECT_GT(colour.data[0] - colour.data[2], 2.0f);
}

TEST(Dariz, PhaseAndRadialBlurAtVariationZero) {
    EXPECT_EQ(darizPhase(0.0f), 266.81f);
    // 0.33372271 in the worked example, one unit in the last place from the double-precision
    // cosine term.
    const float r = darizRadialAmount(darizPhase(0.0f));
    EXPECT_NEAR(r, 0.33372271f, 1e-7);
    EXPECT_NEAR(r * 45.0f, 15.017522f, 5e-6);
}

TEST(Dariz, SwapColoursFollowTheAmount) {
    ColorRGBA colors[3];
    darizSwapColors(1.0f, colors);
    const float full[3][3] = {{181.71553f, 52.205475f, 42.400295f},
                              {38.2043f, 156.290329f, 67.985504f},
                              {52.553768f, 70.184723f, 189.193558f}};
    for (int k = 0; k < 3; k++) {
        EXPECT_FLOAT_EQ(colors[k].r, full[k][0]) << k;
        EXPECT_FLOAT_EQ(colors[k].g, full[k][1]) << k;
        EXPECT_FLOAT_EQ(colors[k].b, full[k][2]) << k;
        EXPECT_EQ(colors[k].a, 255.0f);
    }
    // Near A = 0 the colours approach pure red, green and blue.
    darizSwapColors(1e-6f, colors);
    const float pure[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(colors[k].r, pure[k][0], 1e-3);
        EXPECT_NEAR(colors[k].g, pure[k][1], 1e-3);
        EXPECT_NEAR(colors[k].b, pure[k][2], 1e-3);
    }
}

TEST(Dariz, VersionsOtherThanTwoSkipTheRadialBlur) {
    ImageModDariz dariz(2);
    for (float v : {0.0f, 37.5f, -4000.0f}) {
        lookcheck::expectSameForVersions(dariz, 1, 3, 1.0f, v);
        lookcheck::expectSameForVersions(dariz, 1, 0, 0.5f, v);
    }
    // The radial blur leaves the centre sharp and softens the edges: on a picture of fine
    // detail versions 1 and 2 agree near the centre and differ toward the corners.
    const int w = 120, h = 80;
    auto blurred = lookcheck::applied(dariz, 2, 1.0f, 0.0f, w, h);
    auto sharp = lookcheck::applied(dariz, 1, 1.0f, 0.0f, w, h);
    auto at = [&](const lookcheck::Samples& s, int x, int y, int c) { return s[(y * w + x) * 3 + c]; };
    float centre = 0.0f, corner = 0.0f;
    for (int c = 0; c < 3; c++) {
        centre = std::max(centre, std::fabs(at(blurred, w / 2, h / 2, c) - at(sharp, w / 2, h / 2, c)));
        corner = std::max(corner, std::fabs(at(blurred, 3, 3, c) - at(sharp, 3, 3, c)));
    }
    EXPECT_LT(centre, 0.01f);
    EXPECT_GT(corner, 0.5f);
}

namespace {

// Dariz on one pixel, written out from the adjustments' formulas: the radial blur and the
// vignette leave the centre of the picture alone, so a 1 x 1 picture goes through contrast,
// luminance curve, channel swap, tone curve, cross colour and contrast only.
float oracleLookup(const Curve& curve, float s) {
    const float x = s * 0.003921569f;
    const float p = !(x >= 0.0f) ? 0.0f : x > 1.0f ? 255.0f : x * 255.0f;
    const int i = p < 254.0f ? static_cast<int>(p) : 254;
    const float* t = curve.table.theArray;
    return t[i] * (static_cast<float>(i + 1) - p) + t[i + 1] * (p - static_cast<float>(i));
}

float oracleBlend(const Curve& curve, float amount, float v) {
    return static_cast<float>(static_cast<double>(amount * 255.0f * oracleLookup(curve, v)) +
                              (1.0 - static_cast<double>(amount)) * static_cast<double>(v));
}

void oracleContrast(float* rgb, float amount, float center) {
    if (amount == 1.0f) return;
    const float p = amount < 1.0f ? amount : 1.0f / (2.0f - amount);
    for (int k = 0; k < 3; k++) {
        const float v = rgb[k];
        rgb[k] = v > center
                     ? 255.0f - (255.0f - center) * std::pow((255.0f - v) / (255.0f - center), p)
                     : center * std::pow(v / center, p);
    }
}

void oracleDariz(float* rgb, float a, float v) {
    const float x = static_cast<float>(static_cast<double>(v) + 266.81);
    const float c1 = static_cast<float>(1.025f + 0.27499998f * std::cos(0.14765484879288754 * x + 2.0f));
    oracleContrast(rgb, 1.0f + a * (c1 - 1.0f), 90.0f);

    // Luminance curve.
    const Curve luma = Curve::fromText(GrowString(
        "0.000000 0.091216 0.179054 0.162162 0.324324 0.358108 0.733108 0.574324 1.000000 1.000000"));
    const float l = static_cast<float>(0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]);
    const float n = static_cast<float>(static_cast<double>(oracleLookup(luma, l) * 255.0f * a) +
                                       static_cast<double>(1.0f - a) * static_cast<double>(l));
    if (l == 0.0f || l == 255.0f) {
        rgb[0] = rgb[1] = rgb[2] = n;
    } else if (l >= n) {
        const float down = (l - n) / l;
        for (int k = 0; k < 3; k++) rgb[k] = rgb[k] - rgb[k] * down;
    } else {
        const float up = (n - l) / (255.0f - l);
        for (int k = 0; k < 3; k++) rgb[k] = rgb[k] + up * (255.0f - rgb[k]);
    }

    // Channel swap: each input primary becomes its colour, scaled so white stays in range.
    const double ad = a;
    const float red[3] = {static_cast<float>((1.0 - ad) * 255.0 + 181.71553 * ad),
                          static_cast<float>(52.205475 * ad), static_cast<float>(42.400295 * ad)};
    const float green[3] = {static_cast<float>(38.2043 * ad),
                            static_cast<float>((1.0 - ad) * 255.0 + 156.290329 * ad),
                            static_cast<float>(67.985504 * ad)};
    const float blue[3] = {static_cast<float>(52.553768 * ad), static_cast<float>(70.184723 * ad),
                           static_cast<float>((1.0 - ad) * 255.0 + 189.193558 * ad)};
    float t = 1e30f;
    for (int k = 0; k < 3; k++) t = std::min(t, 255.0f / (red[k] + green[k] + blue[k]));
    const float r = rgb[0] * (1.0f / 255.0f), g = rgb[1] * (1.0f / 255.0f), b = rgb[2] * (1.0f / 255.0f);
    for (int k = 0; k < 3; k++)
        rgb[k] = std::clamp((t * green[k]) * g + (t * red[k]) * r + (t * blue[k]) * b, 0.0f, 255.0f);

    // Tone curve on every channel.
    const Curve tone = Curve::fromText(GrowString(
        "0.000000 0.125628 0.163317 0.145729 0.332915 0.560301 0.563442 0.853015 1.000000 1.000000"));
    for (int k = 0; k < 3; k++) rgb[k] = oracleBlend(tone, a, rgb[k]);

    // A touch of cross colour.
    Curve cross[3];
    colorcrossCurves(x + 13670.0f, cross);
    const float crossAmount = static_cast<float>(0.121 * ad);
    for (int k = 0; k < 3; k++) rgb[k] = oracleBlend(cross[k], crossAmount, rgb[k]);

    const float c2 = static_cast<float>(1.0449999868869781 +
                                        0.10499999f * std::cos(0.08482300318302813 * x + 2.8f));
    oracleContrast(rgb, 1.0f + a * (c2 - 1.0f), 127.0f);
}

}  // namespace

TEST(Dariz, OnePixelAgainstTheStepFormulas) {
    const float pixels[][3] = {{200, 90, 30}, {12, 140, 230}, {128, 128, 128}, {250, 250, 240},
                               {0, 0, 0},     {255, 0, 0},    {60, 200, 90}};
    for (int version : {2, 1})
        for (float a : {1.0f, 0.6f, 0.15f})
            for (float v : {0.0f, 37.5f, -2222.0f})
                for (const auto& p : pixels) {
                    ImageModDariz dariz(version);
                    dariz.variables.theArray[0]->value = a;
                    dariz.variables.theArray[1]->value = v;
                    FlexImage<float> tile;
                    tile.resize(1, 1, 3);
                    float expected[3];
                    for (int k = 0; k < 3; k++) tile.data[k] = expected[k] = p[k];
                    dariz.apply(&tile, nullptr);
                    oracleDariz(expected, a, v);
                    for (int k = 0; k < 3; k++)
                        EXPECT_NEAR(tile.data[k], expected[k], 2e-3f)
                            << "version " << version << " A " << a << " V " << v << " pixel "
                            << p[0] << " " << p[1] << " " << p[2] << " channel " << k;
                }
}
