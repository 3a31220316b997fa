// The answers of the dialogs the application raises, each identified by its own key.
#include <cstdio>
#include <cstring>

#include "app/PVWorldManager.h"
#include "platform/threads/ProgramGlobals.h"

void PVWorldManager::dialogChoice(const GrowString& key, int index, const GrowString& text) {
    std::printf("chose %i from %s\n", index, key.c_str());
    const char* k = key.c_str();
    if (std::strcmp(k, "ConfirmDownloadChoice") == 0) {
        if (index == 1) downloadStyle(GrowString(pendingDownloadURL), false);
    } else if (std::strcmp(k, "MainMenuSaveStyleName") == 0) {
        if (index != 0) saveCurrentStyle(text);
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
    }
}
