// A large part read in the running program: the window paints the step the
// read is in, and Escape ends the read soon after, the part kept.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "document/RidgeforgeDoc.h"
#include "testing/StressParts.h"
#include "tests/support/StlFiles.h"
#include "tests/ui/app/ShellFixture.h"
#include "ui/app/RightPane.h"

// Last: its macros (None, Status) would rename the program's own words.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ridgeforge::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The screen's colour at a point, read on a connection of the caller's own,
// so that it may be read while the program's thread is busy.
wxColour ScreenColour(Display* display, const wxPoint& at) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return wxColour();
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return wxColour(static_cast<unsigned char>((pixel >> 16) & 0xFF), static_cast<unsigned char>((pixel >> 8) & 0xFF),
                    static_cast<unsigned char>(pixel & 0xFF));
}

class PartImportWindowTest : public ProgramShellTest {};

TEST_F(PartImportWindowTest, TheWindowPaintsTheReadAndEscapeEndsItSoon) {
    ASSERT_TRUE(started_);
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool presses the key";
    const auto large = Scratch().Path() / "large.stl";
    test::WriteBinaryStl(large, test::MakeRingSphereOf(1'000'000, 20.0f));
    Doc().OnTestCube();
    Doc().ShowInformation(L"Said before the read.", InfoKind::Caution);
    auto* pane = dynamic_cast<CRightPaneDialog*>(Frame().RightPane().Content());
    ASSERT_NE(pane, nullptr);
    wxTextCtrl* box = pane->MessageControl();
    PumpEvents(200);
    ASSERT_TRUE(box->IsShown());
    // Escape counts only while the main window is in front.
    const wxPoint centre = box->ClientToScreen(wxPoint(box->GetSize().x / 2, box->GetSize().y / 2));
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(centre.x) + " " + std::to_string(centre.y) +
                           " click 1")
                              .c_str()),
              0);
    PumpUntil([this] { return Frame().IsActive(); }, 2000);
    // Where the message box shows its kind: amber before, green while the read says its step.
    const wxPoint probe = box->ClientToScreen(wxPoint(box->GetSize().x - 3, 3));
    const wxColour amber(255, 244, 214), green(226, 244, 224);

    std::atomic<bool> reading{true};
    bool painted = false;
    Clock::time_point pressed{};
    std::thread watcher([&] {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        const auto until = Clock::now() + std::chrono::seconds(120);
        while (reading.load() && Clock::now() < until) {
            if (ScreenColour(display, probe) == green) {
                painted = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XCloseDisplay(display);
        if (!painted) return;
        pressed = Clock::now();
        [[maybe_unused]] const int key = std::system("xdotool key --delay 0 Escape");
    });
    const bool opened = Doc().ImportPart(large.wstring());
    const Clock::time_point ended = Clock::now();
    reading = false;
    watcher.join();

    EXPECT_TRUE(painted) << "the window did not paint the read's step";
    EXPECT_FALSE(opened);
    if (painted) {
        const double answer = std::chrono::duration<double>(ended - pressed).count();
        RecordProperty("stopSeconds", std::to_string(answer));
        // A second is the mark on a quiet machine; the bound leaves room for a loaded one.
        EXPECT_LT(answer, 5.0);
    }
    EXPECT_EQ(LogLines().back(), L"Import STL: stopped. The part is as it was.");
    EXPECT_EQ(Doc().partName, L"Test Cube");
    EXPECT_EQ(Doc().partAsLoaded.TriangleCount(), 12u);
    PumpEvents(200);
    EXPECT_EQ(pane->Message(), L"Said before the read.");
    const wxImage shot = GrabWindow(*box);
    ASSERT_TRUE(shot.IsOk());
    const int x = shot.GetWidth() - 3;
    EXPECT_EQ(wxColour(shot.GetRed(x, 3), shot.GetGreen(x, 3), shot.GetBlue(x, 3)), amber);
}

}  // namespace
}  // namespace ridgeforge::testing
