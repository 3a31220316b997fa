// VV_ASSERT(condition): a check of an invariant the code relies on, active in the sanitizer builds
// (VV_DEBUG_ASSERTS, set by the build when VV_SANITIZE is given). A condition that does not hold
// prints the file, the line and the condition on stderr, then aborts. In every other build the
// macro compiles to nothing: the condition is not evaluated (it is still compiled, so what it
// names stays in use).
//
// kDebugAsserts guards checks that need more than one condition (a loop over a grid's cells):
// `if constexpr (kDebugAsserts) check...();`.
#pragma once

#ifndef VV_DEBUG_ASSERTS
#define VV_DEBUG_ASSERTS 0
#endif

constexpr bool kDebugAsserts = VV_DEBUG_ASSERTS != 0;

#if VV_DEBUG_ASSERTS
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void debugAssertFailed(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::abort();
}

#define VV_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : debugAssertFailed(__FILE__, __LINE__, #condition))
#else
#define VV_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
