/*
 * Carries out desktop requests: dialogs, the photo chooser, saving pictures and opening addresses.
 * Presenting a dialog or chooser only starts it or records it; poll, called repeatedly, collects
 * the results of child processes, script steps or message boxes and passes them on. One dialog is
 * held at a time in the shown copy, and finishDialog is where its answer leaves. Dialogs and the
 * chooser share the script position and the zenityMissing flag, so a failed zenity start in one
 * changes the other too. Events go to the optional log as tab-separated lines.
 */
#include "platform/DesktopSystemFunctions.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <sstream>

#include "platform/PhotoFileIntake.h"
#include "platform/PhotoLibrary.h"
#include "platform/RatingPrompt.h"
#include "platform/ZenityDialogs.h"
#include "scene/WorldManager.h"

namespace {

const char* kindName(int kind) {
    switch (kind) {
    case kDialogActionSheet: return "sheet";
    case kDialogChoiceAlert: return "choice";
    case kDialogTextPrompt: return "prompt";
    default: return "alert";
    }
}

// One log field: tabs and line breaks would split the record.
std::string field(const std::string& s) {
    std::string out;
    for (char c : s) out.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
    return out;
}

std::string lowercase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Case is ignored. On an unknown name the result is false and mode keeps its old value.
bool parseDialogMode(const std::string& text, DialogMode& mode) {
    std::string t = lowercase(text);
    if (t == "zenity") mode = DialogMode::Zenity;
    else if (t == "messagebox" || t == "sdl") mode = DialogMode::MessageBox;
    else if (t == "script" || t == "scripted") mode = DialogMode::Scripted;
    else return false;
    return true;
}

// Steps end at a semicolon or a line break, are trimmed, and are dropped when blank. For example,
// " Save ;;#2" gives "Save" and "#2". The final flush is needed for text after the last separator.
std::vector<std::string> parseDialogScript(const std::string& text) {
    std::vector<std::string> steps;
    std::string step;
    auto flush = [&] {
        size_t a = step.find_first_not_of(" \t\r");
        size_t b = step.find_last_not_of(" \t\r");
        if (a != std::string::npos) steps.push_back(step.substr(a, b - a + 1));
        step.clear();
    };
    for (char c : text) {
        if (c == ';' || c == '\n') flush();
        else step.push_back(c);
    }
    flush();
    return steps;
}

// Turns one script step into an answer. A step is "#n" for a button index, "=text" for typed text,
// or the exact title of a button. Index 0 is the cancelling or only button. A choice dialog with
// three choices accepts #0 to #3, a text prompt #0 and #1, an alert only #0. False means the step
// does not fit this dialog.
bool scriptedDialogAnswer(const DialogRequest& request, const std::string& step, int& index,
                          std::string& text) {
    index = 0;
    text.clear();
    int buttons = request.kind == kDialogTextPrompt ? 1
                  : request.kind == kDialogAlert    ? 0
                                                    : request.choices.numThings;
    if (step.size() > 1 && step[0] == '#') {
        char* end = nullptr;
        long n = std::strtol(step.c_str() + 1, &end, 10);
        // The whole rest of the step must be a number, so "#2x" is refused. A lone "#" does not
        // get here; it is compared with the button titles instead.
        if (*end != '\0' || n < 0 || n > buttons) return false;
        index = static_cast<int>(n);
    } else if (!step.empty() && step[0] == '=') {
        if (request.kind != kDialogTextPrompt) return false;
        index = 1;
        text = step.substr(1);
        return true;
    } else {
        bool found = false;
        // The search stops at the first match, so of two buttons with the same title the lower
        // index wins.
        for (int i = 0; i <= buttons && !found; i++)
            if (step == dialogButtonTitle(request, i).c_str()) {
                index = i;
                found = true;
            }
        if (!found) return false;
    }
    // A text prompt answered by index or title keeps an empty text, since only the "=" form
    // supplies typed words.
    if (request.kind != kDialogTextPrompt) text = dialogButtonTitle(request, index).c_str();
    return true;
}

DesktopSystemFunctions::DesktopSystemFunctions(DialogMode mode) : dialogMode(mode) {}

DesktopSystemFunctions::~DesktopSystemFunctions() {
    shutdown();
    if (logFile) std::fclose(logFile);
}

// Appends without moving nextStep, so steps already used stay used, and a dialog waiting for an
// answer takes the first new step at the next poll.
void DesktopSystemFunctions::addScriptSteps(const std::vector<std::string>& steps) {
    script.insert(script.end(), steps.begin(), steps.end());
}

// Opens in append mode, so earlier records are kept. A null or empty path just turns logging off.
void DesktopSystemFunctions::setLogFile(const char* path) {
    if (logFile) std::fclose(logFile);
    logFile = nullptr;
    if (path && *path) logFile = std::fopen(path, "a");
}

void DesktopSystemFunctions::logEvent(const std::string& line) {
    if (!logFile) return;
    std::fputs(line.c_str(), logFile);
    std::fputc('\n', logFile);
    // Flushing each record lets another process follow the log and keeps the last events if the
    // program dies.
    std::fflush(logFile);
}

// ---------------------------------------------------------------------------------------------
// Dialogs

void DesktopSystemFunctions::presentDialog(const DialogRequest& request) {
    shownId = request.id;
    // The answer arrives in a later poll, after this call has returned, so the request is copied
    // for parsing and logging then.
    shown = std::make_unique<DialogRequest>();
    shown->id = request.id;
    shown->kind = request.kind;
    shown->key = request.key;
    shown->title = request.title;
    shown->message = request.message;
    shown->choices = request.choices;
    std::string choices;
    for (int i = 0; i < request.choices.numThings; i++) {
        if (i) choices += "|";
        choices += request.choices.theArray[i].c_str();
    }
    logEvent(std::string("dialog\t") + kindName(request.kind) + "\t" + field(request.key.c_str()) + "\t" +
             field(request.title.c_str()) + "\t" + field(request.message.c_str()) + "\t" + field(choices));

    // Once zenity has failed to start, this branch is skipped for the rest of the object's life.
    if (dialogMode == DialogMode::Zenity && !zenityMissing) {
        dialogChild = std::make_unique<ChildProcess>();
        std::vector<std::string> argv = zenityDialogCommand(request, zenityProgram);
        if (!parentX11Window.empty()) {
            // Kept above the program's window by the window manager.
            argv.push_back("--attach=" + parentX11Window);
            argv.push_back("--modal");
        }
        // Its own error messages (a display it cannot open, a crash) reach the program's stderr.
        if (dialogChild->start(argv, true, false)) return;
        dialogChild.reset();
        zenityMissing = true;  // from now on the message boxes stand in
        std::fprintf(stderr, "vavivazir: %s cannot be started; using simple message boxes\n",
                     zenityProgram.c_str());
    }
    // Message boxes block, so they are shown from the next poll, outside the caller's handling.
}

// Does nothing when no dialog is up. The id and the rating check are taken from the request before
// it is released. All dialog state is cleared before answerDialog, because that call may present
// the next dialog; clearing afterwards would throw the new one away.
void DesktopSystemFunctions::finishDialog(int index, const std::string& text) {
    if (!shown) return;
    int id = shownId;
    logEvent("answer\t" + field(shown->key.c_str()) + "\t" + std::to_string(index) + "\t" + field(text));
    bool ratingPrompt = std::strcmp(shown->key.c_str(), kRatePromptKey) == 0;
    shown.reset();
    shownId = 0;
    dialogChild.reset();
    // The rating prompt belongs to the shell, not to the application.
    if (ratingPrompt) ratingPromptAnswered(index, static_cast<long>(time(nullptr)));
    // May present the next queued dialog at once (presentDialog above).
    answerDialog(id, index, GrowString(text.c_str()));
}

// Shows a blocking message box and returns the answer index, with 0 for Cancel, or for OK in an
// alert. Choice i of the request has index i + 1.
int DesktopSystemFunctions::messageBoxAnswer(const DialogRequest& request) {
    std::string title = validUtf8(request.title.c_str());
    std::string message = validUtf8(request.message.c_str());
    std::vector<std::string> labels;  // labels[i] answers index i
    labels.push_back(request.kind == kDialogAlert ? "OK" : "Cancel");
    if (request.kind == kDialogActionSheet || request.kind == kDialogChoiceAlert)
        for (int i = 0; i < request.choices.numThings; i++)
            labels.push_back(validUtf8(request.choices.theArray[i].c_str()));
    if (request.kind == kDialogTextPrompt) {
        // A message box has no text field: the prompt can only be cancelled.
        std::fprintf(stderr, "vavivazir: no text prompt without zenity; \"%s\" answered Cancel\n",
                     title.c_str());
        message += message.empty() ? "" : "\n\n";
        message += "(Typing a name needs zenity, which is not installed.)";
    }
    std::vector<SDL_MessageBoxButtonData> buttons;
    // Buttons are added from last to first, so Cancel, A, B is passed as B, A, Cancel, while
    // buttonid still carries the answer index. The labels must not change after this loop, since
    // the buttons point into their text.
    for (size_t i = labels.size(); i-- > 0;) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = static_cast<int>(i);
        b.text = labels[i].c_str();
        if (i == 0) b.flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(b);
    }
    SDL_MessageBoxData data{};
    data.flags = request.kind == kDialogAlert ? SDL_MESSAGEBOX_INFORMATION : SDL_MESSAGEBOX_INFORMATION;
    data.window = static_cast<SDL_Window*>(parentWindow);
    data.title = title.empty() ? "Vavivazir" : title.c_str();
    data.message = message.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int clicked = 0;
    if (SDL_ShowMessageBox(&data, &clicked) != 0) {
        std::fprintf(stderr, "vavivazir: %s: %s\n", data.title, SDL_GetError());
        clicked = 0;
    }
    // SDL reports -1 when the box is closed without a button; that and any other id outside the
    // labels become 0.
    if (clicked < 0 || clicked >= static_cast<int>(labels.size())) clicked = 0;
    return clicked;
}

