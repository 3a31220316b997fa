/*
 * Recolours interleaved float pixels in place in three ways: blending toward a two-colour ramp
 * over luma, nudging shadows, midtones and highlights by colour offsets, and mixing the channels
 * through a matrix of picked colours. The constructors register the variables, and apply hands the
 * mod to a free function that reads them back by position, returns early for an amount of 0 or
 * unchanged primaries, and works out its constants once. For three-channel images with wide lanes
 * available, an eight-pixel routine runs first and returns how many pixels it did. The scalar loop
 * then carries on from that pixel, or does the whole image.
 */
#include "adjustments/SplitToneCorrection.h"

#include "adjustments/AdjustmentLanes.h"

namespace {

// Exact float comparison with no tolerance, alpha included. A colour one rounding step away counts
// as different, which only costs applyRGBSwap its shortcut.
inline bool sameColor(const ColorRGBA& c, float r, float g, float b, float a) {
    return c.r == r && c.g == g && c.b == b && c.a == a;
}

// The eight-lane forms below work on eight RGB pixels at a time, split into a register per
// channel. Every lane does the scalar steps in the scalar order (no fused multiply-add; the steps
// formed in double in two halves of four double lanes) and takes the scalar branch of its own
// values, so each result is the plain loop's bit for bit.

// Split Tone over n RGB pixels; returns how many it did (whole blocks of eight).
VV_AVX2 int splitToneWide(float* p, int n, float a, float keep, const float D[3], const float Li[3]) {
    const __m256 vA = _mm256_set1_ps(a), vKeep = _mm256_set1_ps(keep);
    const __m256 one = _mm256_set1_ps(1.0f), inv255 = _mm256_set1_ps(kInv255);
    const __m256 dark[3] = {_mm256_set1_ps(D[0]), _mm256_set1_ps(D[1]), _mm256_set1_ps(D[2])};
    const __m256 light[3] = {_mm256_set1_ps(Li[0]), _mm256_set1_ps(Li[1]), _mm256_set1_ps(Li[2])};
    int i = 0;
    // The test i + 8 <= n keeps the block inside the image, and p moves 24 floats for eight RGB
    // pixels. With n = 20 two blocks run, 16 is returned, and the caller's scalar loop does the
    // last 4.
    for (; i + 8 <= n; i += 8, p += 24) {
        PixelLanes px = loadPixels<3>(p);
        __m256* c = px.c;
        // The luma is taken before the loop below overwrites the channels, so all three blends use
        // the incoming pixel's position on the ramp.
        const __m256 t = _mm256_mul_ps(lumaRedFirstLanes(c[0], c[1], c[2]), inv255);
        const __m256 rest = _mm256_sub_ps(one, t);
        for (int k = 0; k < 3; k++)
            c[k] = _mm256_add_ps(_mm256_mul_ps(vKeep, c[k]),
                                 _mm256_mul_ps(vA, _mm256_add_ps(_mm256_mul_ps(t, light[k]),
                                                                 _mm256_mul_ps(rest, dark[k]))));
        storePixels<3>(p, px);
    }
    return i;
}

// Color Correction over n RGB pixels; returns how many it did (whole blocks of eight).
VV_AVX2 int colorCorrectionWide(float* p, int n, double da, const float offsets[3][3],
                                const Curve weights[3]) {
    const __m256 inv255 = _mm256_set1_ps(kInv255);
    // The scalar form evaluates 0.3 * da * W from left to right in double, so its first product
    // can be formed once here without changing a bit of the result.
    const __m256d scale = _mm256_set1_pd(0.3 * da);
    __m256 offset[3][3];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) offset[r][c] = _mm256_set1_ps(offsets[r][c]);
    int i = 0;
    for (; i + 8 <= n; i += 8, p += 24) {
        PixelLanes px = loadPixels<3>(p);
        __m256* c = px.c;
        // One table position per pixel, from the incoming luma, shared by the three region
        // weights.
        const __m256 x = curveTablePositionLanes(_mm256_mul_ps(lumaRedFirstLanes(c[0], c[1], c[2]), inv255));
        __m256 w[3];
        for (int r = 0; r < 3; r++) {
            const __m256 W = curveTableAtLanes(weights[r].table.theArray, _mm256_setzero_si256(), x);
            // A 256-bit register holds four doubles, so W is widened in two halves. Each product
            // is narrowed to float again, as the scalar cast does, and the halves are rejoined
            // with the low one in lanes 0 to 3.
            const __m128 low = _mm256_cvtpd_ps(_mm256_mul_pd(scale, _mm256_cvtps_pd(_mm256_castps256_ps128(W))));
            const __m128 high = _mm256_cvtpd_ps(_mm256_mul_pd(scale, _mm256_cvtps_pd(_mm256_extractf128_ps(W, 1))));
            w[r] = _mm256_set_m128(high, low);
        }
        // Nine additions, each clamped before the next, in the scalar loop's order. Adding up the
        // offsets first would give another result wherever a value between the steps reaches a
        // limit.
        for (int pass = 0; pass < 3; pass++)
            for (int r = 0; r < 3; r++)
                for (int k = 0; k < 3; k++)
                    c[k] = clampLanes(_mm256_add_ps(c[k], _mm256_mul_ps(offset[r][k], w[r])));
        storePixels<3>(p, px);
    }
    return i;
}

