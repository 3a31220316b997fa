// Page updates and drawing. The transition machine that rearranges the page lists on requests in
// transitionState is built on top of these steps.
#include "app/MainMenuPage.h"
#include "app/PVWorldManager.h"

void PVWorldManager::postUpdate(float dt) {
    for (int i = 0; i < updateList.numThings; i++) updateList.theArray[i]->update(dt);
}

void PVWorldManager::postDraw2D() {
    for (int i = 0; i < drawList.numThings; i++) drawList.theArray[i]->draw2D();
}

void PVWorldManager::closeMenu() {
    bool menuShown = false;
    for (int i = 0; i < drawList.numThings; i++)
        if (drawList.theArray[i] == mainMenuPage) menuShown = true;
    if (menuShown) transitionState = 10;
}
