// The Linux image loader: JPEG, PNG, TIFF and WebP files decoded with libjpeg, libpng, libtiff and
// libwebp, their metadata read with exiv2 (engine/PhotoMetadata.h), the picture turned upright by
// its EXIF orientation.
//
// Loading runs in three steps that are also usable on their own:
//   decodeImageFile   file -> DecodedBitmap (the stored pixels, at least three colour components)
//   readImageMetadata file -> metadata holder and EXIF orientation
//   writeDecodedBitmap DecodedBitmap + orientation -> FlexImage (turning, 16-bit reduction,
//                     premultiplied alpha undone)
// The loader itself gives the same result without the intermediate copies: a picture decoded as
// upright 8-bit RGB for an image that takes three channels and needs a new buffer becomes the
// image's buffer as decoded.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/FlexImage.h"
#include "engine/GrowString.h"
#include "engine/ImageLoaderSaver.h"

// The largest picture the loader accepts, in pixels (width x height). Larger files, or headers
// claiming more, are refused before any pixel memory is allocated.
constexpr long long maxImagePixels = 1LL << 28;

// How the alpha component of a decoded pixel is stored.
enum class DecodedAlpha {
    None,               // no alpha component
    PremultipliedLast,  // R, G, B already multiplied by alpha; alpha is the last component
    StraightLast,       // straight alpha, the last component
};

// One decoded picture as the file stores it (not yet turned upright). Colour components come
// first in R, G, B order, alpha (when any) last; 16-bit components are in the machine's byte order.
struct DecodedBitmap {
    int width = 0;
    int height = 0;
    std::size_t bytesPerRow = 0;
    int bitsPerPixel = 0;
    int bitsPerComponent = 0;
    DecodedAlpha alpha = DecodedAlpha::None;
    std::vector<unsigned char> bytes;
};

// A file's metadata (engine/PhotoMetadata.h).
class MultiImageLoaderSaverMetadata;

// The loader installed as globalImageLoader on Linux. It has no state; calls may come from any
// thread at the same time.
class MultiImageLoaderSaver final : public ImageLoaderSaver {
public:
    bool load(const GrowString& path, FlexImage<unsigned char>& image) override;
};

// Decodes the first picture of a JPEG, PNG, TIFF or WebP file (told apart by their leading bytes,
// not by the file name). Grey, palette and CMYK pictures come out as RGB. False, with out left
// empty, for a file that is missing, of another kind, damaged or truncated, or larger than
// maxImagePixels.
bool decodeImageFile(const char* path, DecodedBitmap& out);

// Reads the metadata of an image file. Returns null when the file has none that can be read
// (orientation is then 1). Otherwise *orientation is the EXIF orientation (1 when the file names
// none) and the holder has the orientation entries removed; the caller owns it.
MultiImageLoaderSaverMetadata* readImageMetadata(const char* path, int* orientation);

// The first warning the decoding library gave while this thread last decoded a file, "" when it
// gave none. A picture that opened with a warning had something odd that the library repaired (such
// as extraneous bytes before a marker); a refused one may name why.
std::string lastDecodeWarning();

// Sets the metadata library up once for every thread (as readImageMetadata does first); code that
// uses it directly calls this before.
void prepareImageMetadataLibrary();

// Writes a decoded picture into image, turned upright for the EXIF orientation 1..8 (other values
// leave it as stored). The image keeps its channel count (unset, 1 or 2 become 3) and is resized
// only when its size or channel count differ. Alpha is written only into a 4-channel image from
// a bitmap that has alpha; premultiplied colour is then divided by it. 16-bit components become
// trunc(v / 257). False, with the image untouched, for a bitmap without pixels or whose bytes are
// too few for its description.
bool writeDecodedBitmap(const DecodedBitmap& bitmap, int orientation,
                        FlexImage<unsigned char>& image);
