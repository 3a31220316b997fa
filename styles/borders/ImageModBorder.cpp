/*
 * Provides the default geometry of a border and the arithmetic that the other border kinds build
 * on. A photo size is first reduced for straightening and crop, then fitted into the caller's box,
 * and only then turned into whole pixels for resampleImage. The functions work on sizes alone and
 * share no state.
 */
#include "styles/borders/ImageModBorder.h"

#include <cmath>

#include "engine/Resample.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Half the photo's diagonal makes the angle alpha with the longer side, and the result is
// sin(theta + alpha) / sin(alpha). A square turned by 45 degrees gives 1 / 0.7071, about 1.414, so
// 1000 pixels shrink to about 707. The sign of the angle is dropped because both directions need
// the same reduction.
float borderStraightenScale(float width, float height, float angleDegrees) {
    if (angleDegrees == 0.0f) return 1.0f;
    // The angle folded into 0..90: whole degrees modulo 180 plus the fraction, then mirrored.
    float theta = std::fabs(angleDegrees);
    // An angle of 190.5 splits into 190 and 0.5, folds to 10.5 and stays there; 170 is mirrored to
    // 10.
    float whole = std::trunc(theta);
    theta = static_cast<float>(std::fmod(static_cast<double>(whole), 180.0)) + (theta - whole);
    if (theta > 90.0f) theta = 180.0f - theta;
    // Using the shorter side over the longer keeps alpha at 45 degrees or less, which makes the
    // factor the same for a photo and its portrait form.
    float longer = height > width ? height : width;
    float shorter = height > width ? width : height;
    float a = longer * 0.5f;
    float b = shorter * 0.5f;
    // Written as negated comparisons so that NaN sides are caught along with zero and negative
    // ones, before the division.
    if (!(a > 0.0f) || !(b > 0.0f)) return 1.0f;
    double alpha = std::atan(static_cast<double>(b / a));
    double d = std::sin(kPi - static_cast<double>(theta) * kPi / 180.0 - alpha) / std::sin(alpha);
    return static_cast<float>(d);
}

// The scale comes from the whole photo, and the crop fractions then apply to the straightened
// size. A 1000 x 1000 photo at 45 degrees, cut by 0.25 on the left and right, gives about 354 x
// 707.
void borderStraightenedCroppedSize(float width, float height, const CropFractions* crop,
                                   float angleDegrees, float* outWidth, float* outHeight) {
    float d = borderStraightenScale(width, height, angleDegrees);
    float w = width / d;
    float h = height / d;
    if (crop != nullptr) {
        float keepX = 1.0f - (crop->left + crop->right);
        float keepY = 1.0f - (crop->top + crop->bottom);
        w = static_cast<float>(static_cast<double>(w) * static_cast<double>(keepX));
        h = static_cast<float>(static_cast<double>(h) * static_cast<double>(keepY));
    }
    *outWidth = w;
    *outHeight = h;
}

void borderFitIntoBox(float borderedWidth, float borderedHeight, float boxWidth, float boxHeight,
                      bool exactBox, float* canvasWidth, float* canvasHeight) {
    float cw, ch;
    if (exactBox) {
        cw = boxWidth;
        ch = boxHeight;
    } else {
        // Comparing aspects finds the side that meets the box first. For 3000 x 2000 in a 900 x
        // 900 box, 1.5 exceeds 1, so the width becomes 900 and the height 600.
        float q = borderedWidth / borderedHeight;
        float boxAspect = boxWidth / boxHeight;
        if (q > boxAspect) {
            cw = boxWidth;
            // Adding 0.5 before the cast rounds to the nearest pixel; the side taken from the box
            // keeps any fraction it has.
            ch = static_cast<float>(static_cast<int>(static_cast<double>(boxWidth / q) + 0.5));
        } else {
            cw = static_cast<float>(static_cast<int>(static_cast<double>(q * boxHeight) + 0.5));
            ch = boxHeight;
        }
    }
    // A canvas without pixels cannot be rendered: every side keeps at least one pixel (this also
    // catches a NaN from a degenerate size).
    if (!(cw >= 1.0f)) cw = 1.0f;
    if (!(ch >= 1.0f)) ch = 1.0f;
    *canvasWidth = cw;
    *canvasHeight = ch;
}

bool borderOrientationsDiffer(float aspect, float otherAspect) {
    return (aspect > 1.0f && otherAspect < 1.0f) || (aspect < 1.0f && otherAspect > 1.0f);
}

int ImageModBorder::getStage() const { return kStageOutput; }

int ImageModBorder::getModKind() const { return kModBorder; }

int ImageModBorder::getGeometryKind() const { return kGeometryBorder; }

ImageMod* ImageModBorder::findBorder() { return this; }

float ImageModBorder::getOuterAspect(float photoAspect) const { return photoAspect; }

float ImageModBorder::getInnerAspect(float photoAspect) const { return photoAspect; }

void ImageModBorder::getBorderedSize(float width, float height, const CropFractions* crop,
                                     float angleDegrees, float* outWidth, float* outHeight) const {
    borderStraightenedCroppedSize(width, height, crop, angleDegrees, outWidth, outHeight);
}

void ImageModBorder::renderGeometry(const FlexImage<unsigned char>& photo,
                                    FlexImage<unsigned char>& target, float boxWidth,
                                    float boxHeight, const CropFractions* crop, float angleDegrees,
                                    int exactBox) const {
    // The base sizes the photo itself, not through the virtual getBorderedSize.
    float w, h;
    borderStraightenedCroppedSize(static_cast<float>(photo.width), static_cast<float>(photo.height),
                                  crop, angleDegrees, &w, &h);
    float cw, ch;
    borderFitIntoBox(w, h, boxWidth, boxHeight, exactBox != 0, &cw, &ch);
    // A side copied from the box can have a fraction, which the cast drops: 707.1 becomes 707. The
    // fit has already ensured at least 1, so the cast cannot give 0. Null insets let the photo
    // fill the canvas.
    resampleImage(photo, static_cast<int>(cw), static_cast<int>(ch), crop, angleDegrees, nullptr,
                  &target);
}
