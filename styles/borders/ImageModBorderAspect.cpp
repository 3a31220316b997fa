/*
 * Implements two ways of changing a picture's shape: cutting the photo down to an aspect, and
 * padding it with a colour up to one. In both, getBorderedSize works out the ideal size and
 * renderGeometry fits it into the box and draws the photo. The fill-out border also records the
 * photo's place in target.insets, and its apply later paints everything outside that place, one
 * tile at a time. Geometry must therefore run before apply, with the insets reaching it through
 * the TileContext or the image.
 */
#include "styles/borders/ImageModBorderAspect.h"

#include <algorithm>
#include <cmath>

#include "engine/Resample.h"

// ---- ImageModBorderAspect -------------------------------------------------------------------

ImageModBorderAspect::ImageModBorderAspect(const GrowString& typeName, float aspect)
    : ImageModBorder(typeName, typeName), aspect(aspect) {}

// The constructor uses the type name as display name too, so a display name that differs has to be
// copied separately.
ImageMod* ImageModBorderAspect::newInstance() const {
    ImageModBorderAspect* copy = new ImageModBorderAspect(typeName, aspect);
    copy->displayName = displayName;
    return copy;
}

// With "5 by 4", a landscape photo gets 1.25 and a portrait or square one 0.8.
float ImageModBorderAspect::getOuterAspect(float photoAspect) const {
    return photoAspect > 1.0f ? aspect : 1.0f / aspect;
}

float ImageModBorderAspect::getInnerAspect(float photoAspect) const {
    return getOuterAspect(photoAspect);
}

// Only one side is ever shortened, so the result stays inside the photo. A 4000 x 3000 photo has
// aspect 1.333: "Square" cuts the width to 3000, while "16:9" keeps the width and cuts the height
// to 2250.
void ImageModBorderAspect::getBorderedSize(float width, float height, const CropFractions* crop,
                                           float angleDegrees, float* outWidth,
                                           float* outHeight) const {
    float w, h;
    borderStraightenedCroppedSize(width, height, crop, angleDegrees, &w, &h);
    float q = w / h;
    float o = getOuterAspect(q);
    if (o < q) {
        w = h * o;
    } else if (o > q) {
        h = w / o;
    }
    *outWidth = w;
    *outHeight = h;
}

void ImageModBorderAspect::renderGeometry(const FlexImage<unsigned char>& photo,
                                          FlexImage<unsigned char>& target, float boxWidth,
                                          float boxHeight, const CropFractions* crop,
                                          float angleDegrees, int exactBox) const {
    float w, h;
    getBorderedSize(static_cast<float>(photo.width), static_cast<float>(photo.height), crop,
                    angleDegrees, &w, &h);
    float cw, ch;
    borderFitIntoBox(w, h, boxWidth, boxHeight, exactBox != 0, &cw, &ch);
    // The crop passed on is only the caller's; the further cut to the aspect follows from the
    // shape of the canvas.
    resampleImage(photo, static_cast<int>(cw), static_cast<int>(ch), crop, angleDegrees, nullptr,
                  &target);
    // Clears whatever insets the target held before, since the photo now covers the whole canvas.
    for (int k = 0; k < 4; k++) target.insets[k] = 0;
}

// ---- ImageModBorderFillout ------------------------------------------------------------------

ImageModBorderFillout::ImageModBorderFillout(const ColorRGBA& color)
    : ImageModBorder(GrowString("Fill Out"), GrowString("Fill Out")) {
    // The ratio must be added before the colour: the other methods find both by position, through
    // kAspectRatio and kColor.
    ImageModVariable ratio(GrowString("Aspect Ratio"), true, true, true, 1.0f, 0.001f, 10.0f,
                           0.001f, 10.0f);
    ratio.subtype = kSubtypeHidden;
    addVariable(ratio);
    addVariable(ImageModVariable(GrowString("Color"), color));
}

// White is only a constructor argument to start with; copyFrom then takes over this border's
// state.
ImageMod* ImageModBorderFillout::newInstance() const {
    ImageModBorderFillout* copy = new ImageModBorderFillout(ColorRGBA{255.0f, 255.0f, 255.0f, 255.0f});
    copy->copyFrom(*this);
    return copy;
}

// NaN is tested before the clamp because std::clamp would let it through, and it would then spread
// into every size. A missing variable also counts as 1.
float ImageModBorderFillout::aspectRatio() const {
    float ratio = variables.numThings > kAspectRatio ? variables.theArray[kAspectRatio]->value : 1.0f;
    if (std::isnan(ratio)) return 1.0f;
    return std::clamp(ratio, 0.001f, 10.0f);
}

float ImageModBorderFillout::getOuterAspect(float photoAspect) const { return aspectRatio(); }

float ImageModBorderFillout::getInnerAspect(float photoAspect) const { return photoAspect; }

