#include "engine/Resample.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "engine/Matrix4.h"
#include "engine/PixelRuns.h"
#include "base/TilePool.h"

namespace {

constexpr double pi = 3.14159265358979323846;

void setIdentity(float* m) {
    for (int k = 0; k < 16; k++) m[k] = 0.0f;
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void multiplyTranslation(float* p, float tx, float ty) {
    float t[16];
    setIdentity(t);
    t[12] = tx;
    t[13] = ty;
    multiplyMatrix4(p, t);
}

void multiplyScale(float* p, float s) {
    float t[16];
    setIdentity(t);
    t[0] = s;
    t[5] = s;
    multiplyMatrix4(p, t);
}

void multiplyRotation(float* p, float angleDegrees) {
    double theta = static_cast<double>(angleDegrees) * pi / 180.0;
    float c = static_cast<float>(std::cos(theta));
    float s = static_cast<float>(std::sin(theta));
    float t[16] = {0.0f};
    t[0] = c;
    t[1] = -s;
    t[4] = s;
    t[5] = c;
    t[10] = 1.0f;
    t[15] = 1.0f;
    multiplyMatrix4(p, t);
}

}  // namespace

float resampleRotationZoom(float angleDegrees, int ws, int hs) {
    if (angleDegrees == 0.0f || ws < 1 || hs < 1) return 1.0f;
    float a = std::fabs(angleDegrees);
    double whole = std::trunc(static_cast<double>(a));
    float j = static_cast<float>(std::fmod(whole, 180.0)) + static_cast<float>(a - static_cast<float>(whole));
    if (j > 90.0f) j = 180.0f - j;
    float h = static_cast<float>(ws < hs ? ws : hs) * 0.5f;
    float g = static_cast<float>(ws < hs ? hs : ws) * 0.5f;
    float alpha = static_cast<float>(std::atan(static_cast<double>(h / g)));
    float d = std::sqrt(h * h + g * g);
    float t = static_cast<float>(static_cast<double>(j) * (-pi / 180.0)) - alpha;
    double s1 = std::sin(static_cast<double>(static_cast<float>(static_cast<double>(t) + pi)));
    double s2 = std::sin(static_cast<double>(alpha));
    return d / static_cast<float>((static_cast<double>(d) / s1) * s2);
}

namespace {

// The sampler for a source of NC channels (NC 0: any count, read at run time). The compile-time
// counts only let the compiler unroll the channel loops; the arithmetic is the same.
template <int NC>
inline void sampleArea(const FlexImage<unsigned char>& source, float x, float y, float size,
                       unsigned char* pixel) {
    const int w = source.width;
    const int h = source.height;
    const int stride = NC > 0 ? NC : source.channels;
    const int channels = NC > 0 ? NC : (stride < 4 ? stride : 4);
    const unsigned char* data = source.data;
    const float lastCol = static_cast<float>(w - 1);
    const float lastRow = static_cast<float>(h - 1);
    auto at = [&](int col, int row) {
        return data + (static_cast<std::size_t>(row) * static_cast<std::size_t>(w) +
                       static_cast<std::size_t>(col)) * static_cast<std::size_t>(stride);
    };

    // Nearest sample: the integer parts of x and y lie inside the source (tested without
    // converting, so far-away points are safe).
    if (size <= 1.0f && x > -1.0f && x < static_cast<float>(w) && y > -1.0f &&
        y < static_cast<float>(h)) {
        int col = x < 0.0f ? 0 : static_cast<int>(x < lastCol ? x : lastCol);
        int row = y < 0.0f ? 0 : static_cast<int>(y < lastRow ? y : lastRow);
        const unsigned char* p = at(col, row);
        for (int k = 0; k < channels; k++) pixel[k] = p[k];
        return;
    }

    // Box average, clamped to the source; the far edge starts from the clamped near edge. A NaN
    // position clamps to the last column or row.
    auto clampTo = [](float v, float last) { return v < 0.0f ? 0.0f : (v < last ? v : last); };
    float half = size * 0.5f;
    float x0 = clampTo(x - half, lastCol);
    float x1 = clampTo(x0 + size, lastCol);
    float y0 = clampTo(y - half, lastRow);
    float y1 = clampTo(y0 + size, lastRow);
    int c0 = static_cast<int>(x0);
    int c1 = static_cast<int>(x1);
    int r0 = static_cast<int>(y0);
    int r1 = static_cast<int>(y1);

    float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float sum = 0.0f;
    bool uniform = true;
    const unsigned char* first = at(c0, r0);
    for (int r = r0; r <= r1; r++) {
        float rowWeight = 1.0f;
        if (r == r0) rowWeight = static_cast<float>(r0 + 1) - y0;
        if (r == r1) rowWeight = y1 - static_cast<float>(r1);
        const unsigned char* p = at(c0, r);
        for (int c = c0; c <= c1; c++, p += stride) {
            float colWeight = 1.0f;
            if (c == c0) colWeight = static_cast<float>(c0 + 1) - x0;
            if (c == c1) colWeight = x1 - static_cast<float>(c1);
            float k = rowWeight * colWeight;
            for (int ch = 0; ch < channels; ch++) {
                acc[ch] += k * static_cast<float>(p[ch]);
                uniform = uniform && p[ch] == first[ch];
            }
            sum += k;
        }
    }
    if (uniform) {
        for (int ch = 0; ch < channels; ch++) pixel[ch] = first[ch];
        return;
    }
    if (sum > 0.0f) {
        for (int ch = 0; ch < channels; ch++)
            pixel[ch] = static_cast<unsigned char>(static_cast<int>(acc[ch] / sum));
        return;
    }
    // Every weight is 0 (the footprint lies wholly in the last column or row): the pixel at the
    // footprint's corner.
    for (int ch = 0; ch < channels; ch++) pixel[ch] = first[ch];
}

// The output rows first .. last - 1 of resampleImage: the mapped position of (j, i), sampled and
// copied.
template <int NC>
void sampleRows(const FlexImage<unsigned char>& source, FlexImage<unsigned char>& output, const float* p,
                float size, int first, int last) {
    int oc = output.channels;
    int n = oc < source.channels ? oc : source.channels;
    if (n > 4) n = 4;
    unsigned char px[4] = {0, 0, 0, 0};
    unsigned char* out = output.data + static_cast<std::size_t>(first) * output.width * oc;
    for (int i = first; i < last; i++) {
        float fi = static_cast<float>(i);
        for (int j = 0; j < output.width; j++, out += oc) {
            float fj = static_cast<float>(j);
            float x = (p[12] + fj * p[0]) + fi * p[4];
            float y = (p[13] + fj * p[1]) + fi * p[5];
            sampleArea<NC>(source, x, y, size, px);
            for (int k = 0; k < n; k++) out[k] = px[k];
        }
    }
}

// The rows first .. last - 1 of a source of the output's size, copied channel by channel (at most
// four, as the sampler does). alphaUnset: a 3-channel source copied into a new 4-channel output
// writes its opaque alpha too; a given output keeps its own alpha.
void copyRows(const FlexImage<unsigned char>& source, FlexImage<unsigned char>& output, int first, int last,
              bool alphaUnset) {
    const int oc = output.channels, sc = source.channels;
    int n = oc < sc ? oc : sc;
    if (n > 4) n = 4;
    const std::size_t begin = static_cast<std::size_t>(first) * output.width;
    const std::size_t end = static_cast<std::size_t>(last) * output.width;
    const unsigned char* in = source.data;
    unsigned char* out = output.data;
    if (n == 3 && sc == 3 && oc == 4 && alphaUnset) {
        // The alpha samples are written here too, opaque as a new 4-channel image has them.
        rgbToRgba(in + begin * 3, out + begin * 4, end - begin, true);
        return;
    }
    for (std::size_t k = begin; k < end; k++)
        for (int c = 0; c < n; c++) out[k * oc + c] = in[k * sc + c];
}

// The identity mapping (same size, no crop, turn or inset): every position is (j, i) itself and
// the sampler takes that source pixel, so the rows are plain copies.
bool isIdentityMapping(const float* p, float size, const FlexImage<unsigned char>& source, int width, int height) {
    return p[0] == 1.0f && p[1] == 0.0f && p[4] == 0.0f && p[5] == 1.0f && p[12] == 0.0f && p[13] == 0.0f &&
           size <= 1.0f && width == source.width && height == source.height;
}

// Bands of output rows, sampled on the tile pool: every output pixel depends only on its own
// position, so the bands give the same bytes as one pass.
constexpr int kBandRows = 32;
constexpr long kParallelPixels = 1L << 14;

template <int NC>
struct SampleBands {
    const FlexImage<unsigned char>* source;
    FlexImage<unsigned char>* output;
    const float* p;
    float size;
    bool identity;
    bool alphaUnset;
    SpreadOrder order;
    static void run(void* user, int claim) {
        auto* b = static_cast<SampleBands*>(user);
        const int band = b->order.at(claim);
        int first = band * kBandRows;
        int last = first + kBandRows < b->output->height ? first + kBandRows : b->output->height;
        if (b->identity)
            copyRows(*b->source, *b->output, first, last, b->alphaUnset);
        else
            sampleRows<NC>(*b->source, *b->output, b->p, b->size, first, last);
    }
};

// Every output pixel of resampleImage. alphaUnset: the output is a new 4-channel image whose
// alpha samples are still to be made opaque.
template <int NC>
void sampleAllPixels(const FlexImage<unsigned char>& source, FlexImage<unsigned char>& output,
                     const float* p, float size, bool alphaUnset) {
    const std::size_t pixels = static_cast<std::size_t>(output.width) * output.height;
    if (static_cast<long>(pixels) < kParallelPixels) {
        if (alphaUnset) setOpaqueAlpha(output.data, pixels);
        sampleRows<NC>(source, output, p, size, 0, output.height);
        return;
    }
    const bool identity = isIdentityMapping(p, size, source, output.width, output.height);
    // A plain copy of three channels into four writes the alpha as well; anything else gets it first.
    if (alphaUnset && !(identity && source.channels == 3)) setOpaqueAlpha(output.data, pixels);
    const int count = (output.height + kBandRows - 1) / kBandRows;
    const SpreadOrder order(count, static_cast<std::size_t>(output.width) * output.channels * kBandRows);
    SampleBands<NC> bands{&source, &output, p, size, identity, alphaUnset, order};
    parallelFor(count, &SampleBands<NC>::run, &bands, true);
}

// Steps 2-8 of resampleImage: the mapping of output pixel coordinates to source coordinates, the
// footprint of one output pixel and the source pixels per output pixel. False when nothing is
// drawn (no inner area, no source pixels, or no finite mapping).
struct SourceMapping {
    float p[16];
    float size = 0.0f;
    float scale = 0.0f;
};

bool mapOutputToSource(const FlexImage<unsigned char>& source, int width, int height, const CropFractions* crop,
                       float angleDegrees, const int* insets, SourceMapping& m) {
    int ws = source.width;
    int hs = source.height;
    // 2. Crop rectangle in source pixels.
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    if (crop != nullptr) {
        left = crop->left;
        right = crop->right;
        top = crop->top;
        bottom = crop->bottom;
    }
    float fws = static_cast<float>(ws);
    float fhs = static_cast<float>(hs);
    float x0 = fws * left;
    float x1 = fws - fws * right;
    float y0 = fhs * top;
    float y1 = fhs - fhs * bottom;
    float cw = x1 - x0;
    float ch = y1 - y0;

    // 3. Inner output area.
    int insetLeft = insets != nullptr ? insets[0] : 0;
    int insetRight = insets != nullptr ? insets[1] : 0;
    int insetTop = insets != nullptr ? insets[2] : 0;
    int insetBottom = insets != nullptr ? insets[3] : 0;
    int wi = width - insetLeft - insetRight;
    int hi = height - insetTop - insetBottom;
    // Without an inner area or source pixels there is no scale: nothing is drawn and the pixel
    // scale stays the source's.
    if (wi <= 0 || hi <= 0 || source.data == nullptr || ws < 1 || hs < 1) return false;
    float u = static_cast<float>(wi) / static_cast<float>(hi);

    // 4. Fit the crop rectangle to the inner aspect, centred.
    if (u >= cw / ch) {
        y0 = y0 + (ch - cw / u) * 0.5f;
    } else {
        x0 = x0 + (cw - u * ch) * 0.5f;
        x1 = u * ch + x0;
    }
    // 5. Source pixels per output pixel.
    const float c = (x1 - x0) / static_cast<float>(wi);
    m.scale = c;
    // 6. Zoom of the rotation.
    float f = resampleRotationZoom(angleDegrees, ws, hs);

    // 7. Output pixel coordinates to source coordinates.
    float* p = m.p;
    setIdentity(p);
    float halfW = static_cast<float>(static_cast<double>(ws) * 0.5);
    float halfH = static_cast<float>(static_cast<double>(hs) * 0.5);
    multiplyTranslation(p, halfW, halfH);
    multiplyScale(p, 1.0f / f);
    multiplyRotation(p, angleDegrees);
    multiplyTranslation(p, -halfW, -halfH);
    multiplyTranslation(p, x0, y0);
    multiplyScale(p, c);
    multiplyTranslation(p, static_cast<float>(-insetLeft), static_cast<float>(-insetTop));

    // 8. Footprint of one output pixel.
    float size = c / f;
    if (size > 2.0f) size = static_cast<float>(static_cast<double>(size) * 1.18);
    m.size = size;

    // A crop or angle without a finite mapping draws nothing.
    bool finite = std::isfinite(size) && std::isfinite(c);
    for (int k : {0, 1, 4, 5, 12, 13}) finite = finite && std::isfinite(p[k]);
    return finite;
}

}  // namespace

void sampleImageArea(const FlexImage<unsigned char>& source, float x, float y, float size,
                     unsigned char* pixel) {
    if (source.data == nullptr || source.width < 1 || source.height < 1 || source.channels < 1)
        return;
    sampleArea<0>(source, x, y, size, pixel);
}

FlexImage<unsigned char>* resampleImage(const FlexImage<unsigned char>& source, int width, int height,
                                        const CropFractions* crop, float angleDegrees, const int* insets,
                                        FlexImage<unsigned char>* output) {
    // 1. The output image. A new 4-channel buffer gets its opaque alpha in the pass that fills it
    // (see sampleAllPixels), or below where nothing is drawn.
    bool alphaUnset = false;
    auto allocate = [&](int channels) {
        if (channels == 4) {
            output->resizeForOverwrite(width, height, 4);
            alphaUnset = output->data != nullptr;
        } else {
            output->resize(width, height, channels);
        }
    };
    if (output != nullptr) {
        if (output->channels == 0 || output->width != width || output->height != height ||
            output->data == nullptr)
            allocate(output->channels == 0 ? 3 : output->channels);
    } else {
        output = new FlexImage<unsigned char>();
        allocate(source.channels);
    }
    auto finishAlpha = [&] {
        if (alphaUnset) setOpaqueAlpha(output->data, static_cast<std::size_t>(output->width) * output->height);
        alphaUnset = false;
    };

    SourceMapping m;
    if (!mapOutputToSource(source, width, height, crop, angleDegrees, insets, m)) {
        finishAlpha();
        output->pixelScale = source.pixelScale;
        return output;
    }
    const float* p = m.p;
    const float size = m.size;

    // 9. Every output pixel.
    if (output->data != nullptr) {
        if (source.channels == 3)
            sampleAllPixels<3>(source, *output, p, size, alphaUnset);
        else if (source.channels == 4)
            sampleAllPixels<4>(source, *output, p, size, alphaUnset);
        else
            sampleAllPixels<0>(source, *output, p, size, alphaUnset);
    }

    // 10. Pixel scale.
    output->pixelScale = m.scale * source.pixelScale;
    return output;
}

bool resampleIsPlainCopy(const FlexImage<unsigned char>& source, int width, int height, const CropFractions* crop,
                         float angleDegrees, const int* insets) {
    SourceMapping m;
    return mapOutputToSource(source, width, height, crop, angleDegrees, insets, m) &&
           isIdentityMapping(m.p, m.size, source, width, height) && m.scale == 1.0f;
}
