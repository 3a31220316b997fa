/*
 * Runs ThreadObject tasks by two routes, a new detached thread or a queue drained on the main
 * thread, and both end in runAndDelete, which frees the object. A mutex-guarded count covers the
 * detached route, so a caller can wait for it to reach zero. The queue has its own mutex and a
 * hook that is called after each post.
 */
#include "base/ThreadObject.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

ThreadObject::ThreadObject(ThreadFunction fun, ThreadFunction end, void* context, float priority)
    : funPtr(fun), endPtr(end), glContext(context), threadPriority(priority) {}

void ThreadObject::runTasks() {
    if (threadPriority != -1.0f) applyThreadPriority(threadPriority);
    // glContext is deliberately not made current: the workers do no GL work.
    if (funPtr != nullptr) funPtr();
    if (endPtr != nullptr) endPtr();
}

// ---- priorities -----------------------------------------------------------------------------

int niceValueForPriority(float priority) {
    if (!(priority < 0.5f)) return 0;  // 0.5 and above, and NaN
    // With this clamp the result stays in 0..10. For 0.3f the product below is about 3.9999998,
    // which lround takes to 4 where truncation would give 3.
    if (priority < 0.0f) priority = 0.0f;
    return static_cast<int>(std::lround((0.5 - static_cast<double>(priority)) * 20.0));
}

static pid_t currentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void applyThreadPriority(float priority) {
    // -1 has to be caught before the mapping, since niceValueForPriority would clamp it to 0 and
    // return nice 10.
    if (priority == -1.0f) return;
    // On Linux, PRIO_PROCESS with a thread id sets that one thread's nice value.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()), niceValueForPriority(priority));
}

int currentThreadNiceValue() {
    // getpriority can return -1 as a valid nice value, so errno is cleared to let a caller tell
    // that from a failure.
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()));
}

// ---- detached workers -----------------------------------------------------------------------

namespace {

struct WorkerCount {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
};

// Never destroyed: detached workers may still finish while the program exits.
WorkerCount& workerCount() {
    static WorkerCount* count = new WorkerCount;
    return *count;
}

void runAndDelete(ThreadObject* object) {
    object->runTasks();
    delete object;
}

}  // namespace

bool startThreadObject(ThreadObject* object) {
    if (object == nullptr) return false;
    WorkerCount& count = workerCount();
    {
        std::lock_guard<std::mutex> hold(count.mutex);
        // Counted before the thread exists, so a waitForThreadObjects call made right after the
        // start cannot miss it.
        count.running++;
    }
    try {
        std::thread([object] {
            // The object is deleted before the count drops, so a count of zero also means that the
            // workers' objects are gone.
            runAndDelete(object);
            WorkerCount& c = workerCount();
            std::lock_guard<std::mutex> hold(c.mutex);
            c.running--;
            c.changed.notify_all();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        {
            // No thread will run to lower the count, so it is taken back here, and the lock is
            // released before the task runs because the task may call functions that take it.
            std::lock_guard<std::mutex> hold(count.mutex);
            count.running--;
            count.changed.notify_all();
        }
        runAndDelete(object);
        return false;
    }
}

int runningThreadObjects() {
    WorkerCount& count = workerCount();
    std::lock_guard<std::mutex> hold(count.mutex);
    return count.running;
}

bool waitForThreadObjects(double seconds) {
    WorkerCount& count = workerCount();
    std::unique_lock<std::mutex> hold(count.mutex);
    // The predicate absorbs spurious wake-ups and is checked once more at the timeout, so 0
    // seconds acts as a poll.
    return count.changed.wait_for(hold, std::chrono::duration<double>(seconds),
                                  [&] { return count.running == 0; });
}

// ---- main-thread queue ----------------------------------------------------------------------

namespace {

struct MainQueue {
    std::mutex mutex;
    std::deque<ThreadObject*> tasks;
    std::atomic<void (*)()> wakeHook{nullptr};
};

MainQueue& mainQueue() {
    static MainQueue* queue = new MainQueue;
    return *queue;
}

}  // namespace

void runThreadObjectOnMainThread(ThreadObject* object) {
    if (object == nullptr) return;
    MainQueue& queue = mainQueue();
    {
        std::lock_guard<std::mutex> hold(queue.mutex);
        queue.tasks.push_back(object);
    }
    // Called with the queue's mutex released, so the hook may itself call pendingMainThreadTasks
    // without deadlock.
    if (void (*hook)() = queue.wakeHook.load()) hook();
}

int drainMainThreadQueue() {
    MainQueue& queue = mainQueue();
    std::deque<ThreadObject*> batch;
    {
        std::lock_guard<std::mutex> hold(queue.mutex);
        // Swapping the whole queue out lets tasks run without the lock, so they can post again. If
        // three are queued and one of them posts a fourth, this call returns 3 and the fourth
        // stays queued.
        batch.swap(queue.tasks);
    }
    int ran = 0;
    for (ThreadObject* object : batch) {
        runAndDelete(object);
        ran++;
    }
    return ran;
}

int pendingMainThreadTasks() {
    MainQueue& queue = mainQueue();
    std::lock_guard<std::mutex> hold(queue.mutex);
    return static_cast<int>(queue.tasks.size());
}

void setMainThreadWakeHook(void (*hook)()) { mainQueue().wakeHook.store(hook); }
