#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads that share a pass's rows: the thread that runs the pass (the
// render thread, which alone uses GL and owns the buffers) and a few worker
// threads that only compute. The workers sit idle between passes; during a
// pass every thread takes chunks of kChunkRows rows from one atomic counter
// until none are left, so a slow thread holds up no one. Rows are
// independent, so the result is the same for any number of threads.
class PassWorkers {
public:
    static constexpr std::int32_t kChunkRows = 16;

    // threads counts the caller too; 0 (or less) means one per core. When
    // the system will not start a thread (or has no memory for one), the pool
    // makes do with those it has, down to the caller alone.
    explicit PassWorkers(int threads);
    ~PassWorkers();

    PassWorkers(const PassWorkers&) = delete;
    PassWorkers& operator=(const PassWorkers&) = delete;

    int ThreadCount() const { return static_cast<int>(m_workers.size()) + 1; }

    using RowWork = std::function<void(std::int32_t rowBegin, std::int32_t rowEnd)>;

    // Runs work over rows [0, rows) in chunks, on the caller and the workers,
    // and returns when every chunk is done: true. With an abandon flag, which
    // any thread may set at any time, a thread that finds it set takes no
    // further chunk; Run returns once the chunks under way are done, false
    // when some were left undone.
    bool Run(std::int32_t rows, const RowWork& work, const std::atomic<bool>* abandon = nullptr);

    // Run in two halves, so that the caller can do other work while the
    // workers make a start: Begin sets the workers going on the pass, Finish
    // joins them in it and returns what Run would. Every Begin needs its
    // Finish before the next Begin; work and abandon must outlive it.
    void Begin(std::int32_t rows, const RowWork& work, const std::atomic<bool>* abandon = nullptr);
    bool Finish();

private:
    void WorkerLoop();
    void TakeChunks();

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;  // a pass has begun, or the pool is closing
    std::condition_variable m_done;  // the last worker has left a pass
    std::uint64_t m_pass = 0;        // counts the passes begun; under the mutex
    int m_busy = 0;                  // workers not yet through the current pass; under the mutex
    bool m_closing = false;          // under the mutex
    // The current pass, set by Run before it wakes the workers.
    const RowWork* m_work = nullptr;
    const std::atomic<bool>* m_abandon = nullptr;
    std::int32_t m_rows = 0;
    bool m_alone = false;  // the caller does the whole pass itself
    std::atomic<std::int32_t> m_nextRow{0};
    std::atomic<std::int32_t> m_rowsDone{0};  // rows of the current pass done
};
