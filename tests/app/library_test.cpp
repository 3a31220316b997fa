// The style library on disk: reading the folder, sorting, selecting, URL parsing, rename, delete,
// import and saving, with real files in a temporary documents folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "testsupport/AppTest.h"
#include "app/FilterPreviewPage.h"
#include "engine/ImageModCompound.h"
#include "services/PlatformFiles.h"
#include "services/StyleDownload.h"
#include "services/UserDefaults.h"

using namespace apptest;

namespace {

// Tests write real files, start the world on them, run one library operation and then compare
// three things: the files on disk, the style names in the world and the dialogs recorded by the
// platform. Dialog answers are queued and take effect in pump(). Answer 0 cancels, and 1 is the
// first choice or the confirming button.
class LibraryTest : public AppTest {
protected:
    // Starts on a style folder holding exactly these files (no default styles installed).
    PVWorldManager& startWith(const std::vector<std::pair<std::string, std::string>>& files) {
        // The folder and its files must exist before start(), which reads them.
        createDirectoryForPath(GrowString(styleFolder.c_str()));
        for (const auto& f : files) writeFile(styleFolder + f.first, f.second);
        // Marks the default styles as already installed. Without this, start-up could add its own
        // files and the exact folder listings below would fail.
        setUserDefaultInt("FiltersVersionInt", 3);
        return start();
    }
    ImageMod* style(const char* name) { return world->findStyle(GrowString(name)); }
    // Returns -1 when there is no such style or it is not a compound, and 0 for a compound without
    // steps. The test of broken files needs that difference: it expects the style to be present
    // but empty.
    int subModCount(const char* name) {
        ImageModCompound* c = dynamic_cast<ImageModCompound*>(style(name));
        return c ? c->subMods.numThings : -1;
    }
};

// The extension counts in either case but only at the very end, so "c.pvf.bak" is skipped and
// ".pvf" becomes a style with an empty name. Eight files therefore give six styles.
TEST_F(LibraryTest, ReadsStyleFilesByExtensionAndSortsByName) {
    startWith({{"a.PVF", exposureStyle(0.5f)},
               {"b.pvf", exposureStyle(0.5f)},
               {"c.pvf.bak", exposureStyle(0.5f)},
               {".pvf", exposureStyle(0.5f)},
               {"notes.txt", "hello"},
               {"gamma.pvf", exposureStyle(0.5f)},
               {"My_Style.pvf", exposureStyle(0.5f)},
               {"Alpha.pvf", exposureStyle(0.5f)}});
    // Sorting ignores case: byte order would put "Alpha" before "a". The underscore of the file
    // name is shown as a space.
    EXPECT_EQ(styleNames(), (std::vector<std::string>{"", "a", "Alpha", "b", "gamma", "My Style"}));
    EXPECT_EQ(world->userStyles.numThings, 6);
    ImageMod* mine = style("My Style");
    ASSERT_NE(mine, nullptr);
    // The path keeps the file's own spelling, underscore included. It could not be rebuilt from
    // the name, since "My Style" might equally stand for a file with a space.
    EXPECT_EQ(mine->getSourcePath().c_str(), styleFolder + "My_Style.pvf");
    EXPECT_EQ(subModCount("My Style"), 1);
    // Each style starts from its file's values.
    mine->findVariable(GrowString("Amount"))->value = 0.3f;
    mine->restoreVariables();
    // This is the Amount of the style as a whole, hence 1.0 and not the 0.5 passed to
    // exposureStyle. The Amount of a single step is reached through subMods, as in the saving
    // test.
    EXPECT_FLOAT_EQ(mine->findVariable(GrowString("Amount"))->value, 1.0f);
}

// The fallback appears in styles but is not counted in userStyles, so there is a current style
// even when the folder holds none.
TEST_F(LibraryTest, EmptyFolderGivesTheOriginalStyle) {
    startWith({{"readme.txt", "x"}});
    EXPECT_EQ(styleNames(), std::vector<std::string>{"Original"});
    EXPECT_EQ(world->userStyles.numThings, 0);
    EXPECT_STREQ(world->currentStyle->typeName.c_str(), "Original");
}

TEST_F(LibraryTest, HostileAndBrokenFilesLoadAsEmptyStyles) {
    // Thirty levels of sub-styles, each holding two of the level below: about 2^30 mods if expanded.
    std::string nested = "<filter version=\"3\">\n";
    // The file is only some thirty short definitions, so a limit on file size cannot catch it; the
    // expansion itself has to be bounded.
    nested += "<submod name=\"S0\"><mod name=\"Exposure\" version=\"1\" enabled=\"1\"></mod></submod>\n";
    for (int i = 1; i <= 30; i++) {
        std::string inner = "S" + std::to_string(i - 1);
        nested += "<submod name=\"S" + std::to_string(i) + "\"><mod name=\"" + inner +
                  "\" version=\"1\" enabled=\"1\"></mod><mod name=\"" + inner +
                  "\" version=\"1\" enabled=\"1\"></mod></submod>\n";
    }
    nested += "<mod name=\"S30\" version=\"1\" enabled=\"1\"></mod>\n</filter>\n";
    std::string deep;
    // None of these elements is closed. A parser that calls itself once per level would go 5000
    // calls deep.
    for (int i = 0; i < 5000; i++) deep += "<filter>";
    std::string huge(17 * 1024 * 1024, ' ');
    // The opening tag is exactly 20 characters, so the length stays at 17 MiB. The file starts
    // like a proper style and differs by its size.
    huge.replace(0, 20, "<filter version=\"3\">");
    startWith({{"Nested.pvf", nested},
               {"Deep.pvf", deep},
               {"Huge.pvf", huge},
               {"Page.pvf", "<!DOCTYPE html><html><body>Not found</body></html>"},
               {"Unknown.pvf", "<filter><mod name=\"NoSuchMod\"></mod></filter>"},
               {"Good.pvf", exposureStyle(0.5f)}});
    // Zero, not -1: a file that cannot be used still gives a style under its name, only without
    // steps.
    for (const char* name : {"Nested", "Deep", "Huge", "Page", "Unknown"}) EXPECT_EQ(subModCount(name), 0) << name;
    EXPECT_EQ(subModCount("Good"), 1);
    // All six files are listed, so one bad file neither vanishes nor stops the others from
    // loading.
    EXPECT_EQ(world->styles.numThings, 6);
}

TEST_F(LibraryTest, SelectionByNameAndAcrossReloads) {
    startWith({{"Alpha.pvf", exposureStyle(0.1f)}, {"beta.pvf", exposureStyle(0.2f)}, {"gamma.pvf", exposureStyle(0.3f)}});
    world->selectStyleByName(GrowString("beta"));
    EXPECT_STREQ(world->currentStyle->typeName.c_str(), "beta");
    // The choice is also stored in the user defaults, under the style's name and not its position.
    EXPECT_STREQ(userDefaultString("LastFilterName").c_str(), "beta");
    world->selectStyleByName(GrowString("Nope"));  // the current style stays
    EXPECT_STREQ(world->currentStyle->typeName.c_str(), "beta");

    world->selectStyleByName(GrowString("Alpha"));
    ImageMod* before = world->currentStyle;
    world->reloadStyles();
    // Reloading builds new style objects. The old pointer is only compared here and must not be
    // followed, since its object may be gone.
    EXPECT_NE(world->currentStyle, before);
    EXPECT_STREQ(world->currentStyle->typeName.c_str(), "Alpha");
    // The sliders must point into the new objects too: at the first step of a compound, or at the
    // style itself if it is not one. A target left from before the reload would refer to the old
    // style.
    EXPECT_EQ(world->sliderTarget, world->currentStyle->getModKind() == kModCompound
                                       ? dynamic_cast<ImageModCompound*>(world->currentStyle)->subMods.theArray[0]
                                       : world->currentStyle);
    unlink((styleFolder + "Alpha.pvf").c_str());
    // The current name no longer exists, so the selection falls back to the list position. Alpha
    // was at position 0, where beta now stands.
    world->reloadStyles();
    EXPECT_STREQ(world->currentStyle->typeName.c_str(), "beta");  // now at position 0
    // The chooser page keeps a list of its own, which must follow the reload.
    EXPECT_EQ(world->filterPreviewPage->styleList.numThings, 2);
}

TEST_F(LibraryTest, OpenedURLsAndWebLinksAskToDownload) {
    startWith({});
    struct Case {
        const char* url;
        bool viaScheme;  // openURL, else webLinkRequested
        bool handled;
        const char* address;  // pendingDownloadURL afterwards
        const char* styleName;
    };
    // openURL takes only the program's own scheme with a non-empty url parameter, and
    // webLinkRequested only plain addresses that end in ".pvf". That ending is case-sensitive
    // here, unlike for files on disk, and a query after it also disqualifies the link. The address
    // is kept as written, while the name shown turns "%20" and "_" into spaces: "Old%20Film_2.pvf"
    // becomes "Old Film 2".
    const Case cases[] = {
        {"vavivazir://get?url=http://example.org/Old%20Film_2.pvf", true, true,
         "http://example.org/Old%20Film_2.pvf", "Old Film 2"},
        {"vavivazir://get", true, false, "", nullptr},
        {"vavivazir://get?url=", true, false, "", nullptr},
        {"https://get?url=http://example.org/a.pvf", true, false, "", nullptr},
        {"http://example.org/styles/My_Style.pvf", false, true, "http://example.org/styles/My_Style.pvf", "My Style"},
        {"http://example.org/styles/My_Style.PVF", false, false, "", nullptr},
        {"http://example.org/styles/My_Style.pvf?x=1", false, false, "", nullptr},
        {"vavivazir://get?url=http://example.org/a.pvf", false, false, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // All rows share one world. Without this reset, a refused link would still show the
        // address left by the row before it.
        world->pendingDownloadURL = GrowString();
        platform.clearRecords();
        bool handled = c.viaScheme ? world->openURL(GrowString(c.url)) : world->webLinkRequested(GrowString(c.url));
        EXPECT_EQ(handled, c.handled);
        EXPECT_STREQ(world->pendingDownloadURL.c_str(), c.address);
        // A link that is not handled must not raise a dialog either.
        if (!c.styleName) {
            EXPECT_EQ(platform.dialogs.numThings, 0);
            continue;
        }
        const DialogRequest* d = platform.lastDialog("ConfirmDownloadChoice");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, kDialogChoiceAlert);
        EXPECT_STREQ(d->title.c_str(), "Download Style?");
        EXPECT_EQ(std::string(d->message.c_str()),
                  std::string("Do you want to download and install the style \"") + c.styleName +
                      "\"? If you have an existing style with the same name, it will be overwritten with the new style.");
        ASSERT_EQ(d->choices.numThings, 1);
        EXPECT_STREQ(d->choices.theArray[0].c_str(), "Download");
        platform.answerCurrent(0);  // Cancel: nothing is fetched
        // The answer is delivered here, so the folder can be checked only afterwards.
        pump();
        EXPECT_EQ(listFolder(styleFolder).size(), 0u);
    }
}

TEST_F(LibraryTest, RenameMovesTheStylesOwnFileAndNeverReplacesAnother) {
    struct Case {
        const char* name;
        const char* styleName;
        const char* newName;
        std::vector<std::string> filesAfter;
        const char* alert;  // null: none
    };
    // Names are in the order listFolder returns them. Inside this test the variable hides the
    // fixture's start(), which is still reached through startWith().
    const std::vector<std::string> start = {"B.pvf", "My_Style.pvf", "Old.pvf", "Up.PVF"};
    // A new name that is unchanged or contains a slash is ignored without an alert; only a clash
    // with another style is reported. The file is found by its real path, so "My Style" moves
    // My_Style.pvf. The new file gets a lower-case extension, so Up.PVF becomes Down.pvf.
    const Case cases[] = {
        {"plain", "Old", "New", {"B.pvf", "My_Style.pvf", "New.pvf", "Up.PVF"}, nullptr},
        {"same name", "Old", "Old", start, nullptr},
        {"slash", "Old", "x/y", start, nullptr},
        {"onto another style", "Old", "B", start, "Rename Error"},
        {"underscore file", "My Style", "Yours", {"B.pvf", "Old.pvf", "Up.PVF", "Yours.pvf"}, nullptr},
        {"upper-case extension", "Up", "Down", {"B.pvf", "Down.pvf", "My_Style.pvf", "Old.pvf"}, nullptr},
        {"not a file style", "Missing", "Other", start, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Googletest prepares the fixture once per test, so each row renews it by hand. Tearing
        // down first keeps the calls paired with the framework's own SetUp before the test and
        // TearDown after it.
        TearDown();
        SetUp();
        startWith({{"Old.pvf", exposureStyle(0.1f)}, {"B.pvf", exposureStyle(0.2f)},
                   {"My_Style.pvf", exposureStyle(0.3f)}, {"Up.PVF", exposureStyle(0.4f)}});
        // The listing alone would not reveal that B.pvf had been overwritten by another style, so
        // its content is compared too.
        std::string oldB = readFile(styleFolder + "B.pvf");
        world->renameStyle(GrowString(c.styleName), GrowString(c.newName));
        pump();
        EXPECT_EQ(listFolder(styleFolder), c.filesAfter);
        EXPECT_EQ(readFile(styleFolder + "B.pvf"), oldB);
        if (c.alert) {
            ASSERT_EQ(platform.dialogs.numThings, 1);
            EXPECT_STREQ(platform.dialogs.theArray[0].title.c_str(), c.alert);
        } else {
            EXPECT_EQ(platform.dialogs.numThings, 0);
        }
        // Each file gives one style, so the world's list must have been brought up to date after
        // the rename.
        EXPECT_EQ((size_t)world->styles.numThings, c.filesAfter.size());
    }
}

TEST_F(LibraryTest, RenameThroughThePromptAndTheStyleSheet) {
    startWith({{"Old.pvf", exposureStyle(0.1f)}, {"B.pvf", exposureStyle(0.2f)}});
    // The chooser's long press keeps the style and raises the sheet; "Rename" opens the prompt.
    world->heldStyle = style("Old");
    GrowArray<GrowString> choices;
    // The order matters: answers count from 1, so "Delete" is 1 and "Rename" is 2, the value
    // queued below.
    choices.push(deleteChoice);
    choices.push(renameChoice);
    systemFunctions().showActionSheet(world, "PreviewPageFilterOperation", "What would you like to do?", choices);
    // Both answers are queued before pump(), because the prompt that takes the second one appears
    // only once the first has been handled.
    platform.queueAnswer(2);
    platform.queueAnswer(1, "Fresh Name");
    pump();
    const DialogRequest* prompt = platform.lastDialog("PreviewPageRenameSavedStyle");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->kind, kDialogTextPrompt);
    EXPECT_STREQ(prompt->title.c_str(), "Rename Style");
    EXPECT_STREQ(prompt->message.c_str(), "Enter a new name for the style \"Old\".");
    // A typed space stays a space in the file name; it is not turned into an underscore.
    EXPECT_EQ(listFolder(styleFolder), (std::vector<std::string>{"B.pvf", "Fresh Name.pvf"}));
}

TEST_F(LibraryTest, DeleteAsksFirstAndAReloadInBetweenDeletesNothing) {
    startWith({{"Old.pvf", exposureStyle(0.1f)}, {"B.pvf", exposureStyle(0.2f)}});
    // With true the style is deleted only after a confirmation, so nothing has changed on disk at
    // this point.
    world->deleteStyle(style("Old"), true);
    const DialogRequest* d = platform.lastDialog("PreviewPageDeleteSavedStyleConfirmed");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->title.c_str(), "Confirm Delete");
    EXPECT_STREQ(d->message.c_str(),
                 "Are you sure you want to delete the style \"Old\"? You can download deleted default "
                 "styles from the Online Style Library.");
    world->reloadStyles();  // the style object the question was about is gone
    // The confirmation still arrives, but it belongs to a style object from before the reload. It
    // must be dropped, neither following the old pointer nor deleting the new style of the same
    // name.
    platform.queueAnswer(1);
    pump();
    EXPECT_EQ(listFolder(styleFolder), (std::vector<std::string>{"B.pvf", "Old.pvf"}));

