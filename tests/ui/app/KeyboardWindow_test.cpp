// The main window by keyboard on a display with no window manager, as the
// window tests run: Tab and Shift+Tab walk every control round and back
// without being held anywhere, a click in the "Mask Volumes" panel gives it
// the keyboard, a part opened by any road leaves the keyboard in the view and
// the workflow column at its top, and a resize from outside below the least
// size is put right without the toolkit's criticals.
#include <gtest/gtest.h>
#include <wx/control.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/RidgeforgeDoc.h"
#include "tests/support/StlFiles.h"
#include "tests/support/ui/WxTest.h"
#include "tests/ui/app/ShellFixture.h"
#include "ui/app/LeftPane.h"
#include "ui/app/OutputList.h"
#include "ui/app/RightPane.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/ViewCommands.h"
#include "ui/dialogs/MaskPanel.h"
#include "ui/framework/Commands.h"
#include "ui/framework/GlWindow.h"
#include "ui/framework/ToolkitSymbols.h"
#include "ui/view/RidgeforgeView.h"
#include "ui/workflow/FlowWnd.h"

// Last: its macros would clash with names in the headers above.
#include <X11/Xlib.h>

namespace ridgeforge::testing {
namespace {

class KeyboardWindowTest : public ProgramShellTest {
protected:
    KeyboardWindowTest() : ProgramShellTest(200) {}

    // A part, so that the workflow's controls are enabled.
    void LoadCube() {
        ASSERT_TRUE(ui::SendCommand(&Frame(), ID_TEST_CUBE));
        PumpEvents(300);
        Frame().Raise();
        PumpEvents(100);
    }
    CRidgeforgeView& View() { return dynamic_cast<CRidgeforgeView&>(App().DocManager()->GetView()); }
    wxWindow& Canvas() {
        wxWindow* found = nullptr;
        const auto visit = [&](auto& self, wxWindow& window) -> void {
            if (found == nullptr && dynamic_cast<ui::GlWindow*>(&window) != nullptr) found = &window;
            for (wxWindow* child : window.GetChildren()) self(self, *child);
        };
        visit(visit, Frame());
        return *found;
    }
    // The focused window after one key, once the focus has moved from `from`.
    wxWindow* Press(wxUIActionSimulator& input, wxWindow* from, int modifiers) {
        input.Char(WXK_TAB, modifiers);
        PumpUntil([&] { return wxWindow::FindFocus() != from; }, 500);
        PumpEvents(20);
        return wxWindow::FindFocus();
    }
};

// A stop that takes keys: a native control (a drop-down list keeps the focus
// in a part of its own, where no window of ours has it), the viewport's
// canvas, or the output log.
bool TakesKeys(wxWindow* window) {
    return window == nullptr || dynamic_cast<wxControl*>(window) != nullptr ||
           dynamic_cast<ui::GlWindow*>(window) != nullptr || dynamic_cast<COutputList*>(window) != nullptr;
}

TEST_F(KeyboardWindowTest, TabWalksEveryControlRoundAndShiftTabWalksTheSameWayBack) {
    ASSERT_TRUE(started_);
    LoadCube();
    wxWindow& canvas = Canvas();
    canvas.SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return canvas.HasFocus(); }, 2000));
    wxUIActionSimulator input;

    std::vector<wxWindow*> forward;
    wxWindow* at = &canvas;
    for (int presses = 0; presses < 60; ++presses) {
        at = Press(input, at, wxMOD_NONE);
        if (at == &canvas) break;
        forward.push_back(at);
    }
    ASSERT_EQ(at, &canvas) << "Tab is held after " << forward.size() << " stops";
    auto* pane = dynamic_cast<CRightPaneDialog*>(&Frame().Information());
    ASSERT_NE(pane, nullptr);
    wxWindow* information = pane->InformationControl();
    EXPECT_NE(std::find(forward.begin(), forward.end(), information), forward.end());
    EXPECT_NE(std::find_if(forward.begin(), forward.end(),
                           [](wxWindow* w) { return dynamic_cast<COutputList*>(w) != nullptr; }),
              forward.end());
    // The workflow column's controls are on the way: a part enables its
    // check boxes, fields and buttons.
    const wxWindow& column = Frame().LeftPane();
    EXPECT_GE(std::count_if(forward.begin(), forward.end(),
                            [&](wxWindow* w) { return w != nullptr && column.IsDescendant(w); }),
              3);
    for (wxWindow* stop : forward)
        EXPECT_TRUE(TakesKeys(stop)) << "Tab stops where no key is taken and no focus is shown: "
                                     << typeid(*stop).name();

    std::vector<wxWindow*> backward;
    for (int presses = 0; presses < 60; ++presses) {
        at = Press(input, at, wxMOD_SHIFT);
        if (at == &canvas) break;
        backward.push_back(at);
    }
    ASSERT_EQ(at, &canvas);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
}

