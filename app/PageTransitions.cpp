// Page transitions and page drawing. Pages and actions only write a request into transitionState;
// once per frame, before the pages update, the machine below takes one step: it starts the
// chooser's slide or a slide of the main page, waits for them to end, and then changes which
// pages are drawn (drawList, first drawn underneath) and updated (updateList).
#include <initializer_list>

#include "app/FilterPreviewPage.h"
#include "app/MainInterfacePage.h"
#include "app/MainInterfacePositioner.h"
#include "app/MainMenuPage.h"
#include "app/PVWorldManager.h"
#include "services/SystemFunctionsHelper.h"
#include "base/ThreadObject.h"

// --- What the machine asks of the main page and its positioner. ---
namespace {

MainInterfacePositioner* positionerOf(PVWorldManager& w) {
    return w.mainInterfacePage != nullptr ? w.mainInterfacePage->positioner : nullptr;
}

bool mainPageBusy(PVWorldManager& w) { return w.mainInterfacePage != nullptr && w.mainInterfacePage->isBusy(); }

bool chooserBusy(PVWorldManager& w) { return w.filterPreviewPage != nullptr && w.filterPreviewPage->isBusy(); }

bool menuIsOpen(PVWorldManager& w) {
    MainInterfacePositioner* p = positionerOf(w);
    return p != nullptr && p->menuOpen;
}

// The whole main page slides 480 x scale pixels to the left (kSlideMenuOpen) or back
// (kSlideMenuClose), without a new layout.
void startMenuSlide(PVWorldManager& w, int kind) {
    if (MainInterfacePositioner* p = positionerOf(w)) p->startTransition(kind, 0.23f);
}

// The picture and the welcome panel slide out (kSlidePictureOutToLeft, kSlidePictureOutToRight) or
// in (kSlidePictureInFromRight, kSlidePictureInFromLeft) by a screen width, from a fresh layout.
void startPictureSlide(PVWorldManager& w, int kind) {
    if (MainInterfacePositioner* p = positionerOf(w)) {
        p->layout();
        p->startTransition(kind, 0.29f);
    }
}

// The slider and the bottom bar slide down out of sight (kSlideBarsOut, without a new layout); the
// crop editor opens when the slide has ended.
void startCropSlide(PVWorldManager& w) {
    if (w.mainInterfacePage != nullptr)
        w.mainInterfacePage->pendingAction = MainInterfacePage::kActionEnterCropEditor;
    if (MainInterfacePositioner* p = positionerOf(w))
        p->startTransition(MainInterfacePositioner::kSlideBarsOut, 0.23f);
}

void setPages(GrowArray<WorldObjectPage*>& list, std::initializer_list<WorldObjectPage*> pages) {
    list.freeArray();
    for (WorldObjectPage* p : pages)
        if (p != nullptr) PVWorldManager::addPage(list, p);
}

void hideIndicator() { hideActivityIndicator(); }

using Kind = MainInterfacePositioner::TransitionKind;

}  // namespace

void PVWorldManager::postUpdate(float dt) {
    WorldObjectPage* mainPage = mainInterfacePage;
    WorldObjectPage* chooser = filterPreviewPage;
    WorldObjectPage* menu = mainMenuPage;
    switch (transitionState) {
    case kTransitionCloseChooser:
    case kTransitionCropFromChooser:
    case kTransitionChooserChose:
        if (filterPreviewPage) filterPreviewPage->startSlideOut();
        transitionState = transitionState == kTransitionCloseChooser ? kTransitionChooserClosing
                          : transitionState == kTransitionCropFromChooser
                              ? kTransitionChooserClosingForCrop
                              : kTransitionChooserClosingForChoice;
        break;
    case kTransitionOpenChooser: transitionState = kTransitionChooserWaiting; break;
    case kTransitionOpenMenu:
        setPages(updateList, {menu, mainPage});
        setPages(drawList, {menu, mainPage});
        if (mainMenuPage) mainMenuPage->reset();
        startMenuSlide(*this, Kind::kSlideMenuOpen);
        transitionState = kTransitionMenuOpening;
        break;
    case kTransitionCloseMenu:
        setPages(updateList, {mainPage});
        setPages(drawList, {menu, mainPage});
        startMenuSlide(*this, Kind::kSlideMenuClose);
        transitionState = kTransitionMenuClosing;
        break;
    case kTransitionNextStyle:
        startPictureSlide(*this, Kind::kSlidePictureOutToLeft);
        transitionState = kTransitionNextStyleLeaving;
        break;
    case kTransitionPreviousStyle:
        startPictureSlide(*this, Kind::kSlidePictureOutToRight);
        transitionState = kTransitionPreviousStyleLeaving;
        break;
    case kTransitionChooserClosing:
        if (!chooserBusy(*this)) {
            setPages(drawList, {mainPage});
            setPages(updateList, {mainPage});
            transitionState = kTransitionIdle;
        }
        break;
    case kTransitionChooserClosingForCrop:
        if (!chooserBusy(*this)) {
            setPages(drawList, {mainPage});
            setPages(updateList, {mainPage});
            startCropSlide(*this);
            transitionState = kTransitionIdle;
        }
        break;
    case kTransitionChooserClosingForChoice:
        if (!chooserBusy(*this) && !mainPageBusy(*this)) {
            setPages(drawList, {mainPage});
            setPages(updateList, {mainPage});
            showActivityIndicator();
            refreshMainPage();
            startThreadObject(new ThreadObject(hideIndicator, nullptr, nullptr, 0.5f));
            transitionState = kTransitionChoiceSettling;
        }
        break;
    case kTransitionChoiceSettling:
        if (!mainPageBusy(*this)) transitionState = kTransitionIdle;
        break;
    case kTransitionChooserWaiting:
        if (!mainPageBusy(*this)) {
            if (filterPreviewPage) filterPreviewPage->relayout();
            setPages(updateList, {chooser});
            setPages(drawList, {mainPage, chooser});
            transitionState = kTransitionChooserOpening;
        }
        break;
    case kTransitionChooserOpening:
        if (!chooserBusy(*this)) transitionState = kTransitionIdle;
        break;
    case kTransitionMenuOpening:
        if (!mainPageBusy(*this)) {
            // A layout during the slide (a photo arriving) ends it before the menu opened: the main
            // page covers the menu again, so the menu must not stay in the lists taking touches.
            if (!menuIsOpen(*this)) {
                setPages(drawList, {mainPage});
                setPages(updateList, {mainPage});
            }
            transitionState = kTransitionIdle;
        }
        break;
    case kTransitionMenuClosing:
        if (!mainPageBusy(*this)) {
            setPages(drawList, {mainPage});
            setPages(updateList, {mainPage});
            transitionState = kTransitionIdle;
        }
        break;
    case kTransitionNextStyleLeaving:
    case kTransitionPreviousStyleLeaving:
        if (!mainPageBusy(*this)) {
            refreshMainPage();
            startPictureSlide(*this, transitionState == kTransitionNextStyleLeaving
                                         ? Kind::kSlidePictureInFromRight
                                         : Kind::kSlidePictureInFromLeft);
            transitionState = kTransitionIdle;
        }
        break;
    default:
        break;
    }

    for (int i = 0; i < updateList.numThings; i++) updateList.theArray[i]->update(dt);
}

void PVWorldManager::postDraw2D() {
    for (int i = 0; i < drawList.numThings; i++) drawList.theArray[i]->draw2D();
}

void PVWorldManager::closeMenu() {
    if (menuIsOpen(*this)) transitionState = kTransitionCloseMenu;
}
