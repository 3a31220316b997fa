// The zenity backend on a virtual X server, answered through xdotool as a user would: the dialog
// runs beside the frame loop (poll never blocks), one dialog at a time, each answer with its key.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "testsupport/ShellTest.h"
#include "platform/DesktopSystemFunctions.h"
#include "base/ThreadObject.h"

using namespace shelltest;

namespace {

class ZenityBackend : public ::testing::Test {
protected:
    void SetUp() override {
        if (!findExecutable("zenity") || !findExecutable("xdotool") || !findExecutable("Xvfb"))
            GTEST_SKIP() << "zenity, xdotool or Xvfb missing (scripts/setup.sh installs them)";
        display = std::make_unique<VirtualDisplay>();
        ASSERT_FALSE(display->display().empty()) << "Xvfb did not start";
        const char* old = std::getenv("DISPLAY");
        oldDisplay = old ? old : "";
        setenv("DISPLAY", display->display().c_str(), 1);
        // No accessibility bus: a first GTK start would otherwise wait for one to be activated.
        setenv("NO_AT_BRIDGE", "1", 1);
        // The first GTK start on a fresh machine can be slow (caches, fonts): a short dialog of the
        // test's own takes that cost before the backend's dialogs are timed, and says why when zenity
        // cannot show a window at all (zenity ends a dialog that timed out with 5).
        RunResult warm = runCommand({"zenity", "--info", "--text=ready", "--timeout=1"},
                                    {{"DISPLAY", display->display()}, {"NO_AT_BRIDGE", "1"}}, 60);
        ASSERT_TRUE(warm.exitCode == 5 || warm.exitCode == 0)
            << "zenity could not show a dialog (exit " << warm.exitCode << "):\n"
            << warm.output;
        backend = std::make_unique<DesktopSystemFunctions>(DialogMode::Zenity);
        backend->setLogFile((folder / "log.txt").c_str());
        setSystemFunctions(backend.get());
    }
    void TearDown() override {
        if (backend) {
            backend->shutdown();
            setSystemFunctions(nullptr);
            backend.reset();
        }
        drainMainThreadQueue();
        if (oldDisplay.empty()) unsetenv("DISPLAY");
        else setenv("DISPLAY", oldDisplay.c_str(), 1);
    }
    // Runs xdotool against the window titled title, once it shows.
    void act(const std::string& title, const std::vector<std::string>& then) {
        std::map<std::string, std::string> env{{"DISPLAY", display->display()}};
        std::string window = waitForWindow(display->display(), "^" + title + "$");
        ASSERT_FALSE(window.empty()) << "no window " << title << "; log:\n" << readFile(folder / "log.txt");
        // The dialog takes its focus; a loaded machine can show the window well before the dialog
        // takes keys, and a key of a sequence cannot be sent again, so the wait is generous.
        usleep(900000);
        runCommand({"xdotool", "windowfocus", "--sync", window}, env, 10);
        usleep(200000);
        for (const std::string& step : then) {
            usleep(200000);  // the dialog reacts to the previous key first
            if (step == "pause") {
                usleep(600000);
            } else if (step.compare(0, 5, "type ") == 0) {
                runCommand({"xdotool", "type", "--window", window, step.substr(5)}, env, 10);
            } else {
                runCommand({"xdotool", "key", "--window", window, step}, env, 10);
            }
        }
    }
    // Presses one key in the window titled title until the log holds the text: on a loaded
    // machine a key can reach a dialog before it takes keys, and is lost. A dialog that has gone
    // meanwhile was answered.
    bool pressUntilAnswered(const std::string& title, const std::string& key, const std::string& text) {
        std::map<std::string, std::string> env{{"DISPLAY", display->display()}};
        for (int attempt = 0; attempt < 4; attempt++) {
            std::string window = waitForWindow(display->display(), "^" + title + "$", attempt == 0 ? 10.0 : 1.0);
            if (window.empty()) break;
            usleep(300000);  // the dialog takes its focus
            runCommand({"xdotool", "windowfocus", "--sync", window}, env, 10);
            usleep(200000);
            runCommand({"xdotool", "key", "--window", window, key}, env, 10);
            if (waitForLog(text, nullptr, 5.0)) return true;
        }
        return waitForLog(text, nullptr, 5.0);
    }
    // Polls like the frame loop until the log holds the text; the longest poll is measured.
    bool waitForLog(const std::string& text, double* longestPoll = nullptr, double seconds = 20.0) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            auto t0 = std::chrono::steady_clock::now();
            backend->poll();
            double d = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (longestPoll && d > *longestPoll) *longestPoll = d;
            drainMainThreadQueue();
            if (readFile(folder / "log.txt").find(text) != std::string::npos) return true;
            usleep(16000);
        }
        return false;
    }
    ScratchFolder folder;
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<DesktopSystemFunctions> backend;
    std::string oldDisplay;
};

