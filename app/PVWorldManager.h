// PVWorldManager: the application's root object, the concrete WorldManager that the shell creates
// once with the drawable size in pixels and the content scale. It owns the three pages, the
// catalogues of prototype mods, the styles read from the style folder, the current style, border
// and slider target, the loaded photo and the renderer for final images, and answers every hook of
// the scene framework. Main thread only.
//
// The class is implemented in slices, one source file per concern; the members below are grouped
// the same way, and each group's heading names its file:
//   PVWorldManager.cpp   construction, destruction, resized, wantsFrames, freeCatalogs, addPage,
//                        minimumScreenSize, buildAdjustmentCatalog, buildBorderList,
//                        prototypeRegistry
//   StyleLibrary.cpp     styleFolder, restoreDefaultStyles, reloadStyles, selectStyleByName,
//                        downloadStyle, downloadFinished, renameStyle, deleteStyle,
//                        importSharedFiles, importStyleFile, saveCurrentStyle, the hooks
//                        webLinkRequested and openURL; the free sortModsByName and styleNameOfFile
//   ProcessingChain.cpp  buildProcessingChain, effectiveBorder, setBorder, setStyle,
//                        amountSubMods, cycleStyle, refreshMainPage, markStyleSelected, findStyle
//                        (the chain rules themselves: the free functions of ProcessingChain.h)
//   PageTransitions.cpp  the hooks postUpdate (the page-transition machine), postDraw2D, closeMenu
//   PhotoIntake.cpp      the hook imageLoaded, renderFinalImage
//   DialogActions.cpp    the hook dialogChoice
//   MainMenuPage.cpp     openDesktopEditionPage
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "engine/ImageMod.h"
#include "services/StyleDownload.h"
#include "scene/WorldManager.h"
#include "scene/WorldObject.h"

class ImageModBorder;
class ImageModderMulti;
class MainInterfacePage;
class MainMenuPage;
class FilterPreviewPage;

// The style-set version the shipped "Default Styles/" belong to; a stored version below it
// restores them.
constexpr int kStyleSetVersion = 3;

class PVWorldManager : public WorldManager {
public:
    // The values of transitionState (the machine in PageTransitions.cpp). Pages and actions write
    // a request; the other values are the machine's waiting states. The numbers are kept as they
    // always were (a test or a stored trace may name them); the gaps never occur.
    enum TransitionState : int {
        kTransitionIdle = 0,
        // Requests.
        kTransitionCloseChooser = 1,  // the chooser's close button, or a swipe to the left on it
        kTransitionCropFromChooser = 2,  // the chooser's crop entry, with a photo loaded
        kTransitionChooserChose = 4,  // a style or border was tapped in the chooser
        kTransitionOpenChooser = 8,  // the chooser's list and mode are set: show it
        kTransitionOpenMenu = 9,
        kTransitionCloseMenu = 10,  // also any action that must close an open menu
        kTransitionNextStyle = 11,
        kTransitionPreviousStyle = 12,
        // Waiting states.
        kTransitionChooserClosing = 13,  // until the chooser has slid out
        kTransitionChooserClosingForCrop = 14,  // until the chooser has slid out; then the crop slide
        kTransitionChooserClosingForChoice = 16,  // until both pages are idle; then the refresh
        kTransitionChoiceSettling = 17,  // until the refreshed main page is idle
        kTransitionChooserWaiting = 18,  // until the main page is idle; then the slide in
        kTransitionChooserOpening = 20,  // until the chooser has slid in
        kTransitionMenuOpening = 21,  // until the main page has slid aside
        kTransitionMenuClosing = 22,  // until the main page has slid back
        kTransitionNextStyleLeaving = 23,  // until the old picture has left; then the new arrives
        kTransitionPreviousStyleLeaving = 24,  // the same for the previous style
    };
    // importSharedFiles' chooserMode that keeps the chooser's mode.
    static constexpr int kKeepChooserMode = -1;

