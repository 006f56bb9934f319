#include "platform/window/detail/RasterThreadPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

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

constexpr unsigned kStackBytes = 512 * 1024;

}  // namespace

bool StartRasterThreadPool() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);

    // One thread, held for the process's life: a dialog's paints are small,
    // and every thread more costs the address space of its stack and of its
    // own malloc arena (some 70 MB), which under a limit on memory the
    // window system's and OpenGL's own set-up needs. A small stack: the
    // segments need little.
    const int wanted = 1;
    pool->setStackSize(kStackBytes);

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