    // Asking again about the reloaded object works, which shows that the dropped answer left
    // nothing blocked.
    world->deleteStyle(style("Old"), true);
    platform.queueAnswer(1);
    pump();
    EXPECT_EQ(listFolder(styleFolder), std::vector<std::string>{"B.pvf"});
    EXPECT_EQ(styleNames(), std::vector<std::string>{"B"});

    // The fallback style has no file: nothing happens.
    unlink((styleFolder + "B.pvf").c_str());
    world->reloadStyles();
    // Passing false skips the question, so the missing file is the only thing that stops this
    // deletion.
    world->deleteStyle(world->styles.theArray[0], false);
    EXPECT_EQ(styleNames(), std::vector<std::string>{"Original"});
}

// A shared X.pvf meets an existing X.pvf and is stored as "X 2.pvf", while the user's own file
// keeps its content. Y.PVF has no rival and keeps its name, extension case included.
TEST_F(LibraryTest, ImportMovesSharedFilesUnderFreeNames) {
    startWith({{"X.pvf", exposureStyle(0.1f)}});
    std::string mine = readFile(styleFolder + "X.pvf");
    writeFile(documents + "X.pvf", exposureStyle(0.9f));
    writeFile(documents + "Y.PVF", exposureStyle(0.8f));
    writeFile(documents + "notes.txt", "keep");
    // A directory with a style's extension must be left in place: only plain files are imported.
    mkdir((documents + "Folder.pvf").c_str(), 0755);
    world->filterPreviewPage->setMode(FilterPreviewPage::kModeAdjustments);
    world->importSharedFiles(PVWorldManager::kKeepChooserMode);
    EXPECT_EQ(readFile(styleFolder + "X.pvf"), mine);
    EXPECT_EQ(readFile(styleFolder + "X 2.pvf"), exposureStyle(0.9f));
    EXPECT_TRUE(fileExists(styleFolder + "Y.PVF"));
    // The imported files are gone from here, so they were moved, not copied. "User Styles" is the
    // style folder itself, which lies inside the documents folder.
    EXPECT_EQ(listFolder(documents), (std::vector<std::string>{"Folder.pvf", "User Styles", "notes.txt"}));
    EXPECT_EQ(styleNames(), (std::vector<std::string>{"X", "X 2", "Y"}));
    EXPECT_EQ(world->filterPreviewPage->mode, FilterPreviewPage::kModeAdjustments);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionOpenChooser);

    // Back to idle, so that the check below sees the second call open the chooser and not the
    // state left by the first.
    world->transitionState = PVWorldManager::kTransitionIdle;
    // nothing to import: the chooser still opens, in borders mode
    world->importSharedFiles(FilterPreviewPage::kModeBorders);
    EXPECT_EQ(world->filterPreviewPage->mode, FilterPreviewPage::kModeBorders);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionOpenChooser);
}

