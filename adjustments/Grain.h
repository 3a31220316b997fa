// Grain: film grain from a smooth lattice value noise laid over the whole picture, in four
// generations selected by the mod's version. valueNoise is also the noise of Discolor.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Variables: "Amount" (0..100), "Scale" (0..100), "Offset" (not clamped). Version 4 from the
// constructor; newInstance keeps the version of the object it is made from.
class ImageModNoise : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kScale = 1, kOffset = 2 };

    explicit ImageModNoise(float amount = 25.0f, float scale = 20.0f, float offset = 0.0f);
    ~ImageModNoise() override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Reads the mod's version and its first three values (Amount, Scale, Offset). Pixel positions
// are whole-picture positions from the context (origin 0, 0 and the image's width without one).
void applyNoise(const ImageMod& noise, FlexImage<float>* image, const TileContext* context = nullptr);

// Two-dimensional value noise in -1..1 with a cosine ease between the lattice points; equals the
// lattice value at integer coordinates. Callers pass coordinates of 0 or more; coordinates beyond
// the int range are held at its end.
float valueNoise(float x, float y);

// The integer part of x (truncation toward zero), held to the int range; 0 for a value that is
// not a number.
int truncateToInt(double x);

// Octaves of value noise summed: n(X, Y) + w1 n(s1 X, s1 Y) + ..., the first with scale 1 and
// weight 1.
struct NoiseOctaves {
    int count;  // 1 to 4
    float scale[4];
    float weight[4];
};

// The octave sums of a run of pixels, n = valueNoise: for i < count, X = |B + step (x0 + i)|
// and out[i] = the sum at (X, Y), summed in octave order. Computed several pixels at a time where
// the processor can, with the bits of the one-pixel formula.
void valueNoiseSums(const NoiseOctaves& octaves, float B, float step, long long x0, float Y, int count,
                    float* out);
