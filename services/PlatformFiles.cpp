/*
 * Finds the documents and config folders and does the file work of the services. A folder lookup
 * goes from an override through environment variables to a default under the home folder, without
 * looking at the disk. File contents are written to a temporary file in the target's own folder
 * and renamed into place, so a reader of the target sees the old file or the new one, not a
 * half-written one. Failures come back as return values, and a temporary file that could not be
 * completed is removed.
 */
#include "services/PlatformFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

GrowString documentsOverride;
GrowString configOverride;

// Strips trailing slashes, then adds one back: "/data//" shrinks to "/data" and ends as "/data/".
// The n > 1 test keeps "/" whole, and "" becomes "/".
void withOneSlash(GrowString& out, const char* folder) {
    out.assign(folder);
    int n = out.length();
    while (n > 1 && out.c_str()[n - 1] == '/') {
        out.eraseAt(n - 1);
        n--;
    }
    if (n == 0 || out.c_str()[n - 1] != '/') out.append("/");
}

// override, else $envName, else $xdgName/vavivazir/, else $HOME/fallback/vavivazir/.
void userFolder(GrowString& out, const GrowString& override, const char* envName,
                const char* xdgName, const char* fallback) {
    if (override.length() > 0) {
        withOneSlash(out, override.c_str());
        return;
    }
    const char* env = std::getenv(envName);
    if (env && env[0]) {
        withOneSlash(out, env);
        return;
    }
    const char* xdg = std::getenv(xdgName);
    GrowString base;
    // A relative value is ignored like an unset one, and the lookup goes on with HOME.
    if (xdg && xdg[0] == '/') {
        base.assign(xdg);
    } else {
        const char* home = std::getenv("HOME");
        base.assign(home && home[0] ? home : "/tmp");
        base.append("/");
        base.append(fallback);
    }
    withOneSlash(out, base.c_str());
    out.append("vavivazir/");
}

