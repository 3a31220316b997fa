// Start-up of the world manager: the style-set version rule and its alerts, the remembered style
// and border, the usage report, the catalogues and the border list.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "testsupport/AppTest.h"
#include "app/FilterPreviewPage.h"
#include "app/MainInterfacePage.h"
#include "app/MainMenuPage.h"
#include "engine/ImageModCompound.h"
#include "services/UserDefaults.h"
#include "scene/FontDrawer.h"
#include "scene/ResourcePaths.h"
#include "styles/borders/ImageModBorder.h"

using namespace apptest;

namespace {

// One start: what the user defaults hold beforehand and what must be found afterwards. A null or
// -1 leaves its key unset, which is different from storing an empty or zero value.
struct StartCase {
    const char* name;
    int storedVersion;         // -1: no user defaults at all
    const char* lastStyle;     // stored "LastFilterName" (null: none)
    const char* lastBorder;    // stored "LastBorderName" (null: none)
    const char* expectedAlert;  // null: no alert
    bool defaultsCopied;
    const char* expectedStyle;
    const char* expectedBorder;
};

// With no set number, or an older one, the default styles are copied, an alert is shown and the
// remembered choices give way to "Dariz" and "No Border". From 3 up the remembered choices hold;
// the deleted "Gone" falls back to "alpha", the first of the user's styles by name.
const StartCase kStartCases[] = {
    {"first start", -1, nullptr, nullptr, "Welcome to Vavivazir 2!", true, "Dariz", "No Border"},
    {"update from set 2", 2, "Mine", "Black", "Styles Update!", true, "Dariz", "No Border"},
    {"normal start, style deleted", 3, "Gone", "Black", nullptr, false, "alpha", "Black"},
    {"normal start", 3, "Mine", "White Sq", nullptr, false, "Mine", "White Sq"},
    {"newer set number", 7, "Mine", nullptr, nullptr, false, "Mine", "No Border"},
};

class StartupTest : public AppTest {};

TEST_F(StartupTest, VersionRuleAlertsAndRememberedChoices) {
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.name);
        // The fixture is renewed by hand because the test framework sets it up once for the whole
        // test, and each case needs empty folders and defaults. The last SetUp() is matched by the
        // framework's own TearDown().
        TearDown();
        SetUp();
        // The user's own styles exist before this start.
        ASSERT_TRUE(createDirectoryForPath(GrowString(styleFolder.c_str())));
        writeFile(styleFolder + "Mine.pvf", exposureStyle(0.25f));
        writeFile(styleFolder + "beta.pvf", exposureStyle(0.5f));
        writeFile(styleFolder + "alpha.pvf", exposureStyle(0.75f));
        // Everything stored has to be in place before start(), which reads it while choosing the
        // style and border.
        if (c.storedVersion >= 0) setUserDefaultInt("FiltersVersionInt", c.storedVersion);
        if (c.lastStyle) setUserDefaultString("LastFilterName", c.lastStyle);
        if (c.lastBorder) setUserDefaultString("LastBorderName", c.lastBorder);

        PVWorldManager& w = start();
        pump();

        std::vector<std::string> alerts = dialogTitles();
        if (c.expectedAlert) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0], c.expectedAlert);
            EXPECT_EQ(platform.dialogs.theArray[0].kind, kDialogAlert);
        } else {
            EXPECT_TRUE(alerts.empty());
        }
        // The user's folder had no such file, so its presence shows whether the defaults were
        // copied.
        EXPECT_EQ(fileExists(styleFolder + "Dariz.pvf"), c.defaultsCopied);
        size_t defaults = listFolder(resources + "Default Styles").size();
        // The 3 files written above must survive in both cases; copying adds the defaults beside
        // them and removes nothing.
        EXPECT_EQ(listFolder(styleFolder).size(), (c.defaultsCopied ? defaults : 0) + 3);
        ASSERT_NE(w.currentStyle, nullptr);
        EXPECT_STREQ(w.currentStyle->typeName.c_str(), c.expectedStyle);
        ASSERT_NE(w.currentBorder, nullptr);
        EXPECT_STREQ(w.currentBorder->displayName.c_str(), c.expectedBorder);
        // Holds for the newer set as well: a stored 7 is 3 after the start.
        EXPECT_EQ(userDefaultInt("FiltersVersionInt"), 3);
        // The fallback is written back too, so after a start that found "Gone" missing the stored
        // name is "alpha".
        EXPECT_STREQ(userDefaultString("LastFilterName").c_str(), c.expectedStyle);
        // Only the main page is drawn and updated after start-up.
        ASSERT_EQ(w.drawList.numThings, 1);
        ASSERT_EQ(w.updateList.numThings, 1);
        EXPECT_EQ(w.drawList.theArray[0], w.mainInterfacePage);
        EXPECT_EQ(w.updateList.theArray[0], w.mainInterfacePage);
        EXPECT_NE(w.mainMenuPage, nullptr);
        EXPECT_NE(w.filterPreviewPage, nullptr);
        EXPECT_NE(w.modder, nullptr);
    }
}

