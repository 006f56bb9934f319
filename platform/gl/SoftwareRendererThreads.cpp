#include "platform/gl/SoftwareRendererThreads.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace mirelo {

namespace {

// What each thread of the rasteriser's or the renderer's will take of the
// address space: its stack (glibc's default) and its own malloc arena.
constexpr std::size_t kThreadBytes = (std::size_t(8) + 64) << 20;
// The probe's own threads need next to no stack.
constexpr std::size_t kProbeStackBytes = 64 << 10;

struct Probe {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t released = PTHREAD_COND_INITIALIZER;
    bool done = false;
    bool spaceShort = false;  // a thread could not reserve its share
};

// Reserves a thread's share of the address space, holds it until the probe
// is done, and gives it back: reserved by mmap, not taken by malloc, since an
// arena would stay for the process's life and take the room the driver
// then needs.
void* HoldShare(void* argument) {
    Probe& probe = *static_cast<Probe*>(argument);
    void* share = mmap(nullptr, kThreadBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    pthread_mutex_lock(&probe.mutex);
    if (share == MAP_FAILED) probe.spaceShort = true;
    while (!probe.done) pthread_cond_wait(&probe.released, &probe.mutex);
    pthread_mutex_unlock(&probe.mutex);
    if (share != MAP_FAILED) munmap(share, kThreadBytes);
    return nullptr;
}

// Whether count such threads can run at once.
bool CanRunThreadsAtOnce(unsigned count) {
    Probe probe;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kProbeStackBytes);
    std::vector<pthread_t> threads(count);
    unsigned started = 0;
    while (started < count && pthread_create(&threads[started], &attributes, HoldShare, &probe) == 0) ++started;
    pthread_attr_destroy(&attributes);

    pthread_mutex_lock(&probe.mutex);
    probe.done = true;
    pthread_cond_broadcast(&probe.released);
    pthread_mutex_unlock(&probe.mutex);
    for (unsigned i = 0; i < started; ++i) pthread_join(threads[i], nullptr);
    return started == count && !probe.spaceShort;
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
