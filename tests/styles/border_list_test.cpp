// The border list of the catalogue, and every border rendering a landscape and a portrait photo
// the way a save does: the canvas size, the photo in the opening, the frame around it, and the
// same picture whether the border paints tile by tile or in one piece.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "catalogue/ModCatalogue.h"
#include "border_test_support.h"
#include "styles/borders/BorderList.h"
#include "styles/borders/ImageModBorderAspect.h"
#include "styles/borders/ImageModBorderFile.h"
#include "styles/borders/ImageModBorderPlain.h"

namespace {

// Owns the borders for as long as it lives: the constructor fills the array and the destructor
// deletes the mods, so a pointer from at() must not outlive the list. at() gives null for an entry
// that is not a border.
struct BorderList {
    GrowArray<ImageMod*> mods;
    BorderList() { buildBorderCatalog(mods); }
    ~BorderList() { deleteModList(mods); }
    ImageModBorder* at(int i) const { return dynamic_cast<ImageModBorder*>(mods.theArray[i]); }
};

// The position here is the position in the catalogue, and the tests rely on the groups: 0 and 1
// sentinels, 2 to 4 plain, 5 and 6 fill-out, 7 to 16 frame pictures, 17 to 25 aspects. A border
// inserted in the middle shifts these indices and the rows of kSavedAt1200.
const char* const kOrder[] = {
    "No Border", "Default", "White", "Black", "Rounded", "White Sq", "Black Sq",
    "Cinema", "Infini 50", "Insta", "Notched", "Print-B", "Print-W", "White Slide",
    "35mm Bleed", "47mm Square", "75mm Strip",
    "Square", "7 by 6", "5 by 4", "4 by 3", "3 by 2", "16:9", "1.85:1", "2:1", "2.39:1",
};

TEST(BorderList, TwentySixBordersInOrder) {
    BorderList list;
    // Asserted because the loop and the fixed indices below would read past the array if borders
    // were missing.
    ASSERT_EQ(list.mods.numThings, 26);
    for (int i = 0; i < 26; i++) {
        ASSERT_NE(list.at(i), nullptr) << i;
        EXPECT_STREQ(list.at(i)->displayName.c_str(), kOrder[i]) << i;
        EXPECT_EQ(list.at(i)->getModKind(), kModBorder) << i;
        EXPECT_TRUE(list.at(i)->enabled);
        EXPECT_EQ(list.at(i)->version, 1);
        EXPECT_STREQ(list.at(i)->description.c_str(), "");
    }
    EXPECT_NE(dynamic_cast<ImageModBorderNone*>(list.at(0)), nullptr);
    EXPECT_STREQ(list.at(0)->typeName.c_str(), "No Border");
    EXPECT_NE(dynamic_cast<ImageModBorderDefault*>(list.at(1)), nullptr);
    EXPECT_STREQ(list.at(1)->typeName.c_str(), "Default Border");

    // White and Black share type, thickness and rounding, so the first colour channel is what
    // tells them apart, 255 against 0.
    struct Plain {
        int index;
        bool rounded;
        float r, thickness, rounding;
        const char* type;
    } plains[] = {{2, false, 255, 2.0f, 0.0f, "Custom Straight"},
                  {3, false, 0, 2.0f, 0.0f, "Custom Straight"},
                  {4, true, 255, 1.3f, 20.0f, "Custom Rounded"}};
    for (const Plain& p : plains) {
        auto* b = dynamic_cast<ImageModBorderPlain*>(list.at(p.index));
        ASSERT_NE(b, nullptr) << p.index;
        EXPECT_EQ(b->rounded, p.rounded);
        EXPECT_STREQ(b->typeName.c_str(), p.type);
        EXPECT_EQ(b->variables.theArray[0]->value, p.thickness);
        EXPECT_EQ(b->variables.theArray[1]->value, p.rounding);
        EXPECT_EQ(b->variables.theArray[2]->color.r, p.r);
        EXPECT_EQ(b->variables.theArray[2]->color.a, 255.0f);
    }
    for (int i : {5, 6}) {
        auto* b = dynamic_cast<ImageModBorderFillout*>(list.at(i));
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->typeName.c_str(), "Fill Out");
        EXPECT_EQ(b->variables.theArray[0]->value, 1.0f);
        EXPECT_EQ(b->variables.theArray[1]->color.g, i == 5 ? 255.0f : 0.0f);
    }

