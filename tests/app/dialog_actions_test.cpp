// Every dialog answer, delivered through the scripted platform: the action of its key happens,
// with the counters it names one higher, "Cancel" does nothing, and no answer reaches the action
// of another dialog. Also the photo save at every size and the intake of a photo.
#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "testsupport/AppTest.h"
#include "testsupport/Pictures.h"
#include "app/MainInterfacePage.h"
#include "app/MainInterfacePositioner.h"
#include "app/MainMenuPage.h"
#include "app/PhotoIntake.h"
#include "services/UserDefaults.h"

namespace {

// Metadata that says which photo it came from.
struct TaggedMetadata : FlexImageMetadata {
    // The tag is fixed at construction, so two photos of the same size can still be told apart
    // after they have gone through the world.
    explicit TaggedMetadata(int t) : tag(t) {}
    // A copy carries the same tag, so a check on the tag holds whether the platform receives the
    // original metadata or a clone of it.
    FlexImageMetadata* clone() const override { return new TaggedMetadata(tag); }
    int tag;
};

// Builds a three-channel photo on the heap. The tests pass the result straight to imageLoaded and
// don't free it through their own pointer. The tag tells the photos apart: prepare loads one with
// 42, and the save test replaces it with one tagged 7.
FlexImage<unsigned char>* makePhoto(int w, int h, int tag = 0) {
    auto* photo = new FlexImage<unsigned char>(w, h, 3);
    testsupport::fillCounting(*photo, 7, 251);
    photo->metadata = new TaggedMetadata(tag);
    return photo;
}

// The order matters only in that snapshot() reads the counters in this sequence and effects()
// finds the name for entry i here again. A counter that is not listed can change without any test
// of effects noticing.
const char* const kCounters[] = {"statTotalPhotosLoaded", "statCameraPhotos", "statLibraryPhotos",
                                 "statLibrarySaves", "statTotalShares", "statFacebookShares",
                                 "statTwitterShares", "statInstagramShares", "statOtherShares"};

// Selects the platform call that raise() makes. Sheets and choice alerts take a list of choices,
// while a prompt has none and gets its answer as text.
enum class Kind { Sheet, Choice, Prompt };

// Tests dialogs by comparing the state before and after an answer. A test calls prepare(), raises
// a dialog, takes a snapshot, queues an answer and pumps; effects() then turns the difference
// between two snapshots into a set of names that can be compared with the expected one.
class DialogActionsTest : public apptest::CachedAppTest {
protected:
    // A started world manager with a photo, and the state each dialog's answer refers to.
    void prepare() {
        // Each case starts afresh: no dialog left up, the default styles installed again, no
        // counters.
        for (int i = 0; i < 10 && platform.currentDialog() != nullptr; i++) platform.answerCurrent(0);
        pump();
        stop();
        pump();
        // The folders are emptied while the world is stopped, and the defaults are reloaded after
        // their files are gone and before start(). In another order the new world could begin with
        // styles or counters of the case before.
        std::filesystem::remove_all(documents);
        std::filesystem::remove_all(config);
        std::filesystem::remove_all(cache);
        reloadUserDefaults();
        start();
        // Loading the photo raises a counter and shows the indicator. It happens here, ahead of
        // every snapshot, so that it never counts as an effect of an answer.
        world->imageLoaded(makePhoto(400, 300, 42));
        pump();
        // The confirmation's "Download" acts on this address. Its scheme is refused, so the answer
        // shows up as a "Download Error" dialog without any network being needed.
        world->pendingDownloadURL = GrowString("ftp://example.invalid/Old.pvf");  // refused at once
        // The rename answer carries only the new name, so the old one has to be in place
        // beforehand. "Dariz" is the style whose file becomes "New.pvf".
        world->renameOldName = GrowString("Dariz");
        world->pendingDeleteStyle = world->findStyle(GrowString("Crisp"));
        world->heldStyle = world->findStyle(GrowString("Mono"));
        // Both styles must exist among the installed ones, or the answers about deleting and about
        // the held style would have nothing to refer to.
        ASSERT_NE(world->pendingDeleteStyle, nullptr);
        ASSERT_NE(world->heldStyle, nullptr);
        // Cleared last, so the records hold nothing from the restart or from loading the photo.
        platform.clearRecords();
    }

