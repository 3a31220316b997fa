// The command line of the program: what it opens, where its folders are, and the options tests
// use (a fixed number of frames, a screenshot, scripted dialogs and touches).
#pragma once

#include <string>
#include <vector>

#include "platform/DesktopSystemFunctions.h"

struct ShellOptions {
    std::vector<std::string> arguments;  // photos, style files (.pvf) and vavivazir: links, in order
    std::string documents, config, resources, pictures;  // folder overrides ("" default)
    int frames = -1;                     // exit after this many frames (-1: run until closed)
    std::string screenshot;              // PNG of the last frame
    bool dialogModeGiven = false;
    DialogMode dialogMode = DialogMode::Zenity;
    std::string dialogScript;            // steps (see parseDialogScript)
    std::string dialogLog;               // log file of dialogs, answers, saves
    std::string input;                   // scripted touches (see parseInputScript)
    float uiScale = 0;                   // 0: fitted to the display
    int windowWidth = 0, windowHeight = 0;  // 0: fitted to the display
    bool throttle = true;                // pace frames to 60 per second
    bool singleInstance = true;
    bool singleInstanceForced = false;   // VV_SINGLE_INSTANCE=1: also with test hooks
    bool help = false;

    // Any of the options for tests given (frames, screenshot, scripted dialogs, dialog log,
    // scripted input, no pacing): such a run is nobody's window to hand things to.
    bool usesTestHooks() const;
    // Whether this run takes part in the single-instance channel: not with --no-single-instance or
    // VV_SINGLE_INSTANCE=0, not with test hooks unless VV_SINGLE_INSTANCE=1.
    bool joinsInstanceChannel() const;
};

// Reads argv (and VV_DIALOGS, VV_DIALOG_SCRIPT, VV_DIALOG_LOG, VV_SINGLE_INSTANCE from the
// environment; options win). False with *error set for a bad command line. A value "@FILE" of
// --dialog-script or --input is read from that file.
bool parseShellOptions(int argc, const char* const* argv, ShellOptions& options, std::string* error);
const char* shellUsage();

// What one command-line argument asks for.
enum class ArgumentKind { Photo, StyleFile, Link };
ArgumentKind classifyArgument(const std::string& argument);
// A "file://" URI as a local path (percent escapes decoded); other text unchanged.
std::string localPathOfArgument(const std::string& argument);

// A scripted touch or window event, applied before the frame with that number (counted from 0).
struct InputEvent {
    int frame = 0;
    enum Kind { Down, Move, Up, Tap, Resize, Quit } kind = Tap;
    float x = 0, y = 0;  // drawable pixels (Resize: window size)
};
// "FRAME down X Y", "FRAME move X Y", "FRAME up", "FRAME tap X Y" (down, up two frames later),
// "FRAME resize W H", "FRAME quit"; separated by ';' or line breaks. False for a malformed step.
bool parseInputScript(const std::string& text, std::vector<InputEvent>& out, std::string* error);

// The window size that fits the usable display area: the portrait 640 x 960 default, scaled down
// (keeping its shape) to at most 92% of the area.
void fitWindowSize(int usableWidth, int usableHeight, int& width, int& height);
// The UI scale for a drawable height: 2.0 for the 960-pixel default, in proportion otherwise,
// within 1..4. The content scale is half of it.
float fittedUiScale(int drawableHeight);
