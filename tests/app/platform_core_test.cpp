// The platform layer under the application: the dialog queue and its answers, the activity
// indicator's count, files and folders, user defaults.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/AppTest.h"
#include "services/PlatformFiles.h"
#include "services/UserDefaults.h"
#include "base/ThreadObject.h"
#include "scene/WorldManager.h"

using namespace apptest;

namespace {

// One recorded dialogChoice() call. The strings are copied, so a test can compare them after the
// call's references are gone, and the time is taken inside the callback, which lets a test measure
// the delay since the tap.
struct Answer {
    std::string key;
    int index;
    std::string text;
    std::chrono::steady_clock::time_point when;
};

// A world manager that only records the answers it gets.
class RecordingWorld : public WorldManager {
public:
    RecordingWorld() : WorldManager(64, 64, 1.0f) {}
    std::vector<Answer> answers;
    std::vector<std::string> links;
    // The value webLinkRequested() returns. False lets openWebView() go on to open the address;
    // true claims the link, which then shows up in links but not in platform.openedURLs.
    bool takeLinks = false;
    void dialogChoice(const GrowString& key, int index, const GrowString& text) override {
        answers.push_back({key.c_str(), index, text.c_str(), std::chrono::steady_clock::now()});
    }
    bool webLinkRequested(const GrowString& url) override {
        links.push_back(url.c_str());
        return takeLinks;
    }
};

class PlatformCoreTest : public AppTest {
protected:
    // Builds the button list in the order given. Answers count these buttons from 1, because 0
    // stands for Cancel, which is not in the list: with {"Load From Library", "Take Photo"}, index
    // 2 is "Take Photo".
    GrowArray<GrowString> choices(std::initializer_list<const char*> names) {
        GrowArray<GrowString> list;
        for (const char* n : names) list.push(GrowString(n));
        return list;
    }
};

TEST_F(PlatformCoreTest, ActionSheetAnswersArriveLateWithTheirButtonTitle) {
    RecordingWorld wm;
    struct Case {
        int index;
        const char* text;
    } cases[] = {{2, "Take Photo"}, {1, "Load From Library"}, {0, "Cancel"}};
    for (const Case& c : cases) {
        // The same recorder serves all three cases, so it is emptied to let the size check below
        // count one case's answer.
        wm.answers.clear();
        systemFunctions().showActionSheet(&wm, "MainInterfacePhotoChoice",
                                          "Take a new photo or choose one from your library?",
                                          choices({"Load From Library", "Take Photo"}));
        // Read before the tap is answered, so the measured interval covers the whole delay. There
        // is a lower bound of 50 ms and no upper one, so a slow machine cannot fail the test.
        auto tapped = std::chrono::steady_clock::now();
        ASSERT_TRUE(platform.answerCurrent(c.index));
        EXPECT_TRUE(wm.answers.empty());  // never inside the tap's handling
        pump();
        ASSERT_EQ(wm.answers.size(), 1u);
        EXPECT_EQ(wm.answers[0].key, "MainInterfacePhotoChoice");
        EXPECT_EQ(wm.answers[0].index, c.index);
        EXPECT_EQ(wm.answers[0].text, c.text);
        EXPECT_GE(wm.answers[0].when - tapped, std::chrono::milliseconds(50));
    }
    // Answered dialogs stay in platform.dialogs, so entry 0 is still the first case's sheet. It
    // holds two choices although index 0 was answered as "Cancel": that title is added by the
    // layer, not by the caller.
    EXPECT_EQ(platform.dialogs.theArray[0].kind, kDialogActionSheet);
    EXPECT_EQ(platform.dialogs.theArray[0].choices.numThings, 2);
}

// There is no pump() between the answers and the size check; that absence is what proves these
// kinds of dialog report without the action sheet's delay.
TEST_F(PlatformCoreTest, AlertAndPromptAnswersArriveAtOnce) {
    RecordingWorld wm;
    systemFunctions().showChoiceAlert(&wm, "ConfirmDownloadChoice", "Download Style?", "", choices({"Download"}));
    EXPECT_FALSE(platform.answerCurrent(2));  // no such button: the alert stays up
    ASSERT_TRUE(platform.answerCurrent(1));
    systemFunctions().showTextPrompt(&wm, "MainMenuSaveStyleName", "Style Name", "Enter a name for your new style.");
    // For a prompt the answer's text is what was typed, where a choice alert gives the button's
    // title.
    ASSERT_TRUE(platform.answerCurrent(1, "Evening Light"));
    systemFunctions().showTextPrompt(&wm, "MainMenuSaveStyleName", "Style Name", "");
    // The letters before the two-byte character number 2046, so exactly 2046 must come back.
    // Cutting one byte later would leave 0xc3 without its second byte, which is invalid UTF-8. The
    // prompt is answered with 0, so a cancelled prompt delivers its text as well.
    std::string longText(3000, 'a');
    longText[2046] = '\xc3';  // a two-byte character across the limit is dropped whole
    longText[2047] = '\xa9';
    ASSERT_TRUE(platform.answerCurrent(0, longText.c_str()));
    ASSERT_EQ(wm.answers.size(), 3u);
    EXPECT_EQ(wm.answers[0].index, 1);
    EXPECT_EQ(wm.answers[0].text, "Download");
    EXPECT_EQ(wm.answers[1].text, "Evening Light");
    EXPECT_EQ(wm.answers[2].index, 0);
    EXPECT_EQ(wm.answers[2].text, std::string(2046, 'a'));
    EXPECT_STREQ(platform.dialogs.theArray[0].message.c_str(), "");
    // A plain alert is never reported.
    systemFunctions().showAlert("Download Error", "There was an error downloading the style. Please try again later.");
    // showAlert() takes neither a world manager nor a key, so there is nobody to tell. The queue
    // is empty after this without a call to answerCurrent().
    pump();
    EXPECT_EQ(wm.answers.size(), 3u);
    EXPECT_EQ(platform.queuedDialogs(), 0);
}

TEST_F(PlatformCoreTest, DialogsQueueAndEachAnswerKeepsItsOwnKey) {
    RecordingWorld wm;
    systemFunctions().showActionSheet(&wm, "MainMenuSaveSizeChoice", "Choose Save Size (1200 recommended)",
                                      choices({"Full", "2000px", "1600px", "1200px", "800px"}));
    // A download link opened while the sheet is up waits for its turn.
    systemFunctions().showChoiceAlert(&wm, "ConfirmDownloadChoice", "Download Style?", "m", choices({"Download"}));
    // The two counts differ: dialogs records those that have been shown, while queuedDialogs()
    // counts the one on screen plus those waiting, here 1 and 2.
    EXPECT_EQ(platform.dialogs.numThings, 1);
    EXPECT_EQ(platform.queuedDialogs(), 2);
    EXPECT_TRUE(platform.dialogOpen());
    // Answering the sheet brings up the waiting alert in the same call, before the sheet's own
    // delayed answer is delivered. That is how the second question can be answered first.
    ASSERT_TRUE(platform.answerCurrent(1));
    EXPECT_EQ(platform.dialogs.numThings, 2);
    ASSERT_TRUE(platform.answerCurrent(0));
    pump();
    ASSERT_EQ(wm.answers.size(), 2u);
    EXPECT_EQ(wm.answers[0].key, "ConfirmDownloadChoice");  // answered at once
    EXPECT_EQ(wm.answers[0].index, 0);
    EXPECT_EQ(wm.answers[1].key, "MainMenuSaveSizeChoice");  // after its delay
    EXPECT_EQ(wm.answers[1].index, 1);
    // The title must come from the sheet's own choices, although another dialog with other choices
    // was up while this answer waited.
    EXPECT_EQ(wm.answers[1].text, "Full");
}

TEST_F(PlatformCoreTest, AForgottenWorldManagerGetsNoAnswers) {
    RecordingWorld wm;
    systemFunctions().showActionSheet(&wm, "A", "t", choices({"x"}));
    ASSERT_TRUE(platform.answerCurrent(1));  // the answer is on its way
    // With "A" answered, "B" is on screen and "C" waits behind it. Forgetting the manager
    // therefore has to drop three things at once: an answer in flight, a shown dialog and a queued
    // one.
    systemFunctions().showChoiceAlert(&wm, "B", "t", "m", choices({"y"}));
    systemFunctions().showTextPrompt(&wm, "C", "t", "m");
    systemFunctions().forgetWorldManager(&wm);
    // The result is ignored, since no dialog may be left to answer. What counts is that neither
    // this tap nor the delayed answer from "A" reaches wm.
    platform.answerCurrent(1);
    pump();
    EXPECT_TRUE(wm.answers.empty());
    EXPECT_EQ(platform.queuedDialogs(), 0);
    // A photo delivered to nobody is deleted, not handed on.
    systemFunctions().deliverPickedImage(&wm, new FlexImage<unsigned char>(4, 4, 3));
    // Called between the delivery and the pump(), while the photo is still on its way. The layer
    // has taken over the image, so the test does not delete it.
    systemFunctions().forgetWorldManager(&wm);
    pump();
}

TEST_F(PlatformCoreTest, TheHeadlessBackendAnswersCancel) {
    // Null selects the built-in backend, so systemFunctions() stays usable with no platform
    // installed.
    setSystemFunctions(nullptr);
    RecordingWorld wm;
    systemFunctions().showChoiceAlert(&wm, "ConfirmDownloadChoice", "Download Style?", "m", choices({"Download"}));
    systemFunctions().showAlert("Note", "");
    // Capturing can start after both dialogs are queued because the text is printed by poll(),
    // which settles one dialog a call.
    testing::internal::CaptureStdout();
    systemFunctions().poll();  // the choice alert: Cancel
    systemFunctions().poll();  // the plain alert: dismissed
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("[dialog] : Note"), std::string::npos) << printed;
    ASSERT_EQ(wm.answers.size(), 1u);
    EXPECT_EQ(wm.answers[0].index, 0);
    EXPECT_EQ(wm.answers[0].text, "Cancel");
    EXPECT_EQ(systemFunctions().queuedDialogs(), 0);
    EXPECT_FALSE(systemFunctions().saveImageToLibrary(FlexImage<unsigned char>(2, 2, 3), nullptr));
    // Puts the fixture's recording platform back in place of the built-in backend.
    setSystemFunctions(&platform);
}

