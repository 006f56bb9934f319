#include "platform/window/detail/RasterThreadPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

namespace mirelo {

namespace {

// Whether the system gives the process one more thread now: the pool's
// thread, started next, has the same needs (a task slot and a stack).
bool CanStartThread() {
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// A safety net only: a thread that the probe has just shown can start runs its
// first task at once. Should another process of the same user take the last
// slot in between, the pool is held to the threads it has.
constexpr int kStartWaitMilliseconds = 10000;

}  // namespace

bool StartRasterThreadPool() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);

    // A few threads, for a dialog's paints: each one is held for the
    // process's life, and the render thread and its workers need the rest.
    const int wanted = std::max(1, QThread::idealThreadCount() / 4);

    // Each task holds its thread until all have started, so that every
    // start makes a new thread rather than reusing an idle one. Shared: a
    // task that never ran must not outlive what it refers to.
    struct Gate {
        QSemaphore running;
        QSemaphore release;
    };
    const auto gate = std::make_shared<Gate>();
    int started = 0;
    bool lost = false;  // a task went to a thread that never started
    while (started < wanted && CanStartThread()) {
        pool->start([gate] {
            gate->running.release();
            gate->release.acquire();
        });
        if (!gate->running.tryAcquire(1, kStartWaitMilliseconds)) {
            lost = true;
            break;
        }
        ++started;
    }
    gate->release.release(started);
    // The pool counts a thread that never started as busy for ever.
    if (started == 0) return false;
    pool->setMaxThreadCount(started + (lost ? 1 : 0));
    return true;
}

}  // namespace mirelo
