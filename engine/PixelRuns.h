// Runs of pixels moved between the layouts the renderer uses: 8-bit pictures of 3 or 4 channels
// and 3-channel float tiles. Every function gives exactly the bytes or floats of its plain
// per-sample loop; the eight-lane forms run where wideVectorLanes() says so (VectorLanes.h).
#pragma once

#include <cstddef>

// count samples from bytes to floats (the same values).
void bytesToFloats(const unsigned char* in, float* out, int count);

// count samples from floats to bytes with saturateSampleToByte's rule.
void floatsToBytes(const float* in, unsigned char* out, int count);

// The colour samples of pixels 4-channel pixels as 3-channel floats (alpha dropped).
void rgbaToRgbFloats(const unsigned char* in, float* out, int pixels);

// pixels 3-channel float pixels saturated into the colour bytes of 4-channel pixels; the alpha
// bytes of out are kept, or set to 255 when opaque.
void rgbFloatsToRgba(const float* in, unsigned char* out, int pixels, bool opaque);

// pixels 3-channel byte pixels into 4-channel ones: the alpha bytes of out are kept, or set to
// 255 when opaque.
void rgbToRgba(const unsigned char* in, unsigned char* out, std::size_t pixels, bool opaque);
