/*
 * Recolours an image in place, one sample or pixel at a time: one look bends each colour channel
 * through its own curve, the other mixes the channels to grey. Each apply() hands over to a free
 * routine, applyColorcross or applyMono, which can also be called with a temporary look that
 * merely carries the parameters. applyColorcross builds three curves from the variation, then
 * works on eight pixels at a time or one by one. applyMono uses channel weights and a normaliser
 * in version 2; in other versions it runs applyColorcross first and two shared steps after it.
 * Position plays no part in the result, so the tile context goes unused.
 */
#include "styles/MonoColorcross.h"

#include <algorithm>
#include <cmath>

#include "adjustments/AdjustmentLanes.h"
#include "adjustments/CurveAdjustments.h"

// ---------------------------------------------------------------------------------------------
// Colorcross

ImageModColorcross::ImageModColorcross(float amount, float variation)
    : ImageModStyle("Colorcross", "Colorcross Camera",
                    "Chemical color-swapping straight from the darkroom. ", 2, amount,
                    variation) {}

ImageModColorcross::~ImageModColorcross() = default;

// Only the version is copied; amount and variation start again at the constructor defaults of 1
// and 0. The object comes from new and no pointer to it is kept here, so the receiver has to free
// it.
ImageMod* ImageModColorcross::newInstance() const {
    ImageModColorcross* look = new ImageModColorcross();
    look->version = version;
    return look;
}

void ImageModColorcross::apply(FlexImage<float>* image, const TileContext*) {
    applyColorcross(variables, image);
}

// Starts from five points on the diagonal and shifts the inner three by cosines of the variation.
// The end points stay at (0, 0) and (1, 1), which anchors black and white in each channel.
void colorcrossCurves(float variation, Curve curves[3]) {
    // The phase is rounded to float once and then used in double, so dropping the inner cast would
    // move the curves slightly. A variation of 10 gives 5 - 1667.67 = -1662.67.
    const double x = static_cast<double>(
        static_cast<float>(0.5 * static_cast<double>(safeVariation(variation)) - 1667.67));
    const double amplitude = static_cast<double>(0.1175f);
    for (int c = 0; c < 3; c++) {
        GrowArray<CurvePoint> points;
        for (int k = 0; k <= 4; k++) {
            CurvePoint p;
            p.x = 0.25f * static_cast<float>(k);
            p.y = p.x;
            points.push(p);
        }
        for (int k = 1; k <= 3; k++) {
            // Start angle and rate depend on both channel and point, so the points don't move in
            // step. For green (c = 1) and k = 2, gx is 2.2 + 3.78 = 5.98 and hx is 2 + 0.79 +
            // 1.912 = 4.702.
            const float gx = static_cast<float>(2.2 * c + 1.89 * k);
            const float hx = static_cast<float>(2.0 + 0.79 * c + 0.956 * k);
            const float gy = static_cast<float>(1.2 * c + 40.0 * k);
            const float hy = static_cast<float>(1.0 + 0.376 * c + 1.59 * k);
            const float dx = static_cast<float>(
                amplitude * std::cos(static_cast<double>(gx) +
                                     x * (static_cast<double>(hx) * 6.28318531) * 0.01));
            const float dy = static_cast<float>(
                amplitude * std::cos(static_cast<double>(gy) +
                                     x * (static_cast<double>(hy) * 6.28318531) * 0.01));
            CurvePoint& p = points.theArray[k];
            const CurvePoint& before = points.theArray[k - 1];
            // Keeps the points inside the unit square and in rising order. With the present
            // amplitude neighbours cannot meet: the first inner point reaches at most 0.25 +
            // 0.1175 = 0.3675, the second at least 0.5 - 0.1175 = 0.3825. The limits start to
            // matter once the amplitude exceeds half the 0.25 spacing.
            p.x = std::max(std::clamp(p.x + dx, 0.0f, 1.0f), before.x);
            p.y = std::max(std::clamp(p.y + dy, 0.0f, 1.0f), before.y);
        }
        curves[c].setPoints(points);
    }
}

