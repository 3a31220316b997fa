// Locks, semaphores, ThreadObject, the main-thread queue, the tile pool and the program-wide
// render-job hand-off (the other program-wide objects are checked with the application).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/GrowString.h"
#include "engine/ImageModderMulti.h"
#include "base/ThreadObject.h"
#include "base/TilePool.h"

namespace {

using namespace std::chrono_literals;

TEST(ProgramObjects, ExistAtStartWithTheirInitialState) {
    EXPECT_EQ(renderJobSlot, nullptr);
    // tryWait is called on the concrete class. The cast gives null for an object of another type,
    // and the assertion stops the test before it is used.
    auto* semaphore = dynamic_cast<LXThreadSemaphoreIOS*>(&renderJobSemaphore);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_TRUE(semaphore->tryWait());   // count 1 ...
    EXPECT_FALSE(semaphore->tryWait());  // ... and no more
    // Gives back the count taken above. Without it the program-wide semaphore would stay at 0, and
    // the next wait in this process would block.
    semaphore->signal();
    // The empty string holds one element, its terminator, so numThings is 1 and not 0.
    EXPECT_EQ(emptyGrowString.chars.numThings, 1);
    EXPECT_EQ(emptyGrowString.chars.theArray[0], '\0');
}

TEST(Semaphore, CountsAndMayBeSignalledByAnotherThread) {
    LXThreadSemaphoreIOS semaphore(1);
    semaphore.wait();
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        semaphore.wait();
        passed = true;
    });
    // Gives the waiter time to slip through by mistake. The pause cannot prove that it blocks: on
    // a slow machine the waiter may not have started yet, and the check still passes.
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(passed.load());
    std::thread([&] { semaphore.signal(); }).join();  // a thread that never waited signals
    waiter.join();
    EXPECT_TRUE(passed.load());
    // The waiter used up the one signal, so the count is 0 here. Two signals raise it to 2, which
    // allows two tryWait calls and refuses the third.
    semaphore.signal();
    semaphore.signal();  // counts above 1
    EXPECT_TRUE(semaphore.tryWait());
    EXPECT_TRUE(semaphore.tryWait());
    EXPECT_FALSE(semaphore.tryWait());
}

TEST(Lock, ExcludesOtherThreads) {
    LXThreadLockIOS lock;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; i++) {
                LXThreadLockHolder hold(lock);
                // The counter is a plain int on purpose: only the lock keeps two threads from
                // reading the same value and losing an increment. The holder releases the lock at
                // the end of each pass.
                counter++;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}

// ThreadObject is given plain functions without arguments, so results travel through these
// globals. They are atomic because workers write them, and each test resets the ones it reads.
std::atomic<int> calls{0};
std::atomic<int> sequence{0};
std::atomic<int> functionOrder{0}, endOrder{0};
// -100 lies outside the range of nice values, so it means that nothing has been recorded yet.
std::atomic<int> observedNice{-100};
// Each function stores the next number of the sequence: a work followed by its finish gives 1 and
// 2, and a 0 left in place means that the function did not run.
void work() { functionOrder = ++sequence; calls++; }
void finish() { endOrder = ++sequence; }
void recordNice() { observedNice = currentThreadNiceValue(); calls++; }

TEST(ThreadObject, RunsTheFunctionThenTheEndFunction) {
    sequence = 0;
    calls = 0;
    functionOrder = endOrder = 0;
    EXPECT_TRUE(startThreadObject(new ThreadObject(work, finish, nullptr, -1.0f)));
    // The results may be read only after this wait; until then the worker may still be running.
    ASSERT_TRUE(waitForThreadObjects(10.0));
    EXPECT_EQ(functionOrder.load(), 1);
    EXPECT_EQ(endOrder.load(), 2);
    // Without an end function only the function runs.
    sequence = 0;
    functionOrder = endOrder = 0;
    EXPECT_TRUE(startThreadObject(new ThreadObject(work, nullptr, nullptr, -1.0f)));
    ASSERT_TRUE(waitForThreadObjects(10.0));
    EXPECT_EQ(functionOrder.load(), 1);
    EXPECT_EQ(endOrder.load(), 0);
    // The counter is not reset between the two halves, so it holds one call from each.
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(runningThreadObjects(), 0);
}

