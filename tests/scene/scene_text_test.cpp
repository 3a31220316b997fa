// Text: fonts measured with real metrics, the three fit modes, UTF-8 cleaning, and glyphs drawn
// inside their box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/SceneTest.h"
#include "scene/FontDrawer.h"
#include "scene/LXTextBox.h"

namespace {

// Checks text from measuring to pixels: a FontDrawer gives widths and a line height,
// LXTextBox::setText turns a string into lines by fit mode, and draw2D puts them on screen.
// Expected widths come from the font itself, so the cases hold for whatever font file is loaded.
// Most tests share one font object, so a test that changes its scale must put it back. A box needs
// its font, mode, width and scale before setText, which lays out at once.
const float white[4] = {255, 255, 255, 255};

// The font is loaded on the first call and kept for the whole run; callers run REQUIRE_GL before
// they ask for it.
FontDrawer& testFont()
{
    static FontDrawer font(scenetest::testFontPath, white, 40);
    return font;
}

std::vector<std::string> linesOf(const LXTextBox& box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box.lines.numThings; i++)
        out.push_back(box.lines.theArray[i].c_str());
    return out;
}

// Walks from one sequence to the next by the length utf8SequenceLength reports. A length of 0
// marks a bad sequence and must return at once, since adding it to i would loop forever.
bool validUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        int n = utf8SequenceLength((const unsigned char*)s.c_str() + i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

TEST(SceneText, FontMetrics)
{
    REQUIRE_GL(16, 16);
    FontDrawer& f = testFont();
    ASSERT_NE(f.font, nullptr);
    EXPECT_GT(f.lineHeight, 40);
    EXPECT_FLOAT_EQ(f.lineSpacing, 0.11f);
    float hi = f.textWidth("Hi");
    EXPECT_GT(hi, 20);
    // More than double, because the space between the words has a width too.
    EXPECT_GT(f.textWidth("Hi Hi"), hi * 2);
    f.scale = 2;
    EXPECT_FLOAT_EQ(f.textWidth("Hi"), hi * 2);
    // The font is shared with the other tests, whose widths would all double if the scale stayed
    // at 2.
    f.scale = 1;

    FontDrawer missing("/nonexistent/font.ttf", white, 40);
    EXPECT_EQ(missing.font, nullptr);
    EXPECT_EQ(missing.textWidth("Hi"), 0);
    EXPECT_EQ(missing.lineHeight, 0);
}

TEST(SceneText, LayoutInTheThreeFitModes)
{
    REQUIRE_GL(16, 16);
    FontDrawer& f = testFont();
    // The cast drops the fraction of the width, so the cases add 1 to make sure that a text meant
    // to fit does fit.
    auto w = [&](const char* s) { return (int)f.textWidth(s); };
    struct Case {
        const char* what;
        int fitMode;
        int width;
        float scale;
        const char* text;
        std::vector<std::string> lines;
    };
    // Widths are built from the strings that should or should not fit. With w("one two") + 1, "one
    // two" fits and adding " three" does not, so "three" starts a new line. At scale 2 a box of
    // w("Styles") + 1 has room for only about half of "Styles", dots included.
    const Case cases[] = {
        {"fits: unchanged, no dots", 1, w("Styles") + 1, 1, "Styles", {"Styles"}},
        {"longest prefix with dots", 1, w("Wonder...") + 1, 1, "Wonderful", {"Wonder..."}},
        {"narrower than the dots", 1, w("...") - 2, 1, "Wonderful", {"..."}},
        {"first word alone overflows", 0, w("a b") + 1, 1, "Extraordinary a b", {"Extraordinary", "a b"}},
        {"two words fit, three do not", 0, w("one two") + 1, 1, "one two three", {"one two", "three"}},
        {"tabs and line feeds separate", 0, w("one two") + 1, 1, "one\ttwo\nthree", {"one two", "three"}},
        {"quoted words stay together", 0, w("\"big dog\"") + 1, 1, "\"big dog\" ran", {"\"big dog\"", "ran"}},
        {"empty text wraps to nothing", 0, 100, 1, "", {}},
        {"empty text unchanged", 2, 100, 1, "", {""}},
        {"other mode keeps a wide text", 2, 5, 1, "one two three", {"one two three"}},
        {"scale 2 needs twice the width", 1, w("Styles") + 1, 2, "Styles", {"Sty..."}},
        {"scale 2 at twice the width", 1, 2 * w("Styles") + 2, 2, "Styles", {"Styles"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LXTextBox box;
        box.fontDrawer = &f;
        box.fitMode = c.fitMode;
        box.width = c.width;
        box.scale = c.scale;
        box.setText(c.text);
        // "Sty..." is only a marker for the case checked by measurement. The mode is tested first
        // because the empty text in mode 0 expects no lines, and lines[0] would then read past the
        // end.
        if (c.fitMode == 1 && c.lines[0] == "Sty...") {
            // The exact cut depends on the font: check it is the longest prefix that fits.
            ASSERT_EQ(box.lines.numThings, 1);
            std::string line = box.lines.theArray[0].c_str();
            ASSERT_GE(line.size(), 3u);
            EXPECT_EQ(line.substr(line.size() - 3), "...");
            std::string prefix = line.substr(0, line.size() - 3);
            EXPECT_EQ(std::string("Styles").compare(0, prefix.size(), prefix), 0);
            // The scale of 2 belongs to the box, not to the font, so the measured width is doubled
            // here by hand.
            EXPECT_LE(f.textWidth(line.c_str()) * 2, c.width);
            // One letter more must overflow: if the line is "Sty...", then "Styl..." has to be
            // wider than the box.
            std::string longer = std::string("Styles").substr(0, prefix.size() + 1) + "...";
            EXPECT_GT(f.textWidth(longer.c_str()) * 2, c.width);
            continue;
        }
        EXPECT_EQ(linesOf(box), c.lines);
    }
}

TEST(SceneText, WithoutFontLayoutKeepsTheOldLines)
{
    LXTextBox box;
    box.fitMode = 0;
    box.setText("a b");
    EXPECT_EQ(box.lines.numThings, 0);
    GrowString kept("kept");
    // A line put in by hand shows that setText without a font leaves the list alone rather than
    // clearing it.
    box.lines.push(kept);
    box.setText("other");
    EXPECT_EQ(linesOf(box), std::vector<std::string>{"kept"});
}

TEST(SceneText, InvalidUtf8IsCleanedBeforeTheFont)
{
    REQUIRE_GL(64, 64);
    FontDrawer& f = testFont();
    EXPECT_EQ(std::string(cleanUtf8("Caf\xC3\xA9").c_str()), "Caf\xC3\xA9");
    // Each stray byte becomes U+FFFD, the bytes EF BF BD. The literals are split because a hex
    // escape takes in every hex digit after it, so "\xFCb" would be read as one escape.
    EXPECT_EQ(std::string(cleanUtf8("a\xFC" "b\xFF").c_str()), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_EQ(std::string(cleanUtf8("\xC3").c_str()), "\xEF\xBF\xBD");          // cut character
    EXPECT_EQ(std::string(cleanUtf8("\xED\xA0\x80").c_str()),                   // surrogate
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(std::string(cleanUtf8("\xC0\xAF").c_str()), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong

    // A file name with stray bytes, shortened at every width: every line is whole characters.
    const char* name = "Caf\xC3\xA9 \xFC\xFF Cr\xC3\xA8me \xE2\x82\xAC";
    EXPECT_GT(f.textWidth(name), 0);
    int full = (int)f.textWidth(name) + 2;
    scenetest::DrawingWorld world(64, 64);
    // Steps of 3 from 0 to past the full width move the cut along the text, which mixes two- and
    // three-byte characters with stray bytes.
    for (int width = 0; width <= full; width += 3) {
        LXTextBox box;
        box.fontDrawer = &f;
        box.fitMode = 1;
        box.width = width;
        box.setText(name);
        ASSERT_EQ(box.lines.numThings, 1);
        std::string line = box.lines.theArray[0].c_str();
        EXPECT_TRUE(validUtf8(line)) << width;
        // The lambda holds a reference to this pass's box, so it is replaced before each frame;
        // the one from the pass before refers to a box that is gone.
        world.draw2D = [&] { box.draw2D(); };
        world.drawFrame();
    }
}

// The ink of the text lies inside the box: as wide as the measured text, from box.x on, below
// box.y; two lines are one line height apart.
TEST(SceneText, GlyphsDrawInsideTheirBox)
{
    const int W = 200, H = 160;
    REQUIRE_GL(W, H);
    FontDrawer& f = testFont();
    LXTextBox box;
    box.fontDrawer = &f;
    box.fitMode = 0;
    box.x = 30;
    box.y = 20;
    // Wide enough for one "HIH" but not for two, so the text breaks at the space into two equal
    // lines.
    box.width = (int)f.textWidth("HIH") + 1;
    box.setText("HIH HIH");
    ASSERT_EQ(box.lines.numThings, 2);
    scenetest::DrawingWorld world(W, H);
    world.draw2D = [&] { box.draw2D(); };
    gltest::Pixels p = scenetest::drawAndRead(world);
    scenetest::keepPicture(p, "text_box");

    int minX = W, maxX = -1, lit = 0;
    std::vector<int> rowsLit(H, 0);
    // Collects the columns and rows of bright pixels. The page behind is dark, so a red value
    // above 128 counts as ink.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (p.at(x, y)[0] > 128) {
                lit++;
                rowsLit[y] = 1;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GT(lit, 100);
    // The box is measured by the ink's bounding box; the glyphs start after the first one's left
    // bearing, a few pixels in.
    EXPECT_GE(minX, box.x);
    EXPECT_LE(maxX, box.x + box.width + 4);
    EXPECT_NEAR(maxX - minX + 1, f.textWidth("HIH"), 2);
    // Ink of the first line: its first row; of the second: the first row after a gap.
    int firstTop = -1, secondTop = -1, lastRow = -1;
    // A row begins the second line when at least one blank row lies before it. With ink in rows 25
    // to 50 and again from 73, row 73 is greater than 50 + 1 and becomes secondTop.
    for (int y = 0; y < H; y++)
        if (rowsLit[y]) {
            if (firstTop < 0)
                firstTop = y;
            else if (lastRow >= 0 && y > lastRow + 1 && secondTop < 0)
                secondTop = y;
            // Updated after the gap check, which needs the previous inked row and not the current
            // one.
            lastRow = y;
        }
    EXPECT_GE(firstTop, box.y);
    EXPECT_LE(lastRow, box.y + 2 * f.lineHeight);
    ASSERT_GT(secondTop, 0);
    // Both lines hold the same letters, so their ink starts equally far below each line's top and
    // the difference is exactly one line height.
    EXPECT_EQ(secondTop - firstTop, f.lineHeight);
}

}  // namespace
