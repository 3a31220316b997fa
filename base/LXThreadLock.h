// LXThreadLock: the program's abstract lock, and LXThreadLockIOS, its implementation over a plain,
// non-recursive std::mutex. A thread must not take the same lock twice.
#pragma once

#include <mutex>

class LXThreadLock {
public:
    virtual ~LXThreadLock() = default;
    // Blocks until the lock is free, then takes it.
    virtual void lock() = 0;
    // Releases a lock taken by this thread.
    virtual void unlock() = 0;
};

class LXThreadLockIOS : public LXThreadLock {
public:
    constexpr LXThreadLockIOS() = default;
    LXThreadLockIOS(const LXThreadLockIOS&) = delete;
    LXThreadLockIOS& operator=(const LXThreadLockIOS&) = delete;
    ~LXThreadLockIOS() override = default;

    void lock() override { mutex.lock(); }
    void unlock() override { mutex.unlock(); }

private:
    std::mutex mutex;
};

// Holds an LXThreadLock for the lifetime of a scope.
class LXThreadLockHolder {
public:
    explicit LXThreadLockHolder(LXThreadLock& held) : lock(held) { lock.lock(); }
    ~LXThreadLockHolder() { lock.unlock(); }
    LXThreadLockHolder(const LXThreadLockHolder&) = delete;
    LXThreadLockHolder& operator=(const LXThreadLockHolder&) = delete;

private:
    LXThreadLock& lock;
};
