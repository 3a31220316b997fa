// SystemFunctionsHelper: the one interface through which the application asks the platform for
// anything: dialogs (alerts, action sheets, choice alerts, text prompts), the photo picker, the
// photo-library save, web pages and outside links, the activity indicator. The folders, file
// helpers, user defaults and style downloads that every backend shares live beside it
// (PlatformFiles.h, UserDefaults.h, StyleDownload.h).
//
// The base class owns the behaviour every backend shares: the dialog queue (one dialog shown at a
// time, each request carrying its own key, so an answer can never reach another dialog's action),
// the delivery of answers to WorldManager::dialogChoice on the main thread (action-sheet answers
// at least 0.05 s after the tap, through a worker and the main-thread queue; choice-alert and
// prompt answers at once), and the counted activity indicator. A backend only shows things: it
// implements the virtual "present" operations and reports the user's answer with answerDialog.
//
// Backends: HeadlessSystemFunctions (the default: prints dialogs and answers "Cancel"),
// ScriptedSystemFunctions (tests: records everything, answers from a queue) and the desktop shell's
// own implementation. Everything except the activity indicator is called on the main thread.
#pragma once

#include "engine/FlexImage.h"
#include "engine/GrowArray.h"
#include "engine/GrowString.h"
#include "base/LXThreadLock.h"
#include "services/PlatformFiles.h"

class WorldManager;

enum : int {
    kDialogActionSheet = 0,  // a list of choices plus "Cancel"; answer index 0 Cancel, 1..n
    kDialogChoiceAlert = 1,  // a message with buttons; "Cancel" is 0, the choices 1..n
    kDialogTextPrompt = 2,   // a message with a text field; 0 "Cancel", 1 "OK", text typed
    kDialogAlert = 3,        // a message with the single button "OK"; nothing is reported back
};

// One dialog as the application asked for it.
struct DialogRequest {
    int id = 0;                     // unique in the process, from 1 up
    int kind = kDialogAlert;
    WorldManager* wm = nullptr;     // who gets the answer; null for plain alerts and once forgotten
    GrowString key;                 // handed back with the answer ("" for plain alerts)
    GrowString title;
    GrowString message;             // "" shows no message line
    GrowArray<GrowString> choices;  // the caller's choices, in order, without "Cancel" and "OK"
};

// A button title for an answer index of the dialog: "Cancel" for 0, "OK" for a prompt's 1, else
// the choice (empty when the index is out of range).
GrowString dialogButtonTitle(const DialogRequest& request, int index);

class SystemFunctionsHelper {
public:
    SystemFunctionsHelper();
    virtual ~SystemFunctionsHelper();
    SystemFunctionsHelper(const SystemFunctionsHelper&) = delete;
    SystemFunctionsHelper& operator=(const SystemFunctionsHelper&) = delete;

    // --- Dialogs (main thread). Each call queues one request; the first queued one is shown. ---
    void showActionSheet(WorldManager* wm, const GrowString& key, const GrowString& title,
                         const GrowArray<GrowString>& choices);
    void showChoiceAlert(WorldManager* wm, const GrowString& key, const GrowString& title,
                         const GrowString& message, const GrowArray<GrowString>& choices);
    void showTextPrompt(WorldManager* wm, const GrowString& key, const GrowString& title,
                        const GrowString& message);
    void showAlert(const GrowString& title, const GrowString& message);

    // The backend reports the user's answer to the dialog being shown (id of presentDialog's
    // request): index 0 Cancel (also for closing the dialog), 1..n as in the kind table above; text
    // is the typed text of a prompt, else ignored (the button title is taken). Unknown ids and
    // indices outside the dialog's buttons are ignored (false). Then the next queued dialog is
    // shown.
    bool answerDialog(int id, int index, const GrowString& text);
    // The dialog being shown, or null.
    const DialogRequest* currentDialog() const;
    int queuedDialogs() const;  // the shown one included
    // While true the interface should ignore touches (a dialog is up).
    bool dialogOpen() const { return queuedDialogs() > 0; }

    // Drops every queued dialog and every undelivered answer addressed to wm (its destructor calls
    // this), so no answer ever reaches a deleted world manager.
    void forgetWorldManager(WorldManager* wm);

