// MainMenuPage: the application's menu, a column of seven large image buttons on a tiled
// background along the right edge of the screen. It lies under the main page and shows when the
// main page slides aside; the column scrolls vertically with momentum when it is taller than the
// screen, and a swipe to the right or a tap beside the column closes the menu. Most entries raise
// a dialog whose answer the world manager handles. Main thread only.
#pragma once

#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "scene/ScrollState.h"
#include "scene/WorldObject.h"

class PVWorldManager;
class WorldManager;
class RepeatingSprite;
class SpriteButton;

class MainMenuPage : public WorldObjectPage {
public:
    PVWorldManager* world;  // not owned
    RepeatingSprite* background = nullptr;  // owned child
    SpriteButton* shareButton = nullptr;    // owned children, every entry
    SpriteButton* saveButton = nullptr;
    SpriteButton* saveStyleButton = nullptr;
    SpriteButton* styleLibraryButton = nullptr;
    SpriteButton* helpButton = nullptr;
    SpriteButton* desktopEditionButton = nullptr;
    SpriteButton* followButton = nullptr;
    // share, save, save style, style library, help, desktop edition, follow (not owning).
    GrowArray<SpriteButton*> entries;
    GrowArray<GrowString> saveSizeLabels;  // "Full", "2000px", "1600px", "1200px", "800px"
    GrowArray<int> saveSizes;              // -1 (the photo's own size), 2000, 1600, 1200, 800
    ScrollState scroll;
    int contentOverflow = 0;  // how far the unscrolled column reaches below the screen

    explicit MainMenuPage(PVWorldManager* world);
    ~MainMenuPage() override;

    // Places the entries for the current scroll position and measures the column.
    void layout();
    // Lays out, shows every entry unpressed and scrolls back to the top.
    void reset();
    void update(float dt) override;
    void resize(int w, int h) override;

    int layouts = 0;  // calls of layout (for tests)

private:
    // Requests the menu to close when it is open.
    void close();
};

// The address of a page on the application's web server followed by path. The server is a
// setting: the user default "WebServerAddress" when set, else $VV_WEB_SERVER; "" while neither is.
GrowString webServerPage(const char* path);
// Opens that page through the platform's web view, or, while no server address is set, says so in
// an alert. True when the page was opened.
bool openWebServerPage(WorldManager* wm, const char* path);
