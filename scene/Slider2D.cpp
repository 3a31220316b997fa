/*
 * Keeps a horizontal slider's knob position and its value in step. The position is computed from
 * the value in placeKnob, and a drag in update works backwards from the finger to the value before
 * calling placeKnob again. Geometry depends on the scaled sizes of both parts, so the constructor
 * sets the scales first and then recomputes the height and places everything through setGeometry.
 */
#include "scene/Slider2D.h"

Slider2D::Slider2D(Sprite* k, ExpandableSprite* t, InputTracker* in, float scale)
    : knob(k), track(t), partScale(scale), input(in)
{
    computeHeight();
    track->setSize(width, trackHeight());
    track->x = 0, track->y = 0;
    placeKnob();
    partScale = scale;
    track->scale = scale;
    knob->scale = scale;
    knob->updateBounds();
    computeHeight();
    setGeometry((int)x, (int)y, width);
}

Slider2D::~Slider2D()
{
    delete knob;
    delete track;
}

int Slider2D::trackHeight() const { return (int)(track->currentHeight * track->scale); }

void Slider2D::computeHeight()
{
    float th = (float)trackHeight();
    float kh = knob->height * knob->scale;
    height = (int)(th > kh ? th : kh);
}

void Slider2D::setGeometry(int ax, int ay, int w)
{
    if (w >= 1)
        width = w;
    z = 0;
    x = (float)ax, y = (float)ay;
    track->setSize(width, trackHeight());
    track->x = ax, track->y = ay;
    placeKnob();
}

void Slider2D::placeKnob()
{
    // The run is the width less both insets and the knob's scaled width. At x 0, width 100, insets
    // 10 and a knob 20 wide it is 60, so value 0.5 puts the knob's left edge at 40.
    float kw = knob->width * knob->scale, kh = knob->height * knob->scale;
    knob->x = (x + insetLeft + kw * 0.5f + value * (width - kw - (insetLeft + insetRight))) - kw * 0.5f;
    knob->y = (y + height * 0.5f) - kh * 0.5f;
    knob->z = 0;
}

void Slider2D::update(float dt)
{
    if (!active)
        return;
    changed = false;
    released = false;
    if (input && input->value(touch1Down) > 0) {
        float kw = knob->width * knob->scale, kh = knob->height * knob->scale;
        float tx = input->value(touch1X), ty = input->value(touch1Y);
        bool drag = true;
        if (!dragging) {
            bool onKnob = knob->x <= tx && tx < knob->x + kw && knob->y <= ty && ty < knob->y + kh;
            if (onKnob) {
                // Remembering where the knob was gripped, relative to its centre, stops it from
                // jumping under the finger when the drag starts.
                grabOffsetX = tx - (knob->x + kw * 0.5f);
                grabOffsetY = ty - (knob->y + kh * 0.5f);
            } else {
                drag = false;
            }
        }
        if (drag) {
            float p = tx - grabOffsetX;
            float lo = x + insetLeft + kw * 0.5f;
            float hi = x + width - insetRight - kw * 0.5f;
            p = p < lo ? lo : (p < hi ? p : hi);
            float span = width - kw - (insetLeft + insetRight);
            // A knob exactly as wide as the run has nowhere to go: 0 rather than 0 / 0.
            value = span != 0 ? (p - (x + kw * 0.5f + insetLeft)) / span : 0.0f;
            dragValues.push(value);
            placeKnob();
            changed = true;
            dragging = true;
        }
    } else {
        dragging = false;
    }
    // Values collected during a drag mark it as unfinished; emptying the list makes released last
    // for one active update.
    if (dragValues.numThings > 0 && !dragging) {
        released = true;
        dragValues.numThings = 0;
    }
}

void Slider2D::draw2D()
{
    if (!active)
        return;
    track->draw2D();
    knob->draw2D();
}
