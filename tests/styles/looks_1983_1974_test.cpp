// 1983 and 1974: the phases and blur amounts of the worked examples, which versions share a
// chain, 1983's split-tone colours and older grain, 1974's colouring colour and older grain.
#include <gtest/gtest.h>

#include "looks_versioned_support.h"
#include "styles/Look1974.h"
#include "styles/Look1983.h"

TEST(Look1983, PhaseAndBlurAtVariationZero) {
    EXPECT_EQ(look1983Phase(0.0f), -16.0f);
    // Takes the phase, not the remix value: 18.5 + 4.5 cos(0.0337407 * -16) = 18.5 + 4.5 *
    // 0.857785 = 22.360033.
    EXPECT_NEAR(look1983BlurAmount(-16.0f), 22.360033f, 2e-5);
}

TEST(Look1983, VersionsAndTheirChains) {
    ImageMod1983 look(3);
    for (float v : {0.0f, 37.5f, -3000.0f}) {
        // Versions 2 and 3 share the chain; only 3 blurs.
        lookcheck::expectDifferentForVersions(look, 2, 3, 1.0f, v);
        // Versions 1, 4 and any other value run the older chain.
        lookcheck::expectSameForVersions(look, 1, 4, 1.0f, v);
        lookcheck::expectSameForVersions(look, 1, 7, 0.5f, v);
        // Agreement among 1, 4 and 7 would also hold if they ran the newer chain, so one
        // comparison across the two chains is needed.
        lookcheck::expectDifferentForVersions(look, 1, 2, 1.0f, v);
    }
}

TEST(Look1983, SplitToneColoursTurnAtMostTenDegrees) {
    ColorRGBA fixedDark, fixedLight;
    // With the flag false the phase has no effect, so 0 serves as well as another value. These two
    // colours are the centres from which the turns below are measured.
    look1983SplitToneColors(0.0f, false, &fixedDark, &fixedLight);
    EXPECT_EQ(fixedDark.r, 130.8261f);
    EXPECT_EQ(fixedLight.g, 255.0f);
    float darkS, darkV, lightS, lightV;
    const float darkHue = lookcheck::hueOf(fixedDark, &darkS, &darkV);
    const float lightHue = lookcheck::hueOf(fixedLight, &lightS, &lightV);
    float widest = 0.0f;
    for (float v : lookcheck::remixSweep()) {
        const float x = look1983Phase(v);
        ColorRGBA dark, light, olderDark, olderLight;
        look1983SplitToneColors(x, true, &dark, &light);
        float s, value;
        // Fills s and value for the dark colour, which the two checks below compare with the fixed
        // colour: a turn may move the hue but not the saturation or value.
        const float dh = lookcheck::hueDistance(lookcheck::hueOf(dark, &s, &value), darkHue);
        EXPECT_LE(dh, 10.0f + 1e-3f) << v;
        EXPECT_NEAR(s, darkS, 1e-4);
        EXPECT_NEAR(value, darkV, 1e-4);
        EXPECT_LE(lookcheck::hueDistance(lookcheck::hueOf(light), lightHue), 10.0f + 1e-3f) << v;
        widest = std::max(widest, dh);
        // The older chain's colours never change.
        look1983SplitToneColors(x, false, &olderDark, &olderLight);
        EXPECT_EQ(olderDark.b, fixedDark.b);
        EXPECT_EQ(olderLight.b, fixedLight.b);
    }
    // The upper bounds alone would pass for a colour that stood still, so the sweep must also come
    // within one degree of the full turn of 10.
    EXPECT_GT(widest, 9.0f);
}

TEST(Look1983, OlderGrainNeverExceedsEighteen) {
    bool sawLimit = false;
    for (float v : lookcheck::remixSweep()) {
        const float x = look1983Phase(v);
        // Before clamping, the cosine swings the grain from 0 to 28, so the limit of 18 applies
        // once the cosine reaches 4/14.
        const double term = 14.0 + 14.0 * std::cos(0.1884955593 * x + 3.0);
        const float g = look1983OlderGrain(x);
        EXPECT_GE(g, 0.0f);
        EXPECT_LE(g, 18.0f);
        if (term >= 18.0) {
            // The limit is a constant, so equality is exact here; the other branch has to allow
            // for float rounding.
            EXPECT_EQ(g, 18.0f) << v;
            sawLimit = true;
        } else {
            EXPECT_NEAR(g, term, 1e-4) << v;
        }
    }
    EXPECT_TRUE(sawLimit);
}

