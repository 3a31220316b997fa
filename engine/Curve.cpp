/*
 * Turns a few control points into a 256-entry table. Text or an array of points replaces the old
 * points, normalise pins the two ends in x, and update smooths a working copy and samples it. The
 * control points themselves are not smoothed, so update can be repeated without drift. addPoint
 * changes the points alone; update must follow before the table is read.
 */
#include "engine/Curve.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

// Made once and kept for the life of the program. In a locale with a decimal comma, plain strtod
// would stop at the point of 0.5 and give 0.
locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

constexpr int kSmoothingPasses = 7;

}  // namespace

double readCNumber(const char* text, const char** end) {
    char* stop = nullptr;
    double value = strtod_l(text, &stop, cLocale());
    if (end) *end = stop;
    return value;
}

Curve::Curve() {
    addPoint(0.0f, 0.0f);
    addPoint(1.0f, 1.0f);
    update();
}

Curve::Curve(const Curve& other)
    : points(other.points), table(other.table), hueOffset(other.hueOffset) {}

Curve& Curve::operator=(const Curve& other) {
    if (this != &other) assign(other);
    return *this;
}

Curve Curve::identity(int innerPoints) {
    Curve curve;
    // The constructor has already put in its two end points; they must go before the new ones are
    // added.
    curve.points.freeArray();
    curve.addPoint(0.0f, 0.0f);
    for (int i = 1; i <= innerPoints; i++) {
        float t = static_cast<float>(i) / static_cast<float>(innerPoints + 1);
        curve.addPoint(t, t);
    }
    curve.addPoint(1.0f, 1.0f);
    curve.hueOffset = 180.0f;
    curve.update();
    return curve;
}

Curve Curve::fromText(const GrowString& text) {
    Curve curve;
    curve.points.freeArray();
    curve.table.freeArray();
    curve.parse(text);
    curve.hueOffset = 180.0f;
    return curve;
}

void Curve::addPoint(float x, float y) {
    CurvePoint point;
    point.x = x;
    point.y = y;
    if (points.numThings >= points.maxThings) growPoints();
    points.theArray[points.numThings++] = point;
}

void Curve::growPoints() { points.growForPush(); }

// A token that is no number counts as 0 and still takes its place in a pair. The numbers 0, 0,
// 0.5, 0.7, 1 give (0, 0) and (0.5, 0.7); normalise then moves the second point to x = 1.
void Curve::parse(const GrowString& text) {
    points.freeArray();
    GrowString rest(text);
    bool haveX = false;
    float x = 0.0f;
    while (rest.length() > 0) {
        GrowString token = GrowString::nextToken(rest);
        if (token.length() == 0) break;
        float value = static_cast<float>(readCNumber(token.c_str()));
        if (!haveX) {
            x = value;
            haveX = true;
        } else {
            addPoint(x, value);
            haveX = false;
        }
    }
    normalise();
    update();
}

void Curve::setPoints(const GrowArray<CurvePoint>& newPoints) {
    points = newPoints;
    normalise();
    update();
}

// The table is copied, not rebuilt, so a source with points added since its last update passes on
// its older table.
void Curve::assign(const Curve& source) {
    if (this == &source) return;
    points = source.points;
    table = source.table;
    hueOffset = source.hueOffset;
}

// A single point (0.4, 0.2) becomes (0, 0.2) followed by (1, 1). Only x is forced at the ends; y
// stays as given.
void Curve::normalise() {
    if (points.numThings == 0) addPoint(0.0f, 0.0f);
    if (points.numThings == 1) addPoint(1.0f, 1.0f);
    points.theArray[0].x = 0.0f;
    points.theArray[points.numThings - 1].x = 1.0f;
}

void Curve::update() {
    // Corner cutting: every pass inserts the midpoint of each segment and pulls every inner
    // point towards its two neighbouring midpoints; the end points stay where they are.
    GrowArray<CurvePoint> current(points);
    // Each pass turns n points into 2n - 1, so two points end as 129 and three as 257.
    for (int pass = 0; pass < kSmoothingPasses && current.numThings >= 2; pass++) {
        const int n = current.numThings;
        const CurvePoint* p = current.theArray;
        GrowArray<CurvePoint> next;
        next.theArray = new CurvePoint[static_cast<std::size_t>(2) * n - 1];
        next.maxThings = 2 * n - 1;
        next.numThings = 2 * n - 1;
        CurvePoint* out = next.theArray;
        CurvePoint previousMid{};
        for (int j = 0; j < n - 1; j++) {
            CurvePoint mid;
            mid.x = static_cast<float>((static_cast<double>(p[j].x) + p[j + 1].x) * 0.5);
            mid.y = static_cast<float>((static_cast<double>(p[j].y) + p[j + 1].y) * 0.5);
            CurvePoint own = p[j];
            if (j > 0) {
                // For (0, 0), (0.5, 1), (1, 0) the midpoints are (0.25, 0.5) and (0.75, 0.5), and
                // the inner point drops to (0.5, 0.75).
                own.x = 0.25f * previousMid.x + 0.5f * p[j].x + 0.25f * mid.x;
                own.y = 0.25f * previousMid.y + 0.5f * p[j].y + 0.25f * mid.y;
            }
            out[2 * j] = own;
            out[2 * j + 1] = mid;
            previousMid = mid;
        }
        out[2 * n - 2] = p[n - 1];
        current = next;
    }

    table.freeArray();
    table.theArray = new float[256];
    table.maxThings = 256;
    table.numThings = 256;
    const int n = current.numThings;
    const CurvePoint* p = current.theArray;
    if (n == 0) {
        for (int j = 0; j < 256; j++) table.theArray[j] = 0.0f;
        return;
    }
    if (n == 1) {
        for (int j = 0; j < 256; j++) table.theArray[j] = p[0].y;
        return;
    }
    // k carries over between samples because x only grows. It stops at n - 2, so p[k + 1] stays
    // inside the array.
    int k = 0;
    for (int j = 0; j < 256; j++) {
        const float x = static_cast<float>(j) * 0.003921569f;
        while (k + 1 < n - 1 && p[k + 1].x < x) k++;
        const float x0 = p[k].x;
        const float x1 = p[k + 1].x;
        // Two points at the same x would divide by zero; the earlier one's y is taken.
        const float m = (x0 == x1) ? 0.0f : (x - x0) / (x1 - x0);
        const float high = m * p[k + 1].y;
        table.theArray[j] = static_cast<float>(static_cast<double>(high) +
                                               (1.0 - static_cast<double>(m)) * p[k].y);
    }
}