    // Sizes are width and height in pixels; insets are fractions. The large size also explains the
    // saved canvas further down: 2000 x 1600 for Cinema becomes 1200 x 960.
    struct Frame {
        const char* stem;
        int large[2], small[2];
        float insets[4];
    } frames[] = {
        {"cinema", {2000, 1600}, {900, 720}, {0, 0, 0.198f, 0.198f}},
        {"infini_50", {2000, 1500}, {900, 675}, {0.04f, 0.045f, 0.025f, 0.031f}},
        {"instant", {2000, 1261}, {900, 567}, {0.07986111f, 0.1796875f, 0.06400551f, 0.06400551f}},
        {"wide_cutout", {2000, 1292}, {900, 581}, {0.025f, 0.023f, 0.0503096f, 0.051857587f}},
        {"pv_print_b", {2000, 2000}, {640, 640}, {0, 0, 0.062f, 0.0725f}},
        {"pv_print_w", {2000, 2000}, {640, 640}, {0, 0, 0.062f, 0.0725f}},
        {"subject_slide", {2000, 1993}, {642, 640}, {0.156f, 0.152f, 0.25977933f, 0.26379138f}},
        {"35mm", {2000, 1192}, {900, 536}, {0, 0, 0, 0}},
        {"e1005", {2000, 1872}, {684, 640}, {0.077f, 0.05f, 0.041f, 0.041f}},
        {"lumiere", {2000, 1297}, {900, 584}, {0.0955f, 0.0965f, 0, 0}},
    };
    const std::string folder = std::string(frameResourceFolder()) + "Borders/";
    for (int k = 0; k < 10; k++) {
        auto* b = dynamic_cast<ImageModBorderFile*>(list.at(7 + k));
        ASSERT_NE(b, nullptr) << k;
        const Frame& f = frames[k];
        EXPECT_STREQ(b->typeName.c_str(), kOrder[7 + k]);
        // The right side is a std::string, so the text of the path is compared and not the
        // pointer.
        EXPECT_EQ(b->largeFrame.path.c_str(), folder + f.stem + "_large.png");
        EXPECT_EQ(b->smallFrame.path.c_str(), folder + f.stem + "_small.png");
        EXPECT_EQ(b->largeFrame.width, f.large[0]);
        EXPECT_EQ(b->largeFrame.height, f.large[1]);
        EXPECT_EQ(b->smallFrame.width, f.small[0]);
        EXPECT_EQ(b->smallFrame.height, f.small[1]);
        for (int s = 0; s < 4; s++) EXPECT_EQ(b->openingInsets[s], f.insets[s]) << f.stem;
        EXPECT_EQ(b->rotateAllowed, k != 0) << f.stem;  // only Cinema never turns
        // Nothing has been rendered yet, and building the list alone must not leave a frame in the
        // border.
        EXPECT_EQ(b->lastFrame(), nullptr);
    }
    // Quotients such as 7.0f / 6.0f allow an exact comparison below; a shortened decimal such as
    // 1.1667f would fail.
    const float aspects[] = {1.0f, 7.0f / 6.0f, 1.25f, 4.0f / 3.0f, 1.5f, 16.0f / 9.0f, 1.85f, 2.0f, 2.39f};
    for (int k = 0; k < 9; k++) {
        auto* b = dynamic_cast<ImageModBorderAspect*>(list.at(17 + k));
        ASSERT_NE(b, nullptr) << k;
        EXPECT_EQ(b->aspect, aspects[k]);
        EXPECT_STREQ(b->typeName.c_str(), kOrder[17 + k]);
        EXPECT_EQ(b->variables.numThings, 0);
    }
}

TEST(BorderList, TheCatalogueHoldsTheBorders) {
    const GrowArray<ImageMod*>& all = allModPrototypes();
    int borders = 0;
    for (int i = 0; i < all.numThings; i++) {
        // Counting by kind keeps the check independent of what else the catalogue holds and of
        // where the borders stand in it.
        if (all.theArray[i]->getModKind() == kModBorder) borders++;
    }
    EXPECT_EQ(borders, 26);
}

