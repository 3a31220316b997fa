// Loading image files: JPEG, PNG, TIFF and WebP through the program's loader, orientation from
// the file's metadata, metadata attached to the image, and files that must be refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include "engine/ImageLoaderSaver.h"
#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "imagefiles_helpers.h"
#include "testsupport/Compare.h"

using namespace imagefiles_test;
using testsupport::meanDifference;

namespace {

// The closing slash matters, because systemTestImage appends the file name without adding a
// separator.
const char* const testImages = "/usr/libexec/installed-tests/gdk-pixbuf/";

std::string systemTestImage(const char* name) { return std::string(testImages) + name; }

// A fresh loader is built for each call, so no loader state carries over between loads. The image
// passed in is also an input: its channel count selects the form of the result, so tests that want
// alpha pass a four-channel image and a default one comes back with three.
bool load(const std::string& path, FlexImage<unsigned char>& image) {
    MultiImageLoaderSaver loader;
    return loader.load(GrowString(path.c_str()), image);
}

// The cast gives null both for an image with no metadata and for one holding another metadata
// type, so a single null check covers both. The pointer still belongs to the image and is valid
// only as long as the image keeps it.
MultiImageLoaderSaverMetadata* metadataOf(const FlexImage<unsigned char>& image) {
    return dynamic_cast<MultiImageLoaderSaverMetadata*>(image.metadata);
}

bool hasExif(const MultiImageLoaderSaverMetadata& md, const char* key) {
    return md.exif.findKey(Exiv2::ExifKey(key)) != md.exif.end();
}

// A 16-bit PNG written with libpng; samples given in RGB(A) order.
void write16BitPng(const std::string& path, int w, int h, bool alpha,
                   const std::vector<uint16_t>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // An ASSERT in a helper leaves only the helper, not the test that called it. The caller
    // carries on, and its own load of the file is what then fails.
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 16, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int comps = alpha ? 4 : 3;
    // Two bytes per sample and no padding: a row of 3 RGB pixels takes 3 * 3 * 2 = 18 bytes.
    std::vector<unsigned char> row(std::size_t(w) * comps * 2);
    for (int y = 0; y < h; ++y) {
        for (int i = 0; i < w * comps; ++i) {  // PNG stores big-endian samples
            const uint16_t v = samples[std::size_t(y) * w * comps + i];
            // The bytes are split by shifting, so the file is the same whatever the byte order of
            // the machine. For example 450 is 0x01C2 and is stored as 1, 194.
            row[2 * i] = static_cast<unsigned char>(v >> 8);
            row[2 * i + 1] = static_cast<unsigned char>(v & 0xFF);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A grey or palette PNG of 2 x 1 pixels.
void writeSmallPng(const std::string& path, int colorType) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, 2, 1, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{250, 10, 20}, {5, 6, 7}};
    // A palette image needs its PLTE chunk ahead of the pixel data, so the palette has to be set
    // before png_write_info writes the header chunks.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    // For the palette type these are indices, so the two pixels come out as (250, 10, 20) and (5,
    // 6, 7). For the grey type they are replaced below by real grey levels.
    unsigned char row[2] = {0, 1};
    if (colorType == PNG_COLOR_TYPE_GRAY) {
        row[0] = 30;
        row[1] = 220;
    }
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// An RGBA TIFF of one row, with associated (premultiplied) or unassociated alpha.
void writeTiff(const std::string& path, int bits, uint16_t extra,
               const std::vector<uint16_t>& samples) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    // Four samples make one pixel, so the sample list alone sets the width: 8 samples give a row
    // of 2 pixels.
    const uint32_t w = uint32_t(samples.size() / 4);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The tag takes a count and a pointer to that many values. The one value says how a reader
    // must treat the fourth sample: as alpha already multiplied into the colour, or as alpha
    // independent of it.
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1u);
    std::vector<unsigned char> row(samples.size() * (bits / 8));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Samples arrive as 16-bit values for both depths. At 8 bits each is narrowed to one byte;
        // at 16 bits it is copied in the machine's own byte order, which is what libtiff expects
        // in a scanline buffer, unlike the big-endian rows built for PNG.
        if (bits == 8)
            row[i] = static_cast<unsigned char>(samples[i]);
        else
            std::memcpy(&row[2 * i], &samples[i], 2);
    }
    ASSERT_GE(TIFFWriteScanline(tif, row.data(), 0, 0), 0);
    // Closing also writes out the directory with the tags, so the file can be read only after this
    // call.
    TIFFClose(tif);
}

// A 3 x 2 TIFF of the asymmetric pattern r = 40 x + 1, g = 100 y + 1 with an orientation tag,
// either as RGB strips (palette false) or through a colour map, which libtiff's general RGBA
// reader decodes.
void writeOrientedTiff(const std::string& path, bool palette, uint16_t orientation) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 3u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(palette ? 1 : 3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The tag is only a label here. The rows below are written in stored order whatever its value,
    // so a reader that ignores it gets the same 3 x 2 pattern each time.
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2u);
    // A TIFF colour map holds 2 to the power of the bit depth entries for each colour, so 8-bit
    // indices need 256 even though only the first six are used.
    std::vector<uint16_t> r(256, 0), g(256, 0), b(256, 0);
    if (palette) {
        for (int i = 0; i < 6; ++i) {
            // Colour map entries are 16 bits wide, and multiplying by 257 puts the 8-bit value in
            // both bytes: 81 becomes 20817, which is 0x5151. Index i stands for column i % 3 and
            // row i / 3, so index 4 is x = 1, y = 1 and gets r = 41, g = 101.
            r[i] = uint16_t((40 * (i % 3) + 1) * 257);
            g[i] = uint16_t((100 * (i / 3) + 1) * 257);
        }
        // libtiff works out how many entries to copy from the bits per sample, so that tag has to
        // be set before this one.
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    for (uint32_t y = 0; y < 2; ++y) {
        // Nine bytes are enough for three RGB pixels. A palette row uses only the first three, one
        // index per pixel.
        unsigned char row[9];
        for (int x = 0; x < 3; ++x) {
            if (palette) {
                row[x] = static_cast<unsigned char>(y * 3 + x);
            } else {
                row[x * 3] = static_cast<unsigned char>(40 * x + 1);
                row[x * 3 + 1] = static_cast<unsigned char>(100 * y + 1);
                row[x * 3 + 2] = 0;
            }
        }
        ASSERT_GE(TIFFWriteScanline(tif, row, y, 0), 0);
    }
    TIFFClose(tif);
}

