/*
 * Runs the calls of an indexed loop on a shared set of worker threads and on the calling thread.
 * Each call puts a Loop on its own stack and queues a pointer to it; caller and workers then take
 * indices one at a time under a single mutex and run the body with the mutex released. The caller
 * returns once every index has finished.
 */
#include "platform/threads/TilePool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Lives on the stack of Pool::run, and its counters change only under the pool's mutex. finished
// never exceeds next, and next never exceeds count.
struct Loop {
    Loop(TileLoopBody b, void* u, int n) : body(b), user(u), count(n) {}
    TileLoopBody body;
    void* user;
    int count;
    int next = 0;      // next index to hand out
    int finished = 0;  // indices whose call has returned
    std::condition_variable allDone;
};

class Pool {
public:
    void run(int count, TileLoopBody body, void* user, bool high) {
        if (count <= 0) return;
        Loop loop(body, user, count);
        std::unique_lock<std::mutex> hold(mutex);
        startIfNeeded();
        std::deque<Loop*>& queue = high ? highQueue : defaultQueue;
        // A single index, or a pool without workers, is left entirely to the caller.
        if (count > 1 && !workers.empty()) {
            queue.push_back(&loop);
            work.notify_all();
        }
        // The caller works on its own loop until every index has been handed out.
        while (loop.next < loop.count) {
            int index = loop.next++;
            // A queued loop must have an index left, because workers take one without checking.
            if (loop.next == loop.count) removeFromQueues(&loop);
            hold.unlock();
            body(user, index);
            hold.lock();
            loop.finished++;
        }
        loop.allDone.wait(hold, [&] { return loop.finished == loop.count; });
    }

    // n includes the calling thread: 4 means three workers, 1 means none, and 0 or less the
    // default. New workers start at the next run. Must not be called from a body running on a
    // worker, which would then join itself.
    void setThreads(int n) {
        std::unique_lock<std::mutex> hold(mutex);
        stopWorkers(hold);
        wantedWorkers = n <= 0 ? defaultWorkers() : n - 1;
        started = false;
    }

    int threads() {
        std::lock_guard<std::mutex> hold(mutex);
        // Once started, the real number counts, which is lower than wanted if thread creation
        // failed.
        int n = started ? static_cast<int>(workers.size()) : wantedWorkers;
        return n + 1;
    }

private:
    static int defaultWorkers() {
        unsigned n = std::thread::hardware_concurrency();
        return n == 0 ? 1 : static_cast<int>(n);
    }

    void startIfNeeded() {
        if (started) return;
        started = true;
        stopping = false;
        for (int i = 0; i < wantedWorkers; i++) {
            try {
                workers.emplace_back([this] { workerMain(); });
            } catch (const std::system_error&) {
                break;  // fewer workers; the callers still run their loops
            }
        }
    }

    void stopWorkers(std::unique_lock<std::mutex>& hold) {
        stopping = true;
        work.notify_all();
        std::vector<std::thread> leaving;
        // Emptying the list before unlocking lets a run that comes in meanwhile see no workers and
        // do its loop alone. The lock must be free during the joins, since workers need it to wake
        // and leave.
        leaving.swap(workers);
        hold.unlock();
        for (std::thread& t : leaving) t.join();
        hold.lock();
        stopping = false;
    }

    void removeFromQueues(Loop* loop) {
        for (std::deque<Loop*>* q : {&highQueue, &defaultQueue})
            for (auto it = q->begin(); it != q->end(); ++it)
                if (*it == loop) {
                    q->erase(it);
                    return;
                }
    }

    Loop* nextLoop() {
        // Workers choose again after every index, so a high-priority loop gets them as soon as
        // their current calls return.
        if (!highQueue.empty()) return highQueue.front();
        if (!defaultQueue.empty()) return defaultQueue.front();
        return nullptr;
    }

    void workerMain() {
        std::unique_lock<std::mutex> hold(mutex);
        for (;;) {
            Loop* loop = nullptr;
            work.wait(hold, [&] { return stopping || (loop = nextLoop()) != nullptr; });
            if (stopping) return;
            int index = loop->next++;
            if (loop->next == loop->count) removeFromQueues(loop);
            hold.unlock();
            loop->body(loop->user, index);
            hold.lock();
            // The loop's owner may return as soon as the count is complete: touch nothing of it
            // after the lock is released.
            if (++loop->finished == loop->count) loop->allDone.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable work;
    std::deque<Loop*> highQueue;
    std::deque<Loop*> defaultQueue;
    std::vector<std::thread> workers;
    int wantedWorkers = defaultWorkers();
    bool started = false;
    bool stopping = false;
};

// Never destroyed: a detached worker may still run a loop while the program exits.
Pool& pool() {
    static Pool* thePool = new Pool;
    return *thePool;
}

}  // namespace

void parallelFor(int count, TileLoopBody body, void* user, bool highPriority) {
    pool().run(count, body, user, highPriority);
}

void setTilePoolThreads(int n) { pool().setThreads(n); }

int tilePoolThreads() { return pool().threads(); }