TEST(BorderList, FinalCanvasNeverEnlargesABorderedPicture) {
    BorderList list;
    FlexImage<unsigned char> photo;
    testsupport::fillColour(photo, 600, 400, 1, 2, 3);
    // "White": t = 8, bordered 616 x 416.
    struct Case {
        // The size is the wanted longer side, and -1 asks for the picture's own size. Asking for
        // 2000 leaves 616 x 416 as it is, while 400 shrinks it to a height of 416 * 400 / 616 =
        // 270.1, so 270.
        int size, w, h;
    } cases[] = {{2000, 616, 416}, {-1, 616, 416}, {400, 400, 270}};
    for (const Case& c : cases) {
        // renderFinalCanvas prints to standard output. Google Test allows one capture of it at a
        // time, so this one is closed before the next begins.
        testing::internal::CaptureStdout();
        std::unique_ptr<FlexImage<unsigned char>> canvas(renderFinalCanvas(photo, list.at(2), c.size, nullptr));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(canvas->width, c.w) << c.size;
        EXPECT_EQ(canvas->height, c.h) << c.size;
        EXPECT_EQ(canvas->channels, 4);
    }
    // Without a border the cropped photo's longer side takes the size, enlarging if need be.
    struct Plain {
        // The crop comes before the scaling: 1200 x 1600 less a tenth on the left and on the right
        // is 960 x 1600, which at 800 becomes 480 x 800. The last case is enlarged: 400 * 2000 /
        // 600 = 1333.3, so 1333.
        int photoW, photoH, size;
        CropFractions crop;
        int w, h;
    } plains[] = {
        {1600, 1200, 1200, {}, 1200, 900},
        {1600, 1200, -1, {}, 1600, 1200},
        {1200, 1600, 800, {0.1f, 0.1f, 0, 0}, 480, 800},
        {600, 400, 2000, {}, 2000, 1333},
    };
    for (const Plain& p : plains) {
        FlexImage<unsigned char> source;
        testsupport::fillColour(source, p.photoW, p.photoH, 1, 2, 3);
        // A null border and the No Border sentinel have to give the same canvas and the same log
        // line.
        for (ImageModBorder* none : {static_cast<ImageModBorder*>(nullptr), list.at(0)}) {
            testing::internal::CaptureStdout();
            std::unique_ptr<FlexImage<unsigned char>> canvas(renderFinalCanvas(source, none, p.size, &p.crop));
            std::string log = testing::internal::GetCapturedStdout();
            EXPECT_EQ(canvas->width, p.w) << p.photoW << "x" << p.photoH << " at " << p.size;
            EXPECT_EQ(canvas->height, p.h) << p.photoW << "x" << p.photoH << " at " << p.size;
            EXPECT_NE(log.find("saving with crops"), std::string::npos);
        }
    }
}

// A mod reading 3 pixels of context around every pixel.
class ContextMod : public ImageMod {
public:
    ContextMod() : ImageMod("Context", "") {}
    ImageMod* newInstance() const override { return new ContextMod; }
    // The margin is what the test needs from this mod: a chain that reads neighbouring pixels must
    // not be started from the photo.
    int getTileMargin(int, int, float) const override { return 3; }
    void apply(FlexImage<float>*, const TileContext*) override {}
};

