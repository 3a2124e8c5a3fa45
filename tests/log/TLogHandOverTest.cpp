#include "log/TLogHandOver.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

TLogEntry Entry(std::string text, int severity = 0) {
    return TLogEntry{TDateTime{42}, std::move(text), severity};
}

std::vector<std::string> TextsOf(const std::vector<TLogEntry>& entries) {
    std::vector<std::string> texts;
    for (const TLogEntry& entry : entries) {
        texts.push_back(entry.Text);
    }
    return texts;
}

TEST(TLogHandOver, AsksForOneDrainPerBatch) {
    TLogHandOver handOver;
    EXPECT_TRUE(handOver.Push(Entry("a")));
    EXPECT_FALSE(handOver.Push(Entry("b")));
    EXPECT_FALSE(handOver.Push(Entry("c", 255)));

    const std::vector<TLogEntry> batch = handOver.TakeAll();
    EXPECT_EQ(TextsOf(batch), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(batch[2].Severity, 255);
    EXPECT_EQ(batch[2].Stamp, TDateTime{42});

    EXPECT_TRUE(handOver.TakeAll().empty());
    EXPECT_TRUE(handOver.Push(Entry("d"))); // a new batch
}

TEST(TLogHandOver, DropsEverythingOnceClosed) {
    TLogHandOver handOver;
    EXPECT_TRUE(handOver.Push(Entry("queued before closing")));
    handOver.Close();
    EXPECT_FALSE(handOver.Push(Entry("too late")));
    EXPECT_TRUE(handOver.TakeAll().empty());
}

TEST(TLogHandOver, KeepsEachThreadsOrderWhileTakenConcurrently) {
    constexpr int Threads = 4;
    constexpr int PerThread = 3000;
    TLogHandOver handOver;
    std::vector<TLogEntry> taken;
    int drainRequests = 0;
    int batches = 0;
    {
        std::vector<std::jthread> workers;
        std::vector<int> requests(Threads, 0);
        for (int t = 0; t < Threads; ++t) {
            workers.emplace_back([&handOver, &requests, t] {
                for (int i = 0; i < PerThread; ++i) {
                    if (handOver.Push(Entry(std::to_string(t) + ":" + std::to_string(i)))) {
                        ++requests[static_cast<std::size_t>(t)];
                    }
                }
            });
        }
        // Meanwhile the "UI thread" takes batches as they come.
        while (taken.size() < Threads * PerThread) {
            std::vector<TLogEntry> batch = handOver.TakeAll();
            batches += batch.empty() ? 0 : 1;
            for (TLogEntry& entry : batch) {
                taken.push_back(std::move(entry));
            }
        }
        workers.clear();
        for (int count : requests) {
            drainRequests += count;
        }
    }
    std::vector<int> next(Threads, 0);
    for (const TLogEntry& entry : taken) {
        const auto colon = entry.Text.find(':');
        const int thread = std::stoi(entry.Text.substr(0, colon));
        const int index = std::stoi(entry.Text.substr(colon + 1));
        ASSERT_EQ(index, next[static_cast<std::size_t>(thread)]) << "thread " << thread;
        ++next[static_cast<std::size_t>(thread)];
    }
    // Every batch the UI thread found was announced by exactly one drain request.
    EXPECT_EQ(drainRequests, batches);
}

} // namespace
