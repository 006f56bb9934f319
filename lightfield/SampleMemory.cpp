/*
 * Keeps one process-wide SampleMemory choice behind a mutex, calloc and free until UseSampleMemory
 * replaces it. AllocateSamples copies the current choice and stores its release function and byte
 * count in the array's deleter, so each array is freed by the allocator that gave it, whatever is
 * chosen later.
 */
#include "lightfield/SampleMemory.h"

#include <cstdlib>
#include <mutex>
#include <new>

namespace {

void* PlainAllocate(std::size_t bytes, std::size_t /*filling*/) { return std::calloc(bytes, 1); }

void PlainRelease(void* memory, std::size_t /*bytes*/) { std::free(memory); }

std::mutex& ChoiceLock() {
    static std::mutex lock;
    return lock;
}

SampleMemory& Choice() {
    static SampleMemory choice = PlainSampleMemory();
    return choice;
}

}  // namespace

SampleMemory PlainSampleMemory() { return SampleMemory{&PlainAllocate, &PlainRelease}; }

void UseSampleMemory(SampleMemory memory) {
    const std::lock_guard<std::mutex> hold(ChoiceLock());
    Choice() = memory;
}

SampleMemory CurrentSampleMemory() {
    const std::lock_guard<std::mutex> hold(ChoiceLock());
    return Choice();
}

SampleArray AllocateSamples(std::size_t count, std::size_t filling) {
    const SampleMemory memory = CurrentSampleMemory();
    // A count of 0 still asks for one sample's bytes, since allocate takes more than 0. Filling is
    // clamped to bytes, so the allocator is never told that more is written than it gave.
    const std::size_t bytes = sizeof(Rgb8) * (count > 0 ? count : 1);
    void* room = memory.allocate(bytes, filling < bytes ? filling : bytes);
    if (room == nullptr) throw std::bad_alloc();
    return SampleArray(static_cast<Rgb8*>(room), SampleRelease{memory.release, bytes});
}
