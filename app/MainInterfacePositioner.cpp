/*
 * Computes where the main page's large elements rest and slides them between that home position
 * and a far one. layout derives the home points from the screen size and the drawn sizes of the
 * bars and slider, and gives the picture what remains. startTransition sets far points as offsets
 * from home, update turns elapsed time into a fraction, and place turns that fraction into widget
 * coordinates. A slide needs home points for the current screen, and a layout during a slide ends
 * it with everything at home.
 */
#include "app/MainInterfacePositioner.h"

#include <algorithm>

#include "app/MainInterfacePage.h"
#include "scene/ExpandableSprite.h"
#include "scene/LXTextBox.h"
#include "scene/RepeatingSprite.h"
#include "scene/Slider2D.h"
#include "scene/Sprite.h"
#include "scene/SpriteButton.h"

namespace {

// Puts a sprite's centre at (cx, cy).
void centre(Sprite* s, float cx, float cy) {
    s->z = 0;
    s->x = cx - s->width * s->scale * 0.5f;
    s->y = cy - s->height * s->scale * 0.5f;
}

PositionerPoint between(const PositionerPoint& home, const PositionerPoint& far, float f) {
    float u = 1 - f;
    PositionerPoint p;
    p.x = far.x * f + home.x * u;
    p.y = far.y * f + home.y * u;
    p.z = far.z * f + home.z * u;
    return p;
}

}  // namespace

// The assignments after layout have to stay behind it: layout writes the picture area and sets
// swipeReady, and the starting values here replace those.
MainInterfacePositioner::MainInterfacePositioner(MainInterfacePage* p, float s) : page(p), scale(s) {
    layout();
    finished = false;
    kind = kSlideNone;
    pictureAreaWidth = 200;
    pictureAreaHeight = 200;
    swipeReady = false;
}

bool MainInterfacePositioner::isReversed(int k) {
    // Kinds 5 and 7 are never started; they count as reversed all the same.
    return k == kSlidePictureInFromLeft || k == kSlidePictureInFromRight || k == 5 || k == 7 ||
           k == kSlideMenuClose || k == kSlideBarsIn;
}

void MainInterfacePositioner::layout() {
    const int W = screenWidth, H = screenHeight;
    const float s = scale;
    const int m = (int)(16 * s), g = (int)(4 * s), e = (int)(8 * s), k = (int)(14 * s);
    MainInterfacePage& pg = *page;

    kind = kSlideNone;
    topBarHome = PositionerPoint();
    backgroundHome = PositionerPoint();

    ExpandableSprite* top = pg.topBar;
    top->setSize(W, (int)(top->currentHeight * top->scale));
    top->x = (int)topBarHome.x;
    top->y = (int)topBarHome.y;
    const int TW = (int)(top->currentWidth * top->scale);
    const int TH = (int)(top->currentHeight * top->scale);

    labelHome = {(float)(int)(topBarHome.x + TW * 0.5), (float)(int)(topBarHome.y + TH * 0.5), 0};
    Sprite* label = pg.styleNameLabel;
    centre(label, labelHome.x, labelHome.y);
    for (int i = 0; i < label->frames.numThings; i++) {
        LXTextBox& box = label->frames.theArray[i].label;
        box.width = TW - 2 * m;
        box.layout();
        box.fitMode = 1;
        box.layout();
    }

    ExpandableSprite* bottom = pg.bottomBar;
    const int BH = (int)(bottom->currentHeight * bottom->scale);
    bottomBarHome = {0, (float)(H - BH), 0};
    bottom->setSize(W, BH);
    bottom->x = (int)bottomBarHome.x;
    bottom->y = (int)bottomBarHome.y;

    Slider2D* slider = pg.slider;
    const int SW = W < (int)(1000 * s) ? W : (int)(1000 * s);
    sliderHome = {(float)((W - SW) / 2), bottomBarHome.y - (float)slider->height - (float)e, 0};
    slider->setGeometry((int)sliderHome.x, (int)sliderHome.y, SW);

    pictureTop = (int)(topBarHome.y + TH + g);
    int areaW = W - 2 * m;
    pictureBottom = (int)(bottomBarHome.y - g);
    int areaH = pictureBottom - pictureTop;
    double centreY;
    // In a tall area the picture stops above the slider; in a wider one it may reach down to the
    // bottom bar. With areaW = 608, a height of 800 gives 0.76 and shortens the area, while 700
    // gives 0.87 and keeps it.
    if ((float)areaW / (float)areaH < 0.8f) {
        pictureBottom = (int)(sliderHome.y - k - g);
        areaH = pictureBottom - pictureTop;
        centreY = pictureBottom - areaH * 0.5 + slider->height * 0.5;
    } else {
        centreY = pictureBottom - areaH * 0.5;
    }
    pictureBottomLimit = (int)(sliderHome.y - k - g);
    pictureAreaWidth = areaW;
    pictureAreaHeight = areaH;
    pictureHome = {(float)(W * 0.5), (float)(int)centreY, 0};
    centre(pg.previewSprite, pictureHome.x, pictureHome.y);

    // The panel's group rests at the origin and its picture and buttons are placed here; a slide
    // then moves the group alone.
    introHome = PositionerPoint();
    Sprite* intro = pg.introPicture;
    intro->z = 0;
    intro->x = pictureHome.x - intro->width * intro->scale * 0.5f;
    intro->y = pictureHome.y + (float)(int)(48 * s) - intro->height * intro->scale * 0.5f;
    pg.cameraButton->z = 0;
    pg.cameraButton->x = intro->x;
    pg.cameraButton->y = intro->y + (float)(int)(74 * s);
    pg.libraryButton->z = 0;
    pg.libraryButton->x = intro->x + pg.cameraButton->width * pg.cameraButton->scale;
    pg.libraryButton->y = pg.cameraButton->y;

    swipeReady = true;
    // At f = 0 the far points have no weight, so what an earlier slide left in them does not
    // matter.
    place(0);
}