// RGB Swap over n RGB pixels; returns how many it did (whole blocks of eight).
VV_AVX2 int rgbSwapWide(float* p, int n, const float cr[3], const float cg[3], const float cb[3]) {
    const __m256 inv255 = _mm256_set1_ps(kInv255);
    int i = 0;
    for (; i + 8 <= n; i += 8, p += 24) {
        PixelLanes px = loadPixels<3>(p);
        // All three inputs are scaled into registers of their own first, because each output
        // channel mixes all of them.
        const __m256 r = _mm256_mul_ps(px.c[0], inv255);
        const __m256 g = _mm256_mul_ps(px.c[1], inv255);
        const __m256 b = _mm256_mul_ps(px.c[2], inv255);
        PixelLanes out;
        // Green comes first, then red, then blue, as in the scalar sum. Float addition is not
        // associative, so another order could change the last bit.
        for (int k = 0; k < 3; k++)
            out.c[k] = clampLanes(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(cg[k]), g),
                                                              _mm256_mul_ps(_mm256_set1_ps(cr[k]), r)),
                                                _mm256_mul_ps(_mm256_set1_ps(cb[k]), b)));
        storePixels<3>(p, out);
    }
    return i;
}

// The fixed weight curves of shadows, midtones and highlights over the luma, built once: a
// function-local static is complete before any tile reads it, also with tiles on several threads,
// and is never destroyed, so a render still running at exit reads live tables.
const Curve* correctionWeights() {
    static const Curve* const weights = [] {
        // Each text lists x y pairs over a luma of 0..1. At the listed point 0.25 only the shadows
        // have weight 1, at 0.5 only the midtones, and at 0.75 only the highlights.
        Curve* curves = new Curve[3];
        curves[0] = curveFromText("0 1 0.25 1 0.5 0 0.75 0 1 0");
        curves[1] = curveFromText("0 0 0.25 0 0.5 1 0.75 0 1 0");
        curves[2] = curveFromText("0 0 0.25 0 0.5 0 0.75 1 1 1");
        return curves;
    }();
    return weights;
}

