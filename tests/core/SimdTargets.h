#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include "render/core/FastLookup.h"

// Runs body once on each SIMD target that the machine has and the kernels
// were built for, the emulated scalar one included, with Highway restricted
// to that target; then lifts the restriction. Each run is traced with the
// target's name, and checked to really run there.
inline void ForEachSimdTarget(const std::function<void()>& body) {
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(std::string("SIMD target ") + hwy::TargetName(target));
        EXPECT_STREQ(FastKernelTarget(), hwy::TargetName(target));
        body();
    }
    hwy::SetSupportedTargetsForTest(0);
}
