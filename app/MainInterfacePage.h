// MainInterfacePage: the main screen. It shows the styled photo (or, until the first photo, a
// welcome panel with two photo buttons), a top bar with the style's name, a bottom bar with the
// strength slider and the buttons for the photo source, the slider target, the style and border
// choosers and the menu, a remix button on the picture, a bubble with a tiny live preview over the
// slider knob while it is dragged, and a crop editor. Input is read from the world manager's
// InputTracker channels in update; the widgets are placed by the page's MainInterfacePositioner.
//
// The preview (PreviewPipeline.cpp): screen-sized masters are cut from the photo once per photo,
// crop or screen size; each change is shown at once at half size (rendered inline), and 0.1 s
// later a full-size render runs on a worker and replaces it only when its tag is still current.
// The threaded renders work on clones of the chain made on the main thread, so the slider, remix
// and style changes never touch a mod a worker is reading. Main thread only.
//
// The class is implemented in two slices; the members below are grouped the same way:
//   MainInterfacePage.cpp  construction, destruction, update, draw2D, resize, isBusy,
//                          syncSliderToTarget, layout, layoutCropOverlay, enterCropEditor,
//                          leaveCropEditor, and the private updateControls, dragCrop, placeBubble,
//                          remix
//   PreviewPipeline.cpp    setPhoto, setThumbMaster, refreshFromMaster, requestPreview,
//                          renderPreview, cancelFullRender, takeTinyResult, drawPreview,
//                          effectiveBorder, and the private showPicture
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowArray.h"
#include "engine/ImageMod.h"
#include "scene/WorldObject.h"

class PVWorldManager;
class ImageModBorder;
class ImageModderMulti;
class Sprite;
class SpriteButton;
class ExpandableSprite;
class RepeatingSprite;
class Slider2D;
class MainInterfacePositioner;

class MainInterfacePage : public WorldObjectPage {
public:
    // The values of pendingAction: what runs when the positioner's transition has ended.
    enum PendingAction : int {
        kActionNone = 0,
        kActionEnterCropEditor = 2,
        kActionLeavingCropEditor = 3,  // nothing further: the bars slide back (reset to kActionNone)
    };

    PVWorldManager* world;  // not owned

    // --- Widgets (children of the page, owned by it unless said). ---
    Sprite* edgeShadow = nullptr;
    RepeatingSprite* background = nullptr;
    WorldObjectPage* introGroup = nullptr;  // welcome panel; removed (kept, owned) with the first photo
    Sprite* introPicture = nullptr;
    SpriteButton* libraryButton = nullptr;
    SpriteButton* cameraButton = nullptr;
    ExpandableSprite* previewFrame = nullptr;
    Sprite* previewSprite = nullptr;
    Sprite* aspectGuides[2] = {nullptr, nullptr};
    Sprite* cropShades[4] = {nullptr, nullptr, nullptr, nullptr};  // above, below, left, right
    SpriteButton* cropDoneButton = nullptr;
    ExpandableSprite* cropLines[4] = {nullptr, nullptr, nullptr, nullptr};  // left, right, top, bottom
    ExpandableSprite* topBar = nullptr;
    ExpandableSprite* bottomBar = nullptr;
    SpriteButton* styleNameLabel = nullptr;
    SpriteButton* remixButton = nullptr;
    SpriteButton* stylesButton = nullptr;
    SpriteButton* bordersButton = nullptr;
    SpriteButton* sliderChoiceButton = nullptr;
    SpriteButton* menuButton = nullptr;
    SpriteButton* photoButton = nullptr;
    Slider2D* slider = nullptr;
    Sprite* tinyBackground = nullptr;
    Sprite* tinySprite = nullptr;
    ExpandableSprite* sliderTitleBox = nullptr;
    SpriteButton* sliderTitleText = nullptr;
    MainInterfacePositioner* positioner = nullptr;
    GrowArray<WorldObject*> cropWidgets;  // not owning: guides, shades, done button, lines