// Shared files are checked as downloads are: whatever is not a style stays in the documents
// folder, and the user is told once per file why it was not taken.
TEST_F(LibraryTest, ImportRefusesWhatIsNotAStyleAndSaysWhy) {
    startWith({});
    std::string random(4096, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 generator(23);
    for (char& c : random) c = static_cast<char>(generator());
    std::string costly = "<filter version=\"3\">\n";
    // Every step is valid and known, so the file can be refused only for its total cost.
    for (int i = 0; i < 200; i++) costly += "<mod name=\"Exposure\" version=\"1\" enabled=\"1\"></mod>\n";
    costly += "</filter>\n";
    struct Refused {
        const char* name;
        const char* reason;
    };
    // Each reason is a fragment that must appear in the alert on the line of that file.
    const Refused refused[] = {
        {"Blank.pvf", "larger than a style can be"},
        {"Random.pvf", "not text"},
        {"Passwd.pvf", "not a plain file"},
        {"Fifo.pvf", "not a plain file"},
        {"Text.pvf", "not a style document"},
        {"Costly.pvf", "more than a style may"},
        {"Unknown.pvf", "no step this program knows"},
        {"Empty.pvf", "empty"},
    };
    // One byte above the limit, taken from the constant so that the test follows a change to it.
    writeFile(documents + "Blank.pvf", std::string(kMaxStyleFileBytes + 1, ' '));
    writeFile(documents + "Random.pvf", random);
    // The target is normally a readable text file, so the expected reason shows that the link
    // itself was refused and not the text behind it.
    ASSERT_EQ(symlink("/etc/passwd", (documents + "Passwd.pvf").c_str()), 0);
    // Opening a FIFO for reading normally waits for a writer. None exists here, so an import that
    // simply opened the file would hang the test.
    ASSERT_EQ(mkfifo((documents + "Fifo.pvf").c_str(), 0644), 0);
    writeFile(documents + "Text.pvf", "root:x:0:0:root:/root:/bin/bash\n");
    writeFile(documents + "Costly.pvf", costly);
    // The library loads such a file from its own folder as an empty style, but an import refuses
    // it, since it would add a style that does nothing.
    writeFile(documents + "Unknown.pvf", "<filter version=\"3\"><mod name=\"Nothing Known\"></mod></filter>");
    writeFile(documents + "Empty.pvf", "");
    writeFile(documents + "Good.pvf", exposureStyle(0.5f));

    world->importSharedFiles(PVWorldManager::kKeepChooserMode);
    // The eight refused files must not keep the good one from being imported.
    EXPECT_EQ(styleNames(), std::vector<std::string>{"Good"});
    EXPECT_EQ(listFolder(styleFolder), std::vector<std::string>{"Good.pvf"});
    // One alert names every refused file with its reason.
    ASSERT_EQ(platform.dialogs.numThings, 1);
    EXPECT_STREQ(platform.dialogs.theArray[0].title.c_str(), "Import Failed");
    const std::string message = platform.dialogs.theArray[0].message.c_str();
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_TRUE(fileExists(documents + r.name));  // left where it was
        size_t at = message.find(std::string("\"") + r.name + "\": ");
        ASSERT_NE(at, std::string::npos) << message;
        // Only the text up to the line end is searched, so a reason given for another file cannot
        // satisfy the check. On a last line without a newline, find returns npos and substr simply
        // runs to the end of the message.
        EXPECT_EQ(message.substr(at, message.find('\n', at) - at).find(r.reason) != std::string::npos, true)
            << message;
    }
    // Opening the chooser again does not repeat the alert for files nobody changed; a file that
    // changed is told again.
    pump();
    platform.clearRecords();
    world->importSharedFiles(PVWorldManager::kKeepChooserMode);
    pump();
    EXPECT_EQ(platform.dialogs.numThings, 0);
    // Both the content and the length differ from before, so the change does not depend on the
    // file's time stamp alone.
    writeFile(documents + "Text.pvf", "still not a style, and longer");
    world->importSharedFiles(PVWorldManager::kKeepChooserMode);
    pump();
    ASSERT_EQ(platform.dialogs.numThings, 1);
    EXPECT_NE(std::string(platform.dialogs.theArray[0].message.c_str()).find("\"Text.pvf\""), std::string::npos);
}

