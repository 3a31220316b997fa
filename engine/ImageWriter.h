// Writing 8-bit images as PNG or JPEG files, and the one way the program puts a finished file on
// disk: every byte goes into a temporary file beside the target, which is flushed to the device
// and only then given its final name. A short write, a failed flush or a failed close is an error,
// so a failed save leaves any existing file as it was and nothing but a complete file ever carries
// the final name.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

#include "engine/FlexImage.h"

// Writes a 3-channel (RGB) or 4-channel (RGBA) image as an 8-bit PNG file. False on failure (no
// pixels, another channel count, a folder that cannot be written, a full disk); *error, when
// given, then says why.
bool savePngFile(const FlexImage<unsigned char>& image, const char* path, std::string* error = nullptr);

// The JPEG quality of saved pictures (the photo save's, and the render tool's default).
constexpr int kSavedPhotoQuality = 92;

// Writes a 3- or 4-channel image as a baseline JPEG file of the given quality (clamped to 1..100);
// a fourth channel is ignored. False on failure, as savePngFile.
bool saveJpegFile(const FlexImage<unsigned char>& image, const char* path, int quality,
                  std::string* error = nullptr);

// The JPEG file saveJpegFile writes, in memory. False (out empty) for an image that cannot be
// written or when memory runs out.
bool encodeJpegBytes(const FlexImage<unsigned char>& image, int quality, std::vector<unsigned char>& out);

// Writes size bytes as the file at path, replacing any file there only once every byte is on
// disk. False on failure, with *error (when given) saying why; the old file is then untouched.
bool saveFileBytes(const char* path, const unsigned char* data, std::size_t size, std::string* error = nullptr);

// A file being written under a temporary name, PREFIX followed by the process id, "-" and a
// number ("photo.jpg.tmp-4242-0"), created exclusively with the usual permissions of a new file.
// Writes are unbuffered and complete or fail; the first failure sticks, and finish reports it.
// Destroying the object removes the temporary file unless it was given its final name.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the file. False (with the reason in *error) when no file could be made.
    bool create(const std::string& prefix, std::string* error = nullptr);
    // Appends every byte or fails.
    bool write(const void* data, std::size_t size);
    // Flushes the file to the device and closes it. False when this or any earlier write failed.
    bool finish(std::string* error = nullptr);
    // After finish: renames the file over target (replacing a file there).
    bool replace(const std::string& target, std::string* error = nullptr);
    // After finish: gives the file the name target only when no file has it: 1 when named, 0 when
    // the name is taken (nothing changed), -1 on another failure (*error says why).
    int claimName(const std::string& target, std::string* error = nullptr);
    // Removes the temporary file (nothing once it has its final name).
    void discard();
    const std::string& path() const { return tempPath; }

private:
    void failWith(int error);
    int fd = -1;
    std::string tempPath;
    bool named = false;
    int firstError = 0;  // errno of the first failure
};

// Removes the temporary files an earlier process left in folder when it was killed while saving:
// regular files named base + marker + PID + "-" + tail (tail not empty), whose process PID is no
// longer alive. base "*" stands for any non-empty base ("*" with ".pvf.tmp-" finds every left-over
// style file, "" with ".vavivazir-save-" every left-over photo save). Returns how many were removed.
int removeStaleTemporaryFiles(const std::string& folder, const std::string& base, const std::string& marker);

// The calls the file writer makes, replaceable by tests to stand in for a full disk or a failing
// device. Null members (or a null table) mean the system calls.
struct FileWriteCalls {
    ssize_t (*write)(int fd, const void* data, std::size_t size) = nullptr;
    int (*fsync)(int fd) = nullptr;
};
void setFileWriteCalls(const FileWriteCalls* calls);
