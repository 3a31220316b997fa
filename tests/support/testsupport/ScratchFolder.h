// A scratch folder for a test: made empty under the system's temporary folder ($TMPDIR, else
// /tmp), removed with everything in it when the object goes.
#pragma once

#include <string>

namespace testsupport {

class ScratchFolder {
public:
    // The folder's name starts with prefix and ends in six random characters. A folder that cannot
    // be made throws std::runtime_error, which fails the running test before it writes anywhere.
    explicit ScratchFolder(const std::string& prefix = "vv-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Without a trailing slash.
    const std::string& path() const { return folder; }
    std::string operator/(const std::string& name) const { return folder + "/" + name; }

private:
    std::string folder;
};

}  // namespace testsupport
