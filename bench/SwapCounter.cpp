// A library to preload into the viewer (LD_PRELOAD) that counts its buffer
// swaps, one per frame a person sees. The count is a 64-bit integer at the
// start of the file MIRELO_SWAP_COUNT_FILE, shared with whoever reads it while
// the viewer runs. Both of the swaps Qt's xcb GL integrations make pass here
// on their way to the system's: glXSwapBuffers (GLX) and eglSwapBuffers (EGL).

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

std::atomic<std::uint64_t>* OpenCounter() {
    const char* path = std::getenv("MIRELO_SWAP_COUNT_FILE");
    if (path == nullptr) return nullptr;
    const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return nullptr;
    void* map = MAP_FAILED;
    if (::ftruncate(fd, sizeof(std::uint64_t)) == 0)
        map = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return map == MAP_FAILED ? nullptr : static_cast<std::atomic<std::uint64_t>*>(map);
}

void Count() {
    static std::atomic<std::uint64_t>* const counter = OpenCounter();
    if (counter != nullptr) counter->fetch_add(1, std::memory_order_relaxed);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void glXSwapBuffers(void* display, unsigned long drawable) {
    using Swap = void (*)(void*, unsigned long);
    static const Swap next = Next<Swap>("glXSwapBuffers");
    Count();
    if (next != nullptr) next(display, drawable);
}

unsigned int eglSwapBuffers(void* display, void* surface) {
    using Swap = unsigned int (*)(void*, void*);
    static const Swap next = Next<Swap>("eglSwapBuffers");
    Count();
    return next != nullptr ? next(display, surface) : 0;
}

}  // extern "C"
