#include "scene/ScrollState.h"

#include <cmath>

void applyScrollMomentum(ScrollState& s, float dt)
{
    float k = dt * 60;
    float f = (float)(k * 0.13);
    s.velocity = s.velocity * std::pow(0.95f, k);
    if (s.position < 0) {
        if (s.velocity < 0 && s.position > -s.overscroll)
            s.velocity = s.velocity + f * (float)(-s.position);
        else
            s.velocity = f * (float)(-s.position);
    }
    if (s.position > s.maxPosition) {
        if (s.velocity > 0 && s.position < s.maxPosition + s.overscroll)
            s.velocity = s.velocity + f * (float)(s.maxPosition - s.position);
        else
            s.velocity = f * (float)(s.maxPosition - s.position);
        if (s.velocity > -1 && s.velocity < 0)
            s.velocity = -1;
    }
    if (s.velocity > 0 && s.velocity < 1 && s.position < 0)
        s.velocity = 1;
    if (s.velocity == 0)
        return;
    if (std::fabs(s.velocity) < 1)
        s.velocity = 0;
    // Clamped before the conversion to int, which gives the same result as truncating first and
    // keeps a runaway velocity from overflowing the conversion.
    float p = (float)s.position + s.velocity;
    float lo = (float)-s.overscroll, hi = (float)(s.maxPosition + s.overscroll);
    s.position = (int)(p < lo ? lo : (p > hi ? hi : p));
}
