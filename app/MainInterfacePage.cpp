// The main page: construction, input, the slider bubble, the crop editor and layout. The preview
// images and renderers are handled in PreviewPipeline.cpp.
#include "app/MainInterfacePage.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "app/FilterPreviewPage.h"
#include "app/MainInterfacePositioner.h"
#include "app/PVWorldManager.h"
#include "engine/ImageLoaderSaver.h"
#include "engine/ImageModderMulti.h"
#include "engine/ImageModVariable.h"
#include "engine/Resample.h"
#include "services/SystemFunctionsHelper.h"
#include "services/UserDefaults.h"
#include "base/ThreadObject.h"
#include "scene/ExpandableSprite.h"
#include "scene/FontDrawer.h"
#include "scene/LXTextBox.h"
#include "scene/RepeatingSprite.h"
#include "scene/ResourcePaths.h"
#include "scene/Slider2D.h"
#include "scene/Sprite.h"
#include "scene/SpriteButton.h"
#include "styles/borders/ImageModBorder.h"

namespace {

GrowString resourcePath(const char* name) {
    GrowString path;
    bundlePathForResource(path, GrowString(name));
    return path;
}

void hideIndicator() { hideActivityIndicator(); }

// The activity indicator is hidden again from a short worker, as the shell expects.
void hideIndicatorLater() { startThreadObject(new ThreadObject(hideIndicator, nullptr, nullptr, 0.5f)); }

// A value clamped to the variable's hard limits, where it has them.
float clampToLimits(const ImageModVariable& v, float value) {
    if (v.clampMin && value < v.min) value = v.min;
    if (v.clampMax && value > v.max) value = v.max;
    return value;
}

// A null mod gives null, so callers can pass world->sliderTarget unchecked and test just the
// result. The name is static because the lookup runs on every update of a slider drag.
ImageModVariable* amountOf(ImageMod* mod) {
    static const GrowString amount("Amount");
    return mod ? mod->findVariable(amount) : nullptr;
}

// The name the slider shows for a mod: camera looks read "<name> Amount".
GrowString targetName(ImageMod* mod) {
    GrowString name(mod->displayName);
    if (mod->getModKind() == kModLook) name.append(" Amount");
    return name;
}

// Detects the start of a touch: true when the value is positive now and was not in the previous
// input state, so a finger that stays down does not count again.
bool wentDown(const InputTracker* in) {
    return in->value(touch1Down) > 0 && in->previous(touch1Down) <= 0;
}

}  // namespace

