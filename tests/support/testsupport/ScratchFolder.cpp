/*
 * Makes a uniquely named directory with mkdtemp and keeps its path, from which the destructor
 * removes the whole tree.
 */
#include "testsupport/ScratchFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "testsupport/Files.h"

namespace testsupport {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it gets a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder " + pattern + ": " + std::strerror(errno));
    folder = buffer.data();
}

ScratchFolder::~ScratchFolder() {
    if (!folder.empty()) removeTree(folder);
}

}  // namespace testsupport
