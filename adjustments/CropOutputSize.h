// Crop/Straighten and Output Size: two members of the adjustment family that change no pixels.
// The crop tool's parameters live in ImageModCrop (the geometry code crops); ImageModSize holds a
// requested output size as one of width, height or longest side, plus a quality.
#pragma once

#include "adjustments/AdjustmentFamily.h"
#include "base/LXThreadLock.h"

// Variables: "Straighten", "cp0".."cp3", "Aspect", "Apply", "Cancel". Stage 0, geometry kind 1;
// its apply is the base one (nothing).
class ImageModCrop : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int {
        kStraighten = 0,
        kCp0 = 1,
        kCp1 = 2,
        kCp2 = 3,
        kCp3 = 4,
        kAspect = 5,
        kApply = 6,
        kCancel = 7,
    };

    ImageModCrop();
    ~ImageModCrop() override;
    int getStage() const override;
    ImageMod* newInstance() const override;
    int getGeometryKind() const override;
};

// Variables: "Width", "Height", "Maximum Side" (label "Longest Side"), "Quality" (hidden). Its
// apply keeps exactly one of the three sizes: the one changed since the last apply.
class ImageModSize : public ImageMod {
public:
    // Positions of the variables, in the order the constructor adds them.
    enum Variable : int { kWidth = 0, kHeight = 1, kMaximumSide = 2, kQuality = 3 };

    float lastWidth = 1200.0f;
    float lastHeight = 0.0f;
    float lastMaxSide = 0.0f;
    LXThreadLock* lock;  // serialises the applies (owned)

    ImageModSize();
    ~ImageModSize() override;
    int getStage() const override;
    ImageMod* newInstance() const override;
    int getGeometryKind() const override;
    // Reconciles the three size variables; the tile is not touched.
    void apply(FlexImage<float>* image, const TileContext* context = nullptr) override;
};
