// The rating prompt: after 3 days and 3 uses the program asks once whether the user would rate
// it; "Rate It Now" opens the rating address, "Remind Me Later" (or Cancel) asks again 7 days
// later, "No, Thanks" never again. Uses are counted at each launch and each return of the window
// from being minimised. Everything lives in the user defaults; the prompt stays off while the
// address setting "RatePromptAddress" is empty.
#pragma once

#include <string>

// The dialog key of the prompt; the desktop backend answers it itself.
constexpr const char* kRatePromptKey = "RatePromptChoice";

constexpr long kRateDaysUntilPrompt = 3;
constexpr int kRateUsesUntilPrompt = 3;
constexpr long kRateDaysBeforeReminding = 7;

// Whether the prompt is due at time now (seconds), given the first launch, the uses so far, the
// earliest reminder time and whether the user already decided.
bool ratingPromptDue(long now, long firstLaunch, int uses, long remindAfter, bool decided);

// A launch or a return to the foreground at time now: counts a use and raises the prompt when
// it is due. Main thread.
void ratingPromptUse(long now);
// The user's answer to the prompt (0 Cancel, 1 Rate It Now, 2 Remind Me Later, 3 No, Thanks).
void ratingPromptAnswered(int index, long now);
