/*
 * Decides where saved pictures go and writes them there as JPEG files carrying the metadata of the
 * source photo. A save builds the whole file under a temporary name inside the target folder:
 * pixels first, then metadata, then a sync to disk and new permissions, and only after that a free
 * real name. A save that fails returns an empty path and a reason. The album folder override is
 * the state that calls share, and a mutex guards it.
 */
#include "platform/shell/PhotoLibrary.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ImageWriter.h"
#include "engine/MultiImageLoaderSaver.h"
#include "platform/core/PlatformFiles.h"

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

// A metadata container can hold the same key several times, so the search repeats until none is
// left. It starts afresh after each erase because erasing can invalidate the old iterator.
template <class Data, class Key>
void eraseKey(Data& data, const char* name) {
    auto it = data.findKey(Key(name));
    while (it != data.end()) {
        data.erase(it);
        it = data.findKey(Key(name));
    }
}

// The process's file-creation mask, read without changing it (umask(2) would change it for every
// thread for a moment).
mode_t processUmask() {
    // The line holds "Umask:", a blank and octal digits such as 0022; strtol skips the blank and
    // reads base 8.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
    // Used when the line cannot be read; a saved picture then gets 0666 & ~022 = 0644.
    return 022;
}

}  // namespace

// Null or an empty string removes the override, so photoAlbumDirectory goes back to the
// environment and the user's folders.
void setPhotoAlbumDirectory(const char* folder) {
    std::lock_guard<std::mutex> hold(albumMutex);
    albumOverride = folder ? folder : "";
}

// The last usable XDG_PICTURES_DIR line wins, since each one overwrites found. Values that are
// unquoted, or neither absolute nor under $HOME, are skipped. An empty result makes
// photoAlbumDirectory fall back to its default.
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
        // A slash or nothing must follow $HOME: with home /home/u, "$HOME/Pics" gives
        // /home/u/Pics, while "$HOMEX/Pics" is skipped.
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
    // Both sides lose their trailing slashes before the comparison, so "$HOME/" still counts as
    // the home folder.
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    if (found == h) return std::string();  // a disabled folder points at the home folder
    return found;
}

// The first source that is set wins: the override, VV_PICTURES, the user-dirs file, then Pictures
// under the home folder. The first two are used as given; the other two get the Vavivazir
// subfolder. The result ends in a slash in every case.
std::string photoAlbumDirectory() {
    {
        std::lock_guard<std::mutex> hold(albumMutex);
        if (!albumOverride.empty()) return withSlash(albumOverride);
    }
    const char* env = std::getenv("VV_PICTURES");
    if (env && *env) return withSlash(env);
    std::string home = homeFolder();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as it would depend on the working folder.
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

// Replaces the Exif, IPTC and XMP data of the file with an adjusted copy of the source's; the
// caller's metadata stays unchanged. width and height must be those of the written pixels. Null
// metadata, or metadata of another type, makes the cast give null, and the three sets are then
// written empty.
bool writePhotoMetadata(const std::string& path, const FlexImageMetadata* metadata, int width,
                        int height, std::string* error) {
    const MultiImageLoaderSaverMetadata* source = dynamic_cast<const MultiImageLoaderSaverMetadata*>(metadata);
    // The loader's metadata reader sets exiv2 up once for every thread (XMP toolkit, muted log).
    delete readImageMetadata(path.c_str(), nullptr);
    try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // Always the plain file: a path is never taken as a web address or standard output.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(path));
        auto image = Exiv2::ImageFactory::open(io);
#pragma GCC diagnostic pop
        if (image.get() == nullptr) {
            if (error) *error = "cannot open the written file";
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
        // Tested after the erasures: Exif data that held only an orientation is empty by now and
        // gets no size tags. operator[] adds a missing key, so the two pixel dimensions are always
        // set here, while ImageWidth and ImageLength are corrected only where present.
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
            // The buffer holds its own copy of the profile bytes, and false skips exiv2's validity
            // test of them.
            Exiv2::DataBuf profile(source->iccProfile.data(), static_cast<long>(source->iccProfile.size()));
            image->setIccProfile(profile, false);
        }
        image->writeMetadata();
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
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

    // The picture and its metadata are written under a temporary name; only a complete file
    // receives a real name.
    char temp[4096];
    // The temporary file lies in the target folder itself, so the later link or rename stays
    // within one directory. A folder path too long for the buffer cuts off the X pattern, and
    // mkstemp then fails.
    std::snprintf(temp, sizeof temp, "%s.vavivazir-save-%ld-XXXXXX", folder.c_str(), static_cast<long>(getpid()));
    int fd = mkstemp(temp);
    if (fd < 0) return fail("cannot write into " + folder + ": " + std::strerror(errno));
    // Only the reserved name is needed from here on; the JPEG and metadata writers open the file
    // by path.
    close(fd);
    std::string tempPath = temp;
    if (!saveJpegFile(image, tempPath.c_str(), kSavedPhotoQuality)) {
        unlink(tempPath.c_str());
        return fail("the picture could not be written (disk full or folder not writable)");
    }
    std::string why;
    if (!writePhotoMetadata(tempPath, metadata, image.width, image.height, &why)) {
        unlink(tempPath.c_str());
        return fail("the metadata could not be written: " + why);
    }
    // The contents are synced before the real name appears. Failing to reopen the file does not
    // fail the save.
    int tfd = open(tempPath.c_str(), O_RDONLY);
    if (tfd >= 0) {
        fsync(tfd);
        close(tfd);
    }
    // mkstemp made the file private; a saved picture gets the permissions of any new file.
    chmod(tempPath.c_str(), 0666 & ~processUmask());

    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
    // The first try has no number; a second picture in the same second becomes "... (2).jpg", and
    // so on up to 9999.
    for (int n = 1; n < 10000; n++) {
        std::string name = folder + "Vavivazir " + stamp;
        if (n > 1) name += " (" + std::to_string(n) + ")";
        name += ".jpg";
        // A hard link never replaces an existing name; where links are not supported the name is
        // claimed with an exclusive create and the file renamed onto it.
        if (link(tempPath.c_str(), name.c_str()) == 0) {
            // Both names refer to the same file now, so this drops only the temporary one.
            unlink(tempPath.c_str());
            return name;
        }
        if (errno == EEXIST) continue;
        // Reached when link failed for a reason other than a taken name. O_EXCL makes the create
        // fail if the name exists, so the rename below replaces only the empty file made here.
        int claim = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (claim < 0) {
            if (errno == EEXIST) continue;
            std::string reason = std::strerror(errno);
            unlink(tempPath.c_str());
            return fail("cannot name the picture in " + folder + ": " + reason);
        }
        close(claim);
        if (rename(tempPath.c_str(), name.c_str()) == 0) return name;
        // The reason is taken before the unlinks, which could change errno.
        std::string reason = std::strerror(errno);
        unlink(name.c_str());
        unlink(tempPath.c_str());
        return fail("cannot name the picture in " + folder + ": " + reason);
    }
    unlink(tempPath.c_str());
    return fail("no free file name in " + folder);
}
