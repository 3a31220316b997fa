#include "engine/MultiImageLoaderSaver.h"
#include "engine/PhotoMetadata.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <exiv2/exiv2.hpp>

namespace {

// ---------------------------------------------------------------------------------------------
// Shared helpers

// Opens path for reading when it is a regular file (following links), without ever waiting in
// open(): a FIFO or a device is refused. -1 otherwise.
int openRegularFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Regular files never wait; the flag is dropped all the same so that reads behave as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool sizeAllowed(long long width, long long height)
{
    return width >= 1 && height >= 1 && width <= INT_MAX && height <= INT_MAX &&
           width * height <= maxImagePixels;
}

// A decoded picture as the decoders write it: the fields of DecodedBitmap, with the pixels in a
// buffer of its own that can be handed to an image as it stands (allocated with new[] like an
// image's buffer, not cleared: every decoder writes every byte of a picture it accepts).
struct RawBitmap {
    int width = 0;
    int height = 0;
    std::size_t bytesPerRow = 0;
    int bitsPerPixel = 0;
    int bitsPerComponent = 0;
    DecodedAlpha alpha = DecodedAlpha::None;
    unsigned char* bytes = nullptr;  // owned
    std::size_t size = 0;

    RawBitmap() = default;
    RawBitmap(const RawBitmap&) = delete;
    RawBitmap& operator=(const RawBitmap&) = delete;
    ~RawBitmap() { delete[] bytes; }

    void clear()
    {
        delete[] bytes;
        bytes = nullptr;
        size = 0;
        width = height = bitsPerPixel = bitsPerComponent = 0;
        bytesPerRow = 0;
        alpha = DecodedAlpha::None;
    }
    // Gives up the buffer to the caller, who frees it with delete[].
    unsigned char* release()
    {
        unsigned char* p = bytes;
        bytes = nullptr;
        size = 0;
        return p;
    }
};

// Sizes the bitmap for width x height pixels of `components` components of `bits` bits. The
// buffer is not cleared. False when the memory cannot be had.
bool allocateBitmap(RawBitmap& out, int width, int height, int components, int bits,
                    DecodedAlpha alpha)
{
    out.clear();
    const int bytesPerPixel = components * (bits / 8);
    const std::size_t bytesPerRow = std::size_t(width) * std::size_t(bytesPerPixel);
    const std::size_t size = bytesPerRow * std::size_t(height);
    // As an image's own buffer (huge-page advice) when it fits an image's sample count, which
    // every 8-bit picture under the pixel cap does; a larger 16-bit one gets a plain buffer.
    unsigned char* bytes = allocateImageSamples<unsigned char>(width, height, bytesPerPixel);
    if (bytes == nullptr)
        bytes = new (std::nothrow) unsigned char[size];
    if (bytes == nullptr)
        return false;
    out.width = width;
    out.height = height;
    out.bitsPerComponent = bits;
    out.bitsPerPixel = components * bits;
    out.bytesPerRow = bytesPerRow;
    out.alpha = alpha;
    out.bytes = bytes;
    out.size = size;
    return true;
}

enum class FileKind { Unknown, Jpeg, Png, Tiff, WebP };

FileKind sniffKind(const unsigned char* h, std::size_t n)
{
    if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF)
        return FileKind::Jpeg;
    static const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 8 && std::memcmp(h, pngSignature, 8) == 0)
        return FileKind::Png;
    // Classic TIFF (42) and BigTIFF (43), in either byte order.
    if (n >= 4 && ((h[0] == 'I' && h[1] == 'I' && (h[2] == 42 || h[2] == 43) && h[3] == 0) ||
                   (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && (h[3] == 42 || h[3] == 43))))
        return FileKind::Tiff;
    if (n >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0)
        return FileKind::WebP;
    return FileKind::Unknown;
}

// ---------------------------------------------------------------------------------------------
// JPEG

// A progressive file can hold any number of scans, each a pass over the whole picture; real
// files have a dozen. Beyond this the file is taken as damaged or hostile.
constexpr int maxJpegScans = 1000;

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool truncated;               // the data ran out or is broken: the picture is refused
    char warning[JMSG_LENGTH_MAX];  // the first warning, "" when none
};

// The first warning of the last decode on this thread, for lastDecodeWarning.
thread_local std::string decodeWarning;

