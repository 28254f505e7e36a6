// The main of every window test: one wxWidgets application for the whole
// program, as the desktop program has, then the tests.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <X11/Xlib.h>

#include "tests/support/ui/DisplayTurn.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// A display that is busy for a moment (many test programs starting at once)
// can refuse a connection now and then: wait for it a little rather than fail.
// The connection is given back open, to be closed once the toolkit has its
// own: an X server resets when its last client leaves, and drops the
// connections it accepted meanwhile, so closing it first would reset the
// display under the toolkit's start.
Display* WaitForDisplay() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

}  // namespace

// The toolkit's start-up can also fail now and then while other programs
// start on the same display; a second try a moment later succeeds.
static bool StartApplication(int& argc, char** argv) {
    // Errors of a failed try go to stderr: the default target would show them
    // in a modal box at the next try, which no test answers.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    for (int attempt = 0; attempt < 10; ++attempt) {
        wxApp::SetInstance(new wxApp);
        if (wxEntryStart(argc, argv)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// Without a display no window test can run: in their place one test is
// skipped with the reason, so that a run says what it left out and why.
class NoDisplay : public ::testing::Test {
public:
    void TestBody() override { GTEST_SKIP() << "window tests need a display, and none is given (DISPLAY is not set)"; }
};

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests runs none of them.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (const std::string why = ridgeforge::testing::TakeDisplayTurn(); !why.empty()) {
        std::fprintf(stderr, "window tests cannot take their turn on the display: %s\n", why.c_str());
        return 1;
    }
    if (const char* given = std::getenv("DISPLAY"); given == nullptr || *given == '\0') {
        ::testing::RegisterTest("NoDisplay", "WindowTestsSkipped", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new NoDisplay; });
        GTEST_FLAG_SET(filter, "NoDisplay.*");
        return RUN_ALL_TESTS();
    }
    // The server resets when its last client leaves (the program before
    // this one, which on a loaded machine it may see go a second late) and
    // closes the connections it has accepted but not yet set up: the probe's
    // first write, its setup, then meets a closed socket. With SIGPIPE
    // ignored that write fails, the probe is tried again, and the toolkit
    // connects while the probe holds the server up. (GLib ignores SIGPIPE
    // from its start too, so only the probe was ever exposed.)
    std::signal(SIGPIPE, SIG_IGN);
    Display* const held = WaitForDisplay();
    const bool started = held != nullptr && StartApplication(argc, argv);
    if (held != nullptr) XCloseDisplay(held);
    if (!started) {
        std::fprintf(stderr, "window tests need a display (DISPLAY is not usable)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
