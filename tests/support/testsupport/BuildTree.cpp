/*
 * Forms paths below the build folder, which the build passes in as the macro VV_BINARY_DIR.
 */
#include "testsupport/BuildTree.h"

#include <unistd.h>

namespace testsupport {

std::string builtResources() { return std::string(VV_BINARY_DIR) + "/resources"; }

std::string programPath() { return std::string(VV_BINARY_DIR) + "/vavivazir"; }

std::string renderToolPath() {
    for (const char* p : {VV_BINARY_DIR "/vv-render", VV_BINARY_DIR "/tools/vv-render"})
        if (access(p, X_OK) == 0) return p;
    // Reached when neither place holds an executable, so callers still get a path.
    return VV_BINARY_DIR "/vv-render";
}

}  // namespace testsupport