GrowArray<GrowString> choices(std::vector<const char*> names) {
    GrowArray<GrowString> out;
    for (const char* n : names) out.push(GrowString(n));
    return out;
}

}  // namespace

TEST_F(ZenityBackend, ActionSheetAndTextPromptAnsweredByTheUser) {
    backend->showActionSheet(nullptr, "MainMenuSaveSizeChoice", "Save Size", choices({"Full", "1600px", "1200px"}));
    // A second dialog waits until the first is answered.
    backend->showTextPrompt(nullptr, "MainMenuSaveStyleName", "Save Style", "Name your style");
    EXPECT_EQ(backend->queuedDialogs(), 2);
    EXPECT_EQ(backend->presentedDialogs, 1);

    act("Save Size", {"Down", "Down", "Down", "Return"});
    double longest = 0;
    ASSERT_TRUE(waitForLog("answer\tMainMenuSaveSizeChoice", &longest)) << readFile(folder / "log.txt");
    EXPECT_NE(readFile(folder / "log.txt").find("answer\tMainMenuSaveSizeChoice\t3\t1200px"), std::string::npos)
        << readFile(folder / "log.txt");
    EXPECT_LT(longest, 0.05);  // the frame loop never waited for the user

    // Now the prompt is up; the typed name comes back with OK.
    EXPECT_EQ(backend->presentedDialogs, 2);
    act("Save Style", {"type My Style", "Return"});
    ASSERT_TRUE(waitForLog("answer\tMainMenuSaveStyleName")) << readFile(folder / "log.txt");
    EXPECT_NE(readFile(folder / "log.txt").find("answer\tMainMenuSaveStyleName\t1\tMy Style"), std::string::npos)
        << readFile(folder / "log.txt");
    EXPECT_EQ(backend->queuedDialogs(), 0);
}

TEST_F(ZenityBackend, ChoiceAlertCancelAndPlainAlert) {
    backend->showChoiceAlert(nullptr, "ConfirmDownloadChoice", "Download Style?", "Do you want it?",
                             choices({"Download"}));
    ASSERT_TRUE(pressUntilAnswered("Download Style\\?", "Escape", "answer\tConfirmDownloadChoice"))
        << readFile(folder / "log.txt");
    EXPECT_NE(readFile(folder / "log.txt").find("answer\tConfirmDownloadChoice\t0\tCancel"), std::string::npos);

    backend->showAlert("Download Error", "The style could not be downloaded & installed.");
    ASSERT_TRUE(pressUntilAnswered("Download Error", "Return", "answer\t\t0\tOK")) << readFile(folder / "log.txt");
    EXPECT_EQ(backend->queuedDialogs(), 0);
}

TEST_F(ZenityBackend, ShutdownWithADialogUpEndsIt) {
    backend->showAlert("Still Open", "Nobody answers this one.");
    std::map<std::string, std::string> env{{"DISPLAY", display->display()}};
    ASSERT_FALSE(waitForWindow(display->display(), "^Still Open$").empty());
    backend->shutdown();
    // The dialog's window is gone.
    EXPECT_NE(runCommand({"xdotool", "search", "--name", "^Still Open$"}, env, 10).exitCode, 0);
}

TEST_F(ZenityBackend, PhotoChooserHandsTheChosenFileToTheIntake) {
    backend->pickImage(nullptr, 0);
    // Typing a path in the chooser opens its location field.
    act("Choose a photo", {"pause", "ctrl+l", "type " + rotatedTestPhoto(), "pause", "Return"});
    ASSERT_TRUE(waitForLog("picked\t")) << readFile(folder / "log.txt");
    EXPECT_NE(readFile(folder / "log.txt").find("picked\t" + rotatedTestPhoto()), std::string::npos)
        << readFile(folder / "log.txt");
}
