// The edges of the colour range over the whole catalogue: every look and every adjustment, every
// version, on neutral pictures (white, black, grey ramps), pure primaries and the same pictures
// one step outside 0..255 (as a blend's kept part leaves them for the next step), at reduced and
// full strengths and several remix values. No mod may leave a sample that is not a number, and on
// a neutral picture no bright sample may be written back as 0.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AdjustmentCases.h"
#include "SampleChecks.h"
#include "catalogue/ModCatalogue.h"
#include "engine/ImageMod.h"
#include "adjustments/ContrastSaturation.h"
#include "adjustments/ExposureAdjustments.h"
#include "styles/ItalianoDariz.h"
#include "styles/MonoColorcross.h"

namespace {

struct Picture {
    const char* name;
    bool neutral;
    std::function<void(int x, int y, int width, float* rgb)> fill;
};

const std::vector<Picture>& pictures() {
    static const float kAboveWhite = std::nextafter(255.0f, 300.0f);
    static const float kBelowBlack = -std::nextafter(0.0f, 1.0f) * 4096.0f;  // about -6e-42
    static const std::vector<Picture> list = {
        {"white", true, [](int, int, int, float* p) { p[0] = p[1] = p[2] = 255.0f; }},
        {"black", true, [](int, int, int, float* p) { p[0] = p[1] = p[2] = 0.0f; }},
        {"grey ramp", true,
         [](int x, int, int w, float* p) { p[0] = p[1] = p[2] = static_cast<float>((x * 255) / (w - 1)); }},
        {"grey steps", true,
         [](int x, int y, int, float* p) { p[0] = p[1] = p[2] = static_cast<float>(((x + 3 * y) * 17) % 256); }},
        {"white above 255", true, [](int, int, int, float* p) { p[0] = p[1] = p[2] = kAboveWhite; }},
        {"white, blue above 255", true,
         [](int, int, int, float* p) { p[0] = p[1] = 255.0f; p[2] = kAboveWhite; }},
        {"black below 0", true, [](int, int, int, float* p) { p[0] = p[1] = p[2] = kBelowBlack; }},
        {"red", false, [](int, int, int, float* p) { p[0] = 255.0f; p[1] = p[2] = 0.0f; }},
        {"green", false, [](int, int, int, float* p) { p[1] = 255.0f; p[0] = p[2] = 0.0f; }},
        {"blue", false, [](int, int, int, float* p) { p[2] = 255.0f; p[0] = p[1] = 0.0f; }},
        {"primaries above 255", false,
         [](int x, int, int, float* p) {
             p[0] = p[1] = p[2] = 0.0f;
             p[x % 3] = 300.0f;
             p[(x + 1) % 3] = -20.0f;
         }},
    };
    return list;
}

void fill(FlexImage<float>& image, const Picture& picture, int width, int height) {
    image.resize(width, height, 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            picture.fill(x, y, width, image.data + (static_cast<size_t>(y) * width + x) * 3);
}

using testsupport::toByte;

// The first fault of one apply, or an empty text. checkBright: a sample above 200 may not be
// written back as 0 (a neutral picture at a reduced strength).
std::string faultOf(const FlexImage<float>& before, const FlexImage<float>& after, bool checkBright) {
    for (size_t i = 0; i < after.sampleCount(); i++) {
        const int pixel = static_cast<int>(i / 3);
        const std::string where = " at (" + std::to_string(pixel % after.width) + ", " +
                                  std::to_string(pixel / after.width) + ") channel " +
                                  std::to_string(i % 3);
        if (std::isnan(after.data[i])) return "NaN" + where;
        if (checkBright && before.data[i] > 200.0f && toByte(after.data[i]) == 0)
            return "sample " + std::to_string(before.data[i]) + " became " +
                   std::to_string(after.data[i]) + where;
    }
    return "";
}

struct Setting {
    int version;
    float amount;
    float variation;
};

// Every setting a mod is tried with: versions 1 to 5 (every generation of every class, and one it
// does not know); for a look Amounts 0.3, 0.55, 0.8 and 1 and several Variations, for an
// adjustment with a strength variable those Amounts and the strength mirrored around 1 (the
// neutral value of the multiplying strengths).
std::vector<Setting> settingsOf(ImageMod& mod) {
    const std::vector<float> amounts = {0.3f, 0.55f, 0.8f, 1.0f};
    std::vector<Setting> out;
    for (int version = 1; version <= 5; version++) {
        if (mod.getModKind() == kModLook) {
            for (float a : amounts)
                for (float v : {0.0f, 12.5f, 37.5f, -4321.25f, 99.0f, 250.75f})
                    out.push_back({version, a, v});
        } else if (mod.getAmountVariable() != nullptr) {
            for (float a : amounts) {
                out.push_back({version, a, 0.0f});
                out.push_back({version, 2.0f - a, 0.0f});
            }
        } else {
            out.push_back({version, NAN, 0.0f});
        }
    }
    return out;
}

std::unique_ptr<ImageMod> configured(const ImageMod& prototype, const Setting& s) {
    std::unique_ptr<ImageMod> mod(cloneMod(prototype));
    mod->version = s.version;
    if (mod->getModKind() == kModLook) {
        mod->variables.theArray[0]->value = s.amount;
        mod->variables.theArray[1]->value = s.variation;
    } else if (ImageModVariable* amount = mod->getAmountVariable(); amount && !std::isnan(s.amount)) {
        float a = s.amount;
        if (amount->clampMin && a < amount->min) a = amount->min;
        if (amount->clampMax && a > amount->max) a = amount->max;
        amount->value = a;
    }
    return mod;
}

std::vector<const ImageMod*> looksAndAdjustments() {
    std::vector<const ImageMod*> out;
    const GrowArray<ImageMod*>& all = allModPrototypes();
    for (int i = 0; i < all.numThings; i++)
        if (all.theArray[i]->getModKind() != kModBorder) out.push_back(all.theArray[i]);
    return out;
}

}  // namespace

TEST(CatalogueEdges, NoModTurnsASampleIntoNaNOrABrightNeutralSampleBlack) {
    const std::vector<const ImageMod*> mods = looksAndAdjustments();
    ASSERT_GE(mods.size(), 61u);
    int faults = 0;
    for (const ImageMod* prototype : mods) {
        std::unique_ptr<ImageMod> probe(cloneMod(*prototype));
        for (const Setting& s : settingsOf(*probe)) {
            std::unique_ptr<ImageMod> mod = configured(*prototype, s);
            for (const Picture& picture : pictures()) {
                FlexImage<float> before, after;
                fill(before, picture, 41, 31);
                copyImage(after, before, true);
                mod->apply(&after, nullptr);
                const std::string fault = faultOf(before, after, picture.neutral && s.amount < 1.0f);
                if (!fault.empty() && ++faults <= 40)
                    ADD_FAILURE() << prototype->typeName.c_str() << " version " << s.version
                                  << " amount " << s.amount << " variation " << s.variation
                                  << " on " << picture.name << ": " << fault;
            }
        }
    }
    EXPECT_EQ(faults, 0);
}

// The picture a new user tried: pure white, 1200 x 900, Dariz at Amount 0.8 and Variation 12.5.
// Its middle is the colour of its surroundings, and no sample anywhere, at any of these
// strengths, is written back as 0.
TEST(CatalogueEdges, DarizKeepsAWhitePictureWhiteAtEveryStrength) {
    struct Row {
        float amount, variation;
    };
    for (const Row& row : {Row{0.8f, 12.5f}, Row{0.8f, 0.0f}, Row{0.3f, 12.5f}, Row{0.55f, -31.0f},
                           Row{1.0f, 12.5f}}) {
        SCOPED_TRACE("Amount " + std::to_string(row.amount) + " Variation " +
                     std::to_string(row.variation));
        ImageModDariz dariz(2);
        dariz.variables.theArray[0]->value = row.amount;
        dariz.variables.theArray[1]->value = row.variation;
        FlexImage<float> image;
        image.resize(1200, 900, 3);
        for (size_t i = 0; i < image.sampleCount(); i++) image.data[i] = 255.0f;
        dariz.apply(&image, nullptr);
        int zeros = 0;
        for (size_t i = 0; i < image.sampleCount(); i++)
            if (toByte(image.data[i]) == 0) zeros++;
        EXPECT_EQ(zeros, 0);
        if (row.amount == 0.8f && row.variation == 12.5f) {
            const float* middle = image.data + (static_cast<size_t>(450) * 1200 + 600) * 3;
            EXPECT_EQ(toByte(middle[0]), 247);
            EXPECT_EQ(toByte(middle[1]), 249);
            EXPECT_EQ(toByte(middle[2]), 255);
        }
    }
}

// The power kernels give a sample outside their domain the value they give at its nearest edge:
// a grey of 255.00002 or 300 comes out as a grey of 255 does, one of -20 as black does, on the
// side where the kernel's power has a negative base. 24 pixels, so that the eight-lane forms and
// the plain tail both run.
TEST(CatalogueEdges, PowerKernelsGiveTheirValueAtTheEdgeOfTheirDomain) {
    struct Row {
        const char* name;
        std::function<ImageMod*()> make;
        bool undefinedAbove, undefinedBelow;
    };
    const std::vector<Row> rows = {
        {"Contrast 1.3 around 90", [] { return new ImageModContrast(1.3f, 90.0f); }, true, true},
        {"Contrast 0.6 around 127", [] { return new ImageModContrast(0.6f, 127.0f); }, true, true},
        {"Luminance Contrast 1.3 around 100", [] { return new ImageModLuminanceContrast(1.3f, 100.0f); },
         true, true},
        {"Luminance Contrast 0.7 around 200", [] { return new ImageModLuminanceContrast(0.7f, 200.0f); },
         true, true},
        {"Exposure 0.6 (from the bottom)", [] { return new ImageModExposure(0.6f); }, false, true},
        {"Exposure 1.5 (from the top)", [] { return new ImageModExposure(1.5f); }, true, false},
        {"Gamma 0.6 first generation",
         [] {
             auto* m = new ImageModGammaLegacy(0.6f);
             m->version = 1;
             return m;
         },
         false, true},
    };
    const float above = std::nextafter(255.0f, 300.0f);
    const struct {
        float outside, edge;
    } samples[] = {{above, 255.0f}, {300.0f, 255.0f}, {1e6f, 255.0f}, {-0.001f, 0.0f}, {-20.0f, 0.0f}};
    for (const Row& row : rows) {
        std::unique_ptr<ImageMod> mod(row.make());
        for (const auto& s : samples) {
            if (s.edge == 255.0f ? !row.undefinedAbove : !row.undefinedBelow) continue;
            SCOPED_TRACE(std::string(row.name) + " on " + std::to_string(s.outside));
            const std::vector<float> out = adjcases::applyToSamples(*mod, std::vector<float>(72, s.outside));
            const std::vector<float> edge = adjcases::applyToSamples(*mod, std::vector<float>(72, s.edge));
            EXPECT_TRUE(adjcases::samplesNear(out, edge, 1e-3f));
        }
    }
}

// Colorcross keeps (1 - A) v in the double sum: white stays 255.0 exactly at the strength Dariz
// gives it at Amount 0.8 (in single precision it became 255.00002).
TEST(CatalogueEdges, ColorcrossKeepsWhiteAtExactly255) {
    for (float a : {static_cast<float>(0.121 * 0.8), static_cast<float>(0.121 * 0.55), 0.3f, 0.7f}) {
        ImageModColorcross cross(a, 13937.0f);
        const std::vector<float> out = adjcases::applyToSamples(cross, std::vector<float>(48, 255.0f));
        for (float v : out) EXPECT_EQ(v, 255.0f) << "A " << a;
    }
}