TEST_F(StartupTest, UsageReportListsEveryCounter) {
    // Records the current set number, so this is a normal start without a copy of the default
    // styles.
    setUserDefaultInt("FiltersVersionInt", 3);
    setUserDefaultInt("statHelpViews", 4);
    setUserDefaultInt("statOtherShares", 2);
    start();
    const char* expected =
        "\nPV STATS\nBuy desktop views: 0\nHelp views: 4\nTotal photos loaded: 0\n(Taken with camera: 0)"
        "\n(Loaded from library: 0)\nTotal photos saved: 0\nTotal photos shared: 0\n(Facebook: 0)"
        "\n(Twitter: 0)\n(Instagram: 0)\n(Other: 2)\n\n";
    // Start-up may print other text first, so the comparison begins at the report's heading. It
    // runs to the end of the output, so nothing may be printed after the report.
    size_t at = startOutput.find("\nPV STATS");
    ASSERT_NE(at, std::string::npos) << startOutput;
    EXPECT_EQ(startOutput.substr(at), expected);
}

TEST_F(StartupTest, FailedRestoreIsRetriedAtTheNextStart) {
    // No "Default Styles/" in the resources: nothing can be installed.
    useResources({}, false);
    PVWorldManager* w = &start();
    // With no style files the list still offers "Original", which is not counted among the user's
    // styles.
    EXPECT_EQ(styleNames(), std::vector<std::string>{"Original"});
    EXPECT_EQ(w->userStyles.numThings, 0);
    // Leaving the number unset is what makes the next start try again; recording 3 here would make
    // it a normal start with nothing installed.
    EXPECT_FALSE(hasUserDefault("FiltersVersionInt"));

    useResources({{"Dariz.pvf", exposureStyle(0.5f)}, {"Other.pvf", exposureStyle(0.1f)}});
    platform.clearRecords();
    // start() sets up a new world manager, so the pointer is taken again.
    w = &start();
    EXPECT_EQ(styleNames(), (std::vector<std::string>{"Dariz", "Other"}));
    EXPECT_STREQ(w->currentStyle->typeName.c_str(), "Dariz");
    EXPECT_EQ(userDefaultInt("FiltersVersionInt"), 3);
}

// A start on which some default styles cannot be copied (here a folder stands where one file goes,
// as a full disk fails the later copies) says so and leaves the set unrecorded; the next start
// copies it again and records it.
TEST_F(StartupTest, PartlyCopiedDefaultsAreToldAndRetried) {
    useResources({{"Dariz.pvf", exposureStyle(0.5f)}, {"Other.pvf", exposureStyle(0.1f)}, {"Third.pvf", exposureStyle(0.2f)}});
    ASSERT_TRUE(createDirectoryForPath(GrowString(styleFolder.c_str())));
    // The folder takes the name of the second default style, so that copy fails while the ones
    // before and after it can succeed.
    ASSERT_EQ(mkdir((styleFolder + "Other.pvf").c_str(), 0755), 0);
    start();
    pump();
    EXPECT_FALSE(hasUserDefault("FiltersVersionInt"));
    std::vector<std::string> alerts = dialogTitles();
    ASSERT_EQ(alerts.size(), 2u);  // this one and the welcome
    // The order of the two alerts is not part of the rule, so the failure's place is looked up.
    const int failure = alerts[0] == "Default Styles Not Installed" ? 0 : 1;
    EXPECT_EQ(alerts[failure], "Default Styles Not Installed");
    const std::string message = platform.dialogs.theArray[failure].message.c_str();
    EXPECT_NE(message.find("1 of the 3 default styles could not be copied"), std::string::npos) << message;
    EXPECT_NE(message.find("next start"), std::string::npos) << message;

    // With the obstacle gone the second start can copy all three, over the two that are already
    // there.
    rmdir((styleFolder + "Other.pvf").c_str());
    platform.clearRecords();
    start();
    pump();
    EXPECT_EQ(userDefaultInt("FiltersVersionInt"), 3);
    EXPECT_TRUE(fileExists(styleFolder + "Other.pvf"));
    for (const std::string& title : dialogTitles()) EXPECT_NE(title, "Default Styles Not Installed");
}