TEST(Look1974, BlurAtVariationZero) {
    // 1464 is the phase at variation 0: 12.5 + 7.5 cos(0.0294053 * 1464) = 12.5 + 7.5 * 0.595485 =
    // 16.9661.
    EXPECT_NEAR(look1974BlurAmount(1464.0f), 16.966133f, 2e-5);
}

TEST(Look1974, EachVersionHasItsChain) {
    ImageMod1974 look(3);
    for (float v : {0.0f, 37.5f, -3000.0f}) {
        lookcheck::expectDifferentForVersions(look, 3, 2, 1.0f, v);
        lookcheck::expectDifferentForVersions(look, 2, 1, 1.0f, v);
        // That 3 differs from 2 and 2 from 1 does not rule out 3 equalling 1, so the third pair is
        // compared too.
        lookcheck::expectDifferentForVersions(look, 3, 1, 1.0f, v);
        lookcheck::expectSameForVersions(look, 1, 4, 0.7f, v);
        lookcheck::expectSameForVersions(look, 1, 0, 1.0f, v);
    }
}

TEST(Look1974, OlderChainDesaturatesAtAnyAmount) {
    // The older chain's grain starts above A = 5/22 and reaches 17 at A = 1.
    EXPECT_EQ(look1974OlderGrain(0.0f), 0.0f);
    // The ramp is -5 + 22 A: 0.2 gives -0.6, held at 0, while 0.25 below gives 0.5.
    EXPECT_EQ(look1974OlderGrain(0.2f), 0.0f);
    EXPECT_EQ(look1974OlderGrain(5.0f / 22.0f), 0.0f);
    EXPECT_GT(look1974OlderGrain(0.25f), 0.0f);
    EXPECT_EQ(look1974OlderGrain(1.0f), 17.0f);
    // Its final saturation is not scaled by A: even a tiny Amount takes colour away.
    ImageMod1974 look(1);
    FlexImage<float> tile;
    tile.resize(4, 4, 3);
    for (int i = 0; i < 16; i++) {
        tile.data[i * 3] = 220.0f;
        tile.data[i * 3 + 1] = 60.0f;
        tile.data[i * 3 + 2] = 40.0f;
    }
    // Variable 0 is the Amount. At 0.001 the grain ramp is still held at 0, so no noise disturbs
    // the colour check.
    look.variables.theArray[0]->value = 0.001f;
    look.apply(&tile, nullptr);
    // Red minus blue starts at 180. The last saturation factor lies between 0.5 and 0.84, so the
    // spread has to drop below 162 even with A near 0.
    EXPECT_LT(tile.data[0] - tile.data[2], 0.9f * 180.0f);
}

TEST(Look1974, VersionTwoColouringColour) {
    const ColorRGBA base = makeColor(136.41609f, 92.0903f, 53.848454f, 255.0f);
    float baseS, baseV;
    const float baseHue = lookcheck::hueOf(base, &baseS, &baseV);
    float lowest = 1.0f, highest = 0.0f;
    for (float v : lookcheck::remixSweep()) {
        const float y = static_cast<float>(static_cast<double>(v) + 210.53);
        float s, value;
        const float h = lookcheck::hueOf(look1974Coloring(y), &s, &value);
        EXPECT_NEAR(value, baseV, 1e-5) << v;
        EXPECT_GE(s, 0.5f - 1e-5f);
        EXPECT_LE(s, 1.0f + 1e-5f);
        EXPECT_LE(lookcheck::hueDistance(h, baseHue), 15.0f + 1e-3f) << v;
        lowest = std::min(lowest, s);
        highest = std::max(highest, s);
    }
    // The saturation follows 0.75 + 0.25 cos, so a sweep that covers the cosine has to come close
    // to both 0.5 and 1.
    EXPECT_LT(lowest, 0.51f);
    EXPECT_GT(highest, 0.99f);
}
