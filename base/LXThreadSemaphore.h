// LXThreadSemaphore: the program's abstract counting semaphore, and LXThreadSemaphoreIOS, its
// implementation over std::counting_semaphore. Any thread may signal, also one that never waited
// (a renderer's worker releases the busy semaphore its requester took), so the semaphore is never
// a binary one.
#pragma once

#include <cstddef>
#include <semaphore>

class LXThreadSemaphore {
public:
    virtual ~LXThreadSemaphore() = default;
    // Blocks without a time limit until the count is above 0, then decrements it.
    virtual void wait() = 0;
    // Increments the count and wakes one waiter.
    virtual void signal() = 0;
};

class LXThreadSemaphoreIOS : public LXThreadSemaphore {
public:
    // Every semaphore of the program starts with a count of 1.
    explicit LXThreadSemaphoreIOS(std::ptrdiff_t initialCount = 1)
        : semaphore(initialCount) {}
    LXThreadSemaphoreIOS(const LXThreadSemaphoreIOS&) = delete;
    LXThreadSemaphoreIOS& operator=(const LXThreadSemaphoreIOS&) = delete;
    ~LXThreadSemaphoreIOS() override = default;

    void wait() override { semaphore.acquire(); }
    void signal() override { semaphore.release(); }
    // Takes the count without blocking when it is above 0; for tests and diagnostics.
    bool tryWait() { return semaphore.try_acquire(); }

private:
    std::counting_semaphore<> semaphore;
};