void ImageModBorderFillout::getBorderedSize(float width, float height, const CropFractions* crop,
                                            float angleDegrees, float* outWidth,
                                            float* outHeight) const {
    float w, h;
    borderStraightenedCroppedSize(width, height, crop, angleDegrees, &w, &h);
    // Taken before the padding, as the limit below is measured against the photo and not against
    // the padded canvas.
    const float photoLonger = std::max(w, h);
    float ratio = aspectRatio();
    float q = w / h;
    // Padding only lengthens a side: at ratio 1 a 4000 x 3000 photo keeps its width and becomes
    // 4000 x 4000.
    if (q < ratio) {
        w = h * ratio;
    } else if (q > ratio) {
        h = w / ratio;
    }
    // An extreme ratio would ask for an enormous canvas (a 4000 x 3000 photo at ratio 0.001 is
    // 4000 x 4000000): the canvas is reduced, keeping its aspect, so that its longer side stays
    // within a multiple of the photo's and within kMaxSide.
    float limit = std::min(photoLonger * kMaxSideFactor, kMaxSide);
    // For the 4000 x 4000000 case the limit is the smaller of 40000 and 32768. The scale is then
    // 0.008192 and the canvas about 33 x 32768.
    float longer = std::max(w, h);
    if (longer > limit) {
        double scale = static_cast<double>(limit) / static_cast<double>(longer);
        w = static_cast<float>(w * scale);
        h = static_cast<float>(h * scale);
    }
    *outWidth = w;
    *outHeight = h;
}

void ImageModBorderFillout::renderGeometry(const FlexImage<unsigned char>& photo,
                                           FlexImage<unsigned char>& target, float boxWidth,
                                           float boxHeight, const CropFractions* crop,
                                           float angleDegrees, int exactBox) const {
    const float photoWidth = static_cast<float>(photo.width);
    const float photoHeight = static_cast<float>(photo.height);
    float w, h;
    getBorderedSize(photoWidth, photoHeight, crop, angleDegrees, &w, &h);
    float cw, ch;
    borderFitIntoBox(w, h, boxWidth, boxHeight, exactBox != 0, &cw, &ch);
    // The photo's own box inside the canvas.
    float pw, ph;
    // getBorderedSize gave the padded and perhaps reduced canvas, so the photo's size is worked
    // out again; only its aspect is used from here on.
    borderStraightenedCroppedSize(photoWidth, photoHeight, crop, angleDegrees, &pw, &ph);
    float p = pw / ph;
    float boxW, boxH;
    // A photo wider in shape than the canvas fills its width, any other its height. A 3000 x 2000
    // photo on a 900 x 900 canvas takes 900 x 600.
    if (p > cw / ch) {
        boxW = cw;
        boxH = static_cast<float>(static_cast<int>(static_cast<double>(cw / p) + 0.5));
    } else {
        boxW = static_cast<float>(static_cast<int>(static_cast<double>(ch * p) + 0.5));
        boxH = ch;
    }
    int insets[4];
    // Opposite insets are equal and truncated. A free height of 300 gives 150 above and below; 299
    // gives 149 twice, which leaves the photo one more row. The order is left, right, top, bottom.
    insets[0] = insets[1] = static_cast<int>((cw - boxW) * 0.5f);
    insets[2] = insets[3] = static_cast<int>((ch - boxH) * 0.5f);
    resampleImage(photo, static_cast<int>(cw), static_cast<int>(ch), crop, angleDegrees, insets,
                  &target);
    // Stored so that the later painting step knows which rectangle belongs to the photo.
    for (int k = 0; k < 4; k++) target.insets[k] = insets[k];
}

// Writes the colour directly over the pixels outside the photo, without blending, and leaves the
// photo's own pixels alone. An image without pixels or a missing colour variable makes it return
// with nothing changed.
void ImageModBorderFillout::apply(FlexImage<float>* image, const TileContext* context) {
    if (image == nullptr || image->data == nullptr || variables.numThings <= kColor) return;
    const ColorRGBA color = variables.theArray[kColor]->color;
    int W, H, x0, y0;
    const int* insets;
    // With a context the image is one tile of a larger picture, so sizes and insets come from the
    // picture and x0, y0 give the tile's place in it. Without one the image is the whole picture.
    if (context != nullptr) {
        W = context->pictureWidth;
        H = context->pictureHeight;
        x0 = context->tileX;
        y0 = context->tileY;
        insets = context->insets;
    } else {
        W = image->width;
        H = image->height;
        x0 = 0;
        y0 = 0;
        insets = image->insets;
    }
    const int channels = image->channels;
    // A tile may reach past the picture's edge: one of 256 rows starting at row 768 of a 900-row
    // picture has 132 rows to paint.
    const int rows = std::min(image->height, H - y0);
    const int columns = std::min(image->width, W - x0);
    const float colour[4] = {color.r, color.g, color.b, color.a};
    // Channels beyond the fourth stay as they are, and a three-channel image takes no alpha.
    const int painted = std::min(channels, 4);
    for (int i = 0; i < rows; i++) {
        int y = y0 + i;
        // With a height of 900 and insets of 150, rows 0 to 149 and 750 to 899 are painted across
        // their full width; in the rows between, only columns outside the left and right insets
        // are.
        bool rowOutside = y < insets[2] || y >= H - insets[3];
        // The row step uses the tile's full width, not the clipped column count, and is computed
        // as size_t so that large images do not overflow an int.
        float* row = image->data + static_cast<std::size_t>(i) * image->width * channels;
        for (int j = 0; j < columns; j++) {
            int x = x0 + j;
            if (!rowOutside && x >= insets[0] && x < W - insets[1]) continue;
            float* px = row + static_cast<std::size_t>(j) * channels;
            for (int k = 0; k < painted; k++) px[k] = colour[k];
        }
    }
}