// A canvas that would be the photo unchanged is handed out unfilled, with the photo as the start of
// a pixel-by-pixel chain's render; every other canvas is renderFinalCanvas's own, byte for byte.
TEST(BorderList, PreparedCanvasStartsFromThePhotoOnlyWhereItIsAPlainCopy) {
    BorderList list;
    FlexImage<unsigned char> photo(160, 120, 3), withAlpha(160, 120, 4);
    // The samples repeat after 251 here and after 253 in the next picture, neither of which
    // divides the length of a row, so a copy shifted by a row does not compare equal.
    for (std::size_t i = 0; i < photo.sampleCount(); i++) photo.data[i] = static_cast<unsigned char>(i * 7 % 251);
    for (std::size_t i = 0; i < withAlpha.sampleCount(); i++) withAlpha.data[i] = static_cast<unsigned char>(i % 253);
    photo.pixelScale = withAlpha.pixelScale = 2.5f;
    const CropFractions none, cropped{0.1f, 0.0f, 0.0f, 0.2f};
    ContextMod context;
    GrowArray<ImageMod*> pointChain, marginChain;
    // The chain only borrows this mod, which is a local of the test, so the cleanup at the end
    // must release the array without deleting what it points to.
    marginChain.push(&context);
    // The first three cases meet every condition for starting from the photo: no frame, no
    // effective crop, the photo's own size, three channels and no tile margin. The other five each
    // break one of them. Size 160 passes because it equals the photo's longer side.
    struct Case {
        const char* what;
        const FlexImage<unsigned char>* photo;
        ImageModBorder* border;
        int size;
        const CropFractions* crop;
        const GrowArray<ImageMod*>* chain;
        bool fromPhoto;
    } cases[] = {
        {"no border, own size", &photo, nullptr, -1, nullptr, &pointChain, true},
        {"No Border, own size, empty crop", &photo, list.at(0), -1, &none, &pointChain, true},
        {"the photo's own size asked for", &photo, nullptr, 160, &none, &pointChain, true},
        {"a chain with a tile margin", &photo, nullptr, -1, nullptr, &marginChain, false},
        {"a crop", &photo, nullptr, -1, &cropped, &pointChain, false},
        {"another size", &photo, nullptr, 80, nullptr, &pointChain, false},
        {"a border", &photo, list.at(2), -1, nullptr, &pointChain, false},
        {"a 4-channel photo", &withAlpha, nullptr, -1, nullptr, &pointChain, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        // Points at the wrong picture to begin with, so the test notices if prepareFinalCanvas
        // fails to write it in either outcome, the photo or null.
        const FlexImage<unsigned char>* start = &withAlpha;
        std::unique_ptr<FlexImage<unsigned char>> prepared(prepareFinalCanvas(*c.photo, c.border, c.size, c.crop, *c.chain, &start));
        std::unique_ptr<FlexImage<unsigned char>> made(renderFinalCanvas(*c.photo, c.border, c.size, c.crop));
        // One capture spans both calls, so equal output makes the first half of the log match the
        // second.
        const std::string log = testing::internal::GetCapturedStdout();
        // The sizes are asserted because the byte comparison below reads as many samples from the
        // prepared canvas as the other one holds.
        ASSERT_EQ(prepared->width, made->width);
        ASSERT_EQ(prepared->height, made->height);
        ASSERT_EQ(prepared->channels, 4);
        EXPECT_EQ(prepared->pixelScale, made->pixelScale);
        for (int k = 0; k < 4; k++) EXPECT_EQ(prepared->insets[k], made->insets[k]);
        // Both print the same lines.
        EXPECT_EQ(log.substr(0, log.size() / 2), log.substr(log.size() / 2));
        // The prepared canvas is unfilled in this case, so its samples must not be compared; only
        // the size is tied to the photo.
        if (c.fromPhoto) {
            EXPECT_EQ(start, c.photo);
            EXPECT_EQ(made->width, c.photo->width);
            EXPECT_EQ(made->height, c.photo->height);
        } else {
            EXPECT_EQ(start, nullptr);
            EXPECT_TRUE(std::equal(made->data, made->data + made->sampleCount(), prepared->data));
        }
    }
    pointChain.freeArray();
    marginChain.freeArray();
}

// Every border on a 4000 x 3000 and a 3000 x 4000 photo saved at 1200 pixels.
struct Expect {
    int landscape[2];
    int portrait[2];
};
// Rows follow kOrder, width before height. The longer side takes 1200 and the shorter follows from
// the bordered aspect: 7 by 6 gives 1200 * 6 / 7 = 1028.6, so 1029. A frame picture brings its own
// aspect: Insta's large picture is 2000 x 1261, and 1261 * 0.6 = 756.6, so 757.
const Expect kSavedAt1200[26] = {
        {{1200, 900}, {900, 1200}},    // No Border
        {{1200, 900}, {900, 1200}},    // Default (base geometry)
        {{1200, 909}, {909, 1200}},    // White
        {{1200, 909}, {909, 1200}},    // Black
        {{1200, 906}, {906, 1200}},    // Rounded
        {{1200, 1200}, {1200, 1200}},  // White Sq
        {{1200, 1200}, {1200, 1200}},  // Black Sq
        {{1200, 960}, {1200, 960}},    // Cinema: never turned
        {{1200, 900}, {900, 1200}},    // Infini 50
        {{1200, 757}, {757, 1200}},    // Insta
        {{1200, 775}, {775, 1200}},    // Notched
        {{1200, 1200}, {1200, 1200}},  // Print-B
        {{1200, 1200}, {1200, 1200}},  // Print-W
        {{1200, 1196}, {1196, 1200}},  // White Slide
        {{1200, 715}, {715, 1200}},    // 35mm Bleed
        {{1200, 1123}, {1123, 1200}},  // 47mm Square
        {{1200, 778}, {778, 1200}},    // 75mm Strip
        {{1200, 1200}, {1200, 1200}},  // Square
        {{1200, 1029}, {1029, 1200}},  // 7 by 6
        {{1200, 960}, {960, 1200}},    // 5 by 4
        {{1200, 900}, {900, 1200}},    // 4 by 3
        {{1200, 800}, {800, 1200}},    // 3 by 2
        {{1200, 675}, {675, 1200}},    // 16:9
        {{1200, 649}, {649, 1200}},    // 1.85:1
        {{1200, 600}, {600, 1200}},    // 2:1
        {{1200, 502}, {502, 1200}},    // 2.39:1
};

// The parameter is the position in the list, which makes every border a test of its own that can
// run and fail separately.
class EveryBorder : public testing::TestWithParam<int> {};

TEST_P(EveryBorder, RendersLandscapeAndPortraitPhotos) {
    // Has to come before the first render, because the frame borders take their pictures from PNG
    // files.
    testsupport::installImageLoader();
    // Built once and shared by the parameters that run in this process, so the same border objects
    // serve both photos; the painting below works on clones.
    static BorderList list;
    const int i = GetParam();
    const Expect* expected = kSavedAt1200;
    // The channel differences add up to 370 against black and 395 against white, which keeps plain
    // frame colours well clear of the limit of 60 used below.
    const unsigned char photoColour[3] = {30, 140, 200};
    for (int orientation = 0; orientation < 2; orientation++) {
        FlexImage<unsigned char> photo;
        testsupport::fillColour(photo, orientation == 0 ? 4000 : 3000, orientation == 0 ? 3000 : 4000,
                                photoColour[0], photoColour[1], photoColour[2]);
        {
            ImageModBorder* border = list.at(i);
            SCOPED_TRACE(std::string(border->displayName.c_str()) + (orientation == 0 ? " landscape" : " portrait"));
            testing::internal::CaptureStdout();
            // Index 0 takes the null border path here, yet the sentinel itself is still cloned and
            // painted below, where the centre has to stay photo.
            std::unique_ptr<FlexImage<unsigned char>> canvas(
                renderFinalCanvas(photo, i == 0 ? nullptr : border, 1200, nullptr));
            testing::internal::GetCapturedStdout();
            const int* size = orientation == 0 ? expected[i].landscape : expected[i].portrait;
            ASSERT_EQ(canvas->width, size[0]);
            ASSERT_EQ(canvas->height, size[1]);

            // The border paints as the last mod of the chain: a clone, on tiles or in one piece.
            FlexImage<float> whole, tiled;
            bordertest::toFloat(*canvas, whole);
            bordertest::toFloat(*canvas, tiled);
            // Two separate clones, so that nothing one run leaves behind in its mod can influence
            // the other.
            std::unique_ptr<ImageMod> a(cloneMod(*border)), b(cloneMod(*border));
            bordertest::applyWhole(*a, whole);
            bordertest::applyTiled(*b, tiled, 256, 200);
            EXPECT_TRUE(testsupport::sameSamples(whole, tiled));

            // The photo shows in the middle of its opening.
            const int* in = canvas->insets;
            // The opening runs from in[0] to width - in[1] and from in[2] to height - in[3], so
            // its middle is off the canvas centre when opposite insets differ.
            int cx = (in[0] + canvas->width - in[1]) / 2, cy = (in[2] + canvas->height - in[3]) / 2;
            const float* centre = testsupport::pixelAt(whole, cx, cy);
            for (int c = 0; c < 3; c++) EXPECT_NEAR(centre[c], photoColour[c], 1.0f) << c;

            // Where the canvas has insets, something else covers the bands around the photo.
            struct Probe {
                // A probe sits in the middle of its band: with insets of 17 on a canvas 1200 wide,
                // column 8 on the left and 1199 - 8 = 1191 on the right. Bands under 2 pixels are
                // passed over, which includes sides without a band.
                int x, y;
                bool present;
            } probes[4] = {
                {in[0] / 2, cy, in[0] >= 2},
                {canvas->width - 1 - in[1] / 2, cy, in[1] >= 2},
                {cx, in[2] / 2, in[2] >= 2},
                {cx, canvas->height - 1 - in[3] / 2, in[3] >= 2},
            };
            for (const Probe& p : probes) {
                if (!p.present) continue;
                const float* band = testsupport::pixelAt(whole, p.x, p.y);
                // Summing the three channels lets a band pass that happens to match the photo in
                // one of them.
                float difference = std::fabs(band[0] - photoColour[0]) + std::fabs(band[1] - photoColour[1]) +
                                   std::fabs(band[2] - photoColour[2]);
                EXPECT_GT(difference, 60.0f) << "band at " << p.x << "," << p.y;
            }
        }
    }
}

// Range stops before its second value, so this runs 0 to 25 and has to grow together with kOrder
// and kSavedAt1200.
INSTANTIATE_TEST_SUITE_P(BorderList, EveryBorder, testing::Range(0, 26),
                         [](const testing::TestParamInfo<int>& info) {
                             // Google Test wants parameter names that are unique and made of
                             // letters, digits and underscores. Dropping the other characters
                             // keeps these apart: 16:9 becomes 169 and 2:1 becomes 21.
                             std::string name;
                             for (const char* c = kOrder[info.param]; *c; c++) {
                                 // The cast is needed because std::isalnum is undefined for a
                                 // negative char.
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

}  // namespace
