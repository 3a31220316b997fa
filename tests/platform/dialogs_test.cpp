// The dialogs as zenity command lines and the reading of zenity's answers; the scripted answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "testsupport/ShellTest.h"
#include "platform/DesktopSystemFunctions.h"
#include "platform/ZenityDialogs.h"

namespace {

// Choices are pushed in the order given, so the first one is number 1 in the answers that the
// tests expect; 0 is left for Cancel.
DialogRequest request(int kind, const char* key, const char* title, const char* message,
                      std::vector<const char*> choices) {
    DialogRequest r;
    r.kind = kind;
    r.key = key;
    r.title = title;
    r.message = message;
    for (const char* c : choices) r.choices.push(GrowString(c));
    return r;
}

// Compares whole arguments, never parts of them: "--text=" is found only if an argument has an
// empty text, which the check of the bare request relies on. Order and repeats are not looked at.
bool has(const std::vector<std::string>& argv, const std::string& arg) {
    return std::find(argv.begin(), argv.end(), arg) != argv.end();
}

}  // namespace

// Labels cannot identify a row when two are equal, so each row starts with a hidden column holding
// its number, and zenity is told to print that column instead of the label.
TEST(ZenityDialogs, ActionSheetListsChoicesByIndexSoDuplicatesStayApart) {
    DialogRequest sheet = request(kDialogActionSheet, "MainInterfaceSliderChoice", "Slider", "",
                                  {"Amount", "Curves", "Curves"});
    std::vector<std::string> argv = zenityDialogCommand(sheet);
    EXPECT_EQ(argv[0], "zenity");
    EXPECT_TRUE(has(argv, "--list"));
    EXPECT_TRUE(has(argv, "--print-column=1"));
    EXPECT_TRUE(has(argv, "--hide-column=1"));
    EXPECT_TRUE(has(argv, "--cancel-label=Cancel"));
    // Rows: index, label.
    auto it = std::find(argv.begin(), argv.end(), "1");
    // The lines below step up to five places past this position, so the test has to stop here if
    // the first row is missing.
    ASSERT_NE(it, argv.end());
    EXPECT_EQ(*(it + 1), "Amount");
    // The rows lie flat in pairs: from the "1", offsets 0 and 1 are the first row, 2 and 3 the
    // second, 4 and 5 the third.
    EXPECT_EQ(*(it + 4), "3");
    EXPECT_EQ(*(it + 5), "Curves");

    // The second "Curves" answers 3, not 2.
    DialogAnswer a = zenityDialogAnswer(sheet, 0, "3\n");
    // The output holds just the number and a line end, so the label has to be looked up in the
    // request: 3 is the third choice.
    EXPECT_EQ(a.index, 3);
    EXPECT_EQ(a.text, "Curves");
}

