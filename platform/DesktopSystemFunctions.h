// The desktop backend of SystemFunctionsHelper: dialogs and the photo chooser as zenity child
// processes polled once per frame (so the scene keeps drawing), SDL message boxes where zenity is
// missing, or a script of answers for tests; photo saves into the pictures folder's album; pages
// and files opened with xdg-open. Every dialog shown, answer given, save and opened address is
// written to an optional log file (for tests and for support).
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/SystemFunctionsHelper.h"
#include "platform/ChildProcess.h"

enum class DialogMode {
    Zenity,      // zenity child processes
    MessageBox,  // SDL message boxes (blocking; no text field, no file chooser)
    Scripted,    // answers from a script, nothing shown
};

// Parses "zenity", "messagebox", "script"/"scripted"; false for anything else.
bool parseDialogMode(const std::string& text, DialogMode& mode);

// One step of a dialog script.
//   Title       the button with that title (a choice, "Cancel", "OK")
//   #N          the answer index N
//   =TEXT       a text prompt answered "OK" with TEXT typed
//   file:PATH   the photo chooser picks PATH (any other step cancels the chooser)
// Steps are separated by ';' or line breaks; plain alerts are dismissed without taking a step.
std::vector<std::string> parseDialogScript(const std::string& text);
// The answer a script step gives to a dialog; false when the step does not fit the dialog.
bool scriptedDialogAnswer(const DialogRequest& request, const std::string& step, int& index,
                          std::string& text);

class DesktopSystemFunctions : public SystemFunctionsHelper {
public:
    explicit DesktopSystemFunctions(DialogMode mode);
    ~DesktopSystemFunctions() override;

    DialogMode mode() const { return dialogMode; }
    // Adds steps to the script (Scripted mode).
    void addScriptSteps(const std::vector<std::string>& steps);
    int scriptStepsLeft() const { return static_cast<int>(script.size() - nextStep); }
    // Appends a line per event to the file (null or "" for none).
    void setLogFile(const char* path);
    // The program used for dialogs (tests point it elsewhere), "zenity" by default.
    std::string zenityProgram = "zenity";
    // The X11 window id zenity dialogs are kept above ("" for none).
    std::string parentX11Window;
    // The window SDL message boxes belong to (SDL_Window*), may be null.
    void* parentWindow = nullptr;
    // Told on the main thread when the activity indicator starts or stops.
    std::function<void(bool)> onIndicatorChange;

    bool saveImageToLibrary(const FlexImage<unsigned char>& image,
                            const FlexImageMetadata* metadata) override;
    bool openExternalURL(const GrowString& url) override;
    bool isNetworkReachable() override;
    void poll() override;

    // True while a dialog or the photo chooser is up: neither is modal to the program's window,
    // so the scene holds back touches meanwhile.
    bool holdsBackTouches() const { return dialogOpen() || chooserChild != nullptr || chooserPending; }

    // Ends every child process (dialogs, chooser) at once; the open dialog counts as cancelled.
    void shutdown();
    // The path of the last saved picture ("" when none or the last save failed).
    std::string lastSavedPath;
    void logEvent(const std::string& line);

protected:
    void presentDialog(const DialogRequest& request) override;
    void presentImagePicker(WorldManager* wm) override;
    void activityIndicatorChanged(bool spinning) override;

private:
    void finishDialog(int index, const std::string& text);
    // Tells the user that nothing could open the address (a page without a browser, a file
    // without a program for it).
    void showUnopenedAddress(const std::string& address);
    int messageBoxAnswer(const DialogRequest& request);
    DialogMode dialogMode;
    std::vector<std::string> script;
    size_t nextStep = 0;
    FILE* logFile = nullptr;

    // The dialog on screen.
    int shownId = 0;
    std::unique_ptr<DialogRequest> shown;  // a copy, for reading the answer
    std::unique_ptr<ChildProcess> dialogChild;
    bool zenityMissing = false;

    // The photo chooser.
    std::unique_ptr<ChildProcess> chooserChild;
    WorldManager* chooserFor = nullptr;
    bool chooserPending = false;  // scripted: answer at the next poll

    struct Launcher {
        std::unique_ptr<ChildProcess> child;
        std::string address;
    };
    std::vector<Launcher> launchers;  // xdg-open children being reaped
};

// True when the machine has a default route or a network interface other than loopback that is
// up (VV_NETWORK=0/1 overrides, for tests).
bool networkLooksReachable();