// The widgets are built once here and later shown or hidden through their active flags. The steps
// depend on each other: previewSprite needs originalImageThumb, tinySprite needs tinyThumb, and
// syncSliderToTarget writes to the slider, the title and the buttons.
MainInterfacePage::MainInterfacePage(PVWorldManager* wm) : world(wm) {
    const float cs = world->contentScale;
    InputTracker* in = world->input;
    // The labels share the first font in the list; with an empty list they are built with a null
    // font.
    FontDrawer* font = world->fonts.numThings > 0 ? world->fonts.theArray[0] : nullptr;
    GrowString atlas1 = resourcePath("texture_atlas_1.png");
    GrowString atlas2 = resourcePath("texture_atlas_2.png");

    // 1. Renderers (all with the stage cache, 128-pixel tiles).
    previewRenderer = new ImageModderMulti(true, false, 128, 0.5f);
    fullRenderer = new ImageModderMulti(true, true, 128, 0.5f);
    tinyRenderer = new ImageModderMulti(true, true, 128, 0.2f);

    // 2. Edge shadow, background, placeholders and the sample tiny thumb.
    edgeShadow = new Sprite(atlas1, 761, 261, 50, 90);
    edgeShadow->scale = cs;
    edgeShadow->setSize(50 * cs, (float)world->screenHeight);
    addChild(edgeShadow, 1);
    background = new RepeatingSprite(resourcePath("textured_bg_2.png"), -1, -1, -1, -1);
    background->scale = cs;
    addChild(background, 1);
    originalImageThumb = new FlexImage<unsigned char>(10, 10, 3);
    thumbMaster = new FlexImage<unsigned char>(10, 10, 3);
    halfPreviewImage = new FlexImage<unsigned char>(10, 10, 3);
    {
        FlexImage<unsigned char> sample(10, 10, 3);
        loadImageFile(sample, resourcePath("sample_thumb_small.jpg").c_str());
        // The loaded sample is just a source and goes at the end of this block; the 140 x 140 copy
        // stays and is freed in the destructor.
        tinyThumb = resampleImage(sample, 140, 140);
    }

    // 3. Welcome panel, picture frame and picture.
    introGroup = new WorldObjectPage();
    introPicture = new Sprite(atlas1, 0, 627, 640, 397);
    introPicture->scale = cs;
    introPicture->updateBounds();
    libraryButton = new SpriteButton(atlas1, atlas1, in, 321, 349, 319, 138, 321, 488, 319, 138);
    cameraButton = new SpriteButton(atlas1, atlas1, in, 0, 349, 320, 138, 0, 488, 320, 138);
    for (SpriteButton* b : {libraryButton, cameraButton}) {
        b->scale = cs;
        b->updateBounds();
    }
    // The picture and both buttons hang under introGroup, so the whole welcome panel comes and
    // goes as one object.
    introGroup->addChild(introPicture, 1);
    introGroup->addChild(libraryButton, 1);
    introGroup->addChild(cameraButton, 1);
    addChild(introGroup, 1);
    previewFrame = new ExpandableSprite(atlas1, 787, 0, 124, 124);
    previewFrame->active = false;
    addChild(previewFrame, 1);
    previewSprite = new Sprite(*originalImageThumb, GrowString("thumbImageSprite"));
    previewSprite->active = false;
    addChild(previewSprite, 1);

    // 4. Crop editor.
    for (Sprite*& guide : aspectGuides) {
        guide = new Sprite(atlas1, 642, 556, 62, 62);
        addChild(guide, 1);
        // Every crop piece is both a child of the page and an entry of cropWidgets, the list
        // through which entering and leaving the editor switch them all together. A new crop piece
        // has to be added to both.
        cropWidgets.push(guide);
    }
    for (Sprite*& shade : cropShades) {
        shade = new Sprite(atlas1, 642, 491, 62, 62);
        addChild(shade, 1);
        cropWidgets.push(shade);
    }
    cropDoneButton = new SpriteButton(atlas1, atlas1, in, 912, 0, 112, 67, 912, 68, 112, 67);
    cropDoneButton->scale = cs;
    cropDoneButton->updateBounds();
    addChild(cropDoneButton, 1);
    cropWidgets.push(cropDoneButton);
    for (int i = 0; i < 4; i++) {
        cropLines[i] = i < 2 ? new ExpandableSprite(atlas1, 831, 260, 4, 64) : new ExpandableSprite(atlas1, 831, 333, 64, 4);
        addChild(cropLines[i], 1);
        cropWidgets.push(cropLines[i]);
    }
    for (int i = 0; i < cropWidgets.numThings; i++) cropWidgets.theArray[i]->active = false;

    // 5. Bars, style name, buttons, slider and the bubble.
    topBar = new ExpandableSprite(atlas1, 0, 181, 640, 121);
    topBar->scale = cs;
    // setSize is given screen pixels, while currentWidth and currentHeight are multiplied by scale
    // to get back to pixels. The same pattern is used for the title box and the crop lines.
    topBar->setSize((int)(topBar->currentWidth * cs), (int)(topBar->currentHeight * cs));
    addChild(topBar, 1);
    bottomBar = new ExpandableSprite(atlas1, 0, 208, 640, 117);
    bottomBar->scale = cs;
    bottomBar->setSize((int)(bottomBar->currentWidth * cs), (int)(bottomBar->currentHeight * cs));
    addChild(bottomBar, 1);
    styleNameLabel = new SpriteButton(GrowString("Filter"), font, in);
    styleNameLabel->scale = 0.85f;
    styleNameLabel->updateBounds();
    addChild(styleNameLabel, 1);

    remixButton = new SpriteButton(atlas2, atlas2, in, 1966, 264, 82, 82, 1966, 181, 82, 82);
    stylesButton = new SpriteButton(atlas2, atlas2, in, 1883, 430, 82, 82, 1883, 264, 82, 82);
    bordersButton = new SpriteButton(atlas2, atlas2, in, 1883, 347, 82, 82, 1883, 181, 82, 82);
    sliderChoiceButton = new SpriteButton(atlas2, atlas2, in, 1883, 98, 82, 82, 1883, 15, 82, 82);
    menuButton = new SpriteButton(atlas2, atlas2, in, 1800, 98, 82, 82, 1800, 15, 82, 82);
    photoButton = new SpriteButton(atlas2, atlas2, in, 1966, 98, 82, 82, 1966, 15, 82, 82);
    for (SpriteButton* b : {remixButton, stylesButton, bordersButton, sliderChoiceButton, menuButton, photoButton}) {
        b->scale = cs;
        b->updateBounds();
        addChild(b, 1);
    }

    Sprite* knob = new Sprite(atlas1, 667, 10, 119, 97);
    knob->scale = cs;
    knob->updateBounds();
    ExpandableSprite* track = new ExpandableSprite(atlas1, 0, 10, 640, 97);
    track->scale = cs;
    // The slider is handed the knob and the track; only the slider itself is added to the page.
    slider = new Slider2D(knob, track, in, cs);
    // This value remains when the slider target has no "Amount" variable, since syncSliderToTarget
    // then leaves the slider alone.
    slider->value = 1.0f;
    addChild(slider, 1);

    tinyBackground = new Sprite(resourcePath("tiny_thumb_bg.png"), -1, -1, -1, -1);
    tinyBackground->scale = cs;
    tinyBackground->updateBounds();
    // The bubble's four pieces start hidden; updateControls shows them while the slider is dragged
    // and hides them on other updates.
    tinyBackground->active = false;
    addChild(tinyBackground, 1);
    tinySprite = new Sprite(*tinyThumb, GrowString("tinyImageSprite"));
    tinySprite->scale = cs;
    tinySprite->active = false;
    addChild(tinySprite, 1);
    sliderTitleBox = new ExpandableSprite(resourcePath("slider_title_bg.png"), -1, -1, -1, -1);
    sliderTitleBox->scale = cs;
    sliderTitleBox->setSize((int)(sliderTitleBox->currentWidth * cs), (int)(sliderTitleBox->currentHeight * cs));
    sliderTitleBox->active = false;
    addChild(sliderTitleBox, 1);
    sliderTitleText = new SpriteButton(GrowString("Test Label"), font, in);
    sliderTitleText->scale = 0.5f;
    sliderTitleText->updateBounds();
    sliderTitleText->active = false;
    addChild(sliderTitleText, 1);

    // 6. Slider and preview, then the positioner as the last child.
    syncSliderToTarget();
    requestPreview();
    positioner = new MainInterfacePositioner(this, cs);
    addChild(positioner, 1);
}

