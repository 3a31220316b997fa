/*
 * Gives an app test its own throwaway environment: a temporary root for documents and config, a
 * recording platform object, a GL context and, on request, a world manager. SetUp redirects the
 * process-wide directories and installs the platform, start and stop own the single world, and
 * pump runs queued work until nothing is left. TearDown undoes this in order: world, pending work,
 * global settings, then files. The free functions read, write, list and delete the files involved.
 */
#include "AppTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "services/PlatformFiles.h"
#include "services/StyleDownload.h"
#include "services/UserDefaults.h"
#include "base/ThreadObject.h"
#include "scene/ResourcePaths.h"

namespace apptest {

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// lstat does not follow links, so a dangling symbolic link still counts as existing.
bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> listNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(dir);
    }
    // readdir promises no order; sorting lets callers compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

std::string exposureStyle(float amount) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "<filter version=\"3\">\n  <mod name=\"Exposure\" version=\"1\" enabled=\"1\">\n"
                  "    <var name=\"Amount\" type=\"float\">%f</var>\n  </mod>\n</filter>\n",
                  amount);
    return text;
}

std::string builtResources() { return VV_BINARY_DIR "/resources/"; }

// Symbolic links are unlinked, not followed: useResources links Borders to the built resources,
// whose contents would otherwise be deleted.
static void removeTree(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        // Listing needs read permission and removing entries needs write permission, which the
        // folder may lack.
        chmod(path.c_str(), 0755);
        for (const std::string& name : listNames(path)) removeTree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// The path is made once per process and then reused. TearDown removes the resources folder inside
// it, which leaves the parent empty for the rmdir at exit.
std::string testResourcesFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/vv-app-res-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary folder";
            return std::string();
        }
        static std::string top = pattern;
        // top is constructed before this registration, so the handler runs before top is
        // destroyed.
        std::atexit([] { rmdir(top.c_str()); });
        return top + "/resources/";
    }();
    return folder;
}

void AppTest::SetUp() {
    ASSERT_TRUE(gltest::makeCurrent(64, 64)) << gltest::failureReason();
    char pattern[] = "/tmp/vv-app-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    documents = root + "/docs/";
    config = root + "/config/";
    styleFolder = documents + "User Styles/";
    resources = builtResources();
    setDocumentsDirectory(documents.c_str());
    setConfigDirectory(config.c_str());
    reloadUserDefaults();
    setBundleResourceDirectory(resources.c_str());
    platform.clearRecords();
    setSystemFunctions(&platform);
}

void AppTest::TearDown() {
    stop();
    // Leftover threads and tasks finish while the platform and the folders are still in place.
    pump(5);
    setSystemFunctions(nullptr);
    setBundleResourceDirectory("");
    setDocumentsDirectory("");
    setConfigDirectory("");
    reloadUserDefaults();
    // root is empty if SetUp failed before setting it; googletest calls TearDown even then.
    if (!root.empty()) removeTree(root);
    removeTree(testResourcesFolder());
}

// The reference is valid until the next start or stop, since both delete the world.
PVWorldManager& AppTest::start(int width, int height, float scale) {
    stop();
    testing::internal::CaptureStdout();
    world = new PVWorldManager(width, height, scale);
    startOutput = testing::internal::GetCapturedStdout();
    return *world;
}

void AppTest::stop() {
    delete world;
    world = nullptr;
}

void AppTest::pump(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        platform.poll();
        int ran = drainMainThreadQueue();
        // A pass that ran tasks counts as busy, because those tasks may have started more work. An
        // open dialog counts only while an answer is queued for it; otherwise it would hold the
        // loop until the timeout.
        bool busy = ran > 0 || pendingMainThreadTasks() > 0 || runningThreadObjects() > 0 ||
                    runningStyleDownloads() > 0 ||
                    (platform.currentDialog() != nullptr && platform.pendingAnswers() > 0);
        if (!busy) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "the platform did not become idle";
}

// The fonts and borders are links to the built ones, so only the default styles differ, given as
// pairs of file name and text. Without the default folder, defaultStyles is ignored.
void AppTest::useResources(const std::vector<std::pair<std::string, std::string>>& defaultStyles,
                           bool withDefaultFolder) {
    resources = testResourcesFolder();
    mkdir(resources.c_str(), 0755);
    std::string built = builtResources();
    for (const char* name : {"hand_font.ttf", "sans_font.ttf", "Borders"})
        symlink((built + name).c_str(), (resources + name).c_str());
    if (withDefaultFolder) {
        mkdir((resources + "Default Styles").c_str(), 0755);
        for (const auto& style : defaultStyles)
            writeText(resources + "Default Styles/" + style.first, style.second);
    }
    setBundleResourceDirectory(resources.c_str());
}

std::vector<std::string> AppTest::styleNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < world->styles.numThings; i++) names.push_back(world->styles.theArray[i]->displayName.c_str());
    return names;
}

std::vector<std::string> AppTest::dialogTitles() const {
    std::vector<std::string> titles;
    for (int i = 0; i < platform.dialogs.numThings; i++) titles.push_back(platform.dialogs.theArray[i].title.c_str());
    return titles;
}

}  // namespace apptest
