#include "mesh/AskingChunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace ridgeforge::mesh {
namespace {

// A loop handed a context asks it before each chunk: without one, or with
// one that goes on, every item is covered once; a stop seen part-way leaves
// the chunks not yet started and throws once the loop is over; a context
// stopped before the loop runs no chunk.
TEST(ForEachChunkAsking, AStopSkipsTheChunksNotStartedAndThrowsAfterTheLoop) {
    std::atomic<std::size_t> covered{0};
    const auto cover = [&](std::size_t begin, std::size_t end) { covered += end - begin; };
    ForEachChunkAsking(100'001, 1000, nullptr, cover);
    EXPECT_EQ(covered.load(), 100'001u);

    std::atomic<int> asks{0};
    const ProgressCallback goOn = [&](const std::string&, float) {
        ++asks;
        return true;
    };
    CancelContext going;
    going.callback = &goOn;
    covered = 0;
    EXPECT_NO_THROW(ForEachChunkAsking(100'001, 1000, &going, cover));
    EXPECT_EQ(covered.load(), 100'001u);
    EXPECT_GE(asks.load(), 1);

    // Each chunk takes longer than the 10 ms between asks: the second ask says stop.
    asks = 0;
    const ProgressCallback stopSecond = [&](const std::string&, float) { return ++asks < 2; };
    CancelContext stopping;
    stopping.callback = &stopSecond;
    std::atomic<int> ran{0};
    EXPECT_THROW(ForEachChunkAsking(64, 1, &stopping,
                                    [&](std::size_t, std::size_t) {
                                        ++ran;
                                        std::this_thread::sleep_for(std::chrono::milliseconds(12));
                                    }),
                 Stopped);
    EXPECT_GE(ran.load(), 1);
    EXPECT_LT(ran.load(), 64);

    ran = 0;
    CancelContext stopped;
    stopped.stop = true;
    EXPECT_THROW(ForEachChunkAsking(5000, 100, &stopped, [&](std::size_t, std::size_t) { ++ran; }), Stopped);
    EXPECT_EQ(ran.load(), 0);
}

}  // namespace
}  // namespace ridgeforge::mesh
