/*
 * Changes local contrast by comparing each pixel with the luma of a blurred copy of the image. The
 * owned blur is rebuilt from the radius variable in variablesChanged, which the constructor runs
 * once; apply uses the blur as it then stands.
 */
#include "adjustments/Dynamics.h"

namespace {

const char* const kDynamicsDescription =
    "Adjust the dynamic range of shadows and highlights relative to pixels within a given radius.";

}  // namespace

ImageModDynamics::ImageModDynamics() : ImageMod("Dynamics", ""), blur(25.0f, 100.0f) {
    addFloatVariable(*this, "Amount", 0.0f, 0.0f, 100.0f, 0.0f, 100.0f);
    addFloatVariable(*this, "Radius", 50.0f, 0.0f, 100.0f, 0.0f, 100.0f);
    addChoiceVariable(*this, "Method", {"Overlay", "Luminance"}, 0, kSubtypeStandard);
    setPreviewValue(*this, kAmount, 50.0f);
    storeVariables();
    // Must follow the adding of the variables, since it reads the radius; it replaces the blur's
    // initial 25 with 50.
    ImageModDynamics::variablesChanged();
    description = kDynamicsDescription;
}

ImageModDynamics::~ImageModDynamics() = default;

int ImageModDynamics::getTileMargin(int width, int height, float pixelScale) const {
    return blur.getTileMargin(width, height, pixelScale);
}

ImageMod* ImageModDynamics::newInstance() const { return new ImageModDynamics(); }

void ImageModDynamics::variablesChanged() {
    ImageModBlur rebuilt(varValue(*this, kRadius), 100.0f);
    blur.copyFrom(rebuilt);
}

void ImageModDynamics::apply(FlexImage<float>* image, const TileContext* context) {
    const float a = static_cast<float>(static_cast<double>(varValue(*this, kAmount)) * 0.01);
    if (a == 0.0f) return;
    if (pixelCount(*image) == 0) return;
    const int method = varChoice(*this, kMethod);
    // The blur needs its own copy because the loop overwrites the image while still reading the
    // level. If the copy has no data, the image stays unchanged.
    FlexImage<float> level;
    copyImage(level, *image, true);
    if (level.data == nullptr) return;
    applyBlur(blur.variables, &level, context);

    const int channels = image->channels;
    const int n = pixelCount(*image);
    float* p = image->data;
    const float* q = level.data;
    for (int i = 0; i < n; i++, p += channels, q += channels) {
        const float Lb = pixelLumaGreenFirst(channels, q);
        if (method == 1) {
            applyLuminanceContrastToPixel(*image, p, 1.0f + a, Lb);
            continue;
        }
        // With a = 1 and Lb = 55, B is 200, so v = 100 becomes about 156.9. Since inverse equals
        // 255 - B, both branches meet at B for v = 127.5.
        const float B = 127.5f - a * (Lb - 127.5f);
        const float inverse = 127.5f + a * (Lb - 127.5f);
        for (int c = 0; c < channels; c++) {
            const float v = p[c];
            if (v < 127.5f)
                p[c] = (v + v) * B * kInv255;
            else
                p[c] = 255.0f + inverse * ((v - 255.0f) * 2.0f) * kInv255;
        }
    }
}
