/*
 * Resolves the album folder and saves pictures into it as complete JPEG files. The folder comes
 * from the first source that yields one, looked up afresh on each call, so a changed override or
 * environment takes effect at the next one. A save passes through memory first: encoded pixels,
 * then metadata, then a temporary file in the target folder, and last a claimed final name. Saving
 * and stale-file removal share one temporary name prefix, which must stay the same in both.
 */
#include "platform/PhotoLibrary.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/ImageWriter.h"
#include "engine/PhotoMetadata.h"
#include "services/PlatformFiles.h"

namespace {

// Guards albumOverride, so one thread may set the folder while another looks it up.
std::mutex albumMutex;
std::string albumOverride;

// Lets callers append a file name directly; an empty text becomes "/".
std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/') s.push_back('/');
    return s;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/tmp");
}

}  // namespace

void setPhotoAlbumDirectory(const char* folder) {
    std::lock_guard<std::mutex> hold(albumMutex);
    albumOverride = folder ? folder : "";
}

// Malformed or relative entries are skipped without clearing an earlier result, so the last usable
// entry wins.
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
        // The name must end right after $HOME: with home "/home/u", "$HOME/Pictures" gives
        // "/home/u/Pictures", while "$HOMEX/Pictures" is skipped.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            path = home + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            path = value;
        else
            continue;
        // Only the escapes the format allows: \" \\ \$ \`.
        std::string unescaped;
        // Drops a backslash and keeps the character after it, so an escaped backslash yields one;
        // a lone backslash at the end stays.
        for (size_t i = 0; i < path.size(); i++) {
            if (path[i] == '\\' && i + 1 < path.size()) i++;
            unescaped.push_back(path[i]);
        }
        found = unescaped;
    }
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    // Both sides lose their trailing slashes before the comparison, so "$HOME/" also counts as the
    // home folder.
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    if (found == h) return std::string();  // a disabled folder points at the home folder
    return found;
}

std::string photoAlbumDirectory() {
    {
        // The lock covers only this block and is released before the environment and the file are
        // read.
        std::lock_guard<std::mutex> hold(albumMutex);
        if (!albumOverride.empty()) return withSlash(albumOverride);
    }
    const char* env = std::getenv("VV_PICTURES");
    if (env && *env) return withSlash(env);
    std::string home = homeFolder();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of ".config" in the home folder.
    std::string config = configHome && *configHome == '/' ? std::string(configHome) : home + "/.config";
    std::string pictures;
    std::ifstream in(config + "/user-dirs.dirs");
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        pictures = picturesDirFromUserDirs(text.str(), home);
    }
    // Covers a missing file, a text without a usable entry and a disabled folder alike.
    if (pictures.empty()) pictures = home + "/Pictures";
    return withSlash(pictures) + "Vavivazir/";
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
    // Runs before the temporary file is created, so a failure here leaves nothing on disk.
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
    // The time stamp is fixed before the loop, so only the number changes between tries. A result
    // of 1 ends the search with that name and a negative one ends it with an error; any other
    // moves on to the next number, up to 9999.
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
