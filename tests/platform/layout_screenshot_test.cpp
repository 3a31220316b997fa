// The real program's layout as a desktop user meets it, from its own screenshots (SDL's offscreen
// driver, scripted touches): the bars and the slider after swipes and the menu, at an interface
// scale whose pixel sizes are not whole numbers; the bottom bar at narrow window sizes. The
// pictures are kept in the build folder (screenshots/) for a look.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/Compare.h"
#include "testsupport/ShellTest.h"
#include "engine/ImageWriter.h"
#include "platform/PhotoFileIntake.h"

using namespace shelltest;

namespace {

using Picture = std::unique_ptr<FlexImage<unsigned char>>;

// A run of the program in its own folders, without a display.
struct LayoutRun {
    ScratchFolder root;
    std::map<std::string, std::string> env;
    LayoutRun() {
        for (const char* f : {"home", "docs", "config", "pictures", "runtime"}) mkdir((root / f).c_str(), 0700);
        env = {{"SDL_VIDEODRIVER", "offscreen"}, {"HOME", root / "home"}, {"XDG_RUNTIME_DIR", root / "runtime"},
               {"XDG_CONFIG_HOME", root / "home/.config"}, {"XDG_DATA_HOME", root / "home/.local/share"},
               {"VV_DIALOGS", ""}, {"VV_DIALOG_SCRIPT", ""}, {"VV_DIALOG_LOG", ""}, {"VV_RESOURCES", ""},
               {"VV_DOCUMENTS", ""}, {"VV_CONFIG", ""}, {"VV_PICTURES", ""}, {"DISPLAY", ""}};
    }
    // Runs the program for frames frames with the touches and writes the last frame; the picture,
    // also kept as screenshots/<name>.png.
    Picture shoot(const std::string& name, const std::string& size, const std::string& uiScale, int frames,
                  const std::string& input, std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{programPath(), "--documents", root / "docs", "--config", root / "config",
                                      "--pictures", root / "pictures", "--resources", builtResources(),
                                      "--size", size, "--ui-scale", uiScale, "--dialogs", "script",
                                      "--no-throttle", "--no-single-instance", "--frames", std::to_string(frames),
                                      "--screenshot", root / "shot.png"};
        if (!input.empty()) {
            argv.push_back("--input");
            argv.push_back(input);
        }
        argv.insert(argv.end(), extra.begin(), extra.end());
        RunResult r = runCommand(argv, env, 120);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::string folder = std::string(VV_BINARY_DIR) + "/screenshots";
        mkdir(folder.c_str(), 0755);
        runCommand({"cp", root / "shot.png", folder + "/" + name + ".png"}, {}, 10);
        return Picture(decodePhotoFile(root / "shot.png"));
    }
};

const unsigned char* at(const FlexImage<unsigned char>& p, int x, int y) {
    return p.data + ((size_t)y * p.width + x) * 3;
}

// A swipe across the picture (to the left: the next style; to the right: the previous one).
std::string swipe(int frame, int fromX, int toX, int y) {
    std::string s;
    for (int i = 0; i <= 4; i++)
        s += std::to_string(frame + i) + (i == 0 ? " down " : " move ") + std::to_string(fromX + (toX - fromX) * i / 4) +
             " " + std::to_string(y) + "; ";
    return s + std::to_string(frame + 5) + " up; ";
}

// Swipes to the next style and back, twice, and opens and closes the menu: at an interface scale
// of 2.2 (content scale 1.1, sizes such as 117 x 1.1 that are not whole) the screen is then the
// one it was before, row for row. Every swipe used to move the bottom bar down and shorten the top
// bar, and the slider's track thinned away while the knob stayed.
TEST(LayoutScreenshots, SwipesAndTheMenuLeaveTheBarsAndTheSliderInPlace) {
    const std::string photo = rotatedTestPhoto();
    // 704 x 1056: the menu button is centred on (352 + 256 x 1.1, 928 + 128 x 0.6).
    LayoutRun before;
    Picture a = before.shoot("layout_scale_1.1_before", "704x1056", "2.2", 420, "", {photo});
    std::string input;
    int f = 60;
    for (int i = 0; i < 2; i++, f += 100) input += swipe(f, 520, 200, 500) + swipe(f + 50, 200, 520, 500);
    input += std::to_string(f) + " tap 633 1004; " + std::to_string(f + 40) + " tap 100 500; ";
    LayoutRun after;
    Picture b = after.shoot("layout_scale_1.1_after", "704x1056", "2.2", 420, input, {photo});
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width, 704);
    ASSERT_EQ(b->width, 704);
    ASSERT_EQ(a->height, b->height);
    // The bars, the slider and everything else; the picture itself is rendered anew, so its
    // samples may differ by a unit.
    int rowsDiffering = 0;
    std::string first;
    for (int y = 0; y < a->height; y++) {
        int worst = 0;
        for (int x = 0; x < a->width; x++)
            worst = std::max(worst, colourDifference(at(*a, x, y), at(*b, x, y)));
        if (worst > 2) {
            if (rowsDiffering++ == 0) first = std::to_string(y);
        }
    }
    EXPECT_EQ(rowsDiffering, 0) << "first row that differs: " << first;
    // The track keeps the thickness of its picture (9 rows at this scale) along its length, left
    // of the knob at the right end (Amount 1); a thinned track was one row or none.
    const int sliderTop = 928 - 8 - 106;  // over the bottom bar by the slider's 106-pixel height
    for (int x : {40, 80, 400})
        for (const Picture* p : {&a, &b}) {
            int rows = 0;
            for (int y = sliderTop; y < sliderTop + 106; y++)
                rows += colourDifference(at(**p, x, y), at(**p, x, sliderTop - 10)) > 25;
            EXPECT_GE(rows, 8) << "at x " << x;
        }
}

