#include "engine/ImageWriter.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <jpeglib.h>
#include <png.h>

namespace {

bool writable(const FlexImage<unsigned char>& image)
{
    return image.data != nullptr && image.width >= 1 && image.height >= 1 &&
           (image.channels == 3 || image.channels == 4);
}

// A new temporary file in the target's folder, opened for writing. The name is returned in
// tempPath; null when no file could be made.
FILE* openTemporary(const char* path, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = std::string(path) + ".tmp-" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            FILE* file = ::fdopen(fd, "wb");
            if (file == nullptr) {
                ::close(fd);
                ::unlink(tempPath.c_str());
            }
            return file;
        }
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

// Flushes and closes the temporary file, then renames it over the target; removes it when
// anything failed.
bool finish(FILE* file, bool ok, const std::string& tempPath, const char* path)
{
    ok = ok && std::fflush(file) == 0 && !std::ferror(file) && ::fsync(::fileno(file)) == 0;
    ok = (std::fclose(file) == 0) && ok;
    ok = ok && std::rename(tempPath.c_str(), path) == 0;
    if (!ok)
        ::unlink(tempPath.c_str());
    return ok;
}

// ---------------------------------------------------------------------------------------------
// PNG

struct PngWriteContext {
    std::jmp_buf jump;
};

[[noreturn]] void pngWriteError(png_structp png, png_const_charp)
{
    auto* ctx = static_cast<PngWriteContext*>(png_get_error_ptr(png));
    std::longjmp(ctx->jump, 1);
}

void pngWriteWarning(png_structp, png_const_charp) {}

bool writePng(FILE* file, const FlexImage<unsigned char>& image)
{
    PngWriteContext ctx;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, pngWriteError, pngWriteWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(ctx.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 image.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = std::size_t(image.width) * std::size_t(image.channels);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.data + std::size_t(y) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---------------------------------------------------------------------------------------------
// JPEG

struct JpegWriteError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void jpegWriteErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegWriteError*>(cinfo->err)->jump, 1);
}

void jpegWriteOutputMessage(j_common_ptr) {}

bool writeJpeg(FILE* file, const FlexImage<unsigned char>& image, int quality)
{
    jpeg_compress_struct cinfo;
    JpegWriteError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegWriteErrorExit;
    err.pub.output_message = jpegWriteOutputMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = image.channels;
    cinfo.in_color_space = image.channels == 4 ? JCS_EXT_RGBX : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t rowBytes = std::size_t(image.width) * std::size_t(image.channels);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = image.data + std::size_t(cinfo.next_scanline) * rowBytes;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool savePngFile(const FlexImage<unsigned char>& image, const char* path)
{
    if (path == nullptr || !writable(image))
        return false;
    std::string tempPath;
    FILE* file = openTemporary(path, tempPath);
    if (file == nullptr)
        return false;
    const bool ok = writePng(file, image);
    return finish(file, ok, tempPath, path);
}

bool saveJpegFile(const FlexImage<unsigned char>& image, const char* path, int quality)
{
    if (path == nullptr || !writable(image))
        return false;
    std::string tempPath;
    FILE* file = openTemporary(path, tempPath);
    if (file == nullptr)
        return false;
    const bool ok = writeJpeg(file, image, quality);
    return finish(file, ok, tempPath, path);
}