// A 16 x 16 CMYK JPEG of one flat colour, with the Adobe marker that CMYK files carry (their
// components then count inverted: 255 is no ink).
void writeCmykJpeg(const std::string& path, const unsigned char cmyk[4]) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = 16;
    cinfo.image_height = 16;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so that is set first. For CMYK input libjpeg
    // keeps the four components unconverted and turns on the Adobe marker.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    unsigned char row[16 * 4];
    for (int x = 0; x < 16; ++x) std::memcpy(row + 4 * x, cmyk, 4);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. The same row is handed
    // over 16 times, as the picture is one flat colour.
    while (cinfo.next_scanline < 16) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

// Standard CRC-32 as PNG chunks use it.
uint32_t crc32(const unsigned char* p, std::size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // The mask 0u - (c & 1u) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied without a branch. The constant is the bit-reversed form, which
        // goes with shifting to the right.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

// Writes the most significant byte first, as PNG stores its integers. 64250 is 0xFAFA and becomes
// 00 00 FA FA.
void putBigEndian32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

}  // namespace

// Both formats are written without loss, so the loaded samples must equal the source exactly, with
// no tolerance.
TEST(ImageFilesLoader, PngAndWebpLoadExactly) {
    ScratchFolder dir("vv-imagefiles");
    for (int channels : {3, 4}) {
        SCOPED_TRACE("channels " + std::to_string(channels));
        FlexImage<unsigned char> source;
        fillPattern(source, 7, 5, channels);
        const std::string png = dir / ("p" + std::to_string(channels) + ".png");
        ASSERT_TRUE(savePngFile(source, png.c_str()));

        const std::string webp = dir / ("w" + std::to_string(channels) + ".webp");
        uint8_t* encoded = nullptr;
        // The stride is the width times the channel count because the rows lie next to each other
        // without padding: 7 * 4 = 28 bytes for RGBA and 21 for RGB. A return of 0 means that
        // encoding failed.
        const std::size_t size =
            channels == 4 ? WebPEncodeLosslessRGBA(source.data, 7, 5, 7 * 4, &encoded)
                          : WebPEncodeLosslessRGB(source.data, 7, 5, 7 * 3, &encoded);
        ASSERT_GT(size, 0u);
        writeBytes(webp, std::vector<unsigned char>(encoded, encoded + size));
        // The encoder allocated this buffer, so it goes back through WebPFree, and only after its
        // bytes have been copied and written.
        WebPFree(encoded);

        for (const std::string& path : {png, webp}) {
            // The 1 x 1 image serves only to ask for a channel count. The load has to replace its
            // size with 7 x 5.
            FlexImage<unsigned char> image(1, 1, channels);
            ASSERT_TRUE(load(path, image)) << path;
            EXPECT_EQ(image.width, 7);
            EXPECT_EQ(image.height, 5);
            EXPECT_EQ(samplesOf(image), samplesOf(source)) << path;
        }
    }
}

TEST(ImageFilesLoader, JpegOrientationsComeOutUpright) {
    ScratchFolder dir("vv-imagefiles");
    FlexImage<unsigned char> blocks;
    fillBlocks(blocks);
    const std::string path = dir / "blocks.jpg";
    ASSERT_TRUE(saveJpegFile(blocks, path.c_str(), 95));
    // The file has no orientation yet, so this is the picture as stored. It is compared with the
    // source once, loosely and at the block centres, because JPEG is lossy. The turned loads below
    // are then compared with it exactly, since they decode the same compressed data.
    FlexImage<unsigned char> stored;
    ASSERT_TRUE(load(path, stored));
    ASSERT_EQ(stored.width, 24);
    ASSERT_EQ(stored.height, 16);
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 3; ++bx)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pixelAt(stored, bx * 8 + 4, by * 8 + 4)[c],
                            pixelAt(blocks, bx * 8 + 4, by * 8 + 4)[c], 12);

    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        // Only the metadata of the one file is changed on each pass, so the differences between
        // loads come from the orientation alone.
        setOrientation(path, o);
        FlexImage<unsigned char> image;
        ASSERT_TRUE(load(path, image));
        // Orientations 5 to 8 swap the axes, so the 24 x 16 picture comes out as 16 x 24.
        // Orientations 1 to 4 keep its size.
        const bool turned = o >= 5;
        ASSERT_EQ(image.width, turned ? 16 : 24);
        ASSERT_EQ(image.height, turned ? 24 : 16);
        // Mismatches are counted and checked once, so a wrong turn gives one failure instead of up
        // to 384.
        int wrong = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                int sx, sy;
                // The mapping runs from the upright pixel back to the stored one. Walking over the
                // result this way checks every output pixel, including ones a faulty turn might
                // leave unwritten.
                storedPosition(o, x, y, 24, 16, sx, sy);
                wrong += std::memcmp(pixelAt(image, x, y), pixelAt(stored, sx, sy), 3) != 0;
            }
        EXPECT_EQ(wrong, 0);
        ASSERT_NE(metadataOf(image), nullptr);
        // The pixels have already been turned, so a tag left behind would make a later reader of
        // the saved picture turn them a second time.
        EXPECT_FALSE(hasExif(*metadataOf(image), "Exif.Image.Orientation"));
    }
}

TEST(ImageFilesLoader, PngOrientationIsReadFromItsMetadata) {
    ScratchFolder dir("vv-imagefiles");
    FlexImage<unsigned char> source;
    fillPattern(source, 4, 3, 3);
    const std::string path = dir / "turned.png";
    ASSERT_TRUE(savePngFile(source, path.c_str()));
    setOrientation(path, 8);
    FlexImage<unsigned char> image;
    ASSERT_TRUE(load(path, image));
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 4);
    // Orientation 8, a quarter turn anticlockwise: the stored top-right pixel is at the top left.
    EXPECT_EQ(0, std::memcmp(pixelAt(image, 0, 0), pixelAt(source, 3, 0), 3));
    // The opposite corner settles the direction: the stored bottom-left pixel (0, 2) must land at
    // the bottom right, (2, 3), of the 3 x 4 result.
    EXPECT_EQ(0, std::memcmp(pixelAt(image, 2, 3), pixelAt(source, 0, 2), 3));
}

