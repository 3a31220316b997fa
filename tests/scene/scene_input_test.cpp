// Input channels: latching with previous values, the host's touch slots, press and release as
// one update sees them.
#include <gtest/gtest.h>

#include "scene/InputTracker.h"

namespace {

TEST(SceneInput, SetValueLatchesThePreviousValue)
{
    InputTracker in;
    EXPECT_EQ(in.values.numThings, 59);
    EXPECT_EQ(in.previousValues.numThings, 59);
    struct Case {
        float write;
        float value, previous;
    };
    const Case cases[] = {{5, 5, 0}, {7, 7, 5}, {7, 7, 7}, {0, 0, 7}};
    for (const Case& c : cases) {
        in.setValue(touch1X, c.write);
        EXPECT_EQ(in.values[touch1X], c.value);
        EXPECT_EQ(in.previousValues[touch1X], c.previous);
    }
    in.setValue(70, 3);  // beyond the count: both lists grow, new entries read 0
    EXPECT_EQ(in.values.numThings, 71);
    EXPECT_EQ(in.values[70], 3);
    EXPECT_EQ(in.previousValues[70], 0);
    EXPECT_EQ(in.values[65], 0);
}

// What one update sees of touch 1: down (value, previous) and x (value, previous).
struct Seen {
    float down, downPrev, x, xPrev;
};

Seen look(const InputTracker& in)
{
    return {in.values[touch1Down], in.previousValues[touch1Down], in.values[touch1X], in.previousValues[touch1X]};
}

void expectSeen(const Seen& got, const Seen& want, int update)
{
    SCOPED_TRACE(update);
    EXPECT_EQ(got.down, want.down);
    EXPECT_EQ(got.downPrev, want.downPrev);
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.xPrev, want.xPrev);
}

TEST(SceneInput, PressHoldDragReleaseAsUpdatesSeeThem)
{
    InputTracker in;
    TouchChannelWriter host(&in);
    // Each entry: events before the update, then what the update sees; the re-latch follows it.
    struct Step {
        void (*events)(TouchChannelWriter&);
        Seen seen;
    };
    const Step steps[] = {
        {[](TouchChannelWriter& h) { h.touchBegan(1, 100, 50, 1); }, {1, 0, 100, 100}},  // press, no drag
        {[](TouchChannelWriter& h) { h.touchMoved(1, 110, 50); }, {1, 1, 110, 110}},     // first move: none
        {[](TouchChannelWriter& h) { h.touchMoved(1, 125, 50); }, {1, 1, 125, 110}},     // second: 15 px
        {[](TouchChannelWriter&) {}, {1, 1, 125, 110}},                                  // hold
        {[](TouchChannelWriter& h) {
             h.touchMoved(1, 120.7f, 50);
             h.touchEnded(1);
             h.endedEventFinished();
         },
         {0, 1, 120, 120.7f}},  // release, truncated position, previous = last position
        {[](TouchChannelWriter&) {}, {0, 0, 120, 120.7f}},
    };
    int n = 0;
    for (const Step& s : steps) {
        s.events(host);
        expectSeen(look(in), s.seen, n++);
        in.latchAfterUpdate();
    }
}

TEST(SceneInput, TouchBetweenTwoUpdatesShowsOnlyAsRelease)
{
    InputTracker in;
    TouchChannelWriter host(&in);
    host.touchBegan(1, 30, 40, 1);
    host.touchEnded(1);
    host.endedEventFinished();
    expectSeen(look(in), {0, 1, 30, 30}, 0);
    EXPECT_EQ(in.values[lastTouchX], 30);
    EXPECT_EQ(in.values[lastTouchY], 40);
    in.latchAfterUpdate();
    expectSeen(look(in), {0, 0, 30, 30}, 1);
}

TEST(SceneInput, ThirdTouchIgnoredAndFreedSlotReused)
{
    InputTracker in;
    TouchChannelWriter host(&in);
    host.touchBegan(1, 10, 10, 1);
    host.touchBegan(2, 20, 20, 1);
    EXPECT_EQ(in.values[touch2Down], 1);
    EXPECT_EQ(in.values[lastTouchX], 20);
    InputTracker before = in;
    host.touchBegan(3, 30, 30, 1);
    host.touchMoved(3, 35, 35);
    for (int c = 0; c < 59; c++) {
        EXPECT_EQ(in.values[c], before.values[c]) << c;
        EXPECT_EQ(in.previousValues[c], before.previousValues[c]) << c;
    }
    host.touchEnded(1);
    host.endedEventFinished();
    host.touchBegan(4, 40, 44, 1);  // becomes touch 1
    EXPECT_EQ(in.values[touch1Down], 1);
    EXPECT_EQ(in.values[touch1X], 40);
    EXPECT_EQ(in.values[touch2X], 20);
    host.touchBegan(5, 90, 90, 1);  // slot 2 is still taken: ignored
    host.touchMoved(2, 25, 25);
    EXPECT_EQ(in.values[touch2X], 25);
    EXPECT_EQ(in.previousValues[touch2X], 20);
}

TEST(SceneInput, FirstMoveShowsMovementWhenASecondTouchBeganInBetween)
{
    InputTracker in;
    TouchChannelWriter host(&in);
    host.touchBegan(1, 10, 10, 1);
    host.touchBegan(2, 20, 20, 1);  // the last-touch channels now hold touch 2
    host.touchMoved(1, 15, 12);
    EXPECT_EQ(in.values[touch1X], 15);
    EXPECT_EQ(in.previousValues[touch1X], 10);
    EXPECT_EQ(in.previousValues[touch1Y], 10);
}

TEST(SceneInput, DoubleTapChannels)
{
    InputTracker in;
    TouchChannelWriter host(&in);
    host.touchBegan(1, 10, 10, 1);
    host.touchEnded(1);
    host.endedEventFinished();
    in.latchAfterUpdate();
    in.latchAfterUpdate();
    InputTracker before = in;
    host.touchBegan(2, 12, 14, 2);  // the second tap
    EXPECT_EQ(in.values[doubleTap], 1);
    EXPECT_EQ(in.values[doubleTapX], 12);
    EXPECT_EQ(in.values[doubleTapY], 14);
    EXPECT_EQ(in.values[touch1Down], 0);
    for (int c = 0; c < 28; c++)
        EXPECT_EQ(in.values[c], before.values[c]) << c;
    host.touchEnded(2);  // in no slot: only the event's final step clears it
    EXPECT_EQ(in.values[doubleTap], 1);
    host.endedEventFinished();
    EXPECT_EQ(in.values[doubleTap], 0);

    // Cancelled while in no slot: stays set until touch 1 ends.
    host.touchBegan(3, 5, 5, 2);
    host.touchCancelled(3);
    EXPECT_EQ(in.values[doubleTap], 1);
    host.touchBegan(4, 5, 5, 1);
    host.touchCancelled(4);  // touch 1 cancelled clears it
    EXPECT_EQ(in.values[doubleTap], 0);
    EXPECT_EQ(in.values[touch1Down], 0);
}

TEST(SceneInput, WithoutTrackerEventsDoNothing)
{
    TouchChannelWriter host(nullptr);
    host.touchBegan(1, 1, 1, 1);
    host.touchMoved(1, 2, 2);
    host.touchEnded(1);
    host.endedEventFinished();
    host.touchCancelled(1);
    SUCCEED();
}

}  // namespace