// Two plain borders share a type name, and so do the two fill-out borders: each must come back as
// itself after a restart.
TEST_F(StartupTest, BordersAreRememberedByDisplayName) {
    const char* names[] = {"Black", "White", "Rounded", "Black Sq", "White Sq", "Cinema", "2.39:1",
                           "Default", "No Border"};
    start();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ImageModBorder* chosen = nullptr;
        for (int i = 0; i < world->borderCatalog.numThings; i++)
            if (std::strcmp(world->borderCatalog.theArray[i]->displayName.c_str(), name) == 0)
                chosen = static_cast<ImageModBorder*>(world->borderCatalog.theArray[i]);
        ASSERT_NE(chosen, nullptr);
        world->setBorder(chosen);
        // The new start has to find the border from the stored name. From here world is the new
        // manager, so the check compares names and not the old pointer.
        start();
        EXPECT_STREQ(world->currentBorder->displayName.c_str(), name);
    }
    // A type name stored by an older build still finds its first border.
    setUserDefaultString("LastBorderName", "Custom Straight");
    start();
    EXPECT_STREQ(world->currentBorder->displayName.c_str(), "White");
    setUserDefaultString("LastBorderName", "No Such Border");
    start();
    EXPECT_EQ(world->currentBorder, world->noBorderChoice);
}

TEST_F(StartupTest, CataloguesHoldEveryPrototypeInOrder) {
    PVWorldManager& w = start();
    // Asserted, not just expected, because the checks below read fixed places up to the last entry
    // of these lists.
    ASSERT_EQ(w.styleCatalog.numThings, 20);
    ASSERT_EQ(w.adjustmentCatalog.numThings, 41);
    ASSERT_EQ(w.borderCatalog.numThings, 26);
    EXPECT_STREQ(w.styleCatalog.theArray[0]->typeName.c_str(), "1958");
    EXPECT_STREQ(w.styleCatalog.theArray[6]->typeName.c_str(), "Dariz");
    EXPECT_STREQ(w.styleCatalog.theArray[19]->typeName.c_str(), "Saloon");
    EXPECT_STREQ(w.adjustmentCatalog.theArray[0]->typeName.c_str(), "Crop/Straighten");
    EXPECT_STREQ(w.adjustmentCatalog.theArray[40]->typeName.c_str(), "Contrast Saturation");

    const char* choices[] = {"Contrast", "Saturation", "Luminance Contrast", "Shadows",
                             "Highlights", "Brightness", "Vignette", "Gamma"};
    ASSERT_EQ(w.adjustmentChoices.numThings, 8);
    for (int i = 0; i < 8; i++) EXPECT_STREQ(w.adjustmentChoices.theArray[i]->typeName.c_str(), choices[i]);
    // The entry of type "Gamma" is shown to the user as "Exposure", so the type name and the
    // display name cannot stand in for each other.
    EXPECT_STREQ(w.adjustmentChoices.theArray[7]->displayName.c_str(), "Exposure");
    EXPECT_EQ(w.filterPreviewPage->adjustmentList.numThings, 8);
    EXPECT_EQ(w.filterPreviewPage->borderList.numThings, 26);
    EXPECT_EQ(w.filterPreviewPage->styleList.numThings, w.styles.numThings);

    // The Vignette prototype shows its thumbnail values as current and stored values.
    ImageMod* vignette = w.adjustmentChoices.theArray[6];
    // Both lists are checked because a prototype keeps its current and stored values apart.
    for (auto* list : {&vignette->variables, &vignette->storedVariables}) {
        // Each flag limits the check to the first variable of its name, and the test after the
        // loop makes sure both were found.
        bool radius = false, amount = false;
        for (int i = 0; i < list->numThings; i++) {
            ImageModVariable* v = list->theArray[i];
            if (!radius && std::strcmp(v->name.c_str(), "Radius") == 0) {
                EXPECT_FLOAT_EQ(v->value, 0.75f);
                radius = true;
            }
            if (!amount && std::strcmp(v->name.c_str(), "Amount") == 0) {
                EXPECT_FLOAT_EQ(v->value, 0.65f);
                amount = true;
            }
        }
        EXPECT_TRUE(radius && amount);
    }
    // Every adjustment prototype holds its preview values; a fresh instance has the constructor's
    // values, a copy the prototype's.
    for (int i = 0; i < w.adjustmentCatalog.numThings; i++) {
        ImageMod* prototype = w.adjustmentCatalog.theArray[i];
        SCOPED_TRACE(prototype->typeName.c_str());
        ASSERT_EQ(prototype->variables.numThings, prototype->previewVariables.numThings);
        for (int v = 0; v < prototype->variables.numThings; v++)
            EXPECT_TRUE(prototype->variables.theArray[v]->equals(*prototype->previewVariables.theArray[v]));
        // newInstance() gives an object the caller must delete, holding the constructor's values
        // until copyFrom() brings over the prototype's.
        ImageMod* copy = prototype->newInstance();
        copy->copyFrom(*prototype);
        EXPECT_TRUE(copy->equals(*prototype));
        delete copy;
    }
    // Two prototypes whose preview values differ from the constructor's. If newInstance() copied
    // the prototype, a newly added adjustment would start with its preview values.
    for (ImageMod* prototype : {w.adjustmentCatalog.theArray[1], vignette}) {
        ImageMod* fresh = prototype->newInstance();
        EXPECT_FALSE(fresh->equals(*prototype)) << prototype->typeName.c_str();
        delete fresh;
    }
    ImageMod* exposure = w.adjustmentCatalog.theArray[1]->newInstance();
    EXPECT_FLOAT_EQ(exposure->findVariable(GrowString("Amount"))->value, 1.0f);
    delete exposure;

    // The border list: the two choices first, "No Border" selected by the list itself.
    EXPECT_STREQ(w.borderCatalog.theArray[0]->typeName.c_str(), "No Border");
    EXPECT_STREQ(w.borderCatalog.theArray[1]->typeName.c_str(), "Default Border");
    EXPECT_STREQ(w.borderCatalog.theArray[1]->displayName.c_str(), "Default");
    // These are the catalogue's own entries, not copies, so code can recognise the two choices by
    // comparing pointers.
    EXPECT_EQ(w.noBorderChoice, w.borderCatalog.theArray[0]);
    EXPECT_EQ(w.styleBorderChoice, w.borderCatalog.theArray[1]);
    EXPECT_EQ(w.filterPreviewPage->noBorderChoice, w.noBorderChoice);
    EXPECT_EQ(w.filterPreviewPage->styleBorderChoice, w.styleBorderChoice);
    // Building the list again selects "No Border", so a remembered border has to be applied after
    // the list is built, not before.
    w.buildBorderList();
    EXPECT_EQ(w.currentBorder, w.noBorderChoice);
}

