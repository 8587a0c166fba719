// Work handed from one thread to another through Qt's event queue.
//
// Qt's queue is locked inside Qt, which is not built with ThreadSanitizer, so
// a ThreadSanitizer build cannot see that a posted event or a queued call is
// written before the receiving thread reads it and reports the hand-over as a
// race. `PublishToOtherThread` and `ReceiveFromOtherThread` state that order
// for the sanitizer (release and acquire on the object handed over); in other
// builds they are nothing. Use `PostCall` and `CallAndWait` instead of
// `QMetaObject::invokeMethod` with a functor whenever the call crosses threads.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define BRIVONA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRIVONA_TSAN 1
#endif
#endif

#if defined(BRIVONA_TSAN)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace player {

// Everything this thread wrote before is visible to the thread that next
// calls ReceiveFromOtherThread(object).
inline void PublishToOtherThread(const void* object) {
#if defined(BRIVONA_TSAN)
    __tsan_release(const_cast<void*>(object));
#else
    (void)object;
#endif
}

inline void ReceiveFromOtherThread(const void* object) {
#if defined(BRIVONA_TSAN)
    __tsan_acquire(const_cast<void*>(object));
#else
    (void)object;
#endif
}

// A functor that announces each copy of itself to the thread that runs or
// destroys it. `done`, when set, is published after the call, for a caller
// that waits for it.
template <class F> class CrossThreadCall {
public:
    CrossThreadCall(F f, const void* done) : f_(std::move(f)), done_(done) {
        PublishToOtherThread(this);
    }
    CrossThreadCall(const CrossThreadCall& other) : f_(other.f_), done_(other.done_) {
        PublishToOtherThread(this);
    }
    CrossThreadCall(CrossThreadCall&& other) noexcept
        : f_(std::move(other.f_)), done_(other.done_) {
        PublishToOtherThread(this);
    }
    CrossThreadCall& operator=(const CrossThreadCall&) = delete;
    CrossThreadCall& operator=(CrossThreadCall&&) = delete;
    ~CrossThreadCall() { ReceiveFromOtherThread(this); }

    void operator()() {
        ReceiveFromOtherThread(this);
        f_();
        if (done_ != nullptr) {
            PublishToOtherThread(done_);
        }
    }

private:
    F f_;
    const void* done_;
};

// Runs `f` on `target`'s thread from its event loop; dropped if `target` is
// deleted first. Safe from any thread.
template <class F> bool PostCall(QObject* target, F&& f) {
    return QMetaObject::invokeMethod(target,
                                     CrossThreadCall<std::decay_t<F>>(std::forward<F>(f), nullptr),
                                     Qt::QueuedConnection);
}

// Runs `f` on `target`'s thread and waits for it to return. Never call it on
// `target`'s own thread (Qt would wait for itself).
template <class F> bool CallAndWait(QObject* target, F&& f) {
    const char done = 0;
    const bool ok = QMetaObject::invokeMethod(
        target, CrossThreadCall<std::decay_t<F>>(std::forward<F>(f), &done),
        Qt::BlockingQueuedConnection);
    ReceiveFromOtherThread(&done);
    return ok;
}

} // namespace player