TEST_F(PlatformCoreTest, PickerAndWebPages) {
    RecordingWorld wm;
    systemFunctions().pickImage(&wm, 1);  // no camera on a desktop
    EXPECT_EQ(platform.countTitled("Camera Not Available"), 1);
    EXPECT_EQ(platform.pickRequests.numThings, 0);
    systemFunctions().openWebView(&wm, "http://example.org/help");
    wm.takeLinks = true;
    systemFunctions().openWebView(&wm, "http://example.org/Style.pvf");
    // The world manager was asked about both addresses, but just the first was opened, because the
    // second was claimed.
    EXPECT_EQ(wm.links.size(), 2u);
    ASSERT_EQ(platform.openedURLs.numThings, 1);
    EXPECT_STREQ(platform.openedURLs.theArray[0].c_str(), "http://example.org/help");
    // Nothing could be started to show the page: the user hears of it.
    EXPECT_EQ(platform.countTitled("Page Not Opened"), 0);
    platform.openResult = false;
    wm.takeLinks = false;
    systemFunctions().openWebView(&wm, "http://example.org/help");
    pump();
    EXPECT_EQ(platform.countTitled("Page Not Opened"), 1);
}

TEST_F(PlatformCoreTest, ActivityIndicatorSpinsWhileShowsOutnumberHides) {
    // The count belongs to the whole program, not to this fixture, so the numbers below hold only
    // if it starts at 0.
    ASSERT_EQ(activityIndicatorCount(), 0);
    showActivityIndicator();
    showActivityIndicator();
    // The hide comes from another thread, and join() makes sure it has been counted before the
    // pump.
    std::thread([] { hideActivityIndicator(); }).join();
    pump();
    EXPECT_EQ(activityIndicatorCount(), 1);
    EXPECT_TRUE(activityIndicatorSpinning());
    hideActivityIndicator();
    pump();
    EXPECT_FALSE(activityIndicatorSpinning());
    // A hide before any show goes to -1; the next show only brings it back to 0.
    hideActivityIndicator();
    showActivityIndicator();
    pump();
    EXPECT_EQ(activityIndicatorCount(), 0);
    EXPECT_FALSE(activityIndicatorSpinning());
    // The count runs 1, 2, 1, 0, -1, 0, yet two changes reach the platform: on when it rises above
    // 0 and off when it returns there.
    ASSERT_EQ(platform.indicatorChanges.numThings, 2);
    EXPECT_EQ(platform.indicatorChanges.theArray[0], 1);
    EXPECT_EQ(platform.indicatorChanges.theArray[1], 0);
}