MainInterfacePage::~MainInterfacePage() {
    // Both workers stop before their images and chains go.
    if (fullRenderer) fullRenderer->cancelAndWait();
    delete previewRenderer;
    delete fullRenderer;
    delete tinyRenderer;
    previewRenderer = fullRenderer = tinyRenderer = nullptr;
    deleteModList(fullChain);
    deleteModList(tinyChain);
    for (FlexImage<unsigned char>* image : {thumbMaster, originalImageThumb, halfPreviewImage, displayImage,
                                            fullPreviewImage, tinyThumb, tinyMaster, tinyDisplayImage})
        delete image;
    // The widgets are also children of the page, so nothing but the list of pointers is released
    // here.
    cropWidgets.freeArray();
    // The welcome panel is no child any more once a photo was shown; the page still owns it.
    bool childStill = false;
    // While the panel is still a child it is left to the base class along with the other children;
    // deleting it here as well would free it twice.
    for (int i = 0; i < children.numThings; i++)
        if (children.theArray[i] == introGroup) childStill = true;
    if (!childStill) delete introGroup;
}

// The positioner is made at the very end of the constructor, so a null one means the page is still
// being built and counts as not busy.
bool MainInterfacePage::isBusy() { return positioner != nullptr && positioner->isBusy(); }

