/*
 * Dialogs wait in a queue held by each helper, and answering the front one brings up the next.
 * Action-sheet answers and picked photos reach their world manager in two steps: the data is
 * stored in a program-wide list under a lock, then a task without any data runs on the main thread
 * and takes the front entry. An entry must therefore be stored before its task is queued, and
 * entries must not vanish from the middle of a list. The activity indicator follows the same
 * pattern with its own lock, except that a show on the main thread can apply its change directly.
 */
#include "services/SystemFunctionsHelper.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "services/PlatformFiles.h"
#include "base/NeverDestroyed.h"
#include "base/ThreadObject.h"
#include "scene/WorldManager.h"

namespace {

// An action-sheet answer waiting out its delay before it reaches the world manager.
struct PendingAnswer {
    // Set to null when the world manager is forgotten; the entry itself stays, so its task still
    // finds something to take.
    WorldManager* wm = nullptr;
    GrowString key;
    int index = 0;
    GrowString text;
};

// A picked photo on its way to the main thread.
struct PendingPhoto {
    WorldManager* wm = nullptr;
    // Owned by the entry until delivery, which hands it to imageLoaded or deletes it.
    FlexImage<unsigned char>* photo = nullptr;
};

// Both lists are program-wide, so an answer or photo still reaches its world manager when a test
// swaps the installed helper in between.
std::mutex pendingMutex;
GrowArray<PendingAnswer*> pendingAnswers;  // guarded by pendingMutex, front first
GrowArray<PendingPhoto> pendingPhotos;     // guarded by pendingMutex, front first

// The activity indicator: the count and the view changes still to be applied on the main thread,
// both guarded by spinnerLock.
constinit NeverDestroyed<LXThreadLockIOS> spinnerLockStorage;
int indicatorCount = 0;
// 1 for a start and 0 for a stop, oldest first.
GrowArray<int> indicatorChanges;
bool indicatorSpinning = false;  // main thread
bool inlineIndicatorChange = false;  // main thread: a show on the main thread is being applied

SystemFunctionsHelper* installedHelper = nullptr;
// Shared by all helpers, so ids stay unique when the installed one is swapped. Starting at 1
// leaves 0 free for the headless backend's "nothing pending".
int nextDialogId = 1;

// The thread static initialisation runs on: the program's main thread.
const std::thread::id mainThreadId = std::this_thread::get_id();

// The list must not be empty, and the caller holds whatever lock guards it. Later elements move
// down one place: from 7, 8, 9 it returns 7 and leaves 8, 9. For lists of pointers, ownership
// passes to the caller.
template <class T>
T takeFront(GrowArray<T>& list) {
    T front = list.theArray[0];
    for (int i = 1; i < list.numThings; i++) list.theArray[i - 1] = list.theArray[i];
    list.numThings--;
    return front;
}

// The helper is looked up when the task runs, not when it was queued, so the task never holds a
// pointer to a helper that has since been replaced.
void deliverDialogChoiceTask() { systemFunctions().deliverNextActionSheetAnswer(); }

// The worker between an action-sheet tap and its answer: the sheet is gone before the application
// hears of the choice.
void delayDialogChoice() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The task takes the oldest answer whichever worker queued it, so answers keep the order of
    // the taps even if two workers wake in the opposite order.
    runThreadObjectOnMainThread(new ThreadObject(deliverDialogChoiceTask, nullptr, nullptr, -1));
}

void deliverPickedImageTask() { systemFunctions().deliverNextPickedImage(); }
void applyIndicatorTask() { systemFunctions().applyActivityIndicatorChange(); }

}  // namespace

constinit LXThreadLock& spinnerLock = spinnerLockStorage.object;

// With choices "A" and "B", index 2 gives "B" and index 3 gives an empty string. A plain alert
// gives "OK" for any index.
GrowString dialogButtonTitle(const DialogRequest& request, int index) {
    if (index == 0) return request.kind == kDialogAlert ? GrowString("OK") : GrowString("Cancel");
    if (request.kind == kDialogTextPrompt) return index == 1 ? GrowString("OK") : GrowString();
    if (request.kind == kDialogAlert) return GrowString("OK");
    if (index >= 1 && index <= request.choices.numThings) return request.choices.theArray[index - 1];
    return GrowString();
}

SystemFunctionsHelper::SystemFunctionsHelper() = default;

