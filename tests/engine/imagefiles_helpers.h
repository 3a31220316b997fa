// Helpers of the image-file tests: small generated pictures, their files as byte lists, and
// metadata edits.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "engine/FlexImage.h"
#include "engine/MultiImageLoaderSaver.h"
#include "engine/PhotoMetadata.h"
#include "testsupport/Files.h"
#include "testsupport/Pictures.h"
#include "testsupport/ScratchFolder.h"

namespace imagefiles_test {

using testsupport::pixelAt;
using testsupport::samplesOf;
using testsupport::ScratchFolder;

// A picture in which every pixel differs: r = 10 + 20 x, g = 10 + 20 y, b = 7 x + 11 y.
inline void fillPattern(FlexImage<unsigned char>& image, int w, int h, int channels) {
    image.resize(w, h, channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = image.data + (std::size_t(y) * w + x) * channels;
            p[0] = static_cast<unsigned char>(10 + 20 * x);
            p[1] = static_cast<unsigned char>(10 + 20 * y);
            p[2] = static_cast<unsigned char>(7 * x + 11 * y);
            if (channels == 4) p[3] = static_cast<unsigned char>(40 + 10 * (x + y));
        }
}

// A picture of flat 8 x 8 blocks (3 across, 2 down), each its own colour, so that a JPEG of it is
// close to exact and every quarter turn and mirror image is told apart.
inline void fillBlocks(FlexImage<unsigned char>& image) {
    static const unsigned char colours[6][3] = {{230, 30, 30}, {30, 200, 40},  {40, 40, 220},
                                                {240, 230, 40}, {30, 220, 220}, {20, 20, 20}};
    image.resize(24, 16, 3);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const unsigned char* c = colours[(y / 8) * 3 + x / 8];
            std::memcpy(image.data + (std::size_t(y) * 24 + x) * 3, c, 3);
        }
}

// The file's bytes as a byte list, and a byte list written as a file.
inline std::vector<unsigned char> readBytes(const std::string& path) {
    const std::string bytes = testsupport::readFile(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

inline void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    testsupport::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// Changes a file's metadata with exiv2.
inline void editMetadata(const std::string& path, const std::function<void(Exiv2::Image&)>& edit) {
    int unused;
    delete readImageMetadata("", &unused);  // lets the loader set exiv2 up first, as in the program
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(path));
    auto image = Exiv2::ImageFactory::open(io);
#pragma GCC diagnostic pop
    image->readMetadata();
    edit(*image);
    image->writeMetadata();
}

inline void setOrientation(const std::string& path, int orientation) {
    editMetadata(path, [orientation](Exiv2::Image& image) {
        image.exifData()["Exif.Image.Orientation"] = uint16_t(orientation);
    });
}

// Where displayed pixel (x, y) of a picture shown with EXIF orientation o comes from in the
// stored picture of width w and height h (the EXIF definition of the eight orientations).
inline void storedPosition(int o, int x, int y, int w, int h, int& sx, int& sy) {
    switch (o) {
    case 2: sx = w - 1 - x; sy = y; break;
    case 3: sx = w - 1 - x; sy = h - 1 - y; break;
    case 4: sx = x; sy = h - 1 - y; break;
    case 5: sx = y; sy = x; break;
    case 6: sx = y; sy = h - 1 - x; break;
    case 7: sx = w - 1 - y; sy = h - 1 - x; break;
    case 8: sx = w - 1 - y; sy = x; break;
    default: sx = x; sy = y; break;
    }
}

}  // namespace imagefiles_test