TEST_F(PlatformCoreTest, FilesAndFolders) {
    GrowString folder;
    // The doubled slash at the end must come back as a single one.
    setDocumentsDirectory((root + "/d//").c_str());
    documentsDirectory(folder);
    EXPECT_EQ(std::string(folder.c_str()), root + "/d/");
    setDocumentsDirectory(documents.c_str());

    std::string a = root + "/a.txt", deep = root + "/x/y/z/b.txt";
    writeFile(a, "one");
    EXPECT_TRUE(copyFile(GrowString(a.c_str()), GrowString(deep.c_str())));
    EXPECT_EQ(readFile(deep), "one");
    writeFile(a, "two");
    EXPECT_TRUE(copyFile(GrowString(a.c_str()), GrowString(deep.c_str())));  // replaces
    EXPECT_EQ(readFile(deep), "two");
    // A missing source has to be noticed before the target's folder is made, or a failed copy
    // would leave an empty "new" behind.
    EXPECT_FALSE(copyFile(GrowString((root + "/none").c_str()), GrowString((root + "/new/c.txt").c_str())));
    EXPECT_FALSE(fileExists(root + "/new"));
    EXPECT_FALSE(copyFile(GrowString((root + "/x").c_str()), GrowString((root + "/c.txt").c_str())));  // a folder

    std::string c = root + "/c.txt";
    // moveFile() refuses an existing target, so this success also shows that the failed folder
    // copy above left no c.txt.
    EXPECT_TRUE(moveFile(GrowString(a.c_str()), GrowString(c.c_str())));
    writeFile(a, "three");
    EXPECT_FALSE(moveFile(GrowString(a.c_str()), GrowString(c.c_str())));  // never replaces
    EXPECT_EQ(readFile(c), "two");
    EXPECT_EQ(readFile(a), "three");

    GrowArray<GrowString> names;
    names.push(GrowString("kept"));  // the list is appended to, not cleared
    EXPECT_TRUE(listDirectory(GrowString((root + "/x/y/").c_str()), names));
    // "kept" plus "z" makes two, so the "." and ".." entries are not listed.
    ASSERT_EQ(names.numThings, 2);
    EXPECT_STREQ(names.theArray[1].c_str(), "z");
    GrowArray<GrowString> none;
    EXPECT_FALSE(listDirectory(GrowString((root + "/missing/").c_str()), none));
    EXPECT_EQ(none.numThings, 0);
    GrowString error;
    EXPECT_TRUE(removeFile(GrowString(c.c_str()), &error));
    EXPECT_FALSE(removeFile(GrowString(c.c_str()), &error));
    EXPECT_GT(error.length(), 0);

    // The text after the last dot counts, in its own case: "c.pvf.bak" gives "bak", while ".pvf"
    // is all extension and still a style.
    struct Ext {
        const char* name;
        const char* extension;
        bool style;
    } extensions[] = {{"a.PVF", "PVF", true}, {"c.pvf.bak", "bak", false}, {".pvf", "pvf", true},
                      {"noext", "", false}, {"dot.", "", false}, {"x.pv", "pv", false}};
    for (const Ext& e : extensions) {
        EXPECT_STREQ(fileExtension(GrowString(e.name)).c_str(), e.extension) << e.name;
        EXPECT_EQ(hasStyleExtension(GrowString(e.name)), e.style) << e.name;
    }
    // The second argument asks for an exact-case match, so the name accepted in the table above is
    // refused.
    EXPECT_FALSE(hasStyleExtension(GrowString("a.PVF"), true));
}

