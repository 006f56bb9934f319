#pragma once

// The per-thread queue of messages sent from other threads, and the waits
// that answer them. For the layer's window part, not for the program: the
// queue knows nothing of windows, so each message carries the function that
// delivers it on the receiving thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/Types.h"

namespace mirelo {

struct SentMessage;

// Every thread that sends or owns windows has one. Messages for the
// thread's windows wait here until the thread answers them: in its event
// loop (woken through the event-loop hook) or in a wait of its own.
class ThreadQueue {
public:
    static std::shared_ptr<ThreadQueue> Current();  // the calling thread's queue

    std::thread::id Thread() const { return m_thread; }

    // Queues a message and wakes the thread; false when the thread has closed
    // its queue (it has ended), and the message will never be answered.
    bool Post(const std::shared_ptr<SentMessage>& message);

    // On the owning thread: answers everything queued now.
    void AnswerPending();

    // On the owning thread: answers queued messages until done() holds.
    // done() runs with the queue's lock held; whoever makes it true must
    // call Wake() afterwards.
    void WaitAnswering(const std::function<bool()>& done);
    void Wake();

    // Lets the thread's event loop learn about new messages (the hook posts
    // an event to it). Set and cleared on the owning thread.
    void SetEventLoopHook(std::function<void()> hook);

    // Answers what is left with 0 and refuses new messages.
    void Close();

    // How many messages are queued and not yet being answered.
    std::size_t Waiting() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inbox.size();
    }

    ThreadQueue();

private:
    // Answers every queued message; called and returns with lock held.
    void AnswerLocked(std::unique_lock<std::mutex>& lock);

    friend struct SentMessage;
    std::thread::id m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<SentMessage>> m_inbox;
    std::function<void()> m_hook;
    bool m_closed = false;
};

// Hands a message to its window on the window's own thread.
using DeliverFunction = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// One message on its way to another thread, with its answer.
struct SentMessage {
    DeliverFunction deliver;
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<ThreadQueue> replyTo;
    LRESULT result = 0;
    bool answered = false;  // guarded by replyTo's lock

    void Answer(LRESULT value);
};

// Sends to a window owned by another thread, where deliver hands it over,
// and waits for the answer, answering messages sent to the calling thread
// meanwhile. 0 when the target thread has ended.
LRESULT SendToOtherThread(const std::shared_ptr<ThreadQueue>& target, DeliverFunction deliver, HWND hwnd, UINT message,
                          WPARAM wParam, LPARAM lParam);

}  // namespace mirelo
