/*
 * Writes pictures as PNG or JPEG, and plain byte blocks, so that a target name receives a file
 * only once its content has been written, flushed and closed. The bytes go to a temporary file
 * whose name extends the target's path, and a rename then puts it in place. The order is create,
 * write, finish, then replace or claimName; the first write, flush or close error sticks and
 * blocks the last step. PNG rows stream into the temporary file through libpng callbacks, while a
 * JPEG is first compressed into a vector. Temporary names carry the process id, by which the
 * stale-file sweep recognises those of processes that have ended.
 */
#include "engine/ImageWriter.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace {

// Null means the system's own write and fsync. Only the pointer is kept, so an installed table
// must outlive its use.
std::atomic<const FileWriteCalls*> writeCalls{nullptr};

// The table is loaded once, so the null test and the call use the same one even if another thread
// swaps it in between. An entry left null falls back to the system call by itself.
ssize_t callWrite(int fd, const void* data, std::size_t size)
{
    const FileWriteCalls* calls = writeCalls.load();
    return calls != nullptr && calls->write != nullptr ? calls->write(fd, data, size)
                                                       : ::write(fd, data, size);
}

int callFsync(int fd)
{
    const FileWriteCalls* calls = writeCalls.load();
    return calls != nullptr && calls->fsync != nullptr ? calls->fsync(fd) : ::fsync(fd);
}

void setError(std::string* error, const std::string& why)
{
    if (error != nullptr)
        *error = why;
}

// The encoders rely on this test: they index rows as width * channels bytes without gaps and treat
// any channel count other than 4 as RGB.
bool writable(const FlexImage<unsigned char>& image)
{
    return image.data != nullptr && image.width >= 1 && image.height >= 1 &&
           (image.channels == 3 || image.channels == 4);
}

// The folder part of a path: "out/a.png" gives "out", "a.png" gives "." and "/a.png" gives "/",
// where cutting at the slash would leave an empty name.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The folder's entry is on the device too once the rename is: a crash right after a save then
// finds the new file under its name. Folders that cannot be opened or flushed are no error: the
// file itself is complete.
void syncFolderOf(const std::string& path)
{
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

void setFileWriteCalls(const FileWriteCalls* calls) { writeCalls.store(calls); }

// ---------------------------------------------------------------------------------------------
// TemporaryFile

TemporaryFile::~TemporaryFile() { discard(); }

// Only the first error is kept, because later ones tend to be its consequences. A zero errno
// becomes EIO, since zero in firstError means no failure.
void TemporaryFile::failWith(int error)
{
    if (firstError == 0)
        firstError = error != 0 ? error : EIO;
}

// Makes a new file named prefix, process id, "-" and a counter, such as "a.png.tmp-1234-0". An
// earlier temporary file of this object is dropped first, and its error state is reset.
bool TemporaryFile::create(const std::string& prefix, std::string* error)
{
    discard();
    // Shared by all objects of the process, so threads saving to the same target at once still get
    // different names.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        // O_EXCL makes an existing file fail with EEXIST instead of being opened and overwritten;
        // the loop then tries the next number. Any other error would meet the next name too, so it
        // ends the search.
        const int f = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (f >= 0) {
            fd = f;
            tempPath = std::move(candidate);
            named = false;
            firstError = 0;
            return true;
        }
        if (errno != EEXIST) {
            setError(error, std::strerror(errno));
            return false;
        }
    }
    setError(error, "no free temporary name");
    return false;
}

