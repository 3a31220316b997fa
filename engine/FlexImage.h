// FlexImage: the program's image buffer, interleaved samples stored row after row without gaps
// (pixel (x, y) at (y * width + x) * channels). FlexImage<unsigned char> holds photos, previews,
// frames and textures; FlexImage<float> holds the same layout with float samples on the 0..255
// scale (the renderer's tiles).
#pragma once

#include <cstddef>

#include "engine/GrowString.h"

// Metadata attached to an image (for instance the property dictionary of the file it was read
// from). Owned by the image and deleted with it; copying or resampling an image does not carry it.
class FlexImageMetadata {
public:
    virtual ~FlexImageMetadata();
    virtual FlexImageMetadata* clone() const = 0;
};

// Fractions of the width (left, right) and height (top, bottom) cut away on each side.
// Note the order: left, right, top, bottom.
struct CropFractions {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

// Largest sample count a buffer may have: every pixel loop indexes samples with int.
constexpr std::size_t maxImageSamples = 0x7fffffff;

// Allocates width * height * channels samples, or returns null when a size is below 1, the
// product is larger than maxImageSamples, or memory is short.
template <class T>
T* allocateImageSamples(int width, int height, int channels);

// The huge page that large picture buffers are advised to live on.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// The order in which a parallel loop over `count` consecutive items of a picture buffer (bands,
// strips) takes them: claim k gets item at(k). Threads start on the first claims at the same
// moment, and when the buffer is new each first touch of a huge page makes the kernel clear the
// whole page while every other thread touching it waits. So consecutive claims lie at least a
// huge page apart in the buffer (a stride prime to count, which visits every item once); a buffer
// of less than two such steps, or one without such a stride, keeps the plain order.
struct SpreadOrder {
    int count = 0;
    int stride = 1;
    SpreadOrder() = default;
    SpreadOrder(int count, std::size_t bytesPerItem);
    int at(int claim) const {
        return stride == 1 ? claim : static_cast<int>(static_cast<long long>(claim) * stride % count);
    }
};

// Sets the fourth sample of each of `pixels` 4-sample pixels to 255 (a large picture in bands on
// the tile pool, so its first touch is spread over the threads).
template <class T>
void setOpaqueAlpha(T* data, std::size_t pixels);

template <class T>
struct FlexImage {
    T* data = nullptr;       // samples; null when the image has no buffer
    int width = 0;           // pixels per row
    int height = 0;          // rows
    int channels = 0;        // 3 (RGB) or 4 (RGBA); 0 is unset and allocates as 3
    bool ownsData = true;    // the image frees data when destroyed or reallocated
    GrowString name;         // a label
    int insets[4] = {0, 0, 0, 0};  // left, right, top, bottom: the photo's opening, in pixels
    float pixelScale = 1.0f;       // full-resolution pixels per pixel of this image
    FlexImageMetadata* metadata = nullptr;  // owned

    FlexImage() = default;
    // An image of the given size with a new buffer (see resize).
    FlexImage(int w, int h, int c) { resize(w, h, c); }
    FlexImage(const FlexImage&) = delete;
    FlexImage& operator=(const FlexImage&) = delete;
    ~FlexImage() {
        if (data != nullptr && ownsData) delete[] data;
        data = nullptr;
        delete metadata;
        metadata = nullptr;
    }

    // Frees data when owned, stores the size, allocates width * height * channels samples and
    // sets every alpha sample to 255 when channels is 4. An unset channel count is stored as 3.
    // The image owns the new buffer. A size that cannot be allocated leaves a 0 x 0 image
    // without a buffer.
    void resize(int w, int h, int c) {
        resizeForOverwrite(w, h, c);
        if (data != nullptr && channels == 4)
            setOpaqueAlpha(data, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    }

    // The same as resize, but the alpha samples of a 4-channel image are left unset: for a caller
    // that writes every sample itself.
    void resizeForOverwrite(int w, int h, int c) {
        if (data != nullptr && ownsData) delete[] data;
        data = nullptr;
        if (c == 0) c = 3;
        width = w;
        height = h;
        channels = c;
        data = allocateImageSamples<T>(w, h, c);
        if (data != nullptr) {
            ownsData = true;
        } else if (w >= 1 && h >= 1 && c >= 1) {
            width = 0;
            height = 0;
        }
    }

    // Number of samples of the buffer (width * height * channels), 0 without a buffer.
    std::size_t sampleCount() const {
        if (data == nullptr) return 0;
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
               static_cast<std::size_t>(channels);
    }
};

// Copies pixels, insets and pixel scale from source into destination. The destination keeps its
// buffer when it has one of the source's width and height (and, with copyChannels, channels);
// otherwise it is reallocated at the source's size with the source's channel count (copyChannels)
// or its own (3 when unset). A 4-channel destination gets alpha 255 before the common channels
// are copied. Name and metadata are not touched.
void copyImage(FlexImage<unsigned char>& destination, const FlexImage<unsigned char>& source,
               bool copyChannels);
void copyImage(FlexImage<float>& destination, const FlexImage<float>& source, bool copyChannels);

// Nearest-sample letterbox of the source, centred in the already sized destination; pixels
// outside the source are transparent black. The destination's insets become the source's
// scaled to the destination. Returns the destination.
FlexImage<unsigned char>& fitImageInto(FlexImage<unsigned char>& destination,
                                       const FlexImage<unsigned char>& source);
