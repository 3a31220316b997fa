// The rating prompt: when it is due, and what each answer does.
#include <gtest/gtest.h>

#include <ctime>

#include "testsupport/ShellTest.h"
#include "services/PlatformFiles.h"
#include "services/UserDefaults.h"
#include "platform/DesktopSystemFunctions.h"
#include "platform/RatingPrompt.h"
#include "base/ThreadObject.h"

using namespace shelltest;

TEST(RatingPrompt, DueAfterThreeDaysAndThreeUses) {
    const long day = 86400, t0 = 1700000000;
    struct Case {
        long now, first;
        int uses;
        long remind;
        bool decided, due;
    } cases[] = {
        {t0 + 3 * day, t0, 3, 0, false, true},
        {t0 + 3 * day - 1, t0, 9, 0, false, false},  // not three days yet
        {t0 + 9 * day, t0, 2, 0, false, false},      // not three uses yet
        {t0 + 9 * day, t0, 5, t0 + 10 * day, false, false},  // reminder not yet due
        {t0 + 11 * day, t0, 5, t0 + 10 * day, false, true},
        {t0 + 9 * day, t0, 5, 0, true, false},       // the user decided
        {t0, 0, 5, 0, false, false},                 // no first launch recorded
    };
    for (const Case& c : cases)
        EXPECT_EQ(ratingPromptDue(c.now, c.first, c.uses, c.remind, c.decided), c.due) << c.now - c.first << " " << c.uses;
}

TEST(RatingPrompt, CountsUsesAsksOnceAndRemembersTheAnswer) {
    ScratchFolder folder;
    setConfigDirectory((folder / "config/").c_str());
    reloadUserDefaults();
    DesktopSystemFunctions backend(DialogMode::Scripted);
    backend.setLogFile((folder / "log.txt").c_str());
    setSystemFunctions(&backend);
    // The answers are stamped with the real clock: the prompt falls due now.
    const long day = 86400, t0 = static_cast<long>(time(nullptr)) - 3 * day;

    // Without an address nothing is counted or asked.
    ratingPromptUse(t0);
    EXPECT_FALSE(hasUserDefault("RatePromptUses"));
    setUserDefaultString("RatePromptAddress", "rate:vavivazir");

    ratingPromptUse(t0);
    ratingPromptUse(t0 + day);
    ratingPromptUse(t0 + 2 * day);
    EXPECT_EQ(backend.presentedDialogs, 0);
    ratingPromptUse(t0 + 3 * day);  // fourth use, third day: asked
    ASSERT_EQ(backend.presentedDialogs, 1);
    ASSERT_NE(backend.currentDialog(), nullptr);
    EXPECT_STREQ(backend.currentDialog()->key.c_str(), kRatePromptKey);
    ratingPromptUse(t0 + 3 * day + 60);  // a restart meanwhile does not ask twice
    EXPECT_EQ(backend.queuedDialogs(), 1);

    backend.addScriptSteps({"Remind Me Later"});
    backend.poll();
    EXPECT_EQ(backend.queuedDialogs(), 0);
    ratingPromptUse(t0 + 9 * day);  // within the seven days
    EXPECT_EQ(backend.presentedDialogs, 1);
    ratingPromptUse(t0 + 11 * day);
    EXPECT_EQ(backend.presentedDialogs, 2);
    backend.addScriptSteps({"Rate It Now"});
    backend.poll();
    EXPECT_NE(readFile(folder / "log.txt").find("open\trate:vavivazir"), std::string::npos);
    ratingPromptUse(t0 + 40 * day);
    EXPECT_EQ(backend.presentedDialogs, 2);  // never again

    setSystemFunctions(nullptr);
    drainMainThreadQueue();
    setConfigDirectory("");
    reloadUserDefaults();
}