TEST(ZenityDialogs, AnswersOfEveryKind) {
    DialogRequest sheet = request(kDialogActionSheet, "MainInterfacePhotoChoice", "Photo", "",
                                  {"Load From Library", "Take Photo"});
    // A single choice takes the OK button, so exit code 0 with no output already means choice 1.
    DialogRequest one = request(kDialogChoiceAlert, "ConfirmDownloadChoice", "Download Style?", "Get it?",
                                {"Download"});
    // With three choices the first is OK and the others are extra buttons, which also end with
    // exit code 1. Only the printed label tells them from Cancel: "C" gives 3, no output gives 0.
    DialogRequest three = request(kDialogChoiceAlert, "MainMenuFollowTypeChoice", "Follow", "",
                                  {"A", "B", "C"});
    DialogRequest prompt = request(kDialogTextPrompt, "MainMenuSaveStyleName", "Save Style", "Name", {});
    DialogRequest alert = request(kDialogAlert, "", "Hello", "", {});
    // Index counts choices from 1. For a prompt 1 means that the text was accepted, and the plain
    // alert answers 0 with "OK".
    struct Case {
        const DialogRequest* r;
        int exitCode;
        const char* output;
        int index;
        const char* text;
    } cases[] = {
        {&sheet, 0, "2\n", 2, "Take Photo"},
        {&sheet, 1, "", 0, "Cancel"},           // Cancel button
        {&sheet, -1, "", 0, "Cancel"},          // closed or killed
        {&sheet, 0, "\n", 0, "Cancel"},         // OK with nothing selected
        {&sheet, 0, "7\n", 0, "Cancel"},        // out of range
        {&one, 0, "", 1, "Download"},
        {&one, 1, "", 0, "Cancel"},
        {&three, 0, "", 1, "A"},
        {&three, 1, "C\n", 3, "C"},             // an extra button prints its label
        {&three, 1, "", 0, "Cancel"},
        {&prompt, 0, "My Style\n", 1, "My Style"},
        {&prompt, 1, "", 0, ""},                // zenity has no text for Cancel
        {&alert, 0, "", 0, "OK"},
    };
    for (const Case& c : cases) {
        DialogAnswer a = zenityDialogAnswer(*c.r, c.exitCode, c.output);
        // All rows share these two checks, so the message carries the key, exit code and output to
        // tell which row failed.
        EXPECT_EQ(a.index, c.index) << c.r->key.c_str() << " exit " << c.exitCode << " " << c.output;
        EXPECT_EQ(a.text, c.text) << c.r->key.c_str() << " exit " << c.exitCode << " " << c.output;
    }
}