void MainInterfacePage::layout() {
    // A layout ends a running slide at once. The crop editor waits for the end of the slide that
    // takes the slider and the bar away; cut short (a photo arriving), that end never comes, and
    // the editor would open at the end of some later slide: it opens now instead.
    const bool cropSlideCut = positioner != nullptr &&
                              positioner->kind == MainInterfacePositioner::kSlideBarsOut &&
                              pendingAction == kActionEnterCropEditor;
    // The slide's kind had to be read before this call, because the layout ends the slide.
    if (positioner) positioner->layout();
    if (cropSlideCut) {
        // Cleared first, so that update does not open the editor a second time. Returning early
        // skips nothing, as enterCropEditor does its own layout and places the crop overlay.
        pendingAction = kActionNone;
        enterCropEditor();
        return;
    }
    // The picture may have moved or changed (a new photo, a resize): the crop rectangle, its
    // shades and guides follow it.
    if (cropMode) layoutCropOverlay();
}

// Brings the slider, its title, the remix button and the style name in line with the current
// target, style and crop mode. Call it after changing any of these; it does not render.
void MainInterfacePage::syncSliderToTarget() {
    const float cs = world->contentScale;
    ImageMod* target = world->sliderTarget;
    if (ImageModVariable* amount = amountOf(target)) {
        float range = amount->sliderMax - amount->sliderMin;
        // Maps the amount onto 0 to 1: with slider limits 0 and 200, a value of 50 puts the knob
        // at 0.25, and updateControls turns 0.25 back into 50. Equal limits give 0 instead of a
        // division by zero.
        slider->value = range != 0 ? (amount->value - amount->sliderMin) / range : 0.0f;
        slider->placeKnob();
        sliderTitleText->setLabel(targetName(target));
        sliderTitleText->updateBounds();
        // The width is the scaled text plus a margin of 18 * cs on both sides, the same 18 * cs by
        // which placeBubble indents the text. With cs 2 and text 100 pixels wide the box is 172
        // wide. The height is passed back unchanged.
        sliderTitleBox->setSize((int)(36 * cs + sliderTitleText->width * sliderTitleText->scale),
                                (int)(sliderTitleBox->currentHeight * sliderTitleBox->scale));
    }
    ImageMod* style = world->currentStyle;
    // Remixing needs a photo and a style with at least one variation variable, and is off in the
    // crop editor.
    remixButton->active = photo != nullptr && !cropMode && style != nullptr && style->getVariationVariables().numThings > 0;
    styleNameLabel->setLabel(cropMode ? GrowString("Crop") : (style ? style->displayName : GrowString("")));
    styleNameLabel->updateBounds();
}

void MainInterfacePage::resize(int w, int h) {
    WorldObjectPage::resize(w, h);
    previewAreaWidth = positioner->pictureAreaWidth;
    previewAreaHeight = positioner->pictureAreaHeight;
    // The photo already held is set again once the preview area has its new size.
    setPhoto(photo, false);
    for (int i = 0; i < 4; i++) {
        // Upright lines take the full window height and flat ones the full width; their thickness
        // is kept. layoutCropOverlay reads the window size back from these lines to size the
        // shades, so they must be resized with the window.
        ExpandableSprite* line = cropLines[i];
        if (i < 2)
            line->setSize((int)(line->currentWidth * line->scale), h);
        else
            line->setSize(w, (int)(line->currentHeight * line->scale));
    }
}

void MainInterfacePage::draw2D() {
    drawPreview();
    // The end of a slide is noted while drawing and acted on in the next update that finds the
    // positioner idle.
    transitionDone = positioner->finished;
    WorldObjectPage::draw2D();
}

// Works in stages, each able to end the update: an open menu stops everything, a running slide
// stops input, and the crop editor takes the touch for itself. The ordinary controls are reached
// only when none of these applies.
void MainInterfacePage::update(float dt) {
    if (positioner->menuOpen) return;
    frameStep = dt;
    WorldObjectPage::update(dt);
    // Comes before the busy test, so a finished bubble picture is collected during a slide too.
    takeTinyResult();
    if (positioner->isBusy()) return;

    InputTracker* in = world->input;
    const bool down = wentDown(in);
    if (down) {
        touchDownX = in->value(touch1X);
        touchDownY = in->value(touch1Y);
    }
    if (transitionDone) {
        transitionDone = false;
        if (pendingAction == kActionLeavingCropEditor) pendingAction = kActionNone;
        // The crop editor opens here, after the slide that takes the bars away has ended, and not
        // when it was asked for.
        if (pendingAction == kActionEnterCropEditor) {
            pendingAction = kActionNone;
            enterCropEditor();
        }
    }
    if (cropMode) {
        if (cropDoneButton->clicked) {
            leaveCropEditor();
            return;
        }
        // A touch held on the done button must not move the crop edges. The flag tells dragCrop
        // whether this is the first update of the touch, when it picks the edges.
        if (!cropDoneButton->down && in->value(touch1Down) > 0) dragCrop(down);
        return;
    }
    updateControls();
}

