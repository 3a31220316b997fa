// Support of the desktop shell's tests: the built program and resources, test photos, windows on
// an X display and an X server of the test's own. The core helpers (files, scratch folders,
// child processes) are visible here too.
#pragma once

#include <string>

#include "testsupport/BuildTree.h"
#include "testsupport/Files.h"
#include "testsupport/Processes.h"
#include "testsupport/ScratchFolder.h"

namespace shelltest {

using namespace testsupport;

// The EXIF test photo of the Debian gdk-pixbuf test images (640 x 428, orientation 6, made by a
// camera), and the one with an ICC profile.
std::string rotatedTestPhoto();
std::string iccTestPhoto();

// Waits (at most seconds) for a window whose name matches the regular expression on the X display
// and returns its id, "" when none showed. Retries xdotool, which fails when a window closes
// while it looks at it.
std::string waitForWindow(const std::string& display, const std::string& nameRegex, double seconds = 30);

// An X server of our own (Xvfb on a free display number) for the tests that need one; empty
// display() when it could not start.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    const std::string& display() const { return name; }

private:
    int pid = -1;
    std::string name;
};

}  // namespace shelltest
