#include "adjustments/VignetteDiscolorLightLeak.h"

#include <cmath>
#include <vector>

#include "adjustments/Grain.h"
#include "engine/PowerLanes.h"

namespace {

const char* const kVignetteDescription =
    "Simulate vignetting around the corners of the image. Falloff and Radius affect the intensity "
    "and size of the effect.";
const char* const kDiscolorDescription = "Apply uneven discoloration to the image.";
const char* const kLightleakDescription =
    "Discolors your film in oranges and purples where a poorly-made camera accidentally lets light "
    "in.";

// Discolor's remap of Scale and Stretch: exactly 2 counts as 1.9999, above 1 becomes 1 / (2 - v).
float remapSteep(float v) {
    if (v == 2.0f) v = 1.9999f;
    if (v > 1.0f) v = 1.0f / (2.0f - v);
    return v;
}

// The cubic ease of the discolouration weight.
float discolorWeight(float n) {
    if (n < -1.0f) return 0.0f;
    if (n > 1.0f) return 1.0f;
    const float u = 0.5f + 0.5f * n;
    if (u <= 0.0f) return 0.0f;
    if (u < 0.5f) {
        const float v = 2.0f * u;
        return 0.5f * (v * v * v);
    }
    if (u >= 1.0f) return 1.0f;
    const float v = 2.0f - 2.0f * u;
    return 1.0f - 0.5f * (v * v * v);
}

}  // namespace

float falloffShape(float d, float e) {
    if (!(d > 0.0f)) return 0.0f;
    const float u = 1.05f * d;
    float s;
    if (u < 0.5f)
        s = 0.5f * powf(2.1f * d, e);
    else if (u >= 1.0f)
        s = 1.0f;
    else
        s = 1.0f - 0.5f * powf(2.0f - 2.0f * u, e);
    return s > 1.0f ? 1.0f : s;
}

void falloffShapes(const float* d, float e, float* out, int n) {
    constexpr int kRun = 256;
    float base[kRun];
    for (int start = 0; start < n; start += kRun) {
        const int run = n - start < kRun ? n - start : kRun;
        const float* in = d + start;
        for (int i = 0; i < run; i++) {
            const float u = 1.05f * in[i];
            base[i] = !(in[i] > 0.0f) || u >= 1.0f ? 1.0f : (u < 0.5f ? 2.1f * in[i] : 2.0f - 2.0f * u);
        }
        powfArray(base, e, base, run);
        for (int i = 0; i < run; i++) {
            const float v = in[i];
            float s;
            if (!(v > 0.0f)) {
                out[start + i] = 0.0f;
                continue;
            }
            const float u = 1.05f * v;
            if (u < 0.5f)
                s = 0.5f * base[i];
            else if (u >= 1.0f)
                s = 1.0f;
            else
                s = 1.0f - 0.5f * base[i];
            out[start + i] = s > 1.0f ? 1.0f : s;
        }
    }
}

ContentFrame contentFrame(const FlexImage<float>& image, const TileContext* context) {
    ContentFrame frame;
    if (context == nullptr) {
        frame.width = image.width;
        frame.height = image.height;
        frame.centreX = image.width / 2;
        frame.centreY = image.height / 2;
        return frame;
    }
    const int* in = context->insets;
    frame.width = context->pictureWidth - in[0] - in[1];
    frame.height = context->pictureHeight - in[2] - in[3];
    // The centre in whole-picture coordinates, then relative to the tile.
    const int wholeX = truncateToInt(static_cast<double>(in[0]) + frame.width / 2.0);
    const int wholeY = truncateToInt(static_cast<double>(in[2]) + frame.height / 2.0);
    frame.centreX = wholeX - context->tileX;
    frame.centreY = wholeY - context->tileY;
    return frame;
}

// ---------------------------------------------------------------------------------------------

