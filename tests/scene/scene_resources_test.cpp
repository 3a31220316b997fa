// The resource folder and resource look-up by name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

#include "testsupport/SceneTest.h"
#include "scene/ResourcePaths.h"

namespace {

// Builds a small resource folder on disk, makes it the resource directory and looks names up
// through bundlePathForResource. Names of real files give the full path; folders, absent names and
// paths that leave the folder give an empty string. The directory outlives the call that sets it,
// so that call must precede the look-ups.
TEST(SceneResources, FolderEndsInOneSlashAndNamesAreSplitAtTheLastDot)
{
    std::string folder = scenetest::tempFolder() + "resources";
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "/Borders").c_str(), 0700);
    for (const char* name : {"hand_font.ttf", "README", "trailing.", "Borders/frame.png"})
        std::ofstream(folder + "/" + name) << "x";
    setBundleResourceDirectory((folder + "//").c_str());
    GrowString dir;
    bundleResourceDirectory(dir);
    EXPECT_EQ(std::string(dir.c_str()), folder + "/");

    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"hand_font.ttf", true},  {"README", true},          {"trailing.", true},
        {"Borders/frame.png", true}, {"sans_font.ttf", false}, {"Borders", false},  // a folder is no resource
        {"", false},              {"../resources/README", false}, {"/etc/passwd", false},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a path found for the previous name cannot pass for this
        // one's result.
        GrowString out;
        bundlePathForResource(out, GrowString(c.name));
        if (c.found)
            EXPECT_EQ(std::string(out.c_str()), folder + "/" + c.name) << c.name;
        else
            EXPECT_EQ(std::string(out.c_str()), "") << c.name;
    }
    setBundleResourceDirectory("");
    bundleResourceDirectory(dir);
    std::string def = dir.c_str();
    EXPECT_EQ(def.back(), '/');
    // Needs two characters or more: for a lone "/" the start index would wrap round and substr
    // would throw.
    EXPECT_NE(def.substr(def.size() - 2), "//");
}

}  // namespace
