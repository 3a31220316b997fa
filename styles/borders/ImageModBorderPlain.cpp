/*
 * Draws a plain coloured border and computes the canvas for it. The border's width is derived
 * twice: frameWidthForPhoto gives what to add around a photo, and frameWidthForCanvas recovers it
 * from the finished canvas. renderGeometry uses the second to inset the photo, and apply uses it
 * again to paint, so the bands end where the photo begins only while both share that function.
 * Each tile is painted from whole-picture coordinates, first the bands and then the rounded
 * corners.
 */
#include "styles/borders/ImageModBorderPlain.h"

#include <algorithm>
#include <cmath>

#include "engine/Resample.h"

ImageModBorderPlain::ImageModBorderPlain(bool rounded, const ColorRGBA& color, float thickness,
                                         float rounding)
    : ImageModBorder(GrowString(rounded ? "Custom Rounded" : "Custom Straight"),
                     GrowString(rounded ? "Custom Rounded" : "Custom Straight")),
      rounded(rounded) {
    // Thickness, Rounding and Color must be added in this order, because the enum values
    // kThickness, kRounding and kColor index the variables array directly.
    ImageModVariable thick(GrowString("Thickness"), true, true, true, thickness, 0.0f, 100.0f,
                           0.0f, 100.0f);
    thick.subtype = kSubtypeHidden;
    addVariable(thick);
    ImageModVariable round(GrowString("Rounding"), true, true, true, rounded ? 20.0f : rounding,
                           0.0f, 100.0f, 0.0f, 100.0f);
    round.subtype = kSubtypeHidden;
    // Only the current copy is hidden for a straight border; the preview and stored copies stay
    // visible.
    addVariable(round)->visible = rounded;
    addVariable(ImageModVariable(GrowString("Color"), color));
}

ImageMod* ImageModBorderPlain::newInstance() const {
    // Only rounded comes from this border, giving the copy the right type name and Rounding
    // visibility; the colour, 5 and 0 are starting values, and taking over the settings is left to
    // copyFrom.
    ImageModBorderPlain* copy =
        new ImageModBorderPlain(rounded, ColorRGBA{255.0f, 255.0f, 255.0f, 255.0f}, 5.0f, 0.0f);
    copy->copyFrom(*this);
    copy->rounded = rounded;
    return copy;
}

float ImageModBorderPlain::thicknessFraction() const {
    float thickness = variables.numThings > kThickness ? variables.theArray[kThickness]->value : 0.0f;
    // std::clamp lets a NaN through, and converting one to int later would be undefined, so it is
    // turned into 0 first.
    if (std::isnan(thickness)) thickness = 0.0f;
    thickness = std::clamp(thickness, 0.0f, 100.0f);
    return static_cast<float>(static_cast<double>(thickness) * 0.01);
}

int ImageModBorderPlain::frameWidthForPhoto(int shorterSide, float k) {
    int t = static_cast<int>(static_cast<float>(shorterSide) * k);
    // A thin border never vanishes: a side of 10 at k = 0.05 gives 0.5, cut to 0 and raised to 1.
    // At k = 0 the width stays 0.
    if (k > 0.0f && t < 1) t = 1;
    return t;
}

int ImageModBorderPlain::frameWidthForCanvas(int shorterSide, float k) {
    const float minusTwoK = -2.0f * k;
    const double m = shorterSide;
    // This is m * k / (1 + 2k) written differently. A photo side of 1000 at k = 0.05 gets 50 on
    // both sides, making 1100; from 1100 the formula gives (1100 - 1000) / 2 = 50 again.
    int t = static_cast<int>((m + m / (static_cast<double>(minusTwoK) - 1.0)) * 0.5);
    if (k > 0.0f && t < 1) t = 1;
    return t;
}

float ImageModBorderPlain::getOuterAspect(float photoAspect) const {
    const float k = thicknessFraction();
    // Works on a model photo 1000 high. Aspect 1.5 at k = 0.05 gives a shorter side of 1000 and t
    // = 50, so the result is 1600 / 1100, about 1.45.
    const float width = 1000.0f * photoAspect;
    // int(1000 x aspect) without overflow for any aspect.
    int s = width < 1000.0f ? static_cast<int>(std::max(width, 0.0f)) : 1000;
    int t = frameWidthForPhoto(s, k);
    return (width + 2.0f * t) / (1000.0f + 2.0f * t);
}

// The border is added around the photo and does not cut into it, so the opening keeps the photo's
// aspect.
float ImageModBorderPlain::getInnerAspect(float photoAspect) const { return photoAspect; }

void ImageModBorderPlain::getBorderedSize(float width, float height, const CropFractions* crop,
                                          float angleDegrees, float* outWidth,
                                          float* outHeight) const {
    float w, h;
    borderStraightenedCroppedSize(width, height, crop, angleDegrees, &w, &h);
    int m = std::min(static_cast<int>(w), static_cast<int>(h));
    int t = frameWidthForPhoto(m, thicknessFraction());
    *outWidth = w + 2.0f * t;
    *outHeight = h + 2.0f * t;
}