ImageModVignette::ImageModVignette(float amount, float sharpness, float radius)
    : ImageMod("Vignette", "") {
    showScaledAs(addFloatVariable(*this, "Amount", amount, -1.0f, 1.0f, -1.0f, 1.0f), -100.0f,
                 100.0f);
    addFloatVariable(*this, "Sharpness", sharpness, 0.0f, 100.0f, 0.0f, 100.0f)->label = "Falloff";
    addFloatVariable(*this, "Radius", radius, 0.0f, 2.0f, 0.0f, 2.0f);
    storeVariables();
    description = kVignetteDescription;
}

ImageModVignette::~ImageModVignette() = default;

ImageMod* ImageModVignette::newInstance() const { return new ImageModVignette(1.0f, 50.0f, 1.0f); }

void ImageModVignette::apply(FlexImage<float>* image, const TileContext* context) {
    applyVignette(variables, image, context);
}

void applyVignette(const ModVariables& variables, FlexImage<float>* image,
                   const TileContext* context) {
    const float amount = varValue(variables, 0);
    if (amount == 0.0f) return;
    if (pixelCount(*image) == 0) return;
    const float sharpness = varValue(variables, 1);
    const float radius = varValue(variables, 2);
    const float e = 1.0f / powf(1.0f - sharpness / 100.0f, 1.68f);
    const ContentFrame frame = contentFrame(*image, context);
    const float hw = static_cast<float>(frame.width) / 2.0f;
    const float hh = static_cast<float>(frame.height) / 2.0f;
    const float D = 2.0f * radius * sqrtf(hw * hw + hh * hh);
    const int channels = image->channels;
    std::vector<float> shape(static_cast<std::size_t>(image->width));
    for (int y = 0; y < image->height; y++) {
        const float dy = static_cast<float>(static_cast<long long>(y) - frame.centreY);
        float* p = image->data + static_cast<std::size_t>(y) * image->width * channels;
        // The row's falloff values first, their powers together.
        for (int x = 0; x < image->width; x++) {
            const float dx = static_cast<float>(static_cast<long long>(x) - frame.centreX);
            const float distance = sqrtf(dx * dx + dy * dy);
            shape[x] = distance == 0.0f || D == 0.0f ? 0.0f : distance / D;
        }
        falloffShapes(shape.data(), e, shape.data(), image->width);
        for (int x = 0; x < image->width; x++, p += channels) {
            const float dx = static_cast<float>(static_cast<long long>(x) - frame.centreX);
            const float distance = sqrtf(dx * dx + dy * dy);
            float s;
            if (distance == 0.0f)
                s = 0.0f;  // the centre itself, also with a distance scale of 0
            else if (D == 0.0f)
                s = 1.0f;  // Radius 0: everything but the centre takes the full strength
            else
                s = shape[x];
            const float drop = amount * s * 255.0f;
            for (int c = 0; c < channels; c++) p[c] = clampSample(p[c] - drop);
        }
    }
}

// ---------------------------------------------------------------------------------------------

ImageModDiscolor::ImageModDiscolor(const ColorRGBA& color, float amount, float offset, float scale,
                                   float stretch)
    : ImageMod("Discolor", "") {
    addFloatVariable(*this, "Amount", amount, 0.0f, 1.0f, 0.0f, 1.0f);
    ImageModVariable offsetVariable(GrowString("Offset"), false, false, true, offset, 0.0f, 100.0f,
                                    0.0f, 100.0f);
    addVariable(offsetVariable);
    addColorVariable(*this, "Color", color);
    addFloatVariable(*this, "Scale", scale, 0.0f, 2.0f, 0.0f, 2.0f, false);
    addFloatVariable(*this, "Stretch", stretch, 0.0f, 2.0f, 0.0f, 2.0f, false);
    storeVariables();
    description = kDiscolorDescription;
}

ImageModDiscolor::~ImageModDiscolor() = default;

ImageMod* ImageModDiscolor::newInstance() const {
    return new ImageModDiscolor(makeColor(255.0f, 127.0f, 0.0f, 255.0f), 1.0f, 0.0f, 1.0f, 1.0f);
}

void ImageModDiscolor::apply(FlexImage<float>* image, const TileContext* context) {
    applyDiscolor(*this, image, context);
}

