// Pictures of the chooser with its real thumbnails, and of the open menu, drawn into the headless
// framebuffer and kept as PNG files in the build folder (screenshots/) for a look by eye. The
// checks are loose: the panel is there and every thumbnail in view shows a render, not the
// placeholder.
#include <string>

#include "app/FilterPreviewPage.h"
#include "app/MainMenuPage.h"
#include "testsupport/PageTest.h"
#include "scene/SpriteButton.h"

namespace apptest {
namespace {

class ScreenshotTest : public PageTest {};

// How many pixels of the square at (x, y) differ from the placeholder grey.
int notPlaceholder(const gltest::Pixels& p, int x, int y, int size) {
    int count = 0;
    for (int j = y; j < y + size && j < p.height; j++)
        for (int i = x; i < x + size && i < p.width; i++) {
            const unsigned char* px = p.at(i, j);
            if (std::abs(px[0] - 25) > 3 || std::abs(px[1] - 25) > 3 || std::abs(px[2] - 25) > 3) count++;
        }
    return count;
}

TEST_F(ScreenshotTest, ChooserWithRenderedThumbnails) {
    useStyles({});
    open(640, 1136, 1.0f);
    REQUIRE_GL(640, 1136);
    FilterPreviewPage& page = *world->filterPreviewPage;
    for (int mode : {FilterPreviewPage::kModeStyles, FilterPreviewPage::kModeBorders}) {
        if (mode == FilterPreviewPage::kModeBorders) {
            world->transitionState = PVWorldManager::kTransitionCloseChooser;
            ASSERT_TRUE(settle());
        }
        openChooser(mode);
        ASSERT_TRUE(renderAllThumbnails());
        frames(2);
        gltest::Pixels p =
            shoot(mode == FilterPreviewPage::kModeStyles ? "chooser_styles.png" : "chooser_borders.png");
        ASSERT_EQ(p.width, 640);
        int checked = 0;
        for (int i = 0; i < page.items.numThings; i++) {
            const ThumbnailItem& item = page.items.theArray[i];
            if (!item.thumb->active || item.y < 0 || item.y + page.thumbSize > 1056) continue;
            // The middle of a thumbnail shows the rendered sample, not the placeholder grey.
            EXPECT_GT(notPlaceholder(p, item.x + 50, item.y + 80, 100), 5000) << "item " << i;
            checked++;
        }
        EXPECT_GE(checked, 6);
        // Right of the panel lies the main page's background (the clear grey when nothing is drawn
        // there), not the panel.
        const unsigned char* outside = p.at(630, 500);
        const unsigned char* panel = p.at(20, 20);
        EXPECT_TRUE(outside[0] != panel[0] || outside[1] != panel[1] || outside[2] != panel[2]);
    }
}

TEST_F(ScreenshotTest, OpenMenu) {
    useStyles({});
    open(640, 960, 1.0f);
    REQUIRE_GL(640, 960);
    world->transitionState = PVWorldManager::kTransitionOpenMenu;
    ASSERT_TRUE(settle());
    gltest::Pixels p = shoot("menu_open.png");
    // Every entry is drawn where it was laid out: its middle is not the background.
    MainMenuPage& menu = *world->mainMenuPage;
    for (int i = 0; i < menu.entries.numThings; i++) {
        SpriteButton* b = menu.entries.theArray[i];
        int x = (int)(b->x + b->width * b->scale / 2), y = (int)(b->y + 20);
        ASSERT_LT(y, 960);
        EXPECT_GT(p.at(x, y)[3], 0) << i;
    }
}

}  // namespace
}  // namespace apptest
