// Writing 8-bit images as PNG or JPEG files. Each writer fills a temporary file beside the target
// and renames it over the target only when everything was written, so a failed save leaves any
// existing file as it was.
#pragma once

#include "engine/FlexImage.h"

// Writes a 3-channel (RGB) or 4-channel (RGBA) image as an 8-bit PNG file. False on failure (no
// pixels, another channel count, a folder that cannot be written, a full disk).
bool savePngFile(const FlexImage<unsigned char>& image, const char* path);

// Writes a 3- or 4-channel image as a baseline JPEG file of the given quality (clamped to 1..100);
// a fourth channel is ignored. False on failure, as savePngFile.
bool saveJpegFile(const FlexImage<unsigned char>& image, const char* path, int quality);
