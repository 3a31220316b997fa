/*
 * Reads and writes whole files as raw bytes, and lists and deletes folders through POSIX calls.
 * Existence checks and deletion go through lstat, so a link is handled as itself and what it
 * points to is left alone.
 */
#include "testsupport/Files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool fileExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> listFolder(const std::string& folder, DotFiles dotFiles) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            if (dotFiles == DotFiles::Skip && name[0] == '.') continue;
            names.push_back(name);
        }
        closedir(dir);
    }
    // readdir gives names in no fixed order; sorting makes comparisons repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void removeTree(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        // Deleting entries needs write and search permission on the folder holding them, so this
        // comes before the listing.
        chmod(path.c_str(), 0755);
        // The default Keep matters here: a dot file left behind would make rmdir fail.
        for (const std::string& name : listFolder(path)) removeTree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

}  // namespace testsupport
