/*
 * Makes hostile files through POSIX calls and measures how a reader treats them:
 * ReturnsWithoutWriter runs the read on its own thread under a time limit, and BytesReadBy
 * compares the process's rchar in /proc/self/io before and after a call.
 */
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ridgeforge::test {

void MakeFifo(const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

void MakeSparseFile(const std::filesystem::path& path, std::uint64_t bytes) {
    // O_TRUNC cuts an existing file, then ftruncate extends it to size without writing any data.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(bytes)), 0);
    ::close(fd);
}

bool ReturnsWithoutWriter(const std::filesystem::path& fifo, const std::function<void()>& read) {
    // std::launch::async gives read its own thread, so a blocked open or read never stalls the
    // test thread.
    std::future<void> done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(3)) == std::future_status::ready) {
        // get rethrows any exception that read threw.
        done.get();
        return true;
    }
    // Opening the writing end lets a blocked open go on; closing it again
    // gives the reader an end of file. Repeated, in case the reader opens twice.
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // With O_NONBLOCK, open fails rather than waits while no reader has the FIFO open, so the
        // loop keeps polling.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    done.get();
    return false;
}

namespace {

std::uint64_t BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // Lines read as a key then a number, such as "rchar: 4096"; the loop stops at the first failed
    // parse.
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

}  // namespace

std::uint64_t BytesReadBy(const std::function<void()>& run) {
    const std::uint64_t before = BytesReadSoFar();
    run();
    // rchar covers the whole process, so reads by other threads during run count too.
    return BytesReadSoFar() - before;
}

}  // namespace ridgeforge::test