TEST_F(PlatformCoreTest, UserDefaultsSurviveARestartOfTheStore) {
    setUserDefaultString("LastFilterName", "Two\nLines = and \\ more");
    setUserDefaultInt("statHelpViews", 41);
    EXPECT_EQ(incrementUserDefault("statHelpViews"), 42);
    EXPECT_EQ(incrementUserDefault("statNew"), 1);
    // Drops what is held in memory and reads the file again, so the checks below see what was
    // really written, including the newline, equals sign and backslash.
    reloadUserDefaults();
    EXPECT_STREQ(userDefaultString("LastFilterName").c_str(), "Two\nLines = and \\ more");
    EXPECT_EQ(userDefaultInt("statHelpViews"), 42);
    EXPECT_EQ(userDefaultInt("statNew"), 1);
    EXPECT_EQ(userDefaultInt("absent"), 0);
    // An absent number reads as 0, just like a stored 0; hasUserDefault() tells the two apart.
    EXPECT_FALSE(hasUserDefault("absent"));
    EXPECT_EQ(std::string(userDefaultsPath().c_str()), config + "defaults");
    EXPECT_EQ(listFolder(config), std::vector<std::string>{"defaults"});  // no temporary file left
    EXPECT_TRUE(userDefaultsWriteOk());
}

}  // namespace
