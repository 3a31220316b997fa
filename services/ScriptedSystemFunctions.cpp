/*
 * Plays the platform's part without a screen: requests are recorded in lists, and replies come
 * from queues filled beforehand. presentDialog notes the request as shown, and poll or
 * answerCurrent passes a reply for it to answerDialog. Both clear shownId before that call,
 * because answering can present the next dialog from inside it. The queues are read through
 * positions that only move forward, so clearing the records does not disturb them.
 */
#include "services/ScriptedSystemFunctions.h"

#include <cstdio>
#include <cstring>

ScriptedSystemFunctions::ScriptedSystemFunctions() = default;

ScriptedSystemFunctions::~ScriptedSystemFunctions() {
    clearRecords();
    // Photos before nextPicked were delivered and belong to their receiver.
    for (int i = nextPicked; i < pickedImages.numThings; i++) delete pickedImages.theArray[i];
}

void ScriptedSystemFunctions::clearRecords() {
    dialogs.freeArray();
    pickRequests.freeArray();
    for (int i = 0; i < saves.numThings; i++) delete saves.theArray[i];
    for (int i = 0; i < saveMetadata.numThings; i++) delete saveMetadata.theArray[i];
    saves.freeArray();
    saveMetadata.freeArray();
    openedURLs.freeArray();
    indicatorChanges.freeArray();
    log.freeArray();
}

void ScriptedSystemFunctions::queueAnswer(int index, const char* text) {
    ScriptedAnswer answer;
    answer.index = index;
    answer.text = text;
    answers.push(answer);
}

void ScriptedSystemFunctions::queuePickedImage(FlexImage<unsigned char>* photo) {
    pickedImages.push(photo);
}

void ScriptedSystemFunctions::presentDialog(const DialogRequest& request) {
    dialogs.push(request);
    // A longer line is cut to 255 bytes; the whole texts remain in dialogs.
    char line[256];
    std::snprintf(line, sizeof line, "dialog %i key \"%s\" title \"%s\"", request.kind,
                  request.key.c_str(), request.title.c_str());
    log.push(GrowString(line));
    shownId = request.id;
    shownKind = request.kind;
}

bool ScriptedSystemFunctions::answerCurrent(int index, const char* text) {
    if (shownId == 0) return false;
    int id = shownId;
    // Clearing this after the call would wipe out a dialog that the answer itself brought up. A
    // refused answer restores the id, so the dialog stays up.
    shownId = 0;
    if (!answerDialog(id, index, GrowString(text))) {
        shownId = id;
        return false;
    }
    return true;
}

void ScriptedSystemFunctions::poll() {
    // Answering may show the next dialog at once; each takes its own answer.
    while (shownId != 0) {
        int id = shownId;
        if (shownKind == kDialogAlert) {
            shownId = 0;
            answerDialog(id, 0, GrowString());
            continue;
        }
        if (pendingAnswers() == 0) return;
        // A refused answer is used up all the same: the loop comes round with the same dialog and
        // tries the next one.
        ScriptedAnswer answer = answers.theArray[nextAnswer++];
        shownId = 0;
        if (!answerDialog(id, answer.index, answer.text)) shownId = id;  // an impossible answer
    }
}

void ScriptedSystemFunctions::presentImagePicker(WorldManager* wm) {
    pickRequests.push(0);
    log.push(GrowString("picker"));
    // nextPicked moves on before the delivery starts, so a picker opened during it gets the
    // following photo.
    if (nextPicked < pickedImages.numThings) deliverPickedImage(wm, pickedImages.theArray[nextPicked++]);
}

bool ScriptedSystemFunctions::saveImageToLibrary(const FlexImage<unsigned char>& image,
                                                 const FlexImageMetadata* metadata) {
    FlexImage<unsigned char>* copy = new FlexImage<unsigned char>(image.width, image.height,
                                                                  image.channels ? image.channels : 3);
    copyImage(*copy, image, true);
    saves.push(copy);
    // A null is stored too, which keeps saveMetadata index for index with saves.
    saveMetadata.push(metadata ? metadata->clone() : nullptr);
    log.push(GrowString("save"));
    return saveResult;
}

bool ScriptedSystemFunctions::openExternalURL(const GrowString& url) {
    openedURLs.push(url);
    log.push(GrowString::concat(GrowString("open "), url));
    return openResult;
}

void ScriptedSystemFunctions::activityIndicatorChanged(bool spinning) {
    indicatorChanges.push(spinning ? 1 : 0);
}

const DialogRequest* ScriptedSystemFunctions::lastDialog(const char* key) const {
    // Searches from the newest back. The result points into dialogs, so use it before that list
    // changes.
    for (int i = dialogs.numThings - 1; i >= 0; i--)
        if (std::strcmp(dialogs.theArray[i].key.c_str(), key) == 0) return &dialogs.theArray[i];
    return nullptr;
}

int ScriptedSystemFunctions::countTitled(const char* title) const {
    int n = 0;
    for (int i = 0; i < dialogs.numThings; i++)
        if (std::strcmp(dialogs.theArray[i].title.c_str(), title) == 0) n++;
    return n;
}
