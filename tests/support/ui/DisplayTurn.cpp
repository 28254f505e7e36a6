#include "tests/support/ui/DisplayTurn.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ridgeforge::testing {

namespace {

constexpr const char* kTurnTaken = "RIDGEFORGE_TEST_DISPLAY_TURN";

// The display number of a ctest resource group of type "displays", given as
// "id:91,slots:1"; empty when ctest handed none.
std::string HandedDisplay() {
    const char* count = std::getenv("CTEST_RESOURCE_GROUP_COUNT");
    if (count == nullptr || std::atoi(count) < 1) return {};
    const char* type = std::getenv("CTEST_RESOURCE_GROUP_0");
    if (type == nullptr || std::string(type) != "displays") return {};
    const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    if (given == nullptr) return {};
    const std::string text = given;
    const std::size_t start = text.find("id:");
    if (start == std::string::npos) return {};
    const std::size_t end = text.find(',', start);
    return text.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
}

// The lock file of a display within the run's temporary folder: the same
// name for ":5" and ":5.1", since both screens belong to one server.
std::filesystem::path LockOf(const std::string& display) {
    const char* base = std::getenv("RIDGEFORGE_TEST_TMP");
    std::filesystem::path folder = base != nullptr && *base != '\0' ? std::filesystem::path(base)
                                                                    : std::filesystem::temp_directory_path();
    std::string name = "display";
    const std::size_t colon = display.rfind(':');
    for (const char c : display.substr(colon == std::string::npos ? 0 : colon + 1)) {
        if (c == '.') break;
        name += (c >= '0' && c <= '9') ? c : '_';
    }
    return folder / (name + ".lock");
}

}  // namespace

std::string TakeDisplayTurn() {
    // A test's own child programs (a test run again at another scale, on the
    // display's other screen) draw within the turn of the test that started them.
    if (std::getenv(kTurnTaken) != nullptr) return {};
    if (const std::string number = HandedDisplay(); !number.empty()) {
        const std::string display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        setenv(kTurnTaken, display.c_str(), 1);
        return {};
    }
    const char* given = std::getenv("DISPLAY");
    if (given == nullptr || *given == '\0') return {};
    const std::filesystem::path lock = LockOf(given);
    std::error_code ignored;
    std::filesystem::create_directories(lock.parent_path(), ignored);
    // Kept open (and so locked) until the program ends; not handed to the
    // programs a test starts, which must not hold the turn after it.
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return "the lock of the display (" + lock.string() + ") does not open";
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return "the lock of the display (" + lock.string() + ") is not taken";
    }
    setenv(kTurnTaken, given, 1);
    return {};
}

}  // namespace ridgeforge::testing