TEST(ThreadObject, PrioritiesMapToNiceValues) {
    const struct {
        float priority;
        // From 0.5 upwards the nice value is 0. Below that the rows fit (0.5 - priority) * 20, so
        // 0.2 gives 6 and 0.0 gives 10, and negative priorities stay at 10.
        int nice;
    } table[] = {{1.0f, 0}, {0.9f, 0}, {0.7f, 0}, {0.5f, 0}, {0.2f, 6}, {0.0f, 10}, {-0.5f, 10}};
    for (const auto& row : table) EXPECT_EQ(niceValueForPriority(row.priority), row.nice) << row.priority;

    // A worker of priority 0.2 runs at nice 6 (lowering one's own priority needs no privilege).
    const int before = currentThreadNiceValue();
    observedNice = -100;
    startThreadObject(new ThreadObject(recordNice, nullptr, nullptr, 0.2f));
    ASSERT_TRUE(waitForThreadObjects(10.0));
    // An unprivileged thread cannot lower its nice value. If the tests were started at nice 10,
    // the worker stays at 10, hence the maximum.
    EXPECT_EQ(observedNice.load(), std::max(before, 6));
    EXPECT_EQ(currentThreadNiceValue(), before);  // the starter is untouched
}

TEST(ThreadObject, MainThreadQueueRunsInOrderAndLeavesThePriorityAlone) {
    // Runs whatever earlier tests left in the queue, so that the counts below are exact.
    drainMainThreadQueue();
    const int before = currentThreadNiceValue();
    sequence = 0;
    functionOrder = endOrder = 0;
    observedNice = -100;
    runThreadObjectOnMainThread(new ThreadObject(work, nullptr, nullptr, -1.0f));
    runThreadObjectOnMainThread(new ThreadObject(recordNice, finish, nullptr, -1.0f));
    EXPECT_EQ(functionOrder.load(), 0);  // queued, not run
    EXPECT_EQ(pendingMainThreadTasks(), 2);
    EXPECT_EQ(drainMainThreadQueue(), 2);
    EXPECT_EQ(functionOrder.load(), 1);
    // recordNice takes no number, so finish, the end function of the second task, gets 2.
    EXPECT_EQ(endOrder.load(), 2);
    EXPECT_EQ(observedNice.load(), before);
    EXPECT_EQ(currentThreadNiceValue(), before);
    EXPECT_EQ(drainMainThreadQueue(), 0);
}

std::atomic<int> reposts{0};
void postAnother() {
    // The old value decides: the first run sees 0 and queues one more task, the second sees 1 and
    // stops, leaving the count at 2.
    if (reposts++ == 0) runThreadObjectOnMainThread(new ThreadObject(postAnother, nullptr, nullptr, -1.0f));
}

TEST(ThreadObject, TasksQueuedDuringADrainWaitForTheNext) {
    drainMainThreadQueue();
    reposts = 0;
    runThreadObjectOnMainThread(new ThreadObject(postAnother, nullptr, nullptr, -1.0f));
    // A drain runs the tasks that were queued when it began. If it also took those added
    // meanwhile, a task that keeps queuing itself would hold the main thread forever.
    EXPECT_EQ(drainMainThreadQueue(), 1);
    EXPECT_EQ(pendingMainThreadTasks(), 1);
    EXPECT_EQ(drainMainThreadQueue(), 1);
    EXPECT_EQ(reposts.load(), 2);
}

TEST(ThreadObject, WorkersPostToTheMainThread) {
    drainMainThreadQueue();
    calls = 0;
    // A member function of a local class cannot use the test's automatic variables, so the counter
    // is static. It outlives the test and is therefore set to 0 on every run.
    static std::atomic<int> posted{0};
    posted = 0;
    struct Poster {
        static void run() {
            for (int i = 0; i < 50; i++)
                runThreadObjectOnMainThread(new ThreadObject(work, nullptr, nullptr, -1.0f));
            posted++;
        }
    };
    for (int t = 0; t < 4; t++) startThreadObject(new ThreadObject(Poster::run, nullptr, nullptr, 0.5f));
    ASSERT_TRUE(waitForThreadObjects(10.0));
    EXPECT_EQ(posted.load(), 4);
    // All four workers have ended by now, so the queue holds all 4 * 50 = 200 tasks, and one drain
    // runs them.
    EXPECT_EQ(drainMainThreadQueue(), 200);
    EXPECT_EQ(calls.load(), 200);
}

struct Hits {
    std::vector<std::atomic<int>> counts;
    // Atomics can be neither copied nor moved, so the vector gets its full size here and cannot
    // grow later.
    explicit Hits(int n) : counts(n) {}
};

// The pointer arrives untyped; the object passed to parallelFor must be a Hits with at least as
// many counters as there are indices.
void countHit(void* user, int index) { static_cast<Hits*>(user)->counts[index]++; }

