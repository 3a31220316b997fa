#include "engine/ProgramGlobals.h"

namespace {

// Storage whose object is built by constant initialisation and never destroyed.
template <class T>
union NeverDestroyed {
    T object;
    template <class... Args>
    constexpr explicit NeverDestroyed(Args... args) : object(args...) {}
    ~NeverDestroyed() {}
};

// Created in this order before the program's entry runs.
constinit NeverDestroyed<LXThreadLockIOS> renderLockStorage;
constinit NeverDestroyed<LXThreadLockIOS> borderImageLockStorage;
// The standard semaphore has no constant constructor: this one is built by dynamic initialisation,
// still before the entry runs.
NeverDestroyed<LXThreadSemaphoreIOS> renderJobSemaphoreStorage(1);
constinit NeverDestroyed<LXThreadLockIOS> spinnerLockStorage;
constinit NeverDestroyed<LXThreadLockIOS> overlayImageLockStorage;

}  // namespace

// Main-thread strings, built by dynamic initialisation before the entry and freed at exit.
const GrowString deleteChoice("Delete");
const GrowString renameChoice("Rename");

constinit LXThreadLock& renderLock = renderLockStorage.object;
constinit LXThreadLock& borderImageLock = borderImageLockStorage.object;
constinit LXThreadSemaphore& renderJobSemaphore = renderJobSemaphoreStorage.object;
constinit ImageModderMulti* renderJobSlot = nullptr;
constinit LXThreadLock& spinnerLock = spinnerLockStorage.object;
constinit LXThreadLock& overlayImageLock = overlayImageLockStorage.object;
