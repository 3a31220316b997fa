#include "platform/PhotoLibrary.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "services/PlatformFiles.h"

namespace {

std::mutex albumMutex;
std::string albumOverride;

std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/') s.push_back('/');
    return s;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/tmp");
}

template <class Data, class Key>
void eraseKey(Data& data, const char* name) {
    auto it = data.findKey(Key(name));
    while (it != data.end()) {
        data.erase(it);
        it = data.findKey(Key(name));
    }
}

}  // namespace

void setPhotoAlbumDirectory(const char* folder) {
    std::lock_guard<std::mutex> hold(albumMutex);
    albumOverride = folder ? folder : "";
}

std::string picturesDirFromUserDirs(const std::string& fileText, const std::string& home) {
    std::istringstream lines(fileText);
    std::string line, found;
    while (std::getline(lines, line)) {
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line[p] == '#') continue;
        line = line.substr(p);
        const std::string key = "XDG_PICTURES_DIR=";
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        std::string path;
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            path = home + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            path = value;
        else
            continue;
        // Only the escapes the format allows: \" \\ \$ \`.
        std::string unescaped;
        for (size_t i = 0; i < path.size(); i++) {
            if (path[i] == '\\' && i + 1 < path.size()) i++;
            unescaped.push_back(path[i]);
        }
        found = unescaped;
    }
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    if (found == h) return std::string();  // a disabled folder points at the home folder
    return found;
}

std::string photoAlbumDirectory() {
    {
        std::lock_guard<std::mutex> hold(albumMutex);
        if (!albumOverride.empty()) return withSlash(albumOverride);
    }
    const char* env = std::getenv("VV_PICTURES");
    if (env && *env) return withSlash(env);
    std::string home = homeFolder();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string config = configHome && *configHome == '/' ? std::string(configHome) : home + "/.config";
    std::string pictures;
    std::ifstream in(config + "/user-dirs.dirs");
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        pictures = picturesDirFromUserDirs(text.str(), home);
    }
    if (pictures.empty()) pictures = home + "/Pictures";
    return withSlash(pictures) + "Vavivazir/";
}

bool addPhotoMetadata(std::vector<unsigned char>& jpeg, const FlexImageMetadata* metadata, int width, int height,
                      std::string* error) {
    const MultiImageLoaderSaverMetadata* source = dynamic_cast<const MultiImageLoaderSaverMetadata*>(metadata);
    prepareImageMetadataLibrary();
    try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // The file is rewritten in memory: nothing reaches the disk before it is whole.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::MemIo(jpeg.data(), static_cast<long>(jpeg.size())));
        auto image = Exiv2::ImageFactory::open(io);
#pragma GCC diagnostic pop
        if (image.get() == nullptr) {
            if (error) *error = "the written picture is not a JPEG file";
            return false;
        }
        image->readMetadata();
        Exiv2::ExifData exif;
        Exiv2::IptcData iptc;
        Exiv2::XmpData xmp;
        if (source != nullptr) {
            exif = source->exif;
            iptc = source->iptc;
            xmp = source->xmp;
        }
        // The pixels are upright: no orientation may turn them again.
        eraseKey<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.Orientation");
        eraseKey<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Thumbnail.Orientation");
        eraseKey<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.Orientation");
        eraseKey<Exiv2::IptcData, Exiv2::IptcKey>(iptc, "Iptc.Application2.ImageOrientation");
        // The embedded thumbnail shows the original photo, not this picture.
        Exiv2::ExifThumb(exif).erase();
        if (!exif.empty()) {
            exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(width);
            exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(height);
            if (exif.findKey(Exiv2::ExifKey("Exif.Image.ImageWidth")) != exif.end())
                exif["Exif.Image.ImageWidth"] = static_cast<uint32_t>(width);
            if (exif.findKey(Exiv2::ExifKey("Exif.Image.ImageLength")) != exif.end())
                exif["Exif.Image.ImageLength"] = static_cast<uint32_t>(height);
        }
        if (!xmp.empty()) {
            if (xmp.findKey(Exiv2::XmpKey("Xmp.exif.PixelXDimension")) != xmp.end())
                xmp["Xmp.exif.PixelXDimension"] = std::to_string(width);
            if (xmp.findKey(Exiv2::XmpKey("Xmp.exif.PixelYDimension")) != xmp.end())
                xmp["Xmp.exif.PixelYDimension"] = std::to_string(height);
            eraseKey<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.ImageWidth");
            eraseKey<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.ImageLength");
        }
        image->setExifData(exif);
        image->setIptcData(iptc);
        image->setXmpData(xmp);
        if (source != nullptr && !source->iccProfile.empty()) {
            Exiv2::DataBuf profile(source->iccProfile.data(), static_cast<long>(source->iccProfile.size()));
            image->setIccProfile(profile, false);
        }
        image->writeMetadata();
        Exiv2::BasicIo& result = image->io();
        if (result.open() != 0) {
            if (error) *error = "the rewritten picture cannot be read back";
            return false;
        }
        const long size = result.size();
        std::vector<unsigned char> bytes(static_cast<size_t>(size > 0 ? size : 0));
        const long got = size > 0 ? result.read(bytes.data(), size) : 0;
        result.close();
        if (size <= 0 || got != size) {
            if (error) *error = "the rewritten picture cannot be read back";
            return false;
        }
        jpeg.swap(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        if (error) *error = "not enough memory";
        return false;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

bool writePhotoMetadata(const std::string& path, const FlexImageMetadata* metadata, int width,
                        int height, std::string* error) {
    std::vector<unsigned char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            if (error) *error = "cannot open the written file";
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            if (error) *error = "cannot read the written file";
            return false;
        }
    }
    if (!addPhotoMetadata(bytes, metadata, width, height, error)) return false;
    return saveFileBytes(path.c_str(), bytes.data(), bytes.size(), error);
}

void removeStalePhotoSaves(const std::string& folder) {
    removeStaleTemporaryFiles(folder, "", ".vavivazir-save-");
}

std::string savePhotoToFolder(const FlexImage<unsigned char>& image, const FlexImageMetadata* metadata,
                              const std::string& folderIn, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::string();
    };
    if (image.data == nullptr || image.width < 1 || image.height < 1 ||
        (image.channels != 3 && image.channels != 4))
        return fail("no picture to save");
    std::string folder = withSlash(folderIn);
    if (!createDirectoryForPath(GrowString(folder.c_str())))
        return fail("cannot create the folder " + folder + ": " + std::strerror(errno));

    // The picture and its metadata are put together in memory and written under a temporary
    // name, flushed to the device, and only then given a real name: only a complete file ever
    // carries one.
    std::vector<unsigned char> bytes;
    if (!encodeJpegBytes(image, kSavedPhotoQuality, bytes)) return fail("not enough memory to encode the picture");
    std::string why;
    if (!addPhotoMetadata(bytes, metadata, image.width, image.height, &why))
        return fail("the metadata could not be written: " + why);
    TemporaryFile file;
    if (!file.create(folder + ".vavivazir-save-", &why)) return fail("cannot write into " + folder + ": " + why);
    file.write(bytes.data(), bytes.size());
    if (!file.finish(&why)) return fail("the picture could not be written into " + folder + ": " + why);

    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
    for (int n = 1; n < 10000; n++) {
        std::string name = folder + "Vavivazir " + stamp;
        if (n > 1) name += " (" + std::to_string(n) + ")";
        name += ".jpg";
        const int claimed = file.claimName(name, &why);
        if (claimed == 1) return name;
        if (claimed < 0) return fail("cannot name the picture in " + folder + ": " + why);
    }
    return fail("no free file name in " + folder);
}
