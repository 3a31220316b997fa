// A photo's metadata as the image loader reads it, and writing it into a JPEG file again. Only the
// code that reads or writes metadata includes this header (and with it the metadata library's).
//
// A written JPEG carries the photo's EXIF, IPTC and XMP without any orientation entry (the pixels
// are upright) and without the embedded thumbnail (it showed the original), the pixel dimensions of
// the written picture, and the photo's ICC colour profile.
#pragma once

#include <string>
#include <vector>

#include <exiv2/exif.hpp>
#include <exiv2/iptc.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include "engine/FlexImage.h"

// A file's metadata: its EXIF, IPTC and XMP data without the orientation entries (the loaded
// picture is already upright), and its ICC colour profile (empty when it has none).
class MultiImageLoaderSaverMetadata : public FlexImageMetadata {
public:
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    std::vector<unsigned char> iccProfile;

    MultiImageLoaderSaverMetadata() = default;
    MultiImageLoaderSaverMetadata(const MultiImageLoaderSaverMetadata&) = default;
    ~MultiImageLoaderSaverMetadata() override;
    // A new holder with its own copies of all four.
    FlexImageMetadata* clone() const override;
};

// Copies metadata (may be null; a MultiImageLoaderSaverMetadata is copied, any other kind is
// ignored) into the JPEG file held in jpeg (rewritten in memory): see the file comment. False on
// failure (why in *error), jpeg then unchanged.
bool addPhotoMetadata(std::vector<unsigned char>& jpeg, const FlexImageMetadata* metadata, int width, int height,
                      std::string* error = nullptr);

// Copies metadata into the JPEG file at path: the file is read, rewritten in memory and replaced
// through a temporary file, so a failure leaves it as it was. False on failure.
bool writePhotoMetadata(const std::string& path, const FlexImageMetadata* metadata, int width,
                        int height, std::string* error = nullptr);
