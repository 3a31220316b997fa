// Whole files and folder listings for the tests.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The file's bytes; "" when it cannot be read.
std::string readFile(const std::string& path);
// Replaces the file with the bytes.
void writeFile(const std::string& path, const std::string& bytes);
// True when anything (file, folder, link, even a dangling one) stands at the path.
bool fileExists(const std::string& path);

enum class DotFiles { Keep, Skip };
// The names in a folder, sorted, without "." and ".."; names starting with a dot are left out too
// when asked. Empty when the folder cannot be read.
std::vector<std::string> listFolder(const std::string& folder, DotFiles dotFiles = DotFiles::Keep);

// Removes the file or the folder with everything in it; folders a test made read-only are made
// writable first.
void removeTree(const std::string& path);

}  // namespace testsupport
