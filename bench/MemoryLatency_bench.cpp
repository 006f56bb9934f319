// How fast one thread can read cache lines at random from memory far larger
// than the caches, with 1 to 64 independent reads in flight: the limit of a
// pass whose lookups land on lines no recent pixel has read. Each chain
// follows a random cycle through every line of a 512 MB buffer (in huge
// pages, as the light fields are held), so no read can start before the one
// before it in its chain has arrived; the chains run side by side. Time is
// per line read, so that it falls while more reads in flight help and stays
// flat once the core can keep no more of them going.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/memory/HugePages.h"

namespace {

constexpr std::size_t kLineBytes = 64;
constexpr std::size_t kBufferBytes = std::size_t(512) << 20;
constexpr std::size_t kLines = kBufferBytes / kLineBytes;
constexpr int kMostChains = 64;

// A cache line holding the number of the next line of its cycle.
struct alignas(kLineBytes) Line {
    std::uint32_t next;
};

// The buffer, its lines linked into one random cycle (Sattolo's shuffle),
// and the lines kLines / kMostChains apart along the cycle.
struct RandomCycle {
    Line* lines = nullptr;
    std::uint32_t start[kMostChains] = {};
};

const RandomCycle& TheRandomCycle() {
    static const RandomCycle cycle = [] {
        RandomCycle made;
        made.lines = static_cast<Line*>(mirelo::AllocateHugePages(kBufferBytes, kBufferBytes));
        std::vector<std::uint32_t> order(kLines);
        for (std::size_t i = 0; i < kLines; ++i) order[i] = std::uint32_t(i);
        std::mt19937_64 random(1);
        for (std::size_t i = kLines - 1; i > 0; --i)
            std::swap(order[i], order[std::uniform_int_distribution<std::size_t>(0, i - 1)(random)]);
        for (std::size_t i = 0; i < kLines; ++i) made.lines[order[i]].next = order[(i + 1) % kLines];
        for (int c = 0; c < kMostChains; ++c) made.start[c] = order[std::size_t(c) * (kLines / kMostChains)];
        return made;
    }();
    return cycle;
}

void RandomLineReads(benchmark::State& state) {
    const RandomCycle& cycle = TheRandomCycle();
    const Line* lines = cycle.lines;
    const int chains = int(state.range(0));
    // Starting points evenly spread along the cycle: a chain that catches up
    // with the trail of the one ahead finds lines read a whole buffer ago,
    // long gone from the caches.
    std::uint32_t at[kMostChains];
    for (int c = 0; c < chains; ++c) at[c] = cycle.start[c * (kMostChains / chains)];
    constexpr int kStepsPerRound = 1024;
    for (auto _ : state) {
        for (int step = 0; step < kStepsPerRound; ++step)
            for (int c = 0; c < chains; ++c) at[c] = lines[at[c]].next;
        benchmark::DoNotOptimize(at);
    }
    state.counters["time_per_line"] = benchmark::Counter(
        double(kStepsPerRound) * chains, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(RandomLineReads)->ArgName("chains")->RangeMultiplier(2)->Range(1, kMostChains)->UseRealTime();

}  // namespace
