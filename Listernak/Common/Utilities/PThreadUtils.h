// Owners of one POSIX thread, mutex or condition variable each. A failing call writes the
// library's one-line diagnostic and throws MacUtilities::ErrorCodeException with its error number.
#pragma once

#include <pthread.h>

#include <ctime>

class PThread {
public:
    using StartRoutine = void* (*)(void*);

    PThread() = default;
    PThread(const PThread&) = delete;
    PThread& operator=(const PThread&) = delete;

    // attributes: null for the defaults.
    void Create(StartRoutine start, void* argument, const pthread_attr_t* attributes = nullptr);
    // Waits for the thread and answers its result; null at once when there is none.
    void* Join();
    bool IsCreated() const { return created_; }

private:
    pthread_t thread_{};
    bool created_ = false;
};

class PThreadMutex {
public:
    explicit PThreadMutex(const pthread_mutexattr_t* attributes = nullptr);
    ~PThreadMutex();
    PThreadMutex(const PThreadMutex&) = delete;
    PThreadMutex& operator=(const PThreadMutex&) = delete;

    void Lock();
    void Unlock();
    pthread_mutex_t* Get() { return &mutex_; }

private:
    pthread_mutex_t mutex_;
};

// Locks for the scope of the object.
class PThreadMutexLocker {
public:
    explicit PThreadMutexLocker(PThreadMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~PThreadMutexLocker() { mutex_.Unlock(); }
    PThreadMutexLocker(const PThreadMutexLocker&) = delete;
    PThreadMutexLocker& operator=(const PThreadMutexLocker&) = delete;

private:
    PThreadMutex& mutex_;
};

class PThreadCondition {
public:
    explicit PThreadCondition(const pthread_condattr_t* attributes = nullptr);
    ~PThreadCondition();
    PThreadCondition(const PThreadCondition&) = delete;
    PThreadCondition& operator=(const PThreadCondition&) = delete;

    void Signal();
    void Wait(PThreadMutex& mutex);
    // deadline: absolute, on the clock of the condition (the real-time clock by default). True
    // when signalled, false when the deadline passed.
    bool TimedWait(PThreadMutex& mutex, const timespec& deadline);

private:
    pthread_cond_t condition_;
};
