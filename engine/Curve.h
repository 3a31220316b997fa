// Curve: a tone or colour curve given by a few control points in the unit square, smoothed by
// repeated corner cutting and sampled into a 256-entry lookup table for the pixel routines.
#pragma once

#include "engine/GrowArray.h"
#include "engine/GrowString.h"

struct CurvePoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct Curve {
    // Control points in the order given; after every normalising operation the first x is 0 and
    // the last x is 1. Points are neither sorted nor clamped.
    GrowArray<CurvePoint> points;
    // 256 entries: entry j is the smoothed curve's y at x = j / 255 (not clamped).
    GrowArray<float> table;
    // Rotation in degrees used when the curve is read over hue; not used by the smoothing.
    float hueOffset = 180.0f;

    // The identity without inner points: (0, 0), (1, 1), hueOffset 180, table updated.
    Curve();
    Curve(const Curve& other);
    Curve& operator=(const Curve& other);

    // (0, 0), then (i / (n + 1), i / (n + 1)) for i = 1..n, then (1, 1); hueOffset 180.
    static Curve identity(int innerPoints);
    // Both arrays empty, then parse(text); hueOffset 180.
    static Curve fromText(const GrowString& text);

    // Replaces the points with the number pairs of the text (a last unpaired number is dropped),
    // normalises them and updates the table. hueOffset is not touched.
    void parse(const GrowString& text);
    // Replaces the points with a copy of the array, normalises them like parse and updates the
    // table. hueOffset is not touched.
    void setPoints(const GrowArray<CurvePoint>& newPoints);
    // Copies points, table (each with capacity equal to its count) and hueOffset.
    void assign(const Curve& source);
    // Rebuilds table from points: seven passes of corner cutting, then 256 samples.
    void update();
    // The growth step of points.
    void growPoints();

    // Appends one point with the growth rule (does not update the table).
    void addPoint(float x, float y);

private:
    // With no point appends (0, 0), with one appends (1, 1); then first x := 0, last x := 1.
    void normalise();
};

// The decimal conversion of curve texts and style documents: strtod in the C locale, whatever
// locale the program runs in. Text that is no number gives 0; *end (when given) receives the
// first character not converted.
double readCNumber(const char* text, const char** end = nullptr);
