// The kit's locks, written so that clang's thread-safety analysis checks
// them: kit::Mutex is a capability, fields say which lock guards them
// (KIT_GUARDED_BY), functions which they need held (KIT_REQUIRES), and the
// scoped holders acquire and release. A plain std::mutex carries no such
// marks, so its users go unchecked. The clang preset builds with
// -Werror=thread-safety; other compilers see plain attributes-free code.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define KIT_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define KIT_THREAD_ATTRIBUTE(x)
#endif

#define KIT_CAPABILITY(name) KIT_THREAD_ATTRIBUTE(capability(name))
#define KIT_SCOPED_CAPABILITY KIT_THREAD_ATTRIBUTE(scoped_lockable)
#define KIT_GUARDED_BY(m) KIT_THREAD_ATTRIBUTE(guarded_by(m))
#define KIT_PT_GUARDED_BY(m) KIT_THREAD_ATTRIBUTE(pt_guarded_by(m))
#define KIT_REQUIRES(...) KIT_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define KIT_EXCLUDES(...) KIT_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define KIT_ACQUIRE(...) KIT_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define KIT_RELEASE(...) KIT_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define KIT_TRY_ACQUIRE(...) KIT_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define KIT_RETURN_CAPABILITY(m) KIT_THREAD_ATTRIBUTE(lock_returned(m))
#define KIT_NO_THREAD_SAFETY_ANALYSIS KIT_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace kit {

class KIT_CAPABILITY("mutex") Mutex
{
public:
    void lock() KIT_ACQUIRE() { m.lock(); }
    void unlock() KIT_RELEASE() { m.unlock(); }
    bool try_lock() KIT_TRY_ACQUIRE(true) { return m.try_lock(); }

    // For a condition variable's wait, through UniqueLock.
    std::mutex& Native() { return m; }

private:
    std::mutex m;
};

// std::lock_guard, seen by the analysis.
class KIT_SCOPED_CAPABILITY MutexLock
{
public:
    explicit MutexLock(Mutex& m) KIT_ACQUIRE(m)
        : m(m)
    {
        m.lock();
    }
    ~MutexLock() KIT_RELEASE() { m.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m;
};

// std::unique_lock, seen by the analysis; a std::condition_variable waits
// on it as on the std::unique_lock it holds. A wait's predicate runs with
// the lock held: mark it KIT_REQUIRES of the mutex.
class KIT_SCOPED_CAPABILITY UniqueLock
{
public:
    explicit UniqueLock(Mutex& m) KIT_ACQUIRE(m)
        : lock(m.Native())
    { }
    ~UniqueLock() KIT_RELEASE() { }
    UniqueLock(const UniqueLock&) = delete;
    UniqueLock& operator=(const UniqueLock&) = delete;

    void Unlock() KIT_RELEASE() { lock.unlock(); }
    void Relock() KIT_ACQUIRE() { lock.lock(); }

    operator std::unique_lock<std::mutex>&() { return lock; }

private:
    std::unique_lock<std::mutex> lock;
};

} // namespace kit