TEST(ImageFilesLoader, CameraPhotoWithOrientationSixLoadsUprightWithItsMetadata) {
    const std::string photo = systemTestImage("bug725582-testrotate.jpg");
    const std::string upright = systemTestImage("bug725582-testrotate.png");
    if (!std::filesystem::exists(photo) || !std::filesystem::exists(upright))
        GTEST_SKIP() << "gdk-pixbuf-tests is not installed (scripts/setup.sh installs it)";

    // Decoding alone leaves the orientation unapplied, so this gives the 640 x 428 pixels as they
    // lie in the file, to compare the loaded image against.
    DecodedBitmap stored;
    ASSERT_TRUE(decodeImageFile(photo.c_str(), stored));
    ASSERT_EQ(stored.width, 640);
    ASSERT_EQ(stored.height, 428);

    FlexImage<unsigned char> image;
    ASSERT_TRUE(load(photo, image));
    ASSERT_EQ(image.width, 428);
    ASSERT_EQ(image.height, 640);
    ASSERT_EQ(image.channels, 3);
    // Top-left is the stored bottom-left pixel.
    EXPECT_EQ(0, std::memcmp(image.data, stored.bytes.data() + 427 * stored.bytesPerRow, 3));

    // The same picture as the upright reference that ships beside it.
    FlexImage<unsigned char> reference;
    ASSERT_TRUE(load(upright, reference));
    ASSERT_EQ(reference.width, 428);
    ASSERT_EQ(reference.height, 640);
    // A mean difference is used because JPEG decoding is not bit-exact between decoders, so
    // equality with the reference would be too strict. A wrongly turned picture would still lie
    // far outside the limit.
    EXPECT_LT(meanDifference(image, reference), 2.0);

    MultiImageLoaderSaverMetadata* md = metadataOf(image);
    ASSERT_NE(md, nullptr);
    auto make = md->exif.findKey(Exiv2::ExifKey("Exif.Image.Make"));
    ASSERT_NE(make, md->exif.end());
    EXPECT_EQ(make->toString(), "Panasonic");
    EXPECT_TRUE(hasExif(*md, "Exif.Photo.DateTimeOriginal"));
    EXPECT_FALSE(hasExif(*md, "Exif.Image.Orientation"));

}

TEST(ImageFilesLoader, PhotoTakenWithTheCameraTurnedLoadsUpright) {
    // The sample photo's pixels are an upright landscape. Stored as a camera held a quarter turn
    // clockwise stores them (turned anticlockwise, tagged 6), it must load as that landscape.
    const std::string photo = systemTestImage("bug725582-testrotate.jpg");
    if (!std::filesystem::exists(photo))
        GTEST_SKIP() << "gdk-pixbuf-tests is not installed (scripts/setup.sh installs it)";
    DecodedBitmap landscapeBitmap;
    ASSERT_TRUE(decodeImageFile(photo.c_str(), landscapeBitmap));
    FlexImage<unsigned char> landscape;
    // Orientation 1 means no turn, so the landscape is simply the decoded pixels in image form.
    ASSERT_TRUE(writeDecodedBitmap(landscapeBitmap, 1, landscape));
    const int w = landscape.width, h = landscape.height;

    FlexImage<unsigned char> turned(h, w, 3);
    // The loops run over the stored, turned picture, which is h wide and w high. Stored pixel (sx,
    // sy) comes from landscape pixel (w - 1 - sy, sx), so the stored top left (0, 0) is the
    // landscape's top right. Orientation 6 undoes exactly this quarter turn.
    for (int sy = 0; sy < w; ++sy)
        for (int sx = 0; sx < h; ++sx)
            std::memcpy(pixelAt(turned, sx, sy), pixelAt(landscape, w - 1 - sy, sx), 3);
    ScratchFolder dir("vv-imagefiles");
    const std::string path = dir / "turned.jpg";
    ASSERT_TRUE(saveJpegFile(turned, path.c_str(), 95));
    setOrientation(path, 6);

    FlexImage<unsigned char> image;
    ASSERT_TRUE(load(path, image));
    ASSERT_EQ(image.width, w);
    ASSERT_EQ(image.height, h);
    // The picture has been through JPEG compression once more at quality 95, so a small mean
    // difference is allowed.
    EXPECT_LT(meanDifference(image, landscape), 3.0);
    // Written out for looking at the result.
    const std::string out = std::string(VV_BINARY_DIR) + "/imagefiles_upright_photo.png";
    EXPECT_TRUE(savePngFile(image, out.c_str()));
}

