/*
 * Puts a photo's Exif, IPTC, XMP and colour profile into an already encoded JPEG, adjusted to
 * describe the new picture. The file-level function reads the whole file into memory, hands the
 * bytes to the in-memory function, and saves them back only when that succeeds. The in-memory
 * function edits copies of the metadata, so the holder passed in stays unchanged and can serve
 * again. Failures come back as false, with a message when the caller gave a string for one.
 */
#include "engine/PhotoMetadata.h"

#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <iterator>
#include <new>

#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"

namespace {

// Removes all entries with the given key, since a metadata set can hold the same key more than
// once. It searches afresh after each erase because erasing invalidates the iterator.
template <class Data, class Key>
void eraseKey(Data& data, const char* name) {
    auto it = data.findKey(Key(name));
    while (it != data.end()) {
        data.erase(it);
        it = data.findKey(Key(name));
    }
}

}  // namespace

MultiImageLoaderSaverMetadata::~MultiImageLoaderSaverMetadata() = default;

// The copy is allocated with new and belongs to the caller.
FlexImageMetadata* MultiImageLoaderSaverMetadata::clone() const {
    return new MultiImageLoaderSaverMetadata(*this);
}

// Replaces jpeg only as the last step, so on every false return it still holds the bytes passed
// in. error may be null.
bool addPhotoMetadata(std::vector<unsigned char>& jpeg, const FlexImageMetadata* metadata, int width, int height,
                      std::string* error) {
    // Null metadata, or a holder of another type, gives a null source; the picture then gets empty
    // Exif, IPTC and XMP sets.
    const MultiImageLoaderSaverMetadata* source = dynamic_cast<const MultiImageLoaderSaverMetadata*>(metadata);
    prepareImageMetadataLibrary();
    try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // The file is rewritten in memory: nothing reaches the disk before it is whole.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::MemIo(jpeg.data(), static_cast<long>(jpeg.size())));
        // open takes over io, which is why the result is later fetched through image->io().
        auto image = Exiv2::ImageFactory::open(io);
#pragma GCC diagnostic pop
        if (image.get() == nullptr) {
            if (error) *error = "the written picture is not a JPEG file";
            return false;
        }
        image->readMetadata();
        Exiv2::ExifData exif;
        Exiv2::IptcData iptc;
        Exiv2::XmpData xmp;
        if (source != nullptr) {
            exif = source->exif;
            iptc = source->iptc;
            xmp = source->xmp;
        }
        // The pixels are upright: no orientation may turn them again.
        eraseKey<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.Orientation");
        eraseKey<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Thumbnail.Orientation");
        eraseKey<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.Orientation");
        eraseKey<Exiv2::IptcData, Exiv2::IptcKey>(iptc, "Iptc.Application2.ImageOrientation");
        // The embedded thumbnail shows the original photo, not this picture.
        Exiv2::ExifThumb(exif).erase();
        // Indexing with [] creates a missing entry, so without this test a picture with no Exif
        // would gain a block holding only its size. The two findKey tests below likewise update
        // only tags already present.
        if (!exif.empty()) {
            exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(width);
            exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(height);
            if (exif.findKey(Exiv2::ExifKey("Exif.Image.ImageWidth")) != exif.end())
                exif["Exif.Image.ImageWidth"] = static_cast<uint32_t>(width);
            if (exif.findKey(Exiv2::ExifKey("Exif.Image.ImageLength")) != exif.end())
                exif["Exif.Image.ImageLength"] = static_cast<uint32_t>(height);
        }
        if (!xmp.empty()) {
            // XMP values are text, hence the conversion to a string.
            if (xmp.findKey(Exiv2::XmpKey("Xmp.exif.PixelXDimension")) != xmp.end())
                xmp["Xmp.exif.PixelXDimension"] = std::to_string(width);
            if (xmp.findKey(Exiv2::XmpKey("Xmp.exif.PixelYDimension")) != xmp.end())
                xmp["Xmp.exif.PixelYDimension"] = std::to_string(height);
            eraseKey<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.ImageWidth");
            eraseKey<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.ImageLength");
        }
        image->setExifData(exif);
        image->setIptcData(iptc);
        image->setXmpData(xmp);
        if (source != nullptr && !source->iccProfile.empty()) {
            Exiv2::DataBuf profile(source->iccProfile.data(), static_cast<long>(source->iccProfile.size()));
            image->setIccProfile(profile, false);
        }
        image->writeMetadata();
        Exiv2::BasicIo& result = image->io();
        if (result.open() != 0) {
            if (error) *error = "the rewritten picture cannot be read back";
            return false;
        }
        const long size = result.size();
        std::vector<unsigned char> bytes(static_cast<size_t>(size > 0 ? size : 0));
        const long got = size > 0 ? result.read(bytes.data(), size) : 0;
        result.close();
        // A short read counts as failure: with size 5000 and got 4096, the partial copy is
        // dropped.
        if (size <= 0 || got != size) {
            if (error) *error = "the rewritten picture cannot be read back";
            return false;
        }
        jpeg.swap(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler must come first.
        if (error) *error = "not enough memory";
        return false;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

bool writePhotoMetadata(const std::string& path, const FlexImageMetadata* metadata, int width,
                        int height, std::string* error) {
    std::vector<unsigned char> bytes;
    {
        // The inner block closes the input stream before the same path is written below.
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            if (error) *error = "cannot open the written file";
            return false;
        }
        // Stream buffer iterators copy raw bytes; formatted reading would skip those that look
        // like whitespace.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            if (error) *error = "cannot read the written file";
            return false;
        }
    }
    // error is already filled in here, and the file on disk has not been touched.
    if (!addPhotoMetadata(bytes, metadata, width, height, error)) return false;
    return saveFileBytes(path.c_str(), bytes.data(), bytes.size(), error);
}