void MainInterfacePositioner::place(float f) {
    MainInterfacePage& pg = *page;
    const float s = scale;

    PositionerPoint p = between(pictureHome, pictureFar, f);
    Sprite* pic = pg.previewSprite;
    centre(pic, p.x, p.y);
    // A picture reaching below the limit is lifted to rest on it, but never above pictureTop. With
    // top 100 and limit 700, a height of 500 at y = 250 moves to 200, while a height of 650 stops
    // at 100.
    if (pic->y + pic->height * pic->scale > (float)pictureBottomLimit) {
        pic->y = pictureBottomLimit - pic->height * pic->scale;
        if (pic->y < (float)pictureTop) pic->y = (float)pictureTop;
    }

    p = between(labelHome, labelFar, f);
    centre(pg.styleNameLabel, p.x, p.y);

    p = between(topBarHome, topBarFar, f);
    pg.topBar->x = (int)p.x;
    pg.topBar->y = (int)p.y;

    p = between(backgroundHome, backgroundFar, f);
    RepeatingSprite* bg = pg.background;
    bg->setPosition((int)p.x, (int)p.y);
    const int bgWidth = bg->tiles.numThings > 0 ? bg->width : (bg->tile ? bg->tile->width : 0);
    pg.edgeShadow->z = 0;
    pg.edgeShadow->x = (float)(bg->x + bgWidth);
    pg.edgeShadow->y = (float)bg->y;

    p = between(sliderHome, sliderFar, f);
    pg.slider->setGeometry((int)p.x, (int)p.y, -1);

    p = between(bottomBarHome, bottomBarFar, f);
    ExpandableSprite* bar = pg.bottomBar;
    bar->x = (int)p.x;
    bar->y = (int)p.y;
    // The button centres lie 128 scaled units apart, at 0.6 of the bar's height; at scale 0.5 the
    // menu button is 128 right of the middle.
    const float bx = (float)(p.x + (int)(bar->currentWidth * bar->scale) * 0.5);
    const float by = (float)(p.y + (int)(bar->currentHeight * bar->scale) * 0.6);
    const struct {
        SpriteButton* button;
        float c;
    } row[] = {{pg.stylesButton, 0},
               {pg.bordersButton, -128},
               {pg.sliderChoiceButton, 128},
               {pg.photoButton, -256},
               {pg.menuButton, 256}};
    for (const auto& r : row)
        if (r.button->active) centre(r.button, bx + r.c * s, by);

    SpriteButton* remix = pg.remixButton;
    if (remix->active) {
        remix->x = pic->x + pic->width * pic->scale - remix->width * remix->scale;
        // The slider's top caps the button's lower edge, so the picture and the slider must have
        // been placed earlier in this call.
        remix->y = std::min(pic->y + pic->height * pic->scale, pg.slider->y) - remix->height * remix->scale;
        remix->z = 0;
    }

    SpriteButton* done = pg.cropDoneButton;
    done->x = pic->x + pic->width * pic->scale * 0.5f - done->width * done->scale * 0.5f;
    done->y = pic->y + pic->height * pic->scale + 70 * s;
    done->z = 0;

    p = between(introHome, introFar, f);
    pg.introGroup->x = p.x;
    pg.introGroup->y = p.y;
    pg.introGroup->z = p.z;
}

