#include "engine/VectorLanes.h"

#include <atomic>

namespace {

bool processorHasWideLanes() {
#if VV_WIDE_LANES
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

// Built on first use, so a kernel run during another file's start-up reads the real setting.
std::atomic<bool>& wideLanesSwitch() {
    static std::atomic<bool> on{processorHasWideLanes()};
    return on;
}

}  // namespace

bool wideVectorLanes() { return wideLanesSwitch().load(std::memory_order_relaxed); }

void setWideVectorLanes(bool wide) { wideLanesSwitch().store(wide && processorHasWideLanes()); }
