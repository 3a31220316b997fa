// Checks shared by the tests of the colour and vignette kernels' eight-lane paths: a tile of
// hostile samples and the comparison of the lanes against the plain loops, bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/FlexImage.h"
#include "engine/VectorLanes.h"

namespace colourlanes {

// Whether this processor runs the eight-lane paths at all.
inline bool wideLanesAvailable() {
    const bool was = wideVectorLanes();
    setWideVectorLanes(true);
    const bool available = wideVectorLanes();
    setWideVectorLanes(was);
    return available;
}

// A tile whose samples reach every branch the kernels take on a sample: not a number, both
// infinities and zeros, negatives, values above 255 and just around 0, 127.5, 254 and 255, and
// between them a spread over -20..275 (an odd width leaves a remainder after the lanes).
inline void fillHostileTile(FlexImage<float>& tile, int width, int height, int channels = 3) {
    const float inf = std::numeric_limits<float>::infinity();
    const float special[] = {std::nanf(""), inf,         -inf,      -0.0f,       0.0f,
                             -1.0f,         -1e-30f,     1e-30f,    255.0f,      255.00002f,
                             254.99998f,    256.0f,      1e9f,      127.5f,      127.49999f,
                             127.50001f,    1.0f,        0.5f,      253.99998f,  254.0f,
                             254.00002f,    254.5f,      260.0f,    -300.0f,     std::nextafter(0.0f, 1.0f)};
    const int specials = static_cast<int>(sizeof(special) / sizeof(special[0]));
    tile.resize(width, height, channels);
    uint32_t state = 12345u;
    for (std::size_t i = 0; i < tile.sampleCount(); i++) {
        state = state * 1664525u + 1013904223u;
        if (i % 5 == 2)
            tile.data[i] = special[(i / 5) % specials];
        else
            tile.data[i] = -20.0f + 295.0f * static_cast<float>(state >> 8) / 16777216.0f;
    }
}

// Runs kernel on two copies of tile, once with the eight-lane paths and once with the plain loops;
// the results must agree in every bit. The lane setting is restored afterwards.
inline ::testing::AssertionResult lanesEqualPlain(const FlexImage<float>& tile,
                                                  const std::function<void(FlexImage<float>*)>& kernel) {
    const bool was = wideVectorLanes();
    FlexImage<float> wide, plain;
    copyImage(wide, tile, true);
    copyImage(plain, tile, true);
    setWideVectorLanes(true);
    kernel(&wide);
    setWideVectorLanes(false);
    kernel(&plain);
    setWideVectorLanes(was);
    for (std::size_t i = 0; i < tile.sampleCount(); i++) {
        if (std::memcmp(&wide.data[i], &plain.data[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure()
                   << "sample " << i << " (pixel " << i / tile.channels << " of a " << tile.width
                   << "-wide tile): lanes " << wide.data[i] << ", plain " << plain.data[i]
                   << ", input " << tile.data[i];
    }
    return ::testing::AssertionSuccess();
}

}  // namespace colourlanes
