#include "adjustments/RadialBlur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "adjustments/VignetteDiscolorLightLeak.h"

namespace {

const char* const kRadialDescription =
    "Blur in a circle around the edges of an image. Falloff affects how quickly the blur intensity "
    "grows as it gets further from the center of the image.";

int clampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// ceil(r) for a positive radius that the caller has already bounded.
int ceilRadius(float r) { return static_cast<int>(ceilf(r)); }

// The largest radius of a content area: max(cw, ch) / 1200 x 30 x a, a = Amount (x 1.5 for the
// Gaussian method).
float largestRadius(float amount, int method, int width, int height) {
    float a = amount;
    if (method == 0) a = a * 1.5f;
    return static_cast<float>(std::max(width, height)) / 1200.0f * 30.0f * a;
}

// The distances sqrt(dx^2 + dy^2) of one quadrant, |dx|, |dy| <= R, computed once per call.
struct DistanceTable {
    int R = 0;
    std::vector<float> v;
    explicit DistanceTable(int radius) : R(radius) {
        v.resize(static_cast<std::size_t>(R + 1) * (R + 1));
        for (int dy = 0; dy <= R; dy++)
            for (int dx = 0; dx <= R; dx++)
                v[static_cast<std::size_t>(dy) * (R + 1) + dx] =
                    sqrtf(static_cast<float>(dx * dx + dy * dy));
    }
    float at(int dx, int dy) const {
        return v[static_cast<std::size_t>(dy < 0 ? -dy : dy) * (R + 1) + (dx < 0 ? -dx : dx)];
    }
};

// The raw disc weight of a cell at distance v for the radius s.
inline float discWeight(float v, float s) {
    if (v < s) return 1.0f;
    const float t = s + 1.0f;
    if (v >= t) return 0.0f;
    return t - v;
}

// The "Circle" method: a disc of the pixel's own radius, read from the unchanged input. Cells of
// weight 0 are skipped (adding 0 x a sample leaves a float sum as it is); the sums keep the order
// of the cells, rows outer, columns inner.
void circleMethod(FlexImage<float>* image, const std::vector<float>& strength, float sMax) {
    const int W = image->width, H = image->height, C = image->channels;
    const int used = std::min(C, 3);
    const int P = ceilRadius(sMax) + 1;
    const int pw = W + 2 * P;
    // The input with P repeated edge pixels around it (first three channels, interleaved by 4).
    std::vector<float> copy(static_cast<std::size_t>(pw) * (H + 2 * P) * 4, 0.0f);
    for (int py = 0; py < H + 2 * P; py++) {
        const float* srow = image->data + static_cast<std::size_t>(clampIndex(py - P, H)) * W * C;
        float* drow = copy.data() + static_cast<std::size_t>(py) * pw * 4;
        for (int px = 0; px < pw; px++) {
            const float* p = srow + static_cast<std::size_t>(clampIndex(px - P, W)) * C;
            for (int c = 0; c < used; c++) drow[static_cast<std::size_t>(px) * 4 + c] = p[c];
        }
    }
    const bool tabled = P <= 1024;
    DistanceTable table(tabled ? P : 0);
    auto distance = [&](int dx, int dy) {
        return tabled ? table.at(dx, dy) : sqrtf(static_cast<float>(dx * dx + dy * dy));
    };
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            const float s = strength[static_cast<std::size_t>(y) * W + x];
            if (!(s > 0.0f)) continue;
            const int R = ceilRadius(s);
            float sum = 0.0f;
            for (int dy = -R; dy <= R; dy++)
                for (int dx = -R; dx <= R; dx++) {
                    const float w = discWeight(distance(dx, dy), s);
                    if (w != 0.0f) sum += w;
                }
            float acc[3] = {0.0f, 0.0f, 0.0f};
            for (int dy = -R; dy <= R; dy++) {
                const float* row = copy.data() + (static_cast<std::size_t>(y + P + dy) * pw + (x + P)) * 4;
                for (int dx = -R; dx <= R; dx++) {
                    const float raw = discWeight(distance(dx, dy), s);
                    if (raw == 0.0f) continue;
                    const float w = raw / sum;
                    const float* q = row + static_cast<std::ptrdiff_t>(dx) * 4;
                    acc[0] = acc[0] + w * q[0];
                    acc[1] = acc[1] + w * q[1];
                    acc[2] = acc[2] + w * q[2];
                }
            }
            float* p = image->data + (static_cast<std::size_t>(y) * W + x) * C;
            for (int c = 0; c < used; c++) p[c] = clampSample(acc[c]);
        }
    }
}