void MainInterfacePage::remix() {
    ImageMod* style = world->currentStyle;
    if (style == nullptr) return;
    GrowArray<ImageModVariable*> vars = style->getVariationVariables();
    for (int i = 0; i < vars.numThings; i++) {
        ImageModVariable* v = vars.theArray[i];
        // The draw covers -4999.99 to 5000 in steps of 0.01 before clamping: a remainder of 250000
        // gives 5000 - 2500 = 2500. Variables without hard limits keep the drawn value.
        v->value = clampToLimits(*v, 5000.0f + (float)(std::rand() % 1000000) * -0.01f);
    }
    vars.freeArray();
    // Called once, after all the values are in place and before the preview is requested. The
    // slider drag leaves this call out on purpose.
    style->variablesChanged();
    requestPreview();
}

// One chain of conditions, so at most one control acts per update, and the earlier branch wins. A
// swipe is considered only if none did. The bubble is hidden and a slider release handled after
// the chain, whichever branch ran.
void MainInterfacePage::updateControls() {
    InputTracker* in = world->input;
    const float cs = world->contentScale;
    bool fired = true;
    if (remixButton->active && remixButton->pressCountdown == 1) {
        remix();
    } else if (slider->dragging) {
        // The full render is stopped before the amount changes, so it does not go on with a value
        // the drag is replacing.
        cancelFullRender();
        previewTag = -1;
        sliderTitleBox->active = true;
        sliderTitleText->active = true;
        if (ImageModVariable* amount = amountOf(world->sliderTarget)) {
            // Only the value changes: variablesChanged would make a Dynamics part follow its
            // Radius in this preview alone, unlike every other copy of the document.
            amount->value = clampToLimits(*amount, amount->sliderMin + slider->value * (amount->sliderMax - amount->sliderMin));
        }
        // During a drag the preview is rendered directly on each update; requestPreview waits for
        // the release at the end of this method.
        renderPreview();
        tinyBackground->active = true;
        tinySprite->active = true;
        placeBubble();
    } else if (stylesButton->clicked) {
        cancelFullRender();
        previewTag = -1;
        world->importSharedFiles(FilterPreviewPage::kModeStyles);
        stylesButton->currentFrame = 0;
    } else if (bordersButton->clicked) {
        world->importSharedFiles(FilterPreviewPage::kModeBorders);
        bordersButton->currentFrame = 0;
    } else if (photoButton->clicked) {
        GrowArray<GrowString> choices;
        choices.push(GrowString("Load From Library"));
        choices.push(GrowString("Take Photo"));
        systemFunctions().showActionSheet(world, GrowString("MainInterfacePhotoChoice"),
                                          GrowString("Take a new photo or choose one from your library?"), choices);
    } else if (sliderChoiceButton->clicked) {
        GrowArray<ImageMod*> targets;
        world->amountSubMods(targets);
        GrowArray<GrowString> choices;
        for (int i = 0; i < targets.numThings; i++) {
            GrowString name = targetName(targets.theArray[i]);
            // The current target's entry carries a mark after its name, so its text differs from
            // what targetName returns. Code that matches the answer by text has to allow for that.
            if (targets.theArray[i] == world->sliderTarget) name.append(" \xE2\x9C\x93");
            choices.push(name);
        }
        GrowString title("The following adjustments are available for the style ");
        if (world->currentStyle) title.append(world->currentStyle->displayName);
        title.append(":");
        systemFunctions().showActionSheet(world, GrowString("MainInterfaceSliderChoice"), title, choices);
    } else if (libraryButton->clicked) {
        // Counted before the picker opens, so this counts the times it was opened, not the
        // pictures chosen. The camera branch does the same.
        incrementUserDefault("statLibraryPhotos");
        systemFunctions().pickImage(world, 0);
    } else if (cameraButton->clicked) {
        incrementUserDefault("statCameraPhotos");
        systemFunctions().pickImage(world, 1);
    } else if (menuButton->clicked) {
        world->transitionState =
            positioner->menuOpen ? PVWorldManager::kTransitionCloseMenu : PVWorldManager::kTransitionOpenMenu;
    } else {
        fired = false;
    }
    if (!fired && positioner->swipeReady && in->value(touch1Down) > 0) {
        float y = in->value(touch1Y);
        float barBottom = topBar->y + (int)(topBar->currentHeight * topBar->scale);
        // Swipes count only between the top bar and the slider, so that touches on the bars do not
        // change the style. More than 50 pixels to the left of lastTouchX steps by 1, more than 50
        // to the right by -1; exactly 50 does nothing.
        if (y < slider->y && y > barBottom) {
            float dx = in->value(touch1X) - in->value(lastTouchX);
            if (dx < -50)
                world->cycleStyle(1);
            else if (dx > 50)
                world->cycleStyle(-1);
        }
    }
    (void)cs;
    if (!slider->dragging) {
        tinySprite->active = false;
        tinyBackground->active = false;
        sliderTitleText->active = false;
        sliderTitleBox->active = false;
    }
    if (slider->released) requestPreview();
}

