// Fuzzes the user-defaults reader: the input is the defaults file as found on disk. Every value
// read must survive a rewrite of the file (a change of another key) unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "services/PlatformFiles.h"
#include "services/UserDefaults.h"

namespace {

std::string folder;

// The keys the program uses are fixed; the harness asks for a few and for any "key=" it finds.
std::vector<std::string> keysOf(const uint8_t* data, size_t size)
{
    std::vector<std::string> keys = {"LastBorderName", "FiltersVersionInt", "a", "k"};
    std::string line;
    for (size_t i = 0; i <= size && keys.size() < 64; ++i) {
        if (i == size || data[i] == '\n') {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos && eq > 0 && line.find('\\') == std::string::npos &&
                line.find('\0') == std::string::npos && line.find('\r') == std::string::npos)
                keys.push_back(line.substr(0, eq));
            line.clear();
        } else {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/vv-fuzz-defaults-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        std::abort();
    folder = std::string(pattern) + "/";
    setConfigDirectory(folder.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = userDefaultsPath().c_str();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();
    reloadUserDefaults();
    const std::vector<std::string> keys = keysOf(data, size);
    std::vector<std::string> before;
    for (const std::string& k : keys) {
        before.push_back(userDefaultString(k.c_str()).c_str());
        (void)userDefaultInt(k.c_str());
    }
    // A change rewrites the whole file; reading it again must give every other value back.
    incrementUserDefault("FuzzCounter");
    if (!userDefaultsWriteOk())
        std::abort();
    reloadUserDefaults();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != "FuzzCounter" && before[i] != userDefaultString(keys[i].c_str()).c_str())
            std::abort();
    return 0;
}
