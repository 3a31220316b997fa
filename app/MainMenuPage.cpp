/*
 * Builds a column of image buttons, scrolls it with the touch and turns a click into a dialog, a
 * web page or an alert. layout positions the buttons from the scroll position, so each scroll
 * change in update is followed by a call to it; it also measures how far the column overflows,
 * which reset takes over as the scroll limit. update goes through scrolling, the buttons' own
 * update, the closing swipe and then the clicks, and that order keeps a drag from counting as a
 * tap.
 */
#include "app/MainMenuPage.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "app/PVWorldManager.h"
#include "services/SystemFunctionsHelper.h"
#include "services/UserDefaults.h"
#include "scene/RepeatingSprite.h"
#include "scene/ResourcePaths.h"
#include "scene/SpriteButton.h"

namespace {

const char* const kNoConnection =
    "You do not appear to be connected to the internet. Please try again when a connection is available.";

GrowString resourcePath(const char* name) {
    GrowString path;
    bundlePathForResource(path, GrowString(name));
    return path;
}

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

GrowArray<GrowString> stringList(std::initializer_list<const char*> texts) {
    GrowArray<GrowString> list;
    for (const char* t : texts) list.push(GrowString(t));
    return list;
}

}  // namespace

GrowString webServerPage(const char* path) {
    GrowString setting;
    // A stored but empty setting counts as missing, so the environment variable is consulted then
    // too.
    if (hasUserDefault("WebServerAddress")) setting = userDefaultString("WebServerAddress");
    const char* variable = std::getenv("VV_WEB_SERVER");
    if (setting.length() == 0 && variable != nullptr) setting = variable;
    if (setting.length() == 0) return GrowString();
    const char* base = setting.c_str();
    int n = setting.length();
    while (n > 0 && base[n - 1] == '/') n--;  // the paths bring their own "/"
    GrowString address;
    for (int i = 0; i < n; i++) address.appendChar(base[i]);
    address.append(path);
    return address;
}

bool openWebServerPage(WorldManager* wm, const char* path) {
    GrowString address = webServerPage(path);
    if (address.length() == 0) {
        systemFunctions().showAlert(GrowString("Page Not Available"),
                                    GrowString("This page is on the Vavivazir website, and this copy of Vavivazir "
                                               "has no address for the website set up, so the page cannot be "
                                               "opened. How to set it up is described in the README, under "
                                               "\"Web pages and links\"."));
        return false;
    }
    systemFunctions().openWebView(wm, address);
    return true;
}

void PVWorldManager::openDesktopEditionPage() {
    SystemFunctionsHelper& platform = systemFunctions();
    if (!platform.isNetworkReachable()) {
        platform.showAlert(GrowString("Internet connection Unavailable"), GrowString(kNoConnection));
        return;
    }
    if (openWebServerPage(this, "/vavivazir/buy_ved2_iphone_2_2")) incrementUserDefault("statBuyDesktopViews");
}

MainMenuPage::MainMenuPage(PVWorldManager* wm) : world(wm) {
    const float cs = world->contentScale;
    scroll.maxPosition = 100;
    scroll.visibleSize = 50;
    scroll.overscroll = 100;

    background = new RepeatingSprite(resourcePath("texture_atlas_1.png"), 768, 768, 256, 256);
    background->scale = 1.0f;
    addChild(background, 1);

    GrowString atlas2 = resourcePath("texture_atlas_2.png");
    GrowString atlas3 = resourcePath("texture_atlas_3.png");
    auto entry = [&](const GrowString& atlas, float x, float y, float w, float h, float px, float py) {
        SpriteButton* b = new SpriteButton(atlas, atlas, world->input, x, y, w, h, px, py, w, h);
        b->scale = cs;
        b->updateBounds();
        entries.push(b);
        return b;
    };
    shareButton = entry(atlas2, 0, 333, 446, 110, 447, 333);
    saveButton = entry(atlas2, 0, 0, 446, 110, 447, 0);
    saveStyleButton = entry(atlas2, 0, 222, 446, 110, 447, 222);
    styleLibraryButton = entry(atlas2, 894, 0, 446, 110, 1341, 0);
    helpButton = entry(atlas2, 894, 111, 446, 110, 1341, 111);
    desktopEditionButton = entry(atlas3, 0, 656, 446, 368, 447, 656);
    followButton = entry(atlas2, 894, 222, 446, 110, 1341, 222);
    for (int i = 0; i < entries.numThings; i++) addChild(entries.theArray[i], 1);

    // The two lists run in parallel: index 1 is "2000px" in one and 2000 in the other. A new size
    // needs a place in both and a higher loop count.
    const char* labels[] = {"Full", "2000px", "1600px", "1200px", "800px"};
    const int sizes[] = {-1, 2000, 1600, 1200, 800};
    for (int i = 0; i < 5; i++) {
        saveSizeLabels.push(GrowString(labels[i]));
        saveSizes.push(sizes[i]);
    }
    reset();
}

