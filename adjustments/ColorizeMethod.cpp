/*
 * Colours pixels with one colour, at a strength and sign that come from each pixel's brightness.
 * Both classes end in colorizeByMethod: the curve class through applyColorizeCurve, the basic one
 * directly, with the flat curve of its embedded member. There the luma is looked up in the curve,
 * the result becomes a signed strength k, and the chosen method mixes the colour or its complement
 * into the pixel. Colorize and Color Filter on three-channel tiles first go through colorizeWide
 * in blocks of eight, and the plain loop finishes the rest, so a change to either formula has to
 * be made in both places.
 */
#include "adjustments/ColorizeMethod.h"

#include "adjustments/AdjustmentLanes.h"
#include "adjustments/Dye.h"

namespace {

// The colour filter of the "Color Filter" method for one channel value.
inline float filterChannel(float p, float component, float strength) {
    // f runs from -1 (component 0) to 1 (component 255). A bright component moves p toward 255, a
    // dark one toward 0. With component 191.25, f is 0.5, so p = 100 at strength 1 becomes 100 +
    // 0.5 * 155 = 177.5.
    float f = (component - 127.5f) / 127.5f;
    if (component > 127.5f)
        p = p + strength * f * (255.0f - p);
    else
        p = p + strength * f * p;
    return clampSample(p);
}

void addColorMethodChoice(ImageMod& mod, int method) {
    addChoiceVariable(mod, "Color Method",
                      {"Colorize", "Tint", "Color Filter", "Dye", "Color Balance", "Screen",
                       "Multiply"},
                      method, kSubtypeStandard);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ImageModColorizeCurve::ImageModColorizeCurve(const Curve& luminanceRegion,
                                             const ColorRGBA& color, int colorMethod,
                                             float amount)
    : ImageMod("Colorize Curve", "Coloring Curve") {
    ImageModVariable* region = addCurveVariable(*this, "Luminance Region", luminanceRegion);
    region->label = "Affected Brightness";
    region->subtype = kSubtypeLuminanceCurve;
    addColorVariable(*this, "Color", color);
    setPreviewColor(*this, kColor, makeColor(127.0f, 63.0f, 0.0f, 255.0f));
    // Must be added third, because kAmount is 2 and the kernel reads variables by position.
    ImageModVariable hiddenAmount(GrowString("Amount"), true, true, false, amount, 0.0f, 1.0f,
                                  0.0f, 1.0f);
    hiddenAmount.subtype = kSubtypeHidden;
    addVariable(hiddenAmount);
    addColorMethodChoice(*this, colorMethod);
    // Selects dyePixel in colorizeByMethod; other versions take dyePixelLegacy.
    version = 2;
    storeVariables();
    description = "Adjust the color of a specified luminance region.";
}

ImageModColorizeCurve::~ImageModColorizeCurve() = default;

// The new object has default variable values; only the version is carried over, so the Dye method
// keeps the same formula.
ImageMod* ImageModColorizeCurve::newInstance() const {
    auto* mod = new ImageModColorizeCurve();
    mod->version = version;
    return mod;
}

void ImageModColorizeCurve::apply(FlexImage<float>* image, const TileContext*) {
    applyColorizeCurve(*this, image);
}

// Reads by position only, so a mod of another class works here if its first four variables have
// the same order and kinds.
void applyColorizeCurve(const ImageMod& mod, FlexImage<float>* image) {
    colorizeByMethod(varCurve(mod, ImageModColorizeCurve::kLuminanceRegion),
                     varColor(mod, ImageModColorizeCurve::kColor),
                     varValue(mod, ImageModColorizeCurve::kAmount),
                     varChoice(mod, ImageModColorizeCurve::kColorMethod), mod.version, image);
}

namespace {

// The Colorize and Color Filter methods on RGB tiles, eight pixels at a time split into a
// register per channel. Every lane does the scalar steps in the scalar order (the luma in double
// lanes, no fused multiply-add) and takes the scalar branch of its own values (the sign of k, the
// colour's side of 127.5, the pixel a zero strength leaves untouched), so each result is the plain
// loop's bit for bit.

// curveTableAt(table, curveTablePosition(luma / 255)) of eight pixels.
VV_AVX2 inline __m256 regionValue8(const float* table, __m256 r, __m256 g, __m256 b) {
    const __m256 u = _mm256_div_ps(lumaRedFirstLanes(r, g, b), _mm256_set1_ps(255.0f));
    return curveTableAtLanes(table, _mm256_setzero_si256(), curveTablePositionLanes(u));
}

// Methods Colorize (0) and Color Filter (2) over n RGB pixels; returns how many it did (whole
// blocks of eight).
VV_AVX2 int colorizeWide(int method, const float* table, float amount, const float C[3],
                         const float K[3], const float dC[3], const float dK[3], float* p, int n) {
    const __m256 twiceAmount = _mm256_set1_ps(2.0f * amount);
    const __m256 half = _mm256_set1_ps(0.5f);
    // -0.0f has only the sign bit set, so an XOR with it negates k just as the scalar -k does,
    // zero included.
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    const __m256 v255 = _mm256_set1_ps(255.0f);
    __m256 shiftC[3], shiftK[3], factorC[3], factorK[3], whiteC[3], whiteK[3];
    for (int c = 0; c < 3; c++) {
        shiftC[c] = _mm256_set1_ps(dC[c]);
        shiftK[c] = _mm256_set1_ps(dK[c]);
        factorC[c] = _mm256_set1_ps((C[c] - 127.5f) / 127.5f);
        factorK[c] = _mm256_set1_ps((K[c] - 127.5f) / 127.5f);
        // Masks of all ones or all zeros, since blendv takes its second operand where a lane's top
        // bit is set.
        whiteC[c] = _mm256_castsi256_ps(_mm256_set1_epi32(C[c] > 127.5f ? -1 : 0));
        whiteK[c] = _mm256_castsi256_ps(_mm256_set1_epi32(K[c] > 127.5f ? -1 : 0));
    }
    int i = 0;
    for (; i + 8 <= n; i += 8, p += 24) {
        PixelLanes lanes = loadPixels<3>(p);
        __m256* px = lanes.c;
        const __m256 cv = regionValue8(table, px[0], px[1], px[2]);
        const __m256 k = _mm256_mul_ps(twiceAmount, _mm256_sub_ps(cv, half));
        // An ordered compare is false for NaN, like the scalar k > 0, so such lanes take the
        // complement side in both paths.
        const __m256 positive = _mm256_cmp_ps(k, _mm256_setzero_ps(), _CMP_GT_OQ);
        const __m256 s = _mm256_blendv_ps(_mm256_xor_ps(k, signBit), k, positive);
        if (method == kColorMethodColorFilter) {
            // The plain loop leaves the pixel before clamping when k is 0. These lanes therefore
            // get their loaded value back at the end, even if it lies outside 0..255.
            const __m256 untouched = _mm256_cmp_ps(k, _mm256_setzero_ps(), _CMP_EQ_OQ);
            for (int c = 0; c < 3; c++) {
                // Strength times factor is formed first, matching the left-to-right product in
                // filterChannel. Both directions are then computed and the mask picks one per
                // lane.
                const __m256 sf = _mm256_mul_ps(s, _mm256_blendv_ps(factorK[c], factorC[c], positive));
                const __m256 up = _mm256_add_ps(px[c], _mm256_mul_ps(sf, _mm256_sub_ps(v255, px[c])));
                const __m256 down = _mm256_add_ps(px[c], _mm256_mul_ps(sf, px[c]));
                const __m256 white = _mm256_blendv_ps(whiteK[c], whiteC[c], positive);
                px[c] = _mm256_blendv_ps(clampLanes(_mm256_blendv_ps(down, up, white)), px[c], untouched);
            }
        } else {
            for (int c = 0; c < 3; c++)
                px[c] = clampLanes(
                    _mm256_add_ps(px[c], _mm256_mul_ps(s, _mm256_blendv_ps(shiftK[c], shiftC[c], positive))));
        }
        storePixels<3>(p, lanes);
    }
    // A multiple of eight; the caller must handle the remaining pixels, at most seven when this
    // path runs.
    return i;
}

}  // namespace

void colorizeByMethod(const Curve& luminanceRegion, const ColorRGBA& color, float amount,
                      int method, int version, FlexImage<float>* image) {
    // Returns before any clamping, so a zero amount leaves even out-of-range samples as they are.
    if (amount == 0.0f) return;
    int channels = image->channels;
    int n = pixelCount(*image);
    if (n < 1) return;
    if (method < 1 || method > 6) method = kColorMethodColorize;
    if (method == kColorMethodDye && channels < 3) return;
    const float C[3] = {color.r, color.g, color.b};
    const float K[3] = {255.0f - color.r, 255.0f - color.g, 255.0f - color.b};
    // Subtracting the mean leaves offsets that sum to zero, so Colorize shifts the hue without
    // moving the channel average until a clamp bites. Colour (127, 63, 0) has mean 63.33 and
    // offsets of about (63.67, -0.33, -63.33); its complement (128, 192, 255) has the same offsets
    // with opposite signs.
    float meanC = (C[0] + C[1] + C[2]) / 3.0f;
    float meanK = (K[0] + K[1] + K[2]) / 3.0f;
    const float dC[3] = {C[0] - meanC, C[1] - meanC, C[2] - meanC};
    const float dK[3] = {K[0] - meanK, K[1] - meanK, K[2] - meanK};
    const float* table = luminanceRegion.table.theArray;
    int colours = channels < 3 ? channels : 3;
    float* pixel = image->data;
    int i = 0;
    // The wide path assumes three samples per pixel and a curve table of at least 256 entries, and
    // needs processor support; otherwise i stays 0 and the loop below does every pixel.
    if ((method == kColorMethodColorize || method == kColorMethodColorFilter) && channels == 3 &&
        table != nullptr && luminanceRegion.table.numThings >= 256 && wideVectorLanes()) {
        i = colorizeWide(method, table, amount, C, K, dC, dK, pixel, n);
        // Keeps pixel in step with i. With n = 20, sixteen pixels are done, the pointer skips 48
        // floats and the loop handles the last four.
        pixel += static_cast<std::size_t>(i) * channels;
    }
    for (; i < n; i++, pixel += channels) {
        float luma = pixelLuma(channels, pixel);
        float cv = curveTableAt(table, curveTablePosition(luma / 255.0f));
        // A curve value of 0.5 means no colouring, 1 gives k = amount and 0 gives k = -amount.
        // With amount 1, a value of 0.6 gives k = 0.2.
        float k = 2.0f * amount * (cv - 0.5f);
        bool positive = k > 0.0f;
        // The colour and strength of this pixel: the colour itself, or its complement with the
        // opposite strength.
        const float* col = positive ? C : K;
        float s = positive ? k : -k;
        switch (method) {
            case kColorMethodTint:
                // Both branches are a mix by |k|, the second toward the complement: k = -0.2 gives
                // 0.8 * p + 0.2 * K. In-range samples stay in range while |k| is at most 1, hence
                // no clamp.
                if (positive)
                    for (int c = 0; c < colours; c++) pixel[c] = (1.0f - k) * pixel[c] + k * C[c];
                else
                    for (int c = 0; c < colours; c++) pixel[c] = (1.0f + k) * pixel[c] - k * K[c];
                break;
            case kColorMethodColorFilter:
                if (k == 0.0f) break;
                // Runs over all channels, unlike the other methods. A fourth sample is filtered as
                // if its component were 255, so a value of 255 stays 255.
                for (int c = 0; c < channels; c++)
                    pixel[c] = filterChannel(pixel[c], c < 3 ? col[c] : 255.0f, s);
                break;
            case kColorMethodDye:
                if (version == 2)
                    dyePixel(*image, pixel, col[0], col[1], col[2], s);
                else
                    dyePixelLegacy(*image, pixel, col[0], col[1], col[2], s);
                break;
            case kColorMethodColorBalance:
                // Uses the signed k with the colour itself, not the complement: k = -0.2 and a
                // component of 127 subtract 25.4.
                for (int c = 0; c < colours; c++) pixel[c] = clampSample(pixel[c] + k * C[c]);
                break;
            case kColorMethodScreen:
                for (int c = 0; c < colours; c++) {
                    float p = pixel[c];
                    // Screen multiplies the distances from white: p = 100 with component 127 gives
                    // about 0.695, or 177.2 at full strength.
                    float screen = 1.0f - (1.0f - p / 255.0f) * (1.0f - col[c] / 255.0f);
                    pixel[c] = (1.0f - s) * p + s * 255.0f * screen;
                }
                break;
            case kColorMethodMultiply:
                for (int c = 0; c < colours; c++) {
                    float p = pixel[c];
                    // Blends p with its product: p = 200, component 127 and s = 0.5 give 100 +
                    // 49.8 = 149.8.
                    pixel[c] = clampSample((1.0f - s) * p + s * p * col[c] / 255.0f);
                }
                break;
            default: {  // Colorize
                const float* d = positive ? dC : dK;
                for (int c = 0; c < colours; c++) pixel[c] = clampSample(pixel[c] + s * d[c]);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

ImageModColorizeNoCurve::ImageModColorizeNoCurve(const ColorRGBA& color)
    : ImageMod("Colorize Basic", "Coloring"),
      colorize(curveFromText("0 1 1 1"), color, kColorMethodColorize, 0.5f) {
    addColorVariable(*this, "Color", color);
    setPreviewColor(*this, kColor, makeColor(127.0f, 63.0f, 0.0f, 255.0f));
    // The member's flat curve yields 1 at every brightness, so k equals this amount and positive
    // amounts use the colour, not its complement.
    addPlainFloatVariable(*this, "Amount", 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, kSubtypeHidden);
    addColorMethodChoice(*this, kColorMethodColorize);
    storeVariables();
    description = "Adjust the overall color.";
}

ImageModColorizeNoCurve::~ImageModColorizeNoCurve() = default;

ImageMod* ImageModColorizeNoCurve::newInstance() const {
    auto* mod = new ImageModColorizeNoCurve();
    mod->version = version;
    return mod;
}

void ImageModColorizeNoCurve::apply(FlexImage<float>* image, const TileContext*) {
    // The member's flat curve and version with this object's colour, amount (limited to the
    // member's 0..1) and method, passed per call: tiles of one render apply this object at the
    // same time, so nothing is written into the member here.
    const ImageModVariable* limits = colorize.variables.theArray[ImageModColorizeCurve::kAmount];
    float amount = varValue(*this, kAmount);
    // Written as a negated comparison so that NaN also falls back to the minimum.
    if (!(amount >= limits->min)) amount = limits->min;
    if (amount > limits->max) amount = limits->max;
    colorizeByMethod(varCurve(colorize, ImageModColorizeCurve::kLuminanceRegion), varColor(*this, kColor),
                     amount, varChoice(*this, kColorMethod), colorize.version, image);
}
