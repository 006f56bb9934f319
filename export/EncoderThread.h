#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/AnimationWriter.h"

// Runs an AnimationWriter on a thread of its own, so that encoding overlaps
// the rendering of the next frames. The frames wait in a bounded queue: a
// renderer that runs ahead waits for room, so memory holds at most capacity
// frames besides the one being encoded.
class EncoderThread {
public:
    EncoderThread() = default;
    ~EncoderThread();  // without Finish: stops the thread and abandons the file
    EncoderThread(const EncoderThread&) = delete;
    EncoderThread& operator=(const EncoderThread&) = delete;

    // Starts the thread on writer; false with error when no thread could be had.
    bool Start(std::unique_ptr<AnimationWriter> writer, std::size_t capacity, std::string& error);
    // Hands over the next frame, waiting while the queue is full. False once
    // the encoder has failed: Finish then says why.
    bool Push(std::vector<Rgb8> frame);
    // Waits until every frame is encoded and completes the file.
    bool Finish(std::string& error);

private:
    void Run();
    void Stop();

    std::unique_ptr<AnimationWriter> m_writer;
    std::size_t m_capacity = 1;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex:
    std::deque<std::vector<Rgb8>> m_queue;  // the frames waiting for the encoder
    bool m_closing = false;                 // no more frames come: complete the file
    bool m_abandon = false;                 // stop without completing it
    bool m_ok = true;                       // false once the encoder has failed
    std::string m_error;                    // why it failed
    std::thread m_thread;
};
