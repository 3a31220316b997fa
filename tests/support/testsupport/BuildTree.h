// Where the build put what the tests run and read.
#pragma once

#include <string>

namespace testsupport {

// The build's generated resources folder (fonts, interface images, frames, default styles),
// without a trailing slash.
std::string builtResources();
// The desktop program.
std::string programPath();
// The command-line render tool.
std::string renderToolPath();

}  // namespace testsupport
