// ThreadObject: a unit of work run on a new thread or queued for the main thread, with an optional
// end function and a scheduling priority. Also the main-thread task queue that the shell drains
// once per frame, and the mapping of priorities to Linux nice values.
#pragma once

// A plain function without arguments and without result.
typedef void (*ThreadFunction)();

class ThreadObject {
public:
    // funPtr: the work; endPtr: run after it when not null; glContext: accepted and ignored, since
    // no worker makes a GL context current; priority: 0..1, or -1 to leave the thread's priority
    // as it is.
    ThreadObject(ThreadFunction funPtr, ThreadFunction endPtr, void* glContext, float priority);

    // On the running thread: applies the priority unless it is -1, then calls funPtr, then endPtr
    // when one was given.
    void runTasks();

    ThreadFunction funPtr;
    ThreadFunction endPtr;
    void* glContext;
    float threadPriority;
};

// Starts a new detached thread that runs object->runTasks() and then deletes the object; the caller
// keeps no reference. When no thread can be created the tasks run on the calling thread before this
// returns. Returns true when a new thread was started.
bool startThreadObject(ThreadObject* object);

// Queues object->runTasks() for the main thread without waiting; the queue deletes the object after
// running it. Callable from any thread.
void runThreadObjectOnMainThread(ThreadObject* object);

// The main-thread queue. The shell calls drainMainThreadQueue() once per frame on the main thread:
// it runs, first in first out, the tasks queued before the call (tasks queued while it runs wait for
// the next drain) and returns how many ran.
int drainMainThreadQueue();
int pendingMainThreadTasks();
// Called after every post, from the posting thread, so that a shell waiting for events can wake
// up; null for none.
void setMainThreadWakeHook(void (*hook)());

// Threads started by startThreadObject that have not finished yet.
int runningThreadObjects();
// Waits until no such thread runs, at most the given number of seconds; true when none runs.
bool waitForThreadObjects(double seconds);

// Priorities 0..1 map to nice values: 0.5 and above to 0, lower ones to round((0.5 - p) x 20)
// (0.2 gives 6, 0 gives 10). Raising a priority needs privileges a desktop process lacks, so no
// priority ever goes below nice 0.
int niceValueForPriority(float priority);
// Sets the calling thread's nice value for the priority; -1 does nothing; failures are ignored.
void applyThreadPriority(float priority);
// The calling thread's nice value (for tests).
int currentThreadNiceValue();
