// ScriptedSystemFunctions: the platform backend for tests and scripted runs. It records every
// dialog (key, title, message, choices), every picker, save and open request and every change of
// the activity indicator, and answers dialogs from a queue of scripted answers: at each poll() the
// dialog being shown takes the next answer (plain alerts are dismissed without taking one). A
// dialog with no answer left stays up until answerCurrent or a later poll.
#pragma once

#include "services/SystemFunctionsHelper.h"

struct ScriptedAnswer {
    int index = 0;    // 0 Cancel, 1..n
    GrowString text;  // the typed text of a prompt
};

class ScriptedSystemFunctions : public SystemFunctionsHelper {
public:
    ScriptedSystemFunctions();
    ~ScriptedSystemFunctions() override;

    // What happened, in order.
    GrowArray<DialogRequest> dialogs;            // every dialog shown (copies)
    GrowArray<int> pickRequests;                 // the source of every pickImage reaching the backend
    GrowArray<FlexImage<unsigned char>*> saves;  // copies of saved pictures, owned
    GrowArray<FlexImageMetadata*> saveMetadata;  // clones of their metadata (may be null), owned
    GrowArray<GrowString> openedURLs;            // every openExternalURL
    GrowArray<int> indicatorChanges;             // 1 started, 0 stopped
    GrowArray<GrowString> log;                   // one line per event, for failure messages

    // Scripted answers, used first in first out.
    void queueAnswer(int index, const char* text = "");
    int pendingAnswers() const { return answers.numThings - nextAnswer; }
    // Answers the dialog being shown now (false when none is up).
    bool answerCurrent(int index, const char* text = "");
    // The next photo the library picker delivers (owned until delivered); none: the picker is
    // cancelled.
    void queuePickedImage(FlexImage<unsigned char>* photo);

    bool saveResult = true;  // what saveImageToLibrary reports
    bool openResult = true;  // what openExternalURL reports
    bool reachable = true;   // what isNetworkReachable reports

    bool saveImageToLibrary(const FlexImage<unsigned char>& image,
                            const FlexImageMetadata* metadata) override;
    bool openExternalURL(const GrowString& url) override;
    bool isNetworkReachable() override { return reachable; }
    void poll() override;

    // The last dialog recorded with that key, or null.
    const DialogRequest* lastDialog(const char* key) const;
    // The number of recorded dialogs with that title (plain alerts have no key).
    int countTitled(const char* title) const;
    // Forgets the records (not the scripted answers).
    void clearRecords();

protected:
    void presentDialog(const DialogRequest& request) override;
    void presentImagePicker(WorldManager* wm) override;
    void activityIndicatorChanged(bool spinning) override;

private:
    GrowArray<ScriptedAnswer> answers;
    int nextAnswer = 0;
    GrowArray<FlexImage<unsigned char>*> pickedImages;
    int nextPicked = 0;
    int shownId = 0;        // the request up now, 0 none
    int shownKind = 0;
};
