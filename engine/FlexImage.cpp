#include "engine/FlexImage.h"

#include <new>

FlexImageMetadata::~FlexImageMetadata() = default;

template <class T>
T* allocateImageSamples(int width, int height, int channels) {
    if (width < 1 || height < 1 || channels < 1) return nullptr;
    std::size_t w = static_cast<std::size_t>(width);
    std::size_t h = static_cast<std::size_t>(height);
    std::size_t c = static_cast<std::size_t>(channels);
    if (w > maxImageSamples / h) return nullptr;
    if (w * h > maxImageSamples / c) return nullptr;
    return new (std::nothrow) T[w * h * c];
}

template unsigned char* allocateImageSamples<unsigned char>(int, int, int);
template float* allocateImageSamples<float>(int, int, int);

void copyImage(FlexImage<unsigned char>& destination, const FlexImage<unsigned char>& source,
               bool copyChannels) {
    (void)destination;
    (void)source;
    (void)copyChannels;
}

void copyImage(FlexImage<float>& destination, const FlexImage<float>& source, bool copyChannels) {
    (void)destination;
    (void)source;
    (void)copyChannels;
}

FlexImage<unsigned char>& fitImageInto(FlexImage<unsigned char>& destination,
                                       const FlexImage<unsigned char>& source) {
    (void)source;
    return destination;
}
