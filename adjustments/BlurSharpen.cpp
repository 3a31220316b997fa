#include "adjustments/BlurSharpen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/VectorLanes.h"

namespace {

const char* const kBlurDescription = "Blur the image using the selected blurring method.";
const char* const kSharpenDescription = "Sharpen the image using the specified amount.";

typedef FloatLanes4 Lanes4;
typedef FloatLanes<Lanes4> L4;

// The row sums of weightedRowSum from output i on in lanes of V: blocks of eight accumulators,
// then blocks of one, every output adding its terms k = 0..n-1 in order starting from 0 with
// separate multiplies and adds, so every width gives the plain loop's bits. Returns the first
// output not done. Always inlined, so the lanes are compiled for the registers of the function
// that calls it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <typename V>
[[gnu::always_inline]] inline int weightedRowSumLanes(const float* const* rows, const float* weights, int n,
                                                      float* out, int length, int i) {
    typedef FloatLanes<V> L;
    constexpr int W = static_cast<int>(sizeof(V) / sizeof(float));
    for (; i + 8 * W <= length; i += 8 * W) {
        V a0 = {}, a1 = {}, a2 = {}, a3 = {}, a4 = {}, a5 = {}, a6 = {}, a7 = {};
        for (int k = 0; k < n; k++) {
            const V wv = L::splat(weights[k]);
            const float* r = rows[k] + i;
            a0 = a0 + wv * L::load(r);
            a1 = a1 + wv * L::load(r + W);
            a2 = a2 + wv * L::load(r + 2 * W);
            a3 = a3 + wv * L::load(r + 3 * W);
            a4 = a4 + wv * L::load(r + 4 * W);
            a5 = a5 + wv * L::load(r + 5 * W);
            a6 = a6 + wv * L::load(r + 6 * W);
            a7 = a7 + wv * L::load(r + 7 * W);
        }
        float* o = out + i;
        L::store(o, a0);
        L::store(o + W, a1);
        L::store(o + 2 * W, a2);
        L::store(o + 3 * W, a3);
        L::store(o + 4 * W, a4);
        L::store(o + 5 * W, a5);
        L::store(o + 6 * W, a6);
        L::store(o + 7 * W, a7);
    }
    for (; i + W <= length; i += W) {
        V a0 = {};
        for (int k = 0; k < n; k++) a0 = a0 + L::splat(weights[k]) * L::load(rows[k] + i);
        L::store(out + i, a0);
    }
    return i;
}
#pragma GCC diagnostic pop

// The same sums in eight-lane registers where the processor has them.
VV_AVX2 int weightedRowSumWide(const float* const* rows, const float* weights, int n, float* out,
                               int length) {
    return weightedRowSumLanes<FloatLanes8>(rows, weights, n, out, length, 0);
}

// Scratch buffers reused by the calls of one thread (the contents never outlive a call).
std::vector<float>& scratch(int which) {
    thread_local std::vector<float> buffers[3];
    return buffers[which];
}

float* scratchFloats(int which, std::size_t n) {
    std::vector<float>& b = scratch(which);
    if (b.size() < n) b.resize(n);
    return b.data();
}

int clampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// dst[i] = clampSample(src[i]) for a row, four lanes at a time (the same selections: a value that
// is not a number or below 0 gives 0, one above 255 gives 255).
void clampRow(const float* src, float* dst, int length) {
    int i = 0;
    const Lanes4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Lanes4 top = {255.0f, 255.0f, 255.0f, 255.0f};
    for (; i + 4 <= length; i += 4) {
        Lanes4 v = L4::load(src + i);
        v = v >= zero ? v : zero;
        v = v > top ? top : v;
        L4::store(dst + i, v);
    }
    for (; i < length; i++) dst[i] = clampSample(src[i]);
}

// dst[i] = clampSample(m x b[i] + rest x in[i]), with b[i] first clamped when asked; four lanes at
// a time with the same operations in the same order.
void blendRow(const float* b, const float* in, float* dst, std::size_t length, float m, float rest,
              bool clampFirst) {
    std::size_t i = 0;
    const Lanes4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Lanes4 top = {255.0f, 255.0f, 255.0f, 255.0f};
    const Lanes4 mv = {m, m, m, m};
    const Lanes4 rv = {rest, rest, rest, rest};
    for (; i + 4 <= length; i += 4) {
        Lanes4 v = L4::load(b + i);
        if (clampFirst) {
            v = v >= zero ? v : zero;
            v = v > top ? top : v;
        }
        v = mv * v + rv * L4::load(in + i);
        v = v >= zero ? v : zero;
        v = v > top ? top : v;
        L4::store(dst + i, v);
    }
    for (; i < length; i++) {
        const float v = clampFirst ? clampSample(b[i]) : b[i];
        dst[i] = clampSample(m * v + rest * in[i]);
    }
}

// One-dimensional weights of the separable methods for offsets -R..R, normalised.
void separableWeights(int method, float f, int R, std::vector<float>& w) {
    const float t = f + 1.0f;
    w.resize(static_cast<std::size_t>(2 * R + 1));
    for (int d = -R; d <= R; d++) {
        float ad = static_cast<float>(d < 0 ? -d : d);
        float weight;
        if (method == 0) {
            float u = ad / t;
            if (u > 1.0f) {
                weight = 0.0f;
            } else {
                float o = 1.0f - u;
                if (o <= 0.0f)
                    weight = 0.0f;
                else if (o < 0.5f)
                    weight = 0.5f * ((2.0f * o) * (2.0f * o));
                else if (o >= 1.0f)
                    weight = 1.0f;
                else
                    weight = 1.0f - 0.5f * ((2.0f - 2.0f * o) * (2.0f - 2.0f * o));
            }
        } else {
            if (ad < f)
                weight = 1.0f;
            else if (ad >= t)
                weight = 0.0f;
            else
                weight = t - ad;
        }
        w[static_cast<std::size_t>(d + R)] = weight;
    }
    float sum = 0.0f;
    for (float x : w) sum += x;
    for (float& x : w) x = x / sum;
}

// The separable Gaussian or box blur of the whole image in place, then the Mix blend.
void separableBlur(FlexImage<float>* image, int method, float f, int R, float m) {
    const int W = image->width, H = image->height, C = image->channels;
    const int stride = W * C;
    std::vector<float> w;
    separableWeights(method, f, R, w);
    const int n = 2 * R + 1;

    // Horizontal pass into a scratch copy: each row padded with R repeated edge pixels.
    float* pass = scratchFloats(0, static_cast<std::size_t>(stride) * H);
    float* padded = scratchFloats(1, static_cast<std::size_t>(W + 2 * R) * C);
    std::vector<const float*> rows(static_cast<std::size_t>(n));
    for (int k = 0; k < n; k++) rows[k] = padded + static_cast<std::size_t>(k) * C;
    for (int y = 0; y < H; y++) {
        const float* src = image->data + static_cast<std::size_t>(y) * stride;
        std::memcpy(padded + static_cast<std::size_t>(R) * C, src, sizeof(float) * stride);
        const float* last = src + static_cast<std::size_t>(W - 1) * C;
        for (int x = 0; x < R; x++) {
            float* before = padded + static_cast<std::size_t>(x) * C;
            float* after = padded + static_cast<std::size_t>(W + R + x) * C;
            for (int c = 0; c < C; c++) {
                before[c] = src[c];
                after[c] = last[c];
            }
        }
        weightedRowSum(rows.data(), w.data(), n, pass + static_cast<std::size_t>(y) * stride, stride);
    }

    // Vertical pass, a row of outputs at a time (each output still sums d = -R..R in order).
    float* out = scratchFloats(2, static_cast<std::size_t>(stride));
    for (int y = 0; y < H; y++) {
        for (int k = 0; k < n; k++)
            rows[k] = pass + static_cast<std::size_t>(clampIndex(y - R + k, H)) * stride;
        weightedRowSum(rows.data(), w.data(), n, out, stride);
        float* dst = image->data + static_cast<std::size_t>(y) * stride;
        if (m < 1.0f) {
            blendRow(out, dst, dst, static_cast<std::size_t>(stride), m, 1.0f - m, true);
        } else {
            clampRow(out, dst, stride);
        }
    }
}

// The disc filter of the "Circle" method.
void discBlur(FlexImage<float>* image, float f, int R, float m) {
    const int n = 2 * R + 1;
    const float t = f + 1.0f;
    std::vector<float> kernel(static_cast<std::size_t>(n) * n);
    for (int dy = -R; dy <= R; dy++)
        for (int dx = -R; dx <= R; dx++) {
            float v = sqrtf(static_cast<float>(dx * dx + dy * dy));
            float weight = v < f ? 1.0f : (v >= t ? 0.0f : t - v);
            kernel[static_cast<std::size_t>(dy + R) * n + (dx + R)] = weight;
        }
    float sum = 0.0f;
    for (float x : kernel) sum += x;
    for (float& x : kernel) x = x / sum;
    FlexImage<float> filtered;
    filtered.resize(image->width, image->height, image->channels);
    if (filtered.data == nullptr) return;
    convolveImage(*image, kernel.data(), n, n, filtered);
    blendRow(filtered.data, image->data, image->data, image->sampleCount(), m, 1.0f - m, false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void weightedRowSum(const float* const* rows, const float* weights, int n, float* out,
                    int length) {
    int i = 0;
    if (wideVectorLanes()) i = weightedRowSumWide(rows, weights, n, out, length);
    // Then blocks in four lanes, then single outputs.
    i = weightedRowSumLanes<Lanes4>(rows, weights, n, out, length, i);
    for (; i < length; i++) {
        float a = 0.0f;
        for (int k = 0; k < n; k++) a = a + weights[k] * rows[k][i];
        out[i] = a;
    }
}

int blurRadius(float amount, int method, int pictureWidth, int pictureHeight, float* fOut) {
    const float a = amount / 100.0f;
    float f = a * a * static_cast<float>(std::max(pictureWidth, pictureHeight)) * 0.02f;
    if (method == 0) f = f * 1.5f;
    if (fOut != nullptr) *fOut = f;
    if (!(f > 0.0f)) return 0;  // also a value that is not a number
    if (f >= static_cast<float>(kMaxBlurRadius)) return kMaxBlurRadius;
    return static_cast<int>(ceilf(f));
}

void applyBlur(const ModVariables& variables, FlexImage<float>* image, const TileContext* context) {
    const float A = varValue(variables, ImageModBlur::kAmount);
    if (A == 0.0f) return;
    if (pixelCount(*image) == 0) return;
    const int W = context != nullptr ? context->pictureWidth : image->width;
    const int H = context != nullptr ? context->pictureHeight : image->height;
    const int method = varChoice(variables, ImageModBlur::kBlurMethod);
    float f = 0.0f;
    const int R = blurRadius(A, method, W, H, &f);
    if (R == 0) return;
    const float m = varValue(variables, ImageModBlur::kMix) / 100.0f;
    if (m == 0.0f || !(m == m)) return;
    if (method == 0 || method == 1)
        separableBlur(image, method, f, R, m);
    else if (method == 2)
        discBlur(image, f, R, m);
}

void convolveImage(const FlexImage<float>& source, const float* kernel, int kernelWidth,
                   int kernelHeight, FlexImage<float>& destination) {
    const int W = source.width, H = source.height;
    const int cs = source.channels;
    int cd = destination.channels == 0 ? 3 : destination.channels;
    if (destination.data == nullptr || destination.width != W || destination.height != H ||
        destination.channels != cd)
        destination.resize(W, H, cd);
    if (source.data == nullptr || destination.data == nullptr || W < 1 || H < 1 || cs < 1 ||
        kernelWidth < 1 || kernelHeight < 1)
        return;
    const int common = std::min(cs, cd);
    const int left = kernelWidth / 2, top = kernelHeight / 2;
    const int pw = W + kernelWidth - 1, ph = H + kernelHeight - 1;
    // The source with repeated edges around it, so every tap is a plain read.
    std::vector<float> padded(static_cast<std::size_t>(pw) * ph * cs);
    for (int py = 0; py < ph; py++) {
        const float* srow = source.data + static_cast<std::size_t>(clampIndex(py - top, H)) * W * cs;
        float* prow = padded.data() + static_cast<std::size_t>(py) * pw * cs;
        for (int px = 0; px < pw; px++) {
            const float* p = srow + static_cast<std::size_t>(clampIndex(px - left, W)) * cs;
            for (int c = 0; c < cs; c++) prow[static_cast<std::size_t>(px) * cs + c] = p[c];
        }
    }
    // The taps in kernel order, without those of weight exactly 0: adding 0 x a sample leaves a
    // float sum as it is, so the sums keep their bits (the disc's corners are such taps).
    std::vector<float> weights;
    std::vector<int> tapRow, tapColumn;
    for (int k = 0; k < kernelHeight; k++)
        for (int l = 0; l < kernelWidth; l++) {
            const float w = kernel[static_cast<std::size_t>(k) * kernelWidth + l];
            if (w == 0.0f) continue;
            weights.push_back(w);
            tapRow.push_back(k);
            tapColumn.push_back(l);
        }
    const int n = static_cast<int>(weights.size());
    std::vector<const float*> rows(static_cast<std::size_t>(n) + 1);
    std::vector<float> out(static_cast<std::size_t>(W) * cs);
    for (int y = 0; y < H; y++) {
        for (int t = 0; t < n; t++)
            rows[t] = padded.data() + (static_cast<std::size_t>(y + tapRow[t]) * pw + tapColumn[t]) * cs;
        float* drow = destination.data + static_cast<std::size_t>(y) * W * cd;
        if (cs == cd) {
            weightedRowSum(rows.data(), weights.data(), n, drow, W * cs);
            continue;
        }
        weightedRowSum(rows.data(), weights.data(), n, out.data(), W * cs);
        for (int x = 0; x < W; x++)
            for (int c = 0; c < common; c++)
                drow[static_cast<std::size_t>(x) * cd + c] = out[static_cast<std::size_t>(x) * cs + c];
    }
}

// ---------------------------------------------------------------------------------------------

ImageModBlur::ImageModBlur(float amount, float mix) : ImageMod("Blur", "") {
    addFloatVariable(*this, "Amount", amount, 0.0f, 100.0f, 0.0f, 100.0f);
    addFloatVariable(*this, "Mix", mix, 0.0f, 100.0f, 0.0f, 100.0f);
    addChoiceVariable(*this, "Blur Method", {"Gaussian", "Box", "Circle"}, 0, kSubtypeStandard);
    storeVariables();
    description = kBlurDescription;
}

ImageModBlur::~ImageModBlur() = default;

int ImageModBlur::getTileMargin(int width, int height, float) const {
    return blurRadius(varValue(*this, kAmount), varChoice(*this, kBlurMethod), width, height);
}

ImageMod* ImageModBlur::newInstance() const { return new ImageModBlur(); }

void ImageModBlur::apply(FlexImage<float>* image, const TileContext* context) {
    applyBlur(variables, image, context);
}

// ---------------------------------------------------------------------------------------------

namespace {

// ceil(0.5 / pixelScale); a scale that is not a positive number counts as 1.
int sharpenRadius(float pixelScale) {
    if (!(pixelScale > 0.0f)) pixelScale = 1.0f;
    float r = ceilf(0.5f / pixelScale);
    if (!(r < 1000.0f)) r = 1000.0f;
    return static_cast<int>(r);
}

}  // namespace

ImageModSharpen::ImageModSharpen() : ImageMod("Sharpen", "") {
    addFloatVariable(*this, "Amount", 6.0f, 0.0f, 100.0f, 0.0f, 100.0f);
    storeVariables();
    description = kSharpenDescription;
}

ImageModSharpen::~ImageModSharpen() = default;

int ImageModSharpen::getTileMargin(int, int, float pixelScale) const {
    return sharpenRadius(pixelScale);
}

ImageMod* ImageModSharpen::newInstance() const { return new ImageModSharpen(); }

void ImageModSharpen::apply(FlexImage<float>* image, const TileContext* context) {
    const int r = sharpenRadius(context != nullptr ? context->pixelScale : image->pixelScale);
    const float a = varValue(*this, kAmount) / 100.0f;
    if (a == 0.0f) return;
    if (pixelCount(*image) == 0) return;
    const int n = 2 * r + 1;
    std::vector<float> kernel(static_cast<std::size_t>(n) * n, -1.0f);
    kernel[static_cast<std::size_t>(r) * n + r] = static_cast<float>(n * n - 1);
    FlexImage<float> filtered;
    filtered.resize(image->width, image->height, image->channels);
    if (filtered.data == nullptr) return;
    convolveImage(*image, kernel.data(), n, n, filtered);
    // clamp(input + a x filtered), written as a x filtered + 1 x input: the same sum.
    blendRow(filtered.data, image->data, image->data, image->sampleCount(), a, 1.0f, false);
}