    GrowArray<WorldObjectPage*> drawList;    // pages drawn by postDraw2D, first drawn first; not owned
    GrowArray<WorldObjectPage*> updateList;  // pages updated by postUpdate, in order; not owned
    MainMenuPage* mainMenuPage = nullptr;            // owned
    MainInterfacePage* mainInterfacePage = nullptr;  // owned
    FilterPreviewPage* filterPreviewPage = nullptr;  // owned
    ImageModderMulti* modder = nullptr;              // renderer for final images; owned
    GrowArray<ImageMod*> styleCatalog;        // one prototype of every camera look; owned
    GrowArray<ImageMod*> adjustmentCatalog;   // one prototype of every adjustment; owned
    GrowArray<ImageMod*> adjustmentChoices;   // the adjustments the chooser offers; not owned
    GrowArray<ImageMod*> borderCatalog;       // the border choices, also the border prototypes; owned
    GrowArray<ImageMod*> userStyles;          // styles read from files, in listing order; not owned
    GrowArray<ImageMod*> styles;              // every style shown, sorted by name; owned
    ImageMod* currentStyle = nullptr;         // the selected style (an adjustment prototype when
                                              // the chooser's adjustments mode chose one)
    ImageMod* sliderTarget = nullptr;         // the mod whose "Amount" the main slider drives
    ImageModBorder* currentBorder = nullptr;      // an entry of borderCatalog
    ImageModBorder* styleBorderChoice = nullptr;  // "Default Border": the style's own border
    ImageModBorder* noBorderChoice = nullptr;     // "No Border"
    GrowString renameOldName;                 // the style whose new name the prompt asks for
    ImageMod* pendingDeleteStyle = nullptr;   // the style awaiting the delete confirmation
    FlexImage<unsigned char>* sourcePhoto = nullptr;  // the loaded photo, 3 channels; owned
    int transitionState = kTransitionIdle;  // page-transition request / state (TransitionState)
    GrowString pendingDownloadURL;            // the address awaiting the download confirmation
    // The style the chooser's long press asked about ("PreviewPageFilterOperation"); cleared by
    // every reload, like pendingDeleteStyle, since the reload deletes the style objects.
    ImageMod* heldStyle = nullptr;
    // Timeouts and size cap of style downloads (tests shorten them).
    StyleDownloadLimits downloadLimits;

    // Needs the GL context current. Runs the whole start-up (see PVWorldManager.cpp).
    PVWorldManager(int width, int height, float contentScale);
    ~PVWorldManager() override;

    // --- Scene hooks (each in the slice of its concern, as listed above). ---
    void imageLoaded(FlexImage<unsigned char>* photo) override;  // PhotoIntake.cpp
    void dialogChoice(const GrowString& key, int index,
                      const GrowString& text) override;  // DialogActions.cpp
    void closeMenu() override;  // PageTransitions.cpp
    bool webLinkRequested(const GrowString& url) override;  // StyleLibrary.cpp
    bool openURL(const GrowString& url) override;  // StyleLibrary.cpp
    void postDraw2D() override;  // PageTransitions.cpp
    void postUpdate(float dt) override;  // PageTransitions.cpp
    void resized() override;  // PVWorldManager.cpp

    // --- World manager (PVWorldManager.cpp). ---
    // True while the pages animate, wait for a render or have one to start or show: a host that
    // draws only when something changes keeps drawing while this holds.
    bool wantsFrames();
    // Deletes every catalogue entry and style and empties the lists, telling the chooser page
    // about each emptied list while it exists.
    void freeCatalogs();
    // Appends page unless the list already holds it.
    static void addPage(GrowArray<WorldObjectPage*>& list, WorldObjectPage* page);
    // The smallest screen, in pixels, at which every page keeps each of its controls on screen
    // at the content scale: the chooser's panel, the bottom bar's five buttons, the menu column.
    static void minimumScreenSize(float contentScale, int& width, int& height);
    // Releases the catalogues, then builds the camera-look and adjustment prototypes, the chooser's
    // adjustment choices, and gives the adjustment prototypes their preview values.
    void buildAdjustmentCatalog();
    // Builds the 26 border choices; "No Border" becomes current.
    void buildBorderList();
    // The prototypes style documents are read against: looks, adjustments, borders in that order.
    void prototypeRegistry(GrowArray<ImageMod*>& out) const;

