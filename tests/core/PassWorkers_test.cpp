#include <atomic>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "render/core/PassWorkers.h"
#include "render/core/ProgressiveRenderer.h"

TEST(PassWorkers, EveryRowOnceInEveryPassForAnyThreadCount) {
    struct Case {
        int threads;
        std::int32_t rows;
    };
    const Case cases[] = {{1, 0}, {1, 37}, {2, 0}, {2, 1}, {2, 16}, {2, 17}, {3, 330}, {4, 15}, {8, 100}};
    for (const Case& c : cases) {
        PassWorkers workers(c.threads);
        EXPECT_EQ(workers.ThreadCount(), c.threads);
        for (int pass = 0; pass < 20; ++pass) {
            std::unique_ptr<std::atomic<int>[]> visits(new std::atomic<int>[std::size_t(c.rows) + 1]);
            for (std::int32_t i = 0; i <= c.rows; ++i) visits[i] = 0;
            workers.Run(c.rows, [&](std::int32_t begin, std::int32_t end) {
                EXPECT_LE(end - begin, PassWorkers::kChunkRows);
                for (std::int32_t i = begin; i < end; ++i) ++visits[i];
            });
            for (std::int32_t i = 0; i < c.rows; ++i)
                ASSERT_EQ(visits[i], 1) << c.threads << " threads, " << c.rows << " rows, pass " << pass << ", row "
                                        << i;
        }
    }
}

TEST(PassWorkers, ZeroMeansOneThreadPerCore) {
    const PassWorkers workers(0);
    EXPECT_EQ(workers.ThreadCount(), int(std::max(1u, std::thread::hardware_concurrency())));
    EXPECT_EQ(ProgressiveRenderer(4, 4).GetThreadCount(), workers.ThreadCount());
    EXPECT_EQ(ProgressiveRenderer(4, 4, 3).GetThreadCount(), 3);
}