MainMenuPage::~MainMenuPage() {
    saveSizes.freeArray();
    saveSizeLabels.freeArray();
    entries.freeArray();  // the entries themselves are owned children, deleted by the base
}

void MainMenuPage::layout() {
    layouts++;
    const float cs = world->contentScale;
    const int W = world->screenWidth, H = world->screenHeight;
    const int p = scroll.position;
    const float right = (float)(W - (int)(16 * cs));
    // A larger scroll position moves the column up: at scale 1 and position 30 the first button
    // starts at 14 - 30 = -16.
    float y = (float)((int)(14 * cs) - p);
    // The order here, not that of entries, decides the column from top to bottom; the desktop
    // entry follows below it after an extra gap.
    SpriteButton* column[] = {shareButton, saveButton, saveStyleButton, styleLibraryButton, helpButton, followButton};
    for (SpriteButton* b : column) {
        b->z = 0;
        b->x = right - b->width * b->scale;
        b->y = y;
        y = y + b->height * b->scale;
    }
    saveStyleButton->active = true;
    styleLibraryButton->active = true;
    y = y + (float)(int)(20 * cs);
    desktopEditionButton->z = 0;
    desktopEditionButton->x = right - desktopEditionButton->width * desktopEditionButton->scale;
    desktopEditionButton->y = y;
    float bottom = y + desktopEditionButton->height * desktopEditionButton->scale;
    // Adding p takes the scroll out again, so the result is the same at any position. At scale 1,
    // with six heights of 110 and one of 368, the unscrolled bottom lies at 1062, and a screen
    // height of 960 gives 14 + 1062 - 960 = 116.
    int overflow = (int)((float)(int)(14 * cs) + bottom) + p - H;
    contentOverflow = overflow > 0 ? overflow : 0;
}

void MainMenuPage::reset() {
    // Runs first because the scroll limit below comes from its measurement, which does not depend
    // on the old scroll position.
    layout();
    for (int i = 0; i < entries.numThings; i++) {
        SpriteButton* b = entries.theArray[i];
        b->down = false;
        b->currentFrame = 0;
        b->animationMode = 2;
    }
    scroll.maxPosition = contentOverflow > 0 ? contentOverflow : 0;
    scroll.visibleSize = world->screenHeight;
    scroll.position = scroll.dragStartPosition = scroll.dragDistance = 0;
    scroll.velocity = 0;
    scroll.overscroll = 100;
    // The column was measured at the old scroll position; it is shown from the top.
    layout();
}

void MainMenuPage::resize(int w, int h) {
    for (int i = 0; i < children.numThings; i++) children.theArray[i]->resize(w, h);
    // Comes after the children's own resize, so the background position and tiling set here are
    // the ones that remain.
    background->setPosition(84, 0);
    background->layoutTiles(w, h);
    layout();
}

void MainMenuPage::close() { world->closeMenu(); }

