// Hostile image files: EXIF blocks with huge, looping or broken entries, headers claiming
// enormous or overflowing sizes, and files cut short at every point. Each one either loads the
// picture it really holds or is refused with the image left exactly as it was.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>
#include <tuple>
#include <string>
#include <vector>

#include "engine/FlexImage.h"
#include "engine/GrowString.h"
#include "engine/MultiImageLoaderSaver.h"
#include "fuzz/SeedFiles.h"

namespace {

using seedfiles::Bytes;
using seedfiles::TiffBlock;

// Everything a test can ask about one load, copied out so that it outlives the image and the
// temporary file. The size, channels and samples are filled in on refusal too, when they describe
// whatever the image then holds, so check loaded before reading them as the file's picture.
struct Outcome {
    bool loaded = false;
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> samples;
    bool untouched = false;  // on refusal: size, buffer, samples and metadata as before
};

// Loads the bytes through the program's loader into a 4-channel image that holds a picture.
Outcome loadBytes(const Bytes& bytes, const char* suffix = ".img") {
    // The loader takes a path, so the bytes go through a real file. The default suffix names no
    // picture format, so a case that loads with it shows that the format was recognised from the
    // content.
    seedfiles::TempPath path(suffix);
    EXPECT_TRUE(seedfiles::writeFile(path.str(), bytes));
    FlexImage<unsigned char> image(5, 3, 4);
    // 7 is odd, so the 60 samples (5 x 3 x 4) all get different values, and none of them is 0: a
    // cleared, shifted or overwritten sample cannot go unnoticed.
    for (std::size_t k = 0; k < image.sampleCount(); ++k) image.data[k] = static_cast<unsigned char>(k * 7 + 1);
    const std::vector<unsigned char> before(image.data, image.data + image.sampleCount());
    FlexImageMetadata* metadata = new MultiImageLoaderSaverMetadata();
    image.metadata = metadata;
    // The address is kept as well as the contents, so a buffer replaced by an equal copy still
    // counts as a change. After a successful load this pointer may be stale; it is only compared,
    // never read through.
    unsigned char* buffer = image.data;
    MultiImageLoaderSaver loader;
    Outcome out;
    out.loaded = loader.load(GrowString(path.c_str()), image);
    out.width = image.width;
    out.height = image.height;
    out.channels = image.channels;
    out.samples.assign(image.data, image.data + image.sampleCount());
    // Metadata is compared by pointer, so this notices a replaced object but not a change inside
    // the same one.
    out.untouched = image.data == buffer && image.width == 5 && image.height == 3 &&
                    image.channels == 4 && out.samples == before && image.metadata == metadata;
    return out;
}

// An EXIF block of one directory holding the entries given, then the bytes after it.
Bytes exifBlock(const std::vector<std::array<uint32_t, 4>>& entries, uint32_t next,
                const Bytes& tail = {}) {
    // The directory starts at offset 8, right after the TIFF header, and offsets inside the block
    // count from that header. The cases below depend on this layout when they write offsets by
    // hand.
    TiffBlock t;
    t.u16(static_cast<unsigned>(entries.size()));
    // The four numbers are tag, type, count and value, where the value is an offset if the data
    // needs more than four bytes. They go in unchecked, which is what lets a case describe an
    // impossible entry.
    for (const auto& e : entries) t.entry(e[0], e[1], e[2], e[3]);
    t.u32(next);
    // With n entries the tail lands at 8 + 2 + 12n + 4: offset 26 after one entry, 38 after two.
    // Adding an entry to a case therefore means moving every offset that points into its tail.
    t.bytes.insert(t.bytes.end(), tail.begin(), tail.end());
    return t.bytes;
}

// A chain of n directories, each naming the next; the last names the first again.
Bytes longDirectoryChain(int n) {
    TiffBlock t;
    for (int i = 0; i < n; ++i) {
        // Each directory takes 18 bytes: a 2-byte count, one 12-byte entry and a 4-byte link. The
        // first is at 8, the second at 26, and with n = 2000 the last is at 35990. The block is
        // then 36008 bytes, still within the 64 KB a JPEG segment can hold.
        const uint32_t here = 8 + uint32_t(i) * 18;
        t.u16(1);
        // Orientation 1 means as stored, so the picture must keep its width however far the chain
        // is followed.
        t.entry(0x0112, 3, 1, 1);
        t.u32(i + 1 < n ? here + 18 : 8);
    }
    return t.bytes;
}

// Sets a tag of the first directory of a little-endian TIFF file to a LONG value.
void setTiffLong(Bytes& tiff, unsigned tag, uint32_t value) {
    auto u16 = [&](std::size_t at) { return unsigned(tiff[at] | (tiff[at + 1] << 8)); };
    // The header's bytes 4 to 7 hold the first directory's offset. The top byte is widened before
    // the shift because a value of 0x80 or more shifted by 24 would not fit an int.
    std::size_t ifd = tiff[4] | (tiff[5] << 8) | (tiff[6] << 16) | (std::size_t(tiff[7]) << 24);
    const unsigned count = u16(ifd);
    for (unsigned i = 0; i < count; ++i) {
        // Entries follow the 2-byte count, 12 bytes each: tag at 0, type at 2, count at 4, value
        // at 8.
        const std::size_t e = ifd + 2 + 12 * i;
        if (u16(e) != tag) continue;
        // The type is rewritten along with the value because a size may be stored as a SHORT,
        // which could not hold 65537.
        tiff[e + 2] = 4;  // LONG
        tiff[e + 3] = 0;
        // Together with the next line this leaves the count as 1, 0, 0, 0, a little-endian 1. A
        // single LONG fits in the entry itself, so no offset is involved.
        for (int b = 0; b < 4; ++b) tiff[e + 4 + b] = 1;
        tiff[e + 5] = tiff[e + 6] = tiff[e + 7] = 0;
        for (int b = 0; b < 4; ++b) tiff[e + 8 + b] = static_cast<unsigned char>(value >> (8 * b));
        return;
    }
    // Without this failure a missing tag would leave the file unaltered, and the caller would be
    // testing a sound picture.
    ADD_FAILURE() << "tag " << tag << " not found";
}

}  // namespace

