// A large part read, and a large image decoded as the texture, in the running
// program: the window paints the step the work is in, and Escape ends it soon
// after, the part and the texture kept.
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
#include "tests/support/TestImages.h"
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

// Watches the screen at `probe` from a thread of its own until it turns
// green (the pane saying the work's step), then presses Escape: the time of
// the press, or nothing when the colour never came.
class EscapeOnGreen {
public:
    explicit EscapeOnGreen(const wxPoint& probe)
        : thread_([this, probe] {
              Display* display = XOpenDisplay(nullptr);
              if (display == nullptr) return;
              const wxColour green(226, 244, 224);
              const auto until = Clock::now() + std::chrono::seconds(120);
              while (working_.load() && Clock::now() < until) {
                  if (ScreenColour(display, probe) == green) {
                      painted_ = true;
                      break;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              XCloseDisplay(display);
              if (!painted_) return;
              pressed_ = Clock::now();
              [[maybe_unused]] const int key = std::system("xdotool key --delay 0 Escape");
          }) {}
    ~EscapeOnGreen() {
        if (thread_.joinable()) Finish(Clock::now());
    }
    // The work ended at `ended`: seconds from the press, or -1 with no press.
    double Finish(Clock::time_point ended) {
        working_ = false;
        thread_.join();
        return painted_ ? std::chrono::duration<double>(ended - pressed_).count() : -1.0;
    }

private:
    std::atomic<bool> working_{true};
    bool painted_ = false;
    Clock::time_point pressed_{};
    std::thread thread_;
};

class PartImportWindowTest : public ProgramShellTest {
protected:
    // Shows `said` in the pane's message box and puts the main window in
    // front (Escape counts only then); the box and the point where it shows
    // its kind: amber before, green while the work says its step.
    wxPoint PaneInFront(const CString& said, wxTextCtrl*& box) {
        Doc().ShowInformation(said, InfoKind::Caution);
        auto* pane = dynamic_cast<CRightPaneDialog*>(Frame().RightPane().Content());
        if (pane == nullptr) return {};
        box = pane->MessageControl();
        PumpEvents(200);
        const wxPoint centre = box->ClientToScreen(wxPoint(box->GetSize().x / 2, box->GetSize().y / 2));
        const std::string click =
            "xdotool mousemove " + std::to_string(centre.x) + " " + std::to_string(centre.y) + " click 1";
        if (std::system(click.c_str()) != 0) return {};
        PumpUntil([this] { return Frame().IsActive(); }, 2000);
        return box->ClientToScreen(wxPoint(box->GetSize().x - 3, 3));
    }
    CString PaneMessage() {
        auto* pane = dynamic_cast<CRightPaneDialog*>(Frame().RightPane().Content());
        return pane == nullptr ? CString() : pane->Message();
    }
    wxColour KindShown(wxTextCtrl& box) {
        const wxImage shot = GrabWindow(box);
        if (!shot.IsOk()) return wxColour();
        const int x = shot.GetWidth() - 3;
        return wxColour(shot.GetRed(x, 3), shot.GetGreen(x, 3), shot.GetBlue(x, 3));
    }
};

const wxColour kAmber(255, 244, 214);

TEST_F(PartImportWindowTest, TheWindowPaintsTheReadAndEscapeEndsItSoon) {
    ASSERT_TRUE(started_);
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool presses the key";
    const auto large = Scratch().Path() / "large.stl";
    test::WriteBinaryStl(large, test::MakeRingSphereOf(1'000'000, 20.0f));
    Doc().OnTestCube();
    wxTextCtrl* box = nullptr;
    const wxPoint probe = PaneInFront(L"Said before the read.", box);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsShown());

    EscapeOnGreen escape(probe);
    const bool opened = Doc().ImportPart(large.wstring());
    const double answer = escape.Finish(Clock::now());

    EXPECT_GE(answer, 0.0) << "the window did not paint the read's step";
    EXPECT_FALSE(opened);
    if (answer >= 0.0) {
        RecordProperty("stopSeconds", std::to_string(answer));
        // A second is the mark on a quiet machine; the bound leaves room for a loaded one.
        EXPECT_LT(answer, 5.0);
    }
    EXPECT_EQ(LogLines().back(), L"Import STL: stopped. The part is as it was.");
    EXPECT_EQ(Doc().partName, L"Test Cube");
    EXPECT_EQ(Doc().partAsLoaded.TriangleCount(), 12u);
    PumpEvents(200);
    EXPECT_EQ(PaneMessage(), L"Said before the read.");
    EXPECT_EQ(KindShown(*box), kAmber);
}

TEST_F(PartImportWindowTest, TheWindowPaintsTheImageDecodeAndEscapeEndsItSoon) {
    ASSERT_TRUE(started_);
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool presses the key";
    const auto small = Scratch().Path() / "small.png";
    const auto large = Scratch().Path() / "large.png";
    ASSERT_TRUE(test::WriteGreyPattern(small, 7, 3, 1));
    // The largest picture a texture takes, decoded for seconds.
    ASSERT_TRUE(test::WriteUniformGreyPng(large, 8192, 8192, 128));
    Doc().OnTestCube();
    ASSERT_TRUE(Doc().LoadHeightMap(small.wstring()));
    const std::uint32_t revision = Doc().textureRevision;
    wxTextCtrl* box = nullptr;
    const wxPoint probe = PaneInFront(L"Said before the image.", box);
    ASSERT_NE(box, nullptr);

    EscapeOnGreen escape(probe);
    const bool loaded = Doc().LoadHeightMap(large.wstring());
    const double answer = escape.Finish(Clock::now());

    EXPECT_GE(answer, 0.0) << "the window did not paint the decode";
    EXPECT_FALSE(loaded);
    if (answer >= 0.0) {
        RecordProperty("stopSeconds", std::to_string(answer));
        // A second is the mark on a quiet machine; the bound leaves room for a loaded one.
        EXPECT_LT(answer, 5.0);
    }
    EXPECT_EQ(LogLines().back(), L"Loading height map: stopped. The image was not loaded.");
    EXPECT_EQ(Doc().texture.width, 7);
    EXPECT_EQ(Doc().textureRevision, revision);
    EXPECT_EQ(Doc().textureImagePath, small.wstring());
    PumpEvents(200);
    EXPECT_EQ(PaneMessage(), L"Said before the image.");
    EXPECT_EQ(KindShown(*box), kAmber);
}

}  // namespace
}  // namespace ridgeforge::testing
