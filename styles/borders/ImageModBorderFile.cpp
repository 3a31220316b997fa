#include "styles/borders/ImageModBorderFile.h"

#include <algorithm>
#include <cstdio>

#include "engine/ImageLoaderSaver.h"
#include "engine/Resample.h"
#include "platform/threads/ProgramGlobals.h"

namespace {

// Paths whose failure to load was already reported (guarded by borderImageLock), so a missing
// frame file is named once on the console, not once per tile or per render.
GrowArray<GrowString>& reportedMissingFrames() {
    static GrowArray<GrowString>* paths = new GrowArray<GrowString>;
    return *paths;
}

void reportMissingFrame(const GrowString& path) {
    GrowArray<GrowString>& reported = reportedMissingFrames();
    for (int i = 0; i < reported.numThings; i++) {
        if (reported.theArray[i].equals(path)) return;
    }
    reported.push(path);
    std::fprintf(stderr, "frame image \"%s\" could not be read: the picture has no frame\n",
                 path.c_str());
}

}  // namespace

ImageModBorderFile::ImageModBorderFile(const char* typeName, const char* displayName,
                                       const BorderImageFile& large, const BorderImageFile& small,
                                       const float* insets)
    : ImageModBorder(GrowString(typeName), GrowString(displayName)),
      largeFrame(large),
      smallFrame(small) {
    if (insets != nullptr) {
        for (int k = 0; k < 4; k++) openingInsets[k] = insets[k];
    }
    if (large.width >= 1 && large.height >= 1) {
        frameAspect = static_cast<float>(large.width) / static_cast<float>(large.height);
    } else {
        frameAspect = -1.0f;
    }
}

ImageModBorderFile::~ImageModBorderFile() {
    delete scaledFrame;
    scaledFrame = nullptr;
    for (SpareFrame& spare : spares) {
        delete spare.image;
        spare.image = nullptr;
    }
}

ImageMod* ImageModBorderFile::newInstance() const {
    ImageModBorderFile* copy = new ImageModBorderFile(typeName.c_str(), displayName.c_str(),
                                                      largeFrame, smallFrame, openingInsets);
    copy->copyFrom(*this);
    for (int k = 0; k < 4; k++) copy->openingInsets[k] = openingInsets[k];
    copy->frameAspect = frameAspect;
    copy->rotateAllowed = rotateAllowed;
    return copy;
}

bool ImageModBorderFile::turnedFor(float aspect) const {
    return rotateAllowed && borderOrientationsDiffer(aspect, frameAspect);
}

float ImageModBorderFile::getOuterAspect(float photoAspect) const {
    return turnedFor(photoAspect) ? 1.0f / frameAspect : frameAspect;
}

float ImageModBorderFile::getInnerAspect(float photoAspect) const {
    float o = frameAspect * (1.0f - (openingInsets[0] + openingInsets[1]));
    float v = 1.0f - (openingInsets[2] + openingInsets[3]);
    return turnedFor(photoAspect) ? v / o : o / v;
}

void ImageModBorderFile::getBorderedSize(float width, float height, const CropFractions* crop,
                                         float angleDegrees, float* outWidth,
                                         float* outHeight) const {
    float w, h;
    borderStraightenedCroppedSize(width, height, crop, angleDegrees, &w, &h);
    const bool turned = turnedFor(w / h);
    const float keepX = 1.0f - (openingInsets[0] + openingInsets[1]);
    const float keepY = 1.0f - (openingInsets[2] + openingInsets[3]);
    // The canvas whose opening the photo fills exactly.
    float W = turned ? w / keepY : w / keepX;
    float H = turned ? h / keepX : h / keepY;
    // Widened or heightened to the frame's aspect: the photo is then cut to the opening.
    const float a = turned ? 1.0f / frameAspect : frameAspect;
    if (a > W / H) {
        H = static_cast<float>(static_cast<int>(static_cast<double>(W / a) + 0.5));
    } else {
        W = static_cast<float>(static_cast<int>(static_cast<double>(a * H) + 0.5));
    }
    // No larger than the large frame image, compared in the canvas's own orientation: a turned
    // canvas is limited by the large image's height across and its width down. This only ever
    // reduces the canvas (comparing a turned canvas with the untransposed sizes would snap
    // portrait canvases between the two sizes up to the large image).
    const float limitW = static_cast<float>(turned ? largeFrame.height : largeFrame.width);
    const float limitH = static_cast<float>(turned ? largeFrame.width : largeFrame.height);
    if (limitW >= 1.0f && limitH >= 1.0f && (W > limitW || H > limitH)) {
        W = limitW;
        H = limitH;
    }
    *outWidth = W;
    *outHeight = H;
}

