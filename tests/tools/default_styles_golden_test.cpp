// Golden bytes of the shipped default styles: every style, rendered the way a final render does it
// (the style's border last, on the bordered canvas), gives exactly the bytes it gave when the table
// below was made, also with the eight-lane paths switched off. Speed work on the kernels and the
// renderer must leave these unchanged.
//
// When a look's formula is changed on purpose, print a new table with
//   VV_PRINT_GOLDEN=1 test_tools --gtest_filter='DefaultStylesGolden.*' | grep -o '{"[^}]*},'
// and paste it over kGolden.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/ModCatalogue.h"
#include "engine/FlexImage.h"
#include "engine/ImageModCompound.h"
#include "engine/ImageModderMulti.h"
#include "engine/MultiImageLoaderSaver.h"
#include "engine/StyleDocument.h"
#include "engine/VectorLanes.h"
#include "styles/borders/BorderList.h"
#include "styles/borders/ImageModBorder.h"
#include "testsupport/Pictures.h"

namespace {

const std::string kStyles = std::string(VV_SOURCE_DIR) + "/resources/Default Styles/";
const std::string kSample = std::string(VV_BINARY_DIR) + "/resources/sample_thumb.jpg";

struct Golden {
    const char* style;
    int picture;   // 0: the sample photo, 1: the synthetic portrait, 2: the portrait at Amount 0.45
    uint64_t hash;
};

// clang-format off
const Golden kGolden[] = {
#include "default_styles_golden.inc"
};
// clang-format on

uint64_t fnv1a(const FlexImage<unsigned char>& image) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](unsigned char b) {
        h ^= b;
        h *= 1099511628211ull;
    };
    for (int v : {image.width, image.height, image.channels})
        for (int k = 0; k < 4; k++) mix(static_cast<unsigned char>(v >> (8 * k)));
    for (size_t i = 0; i < image.sampleCount(); i++) mix(image.data[i]);
    return h;
}

std::vector<std::string> styleNames() {
    std::vector<std::string> names;
    if (DIR* d = opendir(kStyles.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".pvf") == 0) names.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An odd-sized portrait with smooth ramps, hard edges and a little pseudo-random texture, so that
// every tone range and every tile edge case shows up.
void makeSyntheticPortrait(FlexImage<unsigned char>& p) {
    p.resize(257, 391, 3);
    uint32_t state = 12345;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            state = state * 1664525u + 1013904223u;
            int noise = static_cast<int>(state >> 28) - 8;
            unsigned char* s = p.data + (static_cast<size_t>(y) * p.width + x) * 3;
            int r = x * 255 / (p.width - 1), g = y * 255 / (p.height - 1), b = ((x / 32 + y / 32) % 2) ? 220 : 30;
            s[0] = static_cast<unsigned char>(std::clamp(r + noise, 0, 255));
            s[1] = static_cast<unsigned char>(std::clamp(g - noise, 0, 255));
            s[2] = static_cast<unsigned char>(std::clamp(b + noise, 0, 255));
        }
}

