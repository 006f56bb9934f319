#pragma once

#include <cstddef>
#include <memory>

#include "lightfield/Rgb8.h"

// Where light fields keep their samples. A light field of a gigabyte spends
// most of its load faulting in fresh pages, and the right cure (huge pages)
// is the system's business, not this library's: so a program may hand over
// an allocator of its own, and the plain one is calloc and free.
struct SampleMemory {
    // Zeroed memory for bytes (more than 0), of which the caller writes the
    // first filling bytes at once; the rest is read, if at all, as zero, and
    // should cost nothing until written. Null when there is no memory.
    void* (*allocate)(std::size_t bytes, std::size_t filling);
    // Gives back memory from allocate, with the same bytes.
    void (*release)(void* memory, std::size_t bytes);
};

// calloc and free.
SampleMemory PlainSampleMemory();

// The allocator for light fields made from now on; those already made keep
// the one they were made with. Any thread may call it.
void UseSampleMemory(SampleMemory memory);
SampleMemory CurrentSampleMemory();

// Frees samples as the allocator that gave them says.
struct SampleRelease {
    void (*release)(void* memory, std::size_t bytes) = nullptr;
    std::size_t bytes = 0;
    void operator()(Rgb8* samples) const {
        if (samples != nullptr && release != nullptr) release(samples, bytes);
    }
};
using SampleArray = std::unique_ptr<Rgb8[], SampleRelease>;

// Zeroed room for count samples (at least one), from the current allocator;
// the first filling bytes are about to be written. Throws std::bad_alloc when
// there is no memory.
SampleArray AllocateSamples(std::size_t count, std::size_t filling);