void ImageModBorderFile::renderGeometry(const FlexImage<unsigned char>& photo,
                                        FlexImage<unsigned char>& target, float boxWidth,
                                        float boxHeight, const CropFractions* crop,
                                        float angleDegrees, int exactBox) const {
    float W, H;
    getBorderedSize(static_cast<float>(photo.width), static_cast<float>(photo.height), crop,
                    angleDegrees, &W, &H);
    std::printf("   largest bordered dimensions %i %i from orig %i %i\n", static_cast<int>(W),
                static_cast<int>(H), photo.width, photo.height);
    float cw, ch;
    borderFitIntoBox(W, H, boxWidth, boxHeight, exactBox != 0, &cw, &ch);
    int insets[4];
    if (borderOrientationsDiffer(cw / ch, frameAspect)) {
        // The canvas lies across the frame: the frame's insets turn with it.
        insets[0] = static_cast<int>(cw * openingInsets[3]);
        insets[1] = static_cast<int>(cw * openingInsets[2]);
        insets[2] = static_cast<int>(ch * openingInsets[0]);
        insets[3] = static_cast<int>(ch * openingInsets[1]);
    } else {
        insets[0] = static_cast<int>(cw * openingInsets[0]);
        insets[1] = static_cast<int>(cw * openingInsets[1]);
        insets[2] = static_cast<int>(ch * openingInsets[2]);
        insets[3] = static_cast<int>(ch * openingInsets[3]);
    }
    resampleImage(photo, static_cast<int>(cw), static_cast<int>(ch), crop, angleDegrees, insets,
                  &target);
    for (int k = 0; k < 4; k++) target.insets[k] = insets[k];
}

void ImageModBorderFile::apply(FlexImage<float>* image, const TileContext* context) {
    if (image == nullptr || image->data == nullptr) return;
    LXThreadLockHolder hold(borderImageLock);

    int W = image->width, H = image->height, x0 = 0, y0 = 0;
    if (context != nullptr) {
        W = context->pictureWidth;
        H = context->pictureHeight;
        x0 = context->tileX;
        y0 = context->tileY;
    }
    if (W < 1 || H < 1) return;
    const int rows = std::min(image->height, H - y0);
    const int columns = std::min(image->width, W - x0);
    const bool turned = turnedFor(static_cast<float>(W) / static_cast<float>(H));

    // The small image for pictures no wider than it (across its height when turned).
    const int smallLimit = turned ? smallFrame.height : smallFrame.width;
    const BorderImageFile& file = W > smallLimit ? largeFrame : smallFrame;
    const int frameW = turned ? H : W;
    const int frameH = turned ? W : H;

    const bool useLarge = &file == &largeFrame;
    auto fits = [&](const FlexImage<unsigned char>* candidate, bool large) {
        return candidate != nullptr && large == useLarge && candidate->width == frameW &&
               candidate->height == frameH;
    };
    if (!fits(scaledFrame, scaledFromLarge)) {
        // Keep the frame of the other size as a spare, and take a spare that fits.
        SpareFrame current{scaledFrame, scaledFromLarge};
        scaledFrame = nullptr;
        for (SpareFrame& spare : spares) {
            if (fits(spare.image, spare.large)) {
                scaledFrame = spare.image;
                scaledFromLarge = spare.large;
                spare = SpareFrame{};
                break;
            }
        }
        if (current.image != nullptr) {
            // Into a free slot, or in front, the oldest spare making room.
            int slot = 0;
            while (slot < kSpareFrames && spares[slot].image != nullptr) slot++;
            if (slot == kSpareFrames) {
                delete spares[kSpareFrames - 1].image;
                slot = kSpareFrames - 1;
            }
            for (int k = slot; k > 0; k--) spares[k] = spares[k - 1];
            spares[0] = current;
        }
    }
    if (scaledFrame == nullptr) {
        // A file that failed once for this instance is not read again by every later tile.
        if (failedPath.length() > 0 && failedPath.equals(file.path)) return;
        FlexImage<unsigned char> loaded(10, 10, 4);
        if (loadImageFile(loaded, file.path.c_str())) {
            scaledFrame = resampleImage(loaded, frameW, frameH, nullptr, 0.0f, nullptr, nullptr);
            if (scaledFrame != nullptr && (scaledFrame->data == nullptr ||
                                           scaledFrame->width != frameW ||
                                           scaledFrame->height != frameH)) {
                delete scaledFrame;
                scaledFrame = nullptr;
            }
        }
        if (scaledFrame == nullptr) {
            failedPath = file.path;
            reportMissingFrame(file.path);
            return;
        }
        scaledFromLarge = useLarge;
        failedPath = GrowString();
    }

    const FlexImage<unsigned char>& frame = *scaledFrame;
    const int frameChannels = frame.channels;
    const int channels = image->channels;
    const int blended = std::min(std::min(channels, frameChannels), 4);
    for (int i = 0; i < rows; i++) {
        const int y = y0 + i;
        if (y < 0) continue;
        float* row = image->data + static_cast<std::size_t>(i) * image->width * channels;
        for (int j = 0; j < columns; j++) {
            const int x = x0 + j;
            if (x < 0) continue;
            const int fx = turned ? y : x;
            const int fy = turned ? W - 1 - x : y;
            const unsigned char* fp =
                frame.data + (static_cast<std::size_t>(fy) * frame.width + fx) * frameChannels;
            const float a = frameChannels >= 4
                                ? static_cast<float>(fp[3] * 0.00392156862745098)
                                : 1.0f;
            float* px = row + static_cast<std::size_t>(j) * channels;
            for (int c = 0; c < blended; c++) {
                px[c] = static_cast<float>(static_cast<double>(a * static_cast<float>(fp[c])) +
                                           (1.0 - static_cast<double>(a)) * px[c]);
            }
        }
    }
}
