/*
 * Forwards image reads to the installed loader; with none installed, a usable image is filled with
 * a visible colour and the caller gets false.
 */
#include "engine/ImageLoaderSaver.h"

#include <cstddef>

ImageLoaderSaver* globalImageLoader = nullptr;

bool loadImageFile(FlexImage<unsigned char>& image, const char* path)
{
    if (globalImageLoader != nullptr) {
        // A null path reaches the loader as an empty string.
        GrowString p(path);
        return globalImageLoader->load(p, image);
    }
    if (image.channels >= 3 && image.data != nullptr && image.width > 0 && image.height > 0) {
        const std::size_t n = std::size_t(image.width) * std::size_t(image.height);
        const int c = image.channels;
        unsigned char* px = image.data;
        for (std::size_t i = 0; i < n; ++i, px += c) {
            px[0] = 255;
            px[1] = 0;
            px[2] = 0;
            if (c == 4)
                px[3] = 255;
        }
    }
    return false;
}
