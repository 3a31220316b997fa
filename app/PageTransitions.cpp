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

// The whole main page slides 480 x scale pixels to the left (kind 9) or back (kind 10), without a
// new layout.
void startMenuSlide(PVWorldManager& w, int kind) {
    if (MainInterfacePositioner* p = positionerOf(w)) p->startTransition(kind, 0.23f);
}

// The picture and the welcome panel slide out (kinds 2, 4) or in (3, 1) by a screen width, from a
// fresh layout.
void startPictureSlide(PVWorldManager& w, int kind) {
    if (MainInterfacePositioner* p = positionerOf(w)) {
        p->layout();
        p->startTransition(kind, 0.29f);
    }
}

// The slider and the bottom bar slide down out of sight (kind 12, without a new layout); the
// crop editor opens when the slide has ended.
void startCropSlide(PVWorldManager& w) {
    if (w.mainInterfacePage != nullptr) w.mainInterfacePage->pendingAction = 2;
    if (MainInterfacePositioner* p = positionerOf(w)) p->startTransition(12, 0.23f);
}

void setPages(GrowArray<WorldObjectPage*>& list, std::initializer_list<WorldObjectPage*> pages) {
    list.freeArray();
    for (WorldObjectPage* p : pages)
        if (p != nullptr) PVWorldManager::addPage(list, p);
}

void hideIndicator() { hideActivityIndicator(); }

}  // namespace

void PVWorldManager::postUpdate(float dt) {
    WorldObjectPage* mainPage = mainInterfacePage;
    WorldObjectPage* chooser = filterPreviewPage;
    WorldObjectPage* menu = mainMenuPage;
    switch (transitionState) {
    case 1:
    case 2:
    case 4:
        if (filterPreviewPage) filterPreviewPage->startSlideOut();
        transitionState = transitionState == 1 ? 13 : (transitionState == 2 ? 14 : 16);
        break;
    case 8:
        transitionState = 18;
        break;
    case 9:
        setPages(updateList, {menu, mainPage});
        setPages(drawList, {menu, mainPage});
        if (mainMenuPage) mainMenuPage->reset();
        startMenuSlide(*this, 9);
        transitionState = 21;
        break;
    case 10:
        setPages(updateList, {mainPage});
        setPages(drawList, {menu, mainPage});
        startMenuSlide(*this, 10);
        transitionState = 22;
        break;
    case 11:
        startPictureSlide(*this, 2);
        transitionState = 23;
        break;
    case 12:
        startPictureSlide(*this, 4);
        transitionState = 24;
        break;
    case 13:
        if (!chooserBusy(*this)) {
            setPages(drawList, {mainPage});
            setPages(updateList, {mainPage});
            transitionState = 0;
        }
        break;
    case 14:
        if (!chooserBusy(*this)) {
            setPages(drawList, {mainPage});
            setPages(updateList, {mainPage});
            startCropSlide(*this);
            transitionState = 0;
        }
        break;
    case 16:
        if (!chooserBusy(*this) && !mainPageBusy(*this)) {
            setPages(drawList, {mainPage});
            setPages(updateList, {mainPage});
            showActivityIndicator();
            refreshMainPage();
            startThreadObject(new ThreadObject(hideIndicator, nullptr, nullptr, 0.5f));
            transitionState = 17;
        }
        break;
    case 17:
        if (!mainPageBusy(*this)) transitionState = 0;
        break;
    case 18:
        if (!mainPageBusy(*this)) {
            if (filterPreviewPage) filterPreviewPage->relayout();
            setPages(updateList, {chooser});
            setPages(drawList, {mainPage, chooser});
            transitionState = 20;
        }
        break;
    case 20:
        if (!chooserBusy(*this)) transitionState = 0;
        break;
    case 21:
        if (!mainPageBusy(*this)) {
            // A layout during the slide (a photo arriving) ends it before the menu opened: the main
            // page covers the menu again, so the menu must not stay in the lists taking touches.
            if (!menuIsOpen(*this)) {
                setPages(drawList, {mainPage});
                setPages(updateList, {mainPage});
            }
            transitionState = 0;
        }
        break;
    case 22:
        if (!mainPageBusy(*this)) {
            setPages(drawList, {mainPage});
            setPages(updateList, {mainPage});
            transitionState = 0;
        }
        break;
    case 23:
    case 24:
        if (!mainPageBusy(*this)) {
            refreshMainPage();
            startPictureSlide(*this, transitionState == 23 ? 3 : 1);
            transitionState = 0;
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
    if (menuIsOpen(*this)) transitionState = 10;
}