void ImageModBorderPlain::renderGeometry(const FlexImage<unsigned char>& photo,
                                         FlexImage<unsigned char>& target, float boxWidth,
                                         float boxHeight, const CropFractions* crop,
                                         float angleDegrees, int exactBox) const {
    float w, h;
    getBorderedSize(static_cast<float>(photo.width), static_cast<float>(photo.height), crop,
                    angleDegrees, &w, &h);
    float cw, ch;
    borderFitIntoBox(w, h, boxWidth, boxHeight, exactBox != 0, &cw, &ch);
    int m = std::min(static_cast<int>(cw), static_cast<int>(ch));
    // Taken from the fitted canvas, so the border shrinks with it: a canvas whose shorter side is
    // 1100 has 50 at k = 0.05, and fitted down to 550 it has 25.
    int t = frameWidthForCanvas(m, thicknessFraction());
    int insets[4] = {t, t, t, t};
    resampleImage(photo, static_cast<int>(cw), static_cast<int>(ch), crop, angleDegrees, insets,
                  &target);
    for (int k = 0; k < 4; k++) target.insets[k] = t;
}

void ImageModBorderPlain::apply(FlexImage<float>* image, const TileContext* context) {
    if (image == nullptr || image->data == nullptr || variables.numThings <= kColor) return;
    const float k = thicknessFraction();
    float rounding = variables.theArray[kRounding]->value;
    if (std::isnan(rounding)) rounding = 0.0f;
    rounding = std::clamp(rounding, 0.0f, 100.0f);
    const ColorRGBA color = variables.theArray[kColor]->color;

    int W = image->width, H = image->height, x0 = 0, y0 = 0;
    if (context != nullptr) {
        W = context->pictureWidth;
        H = context->pictureHeight;
        x0 = context->tileX;
        y0 = context->tileY;
    }
    const int channels = image->channels;
    const int painted = std::min(channels, 4);
    const float colour[4] = {color.r, color.g, color.b, color.a};
    const int rows = std::min(image->height, H - y0);
    const int columns = std::min(image->width, W - x0);
    // Measured on the whole picture, not the tile, so that neighbouring tiles agree on the width.
    const int m = std::min(W, H);
    const int t = frameWidthForCanvas(m, k);

    auto pixelAt = [&](int i, int j) {
        return image->data + (static_cast<std::size_t>(i) * image->width + j) * channels;
    };

    // The four bands.
    for (int i = 0; i < rows; i++) {
        int y = y0 + i;
        bool rowInBand = y < t || y >= H - t;
        for (int j = 0; j < columns; j++) {
            int x = x0 + j;
            if (!rowInBand && x >= t && x < W - t) continue;
            float* px = pixelAt(i, j);
            for (int c = 0; c < painted; c++) px[c] = colour[c];
        }
    }

    if (!(rounding > 0.0f)) return;
    // Rounded inner corners: the corner squares of the opening, beyond an arc of radius R.
    const float opening = static_cast<float>(m - 2 * t);
    // The factor 0.005 is a percent of one half: an opening of 1000 with rounding 20 gives R =
    // 100, and rounding 100 gives 500, where opposite corners meet.
    const int R = static_cast<int>(
        static_cast<float>(static_cast<double>(rounding) * 0.005 * static_cast<double>(opening)));
    if (R <= 0) return;
    // Each centre is the innermost pixel of its corner square. With t = 50, R = 100 and W = 1100
    // the squares span 50 to 149 and 950 to 1049, with centres at 149 and 950.
    const int leftCentre = t + R - 1, rightCentre = W - t - R;
    const int topCentre = t + R - 1, bottomCentre = H - t - R;
    for (int i = 0; i < rows; i++) {
        int y = y0 + i;
        int dy;
        if (y >= H - t - R && y <= H - t - 1) {
            dy = bottomCentre - y;  // the bottom corner wins where the ranges overlap
        } else if (y >= t && y <= t + R - 1) {
            dy = topCentre - y;
        } else {
            continue;
        }
        for (int j = 0; j < columns; j++) {
            int x = x0 + j;
            int dx;
            if (x >= W - t - R && x <= W - t - 1) {
                dx = rightCentre - x;  // and the right corner
            } else if (x >= t && x <= t + R - 1) {
                dx = leftCentre - x;
            } else {
                continue;
            }
            float d = std::sqrt(static_cast<float>(dx) * dx + static_cast<float>(dy) * dy);
            if (!(d > 0.0f) || d < static_cast<float>(R) - 2.0f) continue;
            // Softens the edge of the arc. At d = R or beyond, c is 0 and P is 1, full colour; at
            // d = R - 1, base is 0.5 and P is 0.125; at d = R - 1.5, P is about 0.016 and the
            // pixel is left as it is.
            float c = std::clamp(static_cast<float>(R) - d, 0.0f, 2.0f);
            float base = (2.0f - c) * 0.5f;
            float P = base * base * base;
            if (!(P > 0.1f)) continue;
            float* px = pixelAt(i, j);
            for (int ch = 0; ch < painted; ch++) {
                px[ch] = static_cast<float>(static_cast<double>(P * colour[ch]) +
                                            static_cast<double>((1.0f - P) * px[ch]));
            }
        }
    }
}
