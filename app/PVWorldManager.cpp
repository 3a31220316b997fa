// Construction, catalogues, border list, resize and destruction of the application's world manager.
#include "app/PVWorldManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/FilterPreviewPage.h"
#include "app/MainInterfacePage.h"
#include "app/MainMenuPage.h"
#include "adjustments/Watermark.h"
#include "catalogue/ModCatalogue.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModderMulti.h"
#include "engine/MultiImageLoaderSaver.h"
#include "services/PlatformFiles.h"
#include "services/SystemFunctionsHelper.h"
#include "services/UserDefaults.h"
#include "scene/FontDrawer.h"
#include "scene/ResourcePaths.h"
#include "styles/borders/BorderList.h"
#include "styles/borders/ImageModBorder.h"
#include "styles/borders/ImageModBorderFile.h"
#include "base/ThreadObject.h"

namespace {

// The usage counters of the start-up report, in the report's order.
const struct {
    const char* format;
    const char* key;
} kUsageReport[] = {
    {"\nBuy desktop views: %i", "statBuyDesktopViews"},
    {"\nHelp views: %i", "statHelpViews"},
    {"\nTotal photos loaded: %i", "statTotalPhotosLoaded"},
    {"\n(Taken with camera: %i)", "statCameraPhotos"},
    {"\n(Loaded from library: %i)", "statLibraryPhotos"},
    {"\nTotal photos saved: %i", "statLibrarySaves"},
    {"\nTotal photos shared: %i", "statTotalShares"},
    {"\n(Facebook: %i)", "statFacebookShares"},
    {"\n(Twitter: %i)", "statTwitterShares"},
    {"\n(Instagram: %i)", "statInstagramShares"},
    {"\n(Other: %i)", "statOtherShares"},
};

// The adjustments the chooser offers, matched on the whole type name.
const char* const kAdjustmentChoiceNames[] = {"Saturation", "Contrast", "Luminance Contrast", "Vignette",
                                              "Gamma", "Brightness", "Shadows", "Highlights"};

// Sets the first preview variable of that name, within its hard limits where they apply.
void setPreviewValue(ImageMod& mod, const char* name, float value) {
    for (int i = 0; i < mod.previewVariables.numThings; i++) {
        ImageModVariable* variable = mod.previewVariables.theArray[i];
        if (std::strcmp(variable->name.c_str(), name) != 0) continue;
        if (variable->clampMin && value < variable->min) value = variable->min;
        if (variable->clampMax && value > variable->max) value = variable->max;
        variable->value = value;
        return;
    }
}

FontDrawer* loadFont(const char* file, float contentScale) {
    static const float white[4] = {255, 255, 255, 255};
    GrowString path;
    bundlePathForResource(path, GrowString(file));
    return new FontDrawer(path, white, (int)(62.0f * contentScale));
}

}  // namespace

namespace {

// Frame files found missing by a render (on its threads), waiting to be told on the main thread.
std::mutex missingFramesMutex;
std::vector<std::string> missingFrames;
bool missingFrameAlerts = false;  // main thread: a world manager is there to tell

void tellMissingFrames() {
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> hold(missingFramesMutex);
        paths.swap(missingFrames);
    }
    if (!missingFrameAlerts) return;
    for (const std::string& path : paths) {
        std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        systemFunctions().showAlert(
            GrowString("Frame Missing"),
            GrowString(("The frame picture \"" + name +
                        "\" of this border is missing or cannot be read, so the border is drawn without its "
                        "frame, also in saved and shared photos. Reinstalling Vavivazir restores it.\n(" +
                        path + ")")
                           .c_str()));
    }
}

// Runs under the frame lock on a render thread: only queues.
void queueMissingFrame(const char* path) {
    {
        std::lock_guard<std::mutex> hold(missingFramesMutex);
        missingFrames.push_back(path);
    }
    runThreadObjectOnMainThread(new ThreadObject(tellMissingFrames, nullptr, nullptr, -1));
}

}  // namespace

