// Blur and Sharpen: the two neighbourhood adjustments with their pixel routines. applyBlur is also
// run by Dynamics (through the Blur it owns) and by camera looks on temporary Blur objects;
// convolveImage is the small 2-D filter behind Sharpen and the "Circle" blur.
#pragma once

#include "adjustments/AdjustmentFamily.h"

// Variables: "Amount" (0..100), "Mix" (0..100), "Blur Method" ("Gaussian", "Box", "Circle").
class ImageModBlur : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0, kMix = 1, kBlurMethod = 2 };

    explicit ImageModBlur(float amount = 25.0f, float mix = 100.0f);
    ~ImageModBlur() override;
    // The blur radius for a picture of that size (see blurRadius).
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// Variable: "Amount" (0..100).
class ImageModSharpen : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kAmount = 0 };

    ImageModSharpen();
    ~ImageModSharpen() override;
    // ceil(0.5 / pixelScale).
    int getTileMargin(int width, int height, float pixelScale) const override;
    ImageMod* newInstance() const override;
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};

// The one radius rule of the blur, shared by the kernel and every tile margin built on it:
// a = amount / 100, f = a a max(W, H) 0.02 (times 1.5 for the Gaussian method 0), R = ceil(f).
// Returns R (0 for an amount of 0 or a value that is not a positive number) and stores f when
// asked. R is capped at kMaxBlurRadius.
constexpr int kMaxBlurRadius = 100000;
int blurRadius(float amount, int method, int pictureWidth, int pictureHeight, float* f = nullptr);

// Reads the first variable's value (Amount), the second's (Mix) and the third's choice index
// (Blur Method). The radius follows the whole picture's size from the context (the image's own
// size without one).
void applyBlur(const ModVariables& variables, FlexImage<float>* image,
               const TileContext* context = nullptr);

// Writes the source filtered with the row-major kernel (kernelWidth x kernelHeight entries,
// taps clamped to the image's edges, not mirrored, results unclamped) into destination, which
// takes the source's size and keeps its own channel count (3 when unset).
void convolveImage(const FlexImage<float>& source, const float* kernel, int kernelWidth,
                   int kernelHeight, FlexImage<float>& destination);

// out[i] = sum over k = 0..n-1, in that order, of weights[k] * rows[k][i], for i in 0..length-1.
// Each output sums its own terms in the same order as the plain loop, so blocks of outputs run in
// vector lanes with bit-identical results (eight lanes where wideVectorLanes() says so, else four).
// Shared with the radial blur.
void weightedRowSum(const float* const* rows, const float* weights, int n, float* out, int length);