void MainMenuPage::update(float dt) {
    InputTracker* in = world->input;
    const float down = in->value(touch1Down);
    // The buttons are right-aligned and equally wide, so the share button's left edge serves as
    // the edge of the whole column.
    const float anchorX = shareButton->x;
    const float dx = in->value(touch1X) - in->value(lastTouchX);
    const float dy = in->value(touch1Y) - in->value(lastTouchY);

    // Scrolling the column.
    if (down > 0 && down != in->previous(touch1Down)) {
        // Remembered once per touch, because the drag below works from this start and the whole
        // finger movement rather than step by step.
        scroll.dragStartPosition = scroll.position;
        scroll.dragDistance = 0;
    }
    if (down > 0 && in->value(touch1X) >= anchorX) {
        if (std::fabs(dy) > std::fabs(dx)) {
            // With a start of 40 and dy = -30 the target is 70; from position 55 that is a step of
            // 15, which adds to dragDistance and becomes the velocity.
            int n = scroll.dragStartPosition - (int)dy;
            int d = n - scroll.position;
            // Absolute steps add up, so moving 25 down and 25 back counts as 50 and is no tap.
            scroll.dragDistance += std::abs(d);
            if (d != 0) scroll.velocity = (float)d;
            // A drag may leave the range by overscroll on either side; with a limit of 116 that
            // allows -100 to 216.
            scroll.position = clampInt(n, -scroll.overscroll, scroll.maxPosition + scroll.overscroll);
        }
        layout();
    } else if (in->value(scrollWheelY) != 0 && down <= 0) {
        // The mouse wheel moves the column as a drag does, without momentum or overscroll.
        scroll.velocity = 0;
        scroll.position = clampInt(scroll.position + (int)in->value(scrollWheelY), 0, scroll.maxPosition);
        layout();
    } else if (scroll.velocity != 0 || scroll.position < 0 || scroll.position > scroll.maxPosition) {
        // Also runs without velocity while the position lies outside 0 to maxPosition, where a
        // drag into the overscroll can leave it.
        applyScrollMomentum(scroll, dt);
        layout();
    }

    // Done after the layout, so the buttons update at their new places, and before the clicked
    // flags below are read.
    for (int i = 0; i < children.numThings; i++) children.theArray[i]->update(dt);

    // A swipe to the right closes the menu.
    if (down > 0 && dx > 50 && std::fabs(dx) > std::fabs(dy)) {
        // Returning here keeps a swipe that began on a button from also triggering that button.
        close();
        return;
    }
    // A touch that dragged the column 40 pixels or more is no tap.
    if (scroll.dragDistance > 39) return;

    SystemFunctionsHelper& platform = systemFunctions();
    // At most one entry acts per update, since each branch returns. The dialogs are handed the
    // world and a name, and nothing here waits for the answer.
    if (saveStyleButton->clicked) {
        platform.showTextPrompt(world, GrowString("MainMenuSaveStyleName"), GrowString("Style Name"),
                                GrowString("Enter a name for your new style."));
        return;
    }
    if (styleLibraryButton->clicked) {
        if (platform.isNetworkReachable()) {
            // The menu closes only when the page was opened; after an alert it stays, so another
            // entry can be chosen.
            if (openWebServerPage(world, "/zez2_aziziv_urorazado")) close();
        } else {
            platform.showAlert(GrowString("Internet connection Unavailable"), GrowString(kNoConnection));
        }
        return;
    }
    if (saveButton->clicked) {
        if (world->sourcePhoto == nullptr)
            platform.showAlert(GrowString("No Photo Loaded"), GrowString("Can't save because no photo is loaded."));
        else
            platform.showActionSheet(world, GrowString("MainMenuSaveSizeChoice"),
                                     GrowString("Choose Save Size (1200 recommended)"), saveSizeLabels);
        return;
    }
    if (shareButton->clicked) {
        if (world->sourcePhoto == nullptr)
            platform.showAlert(GrowString("No Photo Loaded"), GrowString("Can't share because no photo is loaded."));
        else
            platform.showActionSheet(world, GrowString("MainMenuShareTypeChoice"), GrowString("Choose a sharing service"),
                                     stringList({"Facebook", "Twitter", "Instagram", "Email, Print, Etc."}));
        return;
    }
    if (followButton->clicked) {
        platform.showActionSheet(
            world, GrowString("MainMenuFollowTypeChoice"),
            GrowString("Follow us on your favorite social network to get the latest news and updates"),
            stringList({"Facebook", "Instagram", "Twitter"}));
        return;
    }
    if (helpButton->clicked) {
        if (!platform.isNetworkReachable()) {
            platform.showAlert(GrowString("Connection Unavailable"), GrowString(kNoConnection));
        } else {
            // Unlike the style library, help leaves the menu open, and the view counts only when
            // the page was opened.
            if (openWebServerPage(world, "/vavivazir/help_iphone_2_2")) incrementUserDefault("statHelpViews");
        }
        return;
    }
    if (desktopEditionButton->clicked) {
        world->openDesktopEditionPage();
        return;
    }

    // A release beside the column closes the menu.
    if (down == 0 && in->previous(touch1Down) != 0 && in->value(touch1X) < anchorX) close();
}
