#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <new>
#include <thread>
#include <vector>

// Runs work(state, i) for every i in [0, n) on up to threads threads, each
// thread with its own state from make(). A thread that cannot start leaves
// its share to the rest; running out of memory in any stops them all, and
// the caller gets std::bad_alloc once every thread has ended.
template <typename Make, typename Work>
void ParallelFor(std::size_t n, unsigned threads, Make make, Work work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> outOfMemory{false};
    auto run = [&] {
        try {
            auto state = make();
            for (std::size_t i; (i = next++) < n;) work(state, i);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            next = n;
        }
    };
    std::vector<std::thread> pool;
    try {
        for (unsigned t = 1; t < std::min<std::size_t>(threads, n); ++t) pool.emplace_back(run);
    } catch (const std::exception&) {
    }
    run();
    for (std::thread& t : pool) t.join();
    if (outOfMemory) throw std::bad_alloc();
}

// Threads for a count asked (0: one per core, as the machine reports).
inline unsigned ThreadsFor(unsigned asked) {
    return asked != 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
}
