// Pictures and helpers the benchmarks share.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/FlexImage.h"

// A photo-like synthetic picture: smooth colour ramps with a fine hashed texture.
inline void fillSynthetic(FlexImage<unsigned char>& img, int w, int h) {
    img.resize(w, h, 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t v = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 2246822519u;
            v ^= v >> 15;
            int n = static_cast<int>(v & 31) - 16;
            unsigned char* s = img.data + (static_cast<std::size_t>(y) * w + x) * 3;
            s[0] = static_cast<unsigned char>(std::clamp(x * 200 / w + 30 + n, 0, 255));
            s[1] = static_cast<unsigned char>(std::clamp(y * 220 / h + 20 + n, 0, 255));
            s[2] = static_cast<unsigned char>(std::clamp(((x + y) * 255) / (w + h) + n, 0, 255));
        }
}

// Silences the console lines the render path prints (canvas geometry, frame borders) while it
// lives; a benchmark's own report is printed after it.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            close(null);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, 1);
            close(saved);
        }
    }

private:
    int saved = -1;
};

// A field of /proc/self/status in kB (such as "VmRSS" or "VmHWM"), -1 when it cannot be read.
inline long statusKb(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "re");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kb = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    std::fclose(f);
    return kb;
}
