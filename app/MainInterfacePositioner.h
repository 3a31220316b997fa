// MainInterfacePositioner: lays the main page out for the screen and runs its slides. Layout
// computes a home position for the page's large elements (picture, welcome panel, top bar with the
// style name, background, slider, bottom bar) and the area the picture may fill; the other widgets
// are placed relative to those. A transition moves the elements between home and far positions:
// the picture leaving and arriving on a style change (kinds 1 to 4), the whole page sliding aside
// over the menu and back (9, 10), the slider and bottom bar sliding away for the crop editor and
// back (12, 11). It is the page's last child, so the page's update drives it. Main thread only.
#pragma once

#include "scene/WorldObject.h"

class MainInterfacePage;

struct PositionerPoint {
    float x = 0, y = 0, z = 0;
};

class MainInterfacePositioner : public WorldObject {
public:
    // The values of kind: the transitions that are started (0 none). isReversed tells which run
    // from the far positions to home.
    enum TransitionKind : int {
        kSlideNone = 0,
        kSlidePictureInFromLeft = 1,  // the new picture arrives from the left
        kSlidePictureOutToLeft = 2,  // the old picture leaves to the left
        kSlidePictureInFromRight = 3,  // the new picture arrives from the right
        kSlidePictureOutToRight = 4,  // the old picture leaves to the right
        kSlideMenuOpen = 9,  // the page slides left and uncovers the menu
        kSlideMenuClose = 10,  // the page slides back over the menu
        kSlideBarsIn = 11,  // slider and bottom bar slide up into place
        kSlideBarsOut = 12,  // slider and bottom bar slide down out of sight
    };

    MainInterfacePage* page;  // not owned
    float scale;
    PositionerPoint pictureHome, pictureFar;        // centre of the picture
    PositionerPoint topBarHome, topBarFar;          // top-left corner of the top bar
    PositionerPoint backgroundHome, backgroundFar;  // top-left corner of the background
    PositionerPoint labelHome, labelFar;            // centre of the style name
    PositionerPoint sliderHome, sliderFar;          // top-left corner of the slider
    PositionerPoint bottomBarHome, bottomBarFar;    // top-left corner of the bottom bar
    PositionerPoint introHome, introFar;            // position of the welcome panel
    int pictureTop = 0;
    int pictureBottom = 200;
    int pictureBottomLimit = 200;
    float duration = 0.29f;
    float elapsed = 0;
    bool finished = false;  // the transition reached its end in the last update
    int kind = kSlideNone;  // running transition (TransitionKind)
    bool swipeReady = false;
    bool menuOpen = false;
    int screenWidth = 200, screenHeight = 200;
    int pictureAreaWidth = 200, pictureAreaHeight = 200;

    // The page's widgets must exist. Lays out for a 200 x 200 screen until the first resize.
    MainInterfacePositioner(MainInterfacePage* page, float scale);

    // Home positions and picture area; every element at home; a running transition ends at once.
    void layout();
    // Every element at fraction f of the way from home to far.
    void place(float f);
    // Starts transition kind over duration seconds: far positions from the kind's offsets. The
    // caller lays out first where the kind asks for it (the picture slides and kSlideBarsIn).
    void startTransition(int kind, float duration);
    static bool isReversed(int kind);

    void update(float dt) override;
    void resize(int w, int h) override;
    bool isBusy() override { return kind != kSlideNone; }
};
