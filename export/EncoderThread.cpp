/*
 * Runs a bounded producer–consumer queue. Push, on the caller's thread, appends frames while the
 * queue holds fewer than m_capacity. Run, on the worker thread, pops and encodes them, then
 * completes the file. One condition variable, m_changed, wakes both sides. Finish sets m_closing
 * and joins; Stop, called by the destructor, sets m_abandon instead.
 */
#include "export/EncoderThread.h"

#include <system_error>

EncoderThread::~EncoderThread() { Stop(); }

bool EncoderThread::Start(std::unique_ptr<AnimationWriter> writer, std::size_t capacity, std::string& error) {
    m_writer = std::move(writer);
    // A capacity of 0 becomes 1, because a queue can never hold fewer than 0 frames and Push would
    // wait forever.
    m_capacity = capacity > 0 ? capacity : 1;
    try {
        m_thread = std::thread(&EncoderThread::Run, this);
    } catch (const std::system_error& e) {
        m_writer.reset();
        error = std::string("cannot start the encoder's thread: ") + e.code().message();
        return false;
    }
    return true;
}

bool EncoderThread::Push(std::vector<Rgb8> frame) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Also wakes on failure, so a Push blocked on a full queue returns once Run has stopped.
    m_changed.wait(lock, [&] { return m_queue.size() < m_capacity || !m_ok; });
    if (!m_ok) return false;
    m_queue.push_back(std::move(frame));
    m_changed.notify_all();
    return true;
}

bool EncoderThread::Finish(std::string& error) {
    // Covers a failed Start and a second Finish.
    if (!m_thread.joinable()) {
        error = "the encoder is not running";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread.join();
    m_writer.reset();
    if (!m_ok) error = m_error;
    return m_ok;
}

void EncoderThread::Stop() {
    // After Finish the thread is already joined, so the destructor does nothing.
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_abandon = true;
    }
    m_changed.notify_all();
    m_thread.join();
    m_writer.reset();  // abandons the file
}

void EncoderThread::Run() {
    std::string error;
    bool ok = true;
    for (;;) {
        std::vector<Rgb8> frame;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // m_abandon is tested first, so queued frames are dropped and Finish is never called.
            m_changed.wait(lock, [&] { return !m_queue.empty() || m_closing || m_abandon; });
            if (m_abandon) return;
            // While closing, frames still queued are encoded before the file is completed.
            if (m_queue.empty()) break;  // closing, and every frame encoded
            frame = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_changed.notify_all();  // room for the next frame
        try {
            ok = m_writer->AddFrame(frame.data(), error);
        } catch (const std::bad_alloc&) {
            ok = false;
            error = "not enough memory to encode a frame";
        }
        // A failure skips Finish and leaves any queued frames unencoded.
        if (!ok) break;
    }
    if (ok) {
        try {
            ok = m_writer->Finish(error);
        } catch (const std::bad_alloc&) {
            ok = false;
            error = "not enough memory to complete the file";
        }
    }
    // Publishing under the lock and notifying wakes any Push that is waiting on the failure.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ok = ok;
    m_error = error;
    m_changed.notify_all();
}