    // Puts up a dialog under the given key without going through the page that normally opens it.
    // The title and message are placeholders, as the answer is matched by key. In the answers,
    // index 0 is Cancel and index 1 is the first entry of choices; for a prompt the choices are
    // ignored.
    void raise(Kind kind, const char* key, const std::vector<std::string>& choices) {
        GrowArray<GrowString> list;
        for (const std::string& c : choices) list.push(GrowString(c.c_str()));
        if (kind == Kind::Sheet)
            platform.showActionSheet(world, GrowString(key), GrowString("sheet"), list);
        else if (kind == Kind::Choice)
            platform.showChoiceAlert(world, GrowString(key), GrowString("alert"), GrowString(""), list);
        else
            platform.showTextPrompt(world, GrowString(key), GrowString("prompt"), GrowString(""));
        list.freeArray();
    }

    // Holds plain values taken at one moment. The slider pointer is only ever compared, never
    // followed, because the style it belongs to may have been replaced by the time of the
    // comparison.
    struct Snapshot {
        int saves, picks, dialogs, opened, state;
        std::vector<std::string> styleFiles;
        ImageMod* slider;
        std::vector<int> counters;
        bool igo;
    };
    Snapshot snapshot() {
        Snapshot s;
        s.saves = platform.saves.numThings;
        s.picks = platform.pickRequests.numThings;
        s.dialogs = platform.dialogs.numThings;
        s.opened = platform.openedURLs.numThings;
        s.state = world->transitionState;
        // Only the file names are kept, so a style added, removed or renamed is seen, but not one
        // rewritten under the same name.
        s.styleFiles = apptest::listFolder(styleFolder);
        s.slider = world->sliderTarget;
        for (const char* key : kCounters) s.counters.push_back(userDefaultInt(key));
        s.igo = apptest::fileExists(documents + "Image.igo");
        return s;
    }
    // What changed between two snapshots, as effect names.
    std::set<std::string> effects(const Snapshot& a, const Snapshot& b) {
        // Takes the older snapshot first. The dialogs are read from the platform itself and not
        // from b, so b has to be the current state, and the records must not be cleared between
        // the two snapshots.
        std::set<std::string> out;
        if (b.saves != a.saves) out.insert("save x" + std::to_string(b.saves - a.saves));
        if (b.picks != a.picks) out.insert("pick x" + std::to_string(b.picks - a.picks));
        // Starts at the number of dialogs the older snapshot had seen, so a dialog that was
        // already up is left out and only those that came up since are named.
        for (int i = a.dialogs; i < platform.dialogs.numThings; i++) {
            // Dialogs with a key are named by it, plain alerts by their title. This gives
            // "dialog:PreviewPageRenameSavedStyle" for a prompt but "dialog:Download Error" for an
            // alert.
            const DialogRequest& d = platform.dialogs.theArray[i];
            out.insert("dialog:" + std::string(d.key.length() ? d.key.c_str() : d.title.c_str()));
        }
        if (b.opened != a.opened) out.insert("open x" + std::to_string(b.opened - a.opened));
        // Names the state reached, not the path to it. A transition that has started and ended
        // between the snapshots leaves no trace here.
        if (b.state != a.state) out.insert("state:" + std::to_string(b.state));
        if (b.styleFiles != a.styleFiles) out.insert("style files");
        // A reload replaces every style object, the slider's target with them.
        if (b.slider != a.slider && b.styleFiles == a.styleFiles) out.insert("slider");
        // Entry i of both snapshots belongs to kCounters[i]. A counter going from 0 to 1 gives
        // "statLibrarySaves +1", so an answer counted twice would give "+2" and fail the
        // comparison.
        for (std::size_t i = 0; i < a.counters.size(); i++)
            if (b.counters[i] != a.counters[i])
                out.insert(std::string(kCounters[i]) + " +" + std::to_string(b.counters[i] - a.counters[i]));
        if (b.igo != a.igo) out.insert("Image.igo");
        return out;
    }
};

// Makes a failed comparison readable: a save gives "[save x1] [statLibrarySaves +1] ", and an
// empty set gives an empty text.
std::string describe(const std::set<std::string>& s) {
    std::string text;
    for (const std::string& e : s) text += "[" + e + "] ";
    return text;
}

TEST_F(DialogActionsTest, EveryAnswerDoesItsOwnActionAndNothingElse) {
    const std::vector<std::string> sizes = {"Full", "2000px", "1600px", "1200px", "800px"};
    const std::vector<std::string> shares = {"Facebook", "Twitter", "Instagram", "Email, Print, Etc."};
    const std::vector<std::string> follows = {"Facebook", "Instagram", "Twitter"};
    const std::vector<std::string> operations = {"Delete", "Rename"};
    // One dialog and one answer to it. The text matters for prompts, and expected is the complete
    // set of effects, so an extra effect fails the case just as a missing one does.
    struct Case {
        Kind kind;
        const char* key;
        std::vector<std::string> choices;
        int index;
        const char* text;
        std::set<std::string> expected;
    };
    const std::set<std::string> nothing;
    // Shared by all five sizes, because the effects do not tell one size from another. The sizes
    // themselves are checked in the test of the picture handed to the platform.
    const std::set<std::string> saved = {"save x1", "statLibrarySaves +1"};
    // Each key appears with index 0, which must do nothing, even for a prompt with text typed in,
    // and with its other answers. As an example, index 3 of the share sheet is "Instagram": two
    // counters rise by one, Image.igo appears and an alert comes up. For the style name prompt an
    // empty text is dropped silently, while "a/b", "." and ".." bring an alert and leave the style
    // folder as it was. "Take Photo" is counted although the camera turns out not to be available.
    const std::vector<Case> cases = {
        {Kind::Sheet, "MainMenuSaveSizeChoice", sizes, 0, "", nothing},
        {Kind::Sheet, "MainMenuSaveSizeChoice", sizes, 1, "", saved},
        {Kind::Sheet, "MainMenuSaveSizeChoice", sizes, 2, "", saved},
        {Kind::Sheet, "MainMenuSaveSizeChoice", sizes, 3, "", saved},
        {Kind::Sheet, "MainMenuSaveSizeChoice", sizes, 4, "", saved},
        {Kind::Sheet, "MainMenuSaveSizeChoice", sizes, 5, "", saved},
        {Kind::Choice, "ConfirmDownloadChoice", {"Download"}, 0, "", nothing},
        {Kind::Choice, "ConfirmDownloadChoice", {"Download"}, 1, "", {"dialog:Download Error"}},
        {Kind::Sheet, "MainInterfacePhotoChoice", {"Load From Library", "Take Photo"}, 0, "", nothing},
        {Kind::Sheet, "MainInterfacePhotoChoice", {"Load From Library", "Take Photo"}, 1, "",
         {"pick x1", "statLibraryPhotos +1"}},
        {Kind::Sheet, "MainInterfacePhotoChoice", {"Load From Library", "Take Photo"}, 2, "",
         {"dialog:Camera Not Available", "statCameraPhotos +1"}},
        {Kind::Prompt, "MainMenuSaveStyleName", {}, 0, "Mine", nothing},
        {Kind::Prompt, "MainMenuSaveStyleName", {}, 1, "Mine", {"style files"}},
        {Kind::Prompt, "MainMenuSaveStyleName", {}, 1, "", nothing},
        {Kind::Prompt, "MainMenuSaveStyleName", {}, 1, "a/b", {"dialog:Style Not Saved"}},
        {Kind::Prompt, "MainMenuSaveStyleName", {}, 1, "..", {"dialog:Style Not Saved"}},
        {Kind::Prompt, "MainMenuSaveStyleName", {}, 1, ".", {"dialog:Style Not Saved"}},
        {Kind::Prompt, "PreviewPageRenameSavedStyle", {}, 0, "New", nothing},
        {Kind::Prompt, "PreviewPageRenameSavedStyle", {}, 1, "New", {"style files"}},
        {Kind::Prompt, "PreviewPageRenameSavedStyle", {}, 1, "", nothing},
        {Kind::Choice, "PreviewPageDeleteSavedStyleConfirmed", {"Delete"}, 0, "", nothing},
        {Kind::Choice, "PreviewPageDeleteSavedStyleConfirmed", {"Delete"}, 1, "", {"style files"}},
        {Kind::Sheet, "PreviewPageFilterOperation", operations, 0, "", nothing},
        {Kind::Sheet, "PreviewPageFilterOperation", operations, 1, "", {"dialog:PreviewPageDeleteSavedStyleConfirmed"}},
        {Kind::Sheet, "PreviewPageFilterOperation", operations, 2, "", {"dialog:PreviewPageRenameSavedStyle"}},
        {Kind::Sheet, "MainMenuFollowTypeChoice", follows, 0, "", nothing},
        {Kind::Sheet, "MainMenuFollowTypeChoice", follows, 1, "", {"dialog:Facebook page not set"}},
        {Kind::Sheet, "MainMenuFollowTypeChoice", follows, 2, "", {"open x1"}},
        {Kind::Sheet, "MainMenuFollowTypeChoice", follows, 3, "", {"open x1"}},
        {Kind::Sheet, "MainMenuShareTypeChoice", shares, 0, "", nothing},
        {Kind::Sheet, "MainMenuShareTypeChoice", shares, 1, "", {"dialog:Facebook not available"}},
        {Kind::Sheet, "MainMenuShareTypeChoice", shares, 2, "", {"dialog:Twitter not available"}},
        {Kind::Sheet, "MainMenuShareTypeChoice", shares, 3, "",
         {"statTotalShares +1", "statInstagramShares +1", "Image.igo", "dialog:Photo Ready for Instagram"}},
        {Kind::Sheet, "MainMenuShareTypeChoice", shares, 4, "",
         {"statTotalShares +1", "statOtherShares +1", "open x1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " index " << c.index << " text \"" << c.text << "\"");
        // The world is restarted for each case, since an earlier one may have deleted or renamed
        // the very style a later one needs.
        prepare();
        raise(c.kind, c.key, c.choices);
        // Taken after the dialog is raised, so the dialog itself is not among the effects, and
        // before the answer, so that everything the answer does is.
        Snapshot before = snapshot();
        platform.queueAnswer(c.index, c.text);
        testing::internal::CaptureStdout();
        pump();
        std::string output = testing::internal::GetCapturedStdout();
        // An answer still waiting would mean that no dialog took it.
        EXPECT_EQ(platform.pendingAnswers(), 0);
        // Needed above all for the cases that expect nothing: an empty set of effects would also
        // come from an answer that never arrived. The printed line proves that it reached the
        // action of this key.
        EXPECT_NE(output.find("chose " + std::to_string(c.index) + " from " + c.key), std::string::npos) << output;
        std::set<std::string> got = effects(before, snapshot());
        EXPECT_EQ(got, c.expected) << "got " << describe(got) << "\nexpected " << describe(c.expected);
    }
}

// Choosing a slider depends on the list that amountSubMods gives at the time of the answer, so
// this test asks for the list itself and doesn't rely on a fixed number of entries.
TEST_F(DialogActionsTest, SliderChoiceTakesTheEntryOfTheSameListAndIgnoresOthers) {
    prepare();
    GrowArray<ImageMod*> list;
    world->amountSubMods(list);
    ASSERT_GE(list.numThings, 1);
    const int n = list.numThings;
    // Kept only to be compared with the slider's target later, so it may outlive the list it was
    // read from.
    ImageMod* last = list.theArray[n - 1];
    list.freeArray();
    // All labels are alike, so only the index can lead to the right entry.
    std::vector<std::string> labels(n, "entry");

    for (int index : {0, n + 1}) {  // Cancel, and a list that got shorter while the sheet was open
        ImageMod* before = world->sliderTarget;
        testing::internal::CaptureStdout();
        // Called directly, because a sheet with n entries could not deliver the answer n + 1.
        world->dialogChoice(GrowString("MainInterfaceSliderChoice"), index, GrowString(""));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(world->sliderTarget, before) << index;
    }
    // Cleared first, so the check below can't pass on a target that was already the last entry.
    world->sliderTarget = nullptr;
    raise(Kind::Sheet, "MainInterfaceSliderChoice", labels);
    // Answers count from 1 and the list from 0, so answer n must give theArray[n - 1], the entry
    // remembered in last.
    platform.queueAnswer(n, "entry");
    testing::internal::CaptureStdout();
    pump();
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(world->sliderTarget, last);
    EXPECT_NE(output.find("chose option " + std::to_string(n) + " of " + std::to_string(n)), std::string::npos);
}

// Two dialogs wait at once here, so an answer matched to the newest dialog instead of the one on
// screen would start a download.
TEST_F(DialogActionsTest, AnswersOfQueuedDialogsReachOnlyTheirOwnActions) {
    prepare();
    // The save sheet is up when a download link asks for its confirmation: "Full" (1) must save,
    // and must not start the download; the confirmation's "Cancel" then does nothing.
    raise(Kind::Sheet, "MainMenuSaveSizeChoice", {"Full", "2000px", "1600px", "1200px", "800px"});
    // With true the download asks first, which places its confirmation behind the sheet.
    world->downloadStyle(GrowString("https://example.invalid/Other.pvf"), true);
    ASSERT_EQ(platform.queuedDialogs(), 2);
    Snapshot before = snapshot();
    // The answers are used in the order they are queued: 1 goes to the sheet and 0 to the
    // confirmation that follows it.
    platform.queueAnswer(1);
    platform.queueAnswer(0);
    testing::internal::CaptureStdout();
    pump();
    std::string output = testing::internal::GetCapturedStdout();
    std::set<std::string> got = effects(before, snapshot());
    // The confirmation counts as an effect although it was requested before the snapshot: the
    // platform records a dialog when it comes up, and this one has to wait until the sheet is
    // answered.
    EXPECT_EQ(got, (std::set<std::string>{"save x1", "statLibrarySaves +1", "dialog:ConfirmDownloadChoice"}))
        << describe(got);
    EXPECT_NE(output.find("chose 1 from MainMenuSaveSizeChoice"), std::string::npos);
    EXPECT_NE(output.find("chose 0 from ConfirmDownloadChoice"), std::string::npos);
    EXPECT_EQ(output.find("chose 1 from ConfirmDownloadChoice"), std::string::npos);
}

TEST_F(DialogActionsTest, SaveHandsThePictureAtEachSizeAndThePhotosMetadataToThePlatform) {
    prepare();
    // Replaces the photo of prepare(). The new tag 7 would expose metadata still belonging to the
    // old photo, which has 42.
    world->imageLoaded(makePhoto(1600, 1200, 7));
    world->setBorder(world->noBorderChoice);
    // The chosen number is the longer side, and the other follows from the photo's 4:3 shape: 2000
    // gives 2000 * 1200 / 1600 = 1500, so a small photo is enlarged. "Full" keeps 1600 by 1200,
    // the same result as the 1600 entry.
    const struct {
        int index, width, height;
    } cases[] = {{1, 1600, 1200}, {2, 2000, 1500}, {3, 1600, 1200}, {4, 1200, 900}, {5, 800, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Empties the records so that entry 0 below is the save of this size. The counters in the
        // user defaults are not touched by this.
        platform.clearRecords();
        testing::internal::CaptureStdout();
        world->dialogChoice(GrowString("MainMenuSaveSizeChoice"), c.index, GrowString(""));
        pump();
        std::string output = testing::internal::GetCapturedStdout();
        ASSERT_EQ(platform.saves.numThings, 1);
        EXPECT_EQ(platform.saves.theArray[0]->width, c.width);
        EXPECT_EQ(platform.saves.theArray[0]->height, c.height);
        auto* metadata = dynamic_cast<TaggedMetadata*>(platform.saveMetadata.theArray[0]);
        ASSERT_NE(metadata, nullptr);
        EXPECT_EQ(metadata->tag, 7);
        // Answer 1 belongs to entry 0 of the page's sizes, as Cancel takes the number 0.
        const int size = world->mainMenuPage->saveSizes.theArray[c.index - 1];
        EXPECT_NE(output.find("should save at " + std::to_string(size) + " pixels"), std::string::npos);
        // The indicator was shown for the save and is hidden again.
        EXPECT_EQ(activityIndicatorCount(), 0);
        EXPECT_EQ(platform.countTitled("Photo Not Saved"), 0);
    }
    // One for each size, counted from zero because prepare() removed the earlier counters.
    EXPECT_EQ(userDefaultInt("statLibrarySaves"), 5);
}

namespace {

// A style step that runs out of memory in every tile, as a render under a memory limit does.
class OutOfMemoryMod : public ImageMod {
public:
    OutOfMemoryMod() : ImageMod("Out Of Memory", "") {}
    // A copy made for rendering has to fail too, so the new instance is of the same class.
    ImageMod* newInstance() const override { return new OutOfMemoryMod; }
    void apply(FlexImage<float>*, const TileContext* = nullptr) override { throw std::bad_alloc(); }
};

}  // namespace

// The final render runs out of memory: nothing is handed to the photo library, an alert says why,
// and the program goes on (the next save with a style that fits renders).
TEST_F(DialogActionsTest, AFinalRenderThatRunsOutOfMemoryShowsAnAlertAndSavesNothing) {
    prepare();
    world->setBorder(world->noBorderChoice);
    OutOfMemoryMod failing;
    // The style in use is remembered so that it can be put back while the failing one, a local
    // object, still exists.
    ImageMod* before = world->currentStyle;
    world->setStyle(&failing);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    world->dialogChoice(GrowString("MainMenuSaveSizeChoice"), 5, GrowString(""));
    pump();
    testing::internal::GetCapturedStdout();
    // The reason has to appear twice, on the error stream for the log and in the message of the
    // alert.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not enough memory"), std::string::npos);
    EXPECT_EQ(platform.saves.numThings, 0);
    ASSERT_EQ(platform.countTitled("Photo Not Saved"), 1);
    EXPECT_NE(std::string(platform.dialogs.theArray[platform.dialogs.numThings - 1].message.c_str()).find("not enough memory"),
              std::string::npos);
    // The indicator must be taken down on the failing path as well, or it would stay up for good.
    EXPECT_EQ(activityIndicatorCount(), 0);

    world->setStyle(before);
    platform.clearRecords();
    testing::internal::CaptureStdout();
    // The same size is saved again with the earlier style, which shows that the failure left
    // nothing behind that blocks the next render.
    world->dialogChoice(GrowString("MainMenuSaveSizeChoice"), 5, GrowString(""));
    pump();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(platform.saves.numThings, 1);
    EXPECT_EQ(platform.countTitled("Photo Not Saved"), 0);
}

TEST_F(DialogActionsTest, AFailedSaveOrNoPhotoShowsAnAlertAndAnOpenMenuCloses) {
    prepare();
    // The platform still records the picture it is given, but reports that saving failed.
    platform.saveResult = false;
    world->mainInterfacePage->positioner->menuOpen = true;  // the menu is open
    testing::internal::CaptureStdout();
    world->dialogChoice(GrowString("MainMenuSaveSizeChoice"), 4, GrowString(""));
    pump();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(platform.saves.numThings, 1);  // handed over, and refused
    EXPECT_EQ(platform.countTitled("Photo Not Saved"), 1);
    // The menu closes even though the save was refused.
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionCloseMenu);
    EXPECT_EQ(activityIndicatorCount(), 0);

    // The pointer is cleared along with the photo, since the world tests it to learn whether a
    // photo is loaded.
    delete world->sourcePhoto;
    world->sourcePhoto = nullptr;
    platform.clearRecords();
    // Read here and not assumed, so the last check only says that a save without a photo adds
    // nothing.
    const int saves = userDefaultInt("statLibrarySaves");
    testing::internal::CaptureStdout();
    world->dialogChoice(GrowString("MainMenuSaveSizeChoice"), 4, GrowString(""));
    pump();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(platform.saves.numThings, 0);
    // Null when no dialog came up, so the assertion stops the test before an empty list is read.
    const DialogRequest* alert = platform.dialogs.numThings ? &platform.dialogs.theArray[0] : nullptr;
    ASSERT_NE(alert, nullptr);
    EXPECT_STREQ(alert->title.c_str(), "No Photo Loaded");
    EXPECT_STREQ(alert->message.c_str(), "Can't save because no photo is loaded.");
    EXPECT_EQ(userDefaultInt("statLibrarySaves"), saves);
}

// The actions are called directly and checked without a pump, so each has to change its files
// before it returns.
TEST_F(DialogActionsTest, StyleAnswersActOnTheNamedFiles) {
    prepare();
    testing::internal::CaptureStdout();
    world->dialogChoice(GrowString("MainMenuSaveStyleName"), 1, GrowString("Mine"));
    EXPECT_TRUE(apptest::fileExists(styleFolder + "Mine.pvf"));
    EXPECT_STREQ(world->currentStyle->displayName.c_str(), "Mine");
    // The old name comes from prepare(), which set it to "Dariz".
    world->dialogChoice(GrowString("PreviewPageRenameSavedStyle"), 1, GrowString("New"));
    EXPECT_FALSE(apptest::fileExists(styleFolder + "Dariz.pvf"));
    EXPECT_TRUE(apptest::fileExists(styleFolder + "New.pvf"));
    // Looked up again because a reload replaces the style objects, and the pointer set by
    // prepare() may belong to an earlier load.
    world->pendingDeleteStyle = world->findStyle(GrowString("Crisp"));
    world->dialogChoice(GrowString("PreviewPageDeleteSavedStyleConfirmed"), 1, GrowString(""));
    EXPECT_FALSE(apptest::fileExists(styleFolder + "Crisp.pvf"));
    testing::internal::GetCapturedStdout();
}

// A new photo replaces the old one (the same photo again is kept), counts, shows the indicator
// while it is handed over and closes an open menu.
TEST_F(DialogActionsTest, PhotoIntake) {
    start();
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);
    world->imageLoaded(makePhoto(64, 48));
    pump();
    FlexImage<unsigned char>* first = world->sourcePhoto;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionIdle);
    // If the old photo were freed before the new one is taken, this call would destroy the very
    // photo it is given. The checks of the pointer and the width below would then meet freed
    // memory.
    world->imageLoaded(first);  // the photo it already holds
    pump();
    EXPECT_EQ(world->sourcePhoto, first);
    EXPECT_EQ(first->width, 64);

