/*
 * Allocates, copies and scales interleaved pixel buffers. copyImage reuses the destination's
 * buffer when the shape matches and otherwise replaces it through allocateImageSamples, which
 * refuses oversized pictures and asks for huge pages. fitImageInto allocates nothing: it draws the
 * source, letterboxed, into the pixels the destination already has. setOpaqueAlpha fills the alpha
 * of large pictures in parallel bands, in an order from SpreadOrder that keeps successive claims
 * on different huge pages.
 */
#include "engine/FlexImage.h"

#include <sys/mman.h>

#include <cstdint>
#include <numeric>
#include <new>

#include "base/TilePool.h"

FlexImageMetadata::~FlexImageMetadata() = default;

namespace {

// A picture buffer of several megabytes is asked to live on huge pages: its first touch then
// faults a few dozen times instead of thousands, which matters when a 12 MP canvas is filled
// on one thread. Only the whole 2 MiB pages inside the buffer are advised; a refusal changes
// nothing.
void adviseLargeBuffer(void* data, std::size_t bytes) {
    // From two huge pages upwards a buffer holds at least one whole aligned page, wherever it
    // starts.
    if (data == nullptr || bytes < 2 * kHugePageBytes) return;
    // The start is rounded up and the end down, so the advice never reaches memory outside the
    // buffer.
    std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePageBytes - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

// Looks for a stride that shares no factor with the count, so that stepping by it around the items
// meets each one once. With 2 MiB pages, 262144 bytes per item and 20 items, step is 8; 8 shares a
// factor with 20, so the stride becomes 9, and successive claims lie 9 or 11 items apart. If the
// items are too few or no such number exists, stride keeps its default.
SpreadOrder::SpreadOrder(int items, std::size_t bytesPerItem) : count(items) {
    if (items < 1 || bytesPerItem == 0) return;
    const std::size_t step = (kHugePageBytes + bytesPerItem - 1) / bytesPerItem;
    if (step < 2 || step * 2 > static_cast<std::size_t>(items)) return;
    // Claim k + 1 lies stride items after claim k, or count - stride before it: both at least step.
    const int first = static_cast<int>(step);
    for (int s = first; s <= items - first; s++)
        if (std::gcd(s, items) == 1) {
            stride = s;
            return;
        }
}

// Returns null for a side or channel count below 1, for too many samples and when memory runs out.
// The samples are uninitialised, and the buffer is released with delete[].
template <class T>
T* allocateImageSamples(int width, int height, int channels) {
    if (width < 1 || height < 1 || channels < 1) return nullptr;
    std::size_t w = static_cast<std::size_t>(width);
    std::size_t h = static_cast<std::size_t>(height);
    std::size_t c = static_cast<std::size_t>(channels);
    // Dividing the limit instead of multiplying the sides keeps the test itself from overflowing;
    // the products below are then known to fit.
    if (w > maxImageSamples / h) return nullptr;
    if (w * h > maxImageSamples / c) return nullptr;
    T* data = new (std::nothrow) T[w * h * c];
    adviseLargeBuffer(data, w * h * c * sizeof(T));
    return data;
}

namespace {

// The job shared by the workers of setOpaqueAlpha. Each claim writes one band of 65536 pixels that
// no other claim touches, so no locking is needed.
template <class T>
struct AlphaBands {
    T* data;
    std::size_t pixels;
    SpreadOrder order;
    static constexpr std::size_t kBand = std::size_t(1) << 16;
    static void run(void* user, int claim) {
        auto* b = static_cast<AlphaBands*>(user);
        const std::size_t band = static_cast<std::size_t>(b->order.at(claim));
        const std::size_t first = band * kBand;
        // The last band may be short: with 1100000 pixels, band 16 runs from 1048576 to 1100000.
        const std::size_t end = first + kBand < b->pixels ? first + kBand : b->pixels;
        for (std::size_t i = first; i < end; i++) b->data[i * 4 + 3] = static_cast<T>(255);
    }
};

}  // namespace

// Expects four samples per pixel and writes only the fourth. Below 1048576 pixels the calling
// thread does it alone.
template <class T>
void setOpaqueAlpha(T* data, std::size_t pixels) {
    if (pixels < 16 * AlphaBands<T>::kBand) {
        for (std::size_t i = 0; i < pixels; i++) data[i * 4 + 3] = static_cast<T>(255);
        return;
    }
    const int count = static_cast<int>((pixels + AlphaBands<T>::kBand - 1) / AlphaBands<T>::kBand);
    AlphaBands<T> bands{data, pixels, SpreadOrder(count, AlphaBands<T>::kBand * 4 * sizeof(T))};
    parallelFor(count, &AlphaBands<T>::run, &bands, true);
}

template void setOpaqueAlpha<unsigned char>(unsigned char*, std::size_t);
template void setOpaqueAlpha<float>(float*, std::size_t);

template unsigned char* allocateImageSamples<unsigned char>(int, int, int);
template float* allocateImageSamples<float>(int, int, int);

namespace {

// With copyChannels false the destination keeps its own channel count, and the pixels are
// converted while copying. Insets and pixelScale are taken over even when there are no pixels.
template <class T>
void copyImageImpl(FlexImage<T>& destination, const FlexImage<T>& source, bool copyChannels) {
    bool keep = destination.data != nullptr && destination.width == source.width &&
                destination.height == source.height &&
                (!copyChannels || destination.channels == source.channels);
    if (!keep) {
        // A borrowed buffer is only let go of; its owner frees it.
        if (destination.data != nullptr && destination.ownsData) delete[] destination.data;
        destination.data = nullptr;
        int c = copyChannels ? source.channels : destination.channels;
        if (c == 0) c = 3;
        destination.width = source.width;
        destination.height = source.height;
        destination.channels = c;
        destination.data = allocateImageSamples<T>(source.width, source.height, c);
        destination.ownsData = true;
        if (destination.data == nullptr && source.width >= 1 && source.height >= 1 && c >= 1) {
            // The size cannot be allocated: an empty image rather than a size without pixels.
            destination.width = 0;
            destination.height = 0;
        }
    }
    if (destination.data != nullptr && source.data != nullptr) {
        int dc = destination.channels;
        int sc = source.channels;
        // Only the channels both sides have are copied, so four into three drops the alpha.
        int n = dc < sc ? dc : sc;
        std::size_t pixels =
            static_cast<std::size_t>(destination.width) * static_cast<std::size_t>(destination.height);
        T* d = destination.data;
        const T* s = source.data;
        for (std::size_t p = 0; p < pixels; p++) {
            // Set before the copy, so that a source with four channels overwrites it with its own
            // alpha.
            if (dc == 4) d[3] = static_cast<T>(255);
            for (int k = 0; k < n; k++) d[k] = s[k];
            d += dc;
            s += sc;
        }
    }
    for (int k = 0; k < 4; k++) destination.insets[k] = source.insets[k];
    destination.pixelScale = source.pixelScale;
}

}  // namespace

void copyImage(FlexImage<unsigned char>& destination, const FlexImage<unsigned char>& source,
               bool copyChannels) {
    copyImageImpl(destination, source, copyChannels);
}

void copyImage(FlexImage<float>& destination, const FlexImage<float>& source, bool copyChannels) {
    copyImageImpl(destination, source, copyChannels);
}

// Picks the nearest source pixel without blending. A 400x200 source in a 100x100 destination gives
// s = 4 and my = 100: rows 25 to 74 show source rows 0 to 196, and the rest is blank.
FlexImage<unsigned char>& fitImageInto(FlexImage<unsigned char>& destination,
                                       const FlexImage<unsigned char>& source) {
    int wd = destination.width;
    int hd = destination.height;
    int ws = source.width;
    int hs = source.height;
    // Without pixels on either side there is no scale to fit by.
    if (destination.data == nullptr || source.data == nullptr || wd < 1 || hd < 1 || ws < 1 ||
        hs < 1)
        return destination;
    float sx = static_cast<float>(ws) / static_cast<float>(wd);
    float sy = static_cast<float>(hs) / static_cast<float>(hd);
    // Source pixels per destination pixel. The larger ratio makes the whole source fit; the
    // smaller would crop it.
    float s = sx > sy ? sx : sy;
    // Margins in source pixels: the products with s and 0.5 in double, for both margins (a
    // product rounded to float would put the letterbox of some shapes one source row off).
    float innerW = static_cast<float>(wd) - static_cast<float>(ws) / s;
    float innerH = static_cast<float>(hd) - static_cast<float>(hs) / s;
    int mx = static_cast<int>(static_cast<double>(s) * 0.5 * static_cast<double>(innerW));
    int my = static_cast<int>(static_cast<double>(innerH) * static_cast<double>(s) * 0.5);
    int dc = destination.channels;
    int sc = source.channels;
    int n = dc < sc ? dc : sc;
    unsigned char* d = destination.data;
    for (int i = 0; i < hd; i++) {
        // The 0.01 keeps a product that rounding left just under a whole number from being cut
        // down to the previous row.
        int y = static_cast<int>(static_cast<double>(s * static_cast<float>(i)) + 0.01) - my;
        for (int j = 0; j < wd; j++, d += dc) {
            int x = static_cast<int>(static_cast<double>(s * static_cast<float>(j)) + 0.01) - mx;
            if (x < 0 || x >= ws || y < 0 || y >= hs) {
                for (int k = 0; k < n; k++) d[k] = 0;
                // The margins are transparent black where the destination has alpha.
                if (dc == 4) d[3] = 0;
                continue;
            }
            const unsigned char* p =
                source.data + (static_cast<std::size_t>(y) * static_cast<std::size_t>(ws) +
                               static_cast<std::size_t>(x)) * static_cast<std::size_t>(sc);
            if (dc == 4) d[3] = 255;
            for (int k = 0; k < n; k++) d[k] = p[k];
        }
    }
    // Insets go from source to destination pixels, 40 becoming 10 at s = 4; the letterbox margin
    // is not added.
    for (int k = 0; k < 4; k++)
        destination.insets[k] = static_cast<int>(static_cast<float>(source.insets[k]) / s);
    return destination;
}