// Repeats until every byte is taken, since one call may accept only part of them. After a failure
// further calls do nothing and return false, so the file never continues past a gap.
bool TemporaryFile::write(const void* data, std::size_t size)
{
    if (fd < 0 || firstError != 0)
        return false;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = callWrite(fd, p, size);
        // A signal interrupted the call before it took anything, so the same bytes are offered
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing without an error cannot finish either: a full device.
            failWith(n < 0 ? errno : ENOSPC);
            return false;
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// Flushes and closes, then reports the first error of the whole sequence, including one from an
// earlier write whose result the caller ignored. To be called once per file: with no open
// descriptor and no earlier error it records EBADF, which also blocks replace and claimName.
bool TemporaryFile::finish(std::string* error)
{
    if (fd < 0) {
        if (firstError == 0)
            failWith(EBADF);
    } else {
        if (firstError == 0 && callFsync(fd) != 0)
            failWith(errno);
        // The close result counts too, because some file systems report a failed write only here.
        if (::close(fd) != 0)
            failWith(errno);
        fd = -1;
    }
    if (firstError != 0) {
        setError(error, std::strerror(firstError));
        return false;
    }
    return true;
}

// Puts the finished file under the target name, replacing a file already there in one step. It
// refuses while the file is still open, after an error, or when the file already has its final
// name. A failed rename leaves the temporary file to discard.
bool TemporaryFile::replace(const std::string& target, std::string* error)
{
    if (fd >= 0 || firstError != 0 || tempPath.empty() || named) {
        setError(error, "the file was not written completely");
        return false;
    }
    if (std::rename(tempPath.c_str(), target.c_str()) != 0) {
        setError(error, std::strerror(errno));
        return false;
    }
    named = true;
    syncFolderOf(target);
    return true;
}

// Like replace, but gives way to an existing name. Returns 1 when the file has the name, 0 when
// the name is taken and -1 on an error. After 0 the temporary file is still there, so the caller
// can try another name.
int TemporaryFile::claimName(const std::string& target, std::string* error)
{
    if (fd >= 0 || firstError != 0 || tempPath.empty() || named) {
        setError(error, "the file was not written completely");
        return -1;
    }
    // A hard link never replaces an existing name; where links are not supported the name is
    // claimed with an exclusive create and the file renamed onto it.
    if (::link(tempPath.c_str(), target.c_str()) == 0) {
        ::unlink(tempPath.c_str());
        named = true;
        syncFolderOf(target);
        return 1;
    }
    if (errno == EEXIST)
        return 0;
    const int claim = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (claim < 0) {
        if (errno == EEXIST)
            return 0;
        setError(error, std::strerror(errno));
        return -1;
    }
    ::close(claim);
    if (std::rename(tempPath.c_str(), target.c_str()) != 0) {
        setError(error, std::strerror(errno));
        ::unlink(target.c_str());
        return -1;
    }
    named = true;
    syncFolderOf(target);
    return 1;
}

// Closes and removes an unfinished file; one that was given its final name stays. It leaves the
// object ready for another create, and the destructor relies on it to clean up after each early
// return.
void TemporaryFile::discard()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!tempPath.empty() && !named)
        ::unlink(tempPath.c_str());
    tempPath.clear();
    named = false;
    firstError = 0;
}

bool saveFileBytes(const char* path, const unsigned char* data, std::size_t size, std::string* error)
{
    if (path == nullptr || *path == '\0') {
        setError(error, "no file name");
        return false;
    }
    TemporaryFile file;
    if (!file.create(std::string(path) + ".tmp-", error))
        return false;
    // The result can be ignored, as finish reports a failed write.
    file.write(data, size);
    return file.finish(error) && file.replace(path, error);
}

// ---------------------------------------------------------------------------------------------
// Left-over temporary files

namespace {

// "PID-TAIL" with a positive decimal PID and a non-empty tail; the PID in *pid.
bool pidAndTail(const char* text, long* pid)
{
    char* end = nullptr;
    // strtol would skip leading spaces and accept a sign, so the first character must be a digit.
    if (*text < '0' || *text > '9')
        return false;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || value <= 0 || *end != '-' || end[1] == '\0')
        return false;
    *pid = value;
    return true;
}

