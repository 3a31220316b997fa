// The dialogs and the photo chooser as zenity command lines, and the reading of zenity's answers.
// Pure functions: the desktop backend runs the command lines as child processes.
#pragma once

#include <string>
#include <vector>

#include "services/SystemFunctionsHelper.h"

// The argument vector that shows the request (argv[0] is the program, normally "zenity").
std::vector<std::string> zenityDialogCommand(const DialogRequest& request,
                                             const std::string& program = "zenity");
// The answer index (0 Cancel, 1..n) and text of a finished zenity child for the request: its exit
// status (-1 when killed) and what it printed.
struct DialogAnswer {
    int index = 0;
    std::string text;
};
DialogAnswer zenityDialogAnswer(const DialogRequest& request, int exitCode, const std::string& output);

// The photo chooser: JPEG, PNG, TIFF and WebP files.
std::vector<std::string> zenityPhotoChooserCommand(const std::string& program = "zenity");
// The chosen path, or "" when the chooser was cancelled or closed.
std::string zenityChosenPath(int exitCode, const std::string& output);

// Text for the --text of list dialogs, which zenity reads as Pango markup: & < > " ' are escaped,
// invalid UTF-8 replaced, so any title shows as written.
std::string escapeMarkup(const std::string& text);
// Text for the --text of entry dialogs, which zenity shows as a label with mnemonics (no markup):
// every "_" is doubled, invalid UTF-8 replaced.
std::string escapeMnemonic(const std::string& text);
// text made valid UTF-8 (every invalid byte becomes U+FFFD).
std::string validUtf8(const std::string& text);