// The bottom bar's icons along its middle rows: the column ranges where an icon's light strokes
// are, left to right.
std::vector<std::pair<int, int>> barIcons(const FlexImage<unsigned char>& p, int top, int bottom) {
    std::vector<std::pair<int, int>> runs;
    int start = -1, lastLit = -100;
    for (int x = 0; x < p.width; x++) {
        bool lit = false;
        for (int y = top; y < bottom && !lit; y++) {
            const unsigned char* q = at(p, x, y);
            lit = q[0] > 170 && q[1] > 170 && q[2] > 170;
        }
        if (!lit) continue;
        if (x - lastLit > 12) {
            if (start >= 0) runs.push_back({start, lastLit});
            start = x;
        }
        lastLit = x;
    }
    if (start >= 0) runs.push_back({start, lastLit});
    return runs;
}

// Narrowed to 400, 520 and 640 pixels, and 1000 wide (content scale 1): the window stops at the
// width where every control is on screen (614, the chooser's panel), and at each width the bottom
// bar shows its five buttons whole, 128 pixels apart around the middle. Without a minimum the
// photo and menu buttons were cut in half at 520 and gone at 400.
TEST(LayoutScreenshots, NarrowWindowsStopWhereEveryBarButtonShows) {
    const std::string photo = rotatedTestPhoto();
    for (int asked : {400, 520, 640, 1000}) {
        SCOPED_TRACE(testing::Message() << "resized to " << asked);
        // The offscreen driver's surface does not grow: the wide window is opened at its size.
        LayoutRun run;
        const bool wide = asked > 640;
        Picture p = run.shoot("layout_width_" + std::to_string(asked), wide ? "1000x960" : "640x960", "2", 90,
                              wide ? "" : "20 resize " + std::to_string(asked) + " 960", {photo});
        ASSERT_TRUE(p);
        const int W = std::max(asked, 614);
        ASSERT_EQ(p->width, W);
        ASSERT_EQ(p->height, 960);
        // The bar is 117 high at the bottom; its buttons are centred 0.6 of the way down it.
        std::vector<std::pair<int, int>> icons = barIcons(*p, 843 + 40, 843 + 100);
        ASSERT_EQ(icons.size(), 5u);
        for (int i = 0; i < 5; i++) {
            const int centre = (icons[i].first + icons[i].second) / 2;
            EXPECT_NEAR(centre, W / 2 + (i - 2) * 128, 4) << "button " << i;
            EXPECT_GT(icons[i].first, 8);
            EXPECT_LT(icons[i].second, W - 8);
        }
    }
}

// At the narrowest the menu button and then the menu's Save entry are tapped where they are drawn
// (the menu column stands 16 pixels from the right edge), and the photo is saved.
TEST(LayoutScreenshots, SaveIsReachableInTheNarrowestWindow) {
    LayoutRun run;
    // Menu button: 614 / 2 + 256, 843 + 117 x 0.6; Save: the second 110-high entry of the column.
    Picture p = run.shoot("layout_width_400_menu", "640x960", "2", 320,
                          "20 resize 400 960; 80 tap 563 913; 160 tap 375 179",
                          {"--dialog-script", "1200px", rotatedTestPhoto()});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 614);
    EXPECT_EQ(listFolder(run.root / "pictures", DotFiles::Skip).size(), 1u);
}