// Signal 0 delivers nothing and only tests for the process. Any error but ESRCH, such as EPERM for
// another user's process, counts as alive, so its file is kept.
bool processAlive(long pid)
{
    if (pid == long(::getpid()))
        return true;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

// Removes files named base, marker, process id, "-" and a tail, when that process is gone, and
// returns how many. With base "a.png" and marker ".tmp-", "a.png.tmp-1234-0" splits at 5 and
// leaves "1234-0" to parse. A base of "*" accepts any non-empty base.
int removeStaleTemporaryFiles(const std::string& folder, const std::string& base, const std::string& marker)
{
    if (marker.empty())
        return 0;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return 0;
    const std::string prefix = folder.empty() ? std::string() : folder.back() == '/' ? folder : folder + "/";
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::size_t at = name.rfind(marker);
        if (at == std::string::npos)
            continue;
        const bool anyBase = base == "*";
        if (anyBase ? at == 0 : (at != base.size() || name.compare(0, at, base) != 0))
            continue;
        long pid = 0;
        if (!pidAndTail(name.c_str() + at + marker.size(), &pid) || processAlive(pid))
            continue;
        const std::string path = prefix + name;
        struct stat st;
        // lstat does not follow links, so symbolic links and folders that happen to match are left
        // alone.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

// ---------------------------------------------------------------------------------------------
// PNG

namespace {

struct PngWriteContext {
    std::jmp_buf jump;
    TemporaryFile* file;
};

// libpng requires that its error handler does not return, so this jumps back to the setjmp in
// writePng.
[[noreturn]] void pngWriteError(png_structp png, png_const_charp)
{
    auto* ctx = static_cast<PngWriteContext*>(png_get_error_ptr(png));
    std::longjmp(ctx->jump, 1);
}

void pngWriteWarning(png_structp, png_const_charp) {}

void pngWriteData(png_structp png, png_bytep data, png_size_t size)
{
    auto* ctx = static_cast<PngWriteContext*>(png_get_io_ptr(png));
    if (!ctx->file->write(data, size))
        std::longjmp(ctx->jump, 1);
}

void pngFlush(png_structp) {}

bool writePng(TemporaryFile& file, const FlexImage<unsigned char>& image)
{
    PngWriteContext ctx;
    ctx.file = &file;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, pngWriteError, pngWriteWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Errors raised below land here. png and info were set before this point and are not changed
    // until the final destroy, so their values are still valid after the jump.
    if (setjmp(ctx.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &ctx, pngWriteData, pngFlush);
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
    // Must stay the first member: the handler casts the library's pointer to it back to the whole
    // struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void jpegWriteErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegWriteError*>(cinfo->err)->jump, 1);
}

void jpegWriteOutputMessage(j_common_ptr) {}

// The compressed file grows in a vector of the caller's, so no object with a destructor lives
// in the frame that the library's error handler jumps back into.
struct VectorDestination {
    jpeg_destination_mgr pub;
    std::vector<unsigned char>* bytes;
};

constexpr std::size_t kJpegChunk = 1 << 16;

void vectorInit(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    try {
        dest->bytes->resize(kJpegChunk);
    } catch (const std::bad_alloc&) {
        cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    dest->pub.next_output_byte = dest->bytes->data();
    dest->pub.free_in_buffer = dest->bytes->size();
}

// Called when the buffer is full. Doubling 65536 to 131072 bytes leaves the first half in place
// and offers the second 65536. The pointer is set anew because the resize may move the data.
boolean vectorEmpty(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    const std::size_t used = dest->bytes->size();
    try {
        dest->bytes->resize(used * 2);
    } catch (const std::bad_alloc&) {
        cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    dest->pub.next_output_byte = dest->bytes->data() + used;
    dest->pub.free_in_buffer = dest->bytes->size() - used;
    return TRUE;
}

// Cuts off the unused end: 131072 bytes with 31072 free leave a file of 100000.
void vectorTerm(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    dest->bytes->resize(dest->bytes->size() - dest->pub.free_in_buffer);
}

bool writeJpeg(std::vector<unsigned char>& out, const FlexImage<unsigned char>& image, int quality)
{
    jpeg_compress_struct cinfo;
    JpegWriteError err;
    VectorDestination dest;
    dest.bytes = &out;
    dest.pub.init_destination = vectorInit;
    dest.pub.empty_output_buffer = vectorEmpty;
    dest.pub.term_destination = vectorTerm;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegWriteErrorExit;
    err.pub.output_message = jpegWriteOutputMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &dest.pub;
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = image.channels;
    // For four channels the fourth byte of each pixel is skipped, so alpha does not reach the
    // JPEG.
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

bool encodeJpegBytes(const FlexImage<unsigned char>& image, int quality, std::vector<unsigned char>& out)
{
    out.clear();
    if (!writable(image))
        return false;
    if (!writeJpeg(out, image, quality)) {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    return true;
}

bool savePngFile(const FlexImage<unsigned char>& image, const char* path, std::string* error)
{
    if (path == nullptr || !writable(image)) {
        setError(error, "no picture to write");
        return false;
    }
    TemporaryFile file;
    if (!file.create(std::string(path) + ".tmp-", error))
        return false;
    const bool encoded = writePng(file, image);
    // Checked before the encoder's result, so a failed write is reported with its system error,
    // such as a full device, and not as an encoding failure.
    if (!file.finish(error))
        return false;
    if (!encoded) {
        setError(error, "the picture could not be encoded");
        return false;
    }
    return file.replace(path, error);
}

// Compresses in memory first, so a failed encoding creates no file at all.
bool saveJpegFile(const FlexImage<unsigned char>& image, const char* path, int quality, std::string* error)
{
    if (path == nullptr || !writable(image)) {
        setError(error, "no picture to write");
        return false;
    }
    std::vector<unsigned char> bytes;
    if (!encodeJpegBytes(image, quality, bytes)) {
        setError(error, "not enough memory to encode the picture");
        return false;
    }
    return saveFileBytes(path, bytes.data(), bytes.size(), error);
}
