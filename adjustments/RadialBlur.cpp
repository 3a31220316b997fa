#include "adjustments/RadialBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "adjustments/BlurSharpen.h"
#include "adjustments/VignetteDiscolorLightLeak.h"
#include "engine/VectorLanes.h"

namespace {

const char* const kRadialDescription =
    "Blur in a circle around the edges of an image. Falloff affects how quickly the blur intensity "
    "grows as it gets further from the center of the image.";


// The thread's scratch buffers: 0, 1 and 3 for planes, 2 for the strength map.
std::vector<float>& scratchBuffer(int k) {
    thread_local std::vector<float> buffers[4];
    return buffers[k];
}

// ceil(r) for a positive radius that the caller has already bounded.
int ceilRadius(float r) { return static_cast<int>(ceilf(r)); }

// The largest radius of a content area: max(cw, ch) / 1200 x 30 x a, a = Amount (x 1.5 for the
// Gaussian method).
float largestRadius(float amount, int method, int width, int height) {
    float a = amount;
    if (method == 0) a = a * 1.5f;
    return static_cast<float>(std::max(width, height)) / 1200.0f * 30.0f * a;
}

// The raw disc weight of a cell at distance v for the radius s.
inline float discWeight(float v, float s) {
    if (v < s) return 1.0f;
    const float t = s + 1.0f;
    if (v >= t) return 0.0f;
    return t - v;
}

// The channels of a window of a tile (columns [x0, x0 + ww), rows [y0, y0 + wh), in tile
// coordinates) as separate planes, each padded by P pixels on every side and by a few more columns
// on the right, so that runs of consecutive pixels load without checks. Padding columns repeat the
// tile's edge columns where the window reaches the tile's edge and hold the neighbouring tile
// columns elsewhere; padding rows repeat the window's first and last row.
// The planes live in a buffer of the thread's own, kept from tile to tile and not cleared: every
// sample a kept result reads is written first (the passes read stale values only in vector lanes
// whose results are dropped).
struct PaddedPlanes {
    int W = 0, H = 0, C = 0, P = 0;  // the tile's size and channels, the padding
    int x0 = 0, y0 = 0, ww = 0, wh = 0;
    int pw = 0, ph = 0;
    float* data = nullptr;
    PaddedPlanes(int width, int height, int channels, int pad, std::vector<float>& storage,
                 const TileRect& window)
        : W(width), H(height), C(channels), P(pad), x0(window.x0), y0(window.y0),
          ww(window.width()), wh(window.height()), pw(ww + 2 * pad + 16), ph(wh + 2 * pad) {
        const std::size_t n = static_cast<std::size_t>(pw) * ph * C;
        if (storage.size() < n) storage.resize(n);
        data = storage.data();
    }
    // The sample at tile column x, tile row y (both may lie in the padding) of channel c.
    float* at(int c, int x, int y) {
        return data + (static_cast<std::size_t>(c) * ph + (y - y0 + P)) * pw + (x - x0 + P);
    }
    // Fills rows [ya, yb) of channel c, padding columns included, from an interleaved image of
    // the tile's size.
    void fillRows(const float* image, int c, int ya, int yb) {
        const int first = x0 - P, end = x0 + ww + P;
        const int inFirst = std::max(first, 0), inEnd = std::min(end, W);
        for (int y = ya; y < yb; y++) {
            float* row = at(c, first, y) - first;  // indexed by tile column
            const float* src = image + static_cast<std::size_t>(y) * W * C + c;
            for (int x = first; x < inFirst; x++) row[x] = src[0];
            for (int x = inFirst; x < inEnd; x++) row[x] = src[static_cast<std::size_t>(x) * C];
            for (int x = std::max(inEnd, first); x < end; x++) row[x] = src[static_cast<std::size_t>(W - 1) * C];
        }
    }
    // The rows above and below the window repeat its first and last row.
    void padRows(int c) {
        const std::size_t rowBytes = sizeof(float) * static_cast<std::size_t>(ww + 2 * P);
        for (int k = 1; k <= P; k++) {
            std::memcpy(at(c, x0 - P, y0 - k), at(c, x0 - P, y0), rowBytes);
            std::memcpy(at(c, x0 - P, y0 + wh - 1 + k), at(c, x0 - P, y0 + wh - 1), rowBytes);
        }
    }
};

// The per-pixel kernels, run for N consecutive pixels of a row at once, one pixel per vector lane.
// Every lane adds its own terms in the order of the plain loops; the lanes only add terms of weight
// exactly 0 where their own kernel is smaller than the widest one of the group (adding 0 x a sample
// leaves a float sum unchanged), so each pixel's result is the same bits as a pixel-by-pixel loop.
// The kernels and their lane helpers (FloatLanes) are always inlined into their vector callers; no
// call passes a vector by value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// One separable pass: each pixel of the group becomes sum over d = -R..R of its weight at d times
// the source at (x + d, y) (horizontal) or (x, y + d) (vertical), its own R = ceil(s).
template <class V, int N>
__attribute__((always_inline)) inline void separableGroups(PaddedPlanes& src, PaddedPlanes& dst,
                                                            const std::vector<float>& strength,
                                                            int method, bool vertical,
                                                            const TileRect& area) {
    typedef FloatLanes<V, N> L;
    const int W = src.W, C = src.C;
    const int xEnd = area.x1;
    std::vector<float> weight;  // N lanes for each |d|
    for (int y = area.y0; y < area.y1; y++) {
        for (int x0 = area.x0; x0 < xEnd; x0 += N) {
            float s[N];
            bool active[N];
            int Rg = 0;
            for (int j = 0; j < N; j++) {
                const float r = x0 + j < xEnd ? strength[static_cast<std::size_t>(y) * W + x0 + j] : 0.0f;
                active[j] = r > 0.0f;
                s[j] = active[j] ? r : 1.0f;  // a stand-in radius for lanes that keep their value
                if (active[j]) Rg = std::max(Rg, static_cast<int>(ceilf(r)));
            }
            if (Rg == 0) {
                for (int c = 0; c < C; c++)
                    for (int j = 0; j < N && x0 + j < xEnd; j++) *dst.at(c, x0 + j, y) = *src.at(c, x0 + j, y);
                continue;
            }
            weight.resize((static_cast<std::size_t>(Rg) + 1) * N);
            float* wl = weight.data();
            V sv;
            for (int j = 0; j < N; j++) sv[j] = s[j];
            const V zero = L::splat(0.0f), one = L::splat(1.0f), half = L::splat(0.5f),
                    two = L::splat(2.0f);
            if (method == 0) {
                const V t = sv + one;
                V sum = zero;
                for (int a = Rg; a >= 1; a--) {  // offsets -R..-1 in order
                    const V o = one - L::splat(static_cast<float>(a)) / t;
                    const V low = half * ((two * o) * (two * o));
                    const V high = one - half * ((two - two * o) * (two - two * o));
                    V w = o < half ? low : (o >= one ? one : high);
                    w = o <= zero ? zero : w;
                    L::store(wl + a * N, w);
                    sum = sum + w;
                }
                const V total = two * sum + one;
                for (int a = 1; a <= Rg; a++) L::store(wl + a * N, L::load(wl + a * N) / total);
                L::store(wl, one / total);
            } else {
                V Rv, fv, total;
                for (int j = 0; j < N; j++) {
                    const int R = static_cast<int>(ceilf(s[j]));
                    Rv[j] = static_cast<float>(R);
                    fv[j] = s[j] - static_cast<float>(R) + 1.0f;
                    total[j] = static_cast<float>(2 * R + 1 - 2) + 2.0f * fv[j];
                }
                const V inner = one / total, end = fv / total;
                for (int a = 0; a <= Rg; a++) {
                    const V av = L::splat(static_cast<float>(a));
                    L::store(wl + a * N, av < Rv ? inner : (av == Rv ? end : zero));
                }
            }
            // Lanes without a radius keep their sample; a full group is stored as one vector.
            V radii;
            for (int j = 0; j < N; j++) radii[j] = active[j] ? s[j] : 0.0f;
            auto finish = [&](int c, const V& acc) {
                const float* keep = src.at(c, x0, y);
                float* out = dst.at(c, x0, y);
                if (x0 + N <= xEnd) {
                    const V kept = L::load(keep);
                    L::store(out, radii > zero ? acc : kept);
                } else {
                    for (int j = 0; j < N && x0 + j < xEnd; j++) out[j] = active[j] ? acc[j] : keep[j];
                }
            };
            // Each channel's sum runs over d in order; three channels are summed side by side so
            // that their additions overlap.
            const std::ptrdiff_t step = vertical ? src.pw : 1;
            if (C == 3) {
                const float* p0 = vertical ? src.at(0, x0, y - Rg) : src.at(0, x0 - Rg, y);
                const float* p1 = vertical ? src.at(1, x0, y - Rg) : src.at(1, x0 - Rg, y);
                const float* p2 = vertical ? src.at(2, x0, y - Rg) : src.at(2, x0 - Rg, y);
                V a0 = zero, a1 = zero, a2 = zero;
                for (int d = -Rg; d <= Rg; d++, p0 += step, p1 += step, p2 += step) {
                    const V w = L::load(wl + (d < 0 ? -d : d) * N);
                    a0 = a0 + w * L::load(p0);
                    a1 = a1 + w * L::load(p1);
                    a2 = a2 + w * L::load(p2);
                }
                finish(0, a0);
                finish(1, a1);
                finish(2, a2);
                continue;
            }
            for (int c = 0; c < C; c++) {
                V acc = zero;
                const float* p = vertical ? src.at(c, x0, y - Rg) : src.at(c, x0 - Rg, y);
                for (int d = -Rg; d <= Rg; d++, p += step) acc = acc + L::load(wl + (d < 0 ? -d : d) * N) * L::load(p);
                finish(c, acc);
            }
        }
    }
}

// The "Circle" method for a group: a disc of each pixel's own radius over the unchanged input,
// cells in rows from -R to R, each row's columns from -R to R; cells of weight 0 in every lane are
// skipped.
template <class V, int N>
__attribute__((always_inline)) inline void circleGroups(PaddedPlanes& src, float* image, int C,
                                                         const std::vector<float>& strength,
                                                         const std::vector<float>& distances,
                                                         int tableR) {
    typedef FloatLanes<V, N> L;
    const int W = src.W, H = src.H;
    const int used = std::min(C, 3);
    auto distance = [&](int dx, int dy) {
        if (tableR > 0)
            return distances[static_cast<std::size_t>(dy < 0 ? -dy : dy) * (tableR + 1) +
                             (dx < 0 ? -dx : dx)];
        return sqrtf(static_cast<float>(dx * dx + dy * dy));
    };
    for (int y = 0; y < H; y++) {
        for (int x0 = 0; x0 < W; x0 += N) {
            float s[N];
            bool active[N];
            int Rg = 0;
            float tmax = 0.0f;
            for (int j = 0; j < N; j++) {
                const float r = x0 + j < W ? strength[static_cast<std::size_t>(y) * W + x0 + j] : 0.0f;
                active[j] = r > 0.0f;
                s[j] = active[j] ? r : 1.0f;
                if (active[j]) {
                    Rg = std::max(Rg, static_cast<int>(ceilf(r)));
                    tmax = std::max(tmax, r + 1.0f);
                }
            }
            if (Rg == 0) continue;
            V sv;
            for (int j = 0; j < N; j++) sv[j] = s[j];
            const V zero = L::splat(0.0f), one = L::splat(1.0f);
            const V t = sv + one;
            V sum = zero;
            for (int dy = -Rg; dy <= Rg; dy++)
                for (int dx = -Rg; dx <= Rg; dx++) {
                    const float v = distance(dx, dy);
                    if (v >= tmax) continue;
                    const V vv = L::splat(v);
                    sum = sum + (vv < sv ? one : (vv >= t ? zero : t - vv));
                }
            V acc[3] = {zero, zero, zero};
            for (int dy = -Rg; dy <= Rg; dy++)
                for (int dx = -Rg; dx <= Rg; dx++) {
                    const float v = distance(dx, dy);
                    if (v >= tmax) continue;
                    const V vv = L::splat(v);
                    const V w = (vv < sv ? one : (vv >= t ? zero : t - vv)) / sum;
                    for (int c = 0; c < used; c++) acc[c] = acc[c] + w * L::load(src.at(c, x0 + dx, y + dy));
                }
            for (int j = 0; j < N && x0 + j < W; j++) {
                if (!active[j]) continue;
                float* p = image + (static_cast<std::size_t>(y) * W + x0 + j) * C;
                for (int c = 0; c < used; c++) p[c] = clampSample(acc[c][j]);
            }
        }
    }
}

#pragma GCC diagnostic pop

void separablePassNarrow(PaddedPlanes& src, PaddedPlanes& dst, const std::vector<float>& strength,
                         int method, bool vertical, const TileRect& area) {
    separableGroups<FloatLanes4, 4>(src, dst, strength, method, vertical, area);
}
VV_AVX2 void separablePassWide(PaddedPlanes& src, PaddedPlanes& dst, const std::vector<float>& strength,
                               int method, bool vertical, const TileRect& area) {
    separableGroups<FloatLanes8, 8>(src, dst, strength, method, vertical, area);
}
void circleNarrow(PaddedPlanes& src, float* image, int C, const std::vector<float>& strength,
                  const std::vector<float>& distances, int tableR) {
    circleGroups<FloatLanes4, 4>(src, image, C, strength, distances, tableR);
}
VV_AVX2 void circleWide(PaddedPlanes& src, float* image, int C, const std::vector<float>& strength,
                        const std::vector<float>& distances, int tableR) {
    circleGroups<FloatLanes8, 8>(src, image, C, strength, distances, tableR);
}

// The two passes for the pixels of `out`: the horizontal one over out's columns and the rows the
// vertical one reads (`rows`, out's rows grown by the largest radius), the vertical one over out.
// The strength map must hold those rows and columns. The work goes in strips of columns, each
// with planes of its own columns and their reach, so that the planes stay small and close.
void separableMethod(FlexImage<float>* image, const std::vector<float>& strength, float sMax,
                     int method, const TileRect& out, const TileRect& rows) {
    const int W = image->width, H = image->height, C = image->channels;
    const int P = static_cast<int>(ceilf(sMax)) + 1;
    constexpr int kStrip = 64;
    const bool wide = wideVectorLanes();
    // A strip's results go back into the image only once the next strip has read its columns
    // (which reach P columns into this one): the input planes of two strips take turns.
    auto writeBack = [&](PaddedPlanes& results, int sx, int sx1) {
        for (int c = 0; c < C; c++)
            for (int y = out.y0; y < out.y1; y++) {
                const float* row = results.at(c, sx, y);
                float* dst = image->data + (static_cast<std::size_t>(y) * W + sx) * C + c;
                for (int x = 0; x < sx1 - sx; x++) dst[static_cast<std::size_t>(x) * C] = clampSample(row[x]);
            }
    };
    PaddedPlanes* pending = nullptr;
    int pendingX0 = 0, pendingX1 = 0;
    const TileRect none{out.x0, rows.y0, out.x0 + 1, rows.y0 + 1};  // replaced per strip
    PaddedPlanes inputs[2] = {PaddedPlanes(W, H, C, P, scratchBuffer(0), none),
                              PaddedPlanes(W, H, C, P, scratchBuffer(3), none)};
    int turn = 0;
    for (int sx = out.x0; sx < out.x1; sx += kStrip, turn ^= 1) {
        const int sx1 = std::min(out.x1, sx + kStrip);
        const TileRect window{sx, rows.y0, sx1, rows.y1};
        PaddedPlanes& a = inputs[turn];
        a = PaddedPlanes(W, H, C, P, scratchBuffer(turn == 0 ? 0 : 3), window);
        PaddedPlanes b(W, H, C, P, scratchBuffer(1), window);
        for (int c = 0; c < C; c++) a.fillRows(image->data, c, rows.y0, rows.y1);
        if (pending != nullptr) writeBack(*pending, pendingX0, pendingX1);
        if (wide)
            separablePassWide(a, b, strength, method, false, window);
        else
            separablePassNarrow(a, b, strength, method, false, window);
        // Rows above and below the tile repeat its first and last row (computed whenever the
        // vertical pass reaches beyond them, since `rows` then reaches the tile's edge).
        for (int c = 0; c < C; c++) b.padRows(c);
        const TileRect strip{sx, out.y0, sx1, out.y1};
        if (wide)
            separablePassWide(b, a, strength, method, true, strip);
        else
            separablePassNarrow(b, a, strength, method, true, strip);
        pending = &a;
        pendingX0 = sx;
        pendingX1 = sx1;
    }
    if (pending != nullptr) writeBack(*pending, pendingX0, pendingX1);
}

void circleMethod(FlexImage<float>* image, const std::vector<float>& strength, float sMax) {
    const int W = image->width, H = image->height, C = image->channels;
    const int used = std::min(C, 3);
    const int P = static_cast<int>(ceilf(sMax)) + 1;
    PaddedPlanes planes(W, H, used, P, scratchBuffer(0), TileRect{0, 0, W, H});
    for (int c = 0; c < used; c++) {
        // The planes hold the first `used` channels of the C-channel image.
        const int first = -P, end = W + P;
        for (int y = 0; y < H; y++) {
            float* row = planes.at(c, 0, y);
            const float* src = image->data + static_cast<std::size_t>(y) * W * C + c;
            for (int x = first; x < 0; x++) row[x] = src[0];
            for (int x = 0; x < W; x++) row[x] = src[static_cast<std::size_t>(x) * C];
            for (int x = W; x < end; x++) row[x] = src[static_cast<std::size_t>(W - 1) * C];
        }
        planes.padRows(c);
    }
    // The distances of one quadrant, computed once per call.
    const int tableR = P <= 1024 ? P : 0;
    std::vector<float> distances;
    if (tableR > 0) {
        distances.resize(static_cast<std::size_t>(tableR + 1) * (tableR + 1));
        for (int dy = 0; dy <= tableR; dy++)
            for (int dx = 0; dx <= tableR; dx++)
                distances[static_cast<std::size_t>(dy) * (tableR + 1) + dx] =
                    sqrtf(static_cast<float>(dx * dx + dy * dy));
    }
    if (wideVectorLanes())
        circleWide(planes, image->data, C, strength, distances, tableR);
    else
        circleNarrow(planes, image->data, C, strength, distances, tableR);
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
    const float amount = varValue(*this, kAmount);
    const float m = largestRadius(amount, varChoice(*this, kBlurMethod), width, height) + 1.0f;
    if (!(m > 0.0f)) return 0;
    const float limit = static_cast<float>(std::max(width, height)) + 1.0f;
    return static_cast<int>(m < limit ? m : limit);
}

ImageMod* ImageModRadialBlur::newInstance() const { return new ImageModRadialBlur(); }

void ImageModRadialBlur::apply(FlexImage<float>* image, const TileContext* context) {
    const TileRect needed = neededTileRect(context, image->width, image->height);
    applyRadialBlur(variables, image, context, &needed);
}

void applyRadialBlur(const ModVariables& variables, FlexImage<float>* image,
                     const TileContext* context, const TileRect* needed) {
    const float amount = varValue(variables, ImageModRadialBlur::kAmount);
    if (amount == 0.0f) return;
    if (pixelCount(*image) == 0) return;
    const float falloff = varValue(variables, ImageModRadialBlur::kFalloff);
    const float radius = varValue(variables, ImageModRadialBlur::kRadius);
    const int method = varChoice(variables, ImageModRadialBlur::kBlurMethod);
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

    const int W = image->width, H = image->height;
    // The pixels whose results are wanted, and the rows the vertical pass reads for them. The
    // circle method reads the unchanged input only and computes the whole tile.
    TileRect out{0, 0, W, H};
    if (needed != nullptr && method != 2)
        out = TileRect{std::max(0, needed->x0), std::max(0, needed->y0), std::min(W, needed->x1),
                       std::min(H, needed->y1)};
    if (out.x1 <= out.x0 || out.y1 <= out.y0) out = TileRect{0, 0, W, H};
    const int reach = static_cast<int>(ceilf(sMax));
    const TileRect rows{out.x0, std::max(0, out.y0 - reach), out.x1, std::min(H, out.y1 + reach)};

    // The strength map: each pixel's own radius (for the columns and rows the passes read).
    std::vector<float>& strength = scratchBuffer(2);
    if (strength.size() < static_cast<std::size_t>(W) * H) strength.resize(static_cast<std::size_t>(W) * H);
    const bool plainD = D > 0.0f && std::isfinite(D);
    auto strengthRow = [&](int y, int x0, int x1) {
        const float dy = static_cast<float>(static_cast<long long>(y) - frame.centreY);
        float* row = strength.data() + static_cast<std::size_t>(y) * W;
        bool any = false;
        // The row's falloff values first (their powers taken together), kept in the map.
        if (plainD) {
            for (int x = x0; x < x1; x++) {
                const float dx = static_cast<float>(static_cast<long long>(x) - frame.centreX);
                const float distance = sqrtf(dx * dx + dy * dy);
                row[x] = distance == 0.0f ? 0.0f : distance / D;
            }
            falloffShapes(row + x0, e, row + x0, x1 - x0);
        }
        for (int x = x0; x < x1; x++) {
            const float dx = static_cast<float>(static_cast<long long>(x) - frame.centreX);
            const float distance = sqrtf(dx * dx + dy * dy);
            float shape;
            if (distance == 0.0f)
                shape = 0.0f;
            else if (!plainD)
                shape = D == 0.0f ? 1.0f : 0.0f;  // Radius 0: full strength but at the centre
            else
                shape = row[x];
            const float s = sMax * shape;
            row[x] = s;
            if (s > 0.0f) any = true;
        }
        return any;
    };
    bool any = false;
    for (int y = rows.y0; y < rows.y1; y++) any = strengthRow(y, rows.x0, rows.x1) || any;
    if (!any) {
        // The whole tile decides whether the passes run at all (they also bring every wanted
        // sample into 0..255): look at the rest until a pixel with a radius shows.
        for (int y = 0; y < H && !any; y++) {
            if (y >= rows.y0 && y < rows.y1) {
                if (rows.x0 > 0) any = strengthRow(y, 0, rows.x0);
                if (!any && rows.x1 < W) any = strengthRow(y, rows.x1, W);
            } else {
                any = strengthRow(y, 0, W);
            }
        }
    }
    if (!any) return;

    if (method == 0 || method == 1) {
        separableMethod(image, strength, sMax, method, out, rows);
    } else {
        circleMethod(image, strength, sMax);
    }
}