void MainInterfacePage::placeBubble() {
    const float cs = world->contentScale;
    Sprite* k = slider->knob;
    Sprite* bg = tinyBackground;
    // Centred over the knob; near either end of a slider as wide as the screen the bubble and its
    // title would reach past the screen's edge, so they stop at it.
    const float screenW = (float)world->screenWidth;
    // On a screen 640 wide, a bubble 200 wide wanted at 500 is moved to 440, and one wanted at -30
    // is moved to 0.
    auto keepOnScreen = [screenW](float x, float w) { return x + w > screenW ? screenW - w : (x < 0 ? 0 : x); };
    bg->x = keepOnScreen(k->x + k->width * k->scale * 0.5f - bg->width * bg->scale * 0.5f, bg->width * bg->scale);
    // The bubble stands above the slider and overlaps its top by 8 * cs.
    bg->y = slider->y - bg->height * bg->scale + (int)(8 * cs);
    bg->z = 0;
    tinySprite->x = bg->x + (int)(20 * cs);
    tinySprite->y = bg->y + (int)(20 * cs);
    const int boxW = (int)(sliderTitleBox->currentWidth * sliderTitleBox->scale);
    const int boxH = (int)(sliderTitleBox->currentHeight * sliderTitleBox->scale);
    // The title is centred on the bubble, not the knob, and then kept on screen by itself, since
    // its width follows the text and may exceed the bubble's.
    sliderTitleBox->x = (int)keepOnScreen((float)(int)(bg->x + bg->width * bg->scale * 0.5f - boxW * 0.5f), (float)boxW);
    sliderTitleBox->y = (int)(bg->y - boxH + (int)(24 * cs));
    sliderTitleText->x = sliderTitleBox->x + 18 * cs;
    sliderTitleText->y = sliderTitleBox->y + (boxH - sliderTitleText->height * sliderTitleText->scale) * 0.5f;
}

void MainInterfacePage::enterCropEditor() {
    // Set first, because syncSliderToTarget reads it to show "Crop" and to switch the remix button
    // off.
    cropMode = true;
    showActivityIndicator();
    setThumbMaster(false);
    hideIndicatorLater();
    syncSliderToTarget();
    requestPreview();
    positioner->layout();
    // This switches on the aspect guides too, needed or not. layoutCropOverlay has to follow: it
    // turns them off again unless the border calls for them, and it measures the picture that
    // positioner->layout has just placed.
    for (int i = 0; i < cropWidgets.numThings; i++) cropWidgets.theArray[i]->active = true;
    for (WorldObject* o : std::initializer_list<WorldObject*>{remixButton, stylesButton, bordersButton, sliderChoiceButton,
                                                              photoButton, menuButton, slider, bottomBar})
        o->active = false;
    layoutCropOverlay();
}