// Handles ended launchers first, then the chooser, then the dialog, whose part may return early.
// Child processes are only checked and never waited for, but a message box blocks here until it is
// answered.
void DesktopSystemFunctions::poll() {
    // Launchers that ended are reaped.
    // Launchers that ended are reaped; one that found no program for the address says so.
    for (size_t i = 0; i < launchers.size();) {
        if (!launchers[i].child->poll()) {
            i++;
            continue;
        }
        int code = launchers[i].child->exitCode();
        // Copied before the erase, which destroys the entry. The index stays put because the next
        // launcher moves into the freed slot.
        std::string address = launchers[i].address;
        launchers.erase(launchers.begin() + static_cast<long>(i));
        // xdg-open: 2 no such file, 3 no program for it, 4 the program failed. Other codes are
        // the browser's own when it ran in the foreground.
        if (code >= 2 && code <= 4) {
            logEvent("open-failed\t" + field(address) + "\t" + std::to_string(code));
            showUnopenedAddress(address);
        }
    }

    // The photo chooser.
    if (chooserChild && chooserChild->poll()) {
        // The exit code and output have to be read before the child object is released on the next
        // line.
        std::string path = zenityChosenPath(chooserChild->exitCode(), chooserChild->output());
        chooserChild.reset();
        logEvent("picked\t" + field(path));
        if (!path.empty() && chooserFor != nullptr) openPhotoFile(chooserFor, path);
        chooserFor = nullptr;
    }
    if (chooserPending && nextStep < script.size()) {
        // Chooser and dialogs draw from the same list of steps in order. "file:/tmp/a.jpg" picks
        // /tmp/a.jpg; any other step is used up and counts as choosing nothing.
        std::string step = script[nextStep++];
        chooserPending = false;
        std::string path = step.compare(0, 5, "file:") == 0 ? step.substr(5) : std::string();
        logEvent("picked\t" + field(path));
        if (!path.empty() && chooserFor != nullptr) openPhotoFile(chooserFor, path);
        chooserFor = nullptr;
    }

    // The dialog on screen.
    if (!shown) return;
    if (dialogChild) {
        // Still open: the next poll looks again.
        if (!dialogChild->poll()) return;
        int code = dialogChild->exitCode();
        if (code != 0 && code != 1) {
            // zenity answers 0 (OK) or 1 (Cancel, closed, extra button); anything else is a dialog
            // that failed or crashed: the user is told why nothing was asked.
            logEvent("dialog-failed\t" + field(shown->key.c_str()) + "\t" + std::to_string(code));
            std::fprintf(stderr, "vavivazir: the dialog \"%s\" ended unexpectedly (%s); taken as Cancel\n",
                         shown->title.c_str(),
                         code < 0 ? "killed by a signal" : ("exit code " + std::to_string(code)).c_str());
        }
        DialogAnswer answer = zenityDialogAnswer(*shown, dialogChild->exitCode(), dialogChild->output());
        finishDialog(answer.index, answer.text);
        return;
    }
    if (dialogMode == DialogMode::Scripted) {
        // Alerts are confirmed without using a step, so a script lists answers only for real
        // questions and for the chooser.
        if (shown->kind == kDialogAlert) {
            finishDialog(0, "OK");
            return;
        }
        if (nextStep >= script.size()) return;  // stays up until the script has an answer
        std::string step = script[nextStep++];
        int index = 0;
        std::string text;
        // A step that does not fit is still consumed; it is logged and the dialog is cancelled, so
        // one bad step cannot hold up the script.
        if (!scriptedDialogAnswer(*shown, step, index, text)) {
            logEvent("unmatched\t" + field(step));
            index = 0;
            text = "Cancel";
        }
        finishDialog(index, text);
        return;
    }
    // Message boxes: zenity is missing, or they were asked for.
    int index = messageBoxAnswer(*shown);
    finishDialog(index, shown->kind == kDialogTextPrompt ? "" : dialogButtonTitle(*shown, index).c_str());
}

