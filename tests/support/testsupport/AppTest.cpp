/*
 * Gives each application test surroundings of its own and takes them down again. SetUp makes the
 * GL context current, points the process-wide folders into a scratch folder and installs the
 * scripted platform; start then builds the world manager, and pump carries its work forward on the
 * calling thread until nothing is pending. Because those settings are global, TearDown resets them
 * after deleting the world and draining what it left behind.
 */
#include "testsupport/AppTest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "services/PlatformFiles.h"
#include "services/StyleDownload.h"
#include "services/UserDefaults.h"
#include "base/ThreadObject.h"
#include "scene/ResourcePaths.h"

namespace apptest {

std::string exposureStyle(float amount) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "<filter version=\"3\">\n  <mod name=\"Exposure\" version=\"1\" enabled=\"1\">\n"
                  "    <var name=\"Amount\" type=\"float\">%f</var>\n  </mod>\n</filter>\n",
                  amount);
    return text;
}

// Both statics are made on the first call, so the path stays the same for the whole process;
// TearDown removes this folder but not its parent.
std::string testResourcesFolder() {
    static ScratchFolder top("vv-app-res");
    static const std::string folder = top / "resources/";
    return folder;
}

void AppTest::SetUp() {
    ASSERT_TRUE(gltest::makeCurrent(64, 64)) << gltest::failureReason();
    scratch = std::make_unique<ScratchFolder>("vv-app");
    root = scratch->path();
    documents = root + "/docs/";
    config = root + "/config/";
    styleFolder = documents + "User Styles/";
    resources = builtResources() + "/";
    setDocumentsDirectory(documents.c_str());
    setConfigDirectory(config.c_str());
    reloadUserDefaults();
    setBundleResourceDirectory(resources.c_str());
    platform.clearRecords();
    setSystemFunctions(&platform);
}

// The platform stays installed while the world is deleted and the last tasks run. The scratch
// folder goes only after the directories no longer point into it.
void AppTest::TearDown() {
    stop();
    pump(5);
    setSystemFunctions(nullptr);
    setBundleResourceDirectory("");
    setDocumentsDirectory("");
    setConfigDirectory("");
    reloadUserDefaults();
    scratch.reset();
    removeTree(testResourcesFolder());
}

void CachedAppTest::SetUp() {
    // Has to come first, since it sets root.
    AppTest::SetUp();
    cache = root + "/cache/";
    setenv("VV_CACHE", cache.c_str(), 1);
}

void CachedAppTest::TearDown() {
    unsetenv("VV_CACHE");
    AppTest::TearDown();
}

PVWorldManager& AppTest::start(int width, int height, float scale) {
    stop();
    testing::internal::CaptureStdout();
    world = new PVWorldManager(width, height, scale);
    startOutput = testing::internal::GetCapturedStdout();
    return *world;
}

// Deleting null does nothing and the pointer is cleared, so start and TearDown can call this
// whether or not a world exists.
void AppTest::stop() {
    delete world;
    world = nullptr;
}

// Each round polls the platform and runs the queue, and sleeps 2 ms if busy so that workers can
// progress. A round that ran a task counts as busy, because the task may have queued more. An open
// dialog counts only while a scripted answer is pending; otherwise it would hold the loop until
// the time limit, which records a failure.
void AppTest::pump(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        platform.poll();
        int ran = drainMainThreadQueue();
        bool busy = ran > 0 || pendingMainThreadTasks() > 0 || runningThreadObjects() > 0 ||
                    runningStyleDownloads() > 0 ||
                    (platform.currentDialog() != nullptr && platform.pendingAnswers() > 0);
        if (!busy) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "the platform did not become idle";
}

void AppTest::useResources(const std::vector<std::pair<std::string, std::string>>& defaultStyles,
                           bool withDefaultFolder) {
    resources = testResourcesFolder();
    mkdir(resources.c_str(), 0755);
    std::string built = builtResources() + "/";
    for (const char* name : {"hand_font.ttf", "sans_font.ttf", "Borders"})
        symlink((built + name).c_str(), (resources + name).c_str());
    // With false there is no Default Styles folder at all, which is a different case from an empty
    // one, and defaultStyles is not used.
    if (withDefaultFolder) {
        mkdir((resources + "Default Styles").c_str(), 0755);
        for (const auto& style : defaultStyles)
            writeFile(resources + "Default Styles/" + style.first, style.second);
    }
    setBundleResourceDirectory(resources.c_str());
}

std::vector<std::string> AppTest::styleNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < world->styles.numThings; i++)
        names.push_back(world->styles.theArray[i]->displayName.c_str());
    return names;
}

std::vector<std::string> AppTest::dialogTitles() const {
    std::vector<std::string> titles;
    for (int i = 0; i < platform.dialogs.numThings; i++)
        titles.push_back(platform.dialogs.theArray[i].title.c_str());
    return titles;
}

}  // namespace apptest