namespace {

constexpr int kTableSize = 256;

// The cross colour over the interleaved RGB samples of eight pixels at a time: 24 samples in
// three registers whose lanes cycle through the three channel curves, each lane blendCurveSample
// of its own channel's curve to the bit.
VV_AVX2 void colorcrossWide(const Curve curves[3], float amount255, double keep, float* samples,
                            int pixels) {
    // The tables lie end to end, so entry i of channel c is at 256 * c + i and adding an offset to
    // the index is enough to pick the channel. The 8 floats after the third table are left unset.
    alignas(32) float tables[3 * kTableSize + 8];
    for (int c = 0; c < 3; c++)
        std::copy(curves[c].table.theArray, curves[c].table.theArray + kTableSize,
                  tables + c * kTableSize);
    // Offsets 0, 256 and 512 select red, green and blue. Eight lanes are not a multiple of three,
    // so the first register ends on green, the second begins with blue and the third with green;
    // after 24 samples the pattern starts over.
    const __m256i channelOffsets[3] = {
        _mm256_setr_epi32(0, 256, 512, 0, 256, 512, 0, 256),
        _mm256_setr_epi32(512, 0, 256, 512, 0, 256, 512, 0),
        _mm256_setr_epi32(256, 512, 0, 256, 512, 0, 256, 512)};
    const __m256 vAmount = _mm256_set1_ps(amount255);
    const __m256d vKeep = _mm256_set1_pd(keep);
    int i = 0;
    float* p = samples;
    for (; i + 8 <= pixels; i += 8, p += 24)
        for (int k = 0; k < 3; k++)
            _mm256_storeu_ps(p + 8 * k, blendCurveLanes(tables, channelOffsets[k], vAmount, vKeep,
                                                        _mm256_loadu_ps(p + 8 * k)));
    // The remaining zero to seven pixels go through the scalar routine; 19 pixels make two wide
    // passes and three single ones.
    for (; i < pixels; i++, p += 3)
        for (int j = 0; j < 3; j++) p[j] = blendCurveSample(curves[j], amount255, keep, p[j]);
}

// Must hold before colorcrossWide is called, because that routine copies 256 entries from each
// table without checking.
bool fullTables(const Curve curves[3]) {
    for (int c = 0; c < 3; c++)
        if (curves[c].table.theArray == nullptr || curves[c].table.numThings < kTableSize) return false;
    return true;
}

}  // namespace

void applyColorcross(const ModVariables& variables, FlexImage<float>* image) {
    const float a = varValue(variables, ImageModColorcross::kAmount);
    if (lookDoesNothing(a)) return;
    Curve curves[3];
    colorcrossCurves(varValue(variables, ImageModColorcross::kVariation), curves);

    const int n = std::min(image->channels, 3);
    const int channels = image->channels;
    const float amount255 = a * 255.0f;
    // (1 - A) joins the double sum as it is: formed in single precision, 1 - A would leave a
    // white sample at 255.00002 instead of 255.
    const double keep = 1.0 - static_cast<double>(a);
    const int count = pixelCount(*image);
    // The lane offsets assume a stride of exactly three samples, so a four-channel image has to
    // take the scalar loop, which steps by the real channel count and writes at most the first
    // three.
    if (channels == 3 && wideVectorLanes() && fullTables(curves)) {
        colorcrossWide(curves, amount255, keep, image->data, count);
        return;
    }
    float* pixel = image->data;
    for (int i = 0; i < count; i++, pixel += channels)
        for (int j = 0; j < n; j++)
            pixel[j] = blendCurveSample(curves[j], amount255, keep, pixel[j]);
}

// ---------------------------------------------------------------------------------------------
// Mono

