#include "adjustments/Grain.h"

#include <cmath>
#include <cstdint>

namespace {

const char* const kNoiseDescription = "Apply noise to the image.";

// The cosine ease table: entry i = cos(i 0.001 pi), the product i x 0.001 in single precision.
// A function-local static: built completely, once, before the first caller reads it, also when
// the first callers are tiles on several threads.
struct CosineTable {
    float entries[1000];
    CosineTable() {
        for (int i = 0; i < 1000; i++)
            entries[i] = cosf(static_cast<float>(i) * 0.001f * 3.1415927f);
    }
};

const float* cosineTable() {
    static const CosineTable table;
    return table.entries;
}

// Built during start-up as well, so no render ever waits for it.
[[maybe_unused]] const float* const kTableAtStartUp = cosineTable();

inline float lattice(uint32_t i, uint32_t j) {
    uint32_t n = i + 2939u * j;
    n = (n << 13) ^ n;
    uint32_t v = (n * (n * n * 60493u + 19990303u) + 1376312589u) & 0x7fffffffu;
    return 1.0f - static_cast<float>(v) / 1073741824.0f;
}

inline float easeWeight(const float* table, float f) {
    int index;
    if (f < 0.0f)
        index = 0;
    else if (f > 1.0f)
        index = 999;
    else
        index = static_cast<int>(f * 999.9f);
    return (1.0f - table[index]) / 2.0f;
}

inline float noiseAt(const float* table, float x, float y) {
    const int ix = truncateToInt(x), iy = truncateToInt(y);
    const float sx = easeWeight(table, x - static_cast<float>(ix));
    const float sy = easeWeight(table, y - static_cast<float>(iy));
    const uint32_t ux = static_cast<uint32_t>(ix), uy = static_cast<uint32_t>(iy);
    const float top = lattice(ux, uy) * (1.0f - sx) + lattice(ux + 1u, uy) * sx;
    const float bottom = lattice(ux, uy + 1u) * (1.0f - sx) + lattice(ux + 1u, uy + 1u) * sx;
    return top * (1.0f - sy) + bottom * sy;
}

}  // namespace

int truncateToInt(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(x);
}

float valueNoise(float x, float y) { return noiseAt(cosineTable(), x, y); }

// ---------------------------------------------------------------------------------------------

ImageModNoise::ImageModNoise(float amount, float scale, float offset) : ImageMod("Noise", "Grain") {
    addFloatVariable(*this, "Amount", amount, 0.0f, 100.0f, 0.0f, 100.0f);
    addFloatVariable(*this, "Scale", scale, 0.0f, 100.0f, 0.0f, 100.0f);
    ImageModVariable offsetVariable(GrowString("Offset"), false, false, true, offset, 0.0f, 100.0f,
                                    0.0f, 100.0f);
    addVariable(offsetVariable);
    version = 4;
    storeVariables();
    description = kNoiseDescription;
}

ImageModNoise::~ImageModNoise() = default;

ImageMod* ImageModNoise::newInstance() const {
    ImageModNoise* mod = new ImageModNoise(25.0f, 20.0f, 0.0f);
    mod->version = version;
    return mod;
}

void ImageModNoise::apply(FlexImage<float>* image, const TileContext* context) {
    applyNoise(*this, image, context);
}

void applyNoise(const ImageMod& noise, FlexImage<float>* image, const TileContext* context) {
    const float A = varValue(noise, 0);
    if (A == 0.0f) return;
    const int count = pixelCount(*image);
    if (count == 0) return;
    const float scale = varValue(noise, 1);
    const float offset = varValue(noise, 2);
    const int version = noise.version;
    const bool later = version >= 2 && version <= 4;

    const int W = context != nullptr ? context->pictureWidth : image->width;
    const int tag = context != nullptr ? context->tag : 0;
    const int ox = context != nullptr ? context->tileX : 0;
    const int oy = context != nullptr ? context->tileY : 0;
    if (W < 1) return;

    float base = 1.0f / (0.4f + 0.006f * scale) - 1.0f;
    if (!(base > 0.0f)) base = 0.0f;  // Scale 100 (and beyond) gives the uniform grain of k = 0
    const float k = powf(base, 2.6f);
    if (!std::isfinite(k)) return;
    const float step = 1000.0f * k / static_cast<float>(W);
    float B = 10000.0f + k * (50.0f * static_cast<float>(tag) - offset) * 50.0f;
    if (later) B = B + 1000.0f * scale;

    const float* table = cosineTable();
    const int channels = image->channels;
    const int width = image->width, height = image->height;
    const float a2 = (A / 100.0f) * (A / 100.0f);
    const float a14 = powf(A / 100.0f, 1.4f);

    for (int y = 0; y < height; y++) {
        const float Y = fabsf(10000.0f + step * static_cast<float>(y + oy));
        float* p = image->data + static_cast<std::size_t>(y) * width * channels;
        for (int x = 0; x < width; x++, p += channels) {
            const float X = fabsf(B + step * static_cast<float>(static_cast<long long>(x) + ox));
            const float v = pixelLuma(channels, p);
            if (later) {
                float n = noiseAt(table, X, Y) +
                          0.7f * noiseAt(table, 1.137f * X, 1.137f * Y) +
                          0.49f * noiseAt(table, 1.292769f * X, 1.292769f * Y) +
                          0.343f * noiseAt(table, 1.4698782f * X, 1.4698782f * Y);
                float g = 0.3947888f * n;
                float w;
                const float m = fabsf(v - 127.5f) / 127.5f;
                if (version == 2) {
                    if (g < -1.0f) g = -1.0f;
                    if (g > 1.0f) g = 1.0f;
                    float b = 1.0f - m;
                    w = powf(b > 0.0f ? b : 0.0f, 0.34f);
                } else {
                    const float mag = powf(fabsf(g), 1.35f);
                    g = g < 0.0f ? -mag : (g > 0.0f ? mag : 0.0f);
                    float b = 1.0f - 0.7f * m;
                    w = sqrtf(b > 0.0f ? b : 0.0f);
                }
                const float d = a2 * 255.0f * g * w;
                for (int c = 0; c < channels; c++) p[c] = clampSample(p[c] + d);
            } else {
                float n = noiseAt(table, X, Y) + 0.6f * noiseAt(table, 1.33f * X, 1.33f * Y) +
                          0.36f * noiseAt(table, 1.7689f * X, 1.7689f * Y);
                const float g = n < -1.0f ? -1.0f : (n > 1.0f ? 1.0f : n);
                const float q = (255.0f - v) / 255.0f;
                const float f = 0.3f + 0.7f * (q * q);
                const float t = a14 * g * f;
                const float e = (1.0f + t >= 1.0f) ? 1.0f - t : 1.0f / (1.0f + t);
                for (int c = 0; c < channels; c++) {
                    const float s = p[c] / 255.0f;
                    p[c] = 255.0f * powf(s > 0.0f ? s : 0.0f, e);
                }
            }
        }
    }
}