TEST_F(StartupTest, FontsFollowTheContentScale) {
    GrowString path;
    bundlePathForResource(path, GrowString("hand_font.ttf"));
    // Stops here if the font is not found, since the reference font below is loaded from this
    // path.
    ASSERT_GT(path.length(), 0);
    const float white[4] = {255, 255, 255, 255};
    for (float scale : {0.5f, 1.0f}) {
        PVWorldManager& w = start(640, 960, scale);
        ASSERT_GE(w.fonts.numThings, 2);
        ASSERT_NE(w.fonts.theArray[0], nullptr);
        ASSERT_NE(w.fonts.theArray[1], nullptr);
        // The expected size is 62 times the scale, cut to a whole number: 31 at 0.5 and 62 at 1.0.
        // Equal line heights then show that the world loaded its font at the same size.
        FontDrawer reference(path, white, (int)(62 * scale));
        EXPECT_EQ(w.fonts.theArray[0]->lineHeight, reference.lineHeight) << scale;
    }
}

TEST_F(StartupTest, ResizeReachesEveryPageAndPagesAreListedOnce) {
    PVWorldManager& w = start();
    // Start-up lays the pages out itself, so the checks count from this value and not from 0.
    int menuLayouts = w.mainMenuPage->layouts;
    w.resize(320, 480);
    // The menu page is laid out although it is not in the draw list, so a resize does not depend
    // on which pages are showing.
    EXPECT_EQ(w.mainMenuPage->layouts, menuLayouts + 1);
    w.resize(320, 480);  // unchanged: ignored
    EXPECT_EQ(w.mainMenuPage->layouts, menuLayouts + 1);
    // The main page is already listed after start-up, so adding it again must leave the list at 1;
    // a second entry would have it drawn twice. The menu page is new to the list and makes it 2.
    PVWorldManager::addPage(w.drawList, w.mainInterfacePage);
    EXPECT_EQ(w.drawList.numThings, 1);
    PVWorldManager::addPage(w.drawList, w.mainMenuPage);
    EXPECT_EQ(w.drawList.numThings, 2);
}

}  // namespace