// Gate for colorCorrectionWide: all three curves need a table of at least 256 entries before the
// lane lookups may index them. If one falls short, the scalar loop does the whole image.
bool fullTables(const Curve curves[3]) {
    for (int c = 0; c < 3; c++)
        if (curves[c].table.theArray == nullptr || curves[c].table.numThings < 256) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ImageModSplitTone::ImageModSplitTone(const ColorRGBA& dark, const ColorRGBA& light, float amount)
    : ImageMod("Split Tone", "") {
    // The variables must be added in the order of the Variable enum, because applySplitTone
    // fetches them by position.
    showScaledAs(addFloatVariable(*this, "Amount", amount, 0.0f, 1.0f, 0.0f, 1.0f), 0.0f, 100.0f);
    // The default amount of 0 leaves an image unchanged, so the preview gets its own value of 1.
    setPreviewValue(*this, kAmount, 1.0f);
    addColorVariable(*this, "Dark Color", dark);
    addColorVariable(*this, "Light Color", light);
    storeVariables();
    description = "Create a two-toned image by selecting the lightest and darkest colors.";
}

ImageModSplitTone::~ImageModSplitTone() = default;

// Built with the constructor's defaults, so the new object does not carry over this one's colours
// or amount.
ImageMod* ImageModSplitTone::newInstance() const { return new ImageModSplitTone(); }

void ImageModSplitTone::apply(FlexImage<float>* image, const TileContext*) {
    applySplitTone(*this, image);
}

// Blends each sample with a ramp that runs from the dark colour at luma 0 to the light one at luma
// 255. With a = 0.5, t = 0.25, dark 0 and light 200, a sample of 100 becomes 0.5 * 100 + 0.5 * 50
// = 75. The result is not clamped here.
void applySplitTone(const ImageMod& mod, FlexImage<float>* image) {
    float a = varValue(mod, ImageModSplitTone::kAmount);
    if (a == 0.0f) return;
    const ColorRGBA& dark = varColor(mod, ImageModSplitTone::kDarkColor);
    const ColorRGBA& light = varColor(mod, ImageModSplitTone::kLightColor);
    const float D[3] = {dark.r, dark.g, dark.b};
    const float Li[3] = {light.r, light.g, light.b};
    int channels = image->channels;
    // At most three channels are recoloured: a fourth keeps its value, and a one-channel image
    // uses just the red components of both colours.
    int colours = channels < 3 ? channels : 3;
    float keep = 1.0f - a;
    int n = pixelCount(*image);
    float* pixel = image->data;
    int i = 0;
    if (channels == 3 && wideVectorLanes()) {
        i = splitToneWide(pixel, n, a, keep, D, Li);
        // Skips the pixels already done. The product is formed in size_t so that it cannot
        // overflow int.
        pixel += static_cast<std::size_t>(i) * channels;
    }
    for (; i < n; i++, pixel += channels) {
        float t = pixelLuma(channels, pixel) * kInv255;
        for (int k = 0; k < colours; k++)
            pixel[k] = keep * pixel[k] + a * (t * Li[k] + (1.0f - t) * D[k]);
    }
}

// ---------------------------------------------------------------------------------------------

ImageModColorCorrector::ImageModColorCorrector(const ColorRGBA& shadows,
                                               const ColorRGBA& midtones,
                                               const ColorRGBA& highlights, float amount)
    : ImageMod("Color Correction", "") {
    ImageModVariable* a = addFloatVariable(*this, "Amount", amount, 0.0f, 1.0f, 0.0f, 1.0f);
    showScaledAs(a, 0.0f, 100.0f);
    addColorVariable(*this, "Shadows", shadows);
    addColorVariable(*this, "Midtones", midtones);
    addColorVariable(*this, "Highlights", highlights);
    setPreviewColor(*this, kShadows, makeColor(195.96164f, 218.00476f, 244.14894f, 255.0f));
    setPreviewColor(*this, kMidtones, makeColor(240.15872f, 208.20779f, 199.07895f, 255.0f));
    setPreviewColor(*this, kHighlights, makeColor(239.65714f, 240.15872f, 208.55891f, 255.0f));
    a->visible = false;  // the user sets only the three colours
    storeVariables();
    description = "Separately adjust the color of highlights, midtones, and shadows.";
}

ImageModColorCorrector::~ImageModColorCorrector() = default;

ImageMod* ImageModColorCorrector::newInstance() const { return new ImageModColorCorrector(); }

void ImageModColorCorrector::apply(FlexImage<float>* image, const TileContext*) {
    applyColorCorrection(*this, image);
}

// The three region colours stand in the order shadows, midtones, highlights.
static_assert(ImageModColorCorrector::kMidtones == ImageModColorCorrector::kShadows + 1 &&
              ImageModColorCorrector::kHighlights == ImageModColorCorrector::kShadows + 2);
// Works out a tint offset per region, then adds it to each pixel in three passes, weighted by how
// far the pixel's luma belongs to that region.
void applyColorCorrection(const ImageMod& mod, FlexImage<float>* image) {
    float a = varValue(mod, ImageModColorCorrector::kAmount);
    if (a == 0.0f) return;
    float offsets[3][3];
    for (int r = 0; r < 3; r++) {
        const ColorRGBA& color = varColor(mod, ImageModColorCorrector::kShadows + r);
        float m = static_cast<float>(static_cast<double>(color.r + color.g + color.b) *
                                     (1.0 / 3.0));
        // Distance of each component from the colour's own grey, so a grey region colour, the
        // default black included, shifts nothing. For (90, 30, 30) m is 50 and the offsets are 40,
        // -20 and -20.
        offsets[r][0] = color.r - m;
        offsets[r][1] = color.g - m;
        offsets[r][2] = color.b - m;
    }
    const Curve* weights = correctionWeights();
    int channels = image->channels;
    int colours = channels < 3 ? channels : 3;
    int n = pixelCount(*image);
    float* pixel = image->data;
    double da = static_cast<double>(a);
    int i = 0;
    if (channels == 3 && wideVectorLanes() && fullTables(weights)) {
        i = colorCorrectionWide(pixel, n, da, offsets, weights);
        pixel += static_cast<std::size_t>(i) * channels;
    }
    for (; i < n; i++, pixel += channels) {
        float x = curveTablePosition(pixelLuma(channels, pixel) * kInv255);
        float w[3];
        // The weights come from the luma before the first pass and stay fixed while the pixel
        // changes. At amount 1 and W = 1, w is 0.3, so an offset of 40 adds 12 per pass and 36 in
        // all if no clamp cuts in.
        for (int r = 0; r < 3; r++) {
            float W = curveTableAt(weights[r].table.theArray, x);
            w[r] = static_cast<float>(0.3 * da * static_cast<double>(W));
        }
        for (int pass = 0; pass < 3; pass++)
            for (int r = 0; r < 3; r++)
                for (int c = 0; c < colours; c++)
                    pixel[c] = clampSample(pixel[c] + offsets[r][c] * w[r]);
    }
}

// ---------------------------------------------------------------------------------------------

ImageModRGBSwap::ImageModRGBSwap(const ColorRGBA& red, const ColorRGBA& green,
                                 const ColorRGBA& blue)
    : ImageMod("RGB Swap", "") {
    addColorVariable(*this, "Red", red);
    addColorVariable(*this, "Green", green);
    addColorVariable(*this, "Blue", blue);
    setPreviewColor(*this, kRed, makeColor(255.0f, 61.965008f, 0.0f, 255.0f));
    setPreviewColor(*this, kGreen, makeColor(22.949917f, 255.0f, 0.0f, 255.0f));
    setPreviewColor(*this, kBlue, makeColor(0.0f, 13.770218f, 255.0f, 255.0f));
    storeVariables();
    description = "Separately replace red, green, and blue with the selected colors.";
}

ImageModRGBSwap::~ImageModRGBSwap() = default;

ImageMod* ImageModRGBSwap::newInstance() const { return new ImageModRGBSwap(); }

void ImageModRGBSwap::apply(FlexImage<float>* image, const TileContext*) {
    applyRGBSwap(*this, image);
}

// Treats the picked colours as the columns of a 3 by 3 matrix: each output channel is the pixel's
// red, green and blue shares times that channel's component in the three colours.
void applyRGBSwap(const ImageMod& mod, FlexImage<float>* image) {
    const ColorRGBA& red = varColor(mod, ImageModRGBSwap::kRed);
    const ColorRGBA& green = varColor(mod, ImageModRGBSwap::kGreen);
    const ColorRGBA& blue = varColor(mod, ImageModRGBSwap::kBlue);
    // Pure primaries with alpha 255 would give back the same picture, so the samples are spared
    // the rounding of the scaling by 1/255 and the clamp.
    if (sameColor(red, 255.0f, 0.0f, 0.0f, 255.0f) && sameColor(green, 0.0f, 255.0f, 0.0f, 255.0f) &&
        sameColor(blue, 0.0f, 0.0f, 255.0f, 255.0f))
        return;
    int channels = image->channels;
    if (channels < 3) return;
    const float R[3] = {red.r, red.g, red.b};
    const float G[3] = {green.r, green.g, green.b};
    const float B[3] = {blue.r, blue.g, blue.b};
    // One common factor keeps white within range. It is the smallest of 255 over each channel's
    // sum, so the channel with the largest sum reaches 255 for a white pixel. Sums of 255, 383 and
    // 255 give about 0.666, and white becomes about (170, 255, 170). The factor can exceed 1,
    // which brightens dim colours.
    float t = 255.0f / (R[0] + G[0] + B[0]);
    float tg = 255.0f / (R[1] + G[1] + B[1]);
    float tb = 255.0f / (R[2] + G[2] + B[2]);
    if (tg < t) t = tg;
    if (tb < t) t = tb;
    float cr[3], cg[3], cb[3];
    for (int k = 0; k < 3; k++) {
        cr[k] = t * R[k];
        cg[k] = t * G[k];
        cb[k] = t * B[k];
    }
    int n = pixelCount(*image);
    float* pixel = image->data;
    int i = 0;
    if (channels == 3 && wideVectorLanes()) {
        i = rgbSwapWide(pixel, n, cr, cg, cb);
        pixel += static_cast<std::size_t>(i) * channels;
    }
    for (; i < n; i++, pixel += channels) {
        float r = pixel[0] * kInv255, g = pixel[1] * kInv255, b = pixel[2] * kInv255;
        float out[3];
        for (int k = 0; k < 3; k++) out[k] = clampSample(cg[k] * g + cr[k] * r + cb[k] * b);
        pixel[0] = out[0];
        pixel[1] = out[1];
        pixel[2] = out[2];
    }
}
