// Starting the whole parallel pool: in a child process of its own, where the
// pool has not started (it does not survive a fork, and this file's parent
// process never uses it), every thread the pool may run is started by the
// one call, and later parallel work starts none.
#include "mesh/PoolThreads.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <execution>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace ridgeforge::mesh {
namespace {

// The threads of this process, from /proc/self/status; 0 when unknown.
unsigned ThreadsNow() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) return static_cast<unsigned>(std::stoul(line.substr(8)));
    }
    return 0;
}

// The numbers `body` gives in a child process, or nothing when it failed.
std::vector<unsigned> InChild(const std::function<std::vector<unsigned>()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        close(channel[0]);
        const std::vector<unsigned> numbers = body();
        const auto size = static_cast<ssize_t>(numbers.size() * sizeof(unsigned));
        _exit(write(channel[1], numbers.data(), static_cast<std::size_t>(size)) == size ? 0 : 3);
    }
    close(channel[1]);
    std::vector<unsigned> numbers;
    unsigned number = 0;
    while (read(channel[0], &number, sizeof number) == static_cast<ssize_t>(sizeof number)) numbers.push_back(number);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return numbers;
}

TEST(PoolThreads, OneCallStartsEveryThreadOfThePool) {
    const std::vector<unsigned> counts = InChild([] {
        const unsigned before = ThreadsNow();
        const unsigned joined = StartPoolThreads(std::chrono::seconds(60));
        const unsigned started = ThreadsNow();
        // Work as wide as the pool afterwards finds every thread there.
        std::vector<int> values(1 << 20);
        std::iota(values.begin(), values.end(), 0);
        std::sort(std::execution::par, values.rbegin(), values.rend());
        const unsigned after = ThreadsNow();
        return std::vector<unsigned>{PoolConcurrency(), before, joined, started, after};
    });
    ASSERT_EQ(counts.size(), 5u) << "the child failed";
    const unsigned pool = counts[0], before = counts[1], joined = counts[2], started = counts[3], after = counts[4];
    ASSERT_GE(pool, 1u);
    EXPECT_EQ(joined, pool);
    EXPECT_EQ(started, before + pool - 1);  // the calling thread is one of the pool's
    EXPECT_EQ(after, started);
}

}  // namespace
}  // namespace ridgeforge::mesh