void MainInterfacePage::leaveCropEditor() {
    cropMode = false;
    for (int i = 0; i < cropWidgets.numThings; i++) cropWidgets.theArray[i]->active = false;
    for (WorldObject* o : std::initializer_list<WorldObject*>{remixButton, stylesButton, bordersButton, sliderChoiceButton,
                                                              photoButton, menuButton, slider, bottomBar})
        o->active = true;
    showActivityIndicator();
    setThumbMaster(true);
    hideIndicatorLater();
    // Must come after the loop above, which activates the remix button unconditionally; this call
    // hides it again for a style without variation variables.
    syncSliderToTarget();
    requestPreview();
    // The layout ends any running slide, so it has to come before startTransition or it would cut
    // short the slide begun below.
    positioner->layout();
    pendingAction = kActionLeavingCropEditor;
    positioner->startTransition(MainInterfacePositioner::kSlideBarsIn, 0.23f);
}

// The first update of a touch only chooses the edges and remembers the crop; later updates move
// the chosen edges. The crop fields are insets from the picture's four sides, as fractions of its
// width or height.
void MainInterfacePage::dragCrop(bool wentDownNow) {
    InputTracker* in = world->input;
    const float tx = in->value(touch1X), ty = in->value(touch1Y);
    if (wentDownNow) {
        for (bool& g : grabbedEdges) g = false;
        cropAtDragStart = crop;
        const float positions[4] = {(float)cropLines[0]->x, (float)cropLines[1]->x, (float)cropLines[2]->y,
                                    (float)cropLines[3]->y};
        int best = 0, bestD = 0;
        for (int i = 0; i < 4; i++) {
            float t = i < 2 ? tx : ty;
            float diff = t - positions[i] + 2;
            int d = (int)(diff < 0 ? -diff : diff);
            // Every line within 64 pixels is grabbed, so a touch near a corner takes two edges.
            // The nearest line is added afterwards whatever its distance, so a touch always holds
            // at least one.
            if (d <= 64) grabbedEdges[i] = true;
            if (i == 0 || d < bestD) {
                best = i;
                bestD = d;
            }
        }
        grabbedEdges[best] = true;
        // A touch well inside takes all four edges and so moves the whole rectangle. The left line
        // is drawn 4 pixels outside the rectangle, so 67 and 63 leave the same margin on both
        // sides: for a rectangle from 104 to 500 the line is at 100 and the zone lies between 167
        // and 437.
        if (tx > positions[0] + 67 && tx < positions[1] - 63 && ty > positions[2] + 67 && ty < positions[3] - 63)
            for (bool& g : grabbedEdges) g = true;
        return;
    }
    const int dx = (int)(in->value(touch1X) - in->value(lastTouchX));
    const int dy = (int)(in->value(touch1Y) - in->value(lastTouchY));
    const float W = previewSprite->width * previewSprite->scale;
    const float H = previewSprite->height * previewSprite->scale;
    // Without a visible picture the divisions below would have a zero divisor.
    if (W <= 0 || H <= 0) return;
    // Pixels become fractions of the shown picture: 64 pixels across a picture 640 wide are 0.1.
    // They are added to the crop saved at the start of the drag, not to the current one, so
    // rounding does not build up.
    float fx = dx / W, fy = dy / H;
    if (grabbedEdges[0] && grabbedEdges[1] && grabbedEdges[2] && grabbedEdges[3]) {
        // The whole rectangle moves: it stops at the picture's edges and keeps its size (clamping
        // each edge on its own would shrink it against an edge).
        const CropFractions& s = cropAtDragStart;
        // With insets of 0.1 left and 0.2 right, fx may run from -0.1 to 0.2. At 0.2 the insets
        // become 0.3 and 0, and the width stays 0.7.
        fx = fx < -s.left ? -s.left : (fx > s.right ? s.right : fx);
        fy = fy < -s.top ? -s.top : (fy > s.bottom ? s.bottom : fy);
    }
    if (grabbedEdges[0]) crop.left = cropAtDragStart.left + fx;
    // The right and bottom insets shrink when the finger moves right or down, hence the minus
    // sign.
    if (grabbedEdges[1]) crop.right = cropAtDragStart.right - fx;
    if (grabbedEdges[2]) crop.top = cropAtDragStart.top + fy;
    if (grabbedEdges[3]) crop.bottom = cropAtDragStart.bottom - fy;
    // Keeps the left and right edges at least 30 pixels apart. On a picture 600 wide m is 0.05, so
    // with a right inset of 0.3 the left one stops at 0.65.
    const float m = 30 / W;
    auto limit = [m](float& f, float opposite) {
        if (f < 0)
            f = 0;
        else if (f > (1 - m) - opposite)
            f = (1 - m) - opposite;
    };
    limit(crop.left, crop.right);
    limit(crop.right, crop.left);
    limit(crop.top, crop.bottom);
    limit(crop.bottom, crop.top);
    layoutCropOverlay();
}

