// The application tests' fixture: a temporary documents, config (and, when asked, resources)
// folder per test, the scripted platform installed, the headless GL context current, and a pump
// that runs the platform's frame hook, the workers and the main-thread queue until all is quiet.
// The core helpers are visible here too.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/PVWorldManager.h"
#include "services/ScriptedSystemFunctions.h"
#include "testsupport/BuildTree.h"
#include "testsupport/Compare.h"
#include "testsupport/Files.h"
#include "testsupport/GLContext.h"
#include "testsupport/ScratchFolder.h"

namespace apptest {

using namespace testsupport;

// A small valid style document: one Exposure adjustment with the given Amount.
std::string exposureStyle(float amount);
// Where a test builds a resources folder of its own: one path for the whole test process (emptied
// by each tear-down), since the border frames take their folder from the world manager's resources
// and every change of that process-wide setting leaves the old folder text behind.
std::string testResourcesFolder();

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Constructs the world manager (the last one is deleted first); the start-up's standard output
    // is kept in startOutput.
    PVWorldManager& start(int width = 640, int height = 960, float scale = 1.0f);
    void stop();
    // Runs poll, workers and the main-thread queue until nothing is pending (bounded).
    void pump(double seconds = 10.0);
    // A resources folder of this test: the built fonts and frames, and the given default styles
    // (name, text); the world manager reads it from now on.
    void useResources(const std::vector<std::pair<std::string, std::string>>& defaultStyles,
                      bool withDefaultFolder = true);
    // The display names of world->styles, in order.
    std::vector<std::string> styleNames() const;
    std::vector<std::string> dialogTitles() const;

    std::unique_ptr<ScratchFolder> scratch;
    std::string root, documents, config, resources, styleFolder;
    ScriptedSystemFunctions platform;
    PVWorldManager* world = nullptr;
    std::string startOutput;
};

// An application test with a cache folder of its own (VV_CACHE), in the test's folder.
class CachedAppTest : public AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string cache;
};

}  // namespace apptest
