// ImageModBorder: the base of every border. A border decides the output geometry of a picture:
// how large the canvas is for a photo of a given size and crop (getBorderedSize), where in the
// canvas the photo lies (renderGeometry records it in the canvas's insets), and what is painted
// around it (apply on the float tiles, from the picture size and insets of the TileContext).
//
// The base geometry is that of no border at all: the canvas is the straightened and cropped
// photo. ImageModBorderNone ("No Border") and ImageModBorderDefault ("Default Border", the
// style's own border) are sentinels of the border list that use it unchanged.
#pragma once

#include "engine/FlexImage.h"
#include "engine/ImageMod.h"

class ImageModBorder : public ImageMod {
public:
    using ImageMod::ImageMod;

    int getStage() const override;         // kStageOutput: after every ordinary mod
    int getModKind() const override;       // kModBorder
    int getGeometryKind() const override;  // kGeometryBorder
    ImageMod* findBorder() override;       // the border itself

    // Aspect (width / height) of the bordered canvas for a photo of that aspect after crop.
    // Base: the photo's aspect.
    virtual float getOuterAspect(float photoAspect) const;
    // Aspect of the opening in which the photo will sit. Base: the photo's aspect.
    virtual float getInnerAspect(float photoAspect) const;
    // The bordered canvas size for a photo of width x height pixels, its crop (null: none) and
    // the straightening angle in degrees. Base: the straightened and cropped photo size.
    virtual void getBorderedSize(float width, float height, const CropFractions* crop,
                                 float angleDegrees, float* outWidth, float* outHeight) const;
    // Makes target the bordered canvas fitted into the box (boxWidth x boxHeight; exactly the
    // box when exactBox is non-zero): sizes it (keeping its channel count), draws the straightened
    // and cropped photo into it and stores the photo's place in target.insets. The base fills
    // the whole canvas with the photo and leaves target.insets as they are.
    virtual void renderGeometry(const FlexImage<unsigned char>& photo,
                                FlexImage<unsigned char>& target, float boxWidth, float boxHeight,
                                const CropFractions* crop, float angleDegrees, int exactBox) const;
};

// "No Border": the absence of a border. The application appends no border for it.
class ImageModBorderNone : public ImageModBorder {
public:
    using ImageModBorder::ImageModBorder;
};

// "Default Border" (shown as "Default"): stands for the current style's own border.
class ImageModBorderDefault : public ImageModBorder {
public:
    using ImageModBorder::ImageModBorder;
};

// Shared geometry steps of every border kind.

// The factor by which a photo of width x height shrinks so that an upright rectangle of its own
// aspect fits inside it when turned by the angle; 1 for angle 0.
float borderStraightenScale(float width, float height, float angleDegrees);
// The photo size after straightening by the angle and cutting the crop (null: none).
void borderStraightenedCroppedSize(float width, float height, const CropFractions* crop,
                                   float angleDegrees, float* outWidth, float* outHeight);
// Fits a bordered size into the box keeping its aspect (enlarging or shrinking, so one side
// equals the box); exactBox gives the box itself. Each canvas side is at least one pixel.
void borderFitIntoBox(float borderedWidth, float borderedHeight, float boxWidth, float boxHeight,
                      bool exactBox, float* canvasWidth, float* canvasHeight);
// True when the two aspects have different orientations (one wider than high, the other higher
// than wide); a square never differs.
bool borderOrientationsDiffer(float aspect, float otherAspect);
