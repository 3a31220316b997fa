/*
 * Decides when to ask for a rating and records the answer. Each use updates the stored counters,
 * which then go through one pure check; the answer arrives later in a separate call and either
 * closes the matter for good or moves the reminder time.
 */
#include "platform/RatingPrompt.h"

#include "services/SystemFunctionsHelper.h"
#include "services/UserDefaults.h"

namespace {
constexpr long kDay = 24L * 60 * 60;
}

// All conditions must hold together. With a first launch at 1000000, three days add 259200
// seconds, so the prompt can be due from 1259200 on, given enough uses.
bool ratingPromptDue(long now, long firstLaunch, int uses, long remindAfter, bool decided) {
    if (decided || firstLaunch <= 0) return false;
    if (now < firstLaunch + kRateDaysUntilPrompt * kDay) return false;
    if (uses < kRateUsesUntilPrompt) return false;
    return now >= remindAfter;
}

void ratingPromptUse(long now) {
    GrowString address = userDefaultString("RatePromptAddress");
    if (address.length() == 0) return;
    // Set only once, so later uses do not restart the waiting period.
    if (userDefaultInt("RatePromptFirstLaunch") <= 0) setUserDefaultInt("RatePromptFirstLaunch", static_cast<int>(now));
    int uses = incrementUserDefault("RatePromptUses");
    if (!ratingPromptDue(now, userDefaultInt("RatePromptFirstLaunch"), uses, userDefaultInt("RatePromptRemindAfter"),
                         userDefaultInt("RatePromptDecided") != 0))
        return;
    // Not again until answered: a prompt left open and a restart do not stack up.
    setUserDefaultInt("RatePromptRemindAfter", static_cast<int>(now + kRateDaysBeforeReminding * kDay));
    // The order matters: the answer's index counts these from 1, and 0 means cancelled.
    GrowArray<GrowString> choices;
    choices.push(GrowString("Rate It Now"));
    choices.push(GrowString("Remind Me Later"));
    choices.push(GrowString("No, Thanks"));
    systemFunctions().showChoiceAlert(nullptr, kRatePromptKey, "Rate Vavivazir",
                                      "If you enjoy using Vavivazir, would you mind taking a moment to rate "
                                      "it? Thanks for your support!",
                                      choices);
}

void ratingPromptAnswered(int index, long now) {
    if (index == 1) {
        setUserDefaultInt("RatePromptDecided", 1);
        systemFunctions().openExternalURL(userDefaultString("RatePromptAddress"));
    } else if (index == 3) {
        // Decided without opening the address; ratingPromptDue then refuses from now on.
        setUserDefaultInt("RatePromptDecided", 1);
    } else {
        // Counts the days from the answer, replacing the time stored when the prompt was raised.
        setUserDefaultInt("RatePromptRemindAfter", static_cast<int>(now + kRateDaysBeforeReminding * kDay));
    }
}