    world->mainInterfacePage->positioner->menuOpen = true;
    // From here on the indicator changes are those of the next two photos only.
    platform.clearRecords();
    world->imageLoaded(makePhoto(32, 40));
    pump();
    EXPECT_EQ(world->sourcePhoto->width, 32);
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionCloseMenu);
    // The 64 by 48 photo, the same one handed in again and the 32 by 40 one: a repeated photo
    // counts as loaded too.
    EXPECT_EQ(userDefaultInt("statTotalPhotosLoaded"), 3);
    // A photo arriving while the menu slides open closes it too.
    world->transitionState = PVWorldManager::kTransitionIdle;
    world->mainInterfacePage->positioner->menuOpen = false;
    // The menu is on its way but not yet marked open, so looking at menuOpen alone would miss it.
    world->mainInterfacePage->positioner->startTransition(MainInterfacePositioner::kSlideMenuOpen, 0.23f);
    world->imageLoaded(makePhoto(20, 20));
    pump();
    EXPECT_EQ(world->transitionState, PVWorldManager::kTransitionCloseMenu);
    EXPECT_EQ(userDefaultInt("statTotalPhotosLoaded"), 4);
    EXPECT_EQ(activityIndicatorCount(), 0);
    // Two photos since the records were cleared, and for each the indicator goes up to 1 and back
    // to 0.
    EXPECT_EQ(std::vector<int>(platform.indicatorChanges.theArray,
                               platform.indicatorChanges.theArray + platform.indicatorChanges.numThings),
              (std::vector<int>{1, 0, 1, 0}));
}

}  // namespace
