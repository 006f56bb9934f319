#include "render/core/PassWorkers.h"

#include <algorithm>
#include <new>
#include <system_error>

PassWorkers::PassWorkers(int threads) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < threads; ++i) {
        try {
            m_workers.emplace_back([this] { WorkerLoop(); });
        } catch (const std::system_error&) {
            break;  // fewer threads, same result
        } catch (const std::bad_alloc&) {
            break;  // no memory for one more thread's stack or state
        }
    }
}

PassWorkers::~PassWorkers() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers) worker.join();
}

bool PassWorkers::Run(std::int32_t rows, const RowWork& work, const std::atomic<bool>* abandon) {
    Begin(rows, work, abandon);
    return Finish();
}

void PassWorkers::Begin(std::int32_t rows, const RowWork& work, const std::atomic<bool>* abandon) {
    // A pass of one chunk is not worth waking anyone for: the caller takes
    // every chunk in Finish, and the workers never see the pass.
    m_alone = m_workers.empty() || rows <= kChunkRows;
    const auto publish = [&] {
        m_work = &work;
        m_abandon = abandon;
        m_rows = rows;
        m_nextRow.store(0, std::memory_order_relaxed);
        m_rowsDone.store(0, std::memory_order_relaxed);
    };
    if (m_alone) {
        publish();
        return;
    }

    // Publish the pass under the mutex: the workers see it complete.
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        publish();
        m_busy = static_cast<int>(m_workers.size());
        ++m_pass;
    }
    m_wake.notify_all();
}

bool PassWorkers::Finish() {
    TakeChunks();

    // The pass is over when every worker has left it; only then may the
    // caller reuse what work refers to.
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_alone) m_done.wait(lock, [this] { return m_busy == 0; });
    m_work = nullptr;
    m_abandon = nullptr;
    return m_rowsDone.load(std::memory_order_relaxed) == m_rows;
}

void PassWorkers::TakeChunks() {
    for (;;) {
        if (m_abandon && m_abandon->load(std::memory_order_relaxed)) return;
        const std::int32_t begin = m_nextRow.fetch_add(kChunkRows, std::memory_order_relaxed);
        if (begin >= m_rows) return;
        const std::int32_t end = std::min(m_rows, begin + kChunkRows);
        (*m_work)(begin, end);
        m_rowsDone.fetch_add(end - begin, std::memory_order_relaxed);
    }
}

void PassWorkers::WorkerLoop() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_closing || m_pass != seen; });
            if (m_closing) return;
            seen = m_pass;
        }
        TakeChunks();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (--m_busy == 0) m_done.notify_one();
        }
    }
}