// A style file handed to the program: refused with its reason, or copied in and imported; a
// failing write names its cause.
TEST_F(LibraryTest, ImportingAHandedFileChecksItAndNamesFailures) {
    startWith({});
    // These files lie outside the documents folder, so the import has to bring them in itself.
    const std::string outside = root + "/outside/";
    ASSERT_TRUE(createDirectoryForPath(GrowString(outside.c_str())));
    writeFile(outside + "Mine.pvf", exposureStyle(0.3f));
    writeFile(outside + "Bad.pvf", std::string(3000, 'x'));
    ASSERT_EQ(symlink("/etc/passwd", (outside + "Link.pvf").c_str()), 0);
    ASSERT_EQ(mkfifo((outside + "Fifo.pvf").c_str(), 0644), 0);

    EXPECT_TRUE(world->importStyleFile(GrowString((outside + "Mine.pvf").c_str())));
    pump();
    EXPECT_EQ(styleNames(), std::vector<std::string>{"Mine"});
    EXPECT_EQ(platform.dialogs.numThings, 0);
    // Every refusal returns false and raises its own alert naming the file. "Missing.pvf" was
    // never created and must be reported in the same way.
    for (const char* bad : {"Bad.pvf", "Link.pvf", "Fifo.pvf", "Missing.pvf"}) {
        SCOPED_TRACE(bad);
        platform.clearRecords();
        EXPECT_FALSE(world->importStyleFile(GrowString((outside + bad).c_str())));
        pump();
        ASSERT_EQ(platform.dialogs.numThings, 1);
        EXPECT_STREQ(platform.dialogs.theArray[0].title.c_str(), "Import Failed");
        EXPECT_NE(std::string(platform.dialogs.theArray[0].message.c_str()).find(bad), std::string::npos);
    }
    // Nothing is left behind: the refused files were not copied in, and Mine.pvf has moved on to
    // the style folder.
    EXPECT_EQ(listFolder(documents), std::vector<std::string>{"User Styles"});

    // A name so long that the file written beside it first cannot be created.
    const std::string longName(251, 'L');
    writeFile(outside + longName + ".pvf", exposureStyle(0.3f));
    platform.clearRecords();
    EXPECT_FALSE(world->importStyleFile(GrowString((outside + longName + ".pvf").c_str())));
    pump();
    ASSERT_EQ(platform.dialogs.numThings, 1);
    EXPECT_NE(std::string(platform.dialogs.theArray[0].message.c_str()).find("name is too long"), std::string::npos);

    // A documents folder that cannot be written (permissions bind only a user without privileges).
    if (geteuid() != 0) {
        chmod(documents.c_str(), 0555);
        platform.clearRecords();
        EXPECT_FALSE(world->importStyleFile(GrowString((outside + "Mine.pvf").c_str())));
        // Permissions are restored before the assertions, because a failing ASSERT leaves the test
        // at once and would keep the folder read-only during clean-up.
        chmod(documents.c_str(), 0755);
        pump();
        ASSERT_EQ(platform.dialogs.numThings, 1);
        EXPECT_NE(std::string(platform.dialogs.theArray[0].message.c_str()).find("cannot be written to"),
                  std::string::npos);
    }
    EXPECT_EQ(styleNames(), std::vector<std::string>{"Mine"});
}