ImageModMono::ImageModMono(float amount, float variation)
    : ImageModStyle("Mono", "Mono Camera",
                    "Smoothly filtered black and white, for those times when less is more.", 2,
                    amount, variation) {}

ImageModMono::~ImageModMono() = default;

// The version has to be carried over because applyMono chooses its chain by it; the constructor
// alone would turn a copy of an older look into version 2.
ImageMod* ImageModMono::newInstance() const {
    ImageModMono* look = new ImageModMono();
    look->version = version;
    return look;
}

void ImageModMono::apply(FlexImage<float>* image, const TileContext*) { applyMono(*this, image); }

// Each weight is 0.5 plus half a cosine and so lies between 0 and 1. The normaliser is the grey
// that the weights give a neutral pixel of value 1, so dividing by it keeps neutral tones at their
// level. Weights 0.5, 1 and 0.2 give 0.15 + 0.59 + 0.022 = 0.762, and a neutral 100 becomes 76.2 /
// 0.762 = 100.
void monoWeights(float variation, float weights[3], float* normaliser) {
    const float v = safeVariation(variation);
    weights[0] = static_cast<float>(
        0.5f + 0.5f * std::cos(0.1884955593 * static_cast<double>(v + 3.0f)));
    weights[1] = static_cast<float>(
        0.5f + 0.5f * std::cos(0.10053096645802813 * static_cast<double>(v + 4.0f)));
    weights[2] = static_cast<float>(
        0.5f + 0.5f * std::cos(0.15079645343211248 * static_cast<double>(v + 5.0f)));
    float k = static_cast<float>(0.59 * static_cast<double>(weights[1]) +
                                 0.3 * static_cast<double>(weights[0]) +
                                 0.11 * static_cast<double>(weights[2]));
    // The floor avoids a division by almost zero when all three weights are small and limits the
    // gain to 100.
    if (k < 0.01f) k = 0.01f;
    if (k > 1.0f) k = 1.0f;
    *normaliser = k;
}

void applyMono(const ImageModStyle& look, FlexImage<float>* image) {
    const float a = look.lookAmount();
    if (lookDoesNothing(a)) return;
    const float v = look.lookVariation();

    if (look.version != 2) {
        {
            // The temporary look only supplies amount and variation; the routine is called
            // directly on its variables.
            ImageModColorcross cross(a, static_cast<float>(static_cast<double>(v) + 970.699));
            applyColorcross(cross.variables, image);
        }
        // Has to follow the cross colour: on grey pixels three different curves would pull the
        // channels apart again and leave a tint.
        saturationStep(image, 1, 1.0f - a);
        luminanceContrastStep(
            image, 1.0f + a * (cosTerm(0.0, 0.1f, 0.10838494809552812, v, 1.725f) + 0.100000024f),
            cosTerm(5.0f, 25.0f, 0.13320352138146505, v, 2.12f) + 63.0f);
        return;
    }

    float w[3];
    float k;
    monoWeights(v, w, &k);
    const float inverse = 1.0f / k;
    const float keep = 1.0f - a;
    const int channels = image->channels;
    const int n = std::min(channels, 3);
    const int count = pixelCount(*image);
    float* pixel = image->data;
    for (int i = 0; i < count; i++, pixel += channels) {
        float gray;
        if (channels >= 3)
            gray = static_cast<float>(0.59 * static_cast<double>(pixel[1] * w[1]) +
                                      0.3 * static_cast<double>(pixel[0] * w[0]) +
                                      0.11 * static_cast<double>(pixel[2] * w[2]));
        else
            gray = pixel[0] * w[0];
        // Computed before the channels are overwritten, since the grey depends on all of them. At
        // amount 0.25 a grey of 100 and a channel of 200 give 25 + 150 = 175.
        const float l = a * (inverse * gray);
        for (int c = 0; c < n; c++) pixel[c] = clampSample(l + keep * pixel[c]);
    }
}
