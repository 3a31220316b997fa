// Pictures whose compressed data is damaged, and special files named like pictures or styles.
// Broken entropy-coded data is refused like a cut file, with the decoder's warning; a harmless
// warning still opens the picture; a JPEG-compressed TIFF whose data ends early is refused; and a
// FIFO never holds the reading thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include "engine/ImageWriter.h"
#include "engine/StyleDocument.h"
#include "imagefiles_helpers.h"
#include "testsupport/Compare.h"

using imagefiles_test::ScratchFolder;

namespace {

using testsupport::readFile;
using testsupport::samePixels;
using testsupport::writeFile;

// A JPEG-compressed RGB TIFF of the picture in one strip.
void writeJpegTiff(const std::string& path, const FlexImage<unsigned char>& image) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(image.height));
    for (int y = 0; y < image.height; y++)
        ASSERT_GE(TIFFWriteScanline(tif, image.data + std::size_t(y) * image.width * 3, uint32_t(y), 0), 0);
    TIFFClose(tif);
}

// The file with the byte count of its one strip (little-endian classic TIFF) set to count.
std::string withStripByteCount(const std::string& file, uint32_t count) {
    std::string bytes = file;
    uint32_t ifd;
    std::memcpy(&ifd, bytes.data() + 4, 4);
    uint16_t entries;
    std::memcpy(&entries, bytes.data() + ifd, 2);
    for (uint16_t i = 0; i < entries; i++) {
        const std::size_t at = ifd + 2 + 12u * i;
        uint16_t tag;
        std::memcpy(&tag, bytes.data() + at, 2);
        if (tag == TIFFTAG_STRIPBYTECOUNTS) std::memcpy(&bytes[at + 8], &count, 4);
    }
    return bytes;
}

uint32_t stripByteCount(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    const uint32_t n = counts != nullptr ? uint32_t(counts[0]) : 0;
    TIFFClose(tif);
    return n;
}

}  // namespace

TEST(DamagedPictures, BrokenEntropyCodesAreRefusedAndHarmlessWarningsOpen) {
    ScratchFolder dir("vv-imagefiles");
    MultiImageLoaderSaver loader;
    FlexImage<unsigned char> picture;
    testsupport::fillNoise(picture, 256, 192, 3, 7);  // noise: long entropy-coded data, every block different
    const std::string good = dir / "good.jpg";
    ASSERT_TRUE(saveJpegFile(picture, good.c_str(), 90));
    const std::string bytes = readFile(good);
    FlexImage<unsigned char> reference;
    ASSERT_TRUE(loader.load(GrowString(good.c_str()), reference));
    EXPECT_EQ(lastDecodeWarning(), "");

    // All-ones bits ("FF 00" is a stuffed FF) make no Huffman code. The decoder checks its codes
    // where the data is near its end; earlier it takes a fast path that does not look.
    std::string huffman = bytes;
    huffman.replace(huffman.size() - 2 - 300, 16, std::string("\xFF\x00", 2) + std::string("\xFF\x00", 2) +
                                                     std::string("\xFF\x00", 2) + std::string("\xFF\x00", 2) +
                                                     std::string("\xFF\x00", 2) + std::string("\xFF\x00", 2) +
                                                     std::string("\xFF\x00", 2) + std::string("\xFF\x00", 2));
    // A JFIF header of a revision the decoder does not know: it warns and decodes the same picture.
    std::string revision = bytes;
    const std::size_t jfif = revision.find(std::string("JFIF\0", 5));
    ASSERT_NE(jfif, std::string::npos);
    revision[jfif + 5] = 2;
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
        const char* warning;
    };
    const Case cases[] = {
        {"huffman.jpg", huffman, false, "Corrupt JPEG data: bad Huffman code"},
        {"cut.jpg", bytes.substr(0, bytes.size() * 2 / 3), false, "Premature end of JPEG file"},
        {"revision.jpg", revision, true, "Warning: unknown JFIF revision number 2.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / c.name, c.bytes);
        FlexImage<unsigned char> image(5, 5, 3);
        EXPECT_EQ(loader.load(GrowString((dir / c.name).c_str()), image), c.opens);
        EXPECT_EQ(lastDecodeWarning(), c.warning);
        if (c.opens)
            EXPECT_TRUE(samePixels(image, reference));
        else
            EXPECT_EQ(image.width, 5);  // untouched
    }
}

TEST(DamagedPictures, AJpegCompressedTiffWhoseDataEndsEarlyIsRefused) {
    ScratchFolder dir("vv-imagefiles");
    MultiImageLoaderSaver loader;
    FlexImage<unsigned char> picture;
    testsupport::fillNoise(picture, 200, 150, 3, 7);  // noise: long entropy-coded data, every block different
    const std::string whole = dir / "whole.tif";
    writeJpegTiff(whole, picture);
    FlexImage<unsigned char> image;
    ASSERT_TRUE(loader.load(GrowString(whole.c_str()), image));
    EXPECT_EQ(image.width, 200);
    const uint32_t count = stripByteCount(whole);
    ASSERT_GT(count, 1000u);
    for (uint32_t kept : {count / 2, count - 200}) {
        SCOPED_TRACE(kept);
        const std::string cut = dir / "cut.tif";
        writeFile(cut, withStripByteCount(readFile(whole), kept));
        FlexImage<unsigned char> refused(5, 5, 3);
        EXPECT_FALSE(loader.load(GrowString(cut.c_str()), refused));
        EXPECT_EQ(refused.width, 5);
        EXPECT_NE(lastDecodeWarning().find("JPEG"), std::string::npos) << lastDecodeWarning();
    }
}

// A FIFO named like a picture or a style is refused at once: reading one would wait for a writer
// that never comes.
TEST(DamagedPictures, AFifoNamedLikeAPictureOrAStyleIsRefusedWithoutWaiting) {
    ScratchFolder dir("vv-imagefiles");
    for (const char* name : {"photo.jpg", "photo.png", "photo.tif", "style.pvf"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        auto reading = std::async(std::launch::async, [&] {
            MultiImageLoaderSaver loader;
            FlexImage<unsigned char> image;
            int orientation = 0;
            bool read = loader.load(GrowString(path.c_str()), image);
            MultiImageLoaderSaverMetadata* md = readImageMetadata(path.c_str(), &orientation);
            read = read || md != nullptr;
            delete md;
            GrowArray<ImageMod*> mods;
            GrowArray<ImageMod*> none;
            read = read || readStyleFile(GrowString(path.c_str()), mods, none);
            deleteModList(mods);
            return read;
        });
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the stuck reader go before failing.
            int fd = open(path.c_str(), O_WRONLY);
            if (fd >= 0) close(fd);
            FAIL() << "reading the FIFO waited";
        }
        EXPECT_FALSE(reading.get());
    }
}