// An open chooser is ended without handing over a photo, and the target pointer is dropped so that
// no later poll uses it.
void DesktopSystemFunctions::shutdown() {
    if (dialogChild) dialogChild->terminate();
    dialogChild.reset();
    if (chooserChild) chooserChild->terminate();
    chooserChild.reset();
    chooserFor = nullptr;
    chooserPending = false;
    // Browser launchers are left to finish: they hand the address over and end by themselves.
    for (auto& l : launchers) l.child->wait(0.5);
    launchers.clear();
}

// ---------------------------------------------------------------------------------------------
// Photos

void DesktopSystemFunctions::presentImagePicker(WorldManager* wm) {
    logEvent("picker");
    // A second request is logged but otherwise ignored, and the first one keeps its target.
    if (chooserChild || chooserPending) return;  // one chooser at a time
    chooserFor = wm;
    if (dialogMode == DialogMode::Scripted) {
        chooserPending = true;
        return;
    }
    if (dialogMode == DialogMode::Zenity && !zenityMissing) {
        chooserChild = std::make_unique<ChildProcess>();
        std::vector<std::string> argv = zenityPhotoChooserCommand(zenityProgram);
        if (!parentX11Window.empty()) {
            argv.push_back("--attach=" + parentX11Window);
            argv.push_back("--modal");
        }
        if (chooserChild->start(argv)) return;
        chooserChild.reset();
        // Set before the alert below, so that a dialog shown for it goes to a message box instead
        // of trying zenity again.
        zenityMissing = true;
    }
    chooserFor = nullptr;
    showAlert("No Photo Chooser",
              "Choosing a photo needs zenity, which is not installed. Drop a photo onto the window, "
              "or start Vavivazir with the photo's path.");
}