// The final render of one style at the photo's own size: the style's sub-mods (or the whole
// compound below full strength), borders taken out and the style's last border put last, on the
// canvas of the final-render geometry step. fromPhoto: the canvas is prepared for a render that
// reads the photo itself where the canvas would be its plain copy. Returns the hash of the result.
uint64_t finalRenderHash(const std::string& name, const FlexImage<unsigned char>& photo, float amount,
                         int tileSize, bool fromPhoto) {
    GrowArray<ImageMod*> mods;
    EXPECT_TRUE(readStyleFile(GrowString((kStyles + name + ".pvf").c_str()), mods, allModPrototypes())) << name;
    auto style = std::make_unique<ImageModCompound>(GrowString(name.c_str()));
    for (int i = 0; i < mods.numThings; i++) style->subMods.push(mods.theArray[i]);
    mods.numThings = 0;
    style->getAmountVariable()->value = amount;

    GrowArray<ImageMod*> chain;
    if (amount == 1.0f) {
        for (int i = 0; i < style->subMods.numThings; i++) chain.push(style->subMods.theArray[i]);
    } else {
        chain.push(style.get());
    }
    ImageMod* border = nullptr;
    int kept = 0;
    for (int i = 0; i < chain.numThings; i++) {
        if (chain.theArray[i]->getModKind() == kModBorder) {
            border = chain.theArray[i];
            continue;
        }
        chain.theArray[kept++] = chain.theArray[i];
    }
    chain.numThings = kept;
    if (border) chain.push(border);

    const FlexImage<unsigned char>* start = nullptr;
    std::unique_ptr<FlexImage<unsigned char>> canvas(
        fromPhoto ? prepareFinalCanvas(photo, dynamic_cast<ImageModBorder*>(border), -1, nullptr, chain, &start)
                  : renderFinalCanvas(photo, dynamic_cast<ImageModBorder*>(border), -1, nullptr));
    if (fromPhoto && border == nullptr && chainTileMargin(chain, photo.width, photo.height, photo.pixelScale) == 0) {
        EXPECT_EQ(start, &photo) << name << ": the canvas is a plain copy";
    }
    ImageModderMulti renderer(false, false, tileSize, 0.5f);
    renderer.render(chain, canvas.get(), 0, 0, start);
    const uint64_t hash = fnv1a(*canvas);
    for (int i = 0; i < style->subMods.numThings; i++) delete style->subMods.theArray[i];
    style->subMods.numThings = 0;
    return hash;
}

TEST(DefaultStylesGolden, EveryStyleGivesItsRecordedBytes) {
    testsupport::ScopedImageLoader loader;  // frame borders read their frame images through it
    FlexImage<unsigned char> sample(10, 10, 3);
    ASSERT_TRUE(testsupport::programImageLoader().load(GrowString(kSample.c_str()), sample));
    FlexImage<unsigned char> portrait(10, 10, 3);
    makeSyntheticPortrait(portrait);

    std::map<std::pair<std::string, int>, uint64_t> recorded;
    for (const Golden& g : kGolden) recorded[{g.style, g.picture}] = g.hash;
    const bool print = std::getenv("VV_PRINT_GOLDEN") != nullptr;
    const bool lanesWere = wideVectorLanes();

    int compared = 0;
    for (const std::string& name : styleNames()) {
        const struct {
            const FlexImage<unsigned char>* photo;
            float amount;
            int tile;
        } cases[] = {{&sample, 1.0f, 256}, {&portrait, 1.0f, 100}, {&portrait, 0.45f, 128}};
        for (int c = 0; c < 3; c++) {
            uint64_t h = finalRenderHash(name, *cases[c].photo, cases[c].amount, cases[c].tile, false);
            if (print) std::printf("\n    {\"%s\", %d, 0x%016" PRIx64 "ull},\n", name.c_str(), c, h);
            auto it = recorded.find({name, c});
            if (it == recorded.end()) {
                ADD_FAILURE() << name << " picture " << c << " has no recorded bytes";
                continue;
            }
            EXPECT_EQ(it->second, h) << name << " picture " << c << " changed its bytes";
            EXPECT_EQ(it->second, finalRenderHash(name, *cases[c].photo, cases[c].amount, cases[c].tile, true))
                << name << " picture " << c << " rendered from the photo itself changed its bytes";
            // Every kernel obeys the one eight-lane switch, and its plain loops give the same bytes.
            setWideVectorLanes(false);
            EXPECT_EQ(it->second,
                      finalRenderHash(name, *cases[c].photo, cases[c].amount, cases[c].tile, false))
                << name << " picture " << c << " rendered with the eight-lane paths off changed its bytes";
            setWideVectorLanes(lanesWere);
            compared++;
        }
    }
    EXPECT_EQ(compared, static_cast<int>(sizeof(kGolden) / sizeof(kGolden[0])));
}

}  // namespace
