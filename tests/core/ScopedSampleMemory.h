#pragma once

#include "lightfield/SampleMemory.h"

// Light fields made while one lives take their samples from memory; the
// allocator before it comes back when it goes, whatever the test did.
class ScopedSampleMemory {
public:
    explicit ScopedSampleMemory(SampleMemory memory) : m_before(CurrentSampleMemory()) { UseSampleMemory(memory); }
    ~ScopedSampleMemory() { UseSampleMemory(m_before); }
    ScopedSampleMemory(const ScopedSampleMemory&) = delete;
    ScopedSampleMemory& operator=(const ScopedSampleMemory&) = delete;

private:
    SampleMemory m_before;
};