TEST(ImageFilesLoader, OrientationEntriesAreRemovedAndTheRestIsKept) {
    ScratchFolder dir("vv-imagefiles");
    FlexImage<unsigned char> source;
    fillBlocks(source);
    const std::string path = dir / "tagged.jpg";
    ASSERT_TRUE(saveJpegFile(source, path.c_str(), 90));
    // The orientation is recorded in three places, in Exif, IPTC and XMP, each next to an
    // unrelated entry. The checks below can therefore tell removal of the orientation from loss of
    // a whole metadata block.
    editMetadata(path, [](Exiv2::Image& image) {
        image.exifData()["Exif.Image.Orientation"] = uint16_t(3);
        image.exifData()["Exif.Image.Make"] = "Maker";
        image.iptcData()["Iptc.Application2.ImageOrientation"] = "L";
        image.iptcData()["Iptc.Application2.Caption"] = "A caption";
        image.xmpData()["Xmp.tiff.Orientation"] = "3";
        image.xmpData()["Xmp.dc.title"] = "A title";
    });
    FlexImage<unsigned char> image;
    ASSERT_TRUE(load(path, image));
    MultiImageLoaderSaverMetadata* md = metadataOf(image);
    ASSERT_NE(md, nullptr);
    EXPECT_FALSE(hasExif(*md, "Exif.Image.Orientation"));
    EXPECT_TRUE(hasExif(*md, "Exif.Image.Make"));
    // Exiv2's findKey returns end() for a key that is not there, so equality here means the entry
    // is gone, and inequality in the next check means the caption survived.
    EXPECT_EQ(md->iptc.findKey(Exiv2::IptcKey("Iptc.Application2.ImageOrientation")), md->iptc.end());
    EXPECT_NE(md->iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Caption")), md->iptc.end());
    EXPECT_EQ(md->xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")), md->xmp.end());
    EXPECT_NE(md->xmp.findKey(Exiv2::XmpKey("Xmp.dc.title")), md->xmp.end());
    // Orientation 3 was applied: the stored top-left block is now bottom-right.
    EXPECT_LT(std::abs(int(pixelAt(image, 23, 15)[0]) - 230), 8);
}

TEST(ImageFilesLoader, FileNamesThatLookLikeStreamsAreReadAsFiles) {
    // "-" and "http:" are only names here: metadata comes from the file, never from standard
    // input or the network.
    ScratchFolder dir("vv-imagefiles");
    FlexImage<unsigned char> source;
    fillPattern(source, 4, 3, 3);
    // The destructor puts the working folder back even when an ASSERT leaves the test early. The
    // old folder is recorded when the object is built, so it has to be declared before the change
    // below. Being declared after the scratch folder, it is also destroyed first, and the process
    // has left that folder by the time its own destructor runs.
    struct RestoreFolder {
        std::filesystem::path previous = std::filesystem::current_path();
        ~RestoreFolder() { std::filesystem::current_path(previous); }
    } restore;
    std::filesystem::current_path(dir.path());
    // The folder "http:" holds "127.0.0.1:9/p.png": were the name taken as an address, it
    // would point at this machine's discard port, never outside.
    std::filesystem::create_directories("http:/127.0.0.1:9");
    // As a file path, a double slash counts as one separator, so the second name leads to p.png
    // inside the folders created above.
    for (const std::string path : {"-", "http://127.0.0.1:9/p.png"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(savePngFile(source, path.c_str()));
        setOrientation(path, 6);
        FlexImage<unsigned char> image;
        EXPECT_TRUE(load(path, image));
        EXPECT_EQ(image.width, 3);  // turned: the orientation was read from the file
    }
}

TEST(ImageFilesLoader, MetadataCloneIsADeepCopy) {
    const std::string withIcc = systemTestImage("icc-profile.jpeg");
    if (!std::filesystem::exists(withIcc))
        GTEST_SKIP() << "gdk-pixbuf-tests is not installed (scripts/setup.sh installs it)";
    // Declared outside the block so that the copy outlives the image and the metadata it was
    // cloned from. Anything still shared with the original would be dangling by the time it is
    // checked.
    std::unique_ptr<FlexImageMetadata> copy;
    {
        FlexImage<unsigned char> image;
        ASSERT_TRUE(load(withIcc, image));
        MultiImageLoaderSaverMetadata* md = metadataOf(image);
        ASSERT_NE(md, nullptr);
        // The whole profile: its header states its own length.
        ASSERT_GE(md->iccProfile.size(), 128u);
        // The first four bytes of an ICC header hold the profile's size, most significant byte
        // first. A profile cut short, or joined from its JPEG segments wrongly, would not match it
        // in length.
        const uint32_t declared = (uint32_t(md->iccProfile[0]) << 24) |
                                  (uint32_t(md->iccProfile[1]) << 16) |
                                  (uint32_t(md->iccProfile[2]) << 8) | md->iccProfile[3];
        EXPECT_EQ(declared, md->iccProfile.size());
        // ICC profiles carry the signature "acsp" at byte 36 of the header, which shows that the
        // data starts at the right place.
        EXPECT_EQ(0, std::memcmp(&md->iccProfile[36], "acsp", 4));

        md->exif["Exif.Image.Make"] = "First";
        md->xmp["Xmp.xmp.Label"] = "First";
        // clone hands over a new object that the caller must delete, so it goes straight into the
        // unique_ptr. The originals are changed only afterwards: a shallow copy would show
        // "Second" or a four-byte profile below.
        copy.reset(md->clone());
        md->exif["Exif.Image.Make"] = "Second";
        md->xmp["Xmp.xmp.Label"] = "Second";
        md->iccProfile.assign(4, 0);
    }  // the image deletes its own metadata here
    // The copy is held through the base type, so this cast also checks that clone kept the real
    // type and did not reduce it to the base.
    auto* c = dynamic_cast<MultiImageLoaderSaverMetadata*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->exif["Exif.Image.Make"].toString(), "First");
    EXPECT_EQ(c->xmp["Xmp.xmp.Label"].toString(), "First");
    EXPECT_GE(c->iccProfile.size(), 128u);
    EXPECT_EQ(0, std::memcmp(&c->iccProfile[36], "acsp", 4));
}

TEST(ImageFilesLoader, SixteenBitPngIsTruncatedToEightBits) {
    ScratchFolder dir("vv-imagefiles");
    const std::string rgb = dir / "deep.png";
    // The samples are chosen to separate trunc(v / 257) from similar rules. 256 gives 0 and 65280
    // gives 254, where taking the high byte would give 1 and 255. 450 is 1.75 times 257 and gives
    // 1, where rounding would give 2.
    write16BitPng(rgb, 3, 1, false, {65535, 257, 256, 450, 65280, 0, 514, 32896, 1000});
    FlexImage<unsigned char> image;
    ASSERT_TRUE(load(rgb, image));
    EXPECT_EQ(samplesOf(image), (std::vector<unsigned char>{255, 1, 0, 1, 254, 0, 2, 128, 3}));

    const std::string rgba = dir / "deep-alpha.png";
    // The samples are 64, 32, 255 and 128 times 257, so each reduces without a remainder. Alpha is
    // reduced by the same rule as the colours.
    write16BitPng(rgba, 1, 1, true, {16448, 8224, 65535, 32896});
    FlexImage<unsigned char> withAlpha(1, 1, 4);
    ASSERT_TRUE(load(rgba, withAlpha));
    EXPECT_EQ(samplesOf(withAlpha), (std::vector<unsigned char>{64, 32, 255, 128}));
}

TEST(ImageFilesLoader, TiffAlphaKindsAndDepths) {
    ScratchFolder dir("vv-imagefiles");
    // Associated alpha: the colour is divided by it when alpha is written, kept otherwise.
    const std::string assoc = dir / "assoc.tif";
    // The first pixel divides to 64 * 255 / 128 = 127.5 and 32 * 255 / 128 = 63.75, expected as
    // 127 and 63, so the result is cut off, not rounded. The second pixel has alpha 0, where no
    // division is possible, and must stay all zero.
    writeTiff(assoc, 8, EXTRASAMPLE_ASSOCALPHA, {64, 32, 0, 128, 0, 0, 0, 0});
    FlexImage<unsigned char> rgba(2, 1, 4);
    ASSERT_TRUE(load(assoc, rgba));
    EXPECT_EQ(samplesOf(rgba), (std::vector<unsigned char>{127, 63, 0, 128, 0, 0, 0, 0}));
    // With three channels the premultiplied colours are taken over as stored, which is the picture
    // drawn over black. The alpha sample is dropped.
    FlexImage<unsigned char> rgb(2, 1, 3);
    ASSERT_TRUE(load(assoc, rgb));
    EXPECT_EQ(samplesOf(rgb), (std::vector<unsigned char>{64, 32, 0, 0, 0, 0}));

    // Unassociated alpha is copied as it is.
    const std::string unassoc = dir / "unassoc.tif";
    writeTiff(unassoc, 8, EXTRASAMPLE_UNASSALPHA, {64, 32, 0, 128});
    FlexImage<unsigned char> straight(1, 1, 4);
    ASSERT_TRUE(load(unassoc, straight));
    EXPECT_EQ(samplesOf(straight), (std::vector<unsigned char>{64, 32, 0, 128}));

    // 16 bits: trunc(v / 257) like PNG.
    const std::string deep = dir / "deep.tif";
    // Alpha is 1 here, so any multiplying or dividing by it would change the colours drastically.
    // Only the reduction to 8 bits may show: 450 becomes 1 and 65280 becomes 254.
    writeTiff(deep, 16, EXTRASAMPLE_UNASSALPHA, {65535, 450, 65280, 257});
    FlexImage<unsigned char> reduced(1, 1, 4);
    ASSERT_TRUE(load(deep, reduced));
    EXPECT_EQ(samplesOf(reduced), (std::vector<unsigned char>{255, 1, 254, 1}));
}

TEST(ImageFilesLoader, StraightAlphaIntoThreeChannelsIsDrawnOverBlack) {
    // A picture with straight alpha loaded without an alpha channel (a photo) shows as drawn over
    // black, as a premultiplied bitmap holds it; with an alpha channel it keeps its samples.
    ScratchFolder dir("vv-imagefiles");
    FlexImage<unsigned char> source(4, 1, 4);
    // Four cases of colour times alpha over 255: 200 at alpha 128 gives 100.4, so 100; alpha 0
    // gives black whatever the colour; alpha 255 changes nothing; at alpha 1 the colours 255, 1
    // and 254 give 1, 0 and 1. The last value shows that the product is rounded to nearest, since
    // 254 / 255 cut off would be 0.
    const unsigned char pixels[16] = {200, 100, 50, 128, 10, 20, 30, 0, 255, 255, 255, 255, 255, 1, 254, 1};
    std::memcpy(source.data, pixels, sizeof pixels);
    const std::string png = dir / "straight.png";
    ASSERT_TRUE(savePngFile(source, png.c_str()));
    const std::string tif = dir / "straight.tif";
    writeTiff(tif, 8, EXTRASAMPLE_UNASSALPHA, std::vector<uint16_t>(pixels, pixels + 16));
    // The same pixels arrive through two decoders, and the expected samples do not depend on which
    // one read them.
    for (const std::string& path : {png, tif}) {
        SCOPED_TRACE(path);
        FlexImage<unsigned char> photo;
        ASSERT_TRUE(load(path, photo));
        EXPECT_EQ(photo.channels, 3);
        EXPECT_EQ(samplesOf(photo),
                  (std::vector<unsigned char>{100, 50, 25, 0, 0, 0, 255, 255, 255, 1, 0, 1}));
        FlexImage<unsigned char> withAlpha(4, 1, 4);
        ASSERT_TRUE(load(path, withAlpha));
        EXPECT_EQ(samplesOf(withAlpha), std::vector<unsigned char>(pixels, pixels + 16));
    }
}

TEST(ImageFilesLoader, TiffOrientationIsAppliedOnce) {
    // libtiff's RGBA reader could turn the picture itself; the loader turns it exactly once.
    ScratchFolder dir("vv-imagefiles");
    // The two kinds of file take different routes through libtiff, as described at
    // writeOrientedTiff. Orientation 3 is a half turn, so applying it twice would look the same as
    // not applying it at all; 6 and 7 also swap the axes.
    for (bool palette : {false, true})
        for (uint16_t o : {uint16_t(1), uint16_t(3), uint16_t(6), uint16_t(7)}) {
            SCOPED_TRACE(std::string(palette ? "palette" : "rgb") + " orientation " + std::to_string(o));
            const std::string path = dir / "o.tif";
            writeOrientedTiff(path, palette, o);
            FlexImage<unsigned char> image;
            ASSERT_TRUE(load(path, image));
            const bool turned = o >= 5;
            ASSERT_EQ(image.width, turned ? 2 : 3);
            ASSERT_EQ(image.height, turned ? 3 : 2);
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) {
                    int sx, sy;
                    // The stored position gives the expected colour directly, because red encodes
                    // the column and green the row. With orientation 6, the upright pixel (0, 0)
                    // is the stored pixel (0, 1), so red must be 1 and green 101.
                    storedPosition(o, x, y, 3, 2, sx, sy);
                    EXPECT_EQ(pixelAt(image, x, y)[0], 40 * sx + 1) << x << "," << y;
                    EXPECT_EQ(pixelAt(image, x, y)[1], 100 * sy + 1) << x << "," << y;
                }
        }
}

TEST(ImageFilesLoader, GreyAndPaletteFilesBecomeRgb) {
    ScratchFolder dir("vv-imagefiles");
    const std::string grey = dir / "grey.png";
    const std::string palette = dir / "palette.png";
    writeSmallPng(grey, PNG_COLOR_TYPE_GRAY);
    writeSmallPng(palette, PNG_COLOR_TYPE_PALETTE);
    // A default image comes back with three channels, so the one grey level is repeated in each of
    // them and a palette index is replaced by its colour.
    FlexImage<unsigned char> g;
    ASSERT_TRUE(load(grey, g));
    EXPECT_EQ(samplesOf(g), (std::vector<unsigned char>{30, 30, 30, 220, 220, 220}));
    FlexImage<unsigned char> p;
    ASSERT_TRUE(load(palette, p));
    EXPECT_EQ(samplesOf(p), (std::vector<unsigned char>{250, 10, 20, 5, 6, 7}));
}

TEST(ImageFilesLoader, CmykJpegBecomesRgb) {
    ScratchFolder dir("vv-imagefiles");
    struct Case {
        unsigned char cmyk[4];  // as stored, inverted
        unsigned char rgb[3];
    };
    // With inverted components the conversion is a product: each of red, green and blue is its own
    // component times black, divided by 255. Black at 128 therefore gives 255 * 128 / 255 = 128,
    // and magenta at 0 takes out green alone.
    const Case cases[] = {
        {{255, 0, 255, 255}, {255, 0, 255}},  // full magenta ink: magenta
        {{255, 255, 255, 255}, {255, 255, 255}},  // no ink: white
        {{255, 255, 255, 0}, {0, 0, 0}},  // full black
        {{255, 255, 255, 128}, {128, 128, 128}},  // half black
    };
    for (const Case& c : cases) {
        const std::string path = dir / "cmyk.jpg";
        writeCmykJpeg(path, c.cmyk);
        FlexImage<unsigned char> image;
        ASSERT_TRUE(load(path, image));
        ASSERT_EQ(image.channels, 3);
        // One pixel near the middle stands for the flat picture, and the tolerance of 4 allows for
        // JPEG loss.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(pixelAt(image, 8, 8)[i], c.rgb[i], 4) << i;
    }
}

TEST(ImageFilesLoader, BadFilesAreRefusedAndTheImageIsUntouched) {
    ScratchFolder dir("vv-imagefiles");
    FlexImage<unsigned char> good;
    fillBlocks(good);
    const std::string jpeg = dir / "good.jpg";
    const std::string png = dir / "good.png";
    ASSERT_TRUE(saveJpegFile(good, jpeg.c_str(), 90));
    ASSERT_TRUE(savePngFile(good, png.c_str()));
    const std::vector<unsigned char> jpegBytes = readBytes(jpeg);
    const std::vector<unsigned char> pngBytes = readBytes(png);

    std::vector<std::string> bad;
    // Each entry becomes a file in the scratch folder and its path joins the list, so the loop at
    // the end treats made files, missing ones and installed samples alike.
    auto add = [&](const std::string& name, const std::vector<unsigned char>& bytes) {
        bad.push_back(dir / name);
        writeBytes(bad.back(), bytes);
    };
    // The cut leaves the headers whole and ends inside the data. libjpeg only warns about an early
    // end and fills in the rest, so refusing this file depends on the loader treating that as a
    // failure.
    add("truncated.jpg", std::vector<unsigned char>(jpegBytes.begin(), jpegBytes.begin() + jpegBytes.size() / 2));
    add("truncated.png", std::vector<unsigned char>(pngBytes.begin(), pngBytes.begin() + pngBytes.size() / 2));
    add("empty.jpg", {});
    const char text[] = "This is a text file, not a picture.\n";
    // The size of the array counts the closing zero, which is left out so that the file holds just
    // the text.
    add("text.jpg", std::vector<unsigned char>(text, text + sizeof text - 1));
    // Eight bytes are the complete PNG signature, so this file passes a check of its type and has
    // to be refused for what is absent after it.
    add("signature-only.png", std::vector<unsigned char>(pngBytes.begin(), pngBytes.begin() + 8));

    // Headers claiming 64250 x 64250 pixels, with a few bytes of data behind them.
    std::vector<unsigned char> hugeJpeg = jpegBytes;
    // The search starts after the two-byte start marker, and the bound on i + 8 keeps the size
    // bytes patched below inside the vector.
    for (std::size_t i = 2; i + 8 < hugeJpeg.size(); ++i)
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {  // SOF0: length, precision, h, w
            // From the marker at i, the length takes bytes i + 2 and i + 3, the precision i + 4,
            // the height i + 5 and i + 6, and the width i + 7 and i + 8. 0xFAFA is 64250, which is
            // within what libjpeg accepts as a dimension. At three bytes a pixel the picture would
            // need over 12 GB.
            hugeJpeg[i + 5] = hugeJpeg[i + 7] = 0xFA;
            hugeJpeg[i + 6] = hugeJpeg[i + 8] = 0xFA;
            break;
        }
    add("huge.jpg", hugeJpeg);
    std::vector<unsigned char> hugePng = pngBytes;
    // The width sits at byte 16, after the 8-byte signature and the 4-byte length and type of the
    // first chunk. The height follows at 20.
    putBigEndian32(&hugePng[16], 64250);
    putBigEndian32(&hugePng[20], 64250);
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from byte 12, and is
    // stored right after them at 29. It is computed after the new size is in place, so that the
    // file is not refused merely for a wrong checksum.
    putBigEndian32(&hugePng[29], crc32(&hugePng[12], 17));
    add("huge.png", hugePng);

    bad.push_back(dir / "missing.jpg");
    bad.push_back(dir.path());  // a folder
    // Damaged files from Debian's image-library tests, of the kinds read here.
    for (const char* name : {"premature-end.jpg", "bug775218.jpg", "test-images/fail/CVE-2017-2862.jpg",
                             "test-images/fail/bug780269.tif",
                             "test-images/fail/bug784903-overflow-dimensions.tiff",
                             "test-images/fail/bug793470-crasher.png", "test-images/fail/invalid.1.png",
                             "test-images/fail/invalid.2.png", "test-images/fail/invalid.3.png",
                             "test-images/fail/invalid.4.png"})
        if (std::filesystem::exists(systemTestImage(name)))
            bad.push_back(systemTestImage(name));

    for (const std::string& path : bad) {
        SCOPED_TRACE(path);
        FlexImage<unsigned char> image;
        fillPattern(image, 6, 5, 4);
        // The image takes ownership of this object. It is there so that a failed load can be
        // caught deleting or replacing existing metadata.
        image.metadata = new MultiImageLoaderSaverMetadata();
        FlexImageMetadata* metadata = image.metadata;
        // Keeping the address as well as the samples shows that a failed load did not swap in a
        // new buffer with equal contents.
        unsigned char* buffer = image.data;
        const std::vector<unsigned char> before = samplesOf(image);
        EXPECT_FALSE(load(path, image));
        EXPECT_EQ(image.data, buffer);
        EXPECT_EQ(image.width, 6);
        EXPECT_EQ(image.height, 5);
        EXPECT_EQ(image.channels, 4);
        EXPECT_EQ(samplesOf(image), before);
        EXPECT_EQ(image.metadata, metadata);
    }
}

TEST(ImageFilesLoader, RandomlyDamagedFilesDoNotCrash) {
    const std::filesystem::path folder = systemTestImage("test-images/randomly-modified");
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "gdk-pixbuf-tests is not installed (scripts/setup.sh installs it)";
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        FlexImage<unsigned char> image;
        fillPattern(image, 3, 3, 4);
        const std::vector<unsigned char> before = samplesOf(image);
        // Either outcome is accepted for a damaged file. A success must give a real size and a
        // failure must leave the samples as they were, so the test holds whichever files the
        // decoders can still read.
        if (load(entry.path().string(), image)) {
            ++loaded;
            EXPECT_GT(image.width, 0);
        } else {
            EXPECT_EQ(samplesOf(image), before) << entry.path();
        }
    }
    EXPECT_GT(loaded, 0);  // some of them are still readable
}

