// Resampling of 8-bit images: every reduced or enlarged copy of a photo in the program.
#pragma once

#include "engine/FlexImage.h"

// Renders source into an output of width x height: the optional crop is taken, the picture is
// rotated by angleDegrees about the source centre (zoomed so that no empty corner shows), cut
// centrally to the aspect of the area inside the optional insets (left, right, top, bottom) and
// scaled over that area. With a null output a new image (owned by the caller) is made with the
// source's channel count. The output's pixelScale becomes the source's times the source pixels
// per output pixel; its insets, name and metadata are not touched. Returns the output.
FlexImage<unsigned char>* resampleImage(const FlexImage<unsigned char>& source, int width, int height,
                                        const CropFractions* crop = nullptr, float angleDegrees = 0.0f,
                                        const int* insets = nullptr,
                                        FlexImage<unsigned char>* output = nullptr);

// True when resampleImage would give exactly the source's pixels at width x height (with the same
// crop, angle and insets): every output pixel is its own source pixel copied, and the pixel scale
// stays the source's.
bool resampleIsPlainCopy(const FlexImage<unsigned char>& source, int width, int height,
                         const CropFractions* crop = nullptr, float angleDegrees = 0.0f,
                         const int* insets = nullptr);

// One output pixel at source position (x, y) with a footprint of size source pixels: the nearest
// source pixel when size <= 1 and the point lies inside the source, else a weighted box average
// (a uniform area is reproduced exactly). Writes one byte per source channel (at most four).
void sampleImageArea(const FlexImage<unsigned char>& source, float x, float y, float size,
                     unsigned char* pixel);

// The zoom that resampleImage applies for a rotation of a ws x hs source: the enlargement that
// keeps a picture of the source's proportions covering its own frame after turning by the angle
// folded into 0..90 degrees (cos J + sin J * g / h); 1 for an angle of exactly 0.
float resampleRotationZoom(float angleDegrees, int ws, int hs);