// A photo of one colour (white or black), shown as it is (no styles), at window sizes and interface
// scales where the picture is an odd number of pixels tall or wide, so that centring it puts it
// on a half pixel: the picture's rectangle is its own colour out to its last row and column, and
// the rows and columns just outside it show the page and the frame's shadow without specks. The
// row along the picture's lower edge used to read the texture's transparent padding at irregular
// places (light specks under a white photo on the dark page, dark ones on the photo's own last
// row at other sizes). A portrait picture fills the area's height and the slider lies over its lower part;
// there only its top and sides above the slider are looked at.
TEST(LayoutScreenshots, PictureEdgesShowNoSpecks) {
    const struct {
        const char* size;
        const char* uiScale;
        int photoWidth, photoHeight;
        unsigned char value;
        int clearRows;  // rows from the picture's top clear of the slider; 0: all of them
    } cases[] = {
        // The scale the program picks for a drawable 707 high: 449 x 337.
        {"471x707", "1.472917", 1200, 900, 255, 0},
        {"471x707", "1.472917", 1200, 900, 0, 0},
        {"704x1056", "2.2", 1200, 900, 255, 0},  // content scale 1.1: 670 x 503
        {"704x1056", "2.2", 1200, 900, 0, 0},
        {"615x921", "2", 1200, 900, 255, 0},     // 583 x 437
        {"640x960", "2", 1200, 800, 0, 0},       // 608 x 405
        {"641x960", "2", 900, 1200, 255, 560},   // 536 wide in a window 641 wide: half a pixel in x
        {"641x960", "2", 900, 1200, 0, 560},
        {"480x720", "1.5", 1600, 900, 0, 0},     // content scale 0.75: 456 x 257
    };
    for (const auto& c : cases) {
        const std::string name = std::string("layout_picture_edges_") + c.size + "_" + c.uiScale + "_" +
                                 std::to_string(c.photoWidth) + "x" + std::to_string(c.photoHeight) + "_" +
                                 std::to_string(c.value);
        SCOPED_TRACE(name);
        LayoutRun run;
        // No styles in the documents folder and none restored: the picture is the photo itself.
        writeFile(run.root / "config/defaults", "FiltersVersionInt=3\nLastFilterName=Italiano\nLastBorderName=No Border\n");
        FlexImage<unsigned char> photo(c.photoWidth, c.photoHeight, 3);
        std::memset(photo.data, c.value, (size_t)c.photoWidth * c.photoHeight * 3);
        const std::string photoPath = run.root / "photo.jpg";
        ASSERT_TRUE(saveJpegFile(photo, photoPath.c_str(), 95));
        Picture p = run.shoot(name, c.size, c.uiScale, 120, "", {photoPath});
        ASSERT_TRUE(p);
        auto isPicture = [&](int x, int y) {
            const unsigned char* q = at(*p, x, y);
            return std::abs(q[0] - c.value) <= 4 && std::abs(q[1] - c.value) <= 4 && std::abs(q[2] - c.value) <= 4;
        };
        // The picture: the longest run of its colour down the middle column, then across its middle row.
        const int mx = p->width / 2;
        int top = -1, bottom = -1;
        for (int y = 0, start = -1; y <= p->height; y++) {
            if (y < p->height && isPicture(mx, y)) {
                if (start < 0) start = y;
            } else if (start >= 0) {
                if (y - start > bottom - top + 1) top = start, bottom = y - 1;
                start = -1;
            }
        }
        ASSERT_GT(bottom - top, 100);
        const int my = (top + bottom) / 2;
        int left = mx, right = mx;
        while (left > 0 && isPicture(left - 1, my)) left--;
        while (right < p->width - 1 && isPicture(right + 1, my)) right++;
        ASSERT_GT(right - left, 100);
        ASSERT_TRUE(top > 0 && left > 0 && bottom < p->height - 1 && right < p->width - 1);
        if (c.clearRows > 0) {
            ASSERT_GT(bottom - top + 1, c.clearRows);
            bottom = top + c.clearRows - 1;
        }
        // Every pixel of the picture's rectangle has the photo's colour.
        int wrongInside = 0;
        std::string firstInside;
        for (int y = top; y <= bottom; y++)
            for (int x = left; x <= right; x++)
                if (!isPicture(x, y) && wrongInside++ == 0) firstInside = std::to_string(x) + ", " + std::to_string(y);
        EXPECT_EQ(wrongInside, 0) << "first at " << firstInside << " in the picture " << left << ".." << right
                                  << " x " << top << ".." << bottom;
        // Just outside, each pixel follows its neighbours three pixels either way along the edge
        // (the page's texture and the shadow vary slowly; a speck is one or two pixels wide).
        auto speck = [&](int x, int y, int dx, int dy) {
            const int a = at(*p, x - 3 * dx, y - 3 * dy)[0], b = at(*p, x + 3 * dx, y + 3 * dy)[0];
            return std::abs(at(*p, x, y)[0] - (a + b) / 2) > 10;
        };
        int specks = 0;
        std::string firstSpeck;
        auto note = [&](int x, int y) {
            if (specks++ == 0) firstSpeck = std::to_string(x) + ", " + std::to_string(y);
        };
        for (int x = left + 3; x <= right - 3; x++)
            for (int y : {top - 1, bottom + 1})
                if ((y < top || c.clearRows == 0) && speck(x, y, 1, 0)) note(x, y);
        for (int y = top + 3; y <= bottom - 3; y++)
            for (int x : {left - 1, right + 1})
                if (speck(x, y, 0, 1)) note(x, y);
        EXPECT_EQ(specks, 0) << "first at " << firstSpeck << " around the picture " << left << ".." << right
                             << " x " << top << ".." << bottom;
    }
}

}  // namespace