// Whether a warning of the JPEG library means that the picture it goes on to give is not the
// file's picture. The library repairs what it warns about and decodes on; these warnings mean the
// rest of a scan is grey filler or garbage:
//   JWRN_JPEG_EOF, JWRN_HIT_MARKER   the entropy-coded data ends before the scan does;
//   JWRN_HUFF_BAD_CODE, JWRN_ARITH_BAD_CODE   the entropy-coded data holds an impossible code:
//                                    every block after it in the scan is decoded out of step.
// The others are harmless and common in real photos (extraneous bytes before a marker, an
// unknown JFIF revision or Adobe transform, a bad ICC marker, a progression out of order, a
// restart marker out of place, which restart intervals exist to recover from): the picture opens.
bool warningBreaksPicture(int code)
{
    return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
           code == JWRN_ARITH_BAD_CODE;
}

void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    // Warnings are not printed; the first is kept for lastDecodeWarning. Running out of data is
    // one: the library fills the rest of the picture with grey, and such a file is refused. A scan
    // whose data stops at a marker before its last block (an end-of-image marker right after the
    // header, say) is filled the same way, and broken entropy codes garble it (see
    // warningBreaksPicture).
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (level >= 0)
        return;
    if (err->warning[0] == '\0')
        cinfo->err->format_message(cinfo, err->warning);
    if (warningBreaksPicture(cinfo->err->msg_code))
        err->truncated = true;
}

void jpegOutputMessage(j_common_ptr) {}

void jpegProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > maxJpegScans) {
            cinfo->err->msg_code = JERR_NOT_COMPILED;
            cinfo->err->error_exit(cinfo);
        }
    }
}

inline unsigned char mulDiv255(unsigned a, unsigned b)
{
    return static_cast<unsigned char>((a * b + 127) / 255);
}

// The largest JPEG file read into memory whole. The library's entropy decoder takes its fast
// path only while several kilobytes of data are buffered, which the file source's small buffer
// rarely has; from memory it nearly always does (the pixels are the same either way). A larger
// file is read through the file source.
constexpr long long maxJpegMemoryBytes = 256LL << 20;

// Reads what remains of the file from its current position, or leaves data null when it is
// larger than maxJpegMemoryBytes or its size cannot be told.
void readJpegFile(FILE* file, std::unique_ptr<unsigned char[]>& data, std::size_t& size)
{
    data.reset();
    size = 0;
    struct stat st;
    const long position = std::ftell(file);
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || position < 0 ||
        st.st_size < position || st.st_size - position > maxJpegMemoryBytes)
        return;
    const std::size_t wanted = std::size_t(st.st_size - position);
    data.reset(new (std::nothrow) unsigned char[wanted > 0 ? wanted : 1]);
    if (data)
        size = std::fread(data.get(), 1, wanted, file);
}

