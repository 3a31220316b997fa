// The answers of the dialogs the application raises, each identified by its own key. Index 0 is
// "Cancel" and does nothing for any key; an index outside a dialog's choices does nothing either.
#include <cstdio>
#include <cstring>

#include "app/FilterPreviewPage.h"
#include "app/MainInterfacePage.h"
#include "app/MainMenuPage.h"
#include "app/PVWorldManager.h"
#include "app/PhotoIntake.h"
#include "app/Sharing.h"
#include "services/SystemFunctionsHelper.h"
#include "services/UserDefaults.h"

namespace {

// The menu's save sizes, used while the menu page does not exist.
const int kSaveSizes[] = {kFullSize, 2000, 1600, 1200, 800};

}  // namespace

void PVWorldManager::dialogChoice(const GrowString& key, int index, const GrowString& text) {
    std::printf("chose %i from %s\n", index, key.c_str());
    const char* k = key.c_str();
    if (std::strcmp(k, "MainMenuSaveSizeChoice") == 0) {
        const int count = mainMenuPage ? mainMenuPage->saveSizes.numThings : 5;
        if (index < 1 || index > count) return;
        savePhotoAtSize(*this, mainMenuPage ? mainMenuPage->saveSizes.theArray[index - 1] : kSaveSizes[index - 1]);
    } else if (std::strcmp(k, "ConfirmDownloadChoice") == 0) {
        if (index == 1) downloadStyle(GrowString(pendingDownloadURL), false);
    } else if (std::strcmp(k, "MainInterfacePhotoChoice") == 0) {
        if (index == 1) {
            incrementUserDefault("statLibraryPhotos");
            systemFunctions().pickImage(this, 0);
        } else if (index == 2) {
            incrementUserDefault("statCameraPhotos");
            systemFunctions().pickImage(this, 1);
        }
    } else if (std::strcmp(k, "MainMenuSaveStyleName") == 0) {
        // An unacceptable name writes nothing, like a cancelled prompt.
        if (index != 0 && saveCurrentStyle(text)) closeMenu();
    } else if (std::strcmp(k, "PreviewPageRenameSavedStyle") == 0) {
        if (index != 0 && text.length() > 0) renameStyle(GrowString(renameOldName), GrowString(text));
    } else if (std::strcmp(k, "PreviewPageDeleteSavedStyleConfirmed") == 0) {
        if (index == 1) deleteStyle(pendingDeleteStyle, false);
    } else if (std::strcmp(k, "PreviewPageFilterOperation") == 0) {
        // heldStyle is cleared by every reload, so a sheet answered after one acts on nothing.
        if (index == 0 || heldStyle == nullptr) return;
        if (text.equals(deleteChoice))
            deleteStyle(heldStyle, true);
        else if (text.equals(renameChoice))
            renameStyle(GrowString(heldStyle->typeName), GrowString());
    } else if (std::strcmp(k, "MainInterfaceSliderChoice") == 0) {
        if (index == 0) return;
        // The same list, in the same order, that built the sheet; a style changed since leaves
        // fewer entries, and an index beyond them is ignored.
        GrowArray<ImageMod*> list;
        amountSubMods(list);
        std::printf("chose option %i of %i\n", index, list.numThings);
        if (index >= 1 && index <= list.numThings) {
            sliderTarget = list.theArray[index - 1];
            if (mainInterfacePage) mainInterfacePage->syncSliderToTarget();
        }
        list.freeArray();
    } else if (std::strcmp(k, "MainMenuFollowTypeChoice") == 0) {
        followChoice(*this, index);
    } else if (std::strcmp(k, "MainMenuShareTypeChoice") == 0) {
        shareChoice(*this, index);
    }
}
