/*
 * Builds repeatable test pictures and manages which image loader the program uses. Pictures
 * returned by pointer are newly allocated and pass to the caller.
 */
#include "testsupport/Pictures.h"

#include <algorithm>

namespace testsupport {

void fillNoise(FlexImage<unsigned char>& image, int w, int h, int channels, unsigned seed) {
    image.resize(w, h, channels);
    unsigned state = seed;
    for (std::size_t k = 0; k < image.sampleCount(); k++) {
        // Unsigned overflow wraps, so a seed gives the same picture each time. The sample comes
        // from the high bits because the low bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        image.data[k] = static_cast<unsigned char>(state >> 23);
    }
}

FlexImage<unsigned char>* rampPhoto(int w, int h, unsigned char dark) {
    auto* photo = new FlexImage<unsigned char>(w, h, 3);
    fillPixels(*photo, w, h, 3, [&](int x, int y, unsigned char* p) {
        // max keeps a one-pixel-wide photo from dividing by zero. At width 900, x = 899 gives
        // exactly 255.
        p[0] = static_cast<unsigned char>(x * 255 / std::max(1, w - 1));
        p[1] = static_cast<unsigned char>(y * 255 / std::max(1, h - 1));
        p[2] = ((x / 40 + y / 40) % 2) ? 200 : dark;
    });
    return photo;
}

MultiImageLoaderSaver& programImageLoader() {
    static MultiImageLoaderSaver loader;
    return loader;
}

void installImageLoader() { globalImageLoader = &programImageLoader(); }

// The initializer saves the old loader before the body replaces it, so nested scopes unwind
// correctly.
ScopedImageLoader::ScopedImageLoader() : previous(globalImageLoader) { installImageLoader(); }

ScopedImageLoader::~ScopedImageLoader() { globalImageLoader = previous; }

FlexImage<unsigned char>* copyPicture(const FlexImage<unsigned char>& p) {
    auto* q = new FlexImage<unsigned char>(p.width, p.height, p.channels);
    std::copy(p.data, p.data + p.sampleCount(), q->data);
    q->pixelScale = p.pixelScale;
    for (int k = 0; k < 4; k++) q->insets[k] = p.insets[k];
    return q;
}

}  // namespace testsupport