PVWorldManager::PVWorldManager(int width, int height, float scale) : WorldManager(width, height, scale) {
    // A frame file that cannot be read is told once, in an alert.
    missingFrameAlerts = true;
    setMissingFrameHook(queueMissingFrame);
    GrowString documents;
    documentsDirectory(documents);
    createDirectoryForPath(documents);
    {
        // Watermark files are read from the documents folder (the styles folder lies in it) and
        // the resources only.
        GrowArray<GrowString> watermarkFolders;
        watermarkFolders.push(documents);
        GrowString resources;
        bundleResourceDirectory(resources);
        watermarkFolders.push(resources);
        setWatermarkFolders(watermarkFolders);
    }

    // The program-wide loader is made once and never deleted.
    if (globalImageLoader == nullptr) globalImageLoader = new MultiImageLoaderSaver;

    setFont(loadFont("hand_font.ttf", contentScale), 0);
    setFont(loadFont("sans_font.ttf", contentScale), 1);

    filterPreviewPage = new FilterPreviewPage(this);
    filterPreviewPage->setMode(FilterPreviewPage::kModeStyles);

    buildAdjustmentCatalog();
    buildBorderList();

    GrowString lastStyleName = userDefaultString("LastFilterName");
    GrowString lastBorderName = userDefaultString("LastBorderName");
    int version = userDefaultInt("FiltersVersionInt");
    bool setInstalled = version >= kStyleSetVersion;
    if (!setInstalled) {
        // First start, or the shipped set changed: the defaults are installed again.
        setInstalled = restoreDefaultStyles();
        if (lastStyleName.length() == 0) {
            systemFunctions().showAlert(
                "Welcome to Vavivazir 2!",
                "Swipe to change styles, or press the style chooser button (the center button "
                "below). You can download dozens of additional free styles from the Online Style "
                "Library, or get Vavivazir for Mac or PC to create your own styles from scratch. See "
                "the help section in the menu for more. Enjoy!");
        } else {
            systemFunctions().showAlert(
                "Styles Update!",
                "We've updated Vavivazir 2 with improved default styles! If you want, you can "
                "download previous versions of any updated style from the Online Style Library. You "
                "can also create your own styles from scratch by getting Vavivazir for Mac or PC. "
                "Enjoy!");
        }
        lastStyleName = "Dariz";
        lastBorderName = "No Border";
    }
    // The set version is stored only once the defaults are in place, so a start that could not
    // install them tries again next time.
    if (setInstalled) setUserDefaultInt("FiltersVersionInt", kStyleSetVersion);

    reloadStyles();
    if (lastStyleName.length() == 0) lastStyleName = "Dariz";
    selectStyleByName(lastStyleName);

    // Borders are remembered by their display name, which is unique in the list (two plain and two
    // fill-out borders share a type name); a type name stored by an older build still matches.
    ImageModBorder* border = nullptr;
    for (int i = 0; i < borderCatalog.numThings && border == nullptr; i++)
        if (borderCatalog.theArray[i]->displayName.equals(lastBorderName))
            border = static_cast<ImageModBorder*>(borderCatalog.theArray[i]);
    for (int i = 0; i < borderCatalog.numThings && border == nullptr; i++)
        if (borderCatalog.theArray[i]->typeName.equals(lastBorderName))
            border = static_cast<ImageModBorder*>(borderCatalog.theArray[i]);
    if (border != nullptr) setBorder(border);

    mainInterfacePage = new MainInterfacePage(this);
    mainMenuPage = new MainMenuPage(this);
    mainMenuPage->layout();

    modder = new ImageModderMulti(false, false, 256, 0.9f);

    addPage(drawList, mainInterfacePage);
    addPage(updateList, mainInterfacePage);
    // The shell makes the world manager at the drawable's size, so its first resize is no change
    // and reaches no page: the pages are laid out for that size here.
    resized();

    std::printf("\nPV STATS");
    for (const auto& line : kUsageReport) std::printf(line.format, userDefaultInt(line.key));
    std::puts("\n");
    std::fflush(stdout);
}