TEST(ZenityDialogs, TextsAreSafeForZenity) {
    // Markup in a title cannot change the dialog; invalid UTF-8 is replaced, never passed on. The
    // entry dialog shows its text as it stands (no markup: an escaped quote would show as
    // "&quot;"), with "_" doubled so that it is not read as a mnemonic.
    DialogRequest prompt = request(kDialogTextPrompt, "k", "T", "Enter a new name for the style \"My_Style <b>&\".", {});
    std::vector<std::string> argv = zenityDialogCommand(prompt);
    EXPECT_TRUE(has(argv, "--text=Enter a new name for the style \"My__Style <b>&\"."));
    DialogRequest sheet = request(kDialogActionSheet, "k", "Rename <b>\"A&B\"</b>", "", {"x"});
    argv = zenityDialogCommand(sheet);
    // The list dialog reads its text as markup, so here the special characters are escaped, each
    // once: "A&B" becomes "A&amp;B".
    EXPECT_TRUE(has(argv, "--text=Rename &lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;"));
    // \xC3 opens a two-byte sequence that never comes, and \xFF occurs nowhere in UTF-8. Each
    // becomes the replacement character U+FFFD, bytes EF BF BD.
    DialogRequest alert = request(kDialogAlert, "", "Caf\xC3", "x\xFFy", {});
    argv = zenityDialogCommand(alert);
    EXPECT_TRUE(has(argv, "--no-markup"));
    EXPECT_TRUE(has(argv, "--title=Caf\xEF\xBF\xBD"));
    EXPECT_TRUE(has(argv, "--text=x\xEF\xBF\xBDy"));
    // An empty message stays empty (no message line), an empty title gets the program's name.
    DialogRequest bare = request(kDialogChoiceAlert, "k", "", "", {"Go"});
    argv = zenityDialogCommand(bare);
    EXPECT_TRUE(has(argv, "--text="));
    EXPECT_TRUE(has(argv, "--title=Vavivazir"));
    EXPECT_TRUE(has(argv, "--ok-label=Go"));
    EXPECT_EQ(validUtf8("\xE2\x82\xAC ok"), "\xE2\x82\xAC ok");
    // Each of the three bytes is replaced on its own, hence three replacement characters and not
    // one.
    EXPECT_EQ(validUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
}

TEST(ZenityDialogs, PhotoChooser) {
    std::vector<std::string> argv = zenityPhotoChooserCommand();
    EXPECT_TRUE(has(argv, "--file-selection"));
    // Only the line end is taken off; the space inside the path stays.
    EXPECT_EQ(zenityChosenPath(0, "/home/u/a b.jpg\n"), "/home/u/a b.jpg");
    EXPECT_EQ(zenityChosenPath(1, ""), "");
    // The exit code decides: a path printed by a chooser that did not end with 0 is dropped.
    EXPECT_EQ(zenityChosenPath(-1, "/x.jpg\n"), "");
}

TEST(ScriptedDialogs, StepsAnswerByTitleIndexOrText) {
    // Semicolons and line breaks both separate steps, blanks around a step are trimmed and empty
    // steps vanish, while blanks inside one stay.
    EXPECT_EQ(parseDialogScript(" 1200px ;#0\n=My Style;;file:/a b.jpg "),
              (std::vector<std::string>{"1200px", "#0", "=My Style", "file:/a b.jpg"}));
    DialogRequest sheet = request(kDialogActionSheet, "MainMenuSaveSizeChoice", "Save", "",
                                  {"Full", "1600px", "1200px"});
    DialogRequest prompt = request(kDialogTextPrompt, "MainMenuSaveStyleName", "Save Style", "", {});
    // A step is a choice's label, "#" with a number counted from 1, or "=" with a text, which fits
    // only the prompt. "#2" picks "1600px" of the three sizes; "#4" is past the end and does not
    // fit.
    struct Case {
        const DialogRequest* r;
        const char* step;
        bool fits;
        int index;
        const char* text;
    } cases[] = {
        {&sheet, "1200px", true, 3, "1200px"}, {&sheet, "Cancel", true, 0, "Cancel"},
        {&sheet, "#2", true, 2, "1600px"},     {&sheet, "#4", false, 0, ""},
        {&sheet, "800px", false, 0, ""},       {&sheet, "=x", false, 0, ""},
        {&prompt, "=My Style", true, 1, "My Style"}, {&prompt, "Cancel", true, 0, ""},
        {&prompt, "OK", true, 1, ""},
    };
    for (const Case& c : cases) {
        // No row expects -1, so a step that fits but leaves the index unset is noticed.
        int index = -1;
        std::string text;
        EXPECT_EQ(scriptedDialogAnswer(*c.r, c.step, index, text), c.fits) << c.step;
        // A step that does not fit promises nothing about index and text; the 0 and "" in those
        // rows are fillers.
        if (!c.fits) continue;
        EXPECT_EQ(index, c.index) << c.step;
        EXPECT_EQ(text, c.text) << c.step;
    }
}

TEST(DesktopDialogs, WithoutZenityAMessageBoxStandsInAndNothingHangs) {
    shelltest::ScratchFolder folder;
    // The value is copied before the variable is removed, as the pointer from getenv may not
    // outlive that.
    std::string oldDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");  // no message box can show either: each dialog answers Cancel at once
    {
        // The inner block ends the backend before DISPLAY is put back and before the scratch
        // folder with its log goes away.
        DesktopSystemFunctions backend(DialogMode::Zenity);
        backend.zenityProgram = "/nonexistent/zenity";
        backend.setLogFile((folder / "log.txt").c_str());
        GrowArray<GrowString> choices;
        choices.push(GrowString("Full"));
        backend.showActionSheet(nullptr, "MainMenuSaveSizeChoice", "Save Size", choices);
        backend.showTextPrompt(nullptr, "MainMenuSaveStyleName", "Save Style", "");
        // A fixed number of polls instead of a loop until done: a dialog that got stuck shows up
        // as a count above 0 below, not as a test that never ends.
        for (int i = 0; i < 4; i++) backend.poll();
        EXPECT_EQ(backend.queuedDialogs(), 0);
        std::string log = shelltest::readFile(folder / "log.txt");
        EXPECT_NE(log.find("answer\tMainMenuSaveSizeChoice\t0\tCancel"), std::string::npos) << log;
        // A cancelled prompt has an empty text, so the search ends at the tab after the 0.
        EXPECT_NE(log.find("answer\tMainMenuSaveStyleName\t0\t"), std::string::npos) << log;
    }
    if (!oldDisplay.empty()) setenv("DISPLAY", oldDisplay.c_str(), 1);
}