TEST(HostileImages, BrokenExifNeverCostsThePicture) {
    // The picture data is sound; only the metadata is hostile. The picture must load, upright
    // or as stored, and nothing may hang or read out of bounds.
    const Bytes jpeg = seedfiles::makeJpeg(19, 13, 3, false);
    // The same JPEG without EXIF is the reference for every case. Its sides differ, so a quarter
    // turn shows up as 13 x 19.
    const Outcome plain = loadBytes(jpeg, ".jpg");
    ASSERT_TRUE(plain.loaded);
    ASSERT_EQ(plain.width, 19);

    struct Case {
        const char* name;
        Bytes exif;
        // 0 is for blocks where a reader may fairly either use the orientation it met or drop the
        // damaged block.
        int expectWidth;  // 19 as stored, 13 turned, 0 either
    };
    // A RATIONAL takes 8 bytes, so the last field of such an entry is an offset and not the value.
    const uint32_t LONG = 4, SHORT = 3, RATIONAL = 5, UNDEFINED = 7;
    // Hand-written tails are little-endian directories. In the GPS case 0x8769 leads to offset 38,
    // where the tail's one entry, 0xA005, leads back to 8. The maker note's directory sits at 26
    // and gives a count of 0x80000000, or 2^31 bytes. In the 4 G case 0xFFFFFFFF longs of 4 bytes
    // wrap to 0xFFFFFFFC in 32 bits, so a size check done in 32 bits sees the wrong number.
    const std::vector<Case> cases = {
        {"orientation 6 (sanity)", exifBlock({{0x0112, SHORT, 1, 6}}, 0), 13},
        {"first directory names itself as the next", exifBlock({{0x0112, SHORT, 1, 6}}, 8), 0},
        {"EXIF sub-directory pointing back at the first",
         exifBlock({{0x0112, SHORT, 1, 6}, {0x8769, LONG, 1, 8}}, 0), 0},
        {"GPS and interoperability directories pointing at each other",
         exifBlock({{0x8769, LONG, 1, 38}, {0x8825, LONG, 1, 8}}, 0,
                   {1, 0, 0x05, 0xA0, 4, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}),
         19},
        {"a chain of 2000 directories that loops", longDirectoryChain(2000), 19},
        {"entry of 4 G longs far beyond the block",
         exifBlock({{0x0112, SHORT, 1, 6}, {0x0111, LONG, 0xFFFFFFFFu, 0x7FFFFFF0u}}, 0), 0},
        {"maker note of 2 GB", exifBlock({{0x8769, LONG, 1, 26}}, 0,
                                         {1, 0, 0x7C, 0x92, UNDEFINED, 0, 0, 0, 0, 0x80, 0, 0, 0, 0,
                                          0, 0, 0, 0}),
         19},
        {"directory claiming 65535 entries", [] {
             // Only one entry follows, so the block ends after 22 bytes, while 65535 entries would
             // need 786420. There is no link to a next directory either.
             TiffBlock t;
             t.u16(0xFFFF);
             t.entry(0x0112, 3, 1, 6);
             return t.bytes;
         }(), 0},
        {"orientation 0x7FFFFFFF as a long", exifBlock({{0x0112, LONG, 1, 0x7FFFFFFFu}}, 0), 19},
        {"orientation with no values", exifBlock({{0x0112, SHORT, 0, 6}}, 0), 19},
        {"orientation as a rational at a wild offset", exifBlock({{0x0112, RATIONAL, 1, 0xFFFFFFF0u}}, 0), 0},
        {"orientation of unknown type", exifBlock({{0x0112, 99, 1, 6}}, 0), 0},
        {"header only", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}, 19},
        {"first directory beyond the block", Bytes{'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0x7F}, 19},
        {"not a TIFF header", Bytes{'X', 'X', 0, 0, 0, 0, 0, 0, 1, 2, 3}, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = loadBytes(seedfiles::withExifSegment(jpeg, c.exif), ".jpg");
        ASSERT_TRUE(out.loaded);
        EXPECT_EQ(out.channels, 4);
        if (c.expectWidth != 0) {
            EXPECT_EQ(out.width, c.expectWidth);
        } else {
            // Width and height are checked as a pair, so a turn that swapped only one of them
            // fails.
            EXPECT_TRUE((out.width == 19 && out.height == 13) || (out.width == 13 && out.height == 19))
                << out.width << " x " << out.height;
        }
        // A turned picture holds its pixels in another order, so samples are compared only when it
        // came out as stored.
        if (out.width == 19) EXPECT_EQ(out.samples, plain.samples);
    }
    // The EXIF segment cut short (its declared length runs past the file).
    Bytes cut = seedfiles::withExifSegment(jpeg, exifBlock({{0x0112, SHORT, 1, 6}}, 0));
    // Byte 4 is the high half of the segment's big-endian length, after the two 2-byte markers.
    // The length becomes at least 0x7F00, or 32512, far more than this small file has.
    cut[4] = 0x7F;
    // Here the damage is to the JPEG structure itself: the segment swallows the picture data, so
    // refusal is the right answer.
    EXPECT_FALSE(loadBytes(cut, ".jpg").loaded);
}

// Every case starts from a small sound file and changes only the size it claims, so a refusal can
// be put down to that size.
TEST(HostileImages, HugeAndOverflowingSizesAreRefusedBeforeAnyPixelMemory) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    const Bytes tiff = seedfiles::makeTiff(9, 5, seedfiles::TiffLayout::Rgb8);
    const Bytes tiffRgba = seedfiles::makeTiff(9, 5, seedfiles::TiffLayout::Palette);
    // 64250 x 64250 is 4128062500, which fits 32 bits as a pixel count but not once multiplied by
    // 4 channels. 65536 x 65537 is 2^32 + 65536, so a wrapped count looks harmless. The sides
    // 0xFFFFFFFF and 2^31 turn negative in a signed 32-bit int.
    for (const auto& [w, h, name] : std::vector<std::tuple<uint32_t, uint32_t, const char*>>{
             {64250, 64250, "TIFF 64250 x 64250"},
             {65536, 65537, "TIFF whose 32-bit pixel count wraps to 65536"},
             {0xFFFFFFFFu, 1, "TIFF 4294967295 x 1"},
             {1, 0x80000000u, "TIFF 1 x 2^31"},
             {0, 5, "TIFF 0 wide"}}) {
        // Fresh copies each round, so one size never builds on the tags patched for another.
        Bytes strips = tiff, general = tiffRgba;
        // Tags 256 and 257 are TIFF's image width and length.
        setTiffLong(strips, 256, w);
        setTiffLong(strips, 257, h);
        setTiffLong(general, 256, w);
        setTiffLong(general, 257, h);
        cases.push_back({name, strips});
        cases.push_back({name, general});  // through libtiff's general reader
    }
    const Bytes webp = seedfiles::makeWebp(7, 5, true, false);
    cases.push_back({"WebP canvas 64250 x 64250", seedfiles::withWebpCanvas(webp, 64250, 64250)});
    // 2^24 is the largest side a WebP canvas can state. The format also limits the product of the
    // sides to below 2^32, which 64250 x 64250 respects and this one breaks.
    cases.push_back({"WebP canvas 2^24 x 2^24", seedfiles::withWebpCanvas(webp, 1u << 24, 1u << 24)});
    // 65535 is the most a JPEG's 16-bit size fields can hold; at 4 channels that is about 17 GB.
    // Progressive matters because libjpeg must keep the coefficients of the whole picture, besides
    // the output.
    cases.push_back({"JPEG 65535 x 65535 progressive",
                     seedfiles::withJpegSize(seedfiles::makeJpeg(16, 16, 3, true), 65535, 65535)});
    cases.push_back({"JPEG 0 x 16", seedfiles::withJpegSize(seedfiles::makeJpeg(16, 16, 3, false), 0, 16)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = loadBytes(c.bytes);
        EXPECT_FALSE(out.loaded);
        EXPECT_TRUE(out.untouched);
    }
}

TEST(HostileImages, FilesCutShortLoadWholeOrNotAtAll) {
    // Every kind and layout, cut at the first 48 bytes one by one and then at 1/24 steps of the
    // length: a cut file either gives exactly the whole file's picture (the cut fell after the
    // pixels) or is refused with the image untouched. Never a partial picture reported as loaded.
    struct Kind {
        const char* name;
        Bytes bytes;
    };
    using seedfiles::TiffLayout;
    // The pictures are small because each one is loaded up to 73 times: once whole and once for
    // every cut.
    const std::vector<Kind> kinds = {
        {"baseline JPEG", seedfiles::makeJpeg(40, 24, 3, false)},
        {"progressive JPEG", seedfiles::makeJpeg(40, 24, 3, true)},
        {"CMYK JPEG", seedfiles::makeJpeg(16, 16, 4, false)},
        {"RGB PNG", seedfiles::makePng(40, 24, PNG_COLOR_TYPE_RGB, 8, false)},
        {"interlaced 16-bit PNG", seedfiles::makePng(21, 17, PNG_COLOR_TYPE_RGB_ALPHA, 16, true)},
        {"palette PNG", seedfiles::makePng(30, 10, PNG_COLOR_TYPE_PALETTE, 8, false, true)},
        {"RGB TIFF", seedfiles::makeTiff(30, 20, TiffLayout::Rgb8)},
        {"16-bit TIFF", seedfiles::makeTiff(12, 10, TiffLayout::Rgb16)},
        {"tiled TIFF", seedfiles::makeTiff(40, 40, TiffLayout::Tiled)},
        {"LZW TIFF", seedfiles::makeTiff(30, 20, TiffLayout::Lzw)},
        {"lossy WebP", seedfiles::makeWebp(40, 24, false, false)},
        {"lossless WebP with alpha", seedfiles::makeWebp(40, 24, true, true)},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // An empty file would also make size() - 1 below wrap round to a huge cut.
        ASSERT_FALSE(k.bytes.empty());
        const Outcome whole = loadBytes(k.bytes);
        ASSERT_TRUE(whole.loaded);
        std::vector<std::size_t> cuts;
        for (std::size_t n = 0; n < 48 && n < k.bytes.size(); ++n) cuts.push_back(n);
        // Multiplying first keeps the steps even: 1000 bytes are cut at 41, 83 and so on up to
        // 958. In a short file some of these repeat cuts from the loop above, which costs only
        // time.
        for (int step = 1; step < 24; ++step) cuts.push_back(k.bytes.size() * step / 24);
        // Losing just the final byte is the cut most easily mistaken for a whole file.
        cuts.push_back(k.bytes.size() - 1);
        for (std::size_t n : cuts) {
            SCOPED_TRACE("cut at " + std::to_string(n) + " of " + std::to_string(k.bytes.size()));
            const Outcome out = loadBytes(Bytes(k.bytes.begin(), k.bytes.begin() + std::ptrdiff_t(n)));
            // Both answers are allowed, since where the pixels end depends on the format; what
            // matters is that each answer is kept to in full.
            if (out.loaded) {
                EXPECT_EQ(out.width, whole.width);
                EXPECT_EQ(out.height, whole.height);
                EXPECT_EQ(out.samples, whole.samples);
            } else {
                EXPECT_TRUE(out.untouched);
            }
        }
    }
}
// ---- Inputs found by the loader fuzz harnesses -------------------------------------------------

namespace {

// A 180-byte TIFF with 65535 samples per pixel: libtiff's general reader asked for 5.9 GB.
const unsigned char kTiffHugeStrip[] = {
  0x49, 0x49, 0x2a, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x00, 0x1d, 0x3a, 0x57,
  0x74, 0x91, 0xae, 0x35, 0x52, 0x6f, 0x8c, 0xa9, 0xc6, 0xe3, 0x6a, 0x87,
  0xa4, 0xc1, 0xde, 0xfb, 0x18, 0x00, 0x0b, 0x00, 0x00, 0x01, 0x03, 0x00,
  0x01, 0x00, 0x00, 0x00, 0x07, 0xb0, 0x00, 0x00, 0x01, 0x01, 0x03, 0x00,
  0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x01, 0x03, 0x00,
  0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x03, 0x01, 0x03, 0x00,
  0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x02, 0xff,
  0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11, 0x01, 0x04, 0x00,
  0x02, 0x00, 0x00, 0x00, 0xa8, 0x00, 0x00, 0x00, 0x12, 0x01, 0x03, 0x00,
  0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15, 0x01, 0x03, 0x00,
  0x01, 0x00, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00, 0x16, 0x01, 0x03, 0x00,
  0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x17, 0x01, 0x03, 0x00,
  0x02, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x07, 0x00, 0x1c, 0x01, 0x03, 0x00,
  0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x08, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00
};

// A 430-byte CMYK JPEG claiming 4112 x 16384 pixels whose scan stops at a marker: it loaded as a
// whole picture of filler.
const unsigned char kJpegShortOfData[] = {
  0xff, 0xd8, 0xff, 0xee, 0x00, 0x0e, 0x41, 0x64, 0x6f, 0x62, 0x65, 0x00,
  0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x05,
  0x03, 0x04, 0x04, 0x04, 0x03, 0x05, 0x04, 0x04, 0x04, 0x05, 0x05, 0x05,
  0x06, 0x07, 0x0c, 0x08, 0x07, 0x07, 0x07, 0x07, 0x0f, 0x0b, 0x0b, 0x09,
  0x0c, 0x11, 0x0f, 0x12, 0x12, 0x11, 0x0f, 0x11, 0x11, 0x13, 0x16, 0x1c,
  0x17, 0x13, 0x14, 0x1a, 0x15, 0x11, 0x11, 0x18, 0x21, 0x18, 0x1a, 0x1d,
  0x1d, 0x1f, 0x1f, 0x1f, 0x13, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x22, 0x24, 0x22, 0x1e, 0x24, 0x1c, 0x1e,
  0x1f, 0x1e, 0xff, 0xc0, 0x00, 0x14, 0x08, 0x40, 0x00, 0x10, 0x10, 0x04,
  0x43, 0x11, 0x00, 0x4d, 0x11, 0x00, 0x59, 0x11, 0x00, 0x4b, 0x11, 0x00,
  0xff, 0xc4, 0x00, 0x1f, 0x00, 0x00, 0x01, 0x05, 0x01, 0x01, 0x01, 0x01,
  0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02,
  0x03, 0x04, 0x05, 0x06, 0x08, 0x09, 0x07, 0x0a, 0x0b, 0xff, 0xc4, 0x00,
  0xb5, 0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02, 0x04, 0x03, 0x05, 0x05,
  0x04, 0x04, 0x00, 0x00, 0x01, 0x7d, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11,
  0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x73,
  0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
  0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18,
  0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
  0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53,
  0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67,
  0x68, 0x69, 0xb0, 0xb0, 0xb0, 0xb0, 0xb0, 0xb0, 0xb0, 0x6a, 0x73, 0x74,
  0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
  0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2,
  0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5,
  0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
  0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1,
  0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3,
  0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xff, 0xda, 0x00, 0x0e, 0x04,
  0x43, 0x00, 0x4d, 0x00, 0x59, 0x00, 0x4b, 0x00, 0x00, 0x3f, 0x00, 0xaf,
  0xa6, 0xad, 0xae, 0x99, 0xe1, 0x59, 0x06, 0x85, 0xa6, 0x43, 0xe0, 0xad,
  0x0a, 0x48, 0x8c, 0x2f, 0xac, 0xea, 0x6e, 0x16, 0xfe, 0xfa, 0x22, 0x98,
  0xa3, 0x77, 0xc4, 0x2c, 0xab, 0x38, 0x1b, 0x8a, 0xa9, 0x3e, 0x5c, 0xa1,
  0xa7, 0x66, 0x20, 0x6e, 0x31, 0x83, 0xf7, 0x6b, 0xff, 0xd9
};

}  // namespace

// These inputs are kept as literal bytes, so they stay the same if the seed makers change. Both
// claim far more than they hold: the JPEG's 4112 x 16384 pixels come to about 269 MB at 4
// channels, from 430 bytes.
TEST(HostileImages, FuzzFindingsAreRefusedAtOnce) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"TIFF whose strips would take 5.9 GB", Bytes(std::begin(kTiffHugeStrip), std::end(kTiffHugeStrip))},
        {"JPEG whose scan data stops at once",
         Bytes(std::begin(kJpegShortOfData), std::end(kJpegShortOfData))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = loadBytes(c.bytes);
        EXPECT_FALSE(out.loaded);
        // Refusing is not enough: a loader that resized the image before finding the data short
        // would fail here.
        EXPECT_TRUE(out.untouched);
    }
}
