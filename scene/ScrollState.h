// The scroll record of a list page and the one step of kinetic scrolling with spring back.
#pragma once

struct ScrollState {
    int maxPosition = 0;        // largest resting position
    int visibleSize = 0;        // visible length, for the scroll indicator
    int position = 0;           // scroll offset in pixels; 0 shows the start
    int dragStartPosition = 0;
    int dragDistance = 0;       // sum of absolute position changes of the current drag
    float velocity = 0;         // pixels per 1/60 s step, positive toward larger positions
    int overscroll = 0;         // how far the position may go past either end
    bool dragging = false;
};

// One step of momentum (dt seconds) while the finger is off the list.
void applyScrollMomentum(ScrollState& s, float dt);
