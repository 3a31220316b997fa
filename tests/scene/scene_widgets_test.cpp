// Buttons and sliders driven through the input channels, one update at a time, as a page runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "testsupport/SceneTest.h"
#include "scene/ExpandableSprite.h"
#include "scene/InputTracker.h"
#include "scene/Slider2D.h"
#include "scene/SpriteButton.h"

namespace {

using testsupport::fillPixels;

// Gives the path of a 64 x 64 picture that both button states, the knob and the track are cut
// from. The loader is installed on each call, but the file is written only on the first call in
// the process, since the static path is then no longer empty.
GrowString widgetAtlas()
{
    scenetest::installImageLoader();
    static std::string path;
    if (path.empty()) {
        FlexImage<unsigned char> image;
        fillPixels(image, 64, 64, 4, [](int x, int y, unsigned char* px) {
            // The largest coordinate is 63, and 63 * 4 = 252 still fits a byte, so neither ramp
            // wraps.
            px[0] = (unsigned char)(x * 4), px[1] = (unsigned char)(y * 4), px[2] = 90, px[3] = 255;
        });
        path = scenetest::writePicture("widget_atlas.png", image);
    }
    return GrowString(path.c_str());
}

// One update of a script: the touch events before it, then what the button shows after it.
struct Update {
    // May be empty, which means no touch event arrives before this update.
    std::function<void(TouchChannelWriter&)> events;
    bool clicked;
    // A negative value skips the check of pressCountdown for this update.
    int countdown;
    int frame;
};

// Plays a script on a fresh button. The order in each round matters: events go in first, the
// button examines the tracker in update, and only then does latchAfterUpdate close the round, so
// the button sees a touch before it is latched. The expectations read only the button's own
// fields.
void runButton(const char* what, const std::vector<Update>& script)
{
    SCOPED_TRACE(what);
    InputTracker input;
    TouchChannelWriter host(&input);
    GrowString atlas = widgetAtlas();
    // The two 40 x 20 pieces of the atlas, one above the other, become frame 0 (idle) and frame 1
    // (pressed).
    SpriteButton button(atlas, atlas, &input, 0, 0, 40, 20, 0, 20, 40, 20);
    button.x = 100, button.y = 50;  // on screen 100..140 x 50..70
    ASSERT_EQ(button.frames.numThings, 2);
    int n = 0;
    for (const Update& u : script) {
        // Calling an empty std::function would throw, so updates without events are skipped here.
        if (u.events)
            u.events(host);
        button.update(WorldManager::frameStep);
        input.latchAfterUpdate();
        SCOPED_TRACE(testing::Message() << "update " << n++);
        EXPECT_EQ(button.clicked, u.clicked);
        if (u.countdown >= 0) {
            EXPECT_EQ(button.pressCountdown, u.countdown);
        }
        EXPECT_EQ(button.currentFrame, u.frame);
    }
}

// The helpers capture by value because the lambdas run later, inside the script, when the
// arguments are gone. All of them use touch 1, so they act on the same finger.
auto press(float x, float y) { return [=](TouchChannelWriter& h) { h.touchBegan(1, x, y, 1); }; }
auto moveTo(float x, float y) { return [=](TouchChannelWriter& h) { h.touchMoved(1, x, y); }; }
// Carries no position, so the touch ends where it was last reported.
auto release() { return [](TouchChannelWriter& h) { h.touchEnded(1); h.endedEventFinished(); }; }
// The move comes before the end, so the finger is already at the new point when it lifts, all
// within one update.
auto releaseAt(float x, float y)
{
    return [=](TouchChannelWriter& h) {
        h.touchMoved(1, x, y);
        h.touchEnded(1);
        h.endedEventFinished();
    };
}
const std::function<void(TouchChannelWriter&)> nothing;

TEST(SceneButton, PressHoldReleaseInsideClicksOnceOnRelease)
{
    std::vector<Update> script = {{press(120, 60), false, 4, 1}};
    // Ten held updates outlast the countdown of 4, so the release is acted on in its own update
    // instead of waiting.
    for (int i = 0; i < 10; i++)
        script.push_back({nothing, false, -1, 1});
    script.push_back({release(), true, 0, 1});  // the click, pressed look held
    // The pressed frame shows until 0.15 s after the click: nine more steps of 1/60 s.
    for (int i = 0; i < 8; i++)
        script.push_back({nothing, false, 0, 1});
    script.push_back({nothing, false, 0, 0});
    runButton("hold 10 updates", script);
}

TEST(SceneButton, QuickReleaseIsExaminedInTheFourthUpdate)
{
    // The press sets the countdown to 4 and the release comes one update later, but the click
    // waits until the count has run 3, 2, 1, 0. The press at 100, 50 also shows that the top-left
    // corner belongs to the button.
    runButton("release in the next update", {
                                                 {press(100, 50), false, 4, 1},
                                                 {release(), false, 3, 1},
                                                 {nothing, false, 2, 1},
                                                 {nothing, false, 1, 1},
                                                 {nothing, true, 0, 1},
                                                 {nothing, false, 0, 1},
                                             });
}

TEST(SceneButton, ReleaseOutsideOrSlideOnNeverClicks)
{
    runButton("press inside, release outside",
              {
                  {press(120, 60), false, 4, 1},
                  {nothing, false, 3, 1},
                  {nothing, false, 2, 1},
                  {nothing, false, 1, 1},
                  {releaseAt(300, 60), false, 0, 0},  // frame 0 at once: no click in the last 0.15 s
                  {press(120, 60), false, 4, 1},      // re-armed: presses again
              });
    // A touch that began elsewhere never arms the button, so the countdown stays 0 even while the
    // finger is over it.
    runButton("press outside, slide on, release inside", {
                                                             {press(10, 10), false, 0, 0},
                                                             {moveTo(110, 55), false, 0, 0},
                                                             {moveTo(120, 60), false, 0, 0},
                                                             {release(), false, 0, 0},
                                                         });
    // The right and bottom edges belong to the button.
    runButton("press on the bottom-right corner", {
                                                      {press(140, 70), false, 4, 1},
                                                      {release(), false, 3, 1},
                                                      {nothing, false, 2, 1},
                                                      {nothing, false, 1, 1},
                                                      {nothing, true, 0, 1},
                                                  });
    // Only x is out of range here: y = 70 is still on the bottom edge.
    runButton("one pixel beyond", {{press(141, 70), false, 0, 0}});
}

TEST(SceneButton, TextButtonAndButtonWithoutTracker)
{
    REQUIRE_GL(16, 16);
    static const float white[4] = {255, 255, 255, 255};
    static FontDrawer font(scenetest::testFontPath, white, 20);
    SpriteButton text(GrowString("Dariz"), &font, nullptr);
    EXPECT_EQ(text.frames.numThings, 1);
    EXPECT_EQ(text.frames[0].graphic, nullptr);
    EXPECT_EQ(text.frames[0].label.width, 500);
    // The button takes the measured text width, cut to a whole number, not the 500 of its label.
    EXPECT_EQ(text.width, (int)font.textWidth("Dariz"));
    // With a null tracker the update must still run and leave the button unpressed.
    text.update(WorldManager::frameStep);
    EXPECT_FALSE(text.clicked);
    EXPECT_FALSE(text.down);
}

// Members are built in this order, so the tracker exists before the host and the slider receive
// its address, and it is destroyed after them.
struct SliderRig {
    InputTracker input;
    TouchChannelWriter host{&input};
    Slider2D slider;
    SliderRig()
        : slider(new Sprite(widgetAtlas(), 0, 40, 40, 20), new ExpandableSprite(widgetAtlas(), 0, 0, 30, 12), &input,
                 1.0f)
    {
        // Of the width 300, the knob takes 40 and the insets 20, which leaves 240 of travel: the
        // knob's centre runs from 30 to 270.
        slider.setGeometry(0, 0, 300);
    }
    void step(const std::function<void(TouchChannelWriter&)>& events)
    {
        if (events)
            events(host);
        slider.update(WorldManager::frameStep);
        input.latchAfterUpdate();
    }
};

// value = (p - (x + kw/2 + insetLeft)) / (width - kw - insets) = (p - 30) / 240. The drag to 160
// gives 130 / 240, not one half: one half is at 150.
TEST(SceneSlider, ValueFollowsTheFormula)
{
    struct Case {
        float touchX;
        float value;
    };
    // Touches beyond the travel are clamped: 290 would give 260 / 240 and ends at 1, -40 would
    // give -70 / 240 and ends at 0.
    const Case cases[] = {{30, 0}, {290, 1}, {150, 0.5f}, {160, 130.0f / 240}, {500, 1}, {-40, 0}, {100, 70.0f / 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.touchX);
        // A new rig for each case, so every drag starts with the knob at value 1.
        SliderRig rig;
        EXPECT_EQ(rig.slider.height, 20);
        EXPECT_FLOAT_EQ(rig.slider.knob->x, 250);  // value 1 at the start
        EXPECT_FLOAT_EQ(rig.slider.knob->y, 0);
        rig.step(press(270, 10));  // the knob's centre: no grab offset
        EXPECT_TRUE(rig.slider.dragging);
        rig.step(moveTo(c.touchX, 10));
        EXPECT_NEAR(rig.slider.value, c.value, 1e-6);
        // Holds even for the touches at 290 and 500, where the value stays 1: changed reports a
        // drag in progress, not a different value.
        EXPECT_TRUE(rig.slider.changed);
        EXPECT_FALSE(rig.slider.released);
        // The knob's x is its left edge, so adding half its width, 20, gives the centre.
        EXPECT_NEAR(rig.slider.knob->x + 20, 30 + rig.slider.value * 240, 1e-3);
    }
}

TEST(SceneSlider, ChangedWhileDraggingReleasedOnceAfter)
{
    SliderRig rig;
    rig.step(press(262, 5));  // 8 left of the knob's centre
    EXPECT_FLOAT_EQ(rig.slider.grabOffsetX, -8);
    EXPECT_TRUE(rig.slider.changed);
    // The offset is taken off the touch before the formula: 262 + 8 = 270, and (270 - 30) / 240 =
    // 1.
    EXPECT_FLOAT_EQ(rig.slider.value, 1);  // the grab offset keeps the knob where it was
    rig.step(release());
    EXPECT_FALSE(rig.slider.changed);
    EXPECT_TRUE(rig.slider.released);
    EXPECT_FALSE(rig.slider.dragging);
    // An update without events shows that released lasts for a single update.
    rig.step(nothing);
    EXPECT_FALSE(rig.slider.released);
    EXPECT_EQ(rig.slider.dragValues.numThings, 0);
}

TEST(SceneSlider, KnobHitExcludesTheRightEdge)
{
    SliderRig miss;
    // Unlike the button, the knob leaves out its right edge.
    miss.step(press(290, 10));  // knob spans 250 <= x < 290
    EXPECT_FALSE(miss.slider.dragging);
    EXPECT_FALSE(miss.slider.changed);
    // Also unlike the button, which ignores a finger that slides onto it.
    miss.step(moveTo(280, 10));  // sliding onto the knob starts a drag then
    EXPECT_TRUE(miss.slider.dragging);
    SliderRig hit;
    // The left edge counts as a hit, and 19.9 is just inside the knob's height of 20.
    hit.step(press(250, 19.9f));
    EXPECT_TRUE(hit.slider.dragging);
    SliderRig below;
    below.step(press(260, 20));  // the bottom edge is outside too
    EXPECT_FALSE(below.slider.dragging);
}

}  // namespace
