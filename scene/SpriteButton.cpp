/*
 * Turns touch 1 into a button press and a click. A press begins when a new touch lands on the
 * button, and the click is reported on release if the touch is still over it. Two timers keep the
 * pressed frame visible for short taps: a countdown of updates delays the release, and pressTime
 * holds the picture after a click.
 */
#include "scene/SpriteButton.h"

SpriteButton::SpriteButton(const GrowString& path, const GrowString& pressedPath, InputTracker* tracker, float ax,
                           float ay, float aw, float ah, float px, float py, float pw, float ph)
    : Sprite(path, ax, ay, aw, ah), input(tracker)
{
    if (pressedPath.c_str()[0] != '\0') {
        while (frames.numThings < 2)
            frames.push(SpriteFrame());
        SpriteFrame& pressed = frames.theArray[1];
        delete pressed.graphic;
        pressed.graphic = new Graphic2D(pressedPath, px, py, pw, ph);
    }
    // The base constructor measured frame 0 alone; the pressed frame may be larger.
    updateBounds();
}

SpriteButton::SpriteButton(const GrowString& text, FontDrawer* font, InputTracker* tracker)
    : Sprite(), input(tracker)
{
    LXTextBox& label = frames.theArray[0].label;
    label.fontDrawer = font;
    label.width = 500;
    label.height = 100;
    label.x = label.y = 0;
    label.setText(text);
    updateBounds();
}

bool SpriteButton::hit(int tx, int ty) const
{
    return x <= tx && tx <= x + width * scale && y <= ty && ty <= y + height * scale;
}

void SpriteButton::update(float dt)
{
    bool wasDown = down;
    pressTime = pressTime + dt < 0.15f ? pressTime + dt : 0.15f;
    if (pressCountdown >= 1)
        pressCountdown--;
    int c = pressCountdown;
    // Cleared before the active test, so a button switched off does not keep reporting an old
    // click.
    clicked = false;
    if (!active)
        return;
    advanceFrames(dt);
    if (!input)
        return;

    bool pressedLook;
    if (input->value(touch1Down) > 0) {
        // An unchanged touch state means the finger is being held, so sliding onto the button does
        // not press it.
        if (input->value(touch1Down) == input->previous(touch1Down)) {
            pressedLook = wasDown;
        } else if (!armed || !hit((int)input->value(lastTouchX), (int)input->value(lastTouchY))) {
            pressedLook = wasDown;
        } else {
            // With a countdown of 4, a touch lifted at once is handled as a release four updates
            // later.
            pressCountdown = countdownFrames;
            armed = false;
            down = true;
            pressedLook = true;
        }
    } else if (c > 0) {
        pressedLook = wasDown;
    } else {
        if (!armed && wasDown && hit((int)input->value(touch1X), (int)input->value(touch1Y))) {
            clicked = true;
            pressTime = 0;
        }
        armed = true;
        down = false;
        pressedLook = false;
    }
    if (pressedLook && frames.numThings == 2) {
        currentFrame = 1;
        animationMode = 2;
        return;
    }
    // A click set pressTime to 0, so the pressed frame stays until 0.15 s have passed; a release
    // elsewhere does not restart this time.
    if (pressTime >= 0.15f) {
        currentFrame = 0;
        animationMode = 2;
    }
}
