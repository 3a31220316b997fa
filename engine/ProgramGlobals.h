// The program-wide locks, the render-job semaphore and its slot, created before the program's entry
// runs and never destroyed, so a worker still running while the program exits never meets a
// destroyed lock. The locks and the slot are constant-initialised (usable from any other static
// initialiser); the semaphore is built by dynamic initialisation before the entry.
#pragma once

#include "engine/GrowString.h"
#include "base/LXThreadLock.h"
#include "base/LXThreadSemaphore.h"

class ImageModderMulti;

// The two entries of the style action sheet, "Delete" and "Rename" (the other program-wide
// constant strings, emptyGrowString, variationName and remixLabel, live with GrowString).
extern const GrowString deleteChoice;
extern const GrowString renameChoice;

// Taken once per frame around the frame's GL drawing; nothing else takes it.
extern LXThreadLock& renderLock;
// Taken by a frame-image border for its whole apply on a tile.
extern LXThreadLock& borderImageLock;
// Guards the activity indicator's count and position.
extern LXThreadLock& spinnerLock;
// Taken by the watermark adjustment for its whole apply.
extern LXThreadLock& overlayImageLock;

// Count 1 at start. A threaded render request waits on it, leaves its renderer in renderJobSlot and
// starts the worker, which takes the renderer from the slot, resets the slot and signals.
extern LXThreadSemaphore& renderJobSemaphore;
// Null at start; written only while renderJobSemaphore is held (see above).
extern ImageModderMulti* renderJobSlot;
