#include "platform/window/detail/SentMessageWaker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdint>

namespace mirelo {

namespace {

// The wake-up is a count on an eventfd that the thread's event loop watches.
// No object passes from the sending thread to this one but the queued
// message, and the queue's own mutex orders that hand-off. A posted Qt event
// would be built on the sending thread and read here with only Qt's internal
// futex locking in between, which the thread sanitizer cannot see.
class SentMessageWaker : public QObject {
public:
    SentMessageWaker(std::shared_ptr<ThreadQueue> queue, int fd, QObject* parent)
        : QObject(parent), m_queue(std::move(queue)), m_fd(fd), m_notifier(fd, QSocketNotifier::Read, this) {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t count = 0;
            // Resets the count; should it fail, the loop only wakes again.
            [[maybe_unused]] const ssize_t got = read(m_fd, &count, sizeof count);
            m_queue->AnswerPending();
        });
    }
    ~SentMessageWaker() override { close(m_fd); }

    // Any thread. A write fails only when the count is full, and the loop
    // wakes for that count anyway.
    void Wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_fd, &one, sizeof one);
    }

private:
    std::shared_ptr<ThreadQueue> m_queue;
    int m_fd;
    QSocketNotifier m_notifier;
};

}  // namespace

void InstallSentMessageWaker(const std::shared_ptr<ThreadQueue>& queue) {
    thread_local bool installed = false;
    if (installed || !QCoreApplication::instance()) return;
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return;  // messages are then answered only in the layer's own waits
    installed = true;
    // The waker lives as long as the application. The hook is cleared when
    // the application goes (before its children do) or when the queue
    // closes, so no thread wakes it afterwards.
    auto* waker = new SentMessageWaker(queue, fd, QCoreApplication::instance());
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [queue] { queue->SetEventLoopHook(nullptr); });
    queue->SetEventLoopHook([waker] { waker->Wake(); });
}

}  // namespace mirelo