TEST(ImageFilesLoader, LoadImageFileUsesTheProgramWideLoader) {
    ImageLoaderSaver* previous = globalImageLoader;
    // The loader pointer is global, so the test clears it to reach the path without a loader, and
    // puts the earlier value back at the end.
    globalImageLoader = nullptr;
    {
        // No loader: opaque red at the image's own size, false.
        FlexImage<unsigned char> square(10, 10, 4);
        // The fill value 9 occurs nowhere in opaque red, so a pixel that was not painted would be
        // noticed.
        std::memset(square.data, 9, square.sampleCount());
        EXPECT_FALSE(loadImageFile(square, "/nonexistent.png"));
        ASSERT_EQ(square.width, 10);
        for (std::size_t i = 0; i < 100; ++i)
            EXPECT_EQ(0, std::memcmp(square.data + i * 4, "\xFF\x00\x00\xFF", 4));
        FlexImage<unsigned char> one(3, 3, 1);
        std::memset(one.data, 9, one.sampleCount());
        EXPECT_FALSE(loadImageFile(one, "/nonexistent.png"));
        // A one-channel image is not painted red: its nine samples must all keep the value 9,
        // although the call still returns false.
        EXPECT_EQ(samplesOf(one), std::vector<unsigned char>(9, 9));
    }
    ScratchFolder dir("vv-imagefiles");
    FlexImage<unsigned char> source;
    fillPattern(source, 4, 4, 3);
    const std::string path = dir / "x.png";
    ASSERT_TRUE(savePngFile(source, path.c_str()));
    MultiImageLoaderSaver loader;
    // The global only points to the local loader, so it has to be set back before that loader goes
    // out of scope.
    globalImageLoader = &loader;
    // The image keeps its four channels although the file has three, while its size changes from
    // 10 x 10 to the file's 4 x 4.
    FlexImage<unsigned char> image(10, 10, 4);
    EXPECT_TRUE(loadImageFile(image, path.c_str()));
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.channels, 4);
    EXPECT_FALSE(loadImageFile(image, (dir / "missing.png").c_str()));
    globalImageLoader = previous;
}