// cmykRow is the caller's, so that no object with a destructor lives in the frame that the
// library's error handler jumps back into. The data comes from `bytes` (`size` bytes) when it
// is not null, otherwise from the file.
bool decodeJpeg(FILE* file, const unsigned char* bytes, std::size_t size, RawBitmap& out,
                std::vector<unsigned char>& cmykRow)
{
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = jpegProgress;

    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.emit_message = jpegEmitMessage;
    err.pub.output_message = jpegOutputMessage;
    err.truncated = false;
    err.warning[0] = '\0';
    if (setjmp(err.jump)) {
        decodeWarning = err.warning;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    if (bytes != nullptr)
        jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
    else
        jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    if (!sizeAllowed(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Grey and YCbCr pictures come out as RGB; CMYK and YCCK ones are converted below.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);

    const int width = int(cinfo.output_width);
    const int height = int(cinfo.output_height);
    // A multi-scan file is read whole by jpeg_start_decompress, so running out of data shows here.
    bool ok = sizeAllowed(width, height) && !err.truncated &&
              cinfo.output_components == (cmyk ? 4 : 3) &&
              allocateBitmap(out, width, height, 3, 8, DecodedAlpha::None);
    if (ok && cmyk) {
        try {
            cmykRow.resize(std::size_t(width) * 4);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        decodeWarning = err.warning;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Files written by Adobe software store CMYK inverted (0 is full ink).
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* dst = out.bytes + std::size_t(cinfo.output_scanline) * out.bytesPerRow;
        JSAMPROW row = cmyk ? cmykRow.data() : dst;
        // Once the data has run out the rest would be grey filler, and the file is refused: stop
        // rather than fill a picture of up to the pixel cap from a few bytes.
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1 || err.truncated)
            break;
        if (cmyk) {
            const unsigned char* s = cmykRow.data();
            for (int x = 0; x < width; ++x, s += 4, dst += 3) {
                unsigned c = s[0], m = s[1], y = s[2], k = s[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                dst[0] = mulDiv255(c, k);
                dst[1] = mulDiv255(m, k);
                dst[2] = mulDiv255(y, k);
            }
        }
    }
    const bool complete = cinfo.output_scanline == cinfo.output_height && !err.truncated;
    decodeWarning = err.warning;
    jpeg_destroy_decompress(&cinfo);
    return complete;
}

// ---------------------------------------------------------------------------------------------
// PNG

struct PngContext {
    std::jmp_buf jump;
};

[[noreturn]] void pngError(png_structp png, png_const_charp)
{
    auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
    std::longjmp(ctx->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// rows is the caller's, for the same reason as in decodeJpeg.
bool decodePng(FILE* file, RawBitmap& out, std::vector<png_bytep>& rows)
{
    PngContext ctx;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, pngError, pngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(ctx.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (!sizeAllowed(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Everything becomes RGB or RGBA of 8 or 16 bits. 16-bit samples are kept (and put in the
    // machine's byte order): the reduction to 8 bits is the loader's own.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (depth == 16 && std::endian::native == std::endian::little)
        png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    const int bits = png_get_bit_depth(png, info);
    bool ok = (channels == 3 || channels == 4) && (bits == 8 || bits == 16) &&
              png_get_rowbytes(png, info) == std::size_t(width) * channels * (bits / 8) &&
              allocateBitmap(out, int(width), int(height), channels, bits,
                             channels == 4 ? DecodedAlpha::StraightLast : DecodedAlpha::None);
    if (ok) {
        try {
            rows.resize(height);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.bytes + std::size_t(y) * out.bytesPerRow;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TIFF

int tiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;  // handled: nothing is printed
}

// What libtiff's warnings told of a TIFF being decoded.
struct TiffWarnings {
    bool broken = false;  // compressed data that ends early or is corrupt: the picture is refused
    char first[256] = {0};
};

// libtiff's JPEG codec passes the JPEG library's warnings on as its own and decodes on, filling
// what is missing with grey: data that ends early ("Premature end of JPEG data", or the JPEG
// library's premature end of a data segment) and broken entropy codes make such a picture as
// unusable as a cut JPEG file, and it is refused as one is.
int tiffWarning(TIFF*, void* user, const char*, const char* format, va_list arguments)
{
    auto* warnings = static_cast<TiffWarnings*>(user);
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    if (warnings->first[0] == '\0')
        std::snprintf(warnings->first, sizeof warnings->first, "%s", text);
    static const char* const broken[] = {"Premature end of JPEG", "premature end of data segment",
                                         "bad Huffman code", "bad arithmetic code"};
    for (const char* b : broken)
        if (std::strstr(text, b) != nullptr)
            warnings->broken = true;
    return 1;  // handled: nothing is printed
}

// Scanline path for the common layouts: 8- or 16-bit unsigned RGB or grey, samples interleaved,
// stored in strips. Keeps 16-bit samples (libtiff gives them in the machine's byte order).
bool decodeTiffScanlines(TIFF* tif, int width, int height, int colour, int samplesPerPixel,
                         int bits, DecodedAlpha alpha, RawBitmap& out)
{
    const int comps = alpha == DecodedAlpha::None ? 3 : 4;
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    const std::size_t bytesPerSample = std::size_t(bits / 8);
    if (lineSize < 0 ||
        std::size_t(lineSize) < std::size_t(width) * std::size_t(samplesPerPixel) * bytesPerSample)
        return false;
    if (!allocateBitmap(out, width, height, comps, bits, alpha))
        return false;
    std::vector<unsigned char> line;
    try {
        line.resize(std::size_t(lineSize));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, line.data(), uint32_t(y), 0) < 0)
            return false;
        const unsigned char* s = line.data();
        unsigned char* d = out.bytes + std::size_t(y) * out.bytesPerRow;
        const std::size_t sstep = std::size_t(samplesPerPixel) * bytesPerSample;
        for (int x = 0; x < width; ++x, s += sstep) {
            for (int c = 0; c < 3; ++c, d += bytesPerSample)
                std::memcpy(d, s + (colour == 1 ? 0 : c) * bytesPerSample, bytesPerSample);
            if (comps == 4) {
                std::memcpy(d, s + std::size_t(colour) * bytesPerSample, bytesPerSample);
                d += bytesPerSample;
            }
        }
    }
    return true;
}

// Any other layout (palette, YCbCr, CMYK, tiles, separate planes, other depths) through libtiff's
// RGBA reader, which gives 8-bit samples and premultiplies any alpha. The picture is read in
// its stored row order: turning it upright is left to the loader, which reads the orientation
// from the metadata.
bool decodeTiffRgba(TIFF* tif, RawBitmap& out)
{
    char message[1024];
    if (!TIFFRGBAImageOK(tif, message))
        return false;
    TIFFRGBAImage img;
    // Stop at the first read error: a damaged or truncated file is refused, not filled in.
    if (!TIFFRGBAImageBegin(&img, tif, 1, message))
        return false;
    img.req_orientation = img.orientation;
    const int width = int(img.width);
    const int height = int(img.height);
    const bool hasAlpha = img.alpha != 0;
    std::vector<uint32_t> raster;
    bool ok = sizeAllowed(img.width, img.height);
    if (ok) {
        try {
            raster.resize(std::size_t(width) * std::size_t(height));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    ok = ok && TIFFRGBAImageGet(&img, raster.data(), img.width, img.height) != 0;
    TIFFRGBAImageEnd(&img);
    if (!ok)
        return false;
    const int comps = hasAlpha ? 4 : 3;
    if (!allocateBitmap(out, width, height, comps, 8,
                        hasAlpha ? DecodedAlpha::PremultipliedLast : DecodedAlpha::None))
        return false;
    unsigned char* d = out.bytes;
    for (uint32_t p : raster) {
        *d++ = static_cast<unsigned char>(TIFFGetR(p));
        *d++ = static_cast<unsigned char>(TIFFGetG(p));
        *d++ = static_cast<unsigned char>(TIFFGetB(p));
        if (hasAlpha)
            *d++ = static_cast<unsigned char>(TIFFGetA(p));
    }
    return true;
}

// The largest strip or tile accepted: the size of a whole picture at the pixel cap in 32-bit RGBA.
constexpr uint64_t maxTiffChunkBytes = uint64_t(maxImagePixels) * 4;

bool decodeTiff(const char* path, RawBitmap& out)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return false;
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, tiffQuiet, nullptr);
    TiffWarnings warnings;
    TIFFOpenOptionsSetWarningHandlerExtR(opts, tiffWarning, &warnings);
    TIFF* tif = TIFFFdOpenExt(fd, path, "r", opts);
    TIFFOpenOptionsFree(opts);
    if (tif == nullptr) {
        ::close(fd);
        return false;
    }
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    bool ok = false;
    // libtiff sizes its own buffers by one strip or tile, which a header of a few bytes can make
    // enormous (65535 samples per pixel, say): such files are refused before anything is read.
    const uint64_t chunkBytes = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    if (sizeAllowed(width, height) && chunkBytes > 0 && chunkBytes <= maxTiffChunkBytes) {
        uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
        uint16_t photometric = 0xFFFF, extraCount = 0;
        uint16_t* extra = nullptr;
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
        TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        const int colour = photometric == PHOTOMETRIC_RGB ? 3
                           : photometric == PHOTOMETRIC_MINISBLACK ? 1
                                                                    : 0;
        const bool scanlines = !TIFFIsTiled(tif) && planar == PLANARCONFIG_CONTIG &&
                               (bits == 8 || bits == 16) && format == SAMPLEFORMAT_UINT &&
                               colour > 0 && samples >= colour;
        if (scanlines) {
            DecodedAlpha alpha = DecodedAlpha::None;
            if (samples > colour) {
                if (extraCount >= 1 && extra != nullptr) {
                    if (extra[0] == EXTRASAMPLE_ASSOCALPHA)
                        alpha = DecodedAlpha::PremultipliedLast;
                    else if (extra[0] == EXTRASAMPLE_UNASSALPHA)
                        alpha = DecodedAlpha::StraightLast;
                } else if (colour == 3 && samples == 4) {
                    // An RGB file with a fourth sample and no extra-samples tag: libtiff and
                    // common readers take it as associated alpha.
                    alpha = DecodedAlpha::PremultipliedLast;
                }
            }
            ok = decodeTiffScanlines(tif, int(width), int(height), colour, samples, bits, alpha,
                                     out);
        } else {
            ok = decodeTiffRgba(tif, out);
        }
    }
    TIFFClose(tif);
    decodeWarning = warnings.first;
    return ok && !warnings.broken;
}

// ---------------------------------------------------------------------------------------------
// WebP

// The largest WebP file read into memory.
constexpr long maxWebpFileBytes = 1L << 30;

bool decodeWebp(FILE* file, RawBitmap& out)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file);
    if (size <= 0 || size > maxWebpFileBytes || std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    std::vector<uint8_t> data;
    try {
        data.resize(std::size_t(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (std::fread(data.data(), 1, data.size(), file) != data.size())
        return false;

    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK)
        return false;
    if (!sizeAllowed(features.width, features.height))
        return false;
    const bool hasAlpha = features.has_alpha != 0;

    if (features.has_animation) {
        // The first frame, composed on the animation's canvas.
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options))
            return false;
        options.color_mode = MODE_RGBA;
        options.use_threads = 0;
        WebPData webpData = {data.data(), data.size()};
        WebPAnimDecoder* decoder = WebPAnimDecoderNew(&webpData, &options);
        if (decoder == nullptr)
            return false;
        WebPAnimInfo info;
        uint8_t* frame = nullptr;
        int timestamp = 0;
        bool ok = WebPAnimDecoderGetInfo(decoder, &info) &&
                  sizeAllowed(info.canvas_width, info.canvas_height) &&
                  WebPAnimDecoderGetNext(decoder, &frame, &timestamp) && frame != nullptr &&
                  allocateBitmap(out, int(info.canvas_width), int(info.canvas_height),
                                 hasAlpha ? 4 : 3, 8,
                                 hasAlpha ? DecodedAlpha::StraightLast : DecodedAlpha::None);
        if (ok) {
            const std::size_t pixels = std::size_t(out.width) * std::size_t(out.height);
            unsigned char* d = out.bytes;
            for (std::size_t i = 0; i < pixels; ++i, frame += 4) {
                *d++ = frame[0];
                *d++ = frame[1];
                *d++ = frame[2];
                if (hasAlpha)
                    *d++ = frame[3];
            }
        }
        WebPAnimDecoderDelete(decoder);
        return ok;
    }

    if (!allocateBitmap(out, features.width, features.height, hasAlpha ? 4 : 3, 8,
                        hasAlpha ? DecodedAlpha::StraightLast : DecodedAlpha::None))
        return false;
    const uint8_t* result =
        hasAlpha ? WebPDecodeRGBAInto(data.data(), data.size(), out.bytes, out.size,
                                      int(out.bytesPerRow))
                 : WebPDecodeRGBInto(data.data(), data.size(), out.bytes, out.size,
                                     int(out.bytesPerRow));
    return result != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Metadata

std::once_flag exiv2Once;
std::mutex xmpMutex;

void xmpLockUnlock(void* data, bool lock)
{
    auto* m = static_cast<std::mutex*>(data);
    if (lock)
        m->lock();
    else
        m->unlock();
}

// The XMP toolkit must be initialised once before threads use it; exiv2's log messages about
// odd files are not printed.
void initialiseExiv2()
{
    std::call_once(exiv2Once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(xmpLockUnlock, &xmpMutex);
    });
}

// ---------------------------------------------------------------------------------------------
// Writing into the image

inline unsigned char unpremultiply(unsigned char component, unsigned char alpha)
{
    if (alpha == 0)
        return 0;
    const float a = static_cast<float>(alpha * (1.0 / 255));
    const float v = static_cast<float>(component) / a;
    return v >= 255.0f ? 255 : static_cast<unsigned char>(v);
}

// OverBlack: straight alpha into an image without an alpha channel. The picture is drawn over
// black, as a premultiplied bitmap holds it (each colour component times alpha / 255, rounded),
// so a transparent area is dark and not the colour that happened to be stored under it.
enum class AlphaMode { None, Straight, Premultiplied, OverBlack };

inline unsigned char overBlack(unsigned char component, unsigned char alpha)
{
    return static_cast<unsigned char>((unsigned(component) * alpha + 127) / 255);
}

// A decoded picture's description and pixels, whichever holder keeps them.
struct BitmapView {
    int width;
    int height;
    std::size_t bytesPerRow;
    int bitsPerPixel;
    int bitsPerComponent;
    DecodedAlpha alpha;
    const unsigned char* bytes;
    std::size_t size;
};

BitmapView viewOf(const DecodedBitmap& b)
{
    return {b.width, b.height, b.bytesPerRow, b.bitsPerPixel, b.bitsPerComponent, b.alpha,
            b.bytes.data(), b.bytes.size()};
}

BitmapView viewOf(const RawBitmap& b)
{
    return {b.width, b.height, b.bytesPerRow, b.bitsPerPixel, b.bitsPerComponent, b.alpha,
            b.bytes, b.size};
}

// Where decoded pixel (x, y) lands in the image: origin + x * stepX + y * stepY bytes.
struct PixelMapping {
    std::ptrdiff_t origin;
    std::ptrdiff_t stepX;
    std::ptrdiff_t stepY;
};

template <bool Sixteen>
inline unsigned char component(const unsigned char* p, int i)
{
    if constexpr (Sixteen) {
        uint16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        return static_cast<unsigned char>(static_cast<int>(v * (1.0 / 257)));
    } else {
        return p[i];
    }
}

// Copies every decoded pixel to its place. Works in blocks so that the writes of a quarter turn,
// which run down the image's columns, stay within the cache.
template <bool Sixteen, AlphaMode Mode>
void copyPixels(const BitmapView& b, std::size_t bytesPerPixel, const PixelMapping& map,
                unsigned char* data)
{
    constexpr int bandRows = 32;
    constexpr int blockColumns = 256;
    for (int y0 = 0; y0 < b.height; y0 += bandRows) {
        const int y1 = std::min(b.height, y0 + bandRows);
        for (int x0 = 0; x0 < b.width; x0 += blockColumns) {
            const int x1 = std::min(b.width, x0 + blockColumns);
            for (int y = y0; y < y1; ++y) {
                const unsigned char* p = b.bytes + std::size_t(y) * b.bytesPerRow +
                                         std::size_t(x0) * bytesPerPixel;
                // Offsets rather than a moving pointer: a mirrored row runs backwards, and a
                // pointer stepped past its first pixel would leave the buffer.
                const std::ptrdiff_t rowStart = map.origin + std::ptrdiff_t(y) * map.stepY;
                if constexpr (!Sixteen && Mode == AlphaMode::None) {
                    if (bytesPerPixel == 3 && map.stepX == 3) {  // RGB into RGB, not mirrored
                        std::memcpy(data + rowStart + std::ptrdiff_t(x0) * 3, p,
                                    std::size_t(x1 - x0) * 3);
                        continue;
                    }
                }
                for (int x = x0; x < x1; ++x, p += bytesPerPixel) {
                    unsigned char* d = data + (rowStart + std::ptrdiff_t(x) * map.stepX);
                    const unsigned char r = component<Sixteen>(p, 0);
                    const unsigned char g = component<Sixteen>(p, 1);
                    const unsigned char bl = component<Sixteen>(p, 2);
                    if constexpr (Mode == AlphaMode::None) {
                        d[0] = r;
                        d[1] = g;
                        d[2] = bl;
                    } else if constexpr (Mode == AlphaMode::OverBlack) {
                        const unsigned char a = component<Sixteen>(p, 3);
                        d[0] = overBlack(r, a);
                        d[1] = overBlack(g, a);
                        d[2] = overBlack(bl, a);
                    } else {
                        const unsigned char a = component<Sixteen>(p, 3);
                        d[3] = a;
                        if constexpr (Mode == AlphaMode::Premultiplied) {
                            d[0] = unpremultiply(r, a);
                            d[1] = unpremultiply(g, a);
                            d[2] = unpremultiply(bl, a);
                        } else {
                            d[0] = r;
                            d[1] = g;
                            d[2] = bl;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace

// -------------------------------------------------------------------------------------------------

namespace {

bool decodeFile(const char* path, RawBitmap& out)
{
    out.clear();
    decodeWarning.clear();
    if (path == nullptr)
        return false;
    // Only a regular file is read: a FIFO or a device named like a picture would block the
    // thread in open() or read() for good, so it is opened without waiting and refused.
    const int fd = openRegularFile(path);
    if (fd < 0)
        return false;
    FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    unsigned char head[12];
    const std::size_t n = std::fread(head, 1, sizeof head, file);
    const FileKind kind = sniffKind(head, n);
    bool ok = false;
    if (kind != FileKind::Unknown && std::fseek(file, 0, SEEK_SET) == 0) {
        std::vector<unsigned char> cmykRow;
        std::vector<png_bytep> pngRows;
        std::unique_ptr<unsigned char[]> fileBytes;
        std::size_t fileSize = 0;
        try {
            switch (kind) {
            case FileKind::Jpeg:
                readJpegFile(file, fileBytes, fileSize);
                ok = decodeJpeg(file, fileBytes.get(), fileSize, out, cmykRow);
                break;
            case FileKind::Png: ok = decodePng(file, out, pngRows); break;
            case FileKind::Tiff: ok = decodeTiff(path, out); break;
            case FileKind::WebP: ok = decodeWebp(file, out); break;
            case FileKind::Unknown: break;
            }
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    std::fclose(file);
    if (!ok)
        out.clear();
    return ok;
}

}  // namespace

bool decodeImageFile(const char* path, DecodedBitmap& out)
{
    out = DecodedBitmap();
    RawBitmap raw;
    if (!decodeFile(path, raw))
        return false;
    try {
        out.bytes.assign(raw.bytes, raw.bytes + raw.size);
    } catch (const std::bad_alloc&) {
        out = DecodedBitmap();
        return false;
    }
    out.width = raw.width;
    out.height = raw.height;
    out.bytesPerRow = raw.bytesPerRow;
    out.bitsPerPixel = raw.bitsPerPixel;
    out.bitsPerComponent = raw.bitsPerComponent;
    out.alpha = raw.alpha;
    return true;
}

void prepareImageMetadataLibrary() { initialiseExiv2(); }

std::string lastDecodeWarning() { return decodeWarning; }

MultiImageLoaderSaverMetadata* readImageMetadata(const char* path, int* orientation)
{
    if (orientation != nullptr)
        *orientation = 1;
    if (path == nullptr)
        return nullptr;
    // The metadata library opens the path itself: anything but a regular file is refused first.
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    initialiseExiv2();
    try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // Always a plain file: a path is never taken as a web address, "-" or a data URI.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(std::string(path)));
        auto image = Exiv2::ImageFactory::open(io);
#pragma GCC diagnostic pop
        if (image.get() == nullptr)
            return nullptr;
        image->readMetadata();
        auto md = std::make_unique<MultiImageLoaderSaverMetadata>();
        md->exif = image->exifData();
        md->iptc = image->iptcData();
        md->xmp = image->xmpData();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* icc = image->iccProfile();
            if (icc->pData_ != nullptr && icc->size_ > 0)
                md->iccProfile.assign(icc->pData_, icc->pData_ + icc->size_);
        }

        // The picture is delivered upright, so its orientation entries no longer apply.
        auto exifIt = md->exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (exifIt != md->exif.end()) {
            if (orientation != nullptr && exifIt->count() > 0) {
                const long v = exifIt->toLong(0);
                *orientation = (v >= INT_MIN && v <= INT_MAX) ? int(v) : 0;
            }
            md->exif.erase(exifIt);
        }
        const Exiv2::IptcKey iptcKey("Iptc.Application2.ImageOrientation");
        for (auto it = md->iptc.findKey(iptcKey); it != md->iptc.end();
             it = md->iptc.findKey(iptcKey))
            md->iptc.erase(it);
        const Exiv2::XmpKey xmpKey("Xmp.tiff.Orientation");
        for (auto it = md->xmp.findKey(xmpKey); it != md->xmp.end(); it = md->xmp.findKey(xmpKey))
            md->xmp.erase(it);
        return md.release();
    } catch (...) {
        if (orientation != nullptr)
            *orientation = 1;
        return nullptr;
    }
}

namespace {

bool writeBitmap(const BitmapView& bitmap, int orientation, FlexImage<unsigned char>& image)
{
    const int w = bitmap.width;
    const int h = bitmap.height;
    if (w < 1 || h < 1 || (long long)w * h > maxImagePixels)
        return false;
    const int bpc = bitmap.bitsPerComponent;
    if ((bpc != 8 && bpc != 16) || bitmap.bitsPerPixel % bpc != 0)
        return false;
    const int components = bitmap.bitsPerPixel / bpc;
    const std::size_t bytesPerPixel = std::size_t(bitmap.bitsPerPixel / 8);
    if (components < 3 || (bitmap.alpha != DecodedAlpha::None && components < 4))
        return false;
    if (bitmap.bytesPerRow < std::size_t(w) * bytesPerPixel ||
        bitmap.size < bitmap.bytesPerRow * std::size_t(h - 1) + std::size_t(w) * bytesPerPixel)
        return false;

    const bool rotate = orientation >= 5 && orientation <= 8;
    const bool flipRows = orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8;
    const bool flipColumns = orientation == 2 || orientation == 3 || orientation == 5 || orientation == 8;
    const int tw = rotate ? h : w;
    const int th = rotate ? w : h;

    // The image keeps its channel count; unset becomes 3, and so do 1 and 2, which cannot hold
    // the colour components.
    const int channels = image.channels >= 3 ? image.channels : 3;
    if (image.width != tw || image.height != th || image.channels != channels ||
        image.data == nullptr) {
        // The same as FlexImage::resize (alpha 255 in a 4-channel image), but the new buffer is
        // allocated before the old one is given up, so a failure leaves the image as it was.
        unsigned char* samples = allocateImageSamples<unsigned char>(tw, th, channels);
        if (samples == nullptr)
            return false;
        if (image.data != nullptr && image.ownsData)
            delete[] image.data;
        image.data = samples;
        image.ownsData = true;
        image.width = tw;
        image.height = th;
        image.channels = channels;
        if (channels == 4) {
            const std::size_t n = std::size_t(tw) * std::size_t(th);
            for (std::size_t i = 0; i < n; ++i)
                samples[i * 4 + 3] = 255;
        }
    }

    const bool writeAlpha = channels > 3 && bitmap.alpha != DecodedAlpha::None;
    const AlphaMode mode = !writeAlpha ? (bitmap.alpha == DecodedAlpha::StraightLast ? AlphaMode::OverBlack
                                                                                    : AlphaMode::None)
                           : bitmap.alpha == DecodedAlpha::PremultipliedLast ? AlphaMode::Premultiplied
                                                                             : AlphaMode::Straight;

    // Decoded (x, y) goes to (h - 1 - y, x) when turning a quarter clockwise, and the rows and
    // then the columns of the result are mirrored when asked. All of it is one mapping, linear
    // in x and y, so every pixel is written straight to its final place.
    auto offsetOf = [&](long long x, long long y) {
        long long dx = rotate ? h - 1 - y : x;
        long long dy = rotate ? x : y;
        if (flipRows)
            dy = th - 1 - dy;
        if (flipColumns)
            dx = tw - 1 - dx;
        return std::ptrdiff_t((dy * tw + dx) * channels);
    };
    const PixelMapping map{offsetOf(0, 0), offsetOf(1, 0) - offsetOf(0, 0),
                           offsetOf(0, 1) - offsetOf(0, 0)};
    const bool sixteen = bpc == 16;
    if (!sixteen && mode == AlphaMode::None)
        copyPixels<false, AlphaMode::None>(bitmap, bytesPerPixel, map, image.data);
    else if (!sixteen && mode == AlphaMode::Straight)
        copyPixels<false, AlphaMode::Straight>(bitmap, bytesPerPixel, map, image.data);
    else if (!sixteen && mode == AlphaMode::OverBlack)
        copyPixels<false, AlphaMode::OverBlack>(bitmap, bytesPerPixel, map, image.data);
    else if (!sixteen)
        copyPixels<false, AlphaMode::Premultiplied>(bitmap, bytesPerPixel, map, image.data);
    else if (mode == AlphaMode::None)
        copyPixels<true, AlphaMode::None>(bitmap, bytesPerPixel, map, image.data);
    else if (mode == AlphaMode::Straight)
        copyPixels<true, AlphaMode::Straight>(bitmap, bytesPerPixel, map, image.data);
    else if (mode == AlphaMode::OverBlack)
        copyPixels<true, AlphaMode::OverBlack>(bitmap, bytesPerPixel, map, image.data);
    else
        copyPixels<true, AlphaMode::Premultiplied>(bitmap, bytesPerPixel, map, image.data);
    return true;
}

// True when the decoded buffer is, byte for byte, what writeBitmap would make of it in a new
// buffer: 8-bit RGB rows without gaps, nothing to turn, and an image that takes three channels
// and would get a new buffer anyway (one that already has the size keeps its own buffer).
bool canAdopt(const RawBitmap& bitmap, int orientation, const FlexImage<unsigned char>& image)
{
    const bool upright = orientation < 2 || orientation > 8;
    const int channels = image.channels >= 3 ? image.channels : 3;
    const bool reallocated = image.width != bitmap.width || image.height != bitmap.height ||
                             image.channels != channels || image.data == nullptr;
    return upright && channels == 3 && reallocated && bitmap.bitsPerComponent == 8 &&
           bitmap.bitsPerPixel == 24 && bitmap.alpha == DecodedAlpha::None &&
           bitmap.bytesPerRow == std::size_t(bitmap.width) * 3 && bitmap.bytes != nullptr &&
           bitmap.size == bitmap.bytesPerRow * std::size_t(bitmap.height);
}

}  // namespace

bool writeDecodedBitmap(const DecodedBitmap& bitmap, int orientation,
                        FlexImage<unsigned char>& image)
{
    return writeBitmap(viewOf(bitmap), orientation, image);
}

bool MultiImageLoaderSaver::load(const GrowString& path, FlexImage<unsigned char>& image)
{
    const char* p = path.c_str();
    RawBitmap bitmap;
    try {
        if (!decodeFile(p, bitmap))
            return false;
        int orientation = 1;
        std::unique_ptr<MultiImageLoaderSaverMetadata> metadata(readImageMetadata(p, &orientation));
        if (canAdopt(bitmap, orientation, image)) {
            // The decoded rows are the image's pixels as they stand: the buffer becomes the
            // image's instead of being copied.
            if (image.data != nullptr && image.ownsData)
                delete[] image.data;
            image.width = bitmap.width;
            image.height = bitmap.height;
            image.channels = 3;
            image.data = bitmap.release();
            image.ownsData = true;
        } else if (!writeBitmap(viewOf(bitmap), orientation, image)) {
            return false;
        }
        // Metadata is attached only once the picture is in the image; without readable metadata
        // the image keeps what it had.
        if (metadata) {
            delete image.metadata;
            image.metadata = metadata.release();
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
