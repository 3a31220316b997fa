// Small image files of many layouts, and damaged or hostile variants of them, made in memory.
// They seed the loader's fuzz harnesses and feed the hostile-input tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <unistd.h>

namespace seedfiles {

using Bytes = std::vector<unsigned char>;

// A pattern in which neighbouring pixels differ: component c of (x, y).
inline unsigned char patternSample(int x, int y, int c)
{
    // One step in x adds 29, one in y 53 and one in c 71, modulo 256: (1, 0, 0) gives 29, and (10,
    // 0, 0) gives 290 & 0xFF = 34.
    return static_cast<unsigned char>((x * 29 + y * 53 + c * 71) & 0xFF);
}

// Returns the whole file as bytes. A file that cannot be opened gives the same empty result as an
// empty file, so callers cannot tell the two apart.
inline Bytes readFile(const std::string& path)
{
    Bytes bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

inline bool writeFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // An empty vector skips fwrite, whose count of 0 would prove nothing. The close comes first in
    // the return below, so the file is closed even after a short write, and a failure while
    // flushing buffered data also gives false.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A scratch file name that is removed with the object.
class TempPath {
public:
    explicit TempPath(const char* suffix)
    {
        // The process id keeps names of concurrent processes apart and the counter those within
        // one process, as in /tmp/vv-seed-1234-0.tif. Only the name is made here; creating the
        // file is left to the user of the object.
        static int counter = 0;
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/vv-seed-" +
                std::to_string(::getpid()) + "-" + std::to_string(counter++) + suffix;
    }
    // The result of unlink is ignored, so a name whose file was never created does no harm.
    ~TempPath() { ::unlink(path_.c_str()); }
    const std::string& str() const { return path_; }
    const char* c_str() const { return path_.c_str(); }

private:
    std::string path_;
};

// ---- JPEG ---------------------------------------------------------------------------------------

// components 1 (grey), 3 (YCbCr) or 4 (CMYK, with the Adobe marker).
inline Bytes makeJpeg(int w, int h, int components, bool progressive, int quality = 85)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The standard error manager ends the process on a fatal libjpeg error, so this function has
    // no failure result to check.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the output itself and enlarges it as needed. The final
    // pointer and size are set by jpeg_finish_compress, and the memory then belongs to this
    // function.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = components;
    // Must be set before jpeg_set_defaults, which derives the file's colour space from it: RGB
    // input is stored as YCbCr, while grey and CMYK stay as they are.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(std::size_t(w) * components);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
                row[std::size_t(x) * components + c] = patternSample(x, y, c);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Destroying the compressor does not release the output buffer, so it is still readable here
    // and has to be freed by hand after the copy.
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// Puts an APP1 Exif segment holding the TIFF-structured block right after the JPEG's SOI marker.
inline Bytes withExifSegment(const Bytes& jpeg, const Bytes& tiffBlock)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    // The segment length counts its own two bytes, the six of the identifier and the block, but
    // not the marker. A 26-byte block gives 34, written high byte first as 00 22. The field has 16
    // bits, so the block may be at most 65527 bytes.
    const std::size_t length = 2 + 6 + tiffBlock.size();
    out.push_back(0xFF);
    out.push_back(0xE1);
    out.push_back(static_cast<unsigned char>(length >> 8));
    out.push_back(static_cast<unsigned char>(length & 0xFF));
    const char id[6] = {'E', 'x', 'i', 'f', 0, 0};
    out.insert(out.end(), id, id + 6);
    out.insert(out.end(), tiffBlock.begin(), tiffBlock.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Changes the width and height of the first SOF0/SOF2 marker.
inline Bytes withJpegSize(Bytes jpeg, unsigned w, unsigned h)
{
    // After the two marker bytes come two of length and one of precision, so the height starts at
    // offset 5 and the width at 7, both high byte first: 1000 becomes 03 E8. The bound keeps
    // offset 8 inside the data, and without a match the bytes come back unchanged.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<unsigned char>(h >> 8);
            jpeg[i + 6] = static_cast<unsigned char>(h & 0xFF);
            jpeg[i + 7] = static_cast<unsigned char>(w >> 8);
            jpeg[i + 8] = static_cast<unsigned char>(w & 0xFF);
            break;
        }
    return jpeg;
}

// ---- TIFF-structured blocks (EXIF) ---------------------------------------------------------------

// Little-endian writer of a TIFF-structured block: header, then whatever the caller appends.
class TiffBlock {
public:
    // The header is the little-endian mark, the number 42 and the offset of the first directory.
    // That offset is 8, the header's own size, so the caller must append the directory first.
    TiffBlock() { bytes = {'I', 'I', 42, 0, 8, 0, 0, 0}; }
    void u16(unsigned v)
    {
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
    }
    // One 12-byte directory entry.
    void entry(unsigned tag, unsigned type, uint32_t count, uint32_t valueOrOffset)
    {
        u16(tag);
        u16(type);
        u32(count);
        // Data of up to four bytes sits in this field itself; longer data is stored elsewhere and
        // the field holds its offset from the start of the block. A 16-bit value of 6 passed here
        // becomes 06 00 00 00, which also reads correctly as a short.
        u32(valueOrOffset);
    }
    // The header is included, so the current size is the offset of whatever is appended next.
    Bytes bytes;
};

// ---- PNG ----------------------------------------------------------------------------------------

inline void pngWriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Does nothing because the output is already in memory. With a null flush function libpng could
// fall back to its stdio one, which would take the vector for a FILE.
inline void pngFlush(png_structp) {}

// colorType a PNG_COLOR_TYPE_*, depth 1..16 as the type allows; trns adds a tRNS chunk.
inline Bytes makePng(int w, int h, int colorType, int depth, bool interlace, bool trns = false)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, so a combination of type and depth it
    // rejects ends in an empty result.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, pngWriteToVector, pngFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colorType,
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[16];
        for (int i = 0; i < 16; ++i)
            palette[i] = {patternSample(i, 0, 0), patternSample(i, 0, 1), patternSample(i, 0, 2)};
        png_set_PLTE(png, info, palette, 16);
    }
    if (trns) {
        png_byte alphas[16];
        // Alphas run 0, 16, 32 up to 240, so palette entry 0 is fully transparent and no entry is
        // fully opaque.
        for (int i = 0; i < 16; ++i)
            alphas[i] = static_cast<png_byte>(i * 16);
        png_color_16 colour{};
        colour.gray = 1;
        colour.red = colour.green = colour.blue = 1;
        // Palette images use the 16 alphas. Grey and RGB images pass a count of 0 and use the
        // colour instead, which makes pixels whose samples all equal 1 transparent.
        png_set_tRNS(png, info, alphas, colorType == PNG_COLOR_TYPE_PALETTE ? 16 : 0, &colour);
    }
    png_write_info(png, info);
    const int channels = colorType == PNG_COLOR_TYPE_RGB          ? 3
                         : colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
    // Rows are packed and rounded up to whole bytes: 5 grey pixels of 1 bit take (5 + 7) / 8 = 1
    // byte, and 3 RGB pixels of 16 bits take (144 + 7) / 8 = 18.
    const std::size_t rowBytes = (std::size_t(w) * channels * depth + 7) / 8;
    std::vector<unsigned char> image(rowBytes * std::size_t(h));
    // The palette has 16 entries, so 8-bit indices are kept below 16. Indices of 1, 2 or 4 bits
    // cannot exceed 15, so there any byte of the pattern will do.
    for (int y = 0; y < h; ++y)
        for (std::size_t k = 0; k < rowBytes; ++k)
            image[std::size_t(y) * rowBytes + k] =
                colorType == PNG_COLOR_TYPE_PALETTE && depth == 8
                    ? static_cast<unsigned char>((k + y) % 16)
                    : patternSample(int(k), y, 0);
    // The row pointers refer into the image, which must not be resized before the write ends.
    // png_write_image takes all rows at once because interlacing goes over them in several passes.
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[std::size_t(y)] = image.data() + std::size_t(y) * rowBytes;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- TIFF ---------------------------------------------------------------------------------------

enum class TiffLayout {
    Rgb8,
    Rgb16,
    // The two RGBA layouts hold the same pattern and differ only in the tag that says how alpha is
    // meant; the colours are not multiplied by alpha for this one.
    RgbaAssociated,
    RgbaUnassociated,
    Grey8,
    Palette,
    Tiled,
    Planar,
    Lzw,
    YCbCrJpeg,
};

// Writes the image through libtiff to a scratch file and returns that file's bytes, or nothing if
// it cannot be opened. The orientation is only recorded as a tag; the pixels are written in the
// same order whatever its value.
inline Bytes makeTiff(int w, int h, TiffLayout layout, int orientation = 1)
{
    TempPath path(".tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr)
        return {};
    const bool grey = layout == TiffLayout::Grey8 || layout == TiffLayout::Palette;
    const int bits = layout == TiffLayout::Rgb16 ? 16 : 8;
    const int samples = grey ? 1
                        : (layout == TiffLayout::RgbaAssociated ||
                           layout == TiffLayout::RgbaUnassociated)
                            ? 4
                            : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(orientation));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 layout == TiffLayout::Palette ? PHOTOMETRIC_PALETTE
                 : grey                        ? PHOTOMETRIC_MINISBLACK
                 : layout == TiffLayout::YCbCrJpeg ? PHOTOMETRIC_YCBCR
                                                   : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
                 layout == TiffLayout::Planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (samples == 4) {
        const uint16_t extra = layout == TiffLayout::RgbaAssociated ? EXTRASAMPLE_ASSOCALPHA
                                                                    : EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    if (layout == TiffLayout::Palette) {
        std::vector<uint16_t> r(256), g(256), b(256);
        for (int i = 0; i < 256; ++i) {
            // Colour map entries have 16 bits; multiplying by 257 spreads 0..255 over the full
            // range, as 255 * 257 = 65535.
            r[i] = uint16_t(patternSample(i, 0, 0) * 257);
            g[i] = uint16_t(patternSample(i, 0, 1) * 257);
            b[i] = uint16_t(patternSample(i, 0, 2) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    if (layout == TiffLayout::Lzw)
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (layout == TiffLayout::YCbCrJpeg) {
        // The compression has to be set first, because the colour mode is a setting of the JPEG
        // codec and is unknown until that codec is chosen. RGB mode lets the rows below be handed
        // over as RGB while libtiff converts them to YCbCr.
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    const std::size_t bytesPerSample = std::size_t(bits / 8);
    // Tiles are always written whole, so those at the right and bottom edges carry pattern beyond
    // the image: a width of 20 gives tiles at 0 and 16, the second covering columns 16 to 31.
    if (layout == TiffLayout::Tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
        std::vector<unsigned char> tile(16 * 16 * 3);
        for (int ty = 0; ty < h; ty += 16)
            for (int tx = 0; tx < w; tx += 16) {
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        for (int c = 0; c < 3; ++c)
                            tile[(std::size_t(y) * 16 + x) * 3 + c] = patternSample(tx + x, ty + y, c);
                TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0);
            }
    } else {
        // JPEG strips need a height that is a multiple of the coding block, which is 16 rows with
        // libtiff's default halving of the chroma in both directions.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, layout == TiffLayout::YCbCrJpeg ? 16u : 2u);
        const int planes = layout == TiffLayout::Planar ? samples : 1;
        const int perRow = layout == TiffLayout::Planar ? 1 : samples;
        std::vector<unsigned char> row(std::size_t(w) * perRow * bytesPerSample);
        // Separate planes are written one after another, each with all its rows. There c stays 0
        // and p selects the component; in the other layouts p stays 0 and c does. For 16-bit
        // samples b shifts the pattern, so the two bytes of a sample differ.
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < perRow; ++c)
                        for (std::size_t b = 0; b < bytesPerSample; ++b)
                            row[(std::size_t(x) * perRow + c) * bytesPerSample + b] =
                                patternSample(x, y, c + p + int(b));
                TIFFWriteScanline(tif, row.data(), uint32_t(y), uint16_t(p));
            }
    }
    // Closing writes out the remaining data and the directory, so it must come before the file is
    // read back. The scratch file is removed after that, when path goes out of scope.
    TIFFClose(tif);
    return readFile(path.str());
}

// ---- WebP ---------------------------------------------------------------------------------------

inline Bytes makeWebp(int w, int h, bool lossless, bool alpha)
{
    const int channels = alpha ? 4 : 3;
    std::vector<unsigned char> pixels(std::size_t(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[(std::size_t(y) * w + x) * channels + c] = patternSample(x, y, c);
    uint8_t* encoded = nullptr;
    std::size_t size = 0;
    const int stride = w * channels;
    if (lossless)
        size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), w, h, stride, &encoded)
                     : WebPEncodeLosslessRGB(pixels.data(), w, h, stride, &encoded);
    else
        size = alpha ? WebPEncodeRGBA(pixels.data(), w, h, stride, 80, &encoded)
                     : WebPEncodeRGB(pixels.data(), w, h, stride, 80, &encoded);
    // A failed encode reports size 0, which gives an empty result. The encoded memory comes from
    // libwebp and is released with its own function.
    Bytes bytes(encoded, encoded + size);
    WebPFree(encoded);
    return bytes;
}

// A WebP of the extended format (VP8X) claiming the canvas size given, followed by the chunks of
// the simple file (its image no longer matches the canvas).
inline Bytes withWebpCanvas(const Bytes& simple, uint32_t canvasW, uint32_t canvasH)
{
    // The four zeros after RIFF hold the place of the size, filled in at the end. The 10 is the
    // VP8X payload length: four bytes of flags and reserved space, then three each for width and
    // height.
    Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0};
    out.push_back(0);  // flags
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    // The format stores each dimension less one in 24 bits, low byte first: 16384 becomes 16383,
    // written FF 3F 00. A canvas size of 0 wraps around and is written as FF FF FF.
    const uint32_t wm1 = canvasW - 1, hm1 = canvasH - 1;
    for (int i = 0; i < 3; ++i)
        out.push_back(static_cast<unsigned char>((wm1 >> (8 * i)) & 0xFF));
    for (int i = 0; i < 3; ++i)
        out.push_back(static_cast<unsigned char>((hm1 >> (8 * i)) & 0xFF));
    // Skips the simple file's own 12-byte RIFF header, so the input must be at least that long.
    out.insert(out.end(), simple.begin() + 12, simple.end());
    // The RIFF size leaves out the first eight bytes, and is known only now that all chunks are
    // in. A simple file of 112 bytes gives 30 + 100 = 130 bytes and a size of 122.
    const uint32_t riff = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<unsigned char>((riff >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace seedfiles