SystemFunctionsHelper::~SystemFunctionsHelper() {
    // Dialogs still queued are dropped without an answer.
    for (int i = 0; i < queue.numThings; i++) delete queue.theArray[i];
    // Another helper may have been installed meanwhile, and that one must stay installed.
    if (installedHelper == this) installedHelper = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Dialogs

void SystemFunctionsHelper::enqueue(int kind, WorldManager* wm, const GrowString& key,
                                    const GrowString& title, const GrowString& message,
                                    const GrowArray<GrowString>& choices) {
    // Allocated on its own, so the reference given to presentDialog stays valid while the queue
    // grows or shifts. The queue owns it until it is answered, forgotten or the helper is
    // destroyed.
    DialogRequest* request = new DialogRequest;
    request->id = nextDialogId++;
    request->kind = kind;
    request->wm = wm;
    request->key = key;
    request->title = title;
    request->message = message;
    request->choices = choices;
    queue.push(request);
    presentFront();
}

void SystemFunctionsHelper::presentFront() {
    if (queue.numThings == 0 || frontPresented) return;
    // Set before the backend is called, because answerDialog refuses answers while this is false
    // and a backend may answer from inside presentDialog. In that case the request is already
    // deleted when answerDialog returns.
    frontPresented = true;
    presentedDialogs++;
    presentDialog(*queue.theArray[0]);
}

void SystemFunctionsHelper::showActionSheet(WorldManager* wm, const GrowString& key, const GrowString& title,
                                            const GrowArray<GrowString>& choices) {
    enqueue(kDialogActionSheet, wm, key, title, GrowString(), choices);
}

void SystemFunctionsHelper::showChoiceAlert(WorldManager* wm, const GrowString& key, const GrowString& title,
                                            const GrowString& message, const GrowArray<GrowString>& choices) {
    enqueue(kDialogChoiceAlert, wm, key, title, message, choices);
}

void SystemFunctionsHelper::showTextPrompt(WorldManager* wm, const GrowString& key, const GrowString& title,
                                           const GrowString& message) {
    enqueue(kDialogTextPrompt, wm, key, title, message, GrowArray<GrowString>());
}

void SystemFunctionsHelper::showAlert(const GrowString& title, const GrowString& message) {
    // Without a world manager, answerDialog skips the delivery and just moves on to the next
    // dialog.
    enqueue(kDialogAlert, nullptr, GrowString(), title, message, GrowArray<GrowString>());
}

bool SystemFunctionsHelper::answerDialog(int id, int index, const GrowString& text) {
    // The id check rejects a second report for a dialog already answered, which would otherwise
    // answer the next one in the queue.
    if (queue.numThings == 0 || !frontPresented || queue.theArray[0]->id != id) return false;
    DialogRequest* request = queue.theArray[0];
    int buttons = 0;  // the highest valid index
    switch (request->kind) {
    case kDialogActionSheet:
    case kDialogChoiceAlert: buttons = request->choices.numThings; break;
    case kDialogTextPrompt: buttons = 1; break;
    default: buttons = 0; index = 0; break;  // a plain alert has only "OK"
    }
    // A sheet with three choices accepts 0 to 3, a prompt 0 or 1. A refused index leaves the
    // dialog up, still waiting for an answer.
    if (index < 0 || index > buttons) return false;
    // The dialog leaves the queue before its answer is delivered, so a dialog requested from
    // inside dialogChoice can be presented at once instead of waiting behind an answered one.
    takeFront(queue);
    frontPresented = false;

    if (request->wm != nullptr) {
        if (request->kind == kDialogActionSheet) {
            PendingAnswer* answer = new PendingAnswer;
            answer->wm = request->wm;
            answer->key = request->key;
            answer->index = index;
            answer->text = dialogButtonTitle(*request, index);
            {
                std::lock_guard<std::mutex> hold(pendingMutex);
                // Stored before the worker starts, so the task it queues finds the answer.
                pendingAnswers.push(answer);
            }
            startThreadObject(new ThreadObject(delayDialogChoice, nullptr, nullptr, 0.5f));
        } else if (request->kind == kDialogChoiceAlert || request->kind == kDialogTextPrompt) {
            GrowString key = request->key;
            // A prompt passes on the typed text even for "Cancel", so the receiver has to look at
            // the index.
            GrowString answerText = request->kind == kDialogTextPrompt
                                        ? limitUtf8(text, kPlatformTextLimit)
                                        : dialogButtonTitle(*request, index);
            WorldManager* wm = request->wm;
            // The answer lives in local copies by now. Clearing the pointer turns the delete
            // further down into a no-op.
            delete request;
            request = nullptr;
            wm->dialogChoice(key, index, answerText);
        }
    }
    delete request;
    // Does nothing if dialogChoice already caused a dialog to be presented.
    presentFront();
    return true;
}

// Can be null while queuedDialogs is above 0: during dialogChoice the answered dialog is gone and
// the next may not be up yet.
const DialogRequest* SystemFunctionsHelper::currentDialog() const {
    return queue.numThings > 0 && frontPresented ? queue.theArray[0] : nullptr;
}

int SystemFunctionsHelper::queuedDialogs() const { return queue.numThings; }

void SystemFunctionsHelper::forgetWorldManager(WorldManager* wm) {
    if (wm == nullptr) return;
    // Dialogs still waiting are dropped; the one on screen stays up but answers nobody.
    int kept = 0;
    // Compacts the queue in place; kept never passes i, so no unread entry is overwritten. With a
    // shown dialog of wm, a waiting one of wm and one of another manager, the first and third
    // remain, the first with a null wm.
    for (int i = 0; i < queue.numThings; i++) {
        DialogRequest* request = queue.theArray[i];
        bool shown = i == 0 && frontPresented;
        if (request->wm == wm && !shown) {
            delete request;
            continue;
        }
        if (request->wm == wm) request->wm = nullptr;
        queue.theArray[kept++] = request;
    }
    queue.numThings = kept;
    // The front can be unpresented here when the call comes from inside dialogChoice.
    if (queue.numThings > 0 && !frontPresented) presentFront();

    // Entries are cleared, not removed, because each has a task coming for it. Removing one would
    // let its task take a later answer before that answer's delay is over.
    std::lock_guard<std::mutex> hold(pendingMutex);
    for (int i = 0; i < pendingAnswers.numThings; i++)
        if (pendingAnswers.theArray[i]->wm == wm) pendingAnswers.theArray[i]->wm = nullptr;
    for (int i = 0; i < pendingPhotos.numThings; i++)
        if (pendingPhotos.theArray[i].wm == wm) pendingPhotos.theArray[i].wm = nullptr;
}

void SystemFunctionsHelper::deliverNextActionSheetAnswer() {
    PendingAnswer* answer = nullptr;
    {
        std::lock_guard<std::mutex> hold(pendingMutex);
        if (pendingAnswers.numThings == 0) return;
        answer = takeFront(pendingAnswers);
    }
    // Called with pendingMutex released: the application may forget a world manager in response,
    // which locks the same mutex, and std::mutex must not be locked twice by one thread.
    if (answer->wm != nullptr) answer->wm->dialogChoice(answer->key, answer->index, answer->text);
    delete answer;
}

// ---------------------------------------------------------------------------------------------
// Photos and pages

void SystemFunctionsHelper::pickImage(WorldManager* wm, int source) {
    // Any source other than 1 opens the library picker.
    if (source == 1) {
        showAlert("Camera Not Available",
                  "This device does not include a camera. Please instead use the library button "
                  "to select an existing photo from your library.");
        return;
    }
    presentImagePicker(wm);
}

void SystemFunctionsHelper::deliverPickedImage(WorldManager* wm, FlexImage<unsigned char>* photo) {
    {
        std::lock_guard<std::mutex> hold(pendingMutex);
        PendingPhoto pending;
        pending.wm = wm;
        pending.photo = photo;
        pendingPhotos.push(pending);
    }
    runThreadObjectOnMainThread(new ThreadObject(deliverPickedImageTask, nullptr, nullptr, -1));
}

void SystemFunctionsHelper::deliverNextPickedImage() {
    PendingPhoto pending;
    {
        std::lock_guard<std::mutex> hold(pendingMutex);
        if (pendingPhotos.numThings == 0) return;
        pending = takeFront(pendingPhotos);
    }
    // Either branch ends this function's ownership of the photo; a forgotten manager's photo is
    // deleted here.
    if (pending.wm != nullptr)
        pending.wm->imageLoaded(pending.photo);
    else
        delete pending.photo;
}

void SystemFunctionsHelper::openWebView(WorldManager* wm, const GrowString& url) {
    GrowString address = limitUtf8(url, kPlatformTextLimit);
    // True means the application took the address, so no browser is started.
    if (wm != nullptr && wm->webLinkRequested(address)) return;
    if (!openExternalURL(address))
        showAlert(GrowString("Page Not Opened"),
                  GrowString::concat(GrowString("The page could not be opened: no web browser could be started. "
                                                "Install a web browser, or open this address in one:\n"),
                                     address));
}

// ---------------------------------------------------------------------------------------------
// Activity indicator

void showActivityIndicator() {
    bool applyNow = false;
    {
        LXThreadLockHolder hold(spinnerLock);
        indicatorCount++;
        // Only the step from 0 to 1 starts the indicator. A nested show (1 to 2) changes nothing,
        // and neither does one that makes up for an early hide (-1 to 0).
        if (indicatorCount == 1) {
            indicatorChanges.push(1);
            // On the main thread the work that follows usually blocks it (a save renders at full
            // size): the indicator is shown before that work starts, not after it. The queued task
            // then finds nothing left to apply.
            applyNow = std::this_thread::get_id() == mainThreadId;
            if (!applyNow) runThreadObjectOnMainThread(new ThreadObject(applyIndicatorTask, nullptr, nullptr, -1));
        }
    }
    if (applyNow) {
        // Earlier changes still queued go first, in their order.
        inlineIndicatorChange = true;
        // If a worker's stop is still queued, the list holds 0, 1 and the backend sees the stop,
        // then the start. The lock is released before each call because
        // applyActivityIndicatorChange takes it itself.
        while (true) {
            {
                LXThreadLockHolder hold(spinnerLock);
                if (indicatorChanges.numThings == 0) break;
            }
            systemFunctions().applyActivityIndicatorChange();
        }
        inlineIndicatorChange = false;
    }
}

bool activityIndicatorShownInline() { return inlineIndicatorChange; }

void hideActivityIndicator() {
    LXThreadLockHolder hold(spinnerLock);
    indicatorCount--;
    // With two shows outstanding, the first hide (2 to 1) does nothing and the second stops the
    // indicator. The stop goes through the queue even when called on the main thread.
    if (indicatorCount == 0) {
        indicatorChanges.push(0);
        runThreadObjectOnMainThread(new ThreadObject(applyIndicatorTask, nullptr, nullptr, -1));
    }
}

int activityIndicatorCount() {
    LXThreadLockHolder hold(spinnerLock);
    return indicatorCount;
}

bool activityIndicatorSpinning() { return indicatorSpinning; }

void SystemFunctionsHelper::applyActivityIndicatorChange() {
    int change;
    {
        LXThreadLockHolder hold(spinnerLock);
        // Normal for a task whose change was already applied by a show on the main thread.
        if (indicatorChanges.numThings == 0) return;
        change = takeFront(indicatorChanges);
    }
    bool spinning = change != 0;
    if (spinning == indicatorSpinning) return;
    // Updated before the backend is told, so activityIndicatorSpinning already gives the new state
    // inside the callback.
    indicatorSpinning = spinning;
    activityIndicatorChanged(spinning);
}

// ---------------------------------------------------------------------------------------------
// The installed helper

SystemFunctionsHelper& systemFunctions() {
    if (installedHelper != nullptr) return *installedHelper;
    // Created on first use and kept for good, so tasks that run late still find a helper.
    static HeadlessSystemFunctions* headless = new HeadlessSystemFunctions;  // never freed
    return *headless;
}

// Dialogs queued in the previous helper stay there and are not moved to the new one.
void setSystemFunctions(SystemFunctionsHelper* helper) { installedHelper = helper; }

// ---------------------------------------------------------------------------------------------
// Headless backend

void HeadlessSystemFunctions::presentDialog(const DialogRequest& request) {
    std::printf("[dialog] %s: %s\n", request.key.c_str(), request.title.c_str());
    if (request.message.length() > 0) std::printf("  %s\n", request.message.c_str());
    // Numbered from 1 to match the answer indices, where 0 is "Cancel".
    for (int i = 0; i < request.choices.numThings; i++)
        std::printf("  %i. %s\n", i + 1, request.choices.theArray[i].c_str());
    // One id is enough, since the base class presents a single dialog at a time.
    pendingId = request.id;
}

void HeadlessSystemFunctions::poll() {
    // Every dialog is answered "Cancel" (a plain alert "OK"), one per poll.
    if (pendingId == 0) return;
    int id = pendingId;
    // Cleared before answering, because answerDialog presents the next dialog within the call and
    // that sets pendingId again. With dialogs 1 and 2 queued, this poll answers 1 and leaves 2 for
    // the next poll.
    pendingId = 0;
    answerDialog(id, 0, GrowString());
}

bool HeadlessSystemFunctions::saveImageToLibrary(const FlexImage<unsigned char>& image,
                                                 const FlexImageMetadata* metadata) {
    std::printf("[save] no photo library without a desktop (%i x %i)\n", image.width, image.height);
    return false;
}

bool HeadlessSystemFunctions::openExternalURL(const GrowString& url) {
    std::printf("[open] %s\n", url.c_str());
    // Reporting failure makes openWebView show its "Page Not Opened" alert with the address.
    return false;
}
