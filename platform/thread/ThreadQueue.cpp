/*
 * Carries messages between threads: a sender builds a SentMessage, posts it to the target thread's
 * queue, then waits on its own queue until the answer arrives. The receiver pops each message,
 * delivers it with no lock held, and Answer stores the result under the sender's queue lock and
 * wakes the sender. One mutex per queue guards both its inbox and the answered flags of messages
 * sent from that thread, and one condition variable wakes the thread for either. When a thread
 * exits, its queue is closed: what is left is answered with 0 and later posts are refused.
 */
#include "platform/thread/ThreadQueue.h"

namespace mirelo {

ThreadQueue::ThreadQueue() : m_thread(std::this_thread::get_id()) {}

std::shared_ptr<ThreadQueue> ThreadQueue::Current() {
    // Closed when the thread ends, so senders never wait on a thread that is gone.
    struct Holder {
        std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
        ~Holder() { queue->Close(); }
    };
    // Built on the thread's first call and destroyed at thread exit. Callers hold shared_ptrs, so
    // the queue object itself can outlive its thread.
    thread_local Holder holder;
    return holder.queue;
}

bool ThreadQueue::Post(const std::shared_ptr<SentMessage>& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) return false;
    m_inbox.push_back(message);
    m_wake.notify_all();
    // Runs with the lock held, after the message is already queued.
    if (m_hook) m_hook();
    return true;
}

void ThreadQueue::AnswerLocked(std::unique_lock<std::mutex>& lock) {
    // Each message is delivered without the lock, so its handler may send too.
    while (!m_inbox.empty()) {
        std::shared_ptr<SentMessage> message = m_inbox.front();
        m_inbox.pop_front();
        lock.unlock();
        // Answer takes the sender's mutex, which may be this queue's own. Unlocking first avoids
        // holding two locks, and lets new posts arrive while the handler runs.
        message->Answer(message->deliver(message->hwnd, message->message, message->wParam, message->lParam));
        lock.lock();
    }
}

void ThreadQueue::AnswerPending() {
    std::unique_lock<std::mutex> lock(m_mutex);
    AnswerLocked(lock);
}

void ThreadQueue::WaitAnswering(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        AnswerLocked(lock);
        // done() is tested with the lock held, so an answer set under this mutex cannot slip in
        // between the test and the wait and be missed.
        if (done()) return;
        m_wake.wait(lock);
    }
}

void ThreadQueue::Wake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.notify_all();
}

void ThreadQueue::SetEventLoopHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hook = std::move(hook);
}

void ThreadQueue::Close() {
    std::deque<std::shared_ptr<SentMessage>> left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_hook = nullptr;
        left.swap(m_inbox);
    }
    // Answered outside the lock, because Answer takes the sender's mutex.
    for (auto& message : left) message->Answer(0);
}

void SentMessage::Answer(LRESULT value) {
    std::lock_guard<std::mutex> lock(replyTo->m_mutex);
    result = value;
    answered = true;
    replyTo->m_wake.notify_all();
}

LRESULT SendToOtherThread(const std::shared_ptr<ThreadQueue>& target, DeliverFunction deliver, HWND hwnd, UINT message,
                          WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> self = ThreadQueue::Current();
    auto sent = std::make_shared<SentMessage>();
    sent->deliver = deliver;
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->replyTo = self;
    // No target, or a closed target: returns 0 at once and never waits.
    if (!target || !target->Post(sent)) return 0;
    // The answer's flag is guarded by our own queue's lock, which
    // WaitAnswering holds while it tests it.
    self->WaitAnswering([&] { return sent->answered; });
    return sent->result;
}

}  // namespace mirelo
