// Touch state as numbered float channels, each with the value it had before its last write.
#pragma once

#include "engine/GrowArray.h"

enum InputChannel {
    lastTouchX = 11,
    lastTouchY = 12,
    touch1Down = 13,
    touch1X = 14,
    touch1Y = 15,
    touch2Down = 16,
    touch2X = 17,
    touch2Y = 18,
    doubleTap = 28,
    doubleTapX = 29,
    doubleTapY = 30,
    // Desktop hosts: drawable pixels the mouse wheel or touchpad scrolled since the last update
    // (positive: toward the end of a list, as a drag upward), 0 after every update.
    scrollWheelY = 40,
};

constexpr int inputChannelCount = 59;

class InputTracker {
public:
    GrowArray<float> values;
    GrowArray<float> previousValues;

    // Creates channelCount channels reading 0 with previous value 0.
    explicit InputTracker(int channelCount = inputChannelCount);
    // previous := current, current := value. A channel beyond the count grows both lists.
    void setValue(int channel, float value);
    float value(int channel) const { return channel < values.numThings ? values.theArray[channel] : 0.0f; }
    float previous(int channel) const
    {
        return channel < previousValues.numThings ? previousValues.theArray[channel] : 0.0f;
    }
    // Run right after every update: re-latches both down channels so that a change made by a touch
    // event is seen by exactly one update.
    void latchAfterUpdate();
};

// The host's two touch slots: turns began / moved / ended / cancelled events into channel writes.
// Touches are identified by an opaque id supplied by the platform; positions are drawable pixels.
class TouchChannelWriter {
public:
    explicit TouchChannelWriter(InputTracker* tracker = nullptr) : input(tracker) {}
    InputTracker* input;

    void touchBegan(long long id, float x, float y, int tapCount);
    void touchMoved(long long id, float x, float y);
    // One touch ended; endedEventFinished must follow after all touches of one event.
    void touchEnded(long long id);
    void endedEventFinished();
    void touchCancelled(long long id);

private:
    static constexpr long long none = -1;
    long long slot1 = none;
    long long slot2 = none;
    void endTouch(long long id);
};
