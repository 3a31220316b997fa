/*
 * Remaps tones through editable curves and blends the result with the original by an amount. Three
 * variants exist: one curve on luminance, one curve on all samples alike, and separate channel
 * curves with a common one. Each apply leaves early when the amount is 0, and identity curves are
 * detected so they cost no lookup. The blending itself is done by shared pixel routines that
 * receive the curves and the weights.
 */
#include "adjustments/CurveAdjustments.h"

namespace {

const char* const kPreviewToneCurve =
    "0.000000 0.000000 0.130435 0.069565 0.193478 0.406522 1.000000 1.000000";

// "Amount" (0..1, shown as 0..100, preview 1) and "Curve" (preview: a lifted S): the variables of
// both one-curve classes.
static_assert(int{ImageModLuminanceCurve::kAmount} == ImageModRGBCombinedCurve::kAmount &&
              int{ImageModLuminanceCurve::kCurve} == ImageModRGBCombinedCurve::kCurve);
// Adds the variables in the order that the assertion above checks, so one set of positions serves
// both classes.
void addAmountAndCurve(ImageMod& mod, const Curve& curve, float amount) {
    showScaledAs(addFloatVariable(mod, "Amount", amount, 0.0f, 1.0f, 0.0f, 1.0f), 0.0f, 100.0f);
    addCurveVariable(mod, "Curve", curve);
    setPreviewValue(mod, ImageModLuminanceCurve::kAmount, 1.0f);
    setPreviewCurve(mod, ImageModLuminanceCurve::kCurve, kPreviewToneCurve);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ImageModLuminanceCurve::ImageModLuminanceCurve(const Curve& curve, float amount)
    : ImageMod("Curves", "Luminance Curve") {
    addAmountAndCurve(*this, curve, amount);
    storeVariables();
    description = "Adjust luminance using a curve editor.";
}

ImageModLuminanceCurve::~ImageModLuminanceCurve() = default;

ImageMod* ImageModLuminanceCurve::newInstance() const { return new ImageModLuminanceCurve(); }

void ImageModLuminanceCurve::apply(FlexImage<float>* image, const TileContext*) {
    float amount = varValue(*this, kAmount);
    if (amount == 0.0f) return;
    const Curve& curve = varCurve(*this, kCurve);
    // An identity curve would give back the input at any amount, so the tile is left alone.
    if (isIdentityCurve(curve)) return;
    applyLuminanceCurveToPixels(image->channels, image->data, pixelCount(*image), curve, amount);
}

// ---------------------------------------------------------------------------------------------

ImageModRGBCombinedCurve::ImageModRGBCombinedCurve(const Curve& curve, float amount)
    : ImageMod("RGB Curve", "") {
    addAmountAndCurve(*this, curve, amount);
    storeVariables();
    description = "Adjust RGB values together using a curve editor.";
}

ImageModRGBCombinedCurve::~ImageModRGBCombinedCurve() = default;

ImageMod* ImageModRGBCombinedCurve::newInstance() const { return new ImageModRGBCombinedCurve(); }

void ImageModRGBCombinedCurve::apply(FlexImage<float>* image, const TileContext*) {
    float amount = varValue(*this, kAmount);
    if (amount == 0.0f) return;
    const Curve& curve = varCurve(*this, kCurve);
    if (isIdentityCurve(curve)) return;
    // The two weights of the blend: the curve's share is scaled to the 0..255 sample range along
    // with the amount, and keep is the share of the original. An amount of 0.25 gives 63.75 and
    // 0.75.
    float amount255 = amount * 255.0f;
    double keep = 1.0 - static_cast<double>(amount);
    // Counts samples rather than pixels, so a fourth channel would be curved too.
    blendCurveSamples(curve, amount255, keep, image->data, pixelCount(*image) * image->channels);
}

// ---------------------------------------------------------------------------------------------

ImageModRGBCurves::ImageModRGBCurves(const Curve& red, const Curve& green, const Curve& blue,
                                     const Curve& rgb, float amount)
    : ImageMod("RGB Curves", "R,G,B Curves") {
    addCurveVariable(*this, "Red", red);
    addCurveVariable(*this, "Green", green);
    addCurveVariable(*this, "Blue", blue);
    // Built by hand instead of with addCurveVariable so that it can be made invisible before it is
    // added. It still takes part in rendering whenever its curve isn't an identity.
    ImageModVariable variable(GrowString("RGB"), rgb);
    variable.visible = false;
    addVariable(variable);
    ImageModVariable* a = addFloatVariable(*this, "Amount", amount, 0.0f, 1.0f, 0.0f, 1.0f, false);
    showScaledAs(a, 0.0f, 100.0f);
    setPreviewCurve(*this, kRed, "0.000000 0.000000 0.049451 0.211538 0.967033 0.653846 1.000000 1.000000");
    setPreviewCurve(*this, kGreen, "0.000000 0.000000 0.193989 0.150273 0.449454 0.616120 1.000000 1.000000");
    setPreviewCurve(*this, kBlue, "0.000000 0.000000 0.137978 0.386612 0.948087 0.838798 1.000000 1.000000");
    // The preview uses the constructor's amount, not a fixed 1 as in the one-curve classes.
    setPreviewValue(*this, kAmount, amount);
    storeVariables();
    description = "Adjust separate curves for red, green, and blue.";
}

ImageModRGBCurves::~ImageModRGBCurves() = default;

ImageMod* ImageModRGBCurves::newInstance() const { return new ImageModRGBCurves(); }

void ImageModRGBCurves::apply(FlexImage<float>* image, const TileContext*) {
    applyRGBCurves(*this, image);
}

// The channel curves stand in channel order.
static_assert(ImageModRGBCurves::kGreen == ImageModRGBCurves::kRed + 1 &&
              ImageModRGBCurves::kBlue == ImageModRGBCurves::kRed + 2);
// Works on any mod whose variables follow the ImageModRGBCurves order. Unlike the one-curve
// classes, it has no early return for identity curves; it passes null pointers for them instead.
void applyRGBCurves(const ImageMod& mod, FlexImage<float>* image) {
    float amount = varValue(mod, ImageModRGBCurves::kAmount);
    if (amount == 0.0f) return;
    float amount255 = amount * 255.0f;
    double keep = 1.0 - static_cast<double>(amount);
    const Curve& common = varCurve(mod, ImageModRGBCurves::kRgb);
    // A null entry means the channel has no curve of its own. The others point into the mod's
    // variables, so these must stay unchanged until the blend returns.
    const Curve* own[3] = {nullptr, nullptr, nullptr};
    // Bounded by the tile's channels as well: a one-channel tile uses only the Red curve, and a
    // fourth channel gets no entry here.
    for (int k = 0; k < 3 && k < image->channels; k++) {
        const Curve& channel = varCurve(mod, ImageModRGBCurves::kRed + k);
        if (!isIdentityCurve(channel)) own[k] = &channel;
    }
    blendChannelCurves(image->data, pixelCount(*image), image->channels, own,
                       isIdentityCurve(common) ? nullptr : &common, amount255, keep);
}