TEST(ImageFilesLoader, ThreadsLoadAtTheSameTime) {
    ScratchFolder dir("vv-imagefiles");
    FlexImage<unsigned char> source;
    fillBlocks(source);
    const std::string path = dir / "shared.jpg";
    ASSERT_TRUE(saveJpegFile(source, path.c_str(), 90));
    // The orientation and the XMP title make each load turn the pixels and parse metadata as well
    // as decode, so those steps run side by side in the threads too.
    editMetadata(path, [](Exiv2::Image& image) {
        image.exifData()["Exif.Image.Orientation"] = uint16_t(6);
        image.xmpData()["Xmp.dc.title"] = "Shared";
    });
    // One load made before the threads start gives the samples that the parallel loads must
    // reproduce exactly.
    FlexImage<unsigned char> expected;
    ASSERT_TRUE(load(path, expected));
    const std::vector<unsigned char> want = samplesOf(expected);
    // Each thread writes only its own element, which needs no lock with int. A vector of bool
    // would pack several flags into one word and make those writes collide.
    std::vector<int> ok(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // The thread number t is captured by value because the loop variable changes while
            // threads are starting; everything else is shared by reference and only read, apart
            // from ok. A load counts only if it succeeds, matches the samples and has metadata, so
            // a perfect thread reaches 20.
            for (int i = 0; i < 20; ++i) {
                FlexImage<unsigned char> image;
                ok[t] += load(path, image) && samplesOf(image) == want && metadataOf(image) != nullptr;
            }
        });
    // The counts may be read only after all threads have been joined, which also keeps the
    // captured locals alive for as long as a thread uses them.
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(ok[t], 20);
}

