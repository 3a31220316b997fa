/*
 * Builds compound tone adjustments by running simpler ones in sequence on the same tile, each step
 * reading what the previous one wrote. The step objects are locals of apply, so concurrent calls
 * share none of them. One class pairs contrast with an opposing saturation change; the other turns
 * three sliders into exposure, contrast and saturation steps.
 */
#include "adjustments/CompositeTone.h"

#include "adjustments/ContrastSaturation.h"
#include "adjustments/ExposureAdjustments.h"

ImageModContrastAndSaturation::ImageModContrastAndSaturation()
    : ImageMod("Contrast Saturation", "Contrast") {
    showScaledAs(addFloatVariable(*this, "Amount", 1.0f, 0.0f, 2.0f, 0.0f, 2.0f), 0.0f, 100.0f);
    ImageModVariable* c = addFloatVariable(*this, "Center", 90.0f, 0.0f, 255.0f, 0.0f, 255.0f);
    c->label = "Brightness Origin";
    setPreviewValue(*this, kAmount, 1.5f);
    storeVariables();
    description =
        "Adjust contrast. The Center slider determines the brightness value from which the "
        "contrast emanates.";
}

ImageModContrastAndSaturation::~ImageModContrastAndSaturation() = default;

ImageMod* ImageModContrastAndSaturation::newInstance() const {
    return new ImageModContrastAndSaturation();
}

void ImageModContrastAndSaturation::apply(FlexImage<float>* image, const TileContext*) {
    float a = varValue(*this, kAmount);
    // Neutral contrast also means neutral saturation, so both steps can be skipped.
    if (a == 1.0f) return;
    float c = varValue(*this, kCenter);
    ImageModContrast contrast(a, c);
    contrast.apply(image, nullptr);
    // Saturation moves against contrast at 0.44 of its change: an amount of 1.5 gives 0.78, and
    // 0.5 gives 1.22.
    float s = static_cast<float>(1.0 + static_cast<double>(a - 1.0f) * -0.44);
    ImageModSaturation saturation(1, s);
    applySaturation(saturation, image);
}

// ---------------------------------------------------------------------------------------------

ImageModMultiTool::ImageModMultiTool() : ImageMod("Multi Tool", "") {
    version = 2;
    // The names must stay in the order of enum Variable, since apply reads the sliders by
    // position.
    for (const char* name : {"Exposure", "Contrast", "Saturation"}) {
        ImageModVariable* v = addVariable(ImageModVariable(GrowString(name)));
        v->value = 50.0f;
        v->min = 0.0f;
        v->max = 100.0f;
        v->clampMin = true;
        v->clampMax = true;
        v->sliderMin = 0.0f;
        v->sliderMax = 100.0f;
        v->showScaled = false;
        v->kind = kVariableFloat;
        v->subtype = kSubtypeHidden;
    }
    for (int i : {kExposure, kContrast, kSaturation}) setPreviewValue(*this, i, 60.0f);
    storeVariables();
    description = "Adjust exposure, contrast, and saturation simultaneously.";
}

ImageModMultiTool::~ImageModMultiTool() = default;

ImageMod* ImageModMultiTool::newInstance() const { return new ImageModMultiTool(); }

void ImageModMultiTool::apply(FlexImage<float>* image, const TileContext*) {
    // Maps 0..100 onto the 0..2 range of the steps, so 50 becomes 1, the neutral value, and 60
    // becomes 1.2.
    float e = static_cast<float>(static_cast<double>(varValue(*this, kExposure)) * 0.02);
    float c = static_cast<float>(static_cast<double>(varValue(*this, kContrast)) * 0.02);
    float s = static_cast<float>(static_cast<double>(varValue(*this, kSaturation)) * 0.02);
    if (version == 2) {
        ImageModExposure exposure(e);
        applyExposure(exposure.variables, image);
    } else {
        ImageModGammaLegacy gamma(e);
        applyGamma(gamma, image);
    }
    // The pivot is fixed at 90, the same value ImageModContrast has as its default center.
    ImageModContrast contrast(c, 90.0f);
    contrast.apply(image, nullptr);
    ImageModSaturation saturation(1, s);
    applySaturation(saturation, image);
}