void applyDiscolor(const ImageMod& discolor, FlexImage<float>* image, const TileContext* context) {
    const float amount = varValue(discolor, 0);
    if (amount == 0.0f) return;
    if (pixelCount(*image) == 0) return;
    const float offset = varValue(discolor, 1);
    const ColorRGBA& color = varColor(discolor, 2);
    const float scale = remapSteep(varValue(discolor, 3));
    const float stretch = remapSteep(varValue(discolor, 4));
    const int* in = context != nullptr ? context->insets : nullptr;
    const int cw = context != nullptr ? context->pictureWidth - in[0] - in[1] : image->width;
    if (cw <= 0) return;  // no content area to lay the pattern over
    const float f = 1.35f / static_cast<float>(cw) * scale;
    const float fy = f * stretch;
    // The column shift of the whole picture, then moved to the tile, so every tile agrees with
    // the whole picture.
    const int left = in != nullptr ? in[0] : 0;
    const float lead = static_cast<float>(cw) * (-0.03f * (offset + 144.0f));
    const long long wholeShift = truncateToInt(static_cast<double>(static_cast<float>(-left) + lead));
    const long long sx = (context != nullptr ? context->tileX : 0) + wholeShift;
    const long long sy = context != nullptr ? static_cast<long long>(context->tileY) - in[2] : 0;

    const float colour[3] = {color.r, color.g, color.b};
    const int channels = image->channels;
    const int used = channels < 3 ? channels : 3;
    // n(X, Y) + 0.5 n(2X, 2Y) with X = |0 + f (x + sx)| = |f (x + sx)|, a run of pixels at a time.
    const NoiseOctaves octaves = {2, {1.0f, 2.0f}, {1.0f, 0.5f}};
    std::vector<float> sums(static_cast<std::size_t>(image->width));
    for (int y = 0; y < image->height; y++) {
        const float Y = fabsf(fy * static_cast<float>(y + sy));
        float* p = image->data + static_cast<std::size_t>(y) * image->width * channels;
        valueNoiseSums(octaves, 0.0f, f, sx, Y, image->width, sums.data());
        for (int x = 0; x < image->width; x++, p += channels) {
            const float n = sums[x];
            const float s = amount * discolorWeight(n);
            if (s == 0.0f) continue;
            for (int c = 0; c < used; c++) {
                const float v = colour[c];
                const float k = (v - 127.5f) / 127.5f;
                const float sample = p[c];
                float out;
                if (v > 127.5f)
                    out = sample + (255.0f - sample) * s * k;
                else
                    out = sample + sample * s * k;
                p[c] = clampSample(out);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

ImageModLightleak::ImageModLightleak() : ImageMod("Lightleak", "Lightleak") {
    showScaledAs(addFloatVariable(*this, "Amount", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f), 0.0f, 100.0f);
    ImageModVariable variation(variationName, false, false, true, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f);
    addVariable(variation)->label = remixLabel;
    storeVariables();
    description = kLightleakDescription;
}

ImageModLightleak::~ImageModLightleak() = default;

ImageMod* ImageModLightleak::newInstance() const { return new ImageModLightleak(); }

void ImageModLightleak::apply(FlexImage<float>* image, const TileContext* context) {
    const float A = varValue(*this, 0);
    if (A == 0.0f) return;
    const float t = varValue(*this, 1) + 248.75f;
    const double td = static_cast<double>(t);
    const ColorRGBA colour = makeColor(static_cast<float>(237.5 + 17.5 * cos(0.08105308810215503 * td)),
                                       static_cast<float>(162.5 + 37.5 * cos(0.06000441866188033 * td)),
                                       static_cast<float>(140.0 + 60.0 * cos(0.033740705144660564 * td)),
                                       255.0f);
    const float strength =
        static_cast<float>(A * (0.7 + 0.2 * cos(0.029405306921233818 * td)));
    const float stretch = static_cast<float>(0.185 + 0.115 * cos(0.044673449142009804 * td));
    ImageModDiscolor leak(colour, strength, t, 1.45f, stretch);
    applyDiscolor(leak, image, context);
}