// A new file beside path, created exclusively; -1 on failure.
int createTemporaryBeside(const GrowString& path, GrowString& temporary) {
    // The process id separates programs and the counter separates calls within this one; it is
    // atomic because download workers create files here too.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".part-%ld-%u", (long)getpid(), counter.fetch_add(1));
        temporary = GrowString::concat(path, suffix);
        // O_EXCL refuses a name that already exists, such as a leftover of an earlier run with the
        // same process id. That case moves on to the next counter value; another error would only
        // repeat, so it ends the search.
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool writeAll(int fd, const char* data, long length) {
    long done = 0;
    while (done < length) {
        // write may take fewer bytes than offered, so the next round continues at done. An
        // interrupted call wrote nothing and is repeated.
        ssize_t n = write(fd, data + done, (size_t)(length - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

void documentsDirectory(GrowString& out) {
    userFolder(out, documentsOverride, "VV_DOCUMENTS", "XDG_DATA_HOME", ".local/share");
}

void configDirectory(GrowString& out) {
    userFolder(out, configOverride, "VV_CONFIG", "XDG_CONFIG_HOME", ".config");
}

void setDocumentsDirectory(const char* folder) { documentsOverride.assign(folder ? folder : ""); }
void setConfigDirectory(const char* folder) { configOverride.assign(folder ? folder : ""); }

bool listDirectory(const GrowString& folder, GrowArray<GrowString>& out) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        out.push(limitUtf8(GrowString(name), kPlatformTextLimit));
    }
    closedir(dir);
    return true;
}

bool createDirectoryForPath(const GrowString& path) {
    const char* text = path.c_str();
    const char* last = std::strrchr(text, '/');
    if (last == nullptr) return false;
    // The count includes the last slash: for "/a/b/c.txt" that slash is at index 4, length is 5
    // and folder becomes "/a/b/".
    size_t length = (size_t)(last - text) + 1;
    char* folder = new char[length + 1];
    std::memcpy(folder, text, length);
    folder[length] = '\0';
    // Every parent in turn, from the root down.
    for (size_t i = 1; i <= length; i++) {
        // i == 1 skips the root slash, which would leave an empty name. For "/a/b/" the string is
        // cut first to "/a" and then to "/a/b", and each slash is put back after its mkdir.
        if (folder[i - 1] != '/' || i == 1) continue;
        folder[i - 1] = '\0';
        if (mkdir(folder, 0755) != 0 && errno != EEXIST) {
            folder[i - 1] = '/';
            break;
        }
        folder[i - 1] = '/';
    }
    struct stat info;
    // This stat decides the result, not the mkdir calls: EEXIST also comes back when a plain file
    // has the name, and that must give false.
    bool ok = stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
    delete[] folder;
    return ok;
}

bool copyFile(const GrowString& from, const GrowString& to) {
    // Opened without waiting: a FIFO named like a style must not hold the main thread in open().
    int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info;
    // Asked of the open descriptor, so the file tested is the very one that is read below.
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(in);
        return false;
    }
    const char* failure = nullptr;
    GrowString temporary;
    int out = -1;
    if (!createDirectoryForPath(to)) {
        failure = "cannot create the folder";
    } else if ((out = createTemporaryBeside(to, temporary)) < 0) {
        failure = std::strerror(errno);
    } else {
        char buffer[65536];
        while (failure == nullptr) {
            ssize_t n = read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failure = std::strerror(errno);
            if (n <= 0) break;
            if (!writeAll(out, buffer, n)) failure = std::strerror(errno);
        }
        // The data must be on disk before the rename; otherwise a crash could leave the target's
        // name on incomplete contents.
        if (failure == nullptr && fsync(out) != 0) failure = std::strerror(errno);
        // close can report a late write error, so it counts as a failure too, but it does not
        // replace an earlier reason.
        if (close(out) != 0 && failure == nullptr) failure = std::strerror(errno);
        if (failure == nullptr && rename(temporary.c_str(), to.c_str()) != 0)
            failure = std::strerror(errno);
        if (failure != nullptr) unlink(temporary.c_str());
    }
    close(in);
    if (failure != nullptr) {
        std::printf("       Error copying file: %s (%s to %s)\n", failure, from.c_str(), to.c_str());
        return false;
    }
    return true;
}

bool moveFile(const GrowString& from, const GrowString& to) {
    struct stat source, target;
    if (lstat(from.c_str(), &source) != 0) return false;
    // lstat also finds a link that points nowhere, so such a target counts as existing.
    if (lstat(to.c_str(), &target) == 0) {
        // Only the same file under a name differing in case (a case-insensitive volume) may be
        // renamed onto itself.
        if (source.st_dev != target.st_dev || source.st_ino != target.st_ino) return false;
        return rename(from.c_str(), to.c_str()) == 0;
    }
    // link + unlink never replaces a target that appears meanwhile.
    if (link(from.c_str(), to.c_str()) == 0) {
        // When the old name cannot be removed, the new one is taken away again rather than leaving
        // the file under both.
        if (unlink(from.c_str()) != 0) {
            unlink(to.c_str());
            return false;
        }
        return true;
    }
    // The target appeared between the lstat above and the link; a rename now would replace it.
    if (errno == EEXIST) return false;
    // A file system without hard links: a plain rename after the check above.
    return rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const GrowString& path, GrowString* error) {
    bool ok = unlink(path.c_str()) == 0;
    if (error != nullptr) error->assign(ok ? "" : std::strerror(errno));
    return ok;
}

bool pathExists(const GrowString& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool isRegularFile(const GrowString& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folder must exist already, unlike with copyFile. A length of 0 is accepted and gives an
// empty file.
bool writeFileAtomically(const GrowString& path, const char* data, long length) {
    if (path.length() == 0 || length < 0) return false;
    GrowString temporary;
    int fd = createTemporaryBeside(path, temporary);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data, length);
    ok = ok && fsync(fd) == 0;
    // close stands before && so that the descriptor is closed even after an earlier failure.
    ok = (close(fd) == 0) && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

GrowString fileExtension(const GrowString& name) {
    const char* text = name.c_str();
    const char* dot = std::strrchr(text, '.');
    // "a." has no extension, while ".pvf" has the extension "pvf".
    if (dot == nullptr || dot[1] == '\0') return GrowString();
    return GrowString(dot + 1);
}

bool hasStyleExtension(const GrowString& name, bool exactCase) {
    GrowString extension = fileExtension(name);
    const char* e = extension.c_str();
    if (exactCase) return std::strcmp(e, "pvf") == 0;
    // Setting bit 0x20 turns 'P' (0x50) into 'p' (0x70) and leaves 'p' alone. The length test
    // comes first and keeps the three indexes inside the text.
    return std::strlen(e) == 3 && (e[0] | 0x20) == 'p' && (e[1] | 0x20) == 'v' && (e[2] | 0x20) == 'f';
}

GrowString limitUtf8(const GrowString& text, int limit) {
    int n = text.length();
    if (n <= limit) return text;
    const unsigned char* s = (const unsigned char*)text.c_str();
    // s[cut] is the first byte left out. While it is a continuation byte the cut moves back, so a
    // split character is dropped whole: bytes 61 C3 A9 with limit 2 step back from A9 to C3 and
    // keep just 61.
    int cut = limit;
    while (cut > 0 && (s[cut] & 0xC0) == 0x80) cut--;
    GrowString out;
    out.chars.freeArray();
    out.chars.theArray = new char[cut + 1];
    std::memcpy(out.chars.theArray, s, (size_t)cut);
    out.chars.theArray[cut] = '\0';
    // The count includes the terminating zero.
    out.chars.numThings = cut + 1;
    out.chars.maxThings = cut + 1;
    return out;
}