PVWorldManager::~PVWorldManager() {
    // Nothing may answer this object any more: queued dialogs, delayed answers, photos on their way
    // and downloads in flight are dropped.
    systemFunctions().forgetWorldManager(this);
    cancelStyleDownloads(this);
    setMissingFrameHook(nullptr);
    missingFrameAlerts = false;

    delete sourcePhoto;
    sourcePhoto = nullptr;
    delete mainMenuPage;
    delete mainInterfacePage;
    delete filterPreviewPage;
    mainMenuPage = nullptr;
    mainInterfacePage = nullptr;
    filterPreviewPage = nullptr;
    delete modder;
    modder = nullptr;
    freeCatalogs();
    // No renderer is left to use the scaled frames.
    ImageModBorderFile::releaseCachedFrames();
    drawList.freeArray();
    updateList.freeArray();
    for (int i = 0; i < fonts.numThings; i++) delete fonts.theArray[i];
    fonts.freeArray();
}

void PVWorldManager::resized() {
    if (mainInterfacePage) mainInterfacePage->resize(screenWidth, screenHeight);
    if (mainMenuPage) mainMenuPage->resize(screenWidth, screenHeight);
    if (filterPreviewPage) filterPreviewPage->resize(screenWidth, screenHeight);
}

namespace {
bool listed(const GrowArray<WorldObjectPage*>& list, const WorldObjectPage* page) {
    for (int i = 0; i < list.numThings; i++)
        if (list.theArray[i] == page) return true;
    return false;
}
bool scrollMoving(const ScrollState& s) {
    return s.velocity != 0 || s.position < 0 || s.position > s.maxPosition;
}
}  // namespace

bool PVWorldManager::wantsFrames() {
    if (transitionState != kTransitionIdle) return true;
    if (mainInterfacePage != nullptr) {
        MainInterfacePage& page = *mainInterfacePage;
        if (page.isBusy() || page.transitionDone || page.pendingAction != MainInterfacePage::kActionNone)
            return true;
        // A full render due, running or waiting to be shown; the bubble's render.
        if (page.previewTag >= 0 && page.originalImageThumb != nullptr) return true;
        if (page.fullRenderer != nullptr && !page.fullRenderer->isDone()) return true;
        if (page.tinyRenderer != nullptr && !page.tinyRenderer->isDone()) return true;
    }
    if (filterPreviewPage != nullptr && listed(updateList, filterPreviewPage)) {
        FilterPreviewPage& chooser = *filterPreviewPage;
        if (chooser.isBusy() || chooser.renderTag != -1 || scrollMoving(chooser.scroll)) return true;
        if (chooser.holdTime > 0) return true;
        // A thumbnail still to render among the laid-out items (those the queue renders).
        for (int k = 0; k < chooser.items.numThings; k++) {
            const int i = chooser.items.theArray[k].index;
            if (i < 0 || 2 * i + 1 >= chooser.renderFlags.numThings) continue;
            if (chooser.renderFlags.theArray[2 * i] != 0 || chooser.renderFlags.theArray[2 * i + 1] != 0) return true;
        }
    }
    if (mainMenuPage != nullptr && listed(updateList, mainMenuPage) && scrollMoving(mainMenuPage->scroll)) return true;
    return false;
}

void PVWorldManager::minimumScreenSize(float contentScale, int& width, int& height) {
    // The chooser's panel is 614 wide with its close button at its right edge and the grid
    // measured from there, so it is the widest thing that must be seen whole; at that width the
    // bottom bar's buttons (82 wide, 128 apart around the middle) and the menu's column (446 wide,
    // 16 from the right edge) fit as well. 480 high keeps the bars, the slider and a picture on the
    // main page; the chooser and the menu scroll.
    width = (int)std::ceil(614 * contentScale);
    height = (int)std::ceil(480 * contentScale);
}

void PVWorldManager::addPage(GrowArray<WorldObjectPage*>& list, WorldObjectPage* page) {
    addPointerOnce(list, page);
}