TEST_F(LibraryTest, SavingWritesTheChainAtomicallyAndSelectsIt) {
    startWith({{"Base.pvf", exposureStyle(0.4f)}});
    // Saving writes the current chain, here the single step of Base, and makes the new style
    // current.
    ASSERT_TRUE(world->saveCurrentStyle(GrowString("Mine")));
    EXPECT_STREQ(world->currentStyle->typeName.c_str(), "Mine");
    EXPECT_EQ(dynamic_cast<ImageModCompound*>(world->currentStyle)->subMods.numThings, 1);

    // Saving under an existing name replaces that style whole.
    world->selectStyleByName(GrowString("Base"));
    // The change exists only in the loaded style, so finding it in Mine.pvf proves that the live
    // values were saved and not a copy of Base.pvf.
    dynamic_cast<ImageModCompound*>(world->currentStyle)->subMods.theArray[0]->findVariable(GrowString("Amount"))->value = 0.9f;
    ASSERT_TRUE(world->saveCurrentStyle(GrowString("Mine")));
    // Values are written with six decimals, so 0.9f appears as 0.900000.
    EXPECT_NE(readFile(styleFolder + "Mine.pvf").find("0.900000"), std::string::npos);
    EXPECT_EQ(listFolder(styleFolder), (std::vector<std::string>{"Base.pvf", "Mine.pvf"}));

    // An empty name is a cancelled prompt; the others cannot be file names and are refused aloud.
    struct Bad {
        const char* name;
        const char* says;  // in the alert's message; null: no alert
    } bads[] = {{"", nullptr}, {".", "\".\""}, {"..", "\"..\""}, {"a/b", "cannot contain \"/\""}};
    for (const Bad& b : bads) {
        pump();  // the last alert goes
        platform.clearRecords();
        EXPECT_FALSE(world->saveCurrentStyle(GrowString(b.name))) << b.name;
        // A refused save must leave the selection as it was.
        EXPECT_STREQ(world->currentStyle->typeName.c_str(), "Mine");
        // The count is asserted before the first dialog is read, as the array may be empty.
        ASSERT_EQ(platform.dialogs.numThings, b.says ? 1 : 0) << b.name;
        if (b.says) {
            EXPECT_STREQ(platform.dialogs.theArray[0].title.c_str(), "Style Not Saved");
            EXPECT_NE(std::string(platform.dialogs.theArray[0].message.c_str()).find(b.says), std::string::npos)
                << platform.dialogs.theArray[0].message.c_str();
        }
    }
    EXPECT_EQ(listFolder(styleFolder), (std::vector<std::string>{"Base.pvf", "Mine.pvf"}));
    pump();
    platform.clearRecords();

    // A write that fails keeps the old file and tells the user: here the name is so long that
    // the file beside it, written first, cannot be created.
    std::string longName(251, 'L');
    // This file holds the content that the failed save must not touch. Its 255-byte name can be
    // created directly, but not with a suffix added.
    writeFile(styleFolder + longName + ".pvf", exposureStyle(0.2f));
    EXPECT_FALSE(world->saveCurrentStyle(GrowString(longName.c_str())));
    EXPECT_EQ(readFile(styleFolder + longName + ".pvf"), exposureStyle(0.2f));
    ASSERT_EQ(platform.dialogs.numThings, 1);
    EXPECT_STREQ(platform.dialogs.theArray[0].title.c_str(), "Style Not Saved");
    // Base, Mine and the long-named file: a leftover from the failed write would make it four.
    EXPECT_EQ(listFolder(styleFolder).size(), 3u);  // nothing left behind
}

TEST_F(LibraryTest, SaveThroughThePromptAnswer) {
    startWith({{"Base.pvf", exposureStyle(0.4f)}});
    // The prompt is raised directly instead of through the menu. Its identifier leads the answer
    // to the save, so the string must match the one the world handles.
    systemFunctions().showTextPrompt(world, "MainMenuSaveStyleName", "Style Name", "Enter a name for your new style.");
    platform.queueAnswer(1, "Typed");
    pump();
    EXPECT_TRUE(fileExists(styleFolder + "Typed.pvf"));
    EXPECT_STREQ(world->currentStyle->typeName.c_str(), "Typed");
    systemFunctions().showTextPrompt(world, "MainMenuSaveStyleName", "Style Name", "");
    // Text is supplied along with the cancelling answer, so the button must decide and not whether
    // a name was typed.
    platform.queueAnswer(0, "Cancelled");
    pump();
    EXPECT_FALSE(fileExists(styleFolder + "Cancelled.pvf"));
}

}  // namespace
