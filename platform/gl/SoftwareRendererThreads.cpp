#include "platform/gl/SoftwareRendererThreads.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace mirelo {

namespace {

// Whether count threads can run at once, each with its own stack and its own
// malloc arena, as the rasteriser's and the renderer's threads have.
bool CanRunThreadsAtOnce(unsigned count) {
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    std::vector<std::thread> threads;
    bool all = true;
    try {
        threads.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back([&] {
                std::unique_ptr<char[]> touch(new (std::nothrow) char[64]);
                std::unique_lock<std::mutex> lock(mutex);
                released.wait(lock, [&] { return done; });
            });
    } catch (const std::exception&) {  // std::system_error, or std::bad_alloc for the vector
        all = false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    released.notify_all();
    for (std::thread& t : threads) t.join();
    return all;
}

}  // namespace

void FitSoftwareRendererToThreadLimit() {
    if (std::getenv("LP_NUM_THREADS")) return;
    // The rasteriser's threads, the render thread's pass workers, and the
    // window system's, toolkit's and render thread's own few.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned wanted = 2 * cores + 4;
    if (!CanRunThreadsAtOnce(wanted)) setenv("LP_NUM_THREADS", "0", 0);
}

}  // namespace mirelo
