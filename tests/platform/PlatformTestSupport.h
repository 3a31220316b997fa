// Shared helpers of the shell tests: temporary folders, small files, and running the real program
// (or any command) as a child with its own environment and a time limit.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace shelltest {

// A new empty folder under the system's temporary folder, removed with its contents on
// destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return folder; }
    std::string operator/(const std::string& name) const { return folder + "/" + name; }

private:
    std::string folder;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
std::vector<std::string> listFolder(const std::string& folder);  // names, sorted, without dot files

struct RunResult {
    int exitCode = -1;   // -1: killed (time limit) or not started
    bool timedOut = false;
    std::string output;  // standard output and error together
};
// Runs argv with the environment changes (an empty value unsets the variable), at most seconds.
RunResult runCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     double seconds);

// Starts argv in the background with the environment changes, its output going to outputFile;
// the process id, or -1. finishCommand waits for it at most seconds (then kills it) and returns
// its exit status (-1 when killed).
int startCommand(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 const std::string& outputFile);
int finishCommand(int pid, double seconds);

// The built program and the build's resources.
std::string programPath();
std::string builtResources();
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
