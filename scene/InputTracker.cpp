/*
 * Stores touch state in channels and translates touch events into channel writes. Each setValue
 * moves the current value into the previous one, so a difference between the two is a change, and
 * writing the same value twice erases it. TouchChannelWriter gives up to two touches a slot and
 * relies on that double write to suppress false movement.
 */
#include "scene/InputTracker.h"

InputTracker::InputTracker(int channelCount)
{
    for (int i = 0; i < channelCount; i++) {
        values.push(0.0f);
        previousValues.push(0.0f);
    }
}

void InputTracker::setValue(int channel, float value)
{
    if (channel < 0)
        return;
    while (values.numThings <= channel)
        values.push(0.0f);
    while (previousValues.numThings <= channel)
        previousValues.push(0.0f);
    previousValues.theArray[channel] = values.theArray[channel];
    values.theArray[channel] = value;
}

void InputTracker::latchAfterUpdate()
{
    // Rewriting the state evens out the pair: a new touch leaves previous 0 and current 1, and
    // this makes both 1.
    setValue(touch1Down, value(touch1Down) > 0 ? 1.0f : 0.0f);
    setValue(touch2Down, value(touch2Down) > 0 ? 1.0f : 0.0f);
}

void TouchChannelWriter::touchBegan(long long id, float x, float y, int tapCount)
{
    if (!input)
        return;
    // A double tap takes no slot, so endTouch does not match its id and endedEventFinished has to
    // clear the channel.
    if (tapCount == 2) {
        input->setValue(doubleTap, 1);
        input->setValue(doubleTapX, x);
        input->setValue(doubleTapY, y);
        return;
    }
    int down, cx, cy;
    if (slot1 == none) {
        slot1 = id;
        down = touch1Down, cx = touch1X, cy = touch1Y;
    } else if (slot2 == none) {
        slot2 = id;
        down = touch2Down, cx = touch2X, cy = touch2Y;
    } else {
        return;
    }
    input->setValue(down, 1);
    // The second write makes previous equal current. Otherwise a touch at 300 after one that ended
    // at 100 would read as a movement of 200.
    input->setValue(cx, x);
    input->setValue(cx, x);
    input->setValue(cy, y);
    input->setValue(cy, y);
    input->setValue(lastTouchX, x);
    input->setValue(lastTouchY, y);
}

void TouchChannelWriter::touchMoved(long long id, float x, float y)
{
    if (!input)
        return;
    if (id == slot1) {
        // True while touch 1 is still on the whole pixel where the latest touch began; the move is
        // then written twice and shows no distance.
        bool unmoved = (int)input->value(lastTouchX) == (int)input->value(touch1X) &&
                       (int)input->value(lastTouchY) == (int)input->value(touch1Y);
        input->setValue(touch1X, x);
        input->setValue(touch1Y, y);
        if (unmoved) {
            input->setValue(touch1X, x);
            input->setValue(touch1Y, y);
        }
    } else if (id == slot2) {
        input->setValue(touch2X, x);
        input->setValue(touch2Y, y);
    }
}

void TouchChannelWriter::endTouch(long long id)
{
    if (id == slot1) {
        input->setValue(doubleTap, 0);
        input->setValue(touch1Down, 0);
        // Leaves at most a fraction of a pixel between the two values: 120.7 becomes previous
        // 120.7, current 120.
        input->setValue(touch1X, (float)(int)input->value(touch1X));
        input->setValue(touch1Y, (float)(int)input->value(touch1Y));
        slot1 = none;
    } else if (id == slot2) {
        input->setValue(touch2Down, 0);
        input->setValue(touch2X, (float)(int)input->value(touch2X));
        input->setValue(touch2Y, (float)(int)input->value(touch2Y));
        slot2 = none;
    }
}

void TouchChannelWriter::touchEnded(long long id)
{
    if (input)
        endTouch(id);
}

void TouchChannelWriter::endedEventFinished()
{
    if (input)
        input->setValue(doubleTap, 0);
}

void TouchChannelWriter::touchCancelled(long long id)
{
    if (input)
        endTouch(id);
}