// The panel is shown beside the view without taking the keyboard; a click in
// a field must hand it over, here where no window manager would.
TEST_F(KeyboardWindowTest, AClickInTheMaskPanelGivesItTheKeyboard) {
    ASSERT_TRUE(started_);
    LoadCube();
    ASSERT_TRUE(ui::SendCommand(&Frame(), ID_MASK_ADD_BOX));
    PumpEvents(300);
    CMaskPanel* panel = View().CommandHandlers().MaskPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }, 2000));
    PumpEvents(200);
    CRidgeforgeDoc& doc = Doc();
    ASSERT_EQ(doc.maskVolumes.size(), 1u);
    const float y = doc.maskVolumes[0].center.y;

    wxTextCtrl& field = panel->Field(0);
    wxUIActionSimulator input;
    input.MouseMove(field.ClientToScreen(wxPoint(field.GetClientSize().x / 2, field.GetClientSize().y / 2)));
    PumpEvents(60);
    input.MouseClick();
    PumpEvents(200);
    input.Char(WXK_HOME);
    input.Char(WXK_END, wxMOD_SHIFT);
    input.Text("7.25");
    input.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return doc.maskVolumes[0].center.x == 7.25f; }, 2000))
        << "the typing went elsewhere; the field shows " << field.GetValue();
    EXPECT_EQ(doc.maskVolumes[0].center.y, y);
    EXPECT_TRUE(panel->IsActive());
}

using SetFocusFunction = void (*)(void*, void*);

// A part named on the command line, then opened again by File > Open's road,
// a test part, New and a project: the workflow column stays at its top and
// none of its fields holds the keyboard, which the view has.
TEST_F(KeyboardWindowTest, APartOpensWithTheColumnAtItsTopAndTheKeyboardInTheView) {
    Stop();
    const auto part = Scratch().Path() / "part.stl";
    test::WriteBinaryStl(part, test::MakeBox({0, 0, 0}, {20, 30, 10}));
    ASSERT_TRUE(Start({part.wstring()}));
    // A window manager has the window shown only once the frame's extents
    // are known, when the workflow's fields are already enabled; the window
    // holds no focus then, and the toolkit gives it to the first Tab stop.
    const auto setFocus = ui::ToolkitFunction<SetFocusFunction>("gtk_window_set_focus");
    ASSERT_NE(setFocus, nullptr);
    Frame().Hide();
    PumpEvents(100);
    setFocus(Frame().GetHandle(), nullptr);
    Frame().Show();
    PumpEvents(300);

    const CFlowWnd& column = Frame().LeftPane().Flow();
    const auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(column.ScrollPosition(), 0);
        EXPECT_FALSE(ui::TextFieldHasFocus());
        wxWindow* focus = wxWindow::FindFocus();
        EXPECT_TRUE(focus != nullptr && dynamic_cast<ui::GlWindow*>(focus) != nullptr);
    };
    check("the command line's part");
    ASSERT_TRUE(App().OpenDocumentFile(part.wstring()));
    PumpEvents(300);
    check("File > Open");
    LoadCube();
    check("the test cube");
    const auto project = Scratch().Path() / "part.rgproj";
    ASSERT_TRUE(Doc().SaveProject(project.wstring()));
    ASSERT_TRUE(ui::SendCommand(&Frame(), ID_FILE_NEW));
    PumpEvents(300);
    check("New");
    ASSERT_TRUE(App().OpenDocumentFile(project.wstring()));
    PumpEvents(300);
    check("the project");
}

using XidFunction = unsigned long (*)(void*);
using PointerFunction = void* (*)(void*);

TEST_F(KeyboardWindowTest, AResizeFromOutsideBelowTheLeastSizeIsPutRightWithoutCriticals) {
    ASSERT_TRUE(started_);
    const wxSize least = Frame().GetMinSize();
    ASSERT_GT(least.x, 500);
    ASSERT_GT(least.y, 400);
    const auto getWindow = ui::ToolkitFunction<PointerFunction>("gtk_widget_get_window");
    const auto xid = ui::ToolkitFunction<XidFunction>("gdk_x11_window_get_xid");
    ASSERT_NE(getWindow, nullptr);
    ASSERT_NE(xid, nullptr);
    const unsigned long window = xid(getWindow(Frame().GetHandle()));

    StderrCapture capture(::testing::TempDir() + "keyboard_window_resize.txt");
    // Another client sizes the window, as a script or a tiling tool would:
    // narrower than the least width but taller than the least height.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XResizeWindow(other, window, 300, static_cast<unsigned>(least.y + 40));
    XSync(other, False);
    PumpEvents(400);
    XResizeWindow(other, window, 200, 150);
    XSync(other, False);
    PumpEvents(400);
    XCloseDisplay(other);
    const std::string warnings = capture.Text();
    EXPECT_EQ(warnings.find("CRITICAL"), std::string::npos) << warnings;
    EXPECT_GE(Frame().GetSize().x, least.x);
    EXPECT_GE(Frame().GetSize().y, least.y);
}

}  // namespace
}  // namespace ridgeforge::testing