void PVWorldManager::freeCatalogs() {
    currentStyle = nullptr;
    sliderTarget = nullptr;
    currentBorder = nullptr;
    styleBorderChoice = nullptr;
    noBorderChoice = nullptr;
    pendingDeleteStyle = nullptr;
    heldStyle = nullptr;

    deleteModList(styleCatalog);
    deleteModList(adjustmentCatalog);
    adjustmentChoices.freeArray();
    if (filterPreviewPage) filterPreviewPage->setAdjustmentList(adjustmentChoices);
    deleteModList(borderCatalog);
    if (filterPreviewPage) filterPreviewPage->setBorderList(borderCatalog, nullptr, nullptr);
    deleteModList(styles);
    if (filterPreviewPage) filterPreviewPage->setStyleList(styles);
    userStyles.freeArray();
}

void PVWorldManager::buildAdjustmentCatalog() {
    freeCatalogs();
    ::buildStyleCatalog(styleCatalog);
    ::buildAdjustmentCatalog(adjustmentCatalog);

    for (int i = 0; i < adjustmentCatalog.numThings; i++) {
        ImageMod* mod = adjustmentCatalog.theArray[i];
        for (const char* name : kAdjustmentChoiceNames)
            if (std::strcmp(mod->typeName.c_str(), name) == 0) {
                adjustmentChoices.push(mod);
                break;
            }
        if (std::strcmp(mod->typeName.c_str(), "Vignette") == 0) {
            setPreviewValue(*mod, "Radius", 0.75f);
            setPreviewValue(*mod, "Amount", 0.65f);
        }
    }

    // Adjustment prototypes show their thumbnail values: the preview values become current and
    // stored. The camera looks keep their constructor values.
    for (int i = 0; i < adjustmentCatalog.numThings; i++) {
        ImageMod* mod = adjustmentCatalog.theArray[i];
        int n = mod->variables.numThings < mod->previewVariables.numThings ? mod->variables.numThings
                                                                          : mod->previewVariables.numThings;
        for (int v = 0; v < n; v++) mod->variables.theArray[v]->assign(*mod->previewVariables.theArray[v]);
        mod->storeVariables();
    }

    if (filterPreviewPage) filterPreviewPage->setAdjustmentList(adjustmentChoices);
}

void PVWorldManager::buildBorderList() {
    // The frame borders read their frame images from the resources' "Borders/".
    GrowString resources;
    bundleResourceDirectory(resources);
    // A new setting leaves the text it replaces allocated and unreferenced (callers may still hold
    // it), so the folder is set before anything asks for its default, and later only on a change.
    static bool folderSet = false;
    if (!folderSet || std::strcmp(frameResourceFolder(), resources.c_str()) != 0) {
        setFrameResourceFolder(resources.c_str());
        folderSet = true;
    }
    ::buildBorderCatalog(borderCatalog);
    for (int i = 0; i < borderCatalog.numThings; i++) {
        ImageMod* mod = borderCatalog.theArray[i];
        if (noBorderChoice == nullptr && dynamic_cast<ImageModBorderNone*>(mod))
            noBorderChoice = static_cast<ImageModBorder*>(mod);
        if (styleBorderChoice == nullptr && dynamic_cast<ImageModBorderDefault*>(mod))
            styleBorderChoice = static_cast<ImageModBorder*>(mod);
    }
    currentBorder = noBorderChoice;
    if (filterPreviewPage) filterPreviewPage->setBorderList(borderCatalog, styleBorderChoice, noBorderChoice);
}

void PVWorldManager::prototypeRegistry(GrowArray<ImageMod*>& out) const {
    for (int i = 0; i < styleCatalog.numThings; i++) out.push(styleCatalog.theArray[i]);
    for (int i = 0; i < adjustmentCatalog.numThings; i++) out.push(adjustmentCatalog.theArray[i]);
    for (int i = 0; i < borderCatalog.numThings; i++) out.push(borderCatalog.theArray[i]);
}
