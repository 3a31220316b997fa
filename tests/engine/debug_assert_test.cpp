// VV_ASSERT: in the builds that check invariants a condition that fails stops the program with
// the place and the condition; in the others the condition is not even evaluated.

#include <gtest/gtest.h>

#include "base/DebugAssert.h"

namespace {

int evaluations = 0;

bool countedFalse() {
    evaluations++;
    return false;
}

TEST(DebugAssert, AFailedConditionAbortsWithItsPlaceOrIsNotEvaluated) {
    VV_ASSERT(evaluations == 0);  // holds: nothing happens in any build
    if constexpr (kDebugAsserts) {
        EXPECT_DEATH(VV_ASSERT(countedFalse()),
                     "debug_assert_test.cpp:[0-9]+: assertion failed: countedFalse\\(\\)");
    } else {
        VV_ASSERT(countedFalse());
        EXPECT_EQ(evaluations, 0);
    }
}

}  // namespace
