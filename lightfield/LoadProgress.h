#pragma once

#include <atomic>
#include <cstdint>

// How far a long load has come, for another thread to show, and a request
// to stop it. The loader counts what it has done; anyone may set cancel, and
// the loader stops at its next step, keeping nothing of what it loaded.
struct LoadProgress {
    std::atomic<std::int64_t> done{0};   // units done: sample bytes read, or views decoded
    std::atomic<std::int64_t> total{0};  // units in all; 0 until known
    std::atomic<bool> cancel{false};

    bool Cancelled() const { return cancel.load(std::memory_order_relaxed); }
};