void MainInterfacePage::layoutCropOverlay() {
    const int x0 = (int)previewSprite->x, x1 = (int)(previewSprite->x + previewSprite->width * previewSprite->scale);
    const int y0 = (int)previewSprite->y, y1 = (int)(previewSprite->y + previewSprite->height * previewSprite->scale);
    const int W = x1 - x0, H = y1 - y0;
    // For a picture from 20 to 620, insets of 0.1 left and 0.2 right give L = 80 and R = 500.
    const int L = (int)(x0 + W * crop.left), R = (int)(x1 - W * crop.right);
    const int T = (int)(y0 + H * crop.top), B = (int)(y1 - H * crop.bottom);
    ExpandableSprite *left = cropLines[0], *right = cropLines[1], *top = cropLines[2], *bottom = cropLines[3];
    // The lines lie just outside the rectangle: the left and top ones end where it begins, the
    // right and bottom ones start where it ends. dragCrop reads its edge positions from these
    // sprites.
    left->x = L - 4;
    left->y = 0;
    right->x = R;
    right->y = 0;
    top->x = 0;
    top->y = T - 4;
    bottom->x = 0;
    bottom->y = B;
    auto shownW = [](ExpandableSprite* s) { return (float)(int)(s->currentWidth * s->scale); };
    auto shownH = [](ExpandableSprite* s) { return (float)(int)(s->currentHeight * s->scale); };
    auto put = [](Sprite* s, float x, float y, float w, float h) {
        s->x = x;
        s->y = y;
        // A line beyond the window's edge would give a negative size; it becomes 0 and the shade
        // vanishes.
        s->setSize(w < 0 ? 0 : w, h < 0 ? 0 : h);
    };
    // The top and bottom shades span the window's width and the side ones fill just the strip
    // between them, so no two overlap and darken a place twice.
    put(cropShades[0], 0, 0, shownW(top), (float)top->y);
    put(cropShades[1], 0, (float)bottom->y, shownW(bottom), shownH(left) - bottom->y);
    put(cropShades[2], 0, (float)top->y, (float)left->x, (float)(bottom->y - top->y));
    put(cropShades[3], (float)right->x, (float)top->y, shownW(top) - right->x, (float)(bottom->y - top->y));

    // Hidden first, so the early return and an exact aspect match leave no old guides on screen.
    aspectGuides[0]->active = aspectGuides[1]->active = false;
    ImageModBorder* border = world->effectiveBorder();
    const int w = R - L, h = B - T;
    if (border == nullptr || w <= 0 || h <= 0) return;
    const float a = (float)w / (float)h;
    const float r = border->getInnerAspect(a);
    if (r < a) {
        // The border shows a narrower shape than the crop, so the surplus is split between left
        // and right. A 400 x 200 crop has a = 2; with r = 1.5 the inner width is 300 and each band
        // 50 wide.
        float band = (float)((w - (int)(h * r)) * 0.5);
        aspectGuides[0]->active = aspectGuides[1]->active = true;
        put(aspectGuides[0], (float)L, (float)T, band, (float)h);
        put(aspectGuides[1], R - band, (float)T, band, (float)h);
    } else if (r > a) {
        // The border shows a wider shape, so the bands go to the top and bottom: a 200 x 200 crop
        // with r = 2 keeps a height of 100 and gets two bands 50 high.
        float band = (float)((h - (int)(w / r)) * 0.5);
        aspectGuides[0]->active = aspectGuides[1]->active = true;
        put(aspectGuides[0], (float)L, (float)T, (float)w, band);
        put(aspectGuides[1], (float)L, B - band, (float)w, band);
    }
}
