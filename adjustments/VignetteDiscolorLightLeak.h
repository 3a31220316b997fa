// Vignette, Discolor and Lightleak: effects whose strength follows the pixel's place in the photo
// (the content area inside any border insets), in whole-picture coordinates from the tile context.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Variables: "Amount" (-1..1, label "Amount"), "Sharpness" (0..100, label "Falloff"), "Radius"
// (0..2).
class ImageModVignette : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kSharpness = 1, kRadius = 2 };

    explicit ImageModVignette(float amount = 1.0f, float sharpness = 50.0f, float radius = 1.0f);
    ~ImageModVignette() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variables: "Amount" (0..1), "Offset" (not clamped), "Color", "Scale" (0..2, hidden), "Stretch"
// (0..2, hidden).
class ImageModDiscolor : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kOffset = 1, kColor = 2, kScale = 3, kStretch = 4 };

    explicit ImageModDiscolor(const ColorRGBA& color = makeColor(255.0f, 127.0f, 0.0f), float amount = 1.0f,
                              float offset = 0.0f, float scale = 1.0f, float stretch = 1.0f);
    ~ImageModDiscolor() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variables: "Amount" (0..1), "Variation" (label "Remix", not clamped): one number that draws the
// leak's colour, strength and shape.
class ImageModLightleak : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kVariation = 1 };

    ImageModLightleak();
    ~ImageModLightleak() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Reads the values of Amount, Sharpness and Radius by position.
void applyVignette(const ModVariables& variables, FlexImage<float>* image,
                   const TileContext* context = nullptr);
// Reads Amount, Offset, Color, Scale and Stretch by position.
void applyDiscolor(const ImageMod& discolor, FlexImage<float>* image,
                   const TileContext* context = nullptr);

// The falloff curve of the vignette and the radial blur for a normalised distance d and an
// exponent e: 0 for d <= 0; with u = 1.05 d: 0.5 (2.1 d)^e below u = 0.5, 1 from u = 1, else
// 1 - 0.5 (2 - 2u)^e; at most 1.
float falloffShape(float d, float e);
// falloffShape of n distances at once (the powers taken together; the same values).
void falloffShapes(const float* d, float e, float* out, int n);

// The centre of the content area (the picture inside its insets), in the image's own pixel
// coordinates, and the content size. The centre is placed in whole-picture coordinates first, so
// that every tile of a picture uses the same centre.
struct ContentFrame {
    int width = 0;    // cw
    int height = 0;   // ch
    int centreX = 0;  // cx, relative to the image's first column
    int centreY = 0;  // cy, relative to the image's first row
};
ContentFrame contentFrame(const FlexImage<float>& image, const TileContext* context);