    // --- Photos (main thread). ---
    // source 0: the library (a file chooser); 1: the camera, which a desktop lacks: the alert
    // "Camera Not Available". A picked photo reaches wm->imageLoaded on the main thread, upright,
    // 3 channels, with its metadata attached (the receiver owns it).
    void pickImage(WorldManager* wm, int source);
    // Saves a copy of the picture (3 or 4 channels) with the photo's metadata (may be null) to the
    // user's photo folder. False when it failed; the caller tells the user.
    virtual bool saveImageToLibrary(const FlexImage<unsigned char>& image,
                                    const FlexImageMetadata* metadata) = 0;

    // --- Web pages and links (main thread). ---
    // Offers the address to wm->webLinkRequested first (when wm is set); unless the application
    // took it, opens it in the user's browser.
    void openWebView(WorldManager* wm, const GrowString& url);
    // Opens an address outside the program (browser, mail, file viewer). False when it could not
    // be handed over.
    virtual bool openExternalURL(const GrowString& url) = 0;
    // A cheap connection test made before a web page opens.
    virtual bool isNetworkReachable() = 0;

    // --- Frame hook (main thread): the shell calls it once per frame before draining the
    // main-thread queue; backends poll their child processes or scripts here. ---
    virtual void poll() {}

    // How many dialogs were shown so far (for tests).
    int presentedDialogs = 0;

protected:
    // Shows the request (main thread). It stays up until answerDialog(request.id, ...) is called,
    // possibly from a later poll(). A plain alert is answered like any other dialog (any index).
    virtual void presentDialog(const DialogRequest& request) = 0;
    // Shows the library picker for wm (main thread); the backend delivers the photo with
    // deliverPickedImage, or nothing when the user cancels.
    virtual void presentImagePicker(WorldManager* wm) = 0;
    // The indicator starts (true) or stops (false) spinning (main thread).
    virtual void activityIndicatorChanged(bool spinning) {}

public:
    // Queues the photo for wm->imageLoaded on the main thread (callable from any thread; the photo
    // then belongs to the receiver, or is deleted when wm is forgotten first).
    void deliverPickedImage(WorldManager* wm, FlexImage<unsigned char>* photo);

    // Internal steps of the delivery, run by the main-thread tasks the base class queues.
    void deliverNextActionSheetAnswer();
    void deliverNextPickedImage();
    void applyActivityIndicatorChange();

private:
    // Queues a dialog of that kind (a new request with the next id) and presents it when it is the front.
    void enqueue(int kind, WorldManager* wm, const GrowString& key, const GrowString& title,
                 const GrowString& message, const GrowArray<GrowString>& choices);
    void presentFront();
    GrowArray<DialogRequest*> queue;  // front first; owned
    bool frontPresented = false;
};

// The program-wide helper. Until setSystemFunctions names another one, a HeadlessSystemFunctions.
SystemFunctionsHelper& systemFunctions();
// Installs helper (not owned; it must outlive its use); null restores the headless one.
void setSystemFunctions(SystemFunctionsHelper* helper);

// Guards the activity indicator's count and position. Created before the program's entry runs and
// never destroyed.
extern LXThreadLock& spinnerLock;

// The activity indicator, callable from any thread: every show adds one to the count, every hide
// takes one away (the count may go below 0); the indicator spins from the show that brings the
// count to exactly 1 until the hide that brings it to exactly 0. The count changes at once under
// spinnerLock; the backend is told on the main thread, in the order of the changes: within the
// call when a show on the main thread starts the indicator, else through the main-thread queue.
void showActivityIndicator();
void hideActivityIndicator();
int activityIndicatorCount();
bool activityIndicatorSpinning();  // as last applied on the main thread
// True while a show called on the main thread is applied, at once, inside that call: the work
// that follows it on the main thread may block it (the backend shows the indicator before).
bool activityIndicatorShownInline();

// The minimal backend: no window. Dialogs are printed to standard output and answered "Cancel"
// (index 0) at the next poll; the picker delivers nothing; saves fail; nothing opens.
class HeadlessSystemFunctions : public SystemFunctionsHelper {
public:
    bool saveImageToLibrary(const FlexImage<unsigned char>& image,
                            const FlexImageMetadata* metadata) override;
    bool openExternalURL(const GrowString& url) override;
    bool isNetworkReachable() override { return false; }
    void poll() override;

protected:
    void presentDialog(const DialogRequest& request) override;
    void presentImagePicker(WorldManager* wm) override {}

private:
    int pendingId = 0;
};
