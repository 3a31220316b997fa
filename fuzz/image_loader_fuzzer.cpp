// Fuzzes the image loader: the bytes become an in-memory file that goes through the whole load
// (decode, metadata, orientation, writing into an image), into a 3- and a 4-channel image.
// Built once per file kind (VV_FUZZ_KIND_JPEG, _PNG, _TIFF, _WEBP); each build starts from its
// own seeds, and an input without the kind's leading bytes gets them put in front, so that each
// harness stays on its decoder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "engine/FlexImage.h"
#include "engine/GrowString.h"
#include "engine/MultiImageLoaderSaver.h"

namespace {

#if defined(VV_FUZZ_KIND_JPEG)
const unsigned char kLead[] = {0xFF, 0xD8, 0xFF};
#elif defined(VV_FUZZ_KIND_PNG)
const unsigned char kLead[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
#elif defined(VV_FUZZ_KIND_TIFF)
const unsigned char kLead[] = {'I', 'I', 42, 0};
#elif defined(VV_FUZZ_KIND_WEBP)
const unsigned char kLead[] = {'R', 'I', 'F', 'F'};
#else
#error "define one VV_FUZZ_KIND_*"
#endif

bool startsWithLead(const uint8_t* data, size_t size)
{
#if defined(VV_FUZZ_KIND_TIFF)
    // Either byte order, classic or big TIFF.
    return size >= 4 && ((data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43)) ||
                         (data[0] == 'M' && data[1] == 'M' && (data[3] == 42 || data[3] == 43)));
#else
    return size >= sizeof kLead && std::memcmp(data, kLead, sizeof kLead) == 0;
#endif
}

// An anonymous in-memory file, reached through its /proc path like any other file.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("vv-fuzz-image", MFD_CLOEXEC))
    {
        if (fd_ < 0)
            std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { ::close(fd_); }
    void set(const std::vector<uint8_t>& bytes)
    {
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, bytes.data(), bytes.size(), 0) !=
                                          static_cast<ssize_t>(bytes.size()))
            std::abort();
    }
    const char* path() const { return path_.c_str(); }

private:
    int fd_;
    std::string path_;
};

void loadInto(const char* path, int channels)
{
    MultiImageLoaderSaver loader;
    FlexImage<unsigned char> image(3, 2, channels);
    std::memset(image.data, 77, image.sampleCount());
    if (loader.load(GrowString(path), image)) {
        if (image.width < 1 || image.height < 1 || image.channels != channels ||
            static_cast<long long>(image.width) * image.height > maxImagePixels)
            std::abort();
        // Touch every sample so that a short buffer shows.
        unsigned sum = 0;
        for (std::size_t k = 0; k < image.sampleCount(); ++k)
            sum += image.data[k];
        if (sum == 0xFFFFFFFFu)
            std::fputc(0, stderr);
    } else {
        // A refusal leaves the image as it was.
        if (image.width != 3 || image.height != 2 || image.channels != channels)
            std::abort();
        for (std::size_t k = 0; k < image.sampleCount(); ++k)
            if (image.data[k] != 77)
                std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFile* file = new MemoryFile();
    std::vector<uint8_t> bytes;
    if (!startsWithLead(data, size))
        bytes.assign(kLead, kLead + sizeof kLead);
    bytes.insert(bytes.end(), data, data + size);
    file->set(bytes);
    loadInto(file->path(), 3);
    loadInto(file->path(), 4);
    return 0;
}