// The loader hands a decoded buffer that needs no turning or conversion to the image as it
// stands; every other load writes the decoded bitmap into the image. Both must give what the
// three steps apart give (decode, metadata for the orientation, write), on every kind of target
// image: pixels, size, channels, and whether the image's own buffer of the right size is kept.
TEST(ImageFilesLoader, LoadEqualsTheDecodedBitmapWrittenIntoTheImage) {
    ScratchFolder dir("vv-imagefiles");
    FlexImage<unsigned char> pattern, patternAlpha;
    fillPattern(pattern, 37, 23, 3);  // odd sizes: the last chroma block of a JPEG is partial
    fillPattern(patternAlpha, 9, 4, 4);
    std::vector<std::string> files;
    // Orientation 0 leaves the file without the tag, which differs from writing orientation 1:
    // "plain.jpg" covers absent metadata and "upright.jpg" a tag that asks for no turn.
    auto jpeg = [&](const std::string& name, int orientation) {
        files.push_back(dir / name);
        ASSERT_TRUE(saveJpegFile(pattern, files.back().c_str(), 85));
        if (orientation != 0) setOrientation(files.back(), orientation);
    };
    jpeg("plain.jpg", 0);
    jpeg("upright.jpg", 1);
    jpeg("turned.jpg", 6);
    jpeg("mirrored.jpg", 2);
    jpeg("unknown-orientation.jpg", 9);  // left as stored
    files.push_back(dir / "cmyk.jpg");
    const unsigned char ink[4] = {200, 90, 255, 180};
    writeCmykJpeg(files.back(), ink);
    files.push_back(dir / "rgb.png");
    ASSERT_TRUE(savePngFile(pattern, files.back().c_str()));
    files.push_back(dir / "rgba.png");
    ASSERT_TRUE(savePngFile(patternAlpha, files.back().c_str()));
    files.push_back(dir / "grey.png");
    writeSmallPng(files.back(), PNG_COLOR_TYPE_GRAY);
    files.push_back(dir / "sixteen.png");
    write16BitPng(files.back(), 2, 1, false, {0, 450, 65280, 65535, 257, 1000});

    // Target images, given the size of the upright picture and a buffer that outlives them.
    struct Target {
        const char* name;
        // The target is built by a function because each one is needed twice in the same state,
        // once for the expected result and once for the loader. The vector lets a target lend
        // memory that the image does not own.
        std::function<void(FlexImage<unsigned char>&, int w, int h, std::vector<unsigned char>&)> make;
    };
    const Target targets[] = {
        {"new", [](FlexImage<unsigned char>&, int, int, std::vector<unsigned char>&) {}},
        {"other size", [](FlexImage<unsigned char>& im, int, int, std::vector<unsigned char>&) {
             fillPattern(im, 2, 2, 3);
             im.metadata = new MultiImageLoaderSaverMetadata();
         }},
        {"same size", [](FlexImage<unsigned char>& im, int w, int h, std::vector<unsigned char>&) {
             fillPattern(im, w, h, 3);
         }},
        {"borrowed buffer", [](FlexImage<unsigned char>& im, int w, int h, std::vector<unsigned char>& store) {
             store.assign(std::size_t(w) * h * 3, 77);
             im.data = store.data();
             // This marks the memory as belonging to the vector. At three channels and the exact
             // final size, the buffer can be written in place, which is the case the buffer checks
             // below look at.
             im.ownsData = false;
             im.width = w;
             im.height = h;
             im.channels = 3;
         }},
        {"four channels", [](FlexImage<unsigned char>& im, int, int, std::vector<unsigned char>&) {
             fillPattern(im, 1, 1, 4);
         }},
        {"one channel", [](FlexImage<unsigned char>& im, int, int, std::vector<unsigned char>&) {
             im.resize(1, 1, 1);
         }},
    };

    for (const std::string& path : files) {
        // Each file is decoded once and the bitmap is reused for every target, so writing it into
        // an image must not change it.
        DecodedBitmap bitmap;
        ASSERT_TRUE(decodeImageFile(path.c_str(), bitmap)) << path;
        // Starts as 1 so that a file that states no orientation counts as upright.
        int orientation = 1;
        // Only the orientation is wanted here. The returned metadata belongs to the caller and is
        // deleted at once; deleting null would do nothing.
        delete readImageMetadata(path.c_str(), &orientation);
        // The upper bound matters for the file tagged 9, which is left as stored and must not have
        // its width and height swapped.
        const bool turned = orientation >= 5 && orientation <= 8;
        const int w = turned ? bitmap.height : bitmap.width;
        const int h = turned ? bitmap.width : bitmap.height;
        for (const Target& t : targets) {
            SCOPED_TRACE(path + ", target " + t.name);
            // The stores are declared before the images so that they are destroyed after them, and
            // a borrowed buffer outlives the image pointing to it.
            std::vector<unsigned char> expectedStore, loadedStore;
            FlexImage<unsigned char> expected, loaded;
            t.make(expected, w, h, expectedStore);
            t.make(loaded, w, h, loadedStore);
            // The addresses are noted before the writes, since afterwards there is no other way to
            // see whether an image kept its buffer or got a new one.
            const unsigned char* expectedBuffer = expected.data;
            const unsigned char* loadedBuffer = loaded.data;
            ASSERT_TRUE(writeDecodedBitmap(bitmap, orientation, expected));
            ASSERT_TRUE(load(path, loaded));
            EXPECT_EQ(loaded.width, expected.width);
            EXPECT_EQ(loaded.height, expected.height);
            EXPECT_EQ(loaded.channels, expected.channels);
            EXPECT_EQ(loaded.ownsData, expected.ownsData);
            // The two images have different buffers, so addresses cannot be compared across them.
            // What must agree is the behaviour: either both kept the buffer they started with or
            // both replaced it.
            EXPECT_EQ(loaded.data == loadedBuffer, expected.data == expectedBuffer);
            EXPECT_EQ(samplesOf(loaded), samplesOf(expected));
            if (!expected.ownsData) {
                // Written in place, and the borrowed buffer is still not the image's to free.
                expected.data = nullptr;
                loaded.data = nullptr;
            }
        }
    }
}
