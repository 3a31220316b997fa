#include "base/TilePool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A loop's indices are claimed with an atomic counter, outside the pool's mutex; the mutex guards
// the queues, the workers' attachment to loops and the finished counts.
struct Loop {
    Loop(TileLoopBody b, void* u, int n, bool high) : body(b), user(u), count(n), high(high) {}
    TileLoopBody body;
    void* user;
    int count;
    bool high;
    std::atomic<int> next{0};  // next index to hand out (may run past count)
    int finished = 0;          // indices whose call has returned (under the mutex)
    int attached = 0;          // workers that may still claim indices (under the mutex)
    std::condition_variable allDone;
    // The first exception a call threw; the indices claimed after it are not run. Written once by
    // the thread that set failed, read by the owner after every call has returned.
    std::atomic<bool> failed{false};
    std::exception_ptr error;
};

class Pool {
public:
    void run(int count, TileLoopBody body, void* user, bool high) {
        if (count <= 0) return;
        Loop loop(body, user, count, high);
        std::unique_lock<std::mutex> hold(mutex);
        startIfNeeded();
        if (count > 1 && !workers.empty()) {
            (high ? highQueue : defaultQueue).push_back(&loop);
            if (high) highWaiting.fetch_add(1, std::memory_order_relaxed);
            queued.fetch_add(1, std::memory_order_relaxed);
            work.notify_all();
        }
        hold.unlock();
        // The caller works on its own loop until every index has been handed out.
        const int mine = claimAndRun(loop, false);
        hold.lock();
        removeFromQueues(&loop);
        loop.finished += mine;
        // Returns only once no worker can touch the loop any more.
        loop.allDone.wait(hold, [&] { return loop.finished == loop.count && loop.attached == 0; });
        hold.unlock();
        if (loop.error) std::rethrow_exception(loop.error);
    }

    void setThreads(int n) {
        std::unique_lock<std::mutex> hold(mutex);
        stopWorkers(hold);
        wantedWorkers = n <= 0 ? defaultWorkers() : n - 1;
        started = false;
    }

    int threads() {
        std::lock_guard<std::mutex> hold(mutex);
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
                    if (loop->high) highWaiting.fetch_sub(1, std::memory_order_relaxed);
                    queued.fetch_sub(1, std::memory_order_relaxed);
                    return;
                }
    }

    // Runs indices of the loop until none is left; a worker on a default loop leaves it early
    // when a high-priority loop is queued. Returns the number of indices taken. A call that
    // throws (memory running out in a tile, say) ends the loop: its exception is kept for the
    // loop's owner, which rethrows it, and the indices still to come are taken without being run.
    // No exception ever leaves a worker thread.
    int claimAndRun(Loop& loop, bool yieldToHigh) {
        int calls = 0;
        for (;;) {
            if (yieldToHigh && !loop.high && highWaiting.load(std::memory_order_relaxed) > 0) break;
            const int index = loop.next.fetch_add(1, std::memory_order_relaxed);
            if (index >= loop.count) break;
            calls++;
            if (loop.failed.load(std::memory_order_acquire)) continue;
            try {
                loop.body(loop.user, index);
            } catch (...) {
                bool first = false;
                if (loop.failed.compare_exchange_strong(first, true, std::memory_order_acq_rel))
                    loop.error = std::current_exception();
            }
        }
        return calls;
    }

    Loop* nextLoop() {
        if (!highQueue.empty()) return highQueue.front();
        if (!defaultQueue.empty()) return defaultQueue.front();
        return nullptr;
    }

    void workerMain() {
        std::unique_lock<std::mutex> hold(mutex);
        for (;;) {
            Loop* loop = stopping ? nullptr : nextLoop();
            if (loop == nullptr && !stopping) {
                // A render's loops often follow one another at once (bands, then tiles, then the
                // next request): a worker looks for work a little while before it sleeps, which
                // spares the wake-up of every worker for every loop.
                hold.unlock();
                spinForWork();
                hold.lock();
                work.wait(hold, [&] { return stopping || (loop = nextLoop()) != nullptr; });
            }
            if (stopping) return;
            loop->attached++;
            hold.unlock();
            const int calls = claimAndRun(*loop, true);
            hold.lock();
            if (loop->next.load(std::memory_order_relaxed) >= loop->count) removeFromQueues(loop);
            loop->finished += calls;
            loop->attached--;
            // The loop's owner may return as soon as it is complete and detached: touch nothing
            // of it after the lock is released.
            if (loop->finished == loop->count && loop->attached == 0) loop->allDone.notify_all();
        }
    }

    // Up to kSpinMicroseconds of polling for a queued loop, pausing between looks.
    static constexpr int kSpinMicroseconds = 200;
    void spinForWork() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
        for (int i = 0; queued.load(std::memory_order_relaxed) == 0; i++) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until) return;
        }
    }

    std::mutex mutex;
    std::condition_variable work;
    std::deque<Loop*> highQueue;
    std::deque<Loop*> defaultQueue;
    std::vector<std::thread> workers;
    std::atomic<int> highWaiting{0};  // high-priority loops in highQueue
    std::atomic<int> queued{0};       // loops in either queue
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