void MainInterfacePositioner::startTransition(int k, float d) {
    kind = k;
    duration = d;
    // Far starts equal to home, so an element the kind does not mention stays where it is.
    pictureFar = pictureHome;
    topBarFar = topBarHome;
    backgroundFar = backgroundHome;
    labelFar = labelHome;
    sliderFar = sliderHome;
    bottomBarFar = bottomBarHome;
    introFar = introHome;
    switch (k) {
    case kSlidePictureInFromLeft:
    case kSlidePictureOutToLeft:
        pictureFar.x -= screenWidth;
        introFar.x -= screenWidth;
        break;
    case kSlidePictureInFromRight:
    case kSlidePictureOutToRight:
        pictureFar.x += screenWidth;
        introFar.x += screenWidth;
        break;
    case kSlideMenuOpen:
    case kSlideMenuClose: {
        // Opening and closing share one offset, -240 at scale 0.5, because update plays the
        // closing backwards. menuOpen becomes true only when an opening has ended.
        const int offset = (int)(scale * -480.0);
        for (PositionerPoint* far : {&pictureFar, &topBarFar, &backgroundFar, &labelFar, &sliderFar,
                                     &bottomBarFar, &introFar})
            far->x += offset;
        menuOpen = false;
        break;
    }
    case kSlideBarsIn:
    case kSlideBarsOut: {
        // This distance brings the slider's top to the screen's lower edge; the bottom bar, lying
        // below it, leaves with it.
        const float d = (float)(int)(screenHeight - sliderHome.y);
        sliderFar.y += d;
        bottomBarFar.y += d;
        break;
    }
    default:
        break;
    }
    elapsed = 0;
    finished = false;
}

void MainInterfacePositioner::update(float dt) {
    // A step longer than the whole transition is dropped while nothing has elapsed, so a slow
    // first frame does not skip the slide.
    if (duration < dt && elapsed == 0) return;
    dt = std::min(dt, 0.1f);
    // The end is handled one update after it was reached, so finished can be read after the last
    // placement. With 0.29 s and steps of 0.1, the third step reaches f = 1 and the fourth clears
    // the kind.
    if (finished) {
        finished = false;
        swipeReady = isReversed(kind);
        if (kind == kSlideMenuOpen) menuOpen = true;
        kind = kSlideNone;
        elapsed = 0;
        return;
    }
    if (kind == kSlideNone) return;
    elapsed += dt;
    finished = elapsed >= duration;
    if (elapsed <= 0) return;
    float f = std::min(elapsed, duration) / duration;
    // Reversed kinds run from far to home: after a quarter of the time f is 0.75.
    if (isReversed(kind)) f = 1 - f;
    place(f);
}

void MainInterfacePositioner::resize(int w, int h) {
    screenWidth = w;
    screenHeight = h;
    // Tiles and shadow are sized before layout, because place uses the background's width to
    // position the shadow.
    page->background->layoutTiles(w, h);
    Sprite* shadow = page->edgeShadow;
    shadow->setSize(shadow->width * shadow->scale, (float)h);
    layout();
}