    // --- Style library (StyleLibrary.cpp). ---
    // documentsDirectory + "User Styles/".
    GrowString styleFolder() const;
    // Copies every ".pvf" of the resources' "Default Styles/" into the style folder (replacing
    // files of the same names), then reloads. True when there were default styles and every one
    // is in place; otherwise an alert says what failed.
    bool restoreDefaultStyles();
    void reloadStyles();
    void selectStyleByName(const GrowString& name);
    // The hook of the URL scheme: "vavivazir://...?url=ADDRESS" asks to download ADDRESS.
    // downloadStyle(url, true) asks first; (url, false) starts the fetch (refused addresses show
    // "Download Error" at once).
    void downloadStyle(const GrowString& url, bool confirm);
    // Empty newName: asks for the new name. Otherwise renames the style's file; an existing target
    // or a failed rename is refused with an alert.
    void renameStyle(const GrowString& styleName, const GrowString& newName);
    void deleteStyle(ImageMod* style, bool confirm);
    // Moves the ".pvf" files of the documents folder into the style folder under free names, then
    // opens the chooser in chooserMode (kKeepChooserMode keeps its mode).
    void importSharedFiles(int chooserMode);
    // Imports one style file handed to the program (command line, dropped file): checked as a
    // download is, copied into the documents folder under a free name, then importSharedFiles(0) (the styles chooser).
    // A refused or failed file gives the alert "Import Failed" with the reason. True when imported.
    bool importStyleFile(const GrowString& path);
    // Writes the current chain as the style file "<name>.pvf" (replacing a style of that name,
    // atomically), reloads and selects it. An empty name writes nothing; ".", ".." or a name
    // holding '/' writes nothing and says why in an alert; a failed write shows an alert and keeps
    // the old file. True when written.
    bool saveCurrentStyle(const GrowString& name);
    // The download's result, on the main thread.
    void downloadFinished(const StyleDownloadResult& result);

    // --- Processing chain and selection (ProcessingChain.cpp, over ProcessingChain.h). ---
    void buildProcessingChain(GrowArray<ImageMod*>& out, bool withBorder);
    ImageModBorder* effectiveBorder();
    void setBorder(ImageModBorder* border);
    void setStyle(ImageMod* style);
    void amountSubMods(GrowArray<ImageMod*>& out);
    void cycleStyle(int direction);
    void refreshMainPage();
    void markStyleSelected(ImageMod* style);

    // The style named name among styles, or null.
    ImageMod* findStyle(const GrowString& name) const;

    // --- Final render (PhotoIntake.cpp). ---
    // The photo with size pixels on its longest side (below 1: its own resolution), through the
    // border geometry or the main page's crop and the whole processing chain: a new 4-channel
    // image owned by the caller; null without a photo.
    FlexImage<unsigned char>* renderFinalImage(int size);

    // --- Menu (MainMenuPage.cpp). ---
    // The desktop edition's web page, after the connection test (counted in "statBuyDesktopViews").
    void openDesktopEditionPage();
};

// --- Style library helpers (StyleLibrary.cpp). ---
// Sorts list entries first..last by display name, ignoring ASCII case (quicksort, random pivot).
void sortModsByName(GrowArray<ImageMod*>& list, int first, int last);
// The style name of a style file name: without its extension, every "_" shown as " ".
GrowString styleNameOfFile(const GrowString& fileName);