bool DesktopSystemFunctions::saveImageToLibrary(const FlexImage<unsigned char>& image,
                                                const FlexImageMetadata* metadata) {
    std::string why;
    std::string path = savePhotoToFolder(image, metadata, photoAlbumDirectory(), &why);
    // A failed save stores the empty path too, so the path of an earlier picture does not linger.
    lastSavedPath = path;
    if (path.empty()) {
        std::fprintf(stderr, "vavivazir: the picture was not saved: %s\n", why.c_str());
        logEvent("save-failed\t" + field(why));
        return false;
    }
    std::printf("saved %s\n", path.c_str());
    // Flushed so that a program reading the output through a pipe sees the line at once.
    std::fflush(stdout);
    logEvent("saved\t" + field(path));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pages and links

bool DesktopSystemFunctions::openExternalURL(const GrowString& url) {
    // True means only that the launcher was started. Whether a program took the address is known
    // later from its exit code, which poll checks.
    std::string address = url.c_str();
    logEvent("open\t" + field(address));
    // Only addresses and absolute paths: never anything xdg-open could read as an option.
    std::string lower = lowercase(address);
    bool acceptable = lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0 ||
                      lower.compare(0, 7, "mailto:") == 0 || lower.compare(0, 7, "file://") == 0 ||
                      (!address.empty() && address[0] == '/');
    if (!acceptable) return false;
    auto child = std::make_unique<ChildProcess>();
    if (!child->start({"xdg-open", address}, false)) return false;
    // Kept with its address so that poll can reap the process and name the address if opening it
    // failed.
    launchers.push_back({std::move(child), address});
    return true;
}

void DesktopSystemFunctions::showUnopenedAddress(const std::string& address) {
    std::string lower = lowercase(address);
    bool page = lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0;
    if (page)
        showAlert("Page Not Opened",
                  GrowString(("The page could not be opened: no web browser was found. Install a web browser, "
                              "or open this address in one:\n" + address).c_str()));
    else
        showAlert("Not Opened",
                  GrowString(("No program was found to open \"" + address + "\".").c_str()));
}

// Judges from local state only and sends nothing. A non-empty VV_NETWORK decides alone: "0" means
// unreachable, anything else reachable. Then an IPv4 default route is looked for, and last any
// active interface.
bool networkLooksReachable() {
    const char* force = std::getenv("VV_NETWORK");
    if (force && *force) return std::strcmp(force, "0") != 0;
    std::ifstream route("/proc/net/route");
    std::string line;
    std::getline(route, line);  // header
    while (std::getline(route, line)) {
        std::istringstream fields(line);
        std::string iface, destination;
        fields >> iface >> destination;
        // The second column is the destination in hexadecimal, and all zeros is the default route.
        // If the file cannot be opened, the loop reads nothing and the interfaces decide.
        if (destination == "00000000") return true;
    }
    // The route table above lists IPv4 only, so a machine with just IPv6 is recognised here, by an
    // interface other than loopback that is up and running. Entries without an address are passed
    // over.
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (struct ifaddrs* a = list; a && !up; a = a->ifa_next)
        if (a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) &&
            !(a->ifa_flags & IFF_LOOPBACK))
            up = true;
    freeifaddrs(list);
    return up;
}

bool DesktopSystemFunctions::isNetworkReachable() { return networkLooksReachable(); }

void DesktopSystemFunctions::activityIndicatorChanged(bool spinning) {
    logEvent(spinning ? "indicator\t1" : "indicator\t0");
    // The callback is optional; without one, the change is only logged.
    if (onIndicatorChange) onIndicatorChange(spinning);
}
