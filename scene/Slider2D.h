// A horizontal slider: a knob sprite on a stretchable track, reporting a value from 0 to 1 while
// the knob is dragged with touch 1.
#pragma once

#include "engine/GrowArray.h"
#include "scene/ExpandableSprite.h"
#include "scene/InputTracker.h"
#include "scene/Sprite.h"

class Slider2D : public WorldObject {
public:
    Sprite* knob;             // owned
    ExpandableSprite* track;  // owned
    float partScale;
    bool dragging = false;
    InputTracker* input;      // not owned
    bool changed = false;
    bool released = false;
    float x = 0, y = 0, z = 0;
    float grabOffsetX = 0, grabOffsetY = 0;
    int width = 100;
    int height = 0;
    int insetLeft = 10, insetRight = 10;
    float value = 1.0f;
    GrowArray<float> dragValues;

    Slider2D(Sprite* knob, ExpandableSprite* track, InputTracker* input, float scale);
    Slider2D(const Slider2D&) = delete;
    Slider2D& operator=(const Slider2D&) = delete;
    ~Slider2D() override;

    void update(float dt) override;
    void draw2D() override;

    // Places the slider; width below 1 keeps the current width.
    void setGeometry(int x, int y, int width);
    // Puts the knob where value says.
    void placeKnob();

private:
    int trackHeight() const;
    void computeHeight();
};