// One separable pass (horizontal or vertical) with per-pixel weights, reading from copy.
void separablePass(FlexImage<float>* image, const std::vector<float>& copy,
                   const std::vector<float>& strength, int method, bool vertical) {
    const int W = image->width, H = image->height, C = image->channels;
    GrowArray<float> weights;
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            const float s = strength[static_cast<std::size_t>(y) * W + x];
            if (!(s > 0.0f)) continue;
            if (method == 0)
                gaussianBlurWeights(weights, s);
            else
                boxBlurWeights(weights, s);
            const int n = weights.numThings;
            const int half = n / 2;
            float* p = image->data + (static_cast<std::size_t>(y) * W + x) * C;
            for (int c = 0; c < C; c++) {
                float acc = 0.0f;
                for (int k = 0; k < n; k++) {
                    const int xx = vertical ? x : clampIndex(x - half + k, W);
                    const int yy = vertical ? clampIndex(y - half + k, H) : y;
                    acc = acc + weights.theArray[k] *
                                    copy[(static_cast<std::size_t>(yy) * W + xx) * C + c];
                }
                p[c] = acc;
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void gaussianBlurWeights(GrowArray<float>& weights, float radius) {
    weights.numThings = 0;
    if (!(radius > 0.0f)) {
        weights.push(1.0f);
        return;
    }
    const int R = ceilRadius(std::min(radius, 1e6f));
    const float t = radius + 1.0f;
    float sum = 0.0f;
    for (int i = 0; i < R; i++) {
        const float o = 1.0f - static_cast<float>(R - i) / t;
        float w;
        if (o <= 0.0f)
            w = 0.0f;
        else if (o < 0.5f)
            w = 0.5f * ((2.0f * o) * (2.0f * o));
        else if (o >= 1.0f)
            w = 1.0f;
        else
            w = 1.0f - 0.5f * ((2.0f - 2.0f * o) * (2.0f - 2.0f * o));
        weights.push(w);
        sum += w;
    }
    const float total = 2.0f * sum + 1.0f;
    for (int i = 0; i < R; i++) weights.theArray[i] = weights.theArray[i] / total;
    weights.push(1.0f / total);
    for (int i = R - 1; i >= 0; i--) weights.push(weights.theArray[i]);
}

void boxBlurWeights(GrowArray<float>& weights, float radius) {
    weights.numThings = 0;
    if (!(radius > 0.0f)) {
        weights.push(1.0f);
        return;
    }
    const int R = ceilRadius(std::min(radius, 1e6f));
    const int n = 2 * R + 1;
    const float f = radius - static_cast<float>(R) + 1.0f;
    const float total = static_cast<float>(n - 2) + 2.0f * f;
    for (int k = 0; k < n; k++) weights.push((k == 0 || k == n - 1 ? f : 1.0f) / total);
}

// ---------------------------------------------------------------------------------------------

ImageModRadialBlur::ImageModRadialBlur(float amount, float radius)
    : ImageMod("Radial Blur", "Circular Blur") {
    showScaledAs(addFloatVariable(*this, "Amount", amount, 0.0f, 1.0f, 0.0f, 1.0f), 0.0f, 100.0f);
    addFloatVariable(*this, "Falloff", 50.0f, 0.0f, 100.0f, 0.0f, 100.0f);
    addFloatVariable(*this, "Radius", radius, 0.0f, 2.0f, 0.0f, 2.0f);
    addChoiceVariable(*this, "Blur Method", {"Gaussian", "Box", "Circle"}, 0, kSubtypeStandard);
    storeVariables();
    description = kRadialDescription;
}

ImageModRadialBlur::~ImageModRadialBlur() = default;

int ImageModRadialBlur::getTileMargin(int width, int height, float) const {
    const float m = largestRadius(varValue(*this, 0), varChoice(*this, 3), width, height) + 1.0f;
    if (!(m > 0.0f)) return 0;
    const float limit = static_cast<float>(std::max(width, height)) + 1.0f;
    return static_cast<int>(m < limit ? m : limit);
}

ImageMod* ImageModRadialBlur::newInstance() const { return new ImageModRadialBlur(0.5f, 1.0f); }

void ImageModRadialBlur::apply(FlexImage<float>* image, const TileContext* context) {
    applyRadialBlur(variables, image, context);
}

void applyRadialBlur(const ModVariables& variables, FlexImage<float>* image,
                     const TileContext* context) {
    const float amount = varValue(variables, 0);
    if (amount == 0.0f) return;
    if (pixelCount(*image) == 0) return;
    const float falloff = varValue(variables, 1);
    const float radius = varValue(variables, 2);
    const int method = varChoice(variables, 3);
    const float e = 1.0f / powf(1.0f - falloff / 100.0f, 1.68f);
    const ContentFrame frame = contentFrame(*image, context);
    if (frame.width <= 0 || frame.height <= 0) return;  // no photo inside the insets
    const float hw = static_cast<float>(frame.width) / 2.0f;
    const float hh = static_cast<float>(frame.height) / 2.0f;
    const float D = radius * 1.85f * sqrtf(hw * hw + hh * hh);
    float sMax = largestRadius(amount, method, frame.width, frame.height);
    if (!(sMax > 0.0f)) return;  // no content area, or no strength
    // No radius beyond the content's longer side (reached only by amounts far above 1).
    sMax = std::min(sMax, static_cast<float>(std::max(frame.width, frame.height)));

    // The strength map: each pixel's own radius.
    const int W = image->width, H = image->height, C = image->channels;
    std::vector<float> strength(static_cast<std::size_t>(W) * H);
    bool any = false;
    for (int y = 0; y < H; y++) {
        const float dy = static_cast<float>(static_cast<long long>(y) - frame.centreY);
        for (int x = 0; x < W; x++) {
            const float dx = static_cast<float>(static_cast<long long>(x) - frame.centreX);
            const float distance = sqrtf(dx * dx + dy * dy);
            float shape;
            if (distance == 0.0f)
                shape = 0.0f;
            else if (!(D > 0.0f) || !std::isfinite(D))
                shape = D == 0.0f ? 1.0f : 0.0f;  // Radius 0: full strength but at the centre
            else
                shape = falloffShape(distance / D, e);
            const float s = sMax * shape;
            strength[static_cast<std::size_t>(y) * W + x] = s;
            if (s > 0.0f) any = true;
        }
    }
    if (!any) return;

    if (method == 0 || method == 1) {
        std::vector<float> copy(image->data, image->data + image->sampleCount());
        separablePass(image, copy, strength, method, false);
        copy.assign(image->data, image->data + image->sampleCount());
        separablePass(image, copy, strength, method, true);
        const std::size_t n = image->sampleCount();
        for (std::size_t i = 0; i < n; i++) image->data[i] = clampSample(image->data[i]);
        (void)C;
    } else {
        circleMethod(image, strength, sMax);
    }
}
