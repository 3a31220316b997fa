/*
 * Holds the settings for cropping and for the output size without changing a pixel. The crop class
 * only declares its variables, stage and geometry kind. The size class does work in apply: under
 * its lock it compares the three sizes with those of the previous call, keeps one and zeroes the
 * others, then remembers the result for the next call.
 */
#include "adjustments/CropOutputSize.h"

namespace {

const char* const kCropDescription =
    "Crop the image by dragging the edges and corners of the crop indicator. Apply minor "
    "rotation/straightening using the rotation slider. Cropping will always be applied before any "
    "image adjustments or styles.";
const char* const kSizeDescription =
    "Specify width and height for the output image. Note that this will only affect image size upon "
    "saving, after all filters have been applied.";

void addButton(ImageMod& mod, const char* name, int subtype) {
    ImageModVariable button{GrowString(name)};
    button.kind = kVariableButton;
    button.subtype = subtype;
    mod.addVariable(button);
}

// Output sizes: min 0 clamped, no upper clamp, slider 1..100000.
ImageModVariable* addSizeVariable(ImageMod& mod, const char* name, float value) {
    // The upper limit is 0 but inactive. Turning on the upper clamp would make setClamped force
    // every size to 0.
    ImageModVariable size(GrowString(name), true, false, true, value, 0.0f, 0.0f, 1.0f, 100000.0f);
    return mod.addVariable(size);
}

// Sets a variable the way an entry does: the value, then its clamps.
void setClamped(ImageModVariable& v, float x) {
    v.value = x;
    if (v.clampMin && v.value < v.min) v.value = v.min;
    if (v.clampMax && v.value > v.max) v.value = v.max;
}

}  // namespace

ImageModCrop::ImageModCrop() : ImageMod("Crop/Straighten", "") {
    // Values may reach 180 degrees either way, while the slider itself covers only 15.
    addFloatVariable(*this, "Straighten", 0.0f, -180.0f, 180.0f, -15.0f, 15.0f);
    for (const char* corner : {"cp0", "cp1", "cp2", "cp3"})
        addFloatVariable(*this, corner, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, false);
    addChoiceVariable(*this, "Aspect",
                      {"Custom", "Square", "7:6", "5:4", "4:3", "3:2", "16:9", "1.85:1", "2:1",
                       "2.39:1"},
                      0, kSubtypeStandard);
    addButton(*this, "Apply", kSubtypeActionButton);
    addButton(*this, "Cancel", kSubtypeCancelButton);
    storeVariables();
    description = kCropDescription;
}

ImageModCrop::~ImageModCrop() = default;
int ImageModCrop::getStage() const { return kStageCrop; }
ImageMod* ImageModCrop::newInstance() const { return new ImageModCrop(); }
int ImageModCrop::getGeometryKind() const { return kGeometryCrop; }

// ---------------------------------------------------------------------------------------------

ImageModSize::ImageModSize() : ImageMod("Output Size", "Constrain Size"), lock(new LXThreadLockIOS) {
    // The three starting sizes must equal the initial lastWidth, lastHeight and lastMaxSide, or
    // the first apply would take the difference for a user's change.
    addSizeVariable(*this, "Width", 1200.0f)->subtype = kSubtypeNumericEntry;
    addSizeVariable(*this, "Height", 0.0f)->subtype = kSubtypeNumericEntry;
    ImageModVariable* longest = addSizeVariable(*this, "Maximum Side", 0.0f);
    longest->label = "Longest Side";
    longest->subtype = kSubtypeNumericEntry;
    ImageModVariable* quality = addFloatVariable(*this, "Quality", 85.0f, 0.0f, 100.0f, 0.0f, 100.0f);
    quality->visible = false;
    quality->subtype = kSubtypeNumericEntry;
    storeVariables();
    description = kSizeDescription;
}

ImageModSize::~ImageModSize() {
    delete lock;
    lock = nullptr;
}

int ImageModSize::getStage() const { return kStageOutput; }
ImageMod* ImageModSize::newInstance() const { return new ImageModSize(); }
int ImageModSize::getGeometryKind() const { return kGeometrySize; }

void ImageModSize::apply(FlexImage<float>*, const TileContext*) {
    // Held to the end, because apply rewrites the shared variables and the remembered sizes.
    LXThreadLockHolder hold(*lock);
    ImageModVariable* sizes[3] = {variables.theArray[kWidth], variables.theArray[kHeight],
                                  variables.theArray[kMaximumSide]};
    const float W = sizes[0]->value, H = sizes[1]->value, M = sizes[2]->value;
    int keep;
    // Changes are checked first, longest side before height before width, so that order decides if
    // several changed at once. If none changed, the first positive size in the same order is kept.
    // From width 1200, entering height 800 picks the height and zeroes the width; the next call
    // sees no change and picks the height again.
    if (M != lastMaxSide)
        keep = 2;
    else if (H != lastHeight)
        keep = 1;
    else if (W != lastWidth)
        keep = 0;
    else if (M > 0.0f)
        keep = 2;
    else if (H > 0.0f)
        keep = 1;
    else if (W > 0.0f)
        keep = 0;
    else
        keep = -1;
    // With no change and no positive size, keep is -1 and the values stay as they are.
    if (keep >= 0) {
        for (int i = 0; i < 3; i++) setClamped(*sizes[i], i == keep ? sizes[i]->value : 0.0f);
    }
    // Recorded after the rewrite, so that the zeros written above don't look like changes next
    // time.
    lastWidth = sizes[0]->value;
    lastHeight = sizes[1]->value;
    lastMaxSide = sizes[2]->value;
}