    // --- Crop editor. ---
    bool cropMode = false;
    CropFractions crop;
    CropFractions cropAtDragStart;
    bool grabbedEdges[4] = {false, false, false, false};  // left, right, top, bottom
    float touchDownX = 0, touchDownY = 0;
    int pendingAction = kActionNone;  // PendingAction
    bool transitionDone = false;

    // --- Preview pipeline. ---
    FlexImage<unsigned char>* photo = nullptr;  // borrowed from the world manager
    FlexImage<unsigned char>* thumbMaster = nullptr;
    FlexImage<unsigned char>* originalImageThumb = nullptr;
    FlexImage<unsigned char>* halfPreviewImage = nullptr;
    FlexImage<unsigned char>* displayImage = nullptr;
    FlexImage<unsigned char>* fullPreviewImage = nullptr;
    FlexImage<unsigned char>* tinyThumb = nullptr;
    FlexImage<unsigned char>* tinyMaster = nullptr;
    FlexImage<unsigned char>* tinyDisplayImage = nullptr;
    ImageModderMulti* previewRenderer = nullptr;  // inline, half size
    ImageModderMulti* fullRenderer = nullptr;     // threaded, full size, tagged
    ImageModderMulti* tinyRenderer = nullptr;     // threaded, low priority, the bubble
    GrowArray<ImageMod*> fullChain;  // clones the full render works on (owned)
    GrowArray<ImageMod*> tinyChain;  // clones the tiny render works on (owned)
    int previewTag = -1;
    float previewCountdown = -1.0f;
    float frameStep = 0;
    int previewAreaWidth = 10, previewAreaHeight = 10;
    ImageModBorder* lastBorder = nullptr;  // compared only, never dereferenced

    // The image previewSprite shows now (one of the page's images).
    const FlexImage<unsigned char>* shownImage = nullptr;
    // Records for tests: every full render started (its tag), every full result shown.
    GrowArray<int> fullRendersStarted;
    GrowArray<int> fullResultsShown;

    // --- Page, input and the crop editor (MainInterfacePage.cpp). ---
    explicit MainInterfacePage(PVWorldManager* world);
    ~MainInterfacePage() override;

    void update(float dt) override;
    void draw2D() override;
    void resize(int w, int h) override;
    bool isBusy() override;

    // Slider value and labels from the world manager's slider target; remix and style name.
    void syncSliderToTarget();
    // Lays the controls out for the screen (the positioner), ending any running slide.
    void layout();
    // Places the crop rectangle's lines, shades and aspect guides over the picture.
    void layoutCropOverlay();
    void enterCropEditor();
    void leaveCropEditor();

    // --- Preview pipeline (PreviewPipeline.cpp). ---
    // Takes a photo (null: none); resetCrop clears the crop.
    void setPhoto(FlexImage<unsigned char>* photo, bool resetCrop);
    // Rebuilds thumbMaster from the photo, cropped or (withCrop false) whole.
    void setThumbMaster(bool withCrop);
    // Rebuilds the laid-out picture and the tiny thumb from thumbMaster for the effective border.
    void refreshFromMaster();
    // Shows the chain at once at half size and schedules the full render.
    void requestPreview();
    // Starts a tiny render unless one is running.
    void renderPreview();
    // Cancels the full render and returns when it stopped.
    void cancelFullRender();
    // Shows a finished tiny render (each update).
    void takeTinyResult();
    // The full render's part of the draw pass: shows a current result, starts a due render.
    void drawPreview();
    // The effective border the chain frames the picture with (null: none).
    ImageModBorder* effectiveBorder();

private:
    void showPicture(const FlexImage<unsigned char>& image);  // PreviewPipeline.cpp
    // MainInterfacePage.cpp.
    void updateControls();
    void dragCrop(bool wentDown);
    void placeBubble();
    void remix();
};
