/*
 * Tests PassWorkers, which splits a pass over a number of rows into chunks of at most kChunkRows
 * rows and hands them to a RowWork callback across ThreadCount threads. Run does a whole pass in
 * one call, while Begin starts a pass and Finish completes it and returns whether it ran in full.
 * An optional atomic flag abandons a pass, so that no further chunks are taken and the pass
 * reports false. Each pool serves many passes, which checks that nothing from one pass leaks into
 * the next.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "render/core/PassWorkers.h"
#include "render/core/ProgressiveRenderer.h"

TEST(PassWorkers, EveryRowOnceInEveryPassForAnyThreadCount) {
    struct Case {
        int threads;
        std::int32_t rows;
    };
    // The row counts include zero, one, and values close together on both sides of small
    // multiples, with thread counts from one to eight.
    const Case cases[] = {{1, 0}, {1, 37}, {2, 0}, {2, 1}, {2, 16}, {2, 17}, {3, 330}, {4, 15}, {8, 100}};
    for (const Case& c : cases) {
        PassWorkers workers(c.threads);
        EXPECT_EQ(workers.ThreadCount(), c.threads);
        for (int pass = 0; pass < 20; ++pass) {
            // Fresh counters for every pass; a row visited twice or never fails the check below.
            std::unique_ptr<std::atomic<int>[]> visits(new std::atomic<int>[std::size_t(c.rows) + 1]);
            for (std::int32_t i = 0; i <= c.rows; ++i) visits[i] = 0;
            workers.Run(c.rows, [&](std::int32_t begin, std::int32_t end) {
                // No chunk handed to the callback may be longer than kChunkRows.
                EXPECT_LE(end - begin, PassWorkers::kChunkRows);
                for (std::int32_t i = begin; i < end; ++i) ++visits[i];
            });
            for (std::int32_t i = 0; i < c.rows; ++i)
                ASSERT_EQ(visits[i], 1) << c.threads << " threads, " << c.rows << " rows, pass " << pass << ", row "
                                        << i;
        }
    }
}

TEST(PassWorkers, BeginSetsTheWorkersGoingAndFinishCompletesThePass) {
    // Between the halves the caller takes no rows, so with workers some
    // rows get done before Finish, and without any none do; either way
    // Finish completes the pass, every row once.
    struct Case {
        int threads;
        std::int32_t rows;
    };
    const Case cases[] = {{1, 100}, {2, 16}, {2, 330}, {3, 330}};
    for (const Case& c : cases) {
        PassWorkers workers(c.threads);
        // Other threads can take rows only when there are more threads than the caller and more
        // than one chunk of rows. Otherwise nothing runs until Finish does the whole pass on the
        // caller's thread.
        const bool workersTakeRows = c.threads > 1 && c.rows > PassWorkers::kChunkRows;
        for (int pass = 0; pass < 5; ++pass) {
            std::vector<std::atomic<int>> visits(std::size_t(c.rows));
            std::atomic<int> rowsDone{0};
            const PassWorkers::RowWork work = [&](std::int32_t begin, std::int32_t end) {
                for (std::int32_t i = begin; i < end; ++i) ++visits[std::size_t(i)];
                rowsDone += end - begin;
            };
            workers.Begin(c.rows, work);
            if (workersTakeRows) {
                // Waits up to ten seconds for some worker to finish a chunk, yielding meanwhile,
                // so a slow machine does not make the test fail.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (rowsDone == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
                EXPECT_GT(rowsDone, 0) << c.threads << " threads: no worker started before Finish";
            } else {
                EXPECT_EQ(rowsDone, 0) << c.threads << " threads, " << c.rows << " rows";
            }
            EXPECT_TRUE(workers.Finish());
            for (std::int32_t i = 0; i < c.rows; ++i)
                ASSERT_EQ(visits[std::size_t(i)], 1) << c.threads << " threads, pass " << pass << ", row " << i;
        }
    }
}

// hardware_concurrency may return 0, so the expected count is at least 1. ProgressiveRenderer
// without a thread count uses the same default, and one with an explicit 3 keeps it.
TEST(PassWorkers, ZeroMeansOneThreadPerCore) {
    const PassWorkers workers(0);
    EXPECT_EQ(workers.ThreadCount(), int(std::max(1u, std::thread::hardware_concurrency())));
    EXPECT_EQ(ProgressiveRenderer(4, 4).GetThreadCount(), workers.ThreadCount());
    EXPECT_EQ(ProgressiveRenderer(4, 4, 3).GetThreadCount(), 3);
}

TEST(PassWorkers, AnAbandonedPassTakesNoFurtherChunk) {
    // When the flag is set: never, before the pass, or by the work on its
    // first chunk (the chunks already taken by others are finished).
    enum class SetAt { Never, Before, FirstChunk };
    struct Case {
        int threads;
        std::int32_t rows;
        SetAt setAt;
        bool complete;
    };
    // A zero-row pass is complete even with the flag set, since no rows were owed. A 16-row pass
    // with two threads still completes when the flag is set during its first chunk, which shows
    // that all its rows fit in that chunk.
    const Case cases[] = {
        {1, 100, SetAt::Never, true},       {3, 330, SetAt::Never, true},     {1, 100, SetAt::Before, false},
        {3, 330, SetAt::Before, false},     {2, 0, SetAt::Before, true},      {1, 100, SetAt::FirstChunk, false},
        {3, 330, SetAt::FirstChunk, false}, {2, 16, SetAt::FirstChunk, true},
    };
    for (const Case& c : cases) {
        PassWorkers workers(c.threads);
        std::atomic<bool> abandon{c.setAt == SetAt::Before};
        std::atomic<int> chunks{0};
        std::atomic<int> rowsDone{0};
        const bool complete = workers.Run(
            c.rows,
            [&](std::int32_t begin, std::int32_t end) {
                // The post-increment on the atomic counter makes exactly one chunk, the first to
                // arrive, see 0 and set the flag.
                if (c.setAt == SetAt::FirstChunk && chunks++ == 0) abandon = true;
                rowsDone += end - begin;
            },
            &abandon);
        const std::string what = std::to_string(c.threads) + " threads, " + std::to_string(c.rows) + " rows";
        EXPECT_EQ(complete, c.complete) << what;
        // Run must report completion exactly when every row was done.
        EXPECT_EQ(complete, rowsDone == c.rows) << what << ": " << rowsDone << " rows done";
        if (c.setAt == SetAt::Before) {
            EXPECT_EQ(rowsDone, 0) << what;
        }
        // One chunk per thread at most after the flag: those already claimed.
        if (c.setAt == SetAt::FirstChunk) {
            EXPECT_LE(rowsDone, c.threads * PassWorkers::kChunkRows) << what;
        }
        // The pool serves the next pass in full.
        std::atomic<int> next{0};
        // The next pass, run without a flag, must cover every row, so an abandoned pass leaves the
        // pool usable.
        EXPECT_TRUE(workers.Run(c.rows, [&](std::int32_t begin, std::int32_t end) { next += end - begin; }));
        EXPECT_EQ(next, c.rows) << what;
    }
}
