// A headless GL compatibility context for the tests and benchmarks that draw: EGL on Mesa's
// surfaceless platform (no display, no window), drawing into a framebuffer object read back.
#pragma once

#include <GL/gl.h>

#include <string>
#include <vector>

namespace gltest {

// Makes the process-wide context current (created on first use) and binds a w x h colour + depth
// framebuffer. False when no context can be made; the reason is in failureReason().
bool makeCurrent(int w, int h);
const std::string& failureReason();

struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;  // rows from the top of the drawable
    const unsigned char* at(int x, int y) const { return rgba.data() + ((size_t)y * width + x) * 4; }
};

// Reads the framebuffer, turned so that row 0 is the top row (as the 2-D pass sees it).
Pixels readPixels();
// Writes the pixels as an RGBA PNG (for looking at a test's picture by eye).
bool writePng(const Pixels& p, const char* path);

}  // namespace gltest

// Fails the test when no headless GL context can be made.
#define REQUIRE_GL(w, h)                                                                                     \
    do {                                                                                                     \
        if (!gltest::makeCurrent((w), (h))) FAIL() << "no headless GL context: " << gltest::failureReason(); \
    } while (0)
