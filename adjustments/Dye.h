// Dye: every pixel takes the hue and saturation of one colour while its brightness follows the
// pixel. Version 2 keeps the pixel's largest channel; other versions keep its luma and lose
// saturation toward white.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Variables: "Amount" (0..1, neutral 0), "Color".
class ImageModDye : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kColor = 1 };

    explicit ImageModDye(int version = 2, const ColorRGBA& color = makeColor(255.0f, 0.0f, 0.0f),
                         float amount = 0.0f);
    ~ImageModDye() override;
    // A new dye of this object's version.
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Reads the first variable's value (amount), the second's colour and the mod's version.
void applyDye(const ImageMod& mod, FlexImage<float>* image);

// Recolour one pixel of the image (only its channel count is read) with the dye colour
// (0..255), blended by amount. Both need three channels; with fewer they do nothing.
void dyePixel(const FlexImage<float>& image, float* pixel, float r, float g, float b,
              float amount);
void dyePixelLegacy(const FlexImage<float>& image, float* pixel, float r, float g, float b,
                    float amount);
