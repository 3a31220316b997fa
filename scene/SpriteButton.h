// A sprite with a normal and a pressed frame that watches touch 1 and reports a click for one update.
#pragma once

#include "scene/InputTracker.h"
#include "scene/Sprite.h"

class SpriteButton : public Sprite {
public:
    bool down = false;
    int pressCountdown = 0;
    bool armed = true;
    bool clicked = false;
    InputTracker* input = nullptr;  // not owned
    int countdownFrames = 4;
    float pressTime = 0.15f;

    // Frame 0 from (path, x, y, w, h); when pressedPath is not "", frame 1 from (pressedPath, px, py, pw, ph).
    SpriteButton(const GrowString& path, const GrowString& pressedPath, InputTracker* input, float x, float y,
                 float w, float h, float px, float py, float pw, float ph);
    // A text-only button: one frame without a graphic whose label shows text in font.
    SpriteButton(const GrowString& text, FontDrawer* font, InputTracker* input);

    void update(float dt) override;

    // Inclusive hit test of the on-screen rectangle.
    bool hit(int tx, int ty) const;
};
