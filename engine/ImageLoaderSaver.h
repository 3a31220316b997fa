// The program's image loader: every image file the program reads into an 8-bit image passes
// through the one loader installed in globalImageLoader, by way of loadImageFile.
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowString.h"

// Abstract image loader. load is its first virtual operation and the only one the program calls.
// The one instance is created during start-up and lives until the process ends, so it is never
// deleted through this type (the destructor is protected and not virtual).
class ImageLoaderSaver {
public:
    // Reads the first image of the file at path into image. True when a picture was decoded into
    // the image; false when the file cannot be opened or decoded, the image then unchanged.
    virtual bool load(const GrowString& path, FlexImage<unsigned char>& image) = 0;

protected:
    ImageLoaderSaver() = default;
    ~ImageLoaderSaver() = default;
};

// The program-wide loader; null until the application installs one at start-up.
extern ImageLoaderSaver* globalImageLoader;

// Reads an image file through the program-wide loader; returns true when the file was read into
// the image. Without an installed loader the image keeps its size, an image of at least three
// channels is painted opaque red, and the result is false.
bool loadImageFile(FlexImage<unsigned char>& image, const char* path);