TEST(TilePool, RunsEveryIndexOnceWithConcurrentCallersOfMixedPriority) {
    const int n = 5000;
    Hits a(n), b(n), c(n);
    // The three loops run at once with separate counters, so an index handed to the wrong loop,
    // run twice or skipped leaves a count other than 1.
    std::thread t1([&] { parallelFor(n, countHit, &a, true); });
    std::thread t2([&] { parallelFor(n, countHit, &b, false); });
    parallelFor(n, countHit, &c, false);
    t1.join();
    t2.join();
    for (int i = 0; i < n; i++) {
        ASSERT_EQ(a.counts[i].load(), 1);
        ASSERT_EQ(b.counts[i].load(), 1);
        ASSERT_EQ(c.counts[i].load(), 1);
    }
    parallelFor(0, countHit, &a, false);  // nothing to do
}

// Loop A's bodies block until loop B has finished. With every worker stuck in A, B still ends,
// because its own caller runs its indices: concurrent renders cannot deadlock the pool.
struct Blocking {
    std::atomic<bool> bFinished{false};
    std::atomic<int> aRan{0};
};

void waitForB(void* user, int) {
    auto* s = static_cast<Blocking*>(user);
    // The time limit turns a deadlock into a failed check: a starved B would be released only
    // after about 20 s, beyond the 15 s allowed below.
    auto until = std::chrono::steady_clock::now() + 20s;
    while (!s->bFinished.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    s->aRan++;
}

void plainBody(void* user, int) { static_cast<std::atomic<int>*>(user)->fetch_add(1); }

TEST(TilePool, ALoopBlockedOnAnotherCannotStarveIt) {
    for (int threads : {1, 2, 4}) {
        setTilePoolThreads(threads);
        EXPECT_EQ(tilePoolThreads(), threads);
        Blocking state;
        std::thread a([&] { parallelFor(64, waitForB, &state, true); });
        std::this_thread::sleep_for(20ms);  // let A occupy the workers
        std::atomic<int> bRan{0};
        auto start = std::chrono::steady_clock::now();
        parallelFor(100, plainBody, &bRan, false);
        // Set once all of B's indices have run. It releases A's bodies, and A has to be joined
        // before state goes out of scope.
        state.bFinished = true;
        a.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 15s) << threads;
        EXPECT_EQ(bRan.load(), 100);
        EXPECT_EQ(state.aRan.load(), 64);
    }
    setTilePoolThreads(0);
    // Zero restores the default of one thread more than the processor count. hardware_concurrency
    // may return 0 when the count is unknown, which is taken as 1 and gives 2.
    EXPECT_EQ(tilePoolThreads(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 1);
}

// A worker on a default loop leaves it for a high-priority loop after its current index: the
// high loop does not wait for the default one to be used up.
struct Priorities {
    std::atomic<bool> highDone{false};
    std::atomic<int> defaultRan{0};
    std::atomic<int> highOnWorkers{0};
    // Not atomic: it is set before the high-priority loop starts, and only that loop's bodies read
    // it.
    std::thread::id highCaller;
};

void slowDefault(void* user, int) {
    auto* s = static_cast<Priorities*>(user);
    // Once the high loop is done the bodies stop sleeping, so the remaining thousands of indices
    // finish quickly.
    if (!s->highDone.load()) std::this_thread::sleep_for(1ms);
    s->defaultRan++;
}

void quickHigh(void* user, int) {
    auto* s = static_cast<Priorities*>(user);
    // The caller runs indices of its own loop too, so only those on other threads show that
    // workers came over.
    if (std::this_thread::get_id() != s->highCaller) s->highOnWorkers++;
    std::this_thread::sleep_for(100us);
}

TEST(TilePool, WorkersLeaveADefaultLoopForAHighPriorityOne) {
    setTilePoolThreads(4);
    Priorities state;
    const int defaultCount = 20000;  // far more than the test lasts at 1 ms each
    std::thread background([&] { parallelFor(defaultCount, slowDefault, &state, false); });
    std::this_thread::sleep_for(20ms);  // the workers are busy with the default loop
    state.highCaller = std::this_thread::get_id();
    parallelFor(200, quickHigh, &state, true);
    // Read before highDone is set, since the default loop speeds up from then on.
    const int defaultWhenHighEnded = state.defaultRan.load();
    state.highDone = true;
    background.join();
    EXPECT_GT(state.highOnWorkers.load(), 0);
    // If the workers finished the default loop first, this count would be 20000. The high loop
    // takes about 200 * 0.1 ms = 20 ms even on one thread, time for far fewer than 10000 bodies of
    // 1 ms.
    EXPECT_LT(defaultWhenHighEnded, defaultCount / 2);
    // Leaving the default loop must not lose indices: the workers come back to it, or its caller
    // finishes it.
    EXPECT_EQ(state.defaultRan.load(), defaultCount);
    setTilePoolThreads(0);
}

}  // namespace
