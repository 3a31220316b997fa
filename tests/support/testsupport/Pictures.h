// Test pictures: fills by a rule, flat and one-colour pictures, pseudo-random noise, a ramp photo,
// pixel access, the program's image loader, tile contexts, and the renderer's float-to-byte rule
// for the bytes a test expects.
#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

#include "engine/FlexImage.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/MultiImageLoaderSaver.h"
#include "engine/TileContext.h"

namespace testsupport {

// A w x h picture of the given channels whose every pixel is set by fill(x, y, pixel).
template <class T, class F>
void fillPixels(FlexImage<T>& image, int w, int h, int channels, const F& fill) {
    image.resize(w, h, channels);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) fill(x, y, image.data + (static_cast<std::size_t>(y) * w + x) * channels);
}

// Every sample of the picture set to value (size and channels kept).
template <class T>
void fillSamples(FlexImage<T>& image, std::type_identity_t<T> value) {
    for (std::size_t k = 0; k < image.sampleCount(); k++) image.data[k] = value;
}

// The samples of pixel (x, y).
template <class T>
T* pixelAt(FlexImage<T>& image, int x, int y) {
    return image.data + (static_cast<std::size_t>(y) * image.width + x) * image.channels;
}
template <class T>
const T* pixelAt(const FlexImage<T>& image, int x, int y) {
    return image.data + (static_cast<std::size_t>(y) * image.width + x) * image.channels;
}

// All the picture's samples, in order.
template <class T>
std::vector<T> samplesOf(const FlexImage<T>& image) {
    return std::vector<T>(image.data, image.data + image.sampleCount());
}

// A w x h picture of the given channels with value in every sample.
template <class T>
void fillFlat(FlexImage<T>& image, int w, int h, int channels, std::type_identity_t<T> value) {
    image.resize(w, h, channels);
    fillSamples(image, value);
}

// A w x h three-channel picture of one colour.
template <class T>
void fillColour(FlexImage<T>& image, int w, int h, std::type_identity_t<T> r, std::type_identity_t<T> g,
                std::type_identity_t<T> b) {
    fillPixels(image, w, h, 3, [&](int, int, T* p) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
    });
}

// Sample k set to (k * step) % modulus, a pattern in which neighbours differ.
template <class T>
void fillCounting(FlexImage<T>& image, std::size_t step, std::size_t modulus) {
    for (std::size_t k = 0; k < image.sampleCount(); k++) image.data[k] = static_cast<T>(k * step % modulus);
}

// Pseudo-random samples from a linear congruential generator seeded with seed (each sample
// state = state * 1103515245 + 12345, the byte above bit 23). Neither JPEG nor PNG compresses it
// much.
void fillNoise(FlexImage<unsigned char>& image, int w, int h, int channels, unsigned seed);

// A w x h photo: red rises across, green down, and blue is a checker of 40-pixel squares,
// 200 and dark.
FlexImage<unsigned char>* rampPhoto(int w, int h, unsigned char dark = 60);

// The program's image loader (JPEG, PNG, TIFF, WebP), one for the process.
MultiImageLoaderSaver& programImageLoader();
// Makes it the one every image file is read with.
void installImageLoader();
// Makes it the one every image file is read with for as long as the object lives; the loader
// before comes back afterwards, also when a failed assertion ends the test early.
class ScopedImageLoader {
public:
    ScopedImageLoader();
    ~ScopedImageLoader();
    ScopedImageLoader(const ScopedImageLoader&) = delete;
    ScopedImageLoader& operator=(const ScopedImageLoader&) = delete;

private:
    ImageLoaderSaver* previous;
};

// A copy of the picture with its pixel scale and insets.
FlexImage<unsigned char>* copyPicture(const FlexImage<unsigned char>& p);

// The context of a tile whose top left pixel is (tileX, tileY) of a pictureWidth x pictureHeight
// picture (no insets, pixel scale 1).
inline TileContext tileContext(int pictureWidth, int pictureHeight, int tileX = 0, int tileY = 0) {
    TileContext context;
    context.pictureWidth = pictureWidth;
    context.pictureHeight = pictureHeight;
    context.tileX = tileX;
    context.tileY = tileY;
    return context;
}

// The renderer's float-to-byte rule: not a number and negatives to 0, above 255 to 255, else
// truncation.
inline unsigned char toByte(float v) {
    if (!(v >= 0.0f)) return 0;
    if (v > 255.0f) return 255;
    return static_cast<unsigned char>(v);
}

}  // namespace testsupport
